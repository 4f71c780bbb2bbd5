/*
 * Checks the numbered error table. Each listed number has its Slovak text, and its report has the
 * caption with the number and a body of the text, two carriage returns and a fixed trailer.
 * Numbers outside the table give neither text nor report.
 */
#include "shared/ErrorTable.h"

#include <gtest/gtest.h>

using namespace mavora;

namespace {

// Lines are split by a bare carriage return, and the expected body is built from exactly these
// bytes.
const char* const kTrailer =
    "Poznačte si prosím číslo chyby a text chyby a pošlite ho autorovi\r"
    "na e-mailovú adresu, ktorú nájdete na webe autora.";

TEST(ErrorTable, EveryNumberHasItsText) {
    struct Row {
        uint32_t number;
        const char* text;
    } rows[] = {
        {1, "Došlo k vnútornej chybe programu pred začatím procesu vyhľadávania!"},
        {6, "Chyba pri inicializácii database engine!"},
        {7, "Chyba pri upravovaní záznamu!"},
        {8, "Chyba pri procedure PackTable() !"},
        {9, "Chyba pri vymazávaní prvku!"},
        {10, "Chyba pri vyhľadávaní prvku (bez fulltextu)!"},
        {11, "Chyba pri vykonávaní SQL príkazu!"},
        {12, "Chyba pri exporte databázy!"},
        {13, "Chyba pri načítavaní obsahu disku z databázy!"},
        {14, "Chyba počas zobrazovania okna pre výber adresára! (NovyF)"},
        {15, "Chyba pri čítaní / zápise konfigurácie SQLF !"},
        {16, "Chyba pri čítaní / zápise konfigurácie STATISTICSF !"},
        {17, "Chyba pri zápise štatistiky!"},
        {18, "Chyba pri vykonávaní štatistiky!"},
        {19, "Chyba pri inicializácii ABOUTF"},
        {20, "Chyba pri ukladaní výsledkov vyhľadávania"},
        {22, "Chyba počas update databázy na režim 1/2/3/4 !"},
        {24, "Chyba pri čítaní / zápise informácií o konfigurácii"},
        {25, "Chyba pri vyhľadávaní prvku (s fulltextom)!"},
        {26, "Chyba pri MOV_FLAG !"},
        {27, "Chyba pri exporte zoznamu filmov do CSV!"},
    };
    // The ASSERT stops at a missing report before the dereferences below.
    for (const auto& row : rows) {
        auto report = ComposeErrorReport(row.number);
        ASSERT_TRUE(report) << row.number;
        EXPECT_EQ(ErrorText(row.number), row.text);
        EXPECT_EQ(report->caption, "Chyba č. " + std::to_string(row.number));
        EXPECT_EQ(report->text, std::string(row.text) + "\r\r" + kTrailer);
    }
    // Finding exactly 21 texts among 0 to 99 shows that no number below 100 has a text besides the
    // rows listed.
    int rowsInTable = 0;
    for (uint32_t n = 0; n < 100; ++n) rowsInTable += ErrorText(n).has_value();
    EXPECT_EQ(rowsInTable, 21);
}

TEST(ErrorTable, NumbersOutsideTheTableHaveNothing) {
    // Gaps inside the table (2 to 5, 21, 23), 0, the first number past the table, and the largest
    // 32-bit value all give nothing.
    for (uint32_t n : {0u, 2u, 5u, 21u, 23u, 28u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(ErrorText(n)) << n;
        EXPECT_FALSE(ComposeErrorReport(n)) << n;
    }
}

}  // namespace
