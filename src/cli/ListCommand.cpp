#include <cstdio>
#include <iostream>

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueCheck.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"
#include "shared/Cp1250.h"
#include "shared/Csv.h"

namespace mavora::cli {
namespace {

std::string IsoDate(const dbase::DbfDate& date) {
    if (date.IsEmpty()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

bool Listed(const dbase::FieldDef& column, bool withFiles) {
    if (withFiles) return true;
    const std::string_view files = kSUBORY;
    if (column.name.size() != files.size()) return true;
    for (size_t i = 0; i < files.size(); ++i)
        if (Cp1250Upper(static_cast<unsigned char>(column.name[i])) != static_cast<unsigned char>(files[i]))
            return true;
    return false;
}

// The current record's cell as CP1250 text. A cell that cannot be read shows
// its stored text (a memo that cannot be read shows nothing), and the reason
// goes to problems; without problems the failure propagates.
std::string ListCell(const ResultSet& query, const dbase::FieldDef& column, std::vector<std::string>* problems) {
    const auto unreadable = [&](const Failure& failure, std::string shown) {
        if (!problems) throw failure;
        problems->push_back(failure.what());
        return shown;
    };
    switch (column.type) {
    case dbase::FieldType::Date:
        try {
            return IsoDate(query.GetDate(column.name));
        } catch (const Failure& failure) {
            return unreadable(failure, query.GetText(column.name));
        }
    case dbase::FieldType::Memo:
        try {
            return query.GetMemoText(column.name);
        } catch (const Failure& failure) {
            return unreadable(failure, std::string());
        }
    default:  // character as stored; numeric unpadded; logical True/False
        return query.GetText(column.name);
    }
}

}  // namespace

void AppendCsvText(std::string& out, std::string_view cp1250) { AppendCsvFieldFromCp1250(out, cp1250); }

void WriteListRowCsv(const ResultSet& query, std::ostream& out, std::string_view filesCsv) {
    std::string line;
    bool first = true;
    for (const auto& column : query.Columns()) {
        if (!first) line += ',';
        first = false;
        if (Listed(column, false)) {
            AppendCsvFieldFromCp1250(line, ListCell(query, column, nullptr));
            continue;
        }
        out.write(line.data(), std::streamsize(line.size()));
        out.write(filesCsv.data(), std::streamsize(filesCsv.size()));
        line.clear();
    }
    line += "\r\n";
    out.write(line.data(), std::streamsize(line.size()));
}

void AppendListHeaderCsv(const ResultSet& query, std::string& out, bool withFiles) {
    bool first = true;
    for (const auto& column : query.Columns()) {
        if (!Listed(column, withFiles)) continue;
        if (!first) out += ',';
        first = false;
        AppendCsvFieldFromCp1250(out, column.name);
    }
    out += "\r\n";
}

void AppendListRowCsv(const ResultSet& query, std::string& out, std::vector<std::string>* problems, bool withFiles) {
    bool first = true;
    for (const auto& column : query.Columns()) {
        if (!Listed(column, withFiles)) continue;
        if (!first) out += ',';
        first = false;
        AppendCsvFieldFromCp1250(out, ListCell(query, column, problems));
    }
    out += "\r\n";
}

// Every record of the catalogue as the main window's result set holds them,
// in stored order, one CSV row each; the file list only with --files (files
// DIR N gives one disc's). Reads only: the set is never edited. What cannot
// be read is listed as stored and said on stderr, one line each (mavora-cli
// check finds the rest); the list still exits 0.
namespace {

struct ListArgs {
    std::string dir;
    bool withFiles = false;
};

int RunList(const ListArgs& args, std::ostream& out) {
    const bool withFiles = args.withFiles;
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args.dir, "DIR"));
    query.SetSql(kCatalogueSql);
    query.Open();

    std::vector<std::string> problems = CatalogueShapeProblems(args.dir);
    // Rows are gathered into one buffer and written in large pieces.
    constexpr size_t kFlushAt = 1 << 20;
    std::string buffer;
    buffer.reserve(kFlushAt * 2);
    AppendListHeaderCsv(query, buffer, withFiles);
    for (query.First(); !query.Eof(); query.Next()) {
        AppendListRowCsv(query, buffer, &problems, withFiles);
        if (buffer.size() >= kFlushAt) {
            out.write(buffer.data(), std::streamsize(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), std::streamsize(buffer.size()));
    out.flush();
    for (const std::string& problem : problems) std::cerr << "mavora-cli: " << Cp1250ToUtf8(problem) << '\n';
    return 0;
}

}  // namespace

CliRun AddList(CLI::App& command) {
    command.description("Prints every record of the catalogue as CSV.");
    auto args = std::make_shared<ListArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_flag("--files", args->withFiles, "with the file list of each disc");
    return [args](std::ostream& out) { return RunList(*args, out); };
}

}  // namespace mavora::cli
