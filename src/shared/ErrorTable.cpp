/*
 * Maps the program's error numbers to fixed Slovak texts and builds the report box from them.
 * ErrorText looks a number up in a constant table, and ComposeErrorReport calls it, then adds the
 * caption and the two trailer lines. A number without a row gives nullopt from both.
 */
#include "shared/ErrorTable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace mavora {
namespace {

// One table row; text points into a string literal, so it lasts for the whole program.
struct Row {
    uint32_t number;
    std::string_view text;
};

// Texts exactly as the user has always seen them, including the blank
// before "!" in some rows and the missing full stop in others.
constexpr std::array<Row, 21> kRows = {{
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
}};

constexpr std::string_view kTrailer1 = "Poznačte si prosím číslo chyby a text chyby a pošlite ho autorovi\r";
constexpr std::string_view kTrailer2 = "na e-mailovú adresu, ktorú nájdete na webe autora.";
constexpr std::string_view kCaptionPrefix = "Chyba č. ";

}  // namespace

std::optional<std::string> ErrorText(uint32_t number) {
    // A linear search over the 21 rows. The numbers have gaps (no row for 2 or 21), so a number
    // cannot serve as an index.
    auto row = std::find_if(kRows.begin(), kRows.end(), [number](const Row& r) { return r.number == number; });
    if (row == kRows.end()) return std::nullopt;
    return std::string(row->text);
}

std::optional<ErrorReport> ComposeErrorReport(uint32_t number) {
    auto text = ErrorText(number);
    if (!text) return std::nullopt;
    ErrorReport report;
    report.caption = std::string(kCaptionPrefix) + std::to_string(number);
    // The first "\r" ends the table text and the second leaves the empty line. kTrailer1 carries
    // its own "\r", so kTrailer2 begins the last line.
    report.text = *text + "\r\r" + std::string(kTrailer1) + std::string(kTrailer2);
    return report;
}

}  // namespace mavora
