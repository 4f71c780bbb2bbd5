#pragma once
// The core of adding a scanned disc: turning scanner reports into file-list
// lines, recognising a movie disc, and writing the new catalogue record.
// The new-disc dialog and mavora-cli both run these; the questions the user
// answers come in through IntakeChoices, so nothing here needs a window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "intake/Scanner.h"

namespace mavora {

// Told after each reported entry, before its line is built: the place for a
// window to show progress and let waiting messages through.
class ScanStepHook {
public:
    virtual ~ScanStepHook() = default;
    virtual void EntryReported(const TFileInformations& info, int64_t entryCounter) = 0;
};

// The scan state: the ordered file-list lines of the current scan, the music
// flag, the entry counter and the statistics of the last walk.
//
// The lines are written straight into one buffer that is already the memo
// text (each line ended by CR LF), so a disc of hundreds of thousands of
// entries is stored without building a string per line and without joining
// them: TakeMemoText hands the buffer over to the record as it is.
class ScanCollector : public ScanEvents {
public:
    void SetStepHook(ScanStepHook* hook) { m_hook = hook; }

    // Empties the list and clears the music flag (the start of each scan).
    void BeginScan();

    // Every reported entry counts; an entry whose path ends with "." gives
    // no line. The music flag is set by a path whose last component has the
    // extension .MP3 or .WMA in any letter case.
    void OnFileFound(const TFileInformations& info) override;
    void OnStatistics(const TStatistics& statistics) override { m_statistics = statistics; }

    // The lines of the scan as a list, made from the memo text when asked
    // (for the checks and for callers that want single lines).
    const std::vector<std::string>& Lines() const;
    int64_t LineCount() const { return m_lineCount; }
    // The lines as the memo stores them, each ended by CR LF.
    const std::string& MemoText() const { return m_memo; }
    // Hands the memo text over without a copy; the list is empty afterwards
    // (the music flag and the statistics stay).
    std::string TakeMemoText();
    bool HasMusic() const { return m_music; }
    const TStatistics& Statistics() const { return m_statistics; }
    int64_t EntryCounter() const { return m_entryCounter; }
    void ResetEntryCounter() { m_entryCounter = 0; }

private:
    ScanStepHook* m_hook = nullptr;
    std::string m_memo;
    int64_t m_lineCount = 0;
    mutable std::vector<std::string> m_lines;  // made from m_memo by Lines()
    mutable bool m_linesValid = true;
    bool m_music = false;
    int64_t m_entryCounter = 0;
    TStatistics m_statistics;
};

// True for a path whose last component ends in .MP3 or .WMA, any case.
bool IsMusicPath(std::string_view path);

// A movie disc: fewer than 12 lines, and one of them contains "avi", "mpg",
// "mpeg", "mpe", "asf", "divx", "xvid" or "3ivx" anywhere in the line, letter
// case exact (.AVI does not count, a folder Navigation does).
bool RecognizeMovieDisc(const std::vector<std::string>& lines);
// The same for the lines of a memo text (each line ended by CR LF).
bool RecognizeMovieDiscMemo(std::string_view memo);

// The questions of storing, answered by a window or by the command line.
class IntakeChoices {
public:
    virtual ~IntakeChoices() = default;
    // "Chcete prečítaný obsah disku pridať do databázy?": true for Yes.
    virtual bool ConfirmStore() = 0;
    // The movie-flags dialog in its confirmation use: the dialog result
    // string (MovieFlags.h), or nullopt when cancelled.
    virtual std::optional<std::string> ConfirmMovieFlags() = 0;
};

struct ScannedDisc {
    std::string name;  // CP1250, as typed; masked when stored
    std::string note;  // CP1250, stored unmasked
    int64_t entryCount = 0;
    const std::vector<std::string>* lines = nullptr;
    bool music = false;
    // The file list as memo text (ScanCollector::TakeMemoText); when given,
    // it is used instead of lines and moved into the record, not copied.
    std::string* memo = nullptr;
};

// Asks, then inserts and posts one record into query: PORADIE, masked
// NAZOV_CD, CONT_MP3, SUBOROV_CD, POZNAMKA (with the movie marker), IN_DATE_1
// = today, SUBORY, and MOV_FLAG "XX_NM" or the chosen flags with INE_F; each
// optional column only when the table has it. False when the user declined
// or cancelled the movie flags; nothing is stored then.
// A failure while the record is filled leaves it pending in query
// (Modified() is true) and propagates: the caller decides to post it, as the
// main window does. A failure of the post itself cancels the insert (query
// is back on the record it was on) and propagates.
bool StoreScannedDisc(ResultSet& query, const SchemaFlags& flags, const ScannedDisc& disc,
                      const dbase::DbfDate& today, IntakeChoices& choices);

// The record StoreScannedDisc would post, asked and filled the same way but
// left for a batch append (ResultSet::AppendRecords with NumberNewRecords,
// which gives PORADIE): for many discs at once. The memo text is moved into
// the record. nullopt when the user declined or cancelled the movie flags.
std::optional<dbase::DbfRecord> MakeScannedDiscRecord(dbase::DbfTable& table, const SchemaFlags& flags,
                                                      const ScannedDisc& disc, const dbase::DbfDate& today,
                                                      IntakeChoices& choices);

}  // namespace mavora
