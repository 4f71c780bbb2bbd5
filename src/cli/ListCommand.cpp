#include <cstdio>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CsvWriter.h"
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

std::vector<std::string> ListRow(const ResultSet& query) {
    std::vector<std::string> row;
    for (const auto& column : query.Columns()) {
        switch (column.type) {
        case dbase::FieldType::Date:
            row.push_back(IsoDate(query.GetDate(column.name)));
            break;
        case dbase::FieldType::Memo:
            row.push_back(Cp1250ToUtf8(query.GetMemoText(column.name)));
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
int RunList(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("list needs one folder");
    ResultSet query;
    query.SetDatabaseDir(args[0]);
    query.SetSql(kCatalogueSql);
    query.Open();

    CsvWriter csv(out);
    csv.WriteRow(ListHeader(query));
    for (query.First(); !query.Eof(); query.Next()) csv.WriteRow(ListRow(query));
    return 0;
}

}  // namespace mavora::cli
