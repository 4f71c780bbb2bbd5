/*
 * Gives SQLite case folding, LIKE, UPPER, LOWER and two collations that treat every Windows-1250
 * letter with a case pair as a letter, and a LIKE matcher that works directly on Windows-1250
 * bytes. The case maps and the Slovak letter table are built once, on first use, from the Cp1250
 * helpers. UTF-8 is read one character at a time by NextChar, which turns a malformed byte into a
 * code point that no table maps. That way a broken byte is never skipped and never treated as a
 * letter. RegisterSqlTextFunctions puts the SQL-facing callbacks on a connection; the other public
 * functions serve the same rules to C++ callers.
 */
#include "dbase/SqlText.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/Utf8.h"

namespace mavora::dbase {
namespace {

// Every letter of Windows-1250 that has a case pair lies below U+0180.
constexpr char32_t kCaseLimit = 0x180;

// Upper and lower case for every code point below kCaseLimit, indexed by code point. A code point
// that Windows-1250 lacks, or that has no case pair, maps to itself.
struct CaseMaps {
    std::array<char32_t, kCaseLimit> upper{};
    std::array<char32_t, kCaseLimit> lower{};
    CaseMaps() {
        // Start from identity so that a code point reached by no byte keeps its own value.
        for (char32_t cp = 0; cp < kCaseLimit; ++cp) upper[cp] = lower[cp] = cp;
        for (int byte = 0; byte < 256; ++byte) {
            const auto b = static_cast<unsigned char>(byte);
            const char32_t cp = Cp1250ToUnicode(b);
            // A byte whose character lies at or above the limit cannot be stored in the arrays; it
            // keeps no case mapping here.
            if (cp >= kCaseLimit) continue;
            upper[cp] = Cp1250ToUnicode(Cp1250Upper(b));
            lower[cp] = Cp1250ToUnicode(Cp1250Lower(b));
        }
    }
};

// Built on the first call; a function-local static is initialised once, even when several threads
// make that first call.
const CaseMaps& Maps() {
    static const CaseMaps maps;
    return maps;
}

// One character of UTF-8 at text[pos], advancing pos. A byte that does not
// start a well-formed sequence stands for itself, as a code point that no
// case map touches (the low surrogates, which UTF-8 never holds), so nothing
// is skipped and nothing malformed becomes a letter.
char32_t NextChar(std::string_view text, size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const Utf8Char decoded = DecodeUtf8(p, p + (text.size() - pos));
    // A length of 0 means the bytes at pos do not start a well-formed sequence; exactly one byte
    // is consumed.
    if (decoded.length == 0) {
        ++pos;
        // The result is at least 0xDC00, far above kCaseLimit, so every case map returns it
        // unchanged.
        return 0xDC00 + *p;
    }
    pos += size_t(decoded.length);
    return decoded.cp;
}

// Rebuilds UTF-8 text with map applied to each character, keeping the input length as a first
// guess at the size.
template <typename Map>
std::string MapText(std::string_view utf8, Map map) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t cp = NextChar(utf8, pos);
        const char32_t mapped = map(cp);
        // An unchanged character is copied from the input rather than re-encoded, so its bytes
        // come out exactly as they went in.
        if (mapped == cp)
            out.append(utf8.substr(start, pos - start));  // malformed bytes stay as they were
        else
            AppendUtf8(out, mapped);
    }
    return out;
}

// One step of a compiled LIKE pattern. A Literal holds its folded code point in cp; One and Any
// leave cp at 0.
struct PatternItem {
    enum Kind : unsigned char { Literal, One, Any } kind;
    char32_t cp;
};

// Matching state reused between calls: a LIKE is evaluated once per row.
struct LikeBuffers {
    std::vector<PatternItem> pattern;
    std::vector<char32_t> text;
};

// Returns true when pattern covers all of text. On a mismatch after a "%", that "%" is retried one
// character further on. Example: "%b" on "ab" first fails at 'a', then moves the "%" past 'a' and
// matches 'b'.
bool Match(const std::vector<PatternItem>& pattern, const std::vector<char32_t>& text) {
    // Greedy matching with one backtrack point: the last "%" seen.
    size_t p = 0, t = 0;
    size_t starPattern = SIZE_MAX, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == PatternItem::Any) {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p].kind == PatternItem::One || pattern[p].cp == text[t])) {
            ++p;
            ++t;
        } else if (starPattern != SIZE_MAX) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == PatternItem::Any) ++p;
    // Trailing "%" items have been skipped above, so any other item left over means the text ran
    // out too soon.
    return p == pattern.size();
}

