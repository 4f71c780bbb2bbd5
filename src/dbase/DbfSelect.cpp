// The engine's SQL: for now only the plain selection of a whole table.
#include <cctype>

#include "dbase/DbfIo.h"
#include "dbase/DbfTable.h"

namespace mavora::dbase {

namespace {

// Only these six ASCII whitespace bytes separate words; quotes are not special, so a quoted name
// containing a blank becomes two words and the statement is rejected.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Splits into words at blanks; "*" and ";" are words of their own.
std::vector<std::string> Words(std::string_view sql) {
    std::vector<std::string> words;
    std::string word;
    // flush moves the word out and clears it, so runs of blanks, or a "*" next to a blank, add no
    // empty word.
    const auto flush = [&]() {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (char c : sql) {
        if (IsBlank(c)) {
            flush();
        } else if (c == '*' || c == ';') {
            flush();
            words.emplace_back(1, c);
        } else {
            word.push_back(c);
        }
    }
    flush();
    return words;
}

bool IsWord(const std::string& word, const char* keyword) {
    std::string lower = word;
    // Only word is lowered, so keyword must be given in lower case.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == keyword;
}

}  // namespace

SelectResult RunSelect(const std::filesystem::path& dir, std::string_view sql) {
    std::vector<std::string> words = Words(sql);
    // One trailing ";" is dropped: "select * from t;" gives four words, but "select * from t ; ;"
    // keeps a ";" and is refused.
    if (!words.empty() && words.back() == ";") words.pop_back();
    if (words.size() != 4 || !IsWord(words[0], "select") || words[1] != "*" || !IsWord(words[2], "from"))
        throw WordedFailure(problem::OnlySelectAll(sql), problem::OnlySelectAll(sql, Language::Slovak));
    std::string name = words[3];
    // Matching outer quotes are stripped: 'people' becomes people, while a lone quote or
    // mismatched pair stays part of the name.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    // The table is a file of the database folder: no path may lead elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        throw WordedFailure(problem::NotATableName(words[3]), problem::NotATableName(words[3], Language::Slovak));
    // Only a name without an extension gets ".dbf": "people" opens people.dbf, "people.txt" is
    // opened as written.
    if (std::filesystem::path(name).extension().empty()) name += ".dbf";

    SelectResult result;
    result.table = DbfTable::Open(dir / name, OpenMode::Shared);
    const uint32_t count = result.table->RecordCount();
    constexpr uint32_t kChunk = 512;  // records in memory at once
    // Reused across chunks so ReadRange refills the same record storage instead of allocating 512
    // records each time.
    std::vector<DbfRecord> records;
    for (uint32_t first = 0; first < count; first += kChunk) {
        const uint32_t n = std::min(kChunk, count - first);
        result.table->ReadRange(first, n, records);
        for (uint32_t i = 0; i < n; ++i)
            if (!records[i].IsDeleted()) result.rows.push_back(first + i);
    }
    return result;
}

}  // namespace mavora::dbase
