/*
 * Tests the export of a catalogue result set to a text file. Each test builds a catalogue in a
 * temporary folder, opens a ResultSet on it and runs ExportCatalogueToText with a ScriptedProgress
 * and a fixed clock. It then reads the file back byte by byte and compares its lines with lines
 * built from Head, kHeader, DataLine and the trailer helpers, which checks the CP1250 encoding and
 * CR LF endings as well as the text. Beyond the file, tests check the WalkResult outcome and
 * record count, the progress counters, and that the set ends on its first record with its controls
 * enabled.
 */
#include "maintenance/TextExport.h"

#include <gtest/gtest.h>

#include "../catalogue/CatalogueFixture.h"
#include "ScriptedProgress.h"
#include "catalogue/FileListLine.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Lines = std::vector<std::string>;

// The first call gives the head's stamp, every later one the trailer's.
ReportClock FixedClock() {
    // The count sits behind a shared pointer so the non-mutable lambda can change it, and any copy
    // of the clock counts from the same value.
    auto calls = std::make_shared<int>(0);
    // Only the first call gets the earlier time, so the head and the trailer stamps differ and
    // each can be matched exactly.
    return [calls] { return ReportStamp{"5.3.2003", (*calls)++ == 0 ? "9:05:07" : "9:05:09"}; };
}

// The export file's lines, UTF-8; fails the test on a line not ended by CR LF.
Lines ExportedLines(const std::filesystem::path& file) {
    const std::string bytes = ReadFileBytes(file);
    Lines lines;
    size_t start = 0;
    while (start < bytes.size()) {
        // Only a CR LF pair ends a line; if the last bytes have none, the test fails and that
        // unterminated tail is dropped.
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the file does not end with CR LF";
            break;
        }
        const std::string line = bytes.substr(start, end - start);
        // A CR or LF on its own would be a line break that the split on CR LF cannot see, so it is
        // flagged here.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone line break in: " << line;
        // Decoded so that the expected lines can be written as ordinary UTF-8 literals.
        lines.push_back(Cp1250ToUtf8(line));
        // Steps over the two bytes of CR LF.
        start = end + 2;
    }
    return lines;
}

// The third line holds the count given by the caller, which is the set's total even when fewer
// records are written, as in the stop test.
Lines Head(const std::filesystem::path& file, int records) {
    return {"Mavora", "...Database export: main.dbf  --> " + file.string(),
            "Total records: " + std::to_string(records) + ".", "Date and time stamp: 5.3.2003 9:05:07", ""};
}

// Written before every record, so counting it gives the number of records begun.
const std::string kHeader = "PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:";
// A finished export ends with an empty line and the stamp from the clock's second call.
const Lines kTrailer = {"", "...Export end. Stamp: 5.3.2003 9:05:09"};
// The trailer of a file cut short, with the line that says why.
Lines TrailerSaying(const std::string& notice) { return {"", notice, "...Export end. Stamp: 5.3.2003 9:05:09"}; }

// Joins the blocks in order, so an expected file reads as head, records, trailer.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A data line of the catalogue's text (UTF-8 here) padded to 73 characters.
std::string DataLine(const std::string& utf8) { return Cp1250ToUtf8(PadOrCut(Utf8ToCp1250(utf8), 73)); }

// A disc with a name of n letters and one file.
Disc Numbered(int n) { return {"DISK_" + std::to_string(n), "", {"\\f" + std::to_string(n) + ",A---,1.1.2001,1"}}; }

// Each test gets a fresh temporary folder holding the catalogue and the export target, and m_query
// is the set the export walks.
class TextExportTest : public ::testing::Test {
protected:
    // Called again after rows are deleted, so the set then holds only the remaining rows.
    void Open() { OpenCatalogue(m_query, m_dir.Path()); }
    WalkResult Export(Progress& progress) {
        // A new FixedClock per export, so its stamps start again from the head time.
        return ExportCatalogueToText(m_query, m_file, progress, FixedClock());
    }

