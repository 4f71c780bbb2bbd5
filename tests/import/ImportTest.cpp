// mavora-cli import on fixtures of each foreign format, written afresh by
// make_fixtures.py for every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../cli/CliRun.h"
#include "../support/TempDir.h"

namespace mavora::testing {
namespace {

// Each test gets three temporary folders of its own: the catalogue, the fixtures that the Python
// script writes into, and a scratch folder that every CLI run receives. Before any test body runs,
// SetUp has filled the fixtures and has created and upgraded the catalogue.
class ImportTest : public ::testing::Test {
protected:
    // The order matters. The fixtures are written first, then the catalogue is created, then it is
    // upgraded. An ASSERT failure at any step ends SetUp, and gtest then does not run the test
    // body.
    void SetUp() override {
        // The script path and the output folder each go through Quote before they are joined into
        // one shell command line.
        const std::string command = "python3 " + Quote(std::string(MAVORA_SOURCE_DIR) + "/tests/import/make_fixtures.py") +
                                    " " + Quote(m_fixtures.Path().string());
        // std::system returns the shell's status. Anything but 0 means the fixtures may be missing
        // or partial, so the test stops here.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The CLI's stderr is streamed into the failure message, so a broken create shows its
        // reason.
        const RunResult created = Run({"create", Dir()});
        ASSERT_EQ(created.code, 0) << created.err;
        // Level 4: the lending, movie-flag and other-text columns are there.
        const RunResult upgraded = Run({"upgrade", Dir(), "4"});
        // The List checks below expect POZIC, D_POZIC, MOV_FLAG and INE_F in every row, and those
        // columns depend on this upgrade succeeding.
        ASSERT_EQ(upgraded.code, 0) << upgraded.err;
    }
    // This is the catalogue folder as a string, passed as the second argument of every command
    // here.
    std::string Dir() const { return m_dir.Path().string(); }
    // Joins a name onto the fixtures folder without checking that the file exists.
    std::string Fixture(const std::string& name) const { return (m_fixtures.Path() / name).string(); }
    // Every CLI call in these tests goes through RunCli with m_scratch.
    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    // Builds "import <catalogue> <fixture>" and appends the options after the fixture path, in the
    // order given.
    RunResult Import(const std::string& fixture, std::vector<std::string> options = {}) {
        std::vector<std::string> args{"import", Dir(), Fixture(fixture)};
        args.insert(args.end(), options.begin(), options.end());
        return Run(args);
    }
    // Prints the file list of disc `number` as CSV. It uses EXPECT rather than ASSERT, so a
    // failing command still returns its output for the caller's comparison.
    std::string Files(int number) {
        const RunResult files = Run({"files", Dir(), std::to_string(number)});
        EXPECT_EQ(files.code, 0) << files.err;
        return files.out;
    }
    // Prints every record of the catalogue as CSV, header first.
    std::string List() {
        const RunResult list = Run({"list", Dir()});
        EXPECT_EQ(list.code, 0) << list.err;
        return list.out;
    }
    // Concatenates the raw bytes of the table and memo files. Comparing this string before and
    // after a call is how the tests show that nothing was written, because any change to either
    // file changes the string.
    std::string Stored() { return ReadBytes(m_dir.Path() / "main.dbf") + ReadBytes(m_dir.Path() / "main.dbt"); }

