/*
 * Tests the intake path from scanner reports to a stored catalogue record. RecognizeMovieDisc and
 * IsMusicPath are checked against file-list lines and paths. ScanCollector turns each
 * TFileInformations report into a line and keeps a music flag and an entry counter.
 * StoreScannedDisc appends one record from a ScannedDisc, asking ScriptedChoices whether to store
 * and, for a movie disc, which flags to use. The Catalogue helper builds a table holding only a
 * leading run of the schema's columns, so the same calls can be tried against older schema levels.
 */
#include "intake/DiscIntake.h"

#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "ScanTree.h"
#include "catalogue/FileListLine.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Answers the two intake questions from its public fields and counts each question, so a test can
// check, for example, that a disc without movie marks never asks for movie flags.
class ScriptedChoices : public IntakeChoices {
public:
    bool store = true;
    // Left empty, ConfirmMovieFlags answers "no flags", which is how the tests turn down a movie
    // disc; StoreScannedDisc then returns false.
    std::optional<std::string> flags;
    int storeQuestions = 0;
    int movieQuestions = 0;
    bool ConfirmStore() override {
        ++storeQuestions;
        return store;
    }
    std::optional<std::string> ConfirmMovieFlags() override {
        ++movieQuestions;
        return flags;
    }
};

// A catalogue with the columns up to and including lastColumn.
class Catalogue {
public:
    // Copies CatalogueColumns in schema order and stops after the column named lastColumn; if no
    // column has that name, the whole schema is copied. The file is created before the query opens
    // it, and DetectSchemaLevel runs last because it inspects the open query's columns.
    explicit Catalogue(const std::string& lastColumn = kINE_F) {
        std::vector<dbase::FieldDef> columns;
        for (const auto& c : CatalogueColumns()) {
            columns.push_back(c);
            if (c.name == lastColumn) break;
        }
        dbase::DbfTable::Create(m_dir.Path() / "main.dbf", columns);
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        flags = DetectSchemaLevel(query);
    }
    // Public, so tests pass it straight to StoreScannedDisc together with flags.
    ResultSet query;
    SchemaFlags flags;
    std::filesystem::path Dir() const { return m_dir.Path(); }

private:
    // Temporary folder holding main.dbf and the memo file the store writes beside it.
    TempDir m_dir;
};

// A fixed date, so the stored IN_DATE_1 can be compared exactly.
const dbase::DbfDate kToday{2026, 12, 15};

}  // namespace

// The cases show that the extension check keeps case (".avi" counts, ".AVI" does not), that a
// Navigation entry also marks a movie, and that the list length matters: an .avi as the eleventh
// of eleven lines is recognised, but as the twelfth of twelve it is not.
TEST(DiscIntake, RecognizesSmallDiscsWithLowerCaseVideoMarks) {
    struct Case {
        std::vector<std::string> lines;
        bool movie;
    };
    // Eleven plain lines as the base for the two length cases below.
    const std::vector<std::string> eleven(11, "\\a.txt,----,1.1.2000,1");
    std::vector<std::string> twelveWithAvi(11, "\\a.txt,----,1.1.2000,1");
    twelveWithAvi.push_back("\\MOVIE.avi,----,1.1.2000,1");
    std::vector<std::string> elevenWithAvi = eleven;
    elevenWithAvi[10] = "\\MOVIE.avi,----,1.1.2000,1";
    const Case cases[] = {
        {{"\\MOVIE.avi,A---,1.1.2000,700", "\\README.txt,A---,1.1.2000,10"}, true},
        {{"\\MOVIE.AVI,A---,1.1.2000,700", "\\README.txt,A---,1.1.2000,10"}, false},
        {{"\\Navigation,----,1.1.2000,0"}, true},
        {{"\\x.divx,----,1.1.2000,1"}, true},
        {{"\\x.3ivx,----,1.1.2000,1"}, true},
        {{"\\clip.mpe,----,1.1.2000,1"}, true},
        {{"\\a.asf,----,1.1.2000,1"}, true},
        {{"\\song.mp3,----,1.1.2000,1"}, false},
        {{}, false},
        {elevenWithAvi, true},
        {twelveWithAvi, false},
    };
    // The last line names the failing case; an empty case prints nothing.
    for (const auto& c : cases)
        EXPECT_EQ(RecognizeMovieDisc(c.lines), c.movie) << (c.lines.empty() ? "" : c.lines.back());
}