    TempDir m_dir;
    // Built from m_dir, which works only because m_dir is declared above it and so is constructed
    // first.
    std::filesystem::path m_file = m_dir / "export.txt";
    ResultSet m_query;
};

// The last case passes CP1250 text, where each Slovak letter is one byte, so cutting to 4 keeps
// exactly four letters.
TEST(PadOrCutTest, GivesExactlyNCharacters) {
    struct Case {
        std::string text;
        size_t n;
        std::string expected;
    };
    // Covers padding, cutting, the exact length, empty input padded to n spaces, and n = 0 giving
    // an empty string.
    for (const Case& c : std::vector<Case>{{"abc", 5, "abc  "},
                                           {"abcdef", 3, "abc"},
                                           {"abc", 3, "abc"},
                                           {"", 4, "    "},
                                           {"abc", 0, ""},
                                           {Utf8ToCp1250("Žltý kôň"), 4, Utf8ToCp1250("Žltý")}})
        EXPECT_EQ(PadOrCut(c.text, c.n), c.expected) << c.text << " " << c.n;
}

// Cut and padded values, both line forms, an empty line, a quoted path, an
// empty file list and Slovak letters, byte for byte.
TEST_F(TextExportTest, WritesHeadRecordsAndTrailerInWindows1250WithCrLf) {
    // The first disc's name and note are longer than their columns and are cut. Its list has an
    // empty line that writes nothing, dates with spaces or split over commas that come out joined,
    // an extra field that is dropped, a quoted path and a CP1250 file name. The second disc has no
    // files.
    MakeCatalogue(m_dir.Path(),
                  {{"Zaloha_2002_januar_full", Utf8ToCp1250("moje dokumenty a fotky z dovolenky v Tatrách"),
                    {"\\Dokumenty\\list.doc,A---,3.1.2002,24576", "", "\\Stare\\a.txt,A---,5. 3. 2003,17",
                     "\\x,--A-,5.,3.,2003,99", "\\y,A---,1.,2.,2003,5,extra",
                     "\"\\Moje dokumenty\\a b.txt\",A---,1.1.2001,10",
                     Utf8ToCp1250("\\Hudba\\Žltý_kôň.mp3,A-A-,5.3.2003,4711"), "\\Folder@_comma,----,5.3.2003,0"},
                    true},
                   {Utf8ToCp1250("KRÁTKE"), "", {}}});
    Open();
    // Starting on the second record shows that the export still covers both records and leaves the
    // set on record 1.
    m_query.MoveTo(2);
    // The progress is given the query, so it can record whether the set's controls were suspended
    // while it stepped.
    ScriptedProgress progress(m_query);
    const WalkResult result = Export(progress);
    EXPECT_EQ(result.outcome, WalkOutcome::Done) << result.failure;
    EXPECT_EQ(result.records, 2);

    // Columns are 9 for the order, 16 for the name plus a space, 6 for True or False, 9 for the
    // file count and 32 for the note: 9+17+6+9+32 = 73. The first data line fills every column, so
    // it needs no DataLine padding.
    const Lines expected = Concat(
        {Head(m_file, 2),
         {"", kHeader, "1        Zaloha_2002_janu True  8        moje dokumenty a fotky z dovolen", " Files:",
          "  \\Dokumenty\\list.doc, Attributes: A---, Date: 3.1.2002, Size: 24576",
          "  \\Stare\\a.txt, Attributes: A---, Date: 5.3.2003, Size: 17",
          "  \\x, Attributes: --A-, Date: 5.3.2003, Size: 99", "  \\y, Attributes: A---, Date: 1.2.2003, Size: 5",
          "  \\Moje dokumenty\\a b.txt, Attributes: A---, Date: 1.1.2001, Size: 10",
          "  \\Hudba\\Žltý_kôň.mp3, Attributes: A-A-, Date: 5.3.2003, Size: 4711",
          "  \\Folder@_comma, Attributes: ----, Date: 5.3.2003, Size: 0"},
         {"", kHeader, DataLine("2        KRÁTKE           False 0"), " Files:"},
         kTrailer});
    EXPECT_EQ(ExportedLines(m_file), expected);
    // The data lines are 73 characters, in the file's own bytes.
    const std::string bytes = ReadFileBytes(m_file);
    for (const std::string& data : {std::string("1        Zaloha"), Utf8ToCp1250("2        KRÁTKE")}) {
        const size_t at = bytes.find(data);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(bytes.find("\r\n", at) - at, 73u);
    }
    // The header must also be present in its CP1250 form, not only after decoding.
    EXPECT_NE(bytes.find(Utf8ToCp1250(kHeader)), std::string::npos);

    // One step per record with the searched counter only; back on the first
    // record with the controls given back.
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.ended, 1);
    // The maximum is the set's record count, here 2.
    EXPECT_EQ(progress.maximum, 2);
    EXPECT_TRUE(progress.showSearched);
    EXPECT_FALSE(progress.showFound);
    EXPECT_EQ(progress.searched, 2);
    EXPECT_EQ(progress.found, 0);
    EXPECT_TRUE(progress.controlsSuspendedWhileStepping);
    EXPECT_EQ(m_query.Position(), 1);
    EXPECT_FALSE(m_query.ControlsDisabled());
}

