#pragma once
// The search as the engine sees it: the state of the search dialog THladajF
// at the moment it closed with "Št&art !", the report the engine writes, and
// the two engine routines the main window's Hada1Click calls.
//
// The window copies its controls into a SearchRequest field by field (texts
// converted to CP1250), calls RunSearch and then acts on the outcome:
//
//   outcome.errorNumber == 1      BeginProgress failed; ReportError(1), no report
//   outcome.errorNumber == 10/25  the run failed; ReportError(n), no report
//   outcome.errorNumber == 0      show the report in the results window
//
// Nothing here touches a window: the progress display comes in as a Progress,
// the clock as a function, so tests and mavora-cli drive the same code.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/ReportStamp.h"

namespace mavora {

class Progress;
class ResultSet;

// The controls of THladajF as the engine reads them. Texts are CP1250 bytes
// exactly as typed. The defaults are the dialog's state on its first opening
// with no settings file.
struct SearchRequest {
    // TabbedNotebook1: 0 "Štandardne", 1 "MP3/WMA", 2 "Špeciálne" (setting P1).
    int TabbedNotebook1 = 2;

    // Page 0: name or note of a disc.
    std::string LabeledEdit1;   // "Názov:"
    std::string LabeledEdit2;   // "Poznámka:"
    bool CheckBox1 = false;     // "Veľké / malé písmená": keep letter case
    bool CheckBox2 = false;     // "Len celé slová": the whole field equals the text
    bool RadioButton1 = true;   // "Podľa názvu"; otherwise the note
    bool RadioButton2 = false;  // "Podľa poznámky"

    // Page 1: files by extension.
    bool CheckBox3 = true;      // ".MP3"
    bool CheckBox4 = true;      // ".WMA"
    bool CheckBox8 = true;      // ".MP4"
    bool CheckBox9 = true;      // the extension typed in Edit5 (setting C9)
    std::string Edit5 = ".WAV"; // setting E5
    bool CheckBox5 = false;     // "Hľadať text:"
    std::string Edit1;          // the text of "Hľadať text:"

    // Page 2: one special criterion.
    bool RadioButton3 = false;  // "Podľa dátumu vloženia:"
    std::string Edit2;          // the date, d.m.yyyy
    bool RadioButton4 = false;  // "Podľa počtu súborov:"
    std::string Edit3;          // the number of files, as text
    bool RadioButton5 = true;   // "Podľa názvu súboru:"
    std::string Edit4;          // the file-name text

    // Below the notebook.
    bool CheckBox6 = false;     // "Variácie diakritiky"
    bool CheckBox7 = false;     // "Fulltext": RunSearch takes SearchFulltext
};

// The report: lines of CP1250 text in one buffer, so that a report of a
// million lines costs its bytes and one offset per line, not one allocation
// per line. Text() is every line followed by "\n", ready for a plain-text
// view.
class SearchReport {
public:
    void Clear();
    void Add(std::string_view line);
    size_t LineCount() const { return m_starts.size(); }
    std::string_view Line(size_t index) const;  // without its "\n"
    const std::string& Text() const { return m_text; }
    std::vector<std::string> Lines() const;     // a copy, for tests and small reports

private:
    std::string m_text;
    std::vector<size_t> m_starts;  // offset of each line in m_text
};

// A moment as the report writes it: date d.m.yyyy without leading zeros
// ("5.3.2004"), time H:MM:SS ("9:05:07"); the same stamp as the export's and
// the statistics' reports, and the same ReportClock, asked twice per run:
// for the heading and for the footing.
// The local date and time now: LocalReportStamp.
using ReportTime = ReportStamp;

struct SearchOutcome {
    // 0: the report is complete (also after Stop!) and is to be shown;
    // 1: BeginProgress failed, nothing was searched and the report is empty;
    // 10 (SearchPlain) or 25 (SearchFulltext): the run failed and the report
    // is not to be shown.
    int errorNumber = 0;
    int found = 0;         // the found count of the footing
    int searched = 0;      // records tested
    bool stopped = false;  // the walk ended on a Stop! request
    std::string failure;   // what made the run fail (engine text), for logs and mavora-cli
};

// The two engine routines. Each clears report, walks the rows of query as
// they are (a stored SQL command may have made them a subset in another
// order) under progress, and writes the heading, the listings and the
// footing. After a successful BeginProgress, EndProgress is always called,
// also when the run fails, so the user's record and the bound controls come
// back in every case.
//
// Stop!: progress.StopRequested() is read after each record (after its
// StepProgress); when set the walk ends there, the footing is written with
// the count so far and the outcome is 0 with stopped set.
//
// Found count: page 0 counts matching records; page 1 counts listed file
// lines; page 2 counts listed file lines (by file name) or records (by date
// or count). With "Variácie diakritiky" every entry of the variation list is
// tested and counted on its own, so a record or file can be counted once
// per entry.
SearchOutcome SearchPlain(ResultSet& query, const SearchRequest& request, Progress& progress,
                          const ReportClock& clock, SearchReport& report);
SearchOutcome SearchFulltext(ResultSet& query, const SearchRequest& request, Progress& progress,
                             const ReportClock& clock, SearchReport& report);
// SearchFulltext when request.CheckBox7 is set, else SearchPlain.
SearchOutcome RunSearch(ResultSet& query, const SearchRequest& request, Progress& progress,
                        const ReportClock& clock, SearchReport& report);

}  // namespace mavora