// Only the final extension of the last path component decides, without regard to case:
// "a.mp3.txt", "a.mp3\readme" and "Music.mp3\b.txt" are not music, and "mp3" with no dot is not
// music either.
TEST(DiscIntake, MusicFlagComesFromTheLastComponentsExtension) {
    struct Case {
        const char* path;
        bool music;
    };
    const Case cases[] = {
        {"X:\\Music\\a.mp3", true},   {"X:\\Music\\a.Wma", true},     {"X:\\a.MP3", true},
        {"X:\\a.mp3.txt", false},     {"X:\\a.mp3\\readme", false},   {"X:\\Music.mp3\\b.txt", false},
        {"X:\\a.mp4", false},         {"X:\\mp3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsMusicPath(c.path), c.music) << c.path;
}

// One collector is fed two reports that share a single info object, so fields set for one report
// carry over to the next.
TEST(DiscIntake, CollectorCountsEveryEntryButSkipsPathsEndingInADot) {
    ScanCollector collector;
    collector.BeginScan();
    TFileInformations info;
    info.path = "X:\\";
    info.creationTime.year = 2003;
    info.creationTime.month = 3;
    info.creationTime.day = 5;
    // A name ending in a dot is counted but produces no line, so EntryCounter and Lines disagree
    // by one.
    info.name = "odd.";
    collector.OnFileFound(info);
    info.name = "song.mp3";
    info.size = 4711;
    info.attributes = kAttrArchive;
    collector.OnFileFound(info);
    EXPECT_EQ(collector.EntryCounter(), 2);
    // The line is the path without its drive, the attribute letters, the creation date as d.m.yyyy
    // and the size: 5 March 2003 becomes "5.3.2003".
    EXPECT_EQ(collector.Lines(), (std::vector<std::string>{"\\song.mp3,A---,5.3.2003,4711"}));
    EXPECT_TRUE(collector.HasMusic());

    // The next scan starts without music; the entry counter runs on until reset.
    collector.BeginScan();
    info.name = "a.txt";
    collector.OnFileFound(info);
    EXPECT_FALSE(collector.HasMusic());
    EXPECT_EQ(collector.Lines().size(), 1u);
    EXPECT_EQ(collector.EntryCounter(), 3);
}

// A disc with an .mp3 and no movie marks: one record whose fields can all be read back.
TEST(DiscIntake, StoresAScannedDiscAsOneRecord) {
    Catalogue cat;
    const std::vector<std::string> lines{"\\a.mp3,A---,5.3.2003,4711", "\\b.txt,A---,5.3.2003,1"};
    ScriptedChoices choices;
    // Name and note are passed in Windows-1250, the catalogue's encoding; the fields are, in
    // order, name, note, file count, lines, has-music.
    ScannedDisc disc{Utf8ToCp1250("MY DISC, VOL 2"), Utf8ToCp1250("Hudba, živá"), 2, &lines, true};
    ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, disc, kToday, choices));
    EXPECT_EQ(choices.movieQuestions, 0);
    ASSERT_EQ(cat.query.RecordCount(), 1);
    cat.query.First();
    EXPECT_EQ(cat.query.GetInteger(kPORADIE), 1);
    // In the name, each blank becomes "_" and each comma "@"; the note at 282 keeps its comma and
    // blank unchanged.
    EXPECT_EQ(cat.query.GetText(kNAZOV_CD), "MY_DISC@_VOL_2");
    EXPECT_TRUE(cat.query.GetBool(kCONT_MP3));
    EXPECT_EQ(cat.query.GetInteger(kSUBOROV_CD), 2);
    EXPECT_EQ(Cp1250ToUtf8(cat.query.GetText(kPOZNAMKA)), "Hudba, živá");
    EXPECT_EQ(cat.query.GetDate(kIN_DATE_1), kToday);
    EXPECT_EQ(cat.query.GetMemoLines(kSUBORY), lines);
    // The memo read as lines and as raw text agree with JoinMemoLines of the same input.
    EXPECT_EQ(cat.query.GetMemoText(kSUBORY), JoinMemoLines(lines));
    // The flag a disc without movie marks gets, although ConfirmMovieFlags was never asked.
    EXPECT_EQ(cat.query.GetText(kMOV_FLAG), "XX_NM");
    EXPECT_EQ(cat.query.GetText(kINE_F), "");

    // A second disc is number 2; declining stores nothing.
    ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, disc, kToday, choices));
    // After a store the query stays on the new record, so its number can be read without moving.
    EXPECT_EQ(cat.query.GetInteger(kPORADIE), 2);
    choices.store = false;
    // Declining returns false and leaves neither a new record nor an unposted edit behind.
    EXPECT_FALSE(StoreScannedDisc(cat.query, cat.flags, disc, kToday, choices));
    EXPECT_EQ(cat.query.RecordCount(), 2);
    EXPECT_FALSE(cat.query.Modified());
}

