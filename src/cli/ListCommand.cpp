#include <cstdio>
#include <iostream>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CsvWriter.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

std::string IsoDate(const dbase::DbfDate& date) {
    if (date.IsEmpty()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

}  // namespace

std::vector<std::string> ListHeader(const ResultSet& query) {
    std::vector<std::string> row;
    for (const auto& column : query.Columns()) row.push_back(Cp1250ToUtf8(column.name));
    return row;
}

std::vector<std::string> ListRow(const ResultSet& query, std::vector<std::string>* problems) {
    std::vector<std::string> row;
    // A cell that cannot be read shows its stored text (a memo that cannot
    // be read shows nothing), and the reason goes to problems.
    const auto unreadable = [&](const Failure& failure, std::string shown) {
        if (!problems) throw failure;
        problems->push_back(failure.what());
        row.push_back(Cp1250ToUtf8(shown));
    };
    for (const auto& column : query.Columns()) {
        switch (column.type) {
        case dbase::FieldType::Date:
            try {
                row.push_back(IsoDate(query.GetDate(column.name)));
            } catch (const Failure& failure) {
                unreadable(failure, query.GetText(column.name));
            }
            break;
        case dbase::FieldType::Memo:
            try {
                row.push_back(Cp1250ToUtf8(query.GetMemoText(column.name)));
            } catch (const Failure& failure) {
                unreadable(failure, std::string());
            }
            break;
        default:  // character as stored; numeric unpadded; logical True/False
            row.push_back(Cp1250ToUtf8(query.GetText(column.name)));
            break;
        }
    }
    return row;
}

// Every record of the catalogue as the main window's result set holds them,
// in stored order, one CSV row each. Reads only: the set is never edited.
// What cannot be read is listed as stored and said on stderr, one line
// each (mavora-cli check finds the rest); the list still exits 0.
int RunList(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("list needs one folder");
    ResultSet query;
    query.SetDatabaseDir(args[0]);
    query.SetSql(kCatalogueSql);
    query.Open();

    std::vector<std::string> problems;
    const dbase::CountState count = query.Table()->RecordCountState();
    if (!count.Consistent())
        problems.push_back(dbase::io::DisplayName(query.Table()->DbfPath()) + ": " +
                           dbase::problem::CountMismatch(count.stored, count.complete));
    CsvWriter csv(out);
    csv.WriteRow(ListHeader(query));
    for (query.First(); !query.Eof(); query.Next()) csv.WriteRow(ListRow(query, &problems));
    out.flush();
    for (const std::string& problem : problems) std::cerr << "mavora-cli: " << Cp1250ToUtf8(problem) << '\n';
    return 0;
}

}  // namespace mavora::cli