    TempDir m_dir;
    TempDir m_fixtures;
    TempDir m_scratch;
};

// Returns the local date as YYYY-MM-DD, the form the List output uses for D_POZIC. The 16-byte
// buffer holds the 10 characters plus the terminator.
std::string Today() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// two.hcf holds two volumes. The exact stdout pins the per-volume lines ("number TAB name TAB
// count entries"), the summary, and one line per kind of left-out data.
TEST_F(ImportTest, CdCatVolumesBecomeDiscsAsAScanStoresThem) {
    const RunResult imported = Import("two.hcf");
    ASSERT_EQ(imported.code, 0) << imported.err;
    // The volume lines agree with the rest of the test: "9 entries" matches SUBOROV_CD 9 in List
    // and the nine data rows of Files(1).
    EXPECT_EQ(imported.out,
              "1\tFotky 2003\t9 entries\n"
              "2\tStar\xC3\xA9 filmy\t1 entries\n"
              "CdCat: 2 volumes added, 0 skipped\n"
              "2 characters that Windows-1250 cannot store were stored as \"?\"\n"
              "1 files without an extension were left out, as a scan leaves them out\n"
              "left out: 1 archive listings\n"
              "left out: 1 catalogue links\n"
              "left out: 1 exif records\n"
              "left out: 1 mp3 tags\n"
              "left out: 1 thumbnails\n"
              "sizes are approximate: the file keeps them rounded to two decimals of KiB, MiB, GiB or TiB\n");
    // Breadth-first; names masked; sizes from every unit, 2 GiB and 5 GiB
    // beyond 32 bits; the character outside Windows-1250 as "?".
    EXPECT_EQ(Files(1),
              "path,attributes,date,size\r\n"
              "\\Leto@_2003,----,1.5.2003,0\r\n"
              "\\pr\xC3\xA1zdny.dat,----,1.5.2003,0\r\n"
              "\\piese\xC5\x88.mp3,----,1.5.2003,3407872\r\n"
              "\\ve\xC4\xBEk\xC3\xBD.iso,----,1.5.2003,2147483648\r\n"
              "\\p\xC3\xA4\xC5\xA5.img,----,1.5.2003,5368709120\r\n"
              "\\??.zip,----,1.5.2003,1024\r\n"
              "\\Leto@_2003\\Vn\xC3\xBAtri,----,2.5.2003,0\r\n"
              "\"\\Leto@_2003\\\xC4\x8D" "aj_\"\"zelen\xC3\xBD\"\".jpg\",----,1.5.2003,1536\r\n"
              "\\Leto@_2003\\Vn\xC3\xBAtri\\hlboko.txt,----,3.5.2003,12\r\n");
    // Music from the .mp3; the borrower lent today; the media time as the
    // insertion date, the old time form too; the film note and the flags
    // of a movie disc left unset as for scan.
    EXPECT_EQ(List(),
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\r\n"
              "1,Fotky_2003,True,9,\"dovolenka, Tatry\",2003-05-04,Peter_Nov\xC3\xA1k," + Today() + ",XX_NM,\r\n"
              "2,Star\xC3\xA9_filmy,False,1,film,2001-08-23,,,MXHNPPAAKDNTIDrs,\r\n");
}

// The second import finds both discs already present by name and file list. It reports each skip,
// and Stored() stays byte-for-byte the same.
TEST_F(ImportTest, ImportingTheSameFileAgainAddsNothing) {
    ASSERT_EQ(Import("two.hcf").code, 0);
    const std::string before = Stored();
    const RunResult again = Import("two.hcf");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("skipped (a disc of this name and file list is already in the catalogue)\tFotky 2003"),
              std::string::npos)
        << again.out;
    // Exactly 0 added and 2 skipped, so neither volume is written twice.
    EXPECT_NE(again.out.find("CdCat: 0 volumes added, 2 skipped\n"), std::string::npos) << again.out;
    // Equal bytes rule out a rewrite of existing records as well as added ones.
    EXPECT_EQ(Stored(), before);
}

// The declared encoding decides how names are decoded. Here the file name and the disc name come
// out as the UTF-8 strings checked.
TEST_F(ImportTest, AnIso88592CatalogueIsDecodedAsItsDeclarationSays) {
    ASSERT_EQ(Import("latin2.hcf").code, 0);
    EXPECT_EQ(Files(1), "path,attributes,date,size\r\n\\\xC4\x8F" "ate\xC4\xBE.txt,----,3.2.2001,100\r\n");
    EXPECT_NE(List().find("1,\xC5\xBDlt\xC3\xBD_k\xC3\xB4\xC5\x88,False,1,,2001-02-03"), std::string::npos);
}

// The catalogue is given one record first, so a refused import must also leave existing data
// untouched, not just avoid creating it.
TEST_F(ImportTest, ARefusedFileNamesThePlaceAndProblemAndChangesNothing) {
    ASSERT_EQ(Import("latin2.hcf").code, 0);  // a catalogue with a record in it
    const std::string before = Stored();
    struct Case {
        const char* fixture;
        const char* says;
    };
    // Each `says` is matched as a substring. For truncated.hcf only "line " is pinned, so the test
    // accepts whichever line number the parser reports.
    const Case cases[] = {
        {"encrypted.hcf", "encrypted.hcf: the catalogue is encrypted"},
        {"truncated.hcf", "truncated.hcf: line "},
        {"notxml.hcf", "notxml.hcf: line 1: not a CdCat catalogue: the root element is <report>"},
        {"badsize.hcf", "badsize.hcf: line 14: the size \"1.50 parsecs\" of"},
        {"unclosed.csv", "unclosed.csv: line 7: a quoted field is not closed"},
        {"mixed_dates.csv", "mixed_dates.csv: the dates are written both day first and month first"},
        {"wrong_fields.csv", "wrong_fields.csv: line 7: 4 fields where the file has 7"},
        {"badmagic.caf", "badmagic.caf: not a catalogue of a known format"},
        {"cut.caf", "cut.caf: byte 131: the file ends inside an entry's name"},
        {"report_cut.xml", "report_cut.xml: line 6: damaged or cut short"},
        {"report_baddate.xml", "report_baddate.xml: line 5: the date \"05-Foo-2004\" of list.doc is not a date"},
    };
    for (const Case& c : cases) {
        // Every fixture is tried with and without --dry-run. Both runs must fail in the same way:
        // exit code 1, the message on stderr, nothing on stdout, and the stored bytes unchanged.
        for (bool dryRun : {false, true}) {
            const RunResult refused = dryRun ? Import(c.fixture, {"--dry-run"}) : Import(c.fixture);
            EXPECT_EQ(refused.code, 1) << c.fixture;
            EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
            EXPECT_EQ(refused.out, "") << c.fixture;
            EXPECT_EQ(Stored(), before) << c.fixture;
        }
    }
}

// The header-and-comma file is imported first. The tab and pipe variants then carry the same rows,
// so skipping both of their discs proves that they parse to identical discs.
TEST_F(ImportTest, VvvExportsOfEverySeparatorDateFormAndHeaderGiveTheSameDiscs) {
    const RunResult first = Import("comma_dmy_header.csv");
    ASSERT_EQ(first.code, 0) << first.err;
    // Only two entries have descriptions, and those are reported as left out.
    EXPECT_EQ(first.out,
              "1\tDisk A\t5 entries\n"
              "2\tDisk B\t4 entries\n"
              "Virtual Volumes View: 2 volumes added, 0 skipped\n"
              "2 characters that Windows-1250 cannot store were stored as \"?\"\n"
              "left out: 2 file descriptions\n");
    // The folders are rebuilt from the paths, dated by the newest entry
    // below them; both path separators; a comma inside a quoted field.
    EXPECT_EQ(Files(1),
              "path,attributes,date,size\r\n"
              "\\kore\xC5\x88.txt,----,1.2.2001,10\r\n"
              "\\Hudba,----,24.8.2001,0\r\n"
              "\\Hudba\\Pop@_rock,----,23.8.2001,0\r\n"
              "\\Hudba\\ve\xC4\xBE" "a.wav,----,24.8.2001,5000000000\r\n"
              "\"\\Hudba\\Pop@_rock\\piese\xC5\x88_\"\"1\"\".mp3\",----,23.8.2001,2147483648\r\n");
    // In disc 2, the folders \a and \a\b exist only through the deeper file's path, and each takes
    // that file's date.
    EXPECT_EQ(Files(2),
              "path,attributes,date,size\r\n"
              "\\nula.bin,----,2.1.2002,0\r\n"
              "\\a,----,13.12.2002,0\r\n"
              "\\a\\b,----,13.12.2002,0\r\n"
              "\\a\\b\\??.txt,----,13.12.2002,1\r\n");
    // The same rows with a TAB and month-first dates, and with "|": equal
    // discs, so both are skipped.
    for (const char* fixture : {"tab_mdy.csv", "pipe_dmy.csv"}) {
        // The test asserts success, not output. A different date order or separator that still
        // gives the same discs must end as two skips.
        const RunResult same = Import(fixture);
        ASSERT_EQ(same.code, 0) << same.err;
        EXPECT_NE(same.out.find("Virtual Volumes View: 0 volumes added, 2 skipped\n"), std::string::npos)
            << fixture << "\n" << same.out;
    }
}

// Three imports of one file. dmy makes disc 1 (5.4.2003) and mdy makes disc 2 (4.5.2003). With no
// option the dates read month first, which equals disc 2, so that import is skipped.
TEST_F(ImportTest, DatesThatReadBothWaysFollowTheDatesOption) {
    // "05/04/03": --dates decides; without it the slash form is month first.
    struct Case {
        std::vector<std::string> options;
        const char* line;
    };
    const Case cases[] = {
        {{"--dates", "dmy"}, "\\x.txt,----,5.4.2003,1\r\n"},
        {{"--dates", "mdy"}, "\\x.txt,----,4.5.2003,1\r\n"},
        {{}, "\\x.txt,----,4.5.2003,1\r\n"},
    };
    // Counts only the discs that were actually added, so Files() reads the number just created.
    int number = 0;
    for (const Case& c : cases) {
        const RunResult imported = Import("ambiguous.csv", c.options);
        ASSERT_EQ(imported.code, 0) << imported.err;
        // The skip line comes first in the output, so a prefix match at position 0 detects it. A
        // skipped case adds no disc and must not advance `number`.
        if (imported.out.rfind("skipped", 0) == 0) continue;  // the same lines as before
        EXPECT_EQ(Files(++number), std::string("path,attributes,date,size\r\n") + c.line);
    }
    // Exactly two distinct discs prove that the default import duplicated one of the explicit
    // orders rather than making a third.
    EXPECT_EQ(number, 2);
}

// The volume name and folder layout come from the physical path column, so the disc is named
// Disk_C and \docs is rebuilt.
TEST_F(ImportTest, AVirtualFolderExportTakesTheVolumeFromThePhysicalPath) {
    ASSERT_EQ(Import("virtual.csv").code, 0);
    EXPECT_EQ(Files(1),
              "path,attributes,date,size\r\n"
              "\\docs,----,1.1.2010,0\r\n"
              "\\b.txt,----,2.1.2010,6\r\n"
              "\\docs\\a.txt,----,1.1.2010,5\r\n");
    EXPECT_NE(List().find("1,Disk_C,"), std::string::npos);
}

// `before` is taken from the freshly created, still empty catalogue. A dry run must leave it that
// way.
TEST_F(ImportTest, ADryRunReadsEverythingAndWritesNothing) {
    const std::string before = Stored();
    const RunResult dry = Import("two.hcf", {"--dry-run"});
    ASSERT_EQ(dry.code, 0) << dry.err;
    // Only the text before the "CdCat:" summary is compared. It is each volume line prefixed with
    // "would be".
    EXPECT_EQ(dry.out.substr(0, dry.out.find("CdCat:")),
              "would be 1\tFotky 2003\t9 entries\nwould be 2\tStar\xC3\xA9 filmy\t1 entries\n");
    EXPECT_NE(dry.out.find("dry run: nothing was written\n"), std::string::npos);
    EXPECT_EQ(Stored(), before);
}

// --flags is written to MOV_FLAG of the movie disc and --other to INE_F.
TEST_F(ImportTest, GivenMovieFlagsGoToEveryMovieDisc) {
    const RunResult imported = Import("two.hcf", {"--flags", "MXHAPPAAKDNTIJrs", "--other", "Dokument"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(List().find("2,Star\xC3\xA9_filmy,False,1,film,2001-08-23,,,MXHAPPAAKDNTIJrs,Dokument\r\n"),
              std::string::npos);
    // A different flags string ends with exit code 2, unlike the code 1 of a refused file.
    const RunResult wrong = Import("two.hcf", {"--flags", "MXHXPPAAKDNTIDrs"});
    EXPECT_EQ(wrong.code, 2);
}

// report.xml yields two discs. The DEMO items and one description are counted as left out rather
// than stored.
TEST_F(ImportTest, AWhereIsItReportLeavesOutDemoItemsAndReadsEveryDateForm) {
    const RunResult imported = Import("report.xml");
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "1\tZ\xC3\xA1loha 1\t5 entries\n"
              "2\tDruh\xC3\xBD\t1 entries\n"
              "WhereIsIt: 2 volumes added, 0 skipped\n"
              "left out: 2 DEMO items (an unregistered copy wrote them)\n"
              "left out: 1 file descriptions\n");
    // The extension joined to the name; sizes with blank and no-break digit
    // groups; ISO, German and English month dates; a folder not listed
    // rebuilt below a listed one.
    EXPECT_EQ(Files(1),
              "path,attributes,date,size\r\n"
              "\\Dokumenty,----,2.3.2004,0\r\n"
              "\\kore\xC5\x88.txt,----,12.10.2004,0\r\n"
              "\\Dokumenty\\list.doc,----,5.3.2004,1234567\r\n"
              "\\Dokumenty\\Hlboko,----,7.12.2004,0\r\n"
              "\\Dokumenty\\Hlboko\\obr_&_text.jpg,----,7.12.2004,2147483648\r\n");
    // Disc 2 holds one 5000000000-byte file.
    EXPECT_EQ(Files(2), "path,attributes,date,size\r\n\\ve\xC4\xBEk\xC3\xBD.iso,----,7.6.2005,5000000000\r\n");
    EXPECT_NE(List().find("1,Z\xC3\xA1loha_1,False,5,star\xC3\xA1 z\xC3\xA1loha,"), std::string::npos);
}

TEST_F(ImportTest, CathyCataloguesOfBothVersionsAndCodePagesGiveTheSameDisc) {
    // Version 7 with UTF-8 strings and 16-bit folder ids, version 8 with
    // Windows-1250 strings and 32-bit ones; entries listed out of order.
    const std::string files =
        "path,attributes,date,size\r\n"
        "\\Hudba_a_zvuky,----,1.1.2006,0\r\n"
        "\\ve\xC4\xBEk\xC3\xBD.iso,----,4.1.2006,2147483648\r\n"
        "\\pr\xC3\xA1zdny.txt,----,6.1.2006,0\r\n"
        "\\Hudba_a_zvuky\\Vnoren\xC3\xBD,----,2.1.2006,0\r\n"
        "\\Hudba_a_zvuky\\piese\xC5\x88.mp3,----,5.1.2006,5000000000\r\n"
        "\\Hudba_a_zvuky\\Vnoren\xC3\xBD\\vn\xC3\xBAtri.txt,----,3.1.2006,7\r\n";
    // The two catalogues hold the same tree under names ending in 7 and 8. The names differ, so
    // the second import adds a disc instead of skipping.
    for (const char* fixture : {"v7_utf8.caf", "v8_cp1250.caf"}) {
        const RunResult imported = Import(fixture);
        ASSERT_EQ(imported.code, 0) << imported.err;
    }
    // Both versions, whatever their string encoding and folder-id width, must give this same
    // sorted file list.
    EXPECT_EQ(Files(1), files);
    EXPECT_EQ(Files(2), files);
    const std::string list = List();
    // Record 1 comes from the version 7 file and record 2 from version 8. The name suffix follows
    // the record number: "1" gives "_7" and "2" gives "_8".
    for (const char* number : {"1", "2"})
        EXPECT_NE(list.find(std::string(number) + ",Z\xC3\xA1lohy_\xC4\x8D._" + (number[0] == '1' ? "7" : "8") +
                            ",True,6,pozn\xC3\xA1mka \xC4\xBE\xC5\xA1\xC4\x8D\xC5\xA5\xC5\xBE,2006-07-08,"),
                  std::string::npos)
            << list;
    // With --format cathy the format is not guessed. The error then names the Cathy check at byte
    // 0, instead of the generic "not a catalogue of a known format".
    const RunResult forced = Import("badmagic.caf", {"--format", "cathy"});
    EXPECT_EQ(forced.code, 1);
    EXPECT_NE(forced.err.find("badmagic.caf: byte 0: not a Cathy catalogue (wrong magic number)"), std::string::npos)
        << forced.err;
}

// Forms of the formats as their own programs write or read them, each
// imported into a catalogue of its own: CdCat's empty <datafile> with the
// media after it and its oldest time form; a WhereIsIt disk named by its
// Disk item and found by number or name, its description under <DESC>; a
// Cathy 7 folder id above 32767 in its 16 bits.
TEST_F(ImportTest, EachFormatAsItsProgramWritesItGivesTheDisc) {
    // Each case names the fixture, its full expected Files(1) output, and a prefix of its List
    // row.
    struct Case {
        const char* fixture;
        const char* files;
        const char* record;
    };
    const Case cases[] = {
        {"own_layout.hcf",
         "path,attributes,date,size\r\n\\src,----,10.4.2001,0\r\n\\src\\main.c,----,11.4.2001,2048\r\n",
         "1,Arch\xC3\xADv,False,2,media comment,2001-04-12,,,XX_NM,\r\n"},
        {"report_numbers.xml",
         "path,attributes,date,size\r\n\\prv\xC3\xBD.txt,----,2.3.2004,1\r\n\\druh\xC3\xBD.txt,----,3.3.2004,2\r\n",
         "1,Tret\xC3\xAD,False,2,opis disku,"},
        {"v7_highid.caf",
         "path,attributes,date,size\r\n"
         "\\Hudba_a_zvuky,----,1.1.2006,0\r\n"
         "\\ve\xC4\xBEk\xC3\xBD.iso,----,4.1.2006,2147483648\r\n"
         "\\pr\xC3\xA1zdny.txt,----,6.1.2006,0\r\n"
         "\\Hudba_a_zvuky\\Vnoren\xC3\xBD,----,2.1.2006,0\r\n"
         "\\Hudba_a_zvuky\\piese\xC5\x88.mp3,----,5.1.2006,5000000000\r\n"
         "\\Hudba_a_zvuky\\Vnoren\xC3\xBD\\vn\xC3\xBAtri.txt,----,3.1.2006,7\r\n",
         "1,Z\xC3\xA1lohy_\xC4\x8D._7,True,6,"},
    };
    // A fresh TempDir per case gives every fixture an empty catalogue. That keeps the case's disc
    // at number 1, and an equal disc from another case is never skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        ASSERT_EQ(Run({"create", dir.Path().string()}).code, 0);
        ASSERT_EQ(Run({"upgrade", dir.Path().string(), "4"}).code, 0);
        const RunResult imported = Run({"import", dir.Path().string(), Fixture(c.fixture)});
        EXPECT_EQ(imported.code, 0) << imported.err;
        // The format name in front of the counts differs by fixture, so only the tail is matched.
        EXPECT_NE(imported.out.find(": 1 volumes added, 0 skipped\n"), std::string::npos) << imported.out;
        // A failed import has already been reported. Skipping the later checks avoids a cascade of
        // mismatches against an empty catalogue.
        if (imported.code != 0) continue;
        const RunResult files = Run({"files", dir.Path().string(), "1"});
        EXPECT_EQ(files.out, c.files);
        const RunResult list = Run({"list", dir.Path().string()});
        EXPECT_NE(list.out.find(c.record), std::string::npos) << list.out;
    }
}

// Each tool prints the table in one canonical form (tests/interop/dbf_tool.py).
std::string DumpWith(const char* command, const std::filesystem::path& dbf) {
    // The interpreter path is absolute, and both the script path and the table path go through
    // Quote.
    const std::string line = "/usr/bin/python3 " + Quote(std::string(MAVORA_SOURCE_DIR) + "/tests/interop/dbf_tool.py") +
                             " " + command + " " + Quote(dbf.string());
    std::string out;
    // If popen fails, the empty result makes the caller's comparisons fail.
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // Reads the pipe in 4096-byte chunks until fread returns 0, at end of output or on error.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose returns the child's status. A nonzero status means the script failed, even if it
    // printed something.
    EXPECT_EQ(pclose(pipe), 0) << line;
    return out;
}

// The four imports add 2 + 2 + 2 + 1 = 7 discs. The count of 7 newlines shows one dump line per
// record.
TEST_F(ImportTest, ImportedTablesReadTheSameInOtherDbaseReaders) {
    for (const char* fixture : {"two.hcf", "comma_dmy_header.csv", "report.xml", "v8_cp1250.caf"})
        ASSERT_EQ(Import(fixture).code, 0) << fixture;
    const std::string viaDbf = DumpWith("dump-dbf", m_dir.Path() / "main.dbf");
    // Two separate dBase readers in the script must print the same canonical text for the same
    // table.
    EXPECT_EQ(DumpWith("dump-dbfread", m_dir.Path() / "main.dbf"), viaDbf);
    EXPECT_EQ(std::count(viaDbf.begin(), viaDbf.end(), '\n'), 7);
    // "Fotky_2003" and its first file-list line, as the readers see them.
    EXPECT_NE(viaDbf.find("|NAZOV_CD=466f746b795f32303033|CONT_MP3=T|SUBOROV_CD=9|SUBORY=5c4c65746f405f32303033"),
              std::string::npos)
        << viaDbf;
}

}  // namespace
}  // namespace mavora::testing
