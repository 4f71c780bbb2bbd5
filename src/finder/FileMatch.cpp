/*
 * Decides whether one file-list line of the catalogue meets a FindQuery. Three 256-entry byte maps
 * over CP1250 (accents stripped, case lowered, or both) are built once; the matcher picks one from
 * the query's accents and letterCase flags and folds the query text, the extensions and each
 * tested subject through that same map, so the comparisons are plain byte compares. A raw line is
 * split into fields by ReadLineFields, then tested for size, date, extension and finally text,
 * mask or regular expression on the name or the path. MatchesFolded serves names that are already
 * fully folded, first rejecting any that lack the required literal.
 */
#include "finder/FileMatch.h"

// PCRE2 needs the code unit width before its header; 8 selects the byte functions that the CP1250
// text is passed to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "catalogue/FileListLine.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::finder {
namespace {

// Each table maps a CP1250 byte to a byte: strip swaps an accented letter for its plain one, lower
// lowers case, and all does both.
struct Tables {
    std::array<unsigned char, 256> strip{}, lower{}, all{};
    Tables() {
        for (int c = 0; c < 256; ++c) {
            strip[size_t(c)] = static_cast<unsigned char>(c);
            lower[size_t(c)] = Cp1250Lower(static_cast<unsigned char>(c));
        }
        // Every accented Latin letter of the code page and its plain letter.
        const std::string accented = Utf8ToCp1250(
            reinterpret_cast<const char*>(u8"ŠŚŤŽŹšśťžźŁĄŞŻłąşĽľżŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖŘŮÚŰÜÝŢ"
                                          u8"ŕáâăäĺćçčéęëěíîďđńňóôőöřůúűüýţ"));
        // Each plain letter sits at the same position as its accented letter; the loop below stops
        // at the shorter string, so a length mismatch cannot run past either.
        const std::string plain = "SSTZZsstzzLASZlasLlzRAAAALCCCEEEEIIDDNNOOOORUUUUYT"
                                  "raaaalccceeeeiiddnnooooruuuuyt";
        for (size_t i = 0; i < accented.size() && i < plain.size(); ++i)
            strip[static_cast<unsigned char>(accented[i])] = static_cast<unsigned char>(plain[i]);
        // Lower, strip, then lower again: 'Š' becomes 'š', then 's', and the last lowering catches
        // any capital that strip hands back.
        for (int c = 0; c < 256; ++c) all[size_t(c)] = lower[strip[lower[size_t(c)]]];
    }
};

// Built on first use; initialising a function-local static is thread-safe since C++11, and the
// pointers handed out stay valid for the program's life.
const Tables& T() {
    static const Tables tables;
    return tables;
}

// Resizing and overwriting in place lets a reused out string (m_subject, m_extension) keep its
// capacity from call to call.
void Transform(std::string_view text, const unsigned char* table, std::string& out) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

std::string Transformed(std::string_view text, const unsigned char* table) {
    std::string out;
    Transform(text, table, out);
    return out;
}

// Blanks become "_" (as the scanner stores them); for text and masks commas
// become "@" too. A regular expression keeps its commas ("a{1,3}").
std::string StoredForm(std::string_view typed, bool regex) {
    std::string out(typed);
    for (char& c : out) {
        if (c == ' ') c = '_';
        else if (c == ',' && !regex) c = '@';
    }
    return out;
}

// The longest run of a mask without "*" or "?".
std::string LongestLiteral(std::string_view mask) {
    std::string_view best;
    size_t start = 0;
    // i runs up to mask.size() so the last run is measured too; on a tie the first run wins.
    // "*Čas?.txt" gives ".txt" (4 bytes beats 3). A mask made only of wildcards gives "".
    for (size_t i = 0; i <= mask.size(); ++i) {
        if (i == mask.size() || mask[i] == '*' || mask[i] == '?') {
            if (i - start > best.size()) best = mask.substr(start, i - start);
            start = i + 1;
        }
    }
    return std::string(best);
}

}  // namespace

const unsigned char* FoldAllTable() { return T().all.data(); }
const unsigned char* StripTable() { return T().strip.data(); }
const unsigned char* LowerTable() { return T().lower.data(); }
std::string FoldAll(std::string_view text) { return Transformed(text, FoldAllTable()); }

// Turns "d.m.yyyy" into a yyyymmdd number that orders like the date: "5.3.2001" gives 20010305.
// Anything malformed gives -1, which fails every date bound.
int32_t ParseLineDate(std::string_view text) {
    int parts[3] = {0, 0, 0};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return -1;
            ++p;
        }
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
        // from_chars accepts a leading '-', so the first character must be a digit; this rejects
        // "-5.3.2001".
        if (ec != std::errc() || next == p || (*p < '0' || *p > '9')) return -1;
        p = next;
    }
    if (p != end) return -1;
    const int day = parts[0], month = parts[1], year = parts[2];
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return -1;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kDays[month - 1]) return -1;
    // Day 29 of February passes the table only in leap years: 29.2.1900 gives -1, while 29.2.2000
    // is kept.
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return -1;
    return year * 10000 + month * 100 + day;
}