// Compiles pattern into buffers.pattern, then folds text into buffers.text, then matches the two.
// The caller's buffers keep their capacity from one call to the next.
bool LikeWith(LikeBuffers& buffers, std::string_view pattern, std::string_view text, char32_t escape) {
    buffers.pattern.clear();
    bool escaped = false;
    for (size_t pos = 0; pos < pattern.size();) {
        const char32_t cp = NextChar(pattern, pos);
        if (escaped) {
            // An escaped character is always a literal, even when it is "%", "_" or the escape
            // itself.
            buffers.pattern.push_back({PatternItem::Literal, SqlFoldCase(cp)});
            escaped = false;
        } else if (escape != 0 && cp == escape) {
            escaped = true;
        } else if (cp == '%') {
            // Runs of "%" mean the same as one.
            if (buffers.pattern.empty() || buffers.pattern.back().kind != PatternItem::Any)
                buffers.pattern.push_back({PatternItem::Any, 0});
        } else if (cp == '_') {
            buffers.pattern.push_back({PatternItem::One, 0});
        } else {
            buffers.pattern.push_back({PatternItem::Literal, SqlFoldCase(cp)});
        }
    }
    // An escape character at the very end of the pattern matches nothing,
    // as in SQLite.
    if (escaped) return false;
    buffers.text.clear();
    // Text is folded with the same SqlFoldCase as the pattern's literals, which is what makes the
    // comparison ignore case.
    for (size_t pos = 0; pos < text.size();) buffers.text.push_back(SqlFoldCase(NextChar(text, pos)));
    return Match(buffers.pattern, buffers.text);
}

// A NULL result from sqlite3_value_text gives an empty view.
std::string_view ValueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (text == nullptr) return {};
    // The byte count is read after the text is fetched, so it is the length of the UTF-8 form just
    // produced.
    return {text, size_t(sqlite3_value_bytes(value))};
}

// SQLite calls like(X, Y, [E]) for "Y LIKE X [ESCAPE E]", so argv[0] is the pattern and argv[1]
// the text.
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // When any argument is NULL, no result is set, which leaves SQL NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL
    const std::string_view pattern = ValueText(argv[0]);
    // A limit of -1 only reads the connection's current maximum pattern length and does not change
    // it.
    if (pattern.size() > size_t(sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const std::string_view escapeText = ValueText(argv[2]);
        size_t pos = 0;
        if (!escapeText.empty()) escape = NextChar(escapeText, pos);
        // The escape must be exactly one character: NextChar must consume all of its bytes.
        if (escapeText.empty() || pos != escapeText.size()) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // One set of buffers per thread, so connections used on different threads never share them.
    static thread_local LikeBuffers buffers;
    sqlite3_result_int(context, LikeWith(buffers, pattern, ValueText(argv[1]), escape) ? 1 : 0);
}

// SQL upper or lower with Map applied to each character; a NULL argument yields NULL.
template <char32_t (*Map)(char32_t)>
void CaseFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const std::string mapped = MapText(ValueText(argv[0]), Map);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is required because mapped is destroyed
    // on return.
    sqlite3_result_text(context, mapped.data(), int(mapped.size()), SQLITE_TRANSIENT);
}

// The Slovak order. Each character (or the pair "ch") gives a unit of three
// weights: primary (the letter of the alphabet; other characters by their
// code), secondary (which accent on a letter the alphabet does not list
// apart) and tertiary (letter case).
struct LetterInfo {
    char base = 0;         // 'a'..'z'; 0 when not a letter
    bool ownLetter = false;  // a letter of its own in the alphabet: ä č ô ř š ž
    char32_t accent = 0;   // the small accented letter; 0 for a plain one
    bool capital = false;
};