// Deleted records are not rows of the result set: the export holds the rows
// the set holds, as after a stored SQL command that selects a subset.
TEST_F(TextExportTest, ExportsOnlyTheRowsOfTheResultSet) {
    std::vector<Disc> discs;
    for (int n = 1; n <= 8; ++n) discs.push_back(Numbered(n));
    MakeCatalogue(m_dir.Path(), discs);
    Open();
    // Deleting from the highest position down keeps the lower positions on the same discs;
    // deleting 1 first would shift the discs at 4 and 7.
    for (int position : {7, 4, 1}) {
        m_query.MoveTo(position);
        m_query.Delete();
    }
    Open();
    ASSERT_EQ(m_query.RecordCount(), 5);
    ScriptedProgress progress(m_query);
    EXPECT_EQ(Export(progress).outcome, WalkOutcome::Done);
    const Lines lines = ExportedLines(m_file);
    // The third head line carries the count of the reopened set.
    EXPECT_EQ(lines[2], "Total records: 5.");
    Lines names;
    for (const std::string& line : lines)
        if (line.size() == 73) names.push_back(line.substr(9, 6));
    EXPECT_EQ(names, (Lines{"DISK_2", "DISK_3", "DISK_5", "DISK_6", "DISK_8"}));
}

// Everything before the failure stays, the trailer follows, the set is back
// on its first record; the unreadable line is named.
TEST_F(TextExportTest, UnmappableLineEndsTheExportWithWhatWasWrittenAndTheTrailer) {
    // Three lines the mapping rejects; each sits between a good line and one that must never be
    // written.
    for (const std::string bad : {"\\a,A---", "\\a,A---,1.1.2001,1,2", "\\a b"}) {
        SCOPED_TRACE(bad);
        // A fresh folder for each case, so files from the previous case do not carry over.
        TempDir dir;
        MakeCatalogue(dir.Path(), {Numbered(1), {"BAD", "", {"\\ok,A---,1.1.2001,3", bad, "\\never,A---,1.1.2001,4"}},
                                   Numbered(3)});
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        query.MoveTo(3);
        ScriptedProgress progress(query);
        const std::filesystem::path file = dir / "out.txt";
        const WalkResult result = ExportCatalogueToText(query, file, progress, FixedClock());
        EXPECT_EQ(result.outcome, WalkOutcome::Failed);
        EXPECT_NE(result.failure.find(bad), std::string::npos) << result.failure;
        // Only the first record counts as written, while the begun second record keeps its header
        // and its good file line in the file.
        EXPECT_EQ(result.records, 1);
        const Lines expected =
            Concat({Head(file, 3),
                    {"", kHeader, DataLine("1        DISK_1           False 1"), " Files:",
                     "  \\f1, Attributes: A---, Date: 1.1.2001, Size: 1", "", kHeader,
                     DataLine("2        BAD              False 3"), " Files:",
                     "  \\ok, Attributes: A---, Date: 1.1.2001, Size: 3"},
                    TrailerSaying("...Export failed after 1 of 3 records: " + result.failure)});
        EXPECT_EQ(ExportedLines(file), expected);
        EXPECT_EQ(query.Position(), 1);
        EXPECT_FALSE(query.ControlsDisabled());
        EXPECT_EQ(progress.ended, 1);
    }
}

