// CSV fields: quoted exactly when a spreadsheet would split them at the
// separator in use or at a line break; the CP1250 path gives the same bytes
// as converting first and quoting after.
#include "shared/Csv.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shared/Cp1250.h"

using namespace mavora;

namespace {

TEST(Csv, QuotesForItsOwnSeparatorAndLineBreaks) {
    const struct {
        const char* text;  // UTF-8 with letters CP1250 has
        char separator;
        const char* field;
    } cases[] = {
        {"Matrix", ',', "Matrix"},
        {"", ',', ""},
        {"a,b", ',', "\"a,b\""},
        {"a,b", ';', "a,b"},
        {"a;b", ';', "\"a;b\""},
        {"a;b", ',', "a;b"},
        {"povedal \"nie\"", ';', "\"povedal \"\"nie\"\"\""},
        {"\"", ',', "\"\"\"\""},
        {"riadok\r\nďalší", ',', "\"riadok\r\nďalší\""},
        {"koniec\n", ';', "\"koniec\n\""},
        {"Šíá žť", ',', "Šíá žť"},
        {"Š,ž", ',', "\"Š,ž\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.text, c.separator), c.field) << c.text;
        std::string appended = "x,";
        AppendCsvFieldFromCp1250(appended, Utf8ToCp1250(c.text), c.separator);
        EXPECT_EQ(appended, std::string("x,") + c.field) << c.text;
    }
}

TEST(Csv, RowsEndWithCrLf) {
    std::ostringstream out;
    CsvWriter csv(out);
    csv.WriteRow({"name", "date", "note"});
    csv.WriteRow({"Ján", "", "vráti, keď \"môže\""});
    EXPECT_EQ(out.str(), "name,date,note\r\nJán,,\"vráti, keď \"\"môže\"\"\"\r\n");
}

}  // namespace