// Collation facts for every code point below kCaseLimit. Entries for characters that are not
// listed keep base 0, so they are not treated as letters.
struct LetterTable {
    std::array<LetterInfo, kCaseLimit> info{};
    LetterTable() {
        // 'A'..'Z' lie 32 below 'a'..'z', so each plain letter gets a small entry and a capital
        // entry.
        for (char c = 'a'; c <= 'z'; ++c) {
            info[size_t(c)] = {c, false, 0, false};
            info[size_t(c - 32)] = {c, false, 0, true};
        }
        struct Accented {
            char32_t small;
            char base;
            bool ownLetter;
        };
        static constexpr Accented kAccented[] = {
            {0xE4, 'a', true},   {0xE1, 'a', false},  {0xE2, 'a', false},  {0x103, 'a', false}, {0x105, 'a', false},
            {0x10D, 'c', true},  {0x107, 'c', false}, {0xE7, 'c', false},  {0x10F, 'd', false}, {0x111, 'd', false},
            {0xE9, 'e', false},  {0x119, 'e', false}, {0xEB, 'e', false},  {0x11B, 'e', false}, {0xED, 'i', false},
            {0xEE, 'i', false},  {0x13A, 'l', false}, {0x13E, 'l', false}, {0x142, 'l', false}, {0x144, 'n', false},
            {0x148, 'n', false}, {0xF3, 'o', false},  {0xF4, 'o', true},   {0x151, 'o', false}, {0xF6, 'o', false},
            {0x155, 'r', false}, {0x159, 'r', true},  {0x161, 's', true},  {0x15B, 's', false}, {0x15F, 's', false},
            {0xDF, 's', false},  {0x165, 't', false}, {0x163, 't', false}, {0xFA, 'u', false},  {0x16F, 'u', false},
            {0x171, 'u', false}, {0xFC, 'u', false},  {0xFD, 'y', false},  {0x17E, 'z', true},  {0x17A, 'z', false},
            {0x17C, 'z', false},
        };
        for (const Accented& a : kAccented) {
            // A letter the alphabet lists apart is told apart by its primary weight, so it carries
            // no accent; other accented letters keep their own small code point as the secondary
            // weight.
            const char32_t accent = a.ownLetter ? 0 : a.small;
            info[a.small] = {a.base, a.ownLetter, accent, false};
            const char32_t capital = SqlUpper(a.small);
            // The capital is found through the case maps. A small letter with no capital there
            // gets no capital entry.
            if (capital != a.small) info[capital] = {a.base, a.ownLetter, accent, true};
        }
    }
};

const LetterTable& Letters() {
    static const LetterTable table;
    return table;
}

// The three weights of one collation unit, compared in order: primary, then accent, then case.
struct CollationUnit {
    uint32_t primary = 0;
    char32_t secondary = 0;
    int tertiary = 0;
};

constexpr uint32_t kLetterWeights = 0x200000;  // above every code point

// Example: 'c' listed apart gives 0x200000 + 2*4 + 1 = 0x200009, just after plain 'c' (0x200008)
// and before 'd' (0x20000C); "ch" as ('h', 2) gives 0x20001E, between 'h' and 'i'.
uint32_t LetterWeight(char base, int variant) { return kLetterWeights + uint32_t(base - 'a') * 4 + uint32_t(variant); }

// Walks UTF-8 text one collation unit at a time, keeping its position between calls to Next.
class CollationReader {
public:
    explicit CollationReader(std::string_view text) : m_text(text) {}

