#pragma once
// Text routines of the search: preparing the typed text, the Fulltext terms,
// and dates typed in the dialog. CP1250. (The first item of a file-list line
// is FirstCommaItem of catalogue/FileListLine.h.)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfTable.h"

namespace mavora {

// Every blank becomes "_" (file-list paths and dialog names store blanks so).
std::string SpacesToUnderscores(std::string_view text);

// The Fulltext terms of text: a leading "+" is dropped, a "+" after a blank
// is dropped, and the rest is split by SplitCommaText, so "+SLNKO +MORE" has
// the terms SLNKO and MORE and "SLNKO+MORE" is one term. Items in double
// quotes may hold blanks and commas; ",," and a final "," give empty terms.
std::vector<std::string> SplitTerms(std::string_view text);

// The same split, each term given as the positions in text of its
// characters. Letters never change the split, so every spelling of a text
// (its diacritics variations) has the terms at the same positions.
std::vector<std::vector<uint32_t>> SplitTermPositions(std::string_view text);


// A date typed as the Slovak short date: day.month.year with optional
// blanks, a year of one or two digits taken within fifty years of
// currentYear, a missing year meaning currentYear, and an optional final
// dot. Nothing else may follow. nullopt when the text is no valid date.
std::optional<dbase::DbfDate> ParseShortDate(std::string_view text, int currentYear);

}  // namespace mavora