int64_t ParseLineSize(std::string_view text) {
    // At most 18 digits keeps the value below 10^18, so it cannot overflow int64_t. An empty or
    // non-digit size gives -1.
    if (text.empty() || text.size() > 18) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view NameOfPath(std::string_view path) {
    // "C:\dir\a.txt" gives "a.txt" and "C:a" gives "a"; a path with neither separator is its own
    // name.
    const size_t at = path.find_last_of("\\:");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The fields are views into line or into scratch, so they are valid only until scratch is
// overwritten by the next call.
bool ReadLineFields(std::string_view line, LineFields& fields, std::string& scratch) {
    // The scanner's lines have four fields and no blank, control or quote:
    // their fields are the pieces between the commas. Anything else is
    // split by the catalogue's own reader.
    bool simple = true;
    size_t commas[3];
    int count = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ',') {
            // A fourth comma means more than four fields, which is left to the full parser.
            if (count == 3) {
                simple = false;
                break;
            }
            commas[count++] = i;
        } else if (c <= ' ' || c == '"') {
            simple = false;
            break;
        }
    }
    // Fields are path, an unused second field, date and size: "dir\a.txt,x,1.2.2000,15" gives date
    // "1.2.2000" and size "15".
    if (simple && count == 3) {
        fields.path = line.substr(0, commas[0]);
        fields.date = line.substr(commas[1] + 1, commas[2] - commas[1] - 1);
        fields.size = line.substr(commas[2] + 1);
        fields.name = NameOfPath(fields.path);
        return true;
    }
    if (simple) return false;  // one to three fields: not an entry
    FileListEntry entry;
    if (ParseFileListLine(line, entry) != ParseResult::Entry) return false;
    // The fields are copies: keep them in scratch, one after another.
    scratch = entry.path + entry.date + entry.size;
    const std::string_view all = scratch;
    fields.path = all.substr(0, entry.path.size());
    fields.date = all.substr(entry.path.size(), entry.date.size());
    fields.size = all.substr(entry.path.size() + entry.date.size());
    fields.name = NameOfPath(fields.path);
    return true;
}

// '?' takes any one byte, '*' any run. On a mismatch after a star, the star takes one more byte
// and the rest is retried. "a*c" against "abc": 'a' matches, '*' is noted at text position 1, 'c'
// fails on 'b', the star takes 'b', and 'c' matches.
bool MaskMatches(std::string_view mask, std::string_view text) {
    // Greedy with one back-up point: the last "*" seen.
    size_t m = 0, t = 0;
    size_t starM = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && mask[m] == text[t]))) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starT = t;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// Matching writes into data, m_subject, m_extension and m_scratch, so one FileMatcher serves one
// thread at a time.
struct FileMatcher::Regex {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~Regex() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
};

// Null means both accents and case count, and the raw bytes are compared.
const unsigned char* FileMatcher::Table() const {
    if (!m_query.accents && !m_query.letterCase) return FoldAllTable();
    if (!m_query.accents) return StripTable();
    if (!m_query.letterCase) return LowerTable();
    return nullptr;
}

FileMatcher::FileMatcher(const FindQuery& query) : m_query(query) {
    const bool regex = query.mode == MatchMode::Regex;
    const std::string stored = StoredForm(query.text, regex);
    if (stored.empty() && query.extensions.empty() && !query.minSize && !query.maxSize && !query.fromDate &&
        !query.toDate)
        throw Failure("nothing to look for: give a text, an extension, a size or a date");
    const unsigned char* table = Table();
    for (const std::string& ext : query.extensions) {
        std::string e = ext;
        // ".TXT" is kept as "TXT", then folded to "txt" when case is ignored.
        if (!e.empty() && e.front() == '.') e.erase(0, 1);
        m_extensions.push_back(table ? Transformed(e, table) : e);
    }
    if (regex) {
        // Literal letters of the expression are folded as the names are;
        // an escaped one ("\č") is just the letter. Escapes themselves are
        // ASCII and stay as written; ASCII case goes by PCRE2_CASELESS.
        std::string pattern;
        for (size_t i = 0; i < stored.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(stored[i]);
            if (c == '\\' && i + 1 < stored.size() && static_cast<unsigned char>(stored[i + 1]) >= 0x80) continue;
            pattern += static_cast<char>(c >= 0x80 && table ? table[c] : c);
        }
        uint32_t options = 0;
        if (!query.letterCase) options |= PCRE2_CASELESS;
        // With both anchors a whole-name match must span the entire subject.
        if (query.whole) options |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_regex = std::make_unique<Regex>();
        m_regex->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                      &offset, nullptr);
        if (m_regex->code == nullptr) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            throw Failure("the regular expression \"" + Cp1250ToUtf8(query.text) + "\" is wrong at character " +
                          std::to_string(offset + 1) + ": " + reinterpret_cast<const char*>(message));
        }
        pcre2_jit_compile(m_regex->code, PCRE2_JIT_COMPLETE);  // without JIT it still matches, slower
        // The match data is sized from the pattern's capture groups and reused for every match.
        m_regex->data = pcre2_match_data_create_from_pattern(m_regex->code, nullptr);
        return;
    }
    m_needle = table ? Transformed(stored, table) : stored;
    // m_required is always fully folded, whatever the table, because it is searched for in fully
    // folded names. The regex branch returns earlier, so for regular expressions it stays empty.
    m_required = FoldAll(query.mode == MatchMode::Mask ? LongestLiteral(stored) : stored);
}

