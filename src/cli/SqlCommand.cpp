#include "catalogue/ResultSet.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "cli/CsvWriter.h"
#include "shared/Cp1250.h"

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

}  // namespace

// The rows of one SQL command over the catalogue, as CSV with a header of
// the column names. Rows that are records print as `list` prints them; the
// values of other commands (joins, aggregates, computed columns) as SQL gave
// them. A refused or failing command throws Failure with SQLite's message.
int RunSql(const CliArgs& args, std::ostream& out) {
    if (args.size() != 2) throw UsageError("sql needs a folder and one command");
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args[0], "DIR"));
    query.SetSql(Utf8ToCp1250(args[1]));
    query.Open();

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

}  // namespace mavora::cli