    bool Next(CollationUnit& unit) {
        if (m_pos >= m_text.size()) return false;
        const char32_t cp = NextChar(m_text, m_pos);
        // Anything without a letter entry, including malformed bytes and characters at or above
        // the limit, is weighed by its code point, which sorts it before every letter.
        const LetterInfo* letter = cp < kCaseLimit && Letters().info[cp].base != 0 ? &Letters().info[cp] : nullptr;
        if (letter == nullptr) {
            unit = {uint32_t(cp), 0, 0};
            return true;
        }
        // Only a plain c, accent-free and not a letter of its own, followed by an ASCII h or H
        // byte forms the pair; č followed by h does not.
        if (letter->base == 'c' && letter->accent == 0 && !letter->ownLetter && m_pos < m_text.size() &&
            (m_text[m_pos] == 'h' || m_text[m_pos] == 'H')) {
            // "ch" is one letter, after h: ch < cH < Ch < CH.
            const bool hCapital = m_text[m_pos] == 'H';
            ++m_pos;
            // Tertiary 0..3 orders the four spellings: the capital C adds 2 and the capital H adds
            // 1.
            unit = {LetterWeight('h', 2), 0, (letter->capital ? 2 : 0) + (hCapital ? 1 : 0)};
            return true;
        }
        unit = {LetterWeight(letter->base, letter->ownLetter ? 1 : 0), letter->accent, letter->capital ? 1 : 0};
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Used only where the two values differ, so "not less" means greater.
int Sign(bool less) { return less ? -1 : 1; }

// SQLite passes lengths and no terminator; the views cover exactly the given bytes.
int CompareSlovakCallback(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return SqlCompareSlovak({static_cast<const char*>(a), size_t(lengthA)},
                            {static_cast<const char*>(b), size_t(lengthB)});
}

int CompareNoCaseCallback(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return SqlCompareNoCase({static_cast<const char*>(a), size_t(lengthA)},
                            {static_cast<const char*>(b), size_t(lengthB)});
}

// Windows-1250 byte of a code point; -1 when the code page lacks it.
int Cp1250Byte(char32_t cp) {
    // (code point, byte) for all 256 bytes, sorted once for binary search. When several bytes give
    // the same code point, the lowest byte comes first.
    static const std::vector<std::pair<char32_t, unsigned char>> table = [] {
        std::vector<std::pair<char32_t, unsigned char>> entries;
        for (int byte = 0; byte < 256; ++byte)
            entries.emplace_back(Cp1250ToUnicode(static_cast<unsigned char>(byte)), static_cast<unsigned char>(byte));
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    // Searching for {cp, 0} lands on the first entry with that code point, if there is one.
    auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, unsigned char>{cp, 0});
    return it != table.end() && it->first == cp ? it->second : -1;
}

// Folding on Windows-1250 bytes, plus which bytes match only themselves after folding.
struct ByteFold {
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> caseless{};  // no other byte folds to the same
    ByteFold() {
        std::array<int, 256> classSize{};
        for (int b = 0; b < 256; ++b) {
            lower[size_t(b)] = Cp1250Lower(static_cast<unsigned char>(b));
            ++classSize[lower[size_t(b)]];
        }
        // Example: 'A' and 'a' both fold to 'a', so the class size is 2 and neither is caseless; a
        // digit folds only to itself, so it is caseless.
        for (int b = 0; b < 256; ++b) caseless[size_t(b)] = classSize[lower[size_t(b)]] == 1;
    }
};

const ByteFold& Fold() {
    static const ByteFold fold;
    return fold;
}

// The greedy "%" matcher of Match, on folded bytes.
bool MatchBytes(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starPattern = SIZE_MAX, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starPattern != SIZE_MAX) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

}  // namespace

// Converts the UTF-8 pattern to folded Windows-1250 bytes. It then decides whether the pattern is
// the plain "%literal%" form and, if so, picks a memchr anchor.
Cp1250Like::Cp1250Like(std::string_view patternUtf8) {
    const ByteFold& fold = Fold();
    for (size_t pos = 0; pos < patternUtf8.size();) {
        // Each character must exist in Windows-1250; one that does not makes the pattern unable to
        // match any stored text.
        const int byte = Cp1250Byte(NextChar(patternUtf8, pos));
        if (byte < 0) {
            m_form = Form::Nothing;
            return;
        }
        const auto b = static_cast<unsigned char>(byte);
        // Runs of "%" are collapsed, so "%%a%%" becomes "%a%" and can still take the Contains
        // form.
        if (b == '%' && !m_pattern.empty() && m_pattern.back() == '%') continue;
        m_pattern += static_cast<char>(b == '%' || b == '_' ? b : fold.lower[b]);
    }
    // Contains requires a "%" first and last and no wildcard in between, so the literal is never
    // empty.
    if (m_pattern.size() >= 2 && m_pattern.front() == '%' && m_pattern.back() == '%' &&
        m_pattern.find_first_of("%_", 1) == m_pattern.size() - 1) {
        m_form = Form::Contains;
        m_literal = m_pattern.substr(1, m_pattern.size() - 2);
        // The first caseless byte of the literal becomes the anchor; m_anchor stays -1 when every
        // byte has another case.
        for (size_t i = 0; i < m_literal.size() && m_anchor < 0; ++i)
            if (fold.caseless[static_cast<unsigned char>(m_literal[i])]) m_anchor = int(i);
    }
}

// Not const: the General form folds the text into the reused m_folded.
bool Cp1250Like::Matches(std::string_view text) {
    const ByteFold& fold = Fold();
    switch (m_form) {
    case Form::Nothing:
        return false;
    case Form::General:
        // Each text byte is folded the same way as the pattern's literal bytes, so MatchBytes
        // compares bytes exactly.
        m_folded.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            m_folded[i] = static_cast<char>(fold.lower[static_cast<unsigned char>(text[i])]);
        return MatchBytes(m_pattern, m_folded);
    case Form::Contains:
        break;
    }
    const size_t m = m_literal.size();
    if (text.size() < m) return false;
    const auto equalAt = [&](size_t start) {
        for (size_t k = 0; k < m; ++k)
            if (fold.lower[static_cast<unsigned char>(text[start + k])] != static_cast<unsigned char>(m_literal[k]))
                return false;
        return true;
    };
    // A caseless byte appears in the raw text exactly as in the folded literal, so memchr on the
    // unfolded text finds every candidate.
    if (m_anchor >= 0) {
        // Every occurrence has the anchor byte itself at start + anchor.
        const auto anchor = size_t(m_anchor);
        const char byte = m_literal[anchor];
        const char* begin = text.data();
        // Example: text of 10 bytes, literal of 3 with the anchor at 2: start may be 0..7, so the
        // anchor may be at 2..9 and end is begin + 10.
        const char* end = begin + (text.size() - m) + anchor + 1;  // last possible anchor position + 1
        for (const char* hit = begin + anchor; hit < end;) {
            hit = static_cast<const char*>(std::memchr(hit, byte, size_t(end - hit)));
            if (hit == nullptr) return false;
            if (equalAt(size_t(hit - begin) - anchor)) return true;
            ++hit;
        }
        return false;
    }
    // With no anchor, every start position whose first byte folds to the literal's first byte is
    // checked in full.
    const auto first = static_cast<unsigned char>(m_literal[0]);
    for (size_t start = 0; start + m <= text.size(); ++start)
        if (fold.lower[static_cast<unsigned char>(text[start])] == first && equalAt(start)) return true;
    return false;
}

// Code points at or above kCaseLimit are returned unchanged, and so are malformed-byte code
// points.
char32_t SqlFoldCase(char32_t cp) { return cp < kCaseLimit ? Maps().lower[cp] : cp; }
char32_t SqlUpper(char32_t cp) { return cp < kCaseLimit ? Maps().upper[cp] : cp; }
char32_t SqlLower(char32_t cp) { return SqlFoldCase(cp); }

std::string SqlUpperText(std::string_view utf8) { return MapText(utf8, SqlUpper); }
std::string SqlLowerText(std::string_view utf8) { return MapText(utf8, SqlLower); }

// Compares folded code points one character at a time; malformed bytes count as their 0xDC00-based
// code points.
int SqlCompareNoCase(std::string_view a, std::string_view b) {
    size_t posA = 0, posB = 0;
    while (posA < a.size() && posB < b.size()) {
        const char32_t charA = SqlFoldCase(NextChar(a, posA));
        const char32_t charB = SqlFoldCase(NextChar(b, posB));
        if (charA != charB) return Sign(charA < charB);
    }
    // Equal up to the end of one text: the longer text is the greater.
    if (posA < a.size()) return 1;
    return posB < b.size() ? -1 : 0;
}

bool SqlLike(std::string_view pattern, std::string_view text, char32_t escape) {
    // Fresh buffers on every call, so this may be called from any thread.
    LikeBuffers buffers;
    return LikeWith(buffers, pattern, text, escape);
}

// The first primary difference decides at once. Accent and case differences only count when every
// primary weight matches and both texts have the same number of units. Example: "a" < "á" by
// accent, and "a" < "A" by case.
int SqlCompareSlovak(std::string_view a, std::string_view b) {
    CollationReader readerA(a), readerB(b);
    int secondary = 0, tertiary = 0;
    CollationUnit unitA, unitB;
    for (;;) {
        const bool hasA = readerA.Next(unitA);
        const bool hasB = readerB.Next(unitB);
        if (!hasA || !hasB) {
            // One text has run out while the other still has units, so the shorter text sorts
            // first.
            if (hasA != hasB) return hasA ? 1 : -1;
            break;
        }
        if (unitA.primary != unitB.primary) return Sign(unitA.primary < unitB.primary);
        // Only the first accent difference is kept; a later one cannot override it.
        if (secondary == 0 && unitA.secondary != unitB.secondary) secondary = Sign(unitA.secondary < unitB.secondary);
        if (tertiary == 0 && unitA.tertiary != unitB.tertiary) tertiary = Sign(unitA.tertiary < unitB.tertiary);
    }
    if (secondary != 0) return secondary;
    if (tertiary != 0) return tertiary;
    // Texts equal in all three weights but differing in bytes are ordered by their bytes, so the
    // result is 0 only for identical texts.
    const int bytes = a.compare(b);
    return bytes == 0 ? 0 : Sign(bytes < 0);
}

// Registers the functions and collations one after another and stops at the first failure;
// anything not yet registered is skipped.
void RegisterSqlTextFunctions(sqlite3* db) {
    // Deterministic: the same arguments always give the same result.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, CaseFunction<SqlUpper>, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, CaseFunction<SqlLower>, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, kSlovakCollation, SQLITE_UTF8, nullptr, CompareSlovakCallback, nullptr);
    // Replaces SQLite's own NOCASE, which folds A-Z only, so that
    // "= ... COLLATE NOCASE" agrees with LIKE, UPPER and LOWER.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, CompareNoCaseCallback, nullptr);
    // The message is taken from the connection while the failing call's error is still its most
    // recent one.
    if (rc != SQLITE_OK) throw Failure(std::string("SQL: ") + sqlite3_errmsg(db));
}

}  // namespace mavora::dbase
