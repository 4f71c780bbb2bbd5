#pragma once
// Letter case for the SQL commands over the catalogue. SQLite's own LIKE,
// UPPER and LOWER know only the ASCII letters; the catalogue is Slovak, so
// these replace them on every connection the engine opens and fold every
// letter that Windows-1250 has a case pair for (Č č, Ľ ľ, Ô ô, Ŕ ŕ ...),
// with the same tables as the rest of the program. Characters outside that
// code page are left as they are.
//
// Text here is UTF-8, as SQLite holds it; the table converts CP1250 on the
// way in and out.
#include <string>
#include <string_view>

struct sqlite3;

namespace mavora::dbase {

char32_t SqlFoldCase(char32_t cp);  // to small letter
char32_t SqlUpper(char32_t cp);
char32_t SqlLower(char32_t cp);

std::string SqlUpperText(std::string_view utf8);
std::string SqlLowerText(std::string_view utf8);

// SQL's LIKE: "%" any run of characters, "_" one character, escape (0 for
// none) takes the next character literally; letters match ignoring case.
bool SqlLike(std::string_view pattern, std::string_view text, char32_t escape = 0);

// The order of text in the collation SLOVAK, which the table's text columns
// carry: letters by the Slovak alphabet (a ä b c č d ... h ch i ... o ô p ...
// s š t ... z ž), the other accented letters beside their base letter, small
// before capital, and at last byte order, so that only equal texts compare
// equal (= and DISTINCT keep their exact meaning). Negative, 0 or positive.
int SqlCompareSlovak(std::string_view a, std::string_view b);
inline constexpr const char* kSlovakCollation = "SLOVAK";

// The collation NOCASE as the catalogue's commands have it: texts compared
// character by character after SqlFoldCase, so that every letter with a case
// pair in Windows-1250 (Ľ ľ, Š š ...) is equal to its other case, as in LIKE.
// Negative, 0 or positive.
int SqlCompareNoCase(std::string_view a, std::string_view b);

// LIKE on Windows-1250 bytes, as the table tests it on its own text before
// SQLite sees the row: the same answers as SqlLike on the UTF-8 of both.
// A pattern "%text%" (the common search) looks for the text with memchr on
// a byte that has no other case, when it has one.
class Cp1250Like {
public:
    // patternUtf8 as SQLite gives it. A character that Windows-1250 lacks
    // can match no text of the table, so such a pattern matches nothing.
    explicit Cp1250Like(std::string_view patternUtf8);
    bool Matches(std::string_view cp1250);

private:
    enum class Form { Nothing, General, Contains };
    Form m_form = Form::General;
    std::string m_pattern;  // folded bytes; '%' and '_' are wildcards, escaped literals never occur (no ESCAPE)
    std::string m_literal;  // Contains: the folded text between the two "%"
    int m_anchor = -1;      // Contains: index in m_literal of a byte without another case, -1 when none
    std::string m_folded;   // General: the text folded, reused
};

// Puts like(2 and 3 arguments), upper, lower, the collation SLOVAK and our
// NOCASE on db. Throws Failure.
void RegisterSqlTextFunctions(sqlite3* db);

}  // namespace mavora::dbase