TEST_F(TextExportTest, StopAfterTheThirdRecordEndsWithATrailerThatSaysSo) {
    std::vector<Disc> discs;
    for (int n = 1; n <= 5; ++n) discs.push_back(Numbered(n));
    MakeCatalogue(m_dir.Path(), discs);
    Open();
    ScriptedProgress progress(m_query);
    // With the stop requested after three steps, the export must end with three records.
    progress.StopAfter(3);
    const WalkResult result = Export(progress);
    EXPECT_EQ(result.outcome, WalkOutcome::Stopped);
    EXPECT_EQ(result.records, 3);
    const Lines lines = ExportedLines(m_file);
    // The head still gives all five records of the set, not the three written.
    EXPECT_EQ(lines[2], "Total records: 5.");
    // Three headers mean no fourth record was begun.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kHeader), 3);
    // Four lines from the end is the third disc's file line, since the stop trailer takes the last
    // three.
    EXPECT_EQ(lines[lines.size() - 4], "  \\f3, Attributes: A---, Date: 1.1.2001, Size: 1");
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), TrailerSaying("...Export stopped: 3 of 5 records written."));
    EXPECT_EQ(m_query.Position(), 1);
}

// Failures before or outside the walk: each is Failed with its reason, the
// progress is closed, the set is back on its first record with its controls.
TEST_F(TextExportTest, FailuresOfTheFileAndTheTableAreReported) {
    MakeCatalogue(m_dir.Path(), {Numbered(1), Numbered(2)});
    Open();
    // Kept to show that no case changed the memo file, including the one that targets it.
    const std::string dbtBefore = ReadFileBytes(m_dir / "main.dbt");
    struct Case {
        std::filesystem::path file;
        std::string reason;
        bool trailer;
    };
    // A missing folder, a directory, the catalogue's own memo file, and /dev/full, where every
    // write fails with no space left; each reason is matched as part of the failure text.
    for (const Case& c : std::vector<Case>{{m_dir / "no-such-folder" / "x.txt", "No such file or directory", false},
                                           {m_dir.Path(), "Is a directory", false},
                                           {m_dir / "main.dbt", "catalogue itself", false},
                                           {"/dev/full", "No space left on device", false}}) {
        SCOPED_TRACE(c.file);
        // Moved off the first record each time, so the return to record 1 is shown per case.
        m_query.MoveTo(2);
        ScriptedProgress progress(m_query);
        const WalkResult result = ExportCatalogueToText(m_query, c.file, progress, FixedClock());
        EXPECT_EQ(result.outcome, WalkOutcome::Failed);
        EXPECT_NE(result.failure.find(c.reason), std::string::npos) << result.failure;
        EXPECT_EQ(progress.ended, 1);
        EXPECT_EQ(m_query.Position(), 1);
        EXPECT_FALSE(m_query.ControlsDisabled());
    }
    EXPECT_EQ(ReadFileBytes(m_dir / "main.dbt"), dbtBefore);
}