// The flags string comes from BuildFlagString, as the flags dialog would produce it. Each case
// shows how the note gains "film" and where the text part, "Dokument", ends up.
TEST(DiscIntake, AMovieDiscTakesTheChosenFlagsOrIsDropped) {
    const std::vector<std::string> lines{"\\MOVIE.avi,A---,5.3.2003,700", "\\README.txt,A---,5.3.2003,1"};
    MovieGenres genres;
    genres[Genre::Other] = true;
    genres[Genre::SciFi] = true;
    // Built once and handed to every case through choices.flags.
    const std::string result = BuildFlagString(genres, "Dokument", true);

    struct Case {
        std::string lastColumn;
        std::string note;
        std::string expectedNote;
        std::string expectedIneF;
    };
    // A non-empty note gets ", film" appended and an empty one becomes "film". A table that ends
    // at MOV_FLAG has no INE_F, so "Dokument" is stored nowhere.
    const Case cases[] = {
        {kINE_F, "Star Wars", "Star Wars, film", "Dokument"},
        {kINE_F, "", "film", "Dokument"},
        {kMOV_FLAG, "", "film", "(no column)"},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so each one starts with no records.
        Catalogue cat(c.lastColumn);
        ScriptedChoices choices;
        choices.flags = result;
        ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, {"FILM", c.note, 2, &lines, false}, kToday, choices));
        cat.query.First();
        EXPECT_EQ(cat.query.GetText(kPOZNAMKA), c.expectedNote);
        EXPECT_EQ(cat.query.GetText(kMOV_FLAG), "MXHNPPAAKDNTIJrS");
        // HasColumn guards the read, so a table without INE_F yields the marker text instead.
        EXPECT_EQ(cat.query.HasColumn(kINE_F) ? cat.query.GetText(kINE_F) : "(no column)", c.expectedIneF);

        // With the flags answer taken away, the same movie disc is dropped: the count stays 1 and
        // no edit is left pending.
        choices.flags.reset();
        EXPECT_FALSE(StoreScannedDisc(cat.query, cat.flags, {"FILM", c.note, 2, &lines, false}, kToday, choices));
        EXPECT_EQ(cat.query.RecordCount(), 1);
        EXPECT_FALSE(cat.query.Modified());
    }
}

// Tables that end at POZNAMKA or D_POZIC have no MOV_FLAG. A plain disc and a movie disc are both
// still stored with every column those tables have.
TEST(DiscIntake, TablesBelowTheMovieFlagsLevelGetACompleteRecord) {
    const std::vector<std::string> plain{"\\b.txt,A---,5.3.2003,1"};
    const std::vector<std::string> movie{"\\MOVIE.avi,A---,5.3.2003,700"};
    for (const std::string& lastColumn : {std::string(kPOZNAMKA), std::string(kD_POZIC)}) {
        Catalogue cat(lastColumn);
        ScriptedChoices choices;
        // Answers the flags question in case it is asked, so a movie disc is not dropped for lack
        // of flags.
        choices.flags = std::string(kNoGenreFlagString);
        ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, {"OLD", "", 1, &plain, false}, kToday, choices));
        ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, {"FILM", "", 1, &movie, false}, kToday, choices));
        EXPECT_FALSE(cat.query.Modified());
        ASSERT_EQ(cat.query.RecordCount(), 2) << lastColumn;
        cat.query.First();
        EXPECT_EQ(cat.query.GetText(kNAZOV_CD), "OLD");
        EXPECT_EQ(cat.query.GetMemoLines(kSUBORY), plain);
        // IN_DATE_1 exists only in the table that ends at D_POZIC, so it comes after POZNAMKA in
        // column order.
        EXPECT_EQ(cat.query.HasColumn(kIN_DATE_1), lastColumn == kD_POZIC);
        cat.query.Next();
        // The movie disc still gets "film" in its note even though no flags column exists.
        EXPECT_EQ(cat.query.GetText(kPOZNAMKA), "film");
        EXPECT_EQ(cat.query.GetInteger(kPORADIE), 2);
    }
}

