#pragma once
// Reads an RTF file back through unrtf, a reader we did not write, as the
// lines a user would see. unrtf's plain-text output maps only Western
// letters, so the letters are taken from its HTML output (which converts
// \ansicpg1250 to Unicode); both outputs fold runs of blanks into one, as
// unrtf does with every text.
#include <filesystem>
#include <string>
#include <vector>

namespace mavora::testing {

// The paragraphs of the document as UTF-8, blanks folded, from `unrtf --html`.
std::vector<std::string> UnrtfHtmlLines(const std::filesystem::path& rtf);
// The lines of `unrtf --text` after its heading, blanks folded.
std::vector<std::string> UnrtfTextLines(const std::filesystem::path& rtf);
// Runs of blanks (and TABs) folded into one blank, none at either end.
std::string FoldBlanks(const std::string& text);

}  // namespace mavora::testing
