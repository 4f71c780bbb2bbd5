// Failures a person may meet in a window: each is worded in English for
// mavora-cli and in Slovak for the windows, from the same file, folder and
// figures. Every case here is provoked on real files, as a user would meet it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

#include "../support/AsNobody.h"
#include "DbfFixtures.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

// A dBASE header of 385 bytes: 32 bytes of table header, eleven 32-byte column descriptors and one
// terminator byte.
constexpr size_t kHeaderLength = 32 + 11 * 32 + 1;  // the catalogue fixture
constexpr size_t kRecordLength = 510;
// Offset 270 inside a record: the leading deletion-flag byte, then the widths of the columns
// before the memo column.
constexpr size_t kSuboryOffset = 1 + 6 + 254 + 1 + 8;
// Offset 350: past the 10-byte memo pointer and a 70-byte column.
constexpr size_t kDateOffset = kSuboryOffset + 10 + 70;

// Byte position of a cell in the file; for example record 1 at kSuboryOffset gives 385 + 1 * 510 +
// 270 = 1165.
size_t FieldAt(uint32_t recno, size_t fieldOffset) { return kHeaderLength + recno * kRecordLength + fieldOffset; }

// "english|slovak" of the failure that piece ends with, for children.
std::string BothTexts(const std::function<void()>& piece) {
    // Only a Failure is caught and worded; any other exception passes through to the caller.
    try {
        piece();
    } catch (const Failure& failure) {
        // The expected texts name the folder DIR, so both wordings go through WithDir before they
        // are joined with a bar.
        return WithDir(failure.what()) + "|" + WithDir(ShownText(failure));
    }
    // A piece that throws nothing yields this text, which matches no expected wording, so the
    // comparison fails.
    return "no failure";
}

// One row of the table: a label for the trace, the steps that provoke the failure, and its two
// expected wordings.
struct Worded {
    const char* what;
    std::function<void(const TempDir& dir)> provoke;
    const char* english;
    const char* slovak;
};

TEST(DbfWording, EachFailureIsWordedInBothLanguagesFromTheSameFacts) {
    // Builds a three-record catalogue, then rewrites main.dbf with the bytes the change leaves, so
    // each damage starts from the same file.
    const auto damage = [](const TempDir& dir, const std::function<void(std::string&)>& change) {
        MakeCatalogue(dir, 3);
        std::string dbf = ReadBytes(dir / "main.dbf");
        change(dbf);
        WriteBytes(dir / "main.dbf", dbf);
    };
    const auto open = [](const TempDir& dir) { DbfTable::Open(dir / "main.dbf", OpenMode::Shared); };
    const Worded cases[] = {
        {"table cut inside its header",
         [&](const TempDir& dir) {
             // Twenty bytes is less than the 32-byte table header.
             damage(dir, [](std::string& dbf) { dbf.resize(20); });
             open(dir);
         },
         "main.dbf in DIR: the file is too short for a dBASE header (20 bytes)",
         "main.dbf v priečinku DIR: súbor je na hlavičku dBASE príliš krátky (20 bajtov)"},
        {"dBASE 7 table",
         [&](const TempDir& dir) {
             damage(dir, [](std::string& dbf) { dbf = Dbase7Header(); });
             open(dir);
         },
         "main.dbf in DIR: this is a dBASE 7 table (version byte 0x8C), which the engine cannot open; save it as a "
         "dBASE IV or dBASE III+ table",
         "main.dbf v priečinku DIR: je to tabuľka dBASE 7 (bajt verzie 0x8C), ktorú program nevie otvoriť; uložte ju "
         "ako tabuľku dBASE IV alebo dBASE III+"},
        {"column width damaged",
         [&](const TempDir& dir) {
             // Byte 16 of the third column descriptor (offset 112) holds that column's width; it
             // is set to 2.
             damage(dir, [](std::string& dbf) { dbf[32 + 2 * 32 + 16] = 2; });
             open(dir);
         },
         "main.dbf in DIR: the column CONT_MP3 is damaged: a logical column must be 1 byte wide, not 2",
         "main.dbf v priečinku DIR: stĺpec CONT_MP3 je poškodený: logický stĺpec musí mať šírku 1 bajt, nie 2"},
        {"memo file missing",
         [&](const TempDir& dir) {
             MakeCatalogue(dir, 1);
             std::filesystem::remove(dir / "main.dbt");
             open(dir);
         },
         "main.dbt in DIR: the memo file of the table does not exist",
         "main.dbt v priečinku DIR: súbor poznámok tabuľky neexistuje"},
        {"memo pointer past the end of the memo file",
         [&](const TempDir& dir) {
             // A right-aligned block number in the 10-byte memo pointer of the second record; the
             // message counts records from 1.
             damage(dir, [](std::string& dbf) { dbf.replace(FieldAt(1, kSuboryOffset), 10, "     99999"); });
             auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
             table->SetLabelColumn("PORADIE");
             std::string text;
             table->ReadMemo(table->Read(1), 4, text);
         },
         "main.dbt in DIR: record 2 (PORADIE 2): memo block 99999 lies beyond the end of the file",
         "main.dbt v priečinku DIR: záznam 2 (PORADIE 2): blok poznámky 99999 leží za koncom súboru"},
        {"date cell that is no date",
         [&](const TempDir& dir) {
             // The 8-byte date cell of the first record gets letters where the month should be.
             damage(dir, [](std::string& dbf) { dbf.replace(FieldAt(0, kDateOffset), 8, "2026AB15"); });
             auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
             table->SetLabelColumn("PORADIE");
             table->Read(0).GetDate(6);
         },
         "main.dbf in DIR: record 1 (PORADIE 1): the column IN_DATE_1 holds \"2026AB15\", which is not a date",
         "main.dbf v priečinku DIR: záznam 1 (PORADIE 1): stĺpec IN_DATE_1 obsahuje \"2026AB15\", čo nie je dátum"},
        {"exclusive open of a table open elsewhere",
         [&](const TempDir& dir) {
             // A one-record catalogue is enough, because the open fails before any record is read.
             MakeCatalogue(dir, 1);
             // The shared handle stays alive to the end of the lambda, so the exclusive open meets
             // it still open.
             auto shared = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
             DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
         },
         "main.dbf in DIR: the table is open in another program, so it cannot be opened exclusively",
         "main.dbf v priečinku DIR: tabuľku má otvorenú iný program, preto sa nedá otvoriť výhradne"},
        {"write into a table open for reading",
         [&](const TempDir& dir) {
             MakeCatalogue(dir, 1);
             auto table = DbfTable::Open(dir / "main.dbf", OpenMode::ReadOnly);
             AppendDisc(*table, SampleDisc(2));
         },
         "main.dbf in DIR: the table is open for reading only",
         "main.dbf v priečinku DIR: tabuľka je otvorená len na čítanie"},
        {"new table over an existing one",
         [&](const TempDir& dir) {
             MakeCatalogue(dir, 1);
             // Create is called on the path MakeCatalogue has just written.
             DbfTable::Create(dir / "main.dbf", CatalogueFields());
         },
         "main.dbf in DIR: the file already exists; a new table is not created over it",
         "main.dbf v priečinku DIR: súbor už existuje; nová tabuľka sa cezeň nevytvorí"},
        {"a folder where the table should be (error number of the system)",
         [&](const TempDir& dir) {
             // A folder takes the table's name, so the system's open fails and its error text, in
             // both languages, ends the message.
             std::filesystem::create_directory(dir / "main.dbf");
             open(dir);
         },
         "main.dbf in DIR: opening failed: Is a directory",
         "main.dbf v priečinku DIR: otvorenie zlyhalo: je to priečinok"},
    };
    for (const Worded& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so one case's damage cannot reach the next.
        TempDir dir;
        EXPECT_WORDED(c.provoke(dir), c.english, c.slovak);
    }
}

