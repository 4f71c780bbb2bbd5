/*
 * Prepares typed search text. It turns blanks into underscores, splits Fulltext input into terms
 * while keeping the original text position of every term character, and parses short dates with a
 * scanner that skips blanks before each number and dot. SplitTerms rebuilds its strings from
 * SplitTermPositions, so both give the same split.
 */
#include "search/SearchText.h"

#include <numeric>

namespace mavora {
namespace {

// Every byte up to and including the blank counts, so tabs and line breaks also separate terms.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Only reached with m in 1..12, because ParseShortDate tests the month before the day; 2000 is a
// leap year here, 1900 is not.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Reading a date the way the system's date conversion does: each number and
// each separator may be preceded by blanks.
class DateScanner {
public:
    explicit DateScanner(std::string_view text) : m_text(text) {}

    void SkipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ') ++m_pos;
    }
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        // Reading stops once value reaches 1000, so "12345" yields 1234 and leaves "5" for AtEnd
        // to reject. Leading zeros never raise value and are all consumed.
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9' && value < 1000) {
            value = value * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    bool Char(char c) {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_pos == m_text.size();
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

}  // namespace

std::string SpacesToUnderscores(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

std::vector<std::vector<uint32_t>> SplitTermPositions(std::string_view text) {
    std::string s(text);
    // at[k] is the position in text of s[k]; each removal erases from both, so they stay aligned.
    std::vector<uint32_t> at(text.size());
    std::iota(at.begin(), at.end(), 0u);
    auto erase = [&](size_t i) {
        s.erase(i, 1);
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(i));
    };
    if (!s.empty() && s[0] == '+') erase(0);
    // The bound is fixed before the loop; after a removal the scan goes on
    // with the character that followed the "+".
    const long last = static_cast<long>(s.size()) - 1;
    for (long i = 1; i <= last; ++i) {
        // Removals shorten s, so an index past its new end is skipped. For example, "A +B" becomes
        // "A B", with at still pointing B at 3.
        if (static_cast<size_t>(i) + 1 > s.size()) continue;
        if (s[static_cast<size_t>(i) - 1] == ' ' && s[static_cast<size_t>(i)] == '+') erase(static_cast<size_t>(i));
    }

    // SplitCommaText over the positions.
    std::vector<std::vector<uint32_t>> terms;
    const size_t n = s.size();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(s[i])) ++i;
    };
    skipBlanks();
    // Empty or all-blank text gives no terms at all.
    if (i >= n) return terms;
    while (true) {
        std::vector<uint32_t> term;
        // Inside quotes a doubled quote keeps one quote, the closing quote ends the term, and an
        // unclosed quote runs to the end.
        if (s[i] == '"') {
            ++i;
            while (i < n) {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        term.push_back(at[i]);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                term.push_back(at[i++]);
            }
        } else {
            while (i < n && s[i] != ',' && !IsBlankOrControl(s[i])) term.push_back(at[i++]);
        }
        terms.push_back(std::move(term));
        skipBlanks();
        if (i >= n) break;
        // A blank alone also separates terms. After a comma, the loop re-enters at a second comma
        // with nothing read, so "a,,b" gives a, an empty term and b.
        if (s[i] == ',') {
            ++i;
            skipBlanks();
            if (i >= n) {
                terms.emplace_back();
                break;
            }
        }
    }
    return terms;
}

std::vector<std::string> SplitTerms(std::string_view text) {
    std::vector<std::string> terms;
    for (const auto& positions : SplitTermPositions(text)) {
        std::string term;
        term.reserve(positions.size());
        // Positions index the original text, so the dropped "+" signs never appear in a term.
        for (uint32_t p : positions) term += text[p];
        terms.push_back(std::move(term));
    }
    return terms;
}

std::optional<dbase::DbfDate> ParseShortDate(std::string_view text, int currentYear) {
    DateScanner scan(text);
    int day = 0, month = 0, year = 0, digits = 0, yearDigits = 0;
    // digits is a scratch count; only the year's digit count is used later.
    if (!scan.Number(day, digits) || !scan.Char('.') || !scan.Number(month, digits)) return std::nullopt;
    if (scan.Char('.')) {
        if (scan.Number(year, yearDigits)) {
            // Short years fall in the hundred years starting at currentYear - 50. With 2024 the
            // base is 1974, so "5" gives 1905, which is below the base and becomes 2005, while
            // "80" stays 1980.
            if (yearDigits <= 2) {
                const int centuryBase = currentYear - 50;
                year += centuryBase / 100 * 100;
                if (year < centuryBase) year += 100;
            }
            scan.Char('.');
        } else {
            return std::nullopt;
        }
    } else {
        year = currentYear;
    }
    // AtEnd skips trailing blanks, so "5.3.2004 " is accepted but "5.3.2004x" is not.
    if (!scan.AtEnd()) return std::nullopt;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return dbase::DbfDate{year, month, day};
}

}  // namespace mavora
