#include <charconv>
#include <chrono>
#include <optional>

#include "catalogue/ResultSet.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/CsvWriter.h"
#include "cli/CtrlC.h"
#include "dbase/SqlQuery.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

// A row of values that are not records: each value as SQLite gave it (NULL
// empty), a memo whole.
std::vector<std::string> ValueRow(const ResultSet& query) {
    std::vector<std::string> row;
    const int columns = static_cast<int>(query.Columns().size());
    for (int column = 0; column < columns; ++column)
        row.push_back(Cp1250ToUtf8(query.GetWholeTextAt(query.Position() - 1, column)));
    return row;
}

// SECONDS of --timeout: a positive number, fractions allowed.
double ParseTimeout(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [p, e] = std::from_chars(text.data(), end, seconds);
    if (e != std::errc() || p != end || !(seconds > 0) || seconds > 1e9)
        throw UsageError("--timeout needs a number of seconds greater than 0, not \"" + text + "\"");
    return seconds;
}

struct SqlArgs {
    std::string dir;
    std::string command;  // UTF-8
    std::optional<std::string> timeout;
};

// The rows of one SQL command over the catalogue, as CSV with a header of
// the column names. Rows that are records print as `list` prints them; the
// values of other commands (joins, aggregates, computed columns) as SQL gave
// them. A refused or failing command throws Failure with SQLite's message.
// A command holding characters Windows-1250 lacks is refused (exit 2) before
// it runs. Ctrl+C, or --timeout SECONDS running out, ends the command with
// "SQL: interrupted" (and the time for --timeout) and exit 1.
int RunSql(const SqlArgs& args, std::ostream& out) {
    std::optional<double> timeout;
    const std::string timeoutText = args.timeout.value_or("");
    if (args.timeout) timeout = ParseTimeout(timeoutText);
    const std::string lacking = dbase::SqlCharactersCp1250Lacks(args.command);
    if (!lacking.empty())
        throw UsageError("the command holds characters that Windows-1250 lacks and the catalogue cannot hold: " +
                         lacking);

    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args.dir, "DIR"));
    query.SetSql(Utf8ToCp1250(args.command));
    {
        const CtrlC ctrlC;
        const auto deadline = timeout ? std::chrono::steady_clock::now() +
                                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(*timeout))
                                      : std::chrono::steady_clock::time_point::max();
        bool timedOut = false;
        try {
            query.Open([&](const dbase::SqlTableStats&) {
                if (CtrlC::Pressed()) return true;
                timedOut = timeout && std::chrono::steady_clock::now() >= deadline;
                return timedOut;
            });
        } catch (const dbase::SqlInterrupted&) {
            if (timedOut) throw Failure("SQL: interrupted, the command ran longer than --timeout " + timeoutText + " s");
            throw;
        }
    }

    std::string text;
    AppendListHeaderCsv(query, text);
    for (query.First(); !query.Eof(); query.Next()) {
        if (!query.IsReadOnly()) {
            AppendListRowCsv(query, text);
        } else {
            const std::vector<std::string> values = ValueRow(query);
            for (size_t i = 0; i < values.size(); ++i) {
                if (i > 0) text += ',';
                text += CsvWriter::QuoteField(values[i]);
            }
            text += "\r\n";
        }
        // Written out in pieces, so that a command over every file list
        // never holds its whole output in memory.
        if (text.size() >= (size_t(1) << 20)) {
            out.write(text.data(), std::streamsize(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    return 0;
}

}  // namespace

CliRun AddSql(CLI::App& command) {
    command.description("Runs one SQL command over the catalogue and prints its rows as CSV.");
    auto args = std::make_shared<SqlArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("COMMAND", args->command, "one SQL command")->required();
    command.add_option("--timeout", args->timeout, "ends the command after SECONDS (fractions allowed)")
        ->type_name("SECONDS");
    return [args](std::ostream& out) { return RunSql(*args, out); };
}

}  // namespace mavora::cli