// Three good records are stored first, so the test can check that a failed append puts the cursor
// back on the record selected before it.
TEST(DiscIntake, ARecordTheEngineRefusesIsDroppedAndTheSelectionReturns) {
    Catalogue cat;
    ScriptedChoices choices;
    const std::vector<std::string> good{"\\a.txt,A---,5.3.2003,1"};
    for (const char* name : {"ONE", "TWO", "THREE"})
        ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, {name, "", 1, &good, false}, kToday, choices));
    // Positions start at 1: position 2 is "TWO", as the checks after the failure show.
    cat.query.MoveTo(2);
    // 0x1A ends a memo in a dBASE III+ memo file, so the engine refuses it.
    const std::vector<std::string> refused{"\\a\x1A.txt,A---,5.3.2003,1"};
    // StoreScannedDisc throws Failure rather than returning false; the query must still be in
    // Browse state with three records and nothing modified.
    EXPECT_THROW(StoreScannedDisc(cat.query, cat.flags, {"BAD", "", 1, &refused, false}, kToday, choices), Failure);
    EXPECT_EQ(cat.query.State(), ResultSetState::Browse);
    EXPECT_FALSE(cat.query.Modified());
    EXPECT_EQ(cat.query.RecordCount(), 3);
    EXPECT_EQ(cat.query.Position(), 2);
    EXPECT_EQ(cat.query.GetText(kNAZOV_CD), "TWO");
    cat.query.Next();  // nothing pending is posted on the way
    EXPECT_EQ(cat.query.GetText(kNAZOV_CD), "THREE");
}

// A walk that does not complete still gives a line list, empty here, and StoreScannedDisc accepts
// it with a count of 0.
TEST(DiscIntake, AnEmptyDiscCanStillBeStoredWithNoLines) {
    ScanTree tree;
    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    ASSERT_FALSE(run.complete);
    Catalogue cat;
    ScriptedChoices choices;
    ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, {"EMPTY", "", 0, &run.lines, false}, kToday, choices));
    cat.query.First();
    EXPECT_EQ(cat.query.GetInteger(kSUBOROV_CD), 0);
    EXPECT_TRUE(cat.query.GetMemoLines(kSUBORY).empty());
}

// The collector's line must be exactly FormatFileListLine of path plus name. The cases cover a
// comma in a name, a folder, all four attribute bits, 1 January 1980 and a size of 3221225472 (3
// GiB), which is above the signed 32-bit limit of 2147483647.
TEST(DiscIntake, CollectorLinesAreTheFileListLineFormat) {
    struct Case {
        const char* path;
        const char* name;
        uint32_t attributes;
        int64_t size;
        int year, month, day;
    };
    const Case cases[] = {
        {"X:\\Music\\", "My Song, live.mp3", kAttrArchive | kAttrReadOnly, 4711, 2003, 3, 5},
        {"X:\\", "Folder, 2", kAttrDirectory | kAttrHidden | kAttrSystem, 999, 1999, 12, 31},
        {"X:\\a b\\", "big.iso", 0, 3221225472LL, 2026, 1, 1},
        {"X:\\", "empty.txt", kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem, 0, 1980, 1, 1},
    };
    for (const auto& c : cases) {
        // A new collector for each case, so Lines holds only that case's line.
        ScanCollector collector;
        collector.BeginScan();
        TFileInformations info;
        info.path = c.path;
        info.name = c.name;
        info.attributes = c.attributes;
        info.size = c.size;
        info.creationTime.year = c.year;
        info.creationTime.month = c.month;
        info.creationTime.day = c.day;
        collector.OnFileFound(info);
        ASSERT_EQ(collector.Lines().size(), 1u);
        EXPECT_EQ(collector.Lines()[0],
                  FormatFileListLine(std::string(c.path) + c.name, c.attributes, c.size, c.year, c.month, c.day));
    }
}

