#include <sstream>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/CsvWriter.h"
#include "dbase/DbfIo.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

struct FilesArgs {
    std::string dir;
    std::string number;
};

// The file list of the first record whose PORADIE is N, one CSV row per
// entry. The whole list is read before anything is written, so a list that
// cannot be read gives an error and no partial table.
int RunFiles(const FilesArgs& args, std::ostream& out) {
    const int64_t number = ParseDiscNumber(args.number);

    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args.dir, "DIR"));
    query.SetSql(kCatalogueSql);
    query.Open();
    const std::string tableName = dbase::io::DisplayName(query.Table()->DbfPath());

    bool found = false;
    // A record whose PORADIE cannot be read is not the one asked for.
    for (query.First(); !query.Eof(); query.Next()) {
        try {
            if (query.GetInteger(kPORADIE) == number) {
                found = true;
                break;
            }
        } catch (const Failure&) {
        }
    }
    if (!found) throw Failure(tableName + ": no record has PORADIE " + std::to_string(number));

    const std::vector<std::string> lines = query.GetMemoLines(kSUBORY);
    std::ostringstream table;
    CsvWriter csv(table);
    csv.WriteRow({"path", "attributes", "date", "size"});
    for (size_t i = 0; i < lines.size(); ++i) {
        FileListEntry entry;
        switch (ParseFileListLine(lines[i], entry)) {
        case ParseResult::Empty:
            continue;
        case ParseResult::Unmapped: {
            const std::string memoName = dbase::io::DisplayName(query.Table()->MemoPath());
            throw Failure(memoName + ": record " + std::to_string(query.Position()) + " (PORADIE " +
                          std::to_string(number) + "), file list line " + std::to_string(i + 1) +
                          " cannot be read");
        }
        case ParseResult::Entry:
            csv.WriteRow({Cp1250ToUtf8(entry.path), Cp1250ToUtf8(entry.attributes), Cp1250ToUtf8(entry.date),
                          Cp1250ToUtf8(entry.size)});
            break;
        }
    }
    out << table.str();
    return 0;
}

}  // namespace

CliRun AddFiles(CLI::App& command) {
    command.description("Prints the file list of disc N as CSV.");
    auto args = std::make_shared<FilesArgs>();
    AddCatalogueDir(command, args->dir);
    AddDiscNumber(command, args->number);
    return [args](std::ostream& out) { return RunFiles(*args, out); };
}

}  // namespace mavora::cli
