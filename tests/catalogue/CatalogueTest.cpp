/*
 * Tests the catalogue layer on catalogues made in temporary folders. It covers the column list and
 * its lengths, and the schema level read from which optional columns a table holds. It also checks
 * the startup backups of the main.dbf and main.dbt pair, and that the Python dbfread package reads
 * the main.dbf written here. Table-driven tests stream each case's name into their failure
 * messages.
 */
#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <functional>

#include "CatalogueFixture.h"
#include "catalogue/DataModule2.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Definitions come in the order of names, not of the schema, and a name not in CatalogueColumns is
// dropped. Each case can therefore build a table with just the listed columns.
std::vector<dbase::FieldDef> ColumnsNamed(const std::vector<std::string>& names) {
    std::vector<dbase::FieldDef> all = CatalogueColumns(), chosen;
    for (const auto& name : names)
        for (const auto& def : all)
            if (def.name == name) chosen.push_back(def);
    return chosen;
}

TEST(Catalogue, ColumnsAreTheElevenInOrderWithRoomForWhatIsWritten) {
    const auto columns = CatalogueColumns();
    const std::vector<std::string> names = {kPORADIE, kNAZOV_CD,  kCONT_MP3, kSUBOROV_CD, kSUBORY, kPOZNAMKA,
                                            kIN_DATE_1, kPOZIC,   kD_POZIC,  kMOV_FLAG,   kINE_F};
    ASSERT_EQ(columns.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(columns[i].name, names[i]);
    // Indexes follow the names above: 1 is NAZOV_CD, 5 POZNAMKA, 7 POZIC, 9 MOV_FLAG and 10 INE_F.
    EXPECT_GE(columns[1].length, 32);  // typed name
    EXPECT_GE(columns[5].length, 70);  // 64 typed + ", film"
    EXPECT_EQ(columns[7].length, 64);
    EXPECT_EQ(columns[9].length, 16);
    EXPECT_EQ(columns[10].length, 64);
}

TEST(Catalogue, CreatedCatalogueHoldsLongestValuesAndRefusesASecondCreate) {
    TempDir dir;
    // A 254-byte name and a note of 64 + 6 = 70 characters must come back unshortened from a
    // freshly created catalogue.
    const std::string longName(254, 'N');
    const std::string note = std::string(64, 'x') + ", film";
    MakeCatalogue(dir.Path(), {{longName, note, {}}});
    TDataModule2 module;
    module.OpenCatalogue(dir.Path());
    EXPECT_EQ(module.Query1.GetText(kNAZOV_CD), longName);
    EXPECT_EQ(module.Query1.GetText(kPOZNAMKA), note);
    EXPECT_EQ(DetectSchemaLevel(module.Query1).Level(), 4);

    // A second CreateCatalogue on the same folder must throw and leave main.dbf byte for byte as
    // it was.
    const std::string before = ReadFileBytes(dir.Path() / "main.dbf");
    EXPECT_THROW(CreateCatalogue(dir.Path()), Failure);
    EXPECT_EQ(ReadFileBytes(dir.Path() / "main.dbf"), before);
}

struct LevelCase {
    const char* name;
    std::vector<std::string> columns;
    SchemaFlags flags;
    int level;
};

// Levels count the optional columns in the order IN_DATE_1, POZIC with D_POZIC, MOV_FLAG, INE_F,
// and stop at the first gap. With IN_DATE_1, POZIC, D_POZIC and INE_F but no MOV_FLAG, the level
// is 2 and INE_F is ignored. HasLentMedia stays false in every case here.
TEST(Catalogue, DetectSchemaLevelStopsAtTheFirstMissingColumn) {
    const std::vector<std::string> base = {kPORADIE, kNAZOV_CD, kCONT_MP3, kSUBOROV_CD, kSUBORY, kPOZNAMKA};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = base;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const std::vector<LevelCase> cases = {
        {"base columns", base, {}, 0},
        {"level 1", with({kIN_DATE_1}), {true, false, false, false, false}, 1},
        {"level 2", with({kIN_DATE_1, kPOZIC, kD_POZIC}), {true, true, false, false, false}, 2},
        {"level 3", with({kIN_DATE_1, kPOZIC, kD_POZIC, kMOV_FLAG}), {true, true, true, false, false}, 3},
        {"level 4", with({kIN_DATE_1, kPOZIC, kD_POZIC, kMOV_FLAG, kINE_F}), {true, true, true, true, false}, 4},
        {"MOV_FLAG without POZIC", with({kIN_DATE_1, kMOV_FLAG}), {true, false, false, false, false}, 1},
        {"POZIC without D_POZIC", with({kIN_DATE_1, kPOZIC, kMOV_FLAG, kINE_F}), {true, false, false, false, false}, 1},
        {"everything but IN_DATE_1", with({kPOZIC, kD_POZIC, kMOV_FLAG, kINE_F}), {}, 0},
        {"INE_F without MOV_FLAG", with({kIN_DATE_1, kPOZIC, kD_POZIC, kINE_F}), {true, true, false, false, false}, 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The engine makes the table directly, not through CreateCatalogue, so only the case's
        // columns exist.
        dbase::DbfTable::Create(dir.Path() / "main.dbf", ColumnsNamed(c.columns));
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        const SchemaFlags flags = DetectSchemaLevel(query);
        EXPECT_EQ(flags.HasInsertDate, c.flags.HasInsertDate) << c.name;
        EXPECT_EQ(flags.HasLending, c.flags.HasLending) << c.name;
        EXPECT_EQ(flags.HasMovieFlags, c.flags.HasMovieFlags) << c.name;
        EXPECT_EQ(flags.HasOtherFlag, c.flags.HasOtherFlag) << c.name;
        EXPECT_FALSE(flags.HasLentMedia) << c.name;
        EXPECT_EQ(flags.Level(), c.level) << c.name;
    }
}

TEST(Catalogue, StartupBackupsCopyThePairAndOverwriteOldCopies) {
    TempDir dir;
    MakeCatalogue(dir.Path(), {{"A", "", {"\\x,----,1.1.2000,0"}}});
    // Stale backups must be replaced whole.
    WriteFileBytes(dir.Path() / "BACKUP_main.dbf", "old");
    WriteFileBytes(dir.Path() / "BACKUP_main.dbt", "old");
    ASSERT_TRUE(MakeStartupBackups(dir.Path()));
    EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbf"), ReadFileBytes(dir.Path() / "main.dbf"));
    EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbt"), ReadFileBytes(dir.Path() / "main.dbt"));
}

TEST(Catalogue, StartupBackupsFindUpperCaseNamesAndKeepOldCopiesWhenThePairIsIncomplete) {
    TempDir dir;
    MakeCatalogue(dir.Path(), {{"A", "", {}}});
    // The pair is found in any letter case, yet the copies keep the names BACKUP_main.dbf and
    // BACKUP_main.dbt.
    std::filesystem::rename(dir.Path() / "main.dbf", dir.Path() / "MAIN.DBF");
    std::filesystem::rename(dir.Path() / "main.dbt", dir.Path() / "Main.Dbt");
    EXPECT_TRUE(MakeStartupBackups(dir.Path()));
    EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbf"), ReadFileBytes(dir.Path() / "MAIN.DBF"));

    WriteFileBytes(dir.Path() / "BACKUP_main.dbf", "old dbf");
    WriteFileBytes(dir.Path() / "BACKUP_main.dbt", "old dbt");
    std::filesystem::remove(dir.Path() / "Main.Dbt");
    // With the memo gone, no copy is made and neither old backup is touched. A folder that does
    // not exist also gives false.
    EXPECT_FALSE(MakeStartupBackups(dir.Path()));
    EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbf"), "old dbf");
    EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbt"), "old dbt");
    EXPECT_FALSE(MakeStartupBackups(dir.Path() / "missing"));
}

// The header count (bytes 4..7) of a .dbf, patched in place.
void SetHeaderCount(const std::filesystem::path& dbf, uint32_t count) {
    std::string bytes = ReadFileBytes(dbf);
    // The count is little endian: a count of 2 writes bytes 02 00 00 00 at offsets 4 to 7.
    for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
    WriteFileBytes(dbf, bytes);
}

TEST(Catalogue, StartupBackupsAreNotTakenFromACatalogueThatDoesNotOpenCleanly) {
    struct Case {
        const char* damage;
        std::function<void(const std::filesystem::path& dir)> apply;
        bool backedUp;
    };
    const auto cut = [](const std::filesystem::path& file, uintmax_t size) { std::filesystem::resize_file(file, size); };
    // Each catalogue below holds three discs. A count of 1 is two behind, 9 is beyond the records,
    // and 2 is the one short count that a crashed append leaves.
    const std::vector<Case> cases = {
        {"main.dbf cut to 100 bytes", [&](auto& dir) { cut(dir / "main.dbf", 100); }, false},
        {"main.dbf cut inside its records",
         [&](auto& dir) { cut(dir / "main.dbf", std::filesystem::file_size(dir / "main.dbf") - 300); }, false},
        {"a count two behind the records", [](auto& dir) { SetHeaderCount(dir / "main.dbf", 1); }, false},
        {"a count beyond the records", [](auto& dir) { SetHeaderCount(dir / "main.dbf", 9); }, false},
        {"main.dbf not a table", [](auto& dir) { WriteFileBytes(dir / "main.dbf", std::string(600, 'x')); }, false},
        {"main.dbt missing", [](auto& dir) { std::filesystem::remove(dir / "main.dbt"); }, false},
        // An append ends by writing the count: a crash just before leaves one
        // record not yet counted, which every open accepts.
        {"one record not yet counted", [](auto& dir) { SetHeaderCount(dir / "main.dbf", 2); }, true},
        {"undamaged", [](auto&) {}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MakeCatalogue(dir.Path(), {{"A", "", {"\\a,----,1.1.2000,0"}}, {"B", "", {}}, {"C", "", {}}});
        WriteFileBytes(dir.Path() / "BACKUP_main.dbf", "good old dbf");
        WriteFileBytes(dir.Path() / "BACKUP_main.dbt", "good old dbt");
        c.apply(dir.Path());
        EXPECT_EQ(MakeStartupBackups(dir.Path()), c.backedUp) << c.damage;
        if (c.backedUp) {
            EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbf"), ReadFileBytes(dir.Path() / "main.dbf")) << c.damage;
            EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbt"), ReadFileBytes(dir.Path() / "main.dbt")) << c.damage;
        } else {
            EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbf"), "good old dbf") << c.damage;
            EXPECT_EQ(ReadFileBytes(dir.Path() / "BACKUP_main.dbt"), "good old dbt") << c.damage;
        }
        // In every case the temporary copy must be gone once MakeStartupBackups returns.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "BACKUP_main.dbf.tmp")) << c.damage;
    }
}

// Needs /usr/bin/python3 with the dbfread package. The script prints the field names, then chosen
// values of each record.
TEST(Catalogue, CatalogueCreatedHereReadsInAnotherDbaseReader) {
    TempDir dir;
    // The disc name ends in a byte outside ASCII, mp3 is true, and the insert date is the Disc
    // default.
    MakeCatalogue(dir.Path(), {{"DISK\x9A", "note", {"\\a,A---,1.1.2001,1"}, true}});
    const std::string script = dir.Path().string() + "/read.py";
    WriteFileBytes(script,
                   "import sys, dbfread\n"
                   "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
                   "print(','.join(t.field_names))\n"
                   "for r in t:\n"
                   "    print(r['PORADIE'], r['NAZOV_CD'], r['CONT_MP3'], repr(r['SUBORY']), r['IN_DATE_1'])\n");
    const std::string out = dir.Path().string() + "/out.txt";
    // Python's standard error goes to the same file, so a failing run shows it in the assertion
    // message.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + (dir.Path() / "main.dbf").string() + "' > '" +
                                out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(out);
    // Field names come in schema order, then one row. The row holds the name's last byte decoded
    // as cp1250 and printed as UTF-8, the memo line stored with CR LF after it, and the date
    // 2003-03-05.
    EXPECT_EQ(ReadFileBytes(out),
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\n"
              "1 DISK\xC5\xA1 True '\\\\a,A---,1.1.2001,1\\r\\n' 2003-03-05\n");
}

}  // namespace
