#include <array>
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

// Appends a CP1250 field to out as UTF-8 CSV, quoted as CsvWriter quotes,
// straight into out: a file list of megabytes is converted and quoted without
// a copy in between.
void AppendCsvField(std::string& out, std::string_view cp1250) {
    // The UTF-8 bytes of each CP1250 byte: length, then up to three bytes.
    static const auto kUtf8 = [] {
        std::array<std::array<char, 4>, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
            table[size_t(b)][0] = char(utf8.size());
            for (size_t i = 0; i < utf8.size(); ++i) table[size_t(b)][i + 1] = utf8[i];
        }
        return table;
    }();
    // The exact length first, so that the buffer grows once and is not
    // filled beyond what is written.
    bool quoted = false;
    size_t length = 0;
    for (unsigned char c : cp1250) {
        length += size_t(kUtf8[c][0]);
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            if (c == '"') ++length;
        }
    }
    if (quoted) length += 2;
    const size_t start = out.size();
    // Three bytes of slack: each character is written as three bytes, of
    // which only its own count.
    out.resize(start + length + 3);
    char* w = out.data() + start;
    if (quoted) *w++ = '"';
    for (unsigned char c : cp1250) {
        if (c < 0x80) {
            if (c == '"') *w++ = '"';
            *w++ = char(c);
            continue;
        }
        const auto& utf8 = kUtf8[c];
        w[0] = utf8[1];
        w[1] = utf8[2];
        w[2] = utf8[3];
        w += utf8[0];
    }
    if (quoted) *w++ = '"';
    out.resize(start + length);
}

}  // namespace

void AppendCsvText(std::string& out, std::string_view cp1250) { AppendCsvField(out, cp1250); }

void WriteListRowCsv(const ResultSet& query, std::ostream& out, std::string_view filesCsv) {
    std::string line;
    bool first = true;
    for (const auto& column : query.Columns()) {
        if (!first) line += ',';
        first = false;
        if (Listed(column, false)) {
            AppendCsvField(line, ListCell(query, column, nullptr));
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
        AppendCsvField(out, column.name);
    }
    out += "\r\n";
}

void AppendListRowCsv(const ResultSet& query, std::string& out, std::vector<std::string>* problems, bool withFiles) {
    bool first = true;
    for (const auto& column : query.Columns()) {
        if (!Listed(column, withFiles)) continue;
        if (!first) out += ',';
        first = false;
        AppendCsvField(out, ListCell(query, column, problems));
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