FileMatcher::~FileMatcher() = default;

// The index holds fully folded names, so only a name test that ignores accents and case can be
// decided from them alone.
bool FileMatcher::NameDecidedByFolded() const { return !m_query.accents && !m_query.letterCase && !m_query.inPath; }

bool FileMatcher::HasSizeOrDateBound() const {
    return m_query.minSize || m_query.maxSize || m_query.fromDate || m_query.toDate;
}

bool FileMatcher::SubjectMatches(std::string_view subject) {
    switch (m_query.mode) {
    case MatchMode::Text:
        // An empty needle accepts every subject, so extension, size or date alone can select
        // lines.
        if (m_needle.empty()) return true;
        return m_query.whole ? subject == m_needle : subject.find(m_needle) != std::string_view::npos;
    case MatchMode::Mask:
        return m_needle.empty() || MaskMatches(m_needle, subject);
    case MatchMode::Regex:
        return pcre2_match(m_regex->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                           m_regex->data, nullptr) >= 0;
    }
    return false;
}

bool FileMatcher::ExtensionMatches(std::string_view name) {
    if (m_extensions.empty()) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot + 1);
    const unsigned char* table = Table();
    if (table) {
        Transform(ext, table, m_extension);
        return std::find(m_extensions.begin(), m_extensions.end(), m_extension) != m_extensions.end();
    }
    return std::find(m_extensions.begin(), m_extensions.end(), ext) != m_extensions.end();
}

bool FileMatcher::ExtensionMatchesFolded(std::string_view foldedName) const {
    // When accents or case count, the folded name cannot decide, so it passes and the test on the
    // line itself decides.
    if (m_extensions.empty() || m_query.accents || m_query.letterCase) return true;
    const size_t dot = foldedName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = foldedName.substr(dot + 1);
    return std::find(m_extensions.begin(), m_extensions.end(), ext) != m_extensions.end();
}

bool FileMatcher::MatchesFolded(std::string_view foldedName) {
    // A cheap substring test rejects most names before the full mask or text test runs.
    if (!m_required.empty() && foldedName.find(m_required) == std::string_view::npos) return false;
    return SubjectMatches(foldedName);
}

bool FileMatcher::Matches(std::string_view line) {
    LineFields fields;
    if (!ReadLineFields(line, fields, m_scratch)) return false;
    return Matches(fields);
}

bool FileMatcher::Matches(const LineFields& fields) {
    // The cheap size and date checks run before the extension and subject tests. An unreadable
    // size or date fails only when a bound on it is set.
    if (m_query.minSize || m_query.maxSize) {
        const int64_t size = ParseLineSize(fields.size);
        if (size < 0 || (m_query.minSize && size < *m_query.minSize) || (m_query.maxSize && size > *m_query.maxSize))
            return false;
    }
    if (m_query.fromDate || m_query.toDate) {
        const int32_t date = ParseLineDate(fields.date);
        if (date < 0 || (m_query.fromDate && date < *m_query.fromDate) || (m_query.toDate && date > *m_query.toDate))
            return false;
    }
    if (!ExtensionMatches(fields.name)) return false;
    // The path is tested as stored, with "_" for blanks, which is why StoredForm turns typed
    // blanks into "_".
    const std::string_view subject = m_query.inPath ? fields.path : fields.name;
    const unsigned char* table = Table();
    if (!table) return SubjectMatches(subject);
    Transform(subject, table, m_subject);
    return SubjectMatches(m_subject);
}

}  // namespace mavora::finder