// Permissions hold only for a user other than root.
TEST(DbfWording, AReadOnlyFolderIsNamedInSlovak) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // root's, so nobody may not write in it
    // RunAsNobody returns no value when it cannot switch users; the texts come back from the run
    // as that user.
    const std::optional<std::string> texts =
        RunAsNobody([&] { return BothTexts([&] { DbfTable::Create(dir / "main.dbf", CatalogueFields()); }); });
    if (!texts) GTEST_SKIP() << "cannot switch to user nobody";
    // Creation fails on the memo file.
    EXPECT_EQ(*texts, "main.dbt in DIR: creating failed: Permission denied|"
                      "main.dbt v priečinku DIR: vytvorenie zlyhalo: prístup zamietnutý");
}

// A full disc: a 1 MB tmpfs in a mount namespace of a child (needs root).
TEST(DbfWording, AFullDiscIsNamedInSlovak) {
    // The folder is made in the parent; only the child's mount namespace puts the tmpfs over it,
    // so the parent never sees it.
    TempDir mountPoint;
    int fds[2];
    // The child's texts can only reach the parent through this pipe, as the two processes do not
    // share memory.
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Exit code 100 tells the parent that the namespace or the mount could not be set up, so
        // it skips instead of failing.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(100);
        const std::string texts = BothTexts([&] {
            const auto path = MakeCatalogue(mountPoint, 0);
            auto table = DbfTable::Open(path, OpenMode::Shared);
            Disc disc = SampleDisc(1);
            // Makes every appended disc large, so the 99 appends need far more than the 1 MB tmpfs
            // holds.
            disc.files.assign(64 * 1024, 'x');
            for (int n = 1; n < 100; ++n) {
                disc.number = n;
                AppendDisc(*table, disc);
            }
        });
        // _exit skips atexit handlers and stdio flushing in the forked child; a short write exits
        // with 101, which the parent reports as a failure.
        const ssize_t written = ::write(fds[1], texts.data(), texts.size());
        ::_exit(written == ssize_t(texts.size()) ? 0 : 101);
    }
    ::close(fds[1]);
    std::string texts;
    char buffer[4096];
    // The read loop ends at end of file, which comes once the child exits, because the parent has
    // already closed its own write end.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) texts.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot mount a 1 MB tmpfs here (needs root)";
    // On any exit other than 0, the texts the child sent are printed with the failure.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << texts;
    // Which step meets the full disc first is the engine's business; what it
    // says is not.
    const size_t bar = texts.find('|');
    // The texts are split at the first bar into the English and the Slovak wording.
    ASSERT_NE(bar, std::string::npos) << texts;
    const std::string english = texts.substr(0, bar);
    const std::string slovak = texts.substr(bar + 1);
    // Either main.dbt or main.dbf may be the file being written when space runs out, so both
    // starts are accepted.
    EXPECT_TRUE(english.starts_with("main.dbt in DIR: ") || english.starts_with("main.dbf in DIR: ")) << english;
    EXPECT_TRUE(english.ends_with(" failed: No space left on device")) << english;
    EXPECT_TRUE(slovak.starts_with("main.dbt v priečinku DIR: ") || slovak.starts_with("main.dbf v priečinku DIR: "))
        << slovak;
    EXPECT_TRUE(slovak.ends_with(": na disku nie je miesto")) << slovak;
}

}  // namespace
