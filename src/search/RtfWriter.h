#pragma once
// The saved search report: Rich Text Format that word processors open with
// the Slovak letters intact. One paragraph per report line, all in one font.
//
//   {\rtf1\ansi\ansicpg1250\deff0
//   {\fonttbl{\f0\fswiss\fcharset238 <family>;}}
//   \viewkind4\uc1\pard\f0\fs<half points>[\b] <line 1>\par
//   <line 2>\par
//   ...
//   }
//
// Text is the report's CP1250 bytes: a byte above 127 is written as \'xx (the
// code page of \ansicpg1250 tells readers what it means), "\", "{" and "}"
// get a backslash, TAB is \tab, other control bytes are \'xx as well, so no
// line of the report can end its paragraph or its group early. Blanks are
// written as they are: RTF keeps them.
#include <filesystem>
#include <string>
#include <string_view>

namespace mavora {

class SearchReport;

struct RtfFont {
    std::string family;  // as the font table names it, CP1250
    int halfPoints = 16;
    bool bold = false;
};

// The report font: the system's sans-serif at 11 pixels (8 points on a
// 96 dpi screen), bold; the window names the family.
RtfFont ReportRtfFont(std::string family);

class RtfWriter {
public:
    // Writes the head of the document.
    RtfWriter(std::string& out, const RtfFont& font);
    void Line(std::string_view cp1250);
    // Closes the document; nothing may follow.
    void Finish();

private:
    std::string& m_out;
};

// The whole report as an RTF document.
std::string ReportToRtf(const SearchReport& report, const RtfFont& font);

// Writes the report as RTF to path, whatever its extension. The file is
// written beside its target and put in place only when complete, so a full
// disc or a failed write leaves the file that was there before. A symbolic
// link is followed: its target gets the report. Throws Failure naming the
// file.
void SaveReportRtf(const std::filesystem::path& path, const SearchReport& report, const RtfFont& font);

}  // namespace mavora