TEST_F(TextExportTest, MissingColumnFailsAfterTheRecordHeaderAndKeepsTheTrailer) {
    // The table lacks CONT_MP3, so the first record fails after its empty line and header are
    // written.
    dbase::DbfTable::Create(m_dir / "main.dbf", {{"PORADIE", dbase::FieldType::Numeric, 6, 0},
                                                 {"NAZOV_CD", dbase::FieldType::Character, 32, 0},
                                                 {"SUBORY", dbase::FieldType::Memo, 10, 0}});
    Open();
    // One record with only PORADIE set.
    m_query.Insert();
    m_query.SetInteger("PORADIE", 1);
    m_query.Post();
    ScriptedProgress progress(m_query);
    const WalkResult result = Export(progress);
    EXPECT_EQ(result.outcome, WalkOutcome::Failed);
    EXPECT_NE(result.failure.find("CONT_MP3"), std::string::npos) << result.failure;
    // The head, the begun record's empty line and header, then a trailer reporting 0 of 1 records.
    EXPECT_EQ(ExportedLines(m_file), Concat({Head(m_file, 1), {"", kHeader},
                                             TrailerSaying("...Export failed after 0 of 1 records: " + result.failure)}));
}

TEST_F(TextExportTest, ProgressThatCannotOpenLeavesNoFile) {
    MakeCatalogue(m_dir.Path(), {Numbered(1), Numbered(2)});
    Open();
    m_query.MoveTo(2);
    ScriptedProgress progress(m_query);
    // When the progress refuses to open, the export stops before the file is created, and nothing
    // is ended since nothing was begun.
    progress.RefuseToOpen();
    EXPECT_EQ(Export(progress).outcome, WalkOutcome::NoProgress);
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(progress.ended, 0);
    EXPECT_FALSE(m_query.ControlsDisabled());
}

TEST_F(TextExportTest, EmptyCatalogueGivesHeadAndTrailer) {
    // With no records the file holds only the head showing 0 and the normal trailer.
    MakeCatalogue(m_dir.Path(), {});
    Open();
    ScriptedProgress progress(m_query);
    EXPECT_EQ(Export(progress).outcome, WalkOutcome::Done);
    EXPECT_EQ(ExportedLines(m_file), Concat({Head(m_file, 0), kTrailer}));
}

// The one-pass reader of the export gives what ParseFileListLine gives, for
// lines of every shape.
TEST_F(TextExportTest, FileLinesMatchTheLineParserForOddLines) {
    // Lines with empty fields, a tab, surrounding spaces, quotes, extra fields, a control byte, a
    // 300-character name and one of 3 << 20 = 3145728 characters.
    const Lines odd = {",,,",
                       "\\a\t,A---,1.1.2001,5",
                       " \\lead,A---,1.1.2001,5 ",
                       "\\q\"x,A---,1.1.2001,5",
                       "\"\"\"quoted\"\"\",A---,1.1.2001,5",
                       "\\a,A---,1.,1.,2001,5,6,7,8",
                       "\\c\x01,A---,1.1.2001,5",
                       "\\x,,,",
                       "\\long" + std::string(300, 'x') + ",A---,1.1.2001,1",
                       "\\longer_than_the_write_buffer" + std::string(size_t(3) << 20, 'y') + ",A---,1.1.2001,1"};
    MakeCatalogue(m_dir.Path(), {{"ODD", "", odd}});
    Open();
    ScriptedProgress progress(m_query);
    const WalkResult result = Export(progress);
    ASSERT_EQ(result.outcome, WalkOutcome::Done) << result.failure;
    Lines expected;
    for (const std::string& line : odd) {
        FileListEntry entry;
        // Lines the parser does not take as an entry must be absent from the export, not make it
        // fail.
        if (ParseFileListLine(line, entry) != ParseResult::Entry) continue;
        expected.push_back(Cp1250ToUtf8("  " + entry.path + ", Attributes: " + entry.attributes +
                                        ", Date: " + entry.date + ", Size: " + entry.size));
    }
    const Lines lines = ExportedLines(m_file);
    const auto files = std::find(lines.begin(), lines.end(), " Files:");
    ASSERT_NE(files, lines.end());
    // The file lines run from after " Files:" to before the two trailer lines.
    EXPECT_EQ(Lines(files + 1, lines.end() - 2), expected);
}

}  // namespace