// Names that need every conversion the file list makes (blank and comma
// masked, TAB, CR and 0x1A and a letter Windows-1250 lacks turned into "?",
// letters written decomposed composed), a name ending in a dot (counted, no
// line), a name without a dot (not reported), a hidden file and a folder with
// a file in it: the memo the scan stores, and the memo file's bytes, are
// exactly these lines.
TEST(DiscIntake, AScanOfOddNamesIsStoredByteForByte) {
    // Nine names plus a folder with one file give ten reports, since "noext" is never reported.
    // Four of the names need a "?" in place of a character, which is the ReplacedNames count
    // checked below.
    ScanTree tree;
    for (const char* name : {"a b,c.txt", "tab\tx.txt", "cr\rx.txt", "eof\x1A.txt", "Pies\xCC\x8C" "en\xCC\x8C.mp3",
                             "\xCE\xA9.txt", "dot.", "noext", ".hidden.txt"})
        tree.File(name);
    tree.Folder("Zlo\xC5\xBEka 1");
    tree.File("Zlo\xC5\xBEka 1/s\xC3\xBA" "bor 1.mp3", "123");

    Scanner scanner;
    scanner.SetRootPath(tree.Root().string());
    scanner.SetMountInfoPath(tree.MountInfo());
    // Records the date of each report before passing it on, because the files were just created
    // and the expected lines must use the dates the scanner reported.
    struct Dated : ScanCollector {
        std::vector<std::string> dates;  // of each report, d.m.yyyy
        void OnFileFound(const TFileInformations& info) override {
            const LocalTimeFields& t = info.creationTime;
            dates.push_back(std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year));
            ScanCollector::OnFileFound(info);
        }
    } collector;
    collector.BeginScan();
    ASSERT_TRUE(scanner.Execute(collector)) << scanner.LastError();
    EXPECT_EQ(scanner.ReplacedNames(), 4);

    // Each line with the report it comes from (in byte order of the names,
    // the folder's file after the root's entries; "dot." is report 5).
    const std::pair<size_t, std::string> lines[] = {
        {0, "\\.hidden.txt,-A--,"},          {1, "\\Pie\x9A" "e\xF2.mp3,----,"},
        {2, "\\Zlo\x9E" "ka_1,----,"},       {3, "\\a_b@c.txt,----,"},
        {4, "\\cr?x.txt,----,"},             {6, "\\eof?.txt,----,"},
        {7, "\\tab?x.txt,----,"},            {8, "\\?.txt,----,"},
        {9, "\\Zlo\x9E" "ka_1\\s\xFA" "bor_1.mp3,----,"},
    };
    // Ten reports but nine lines: report 5, "dot.", is counted and yields no line.
    ASSERT_EQ(collector.dates.size(), 10u);
    std::string expected;
    for (const auto& [report, start] : lines)
        expected += start + collector.dates[report] + (report == 2 ? ",0" : report == 9 ? ",3" : ",1") + "\r\n";
    EXPECT_EQ(collector.MemoText(), expected);
    EXPECT_EQ(collector.LineCount(), 9);
    EXPECT_TRUE(collector.HasMusic());

    Catalogue cat;
    ScriptedChoices choices;
    // The memo is moved out of the collector and passed through the sixth field with a null line
    // list, so the text is stored as given rather than rebuilt from lines.
    std::string memo = collector.TakeMemoText();
    const ScannedDisc disc{"ODD", "", 9, nullptr, collector.HasMusic(), &memo};
    ASSERT_TRUE(StoreScannedDisc(cat.query, cat.flags, disc, kToday, choices));
    EXPECT_EQ(cat.query.GetMemoText(kSUBORY), expected);
    EXPECT_EQ(cat.query.GetInteger(kSUBOROV_CD), 9);
    EXPECT_TRUE(cat.query.GetBool(kCONT_MP3));
    // The memo file: its header block, then the text, two end markers and
    // NULs to the end of the block.
    const std::string dbt = ReadBytes(cat.Dir() / "main.dbt");
    // After the text come two 0x1A markers, then NULs up to the next multiple of 512. For a
    // 700-byte piece that is (512 - 188) % 512 = 324 NULs; the outer % 512 adds none when the
    // piece already fills whole blocks.
    std::string stored = expected + "\x1A\x1A";
    stored.append((512 - stored.size() % 512) % 512, '\0');
    // The table holds one memo, so the file is the 512-byte header block plus that one padded
    // memo.
    ASSERT_EQ(dbt.size(), 512 + stored.size());
    EXPECT_EQ(dbt.substr(512), stored);
}
