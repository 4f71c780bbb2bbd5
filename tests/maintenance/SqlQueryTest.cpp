// SQL commands over the catalogue: what rows they give, that their rows stay
// the records of main.dbf, and that nothing but a single read-only SELECT
// runs.
#include "dbase/SqlQuery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../catalogue/CatalogueFixture.h"
#include "catalogue/ResultSet.h"
#include "dbase/SqlText.h"
#include "maintenance/SqlCommand.h"
#include "maintenance/TextExport.h"
#include "ScriptedProgress.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Numbers = std::vector<int64_t>;
using Strings = std::vector<std::string>;

// Builds a Disc from UTF-8 text. The name, the note and each file line are converted to
// Windows-1250 before they are stored, and the Disc fields after the insertion date keep their
// defaults.
Disc SlovakDisc(const char* name, const char* note, Strings files, bool mp3, dbase::DbfDate inserted) {
    Disc disc{Utf8ToCp1250(name), Utf8ToCp1250(note), {}, mp3, inserted};
    for (const std::string& line : files) disc.files.push_back(Utf8ToCp1250(line));
    return disc;
}

// Eight discs with Slovak names; PORADIE is 1..8 in this order.
std::vector<Disc> SlovakDiscs() {
    // The order here fixes PORADIE 1..8. The cases below treat SUBOROV_CD as the count of file
    // lines, 2, 1, 0, 3, 1, 0, 0, 0, which sums to 7. Discs 5 and 8 have no IN_DATE_1, and discs 1
    // and 6 share 2003-03-05.
    return {
        SlovakDisc("Ľudovky", "zbierka piesní", {"\\Music\\Lúčka.mp3,A---,5.3.2003,4711", "\\Music,----,5.3.2003,0"},
                   true, {2003, 3, 5}),
        SlovakDisc("Beatles", "remaster Beatles", {"\\ABBEY.ISO,A---,1.1.2001,700"}, false, {2001, 7, 12}),
        SlovakDisc("Čerešne", "film", {}, false, {2010, 1, 2}),
        SlovakDisc("ľudové tance", "", {"\\x.txt,A---,1.1.2005,1", "\\y.iso,A---,1.1.2005,2", "\\z,----,1.1.2005,0"},
                   false, {2005, 6, 30}),
        SlovakDisc("Hrad", "", {"\\hrad.jpg,A---,1.1.2004,5"}, false, {}),
        SlovakDisc("Chata", "chalupa", {}, false, {2003, 3, 5}),
        SlovakDisc("Zlato", "", {}, false, {1999, 12, 31}),
        SlovakDisc("Cesta", "", {}, false, {}),
    };
}

// SetUp writes the eight discs into a new temporary folder before every test, so a test that edits
// or deletes records leaves nothing behind for the next one.
class SqlQueryTest : public ::testing::Test {
protected:
    // MakeCatalogue writes main.dbf and its memo file main.dbt; the tests read both files back
    // byte for byte to prove that nothing was written.
    void SetUp() override { MakeCatalogue(m_dir.Path(), SlovakDiscs()); }

    std::filesystem::path Dbf() const { return m_dir / "main.dbf"; }
    std::filesystem::path Dbt() const { return m_dir / "main.dbt"; }

    // The folder and the command must be set before Open runs. The command is converted from UTF-8
    // to Windows-1250, the code page the ResultSet works in. Open throws Failure when the command
    // is refused, which RefusedCommandsChangeNothingAndReachNoFile relies on.
    void Open(ResultSet& query, const std::string& utf8Sql) {
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(Utf8ToCp1250(utf8Sql));
        query.Open();
    }

    // Walks from First to Eof and collects PORADIE, so the result lists the rows in the command's
    // order. The cursor is left at Eof.
    static Numbers Poradie(ResultSet& query) {
        Numbers numbers;
        for (query.First(); !query.Eof(); query.Next()) numbers.push_back(query.GetInteger(kPORADIE));
        return numbers;
    }

    TempDir m_dir;
};

// A command whose rows are records of main.dbf gives an editable set with exactly the table's
// eleven columns. For example, order by NAZOV_CD gives Beatles, Cesta, Čerešne, Hrad, Chata,
// ľudové tance, Ľudovky, Zlato, which is PORADIE 2, 8, 3, 5, 6, 4, 1, 7. With desc limit 3 it
// gives 7, 1, 4. For order by IN_DATE_1 desc, the undated 5 and 8 come last, because SQLite sorts
// NULL lowest.
TEST_F(SqlQueryTest, CommandsWhoseRowsAreRecordsGiveThemInTheCommandsOrder) {
    const struct {
        const char* sql;
        Numbers poradie;
    } cases[] = {
        {"select * from main.dbf", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"SELECT * FROM MAIN.DBF;", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"select * from \"main.dbf\" -- the whole table\n", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"select * from main where PORADIE > 6", {7, 8}},
        // LIKE and the case functions know the Slovak letters in both cases.
        {"select * from main.dbf where NAZOV_CD like '%ľud%'", {1, 4}},
        {"select * from main.dbf where NAZOV_CD like '%ĽUD%'", {1, 4}},
        {"select * from main.dbf where upper(NAZOV_CD) = 'ČEREŠNE'", {3}},
        {"select * from main.dbf where lower(NAZOV_CD) like 'čer%'", {3}},
        {"select * from main.dbf where NAZOV_CD like 'c%'", {6, 8}},
        {"select * from main.dbf where NAZOV_CD = 'chata'", {}},  // = stays exact
        // The Slovak alphabet: c < č < ... < h < ch, the accents beside
        // their letter, small before capital.
        {"select * from main.dbf order by NAZOV_CD", {2, 8, 3, 5, 6, 4, 1, 7}},
        {"select * from main.dbf order by NAZOV_CD desc limit 3", {7, 1, 4}},
        // Dates as 'YYYY-MM-DD', an empty date is NULL.
        {"select * from main.dbf order by IN_DATE_1 desc, PORADIE", {3, 4, 1, 6, 2, 7, 5, 8}},
        {"select * from main.dbf where IN_DATE_1 >= '2003-01-01' and IN_DATE_1 < '2006-01-01'", {1, 4, 6}},
        {"select * from main.dbf where IN_DATE_1 is null", {5, 8}},
        // Numbers and logicals.
        {"select * from main.dbf where SUBOROV_CD >= 2 and not CONT_MP3", {4}},
        {"select * from main.dbf where CONT_MP3 = 1 and D_POZIC is null", {1}},
        {"select * from main.dbf order by SUBOROV_CD desc, NAZOV_CD limit 3", {4, 1, 2}},
        // Memo conditions.
        {"select * from main.dbf where SUBORY like '%.iso%'", {2, 4}},
        {"select * from main.dbf where SUBORY like '%LÚČKA%'", {1}},
        {"select * from main.dbf where POZNAMKA like '%beatles%' or POZNAMKA = 'film'", {2, 3}},
        // A join or a subquery that still gives records of the table.
        {"select a.* from main.dbf a where exists (select 1 from main b where b.IN_DATE_1 = a.IN_DATE_1 and "
         "b.PORADIE <> a.PORADIE)",
         {1, 6}},
        {"with old as (select * from main where IN_DATE_1 < '2004-01-01') select * from old order by PORADIE desc",
         {7, 6, 2, 1}},
    };
    // Each case gets a new ResultSet. ASSERT_NO_THROW ends the whole test at the first command
    // that fails to open.
    for (const auto& c : cases) {
        ResultSet query;
        ASSERT_NO_THROW(Open(query, c.sql)) << c.sql;
        EXPECT_FALSE(query.IsReadOnly()) << c.sql;
        EXPECT_EQ(query.Columns().size(), 11u) << c.sql;
        EXPECT_EQ(Poradie(query), c.poradie) << c.sql;
    }
}

// The same LIKE is run in two ways: on the bare column and on a wrapped expression. With the bare
// column, likesTaken counts 1, which shows that the table answered it. With the wrapped expression
// the count is 0 and SQLite's like() decides. Both must give the same PORADIE list.
TEST_F(SqlQueryTest, TheTablesOwnLikeGivesTheRowsThatSQLitesWould) {
    // COL LIKE 'p' is tested by the table on the stored bytes; (COL || '')
    // LIKE 'p' is not a column, so SQLite calls the like() function.
    const char* patterns[] = {"%ľud%", "%ĽUD%", "ľud%", "%É", "_eatles", "%.ISO%", "%\\MUSIC\\%", "%a%e%",
                              "%", "", "Hrad", "hrad", "%,%", "%%film%%", "%ô%", "%Ω%", "%1.1.2005%"};
    // 3 columns × 17 patterns, 51 comparisons in all. The patterns cover an empty pattern, a lone
    // %, doubled %, a case change, a Slovak letter and a letter outside the code page.
    for (const char* column : {"NAZOV_CD", "POZNAMKA", "SUBORY"}) {
        for (const char* pattern : patterns) {
            // Runs one command and returns column 0 as strings. It also checks which side
            // evaluated the LIKE, through stats.likesTaken.
            const auto rows = [&](const std::string& left) {
                const dbase::SqlResult result = dbase::RunSqlCommand(
                    m_dir.Path(), "select PORADIE from main where " + left + " like '" + pattern + "'");
                EXPECT_EQ(result.stats.likesTaken, left == column ? 1u : 0u) << left;
                Strings values;
                for (size_t row = 0; row < result.values->RowCount(); ++row)
                    values.push_back(*result.values->Cell(row, 0));
                return values;
            };
            EXPECT_EQ(rows(column), rows(std::string("(") + column + " || '')")) << column << " like " << pattern;
        }
    }
    // LIKE NULL yields NULL, and WHERE drops every row, so no record index comes back.
    const dbase::SqlResult none = dbase::RunSqlCommand(m_dir.Path(), "select * from main where NAZOV_CD like NULL");
    EXPECT_TRUE(none.rows.empty());
}

// Commands that compute, join or aggregate give values, not records. The set is read-only, has no
// Table, and its column names are the ones SQLite reports, such as "sum(SUBOROV_CD)". Expected
// cells are written in UTF-8 and compared after conversion.
TEST_F(SqlQueryTest, JoinsAggregatesAndComputedColumnsGiveReadOnlyValues) {
    const struct {
        const char* sql;
        Strings columns;
        std::vector<Strings> rows;  // UTF-8
    } cases[] = {
        {"select count(*) as POCET, sum(SUBOROV_CD) from main.dbf", {"POCET", "sum(SUBOROV_CD)"}, {{"8", "7"}}},
        {"select NAZOV_CD, SUBOROV_CD * 2 as DVA from main where PORADIE < 3 order by PORADIE",
         {"NAZOV_CD", "DVA"},
         {{"Ľudovky", "4"}, {"Beatles", "2"}}},
        {"select a.NAZOV_CD, b.NAZOV_CD from main.dbf a join main.dbf b on a.IN_DATE_1 = b.IN_DATE_1 and "
         "a.PORADIE < b.PORADIE",
         {"NAZOV_CD", "NAZOV_CD"},
         {{"Ľudovky", "Chata"}}},
        {"select upper(NAZOV_CD), IN_DATE_1, CONT_MP3, D_POZIC from main where PORADIE in (1, 5)",
         {"upper(NAZOV_CD)", "IN_DATE_1", "CONT_MP3", "D_POZIC"},
         // Table columns taken unchanged look as in the table's own rows.
         {{"ĽUDOVKY", "5.3.2003", "True", ""}, {"HRAD", "", "False", ""}}},
        {"select PORADIE, NAZOV_CD from main where PORADIE = 3", {"PORADIE", "NAZOV_CD"}, {{"3", "Čerešne"}}},
        {"select * from main where 0", {}, {}},
    };
    for (const auto& c : cases) {
        ResultSet query;
        ASSERT_NO_THROW(Open(query, c.sql)) << c.sql;
        // An empty column list marks the "where 0" case. It selects *, so its zero rows still
        // count as records and remain editable.
        if (c.columns.empty()) {
            // Records that happen to be none are still records.
            EXPECT_FALSE(query.IsReadOnly());
            EXPECT_EQ(query.RecordCount(), 0);
            continue;
        }
        EXPECT_TRUE(query.IsReadOnly()) << c.sql;
        // A read-only value set is tied to no table, so Table() gives nullptr.
        EXPECT_EQ(query.Table(), nullptr);
        Strings columns;
        for (const auto& column : query.Columns()) columns.push_back(Cp1250ToUtf8(column.name));
        EXPECT_EQ(columns, c.columns) << c.sql;
        std::vector<Strings> rows;
        // GetTextAt reads by row and column index without moving the cursor. Per the expectations,
        // dates show as "5.3.2003" and logicals as "True" or "False", as in the table's own rows.
        for (int row = 0; row < query.RecordCount(); ++row) {
            Strings cells;
            for (int column = 0; column < int(columns.size()); ++column)
                cells.push_back(Cp1250ToUtf8(query.GetTextAt(row, column)));
            rows.push_back(cells);
        }
        EXPECT_EQ(rows, c.rows) << c.sql;
    }
}

// Read-only rows answer the same getters as records, but every change throws. The rows are
// Beatles, Cesta and Čerešne. The memo column shows "(MEMO)" when it holds lines and "(memo)" when
// it is empty.
TEST_F(SqlQueryTest, ReadOnlyRowsReadLikeRecordsButCannotBeChanged) {
    const std::string dbf = ReadFileBytes(Dbf()), dbt = ReadFileBytes(Dbt());
    ResultSet query;
    Open(query, "select NAZOV_CD, SUBORY, IN_DATE_1, CONT_MP3, SUBOROV_CD from main order by NAZOV_CD limit 3");
    ASSERT_TRUE(query.IsReadOnly());
    // The SUBORY column keeps the Memo type even though it came back as a value.
    EXPECT_EQ(query.Columns()[1].type, dbase::FieldType::Memo);  // a memo still shows as one
    EXPECT_EQ(query.GetTextAt(0, 1), "(MEMO)");
    EXPECT_EQ(query.GetTextAt(1, 1), "(memo)");  // Cesta has no files
    EXPECT_EQ(query.GetMemoLines(kSUBORY), Strings{"\\ABBEY.ISO,A---,1.1.2001,700"});
    // After Open the cursor stands on the first row, Beatles, which is why its date and file line
    // are read here.
    EXPECT_EQ(query.GetDate(kIN_DATE_1), (dbase::DbfDate{2001, 7, 12}));
    EXPECT_EQ(query.GetText(kIN_DATE_1), "12.7.2001");
    // GetWholeTextAt gives the raw value: an ISO date, and memo lines ending in CRLF.
    EXPECT_EQ(query.GetWholeTextAt(0, 2), "2001-07-12");
    EXPECT_EQ(query.GetWholeTextAt(0, 1), "\\ABBEY.ISO,A---,1.1.2001,700\r\n");
    EXPECT_FALSE(query.GetBool(kCONT_MP3));
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 1);
    EXPECT_TRUE(query.Locate(kNAZOV_CD, Utf8ToCp1250("Čerešne")));
    // Position is 1-based. Čerešne is the third row of the sorted three, so it gives 3.
    EXPECT_EQ(query.Position(), 3);
    EXPECT_TRUE(query.GetDate(kIN_DATE_1) == (dbase::DbfDate{2010, 1, 2}));
    // PORADIE was not selected, so reading it is a Failure, not an empty value.
    EXPECT_THROW(query.GetText(kPORADIE), Failure);  // not among the command's columns

    // Edit, the setters, Insert and Delete all throw. The state check after them shows that a
    // refused call leaves the set in Browse, not half-way into editing.
    EXPECT_THROW(query.Edit(), Failure);
    EXPECT_THROW(query.SetText(kNAZOV_CD, "x"), Failure);
    EXPECT_THROW(query.SetMemoLines(kSUBORY, {"x"}), Failure);
    EXPECT_THROW(query.Insert(), Failure);
    EXPECT_THROW(query.Delete(), Failure);
    EXPECT_EQ(query.State(), ResultSetState::Browse);
    EXPECT_EQ(query.RecordCount(), 3);
    // The byte comparison after Close shows that the refused calls reached neither file.
    query.Close();
    EXPECT_EQ(ReadFileBytes(Dbf()), dbf);
    EXPECT_EQ(ReadFileBytes(Dbt()), dbt);
}

// PORADIE < 3 gives records 1 and 2, and PORADIE < 2 adds record 1 again, so 3 rows. A record that
// appears twice cannot stand for a single row, so the set is read-only. The hidden _RECNO column
// becomes visible as a twelfth column.
TEST_F(SqlQueryTest, ARecordThatComesTwiceMakesTheRowsReadOnly) {
    ResultSet query;
    Open(query, "select * from main.dbf where PORADIE < 3 union all select * from main.dbf where PORADIE < 2");
    EXPECT_TRUE(query.IsReadOnly());
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.Columns().size(), 12u);  // the eleven and _RECNO
    EXPECT_EQ(query.Columns().back().name, "_RECNO");
}

TEST_F(SqlQueryTest, EditingARecordOfASortedResultChangesThatRecordAndNoOther) {
    // Reads every stored record's raw bytes through a shared open of main.dbf. A change to one
    // record therefore shows as a byte difference at exactly that index.
    auto records = [&] {
        std::vector<std::string> bytes;
        auto table = dbase::DbfTable::Open(Dbf(), dbase::OpenMode::Shared);
        for (uint32_t i = 0; i < table->RecordCount(); ++i) bytes.push_back(table->Read(i).Bytes());
        return bytes;
    };
    const std::vector<std::string> before = records();
    ResultSet query;
    Open(query, "select * from main.dbf order by NAZOV_CD");
    // MoveTo is 1-based. The fifth row of the sorted order is Chata, which is file record index 5,
    // PORADIE 6.
    query.MoveTo(5);  // Chata, the sixth record
    ASSERT_EQ(query.GetText(kNAZOV_CD), "Chata");
    query.SetText(kPOZNAMKA, Utf8ToCp1250("drevenica"));
    query.SetMemoLines(kSUBORY, {"\\nova.txt,A---,1.1.2020,3"});
    // Moving on posts the pending edit. The cursor then stands on the sixth sorted row, ľudové
    // tance.
    query.Next();  // posts
    EXPECT_EQ(query.GetText(kNAZOV_CD), Utf8ToCp1250("ľudové tance"));
    query.MoveTo(5);
    EXPECT_EQ(query.GetText(kPOZNAMKA), "drevenica");

    const std::vector<std::string> after = records();
    ASSERT_EQ(after.size(), before.size());
    // Only index 5, Chata's record, may differ. Identical bytes everywhere else show that the
    // sorted position was mapped back to the right record.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i == 5)
            EXPECT_NE(after[i], before[i]);
        else
            EXPECT_EQ(after[i], before[i]) << "record " << i;
    }
    // A new ResultSet on the file sees both the note and the memo lines, so the edit reached the
    // disk.
    ResultSet whole;
    Open(whole, "select * from main.dbf where PORADIE = 6");
    EXPECT_EQ(whole.GetText(kPOZNAMKA), "drevenica");
    EXPECT_EQ(whole.GetMemoLines(kSUBORY), Strings{"\\nova.txt,A---,1.1.2020,3"});

    // Deleting through the sorted set marks that record, too.
    query.MoveTo(1);  // Beatles, the second record
    query.Delete();
    EXPECT_EQ(query.GetText(kNAZOV_CD), "Cesta");
    ResultSet rest;
    Open(rest, "select * from main.dbf");
    EXPECT_EQ(Poradie(rest), (Numbers{1, 3, 4, 5, 6, 7, 8}));
}

// Each refused command must fail with a message that starts with "SQL: " and holds the given
// fragment. main.dbf, main.dbt and the folder listing must stay as they were. outside.db must
// never appear.
TEST_F(SqlQueryTest, RefusedCommandsChangeNothingAndReachNoFile) {
    const std::filesystem::path outside = m_dir / "outside.db";
    // ATTACH and VACUUM INTO name a file inside the temporary folder, so a file that got created
    // would show both in the listing and in the final exists check.
    const std::string attach = "attach database '" + outside.string() + "' as x";
    const std::string vacuumInto = "vacuum into '" + outside.string() + "'";
    const struct {
        std::string sql;
        const char* message;  // a fragment of the failure
    } cases[] = {
        {"delete from main.dbf", "may not be modified"},
        {"delete from main.dbf where PORADIE = 1", "may not be modified"},
        {"update main.dbf set NAZOV_CD = 'x'", "may not be modified"},
        {"insert into main.dbf (PORADIE) values (9)", "not authorized (INSERT)"},
        {"replace into main (PORADIE) values (1)", "not authorized (INSERT)"},
        {"drop table main", "not authorized (CREATE or DROP)"},
        {"create table t(a)", "not authorized (CREATE or DROP)"},
        {"create temp table t as select * from main", "not authorized (CREATE or DROP)"},
        {attach, "not authorized (ATTACH)"},
        {"pragma writable_schema = 1", "not authorized (PRAGMA writable_schema)"},
        {"pragma query_only = 0", "PRAGMA query_only"},
        {"select load_extension('libm.so')", "not authorized to use function: load_extension"},
        {"select fts3_tokenizer('simple')", "function: fts3_tokenizer"},  // or no such function without FTS3
        {"begin", "not authorized (a transaction)"},
        {"vacuum", "only a single SELECT"},
        {vacuumInto, "only a single SELECT"},
        {"explain select * from main", "only a single SELECT"},
        {"select * from main.dbf; delete from main.dbf", "only one statement"},
        {"select 1; select 2", "only one statement"},
        {"with x as (select 1) delete from main", "may not be modified"},
        {"", "the command is empty"},
        {"  ;  -- nothing\n", "the command is empty"},
        {"select * form main.dbf", "syntax error"},
        {"select * from BACKUP_main.dbf", "no such table: BACKUP_main.dbf"},
        {"select NAZOV from main", "no such column: NAZOV"},
    };
    const std::string dbf = ReadFileBytes(Dbf()), dbt = ReadFileBytes(Dbt());
    // The folder listing is sorted so that two snapshots compare equal whatever order
    // directory_iterator yields.
    const auto files = [&] {
        Strings names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const Strings filesBefore = files();
    for (const auto& c : cases) {
        ResultSet query;
        // If Open returns normally, ADD_FAILURE records the case and the loop goes on to the
        // remaining commands.
        try {
            Open(query, c.sql);
            ADD_FAILURE() << "ran: " << c.sql;
        } catch (const Failure& failure) {
            const std::string text = failure.what();
            // rfind with position 0 matches only at the start, so this checks the "SQL: " prefix.
            EXPECT_EQ(text.rfind("SQL: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.sql << " -> " << text;
        }
        // A failed Open must leave the set closed, not open on partial rows.
        EXPECT_FALSE(query.IsOpen());
        EXPECT_EQ(ReadFileBytes(Dbf()), dbf) << c.sql;
        EXPECT_EQ(ReadFileBytes(Dbt()), dbt) << c.sql;
        EXPECT_EQ(files(), filesBefore) << c.sql;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
}

// With main.dbt cut to 512 bytes, a memo read fails. So memosRead = 0 together with success proves
// that conditions and ordering on NAZOV_CD, and a plain select *, read no memo. A null values
// pointer shows that these commands gave records, and recordsRead > 0 that the table was scanned.
TEST_F(SqlQueryTest, AConditionOnTheNameReadsNoMemo) {
    // A memo file cut back to its header: any memo read fails.
    const std::string dbt = ReadFileBytes(Dbt());
    WriteFileBytes(Dbt(), dbt.substr(0, 512));
    for (const char* sql : {"select * from main.dbf where NAZOV_CD like '%ľud%'",
                            "select * from main.dbf order by NAZOV_CD", "select * from main.dbf"}) {
        const dbase::SqlResult result = dbase::RunSqlCommand(m_dir.Path(), sql);
        EXPECT_EQ(result.values, nullptr) << sql;
        EXPECT_EQ(result.stats.memosRead, 0u) << sql;
        EXPECT_GT(result.stats.recordsRead, 0u) << sql;
    }
    try {
        // Only the SUBORY condition needs memo text. It must fail, and the failure must name
        // main.dbt.
        dbase::RunSqlCommand(m_dir.Path(), "select * from main.dbf where SUBORY like '%.iso%'");
        ADD_FAILURE() << "the memo condition read no memo";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("main.dbt"), std::string::npos) << failure.what();
    }
}

// Shows the SQLite type each column reaches the engine as. Record 1 has CONT_MP3 1 and a dated
// IN_DATE_1. Record 5 has 0 and a NULL date. D_POZIC is NULL in both. _RECNO gives 1 and 5, the
// same as PORADIE for these rows.
TEST_F(SqlQueryTest, ValuesHaveSQLitesNaturalTypes) {
    const dbase::SqlResult result = dbase::RunSqlCommand(
        m_dir.Path(),
        "select typeof(PORADIE), typeof(NAZOV_CD), typeof(CONT_MP3), typeof(SUBORY), typeof(IN_DATE_1), "
        "typeof(POZIC), typeof(D_POZIC), typeof(_RECNO), CONT_MP3, _RECNO from main where PORADIE in (1, 5)");
    ASSERT_NE(result.values, nullptr);
    ASSERT_EQ(result.values->RowCount(), 2u);
    const Strings first = {"integer", "text", "integer", "text", "text", "text", "null", "integer", "1", "1"};
    const Strings fifth = {"integer", "text", "integer", "text", "null", "text", "null", "integer", "0", "5"};
    for (size_t column = 0; column < first.size(); ++column) {
        // value_or("NULL") turns a NULL cell (nullopt) into a string that can be compared with the
        // expected list.
        EXPECT_EQ(result.values->Cell(0, column).value_or("NULL"), first[column]) << column;
        EXPECT_EQ(result.values->Cell(1, column).value_or("NULL"), fifth[column]) << column;
    }
}

// Builds a four-field table and overwrites its records with bytes the engine's setters would
// refuse. The SQL layer must map them: blank becomes NULL, decimals become real, and unreadable
// numbers or dates keep their stored text.
TEST(SqlTableTypes, DecimalsAreRealsBlankIsNullAndDamagedValuesKeepTheirText) {
    TempDir dir;
    using dbase::FieldType;
    dbase::DbfTable::Create(dir / "main.dbf", {{"CENA", FieldType::Numeric, 8, 2},
                                                {"KUSOV", FieldType::Numeric, 5, 0},
                                                {"OK", FieldType::Logical, 1, 0},
                                                {"DATUM", FieldType::Date, 8, 0}});
    // Records written byte for byte, the way a file of another program (or a
    // damaged one) may hold them: the engine's own setters refuse such values.
    const auto record = [](std::string cena, std::string kusov, std::string ok, std::string datum) {
        // Each record is one leading byte, the dBase deletion flag (a space means not deleted),
        // followed by fields padded to 8, 5, 1 and 8 characters. That makes 1 + 22 = 23 bytes.
        // Numbers are right-aligned with spaces, as dBase stores them.
        return " " + std::string(8 - cena.size(), ' ') + cena + std::string(5 - kusov.size(), ' ') + kusov + ok +
               (datum + "        ").substr(0, 8);
    };
    const Strings records = {record("12.50", "3", "T", "20240229"), record("", "", "?", ""),
                             record("1x", "ab", "N", "2024AB01")};
    {
        // Appends three blank records so the file has room for the replacements. The block ends
        // the table object before the raw file is read and rewritten.
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        for (size_t i = 0; i < records.size(); ++i) {
            dbase::DbfRecord blank = table->NewRecord();
            table->Append(blank);
        }
    }
    std::string file = ReadFileBytes(dir / "main.dbf");
    // Bytes 8 and 9 of a dBase header hold, little-endian, the header length where the records
    // begin. Record i starts at headerLength + i × 23.
    const size_t headerLength = size_t(uint8_t(file[8])) | size_t(uint8_t(file[9])) << 8;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 23u);
        file.replace(headerLength + i * 23, 23, records[i]);
    }
    WriteFileBytes(dir / "main.dbf", file);

    // Expected per row: "12.50" becomes the real 12.5, "T" becomes 1 and "20240229" becomes
    // 2024-02-29. Blank fields and "?" become NULL. "1x" and "ab" stay as text, "N" gives 0, and
    // "2024AB01" stays as stored.
    const dbase::SqlResult result = dbase::RunSqlCommand(
        dir.Path(), "select CENA, typeof(CENA), KUSOV, typeof(KUSOV), OK, DATUM from main.dbf");
    ASSERT_NE(result.values, nullptr);
    using Cell = std::optional<std::string>;
    const std::vector<std::vector<Cell>> expected = {
        {"12.5", "real", "3", "integer", "1", "2024-02-29"},
        {std::nullopt, "null", std::nullopt, "null", std::nullopt, std::nullopt},
        {"1x", "text", "ab", "text", "0", "2024AB01"},
    };
    ASSERT_EQ(result.values->RowCount(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row)
        for (size_t column = 0; column < expected[row].size(); ++column)
            EXPECT_EQ(result.values->Cell(row, column), expected[row][column]) << row << "," << column;
}

// maxValueRows caps only rows held as values. "select 1 from main" holds 8 rows, within 10. The
// cross join holds 8 × 8 = 64, so it throws the exact message. select * gives records, which are
// not held as values, so the cap does not apply.
TEST_F(SqlQueryTest, ValuesBeyondTheLimitFailInsteadOfFillingTheMemory) {
    dbase::SqlLimits limits;
    limits.maxValueRows = 10;
    EXPECT_NO_THROW(dbase::RunSqlCommand(m_dir.Path(), "select 1 from main", limits));
    try {
        dbase::RunSqlCommand(m_dir.Path(), "select a.NAZOV_CD from main a, main b", limits);
        ADD_FAILURE() << "64 rows held";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "SQL: the command gives more than 10 rows");
    }
    // Records are not held as values: any number of them maps.
    EXPECT_NO_THROW(dbase::RunSqlCommand(m_dir.Path(), "select * from main", limits));
}

// A watch ends a command that would run for ever (it reads no record, so
// only SQLite's own steps can notice); a watch that lets it go changes
// nothing.
TEST_F(SqlQueryTest, AWatchEndsACommandThatWouldRunForEver) {
    // This recursive CTE has no bound and reads no record, so only the watch called during
    // SQLite's steps can end it.
    const char* runaway = "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";
    int calls = 0;
    try {
        // The watch returns true on its third call. RunSqlCommand must then throw SqlInterrupted,
        // and calls staying at 3 shows that it stopped calling the watch afterwards.
        dbase::RunSqlCommand(m_dir.Path(), runaway, {}, [&](const dbase::SqlTableStats&) { return ++calls == 3; });
        ADD_FAILURE() << "the command ended on its own";
    } catch (const dbase::SqlInterrupted& interrupted) {
        EXPECT_STREQ(interrupted.what(), "SQL: interrupted");
    }
    EXPECT_EQ(calls, 3);

    // A watch that fails stops the command as well.
    EXPECT_THROW(dbase::RunSqlCommand(m_dir.Path(), runaway, {},
                                      [](const dbase::SqlTableStats&) -> bool { throw Failure("watch"); }),
                 dbase::SqlInterrupted);

    // A watch that always returns false lets the command finish. rows holds 0-based record indices
    // in sort order: ľudové tance is index 3 and Ľudovky is index 0.
    const dbase::SqlResult watched = dbase::RunSqlCommand(
        m_dir.Path(), "select * from main where NAZOV_CD like '%ľud%' order by NAZOV_CD", {},
        [](const dbase::SqlTableStats&) { return false; });
    EXPECT_EQ(watched.rows, (std::vector<uint32_t>{3, 0}));
}

// The stored command under a progress: counted, stopped by Stop!, and its
// rows standing on their first one afterwards, wherever the catalogue stood.
TEST_F(SqlQueryTest, AStoredCommandRunsUnderAProgressWhoseStopEndsIt) {
    // The catalogue is moved to row 5 first, to show that OpenSqlCommand starts the new rows on
    // row 1 whatever the old position was.
    ResultSet query;
    Open(query, "select * from main.dbf");
    query.MoveTo(5);
    ScriptedProgress progress(query);
    // The progress is begun and ended once each. PORADIE >= 2 keeps 7 of the 8 records. The
    // controls are enabled again afterwards.
    OpenSqlCommand(query, "select * from main.dbf where PORADIE >= 2", progress);
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(query.RecordCount(), 7);
    EXPECT_EQ(query.Position(), 1);
    EXPECT_FALSE(query.ControlsDisabled());

    // The stopping progress ends the runaway command. SqlInterrupted still reaches the caller, and
    // the progress is still ended once. The query is left closed with its controls enabled, the
    // same state as after a refused command.
    ScriptedProgress stopping(query);
    stopping.StopAfter(0);
    EXPECT_THROW(OpenSqlCommand(query, "with recursive c(x) as (select 1 union all select x + 1 from c) "
                                       "select count(*) from c",
                                stopping),
                 dbase::SqlInterrupted);
    EXPECT_EQ(stopping.ended, 1);
    EXPECT_FALSE(query.IsOpen());
    EXPECT_FALSE(query.ControlsDisabled());

    // When the progress refuses to open, OpenSqlCommand throws Failure and the query is not left
    // open.
    ScriptedProgress refusing(query);
    refusing.RefuseToOpen();
    EXPECT_THROW(OpenSqlCommand(query, "select * from main.dbf", refusing), Failure);
    EXPECT_FALSE(query.IsOpen());
}

// What Windows-1250 lacks is named, each character once; letters written
// decomposed compose to one it has.
TEST(SqlCommandText, CharactersWindows1250LacksAreNamed) {
    // The result is an empty string when the command can be represented in Windows-1250. Otherwise
    // it lists each missing character once, as "c" (U+XXXX), comma-separated, in order of first
    // appearance. 中 and 文 occur twice, yet each is named once.
    const struct {
        const char* sql;
        const char* named;
    } cases[] = {
        {"select * from main where NAZOV_CD like '%ľud%' or POZNAMKA = 'čŕňôĽ'", ""},
        {"select 'c\xcc\x8c'", ""},  // c + combining caron: č
        {"select '中文😀' where NAZOV_CD = '中文_disk'",
         "\"中\" (U+4E2D), \"文\" (U+6587), \"😀\" (U+1F600)"},
        {"select 'a\xcc\x8a'", "\"å\" (U+00E5)"},  // a + ring above: å, not in the code page
        {"select 'x\xffy'", "\"\xef\xbf\xbd\" (U+FFFD)"},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(dbase::SqlCharactersCp1250Lacks(c.sql), c.named) << c.sql;
}

// SqlLike works on UTF-8 with an optional ESCAPE character, while Cp1250Like works on stored
// Windows-1250 bytes. For every pattern without an escape the two must agree. _ is one character
// however many bytes it takes, case folds but accents do not, and a trailing escape with nothing
// after it matches nothing.
TEST(SqlText, LikeFoldsTheLettersOfTheCodePage) {
    const struct {
        const char* pattern;
        const char* text;
        char32_t escape;
        bool match;
    } cases[] = {
        {"%ľud%", "Ľudovky", 0, true},
        {"ĽUDOVKY", "ľudovky", 0, true},
        {"%ŠŤŽÝÁÍÉÚÄÔŇĎĹŔ%", "x šťžýáíéúäôňďĺŕ y", 0, true},
        {"%lud%", "Ľudovky", 0, false},  // case, not accents
        {"_udovky", "Ľudovky", 0, true},  // one character, however many bytes
        {"Ľ_", "Ľ", 0, false},
        {"%%a%%", "bab", 0, true},
        {"a%b%c", "aXbYc", 0, true},
        {"a%b%c", "aXcYb", 0, false},
        {"100!%", "100%", '!', true},
        {"100!%", "1000", '!', false},
        {"a!_b", "a_b", '!', true},
        {"a!_b", "axb", '!', false},
        {"abc!", "abc", '!', false},
        {"", "", 0, true},
        {"%", "", 0, true},
        {"_", "", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbase::SqlLike(c.pattern, c.text, c.escape), c.match) << c.pattern << " / " << c.text;
        // The table's own test on the stored bytes agrees (it never gets an ESCAPE).
        if (c.escape == 0) {
            EXPECT_EQ(dbase::Cp1250Like(c.pattern).Matches(Utf8ToCp1250(c.text)), c.match)
                << c.pattern << " / " << c.text;
        }
    }
    // A character that the code page lacks matches no stored text.
    EXPECT_FALSE(dbase::Cp1250Like("%Ω%").Matches("abc"));
    // Neither pattern matches "abc". A letter outside the code page does not turn into something
    // that matches stored text.
    EXPECT_FALSE(dbase::Cp1250Like("%?%").Matches("abc"));
    // Only letters of the code page are folded. The expectation leaves ß, µ and ÿ as they were
    // while the Slovak letters are upper-cased.
    EXPECT_EQ(dbase::SqlUpperText("čerešne, ľudovky; ß µ ÿ"), "ČEREŠNE, ĽUDOVKY; ß µ ÿ");
    EXPECT_EQ(dbase::SqlLowerText("ČEREŠNE ĽUDOVKY ŔÔ Ω"), "čerešne ľudovky ŕô Ω");
    // A lead byte 0xC4 with no continuation is kept byte for byte, while the "a" before it is
    // still upper-cased.
    EXPECT_EQ(dbase::SqlUpperText(std::string("a\xC4", 2)), std::string("A\xC4", 2));  // malformed stays
}

// Overlong forms (0xC0 and 0xC1 leads) are malformed, as everywhere else in
// the program: they stay as they are and never stand for the ASCII letter
// they spell.
TEST(SqlText, OverlongSequencesAreNoLetters) {
    // The overlong forms must stay two malformed bytes under upper- and lower-casing. Next to
    // them, the real Á (C3 81) still folds to á.
    const std::string overlongA("\xC1\x81", 2);  // "A" in two bytes
    const std::string overlongNul("\xC0\x80", 2);
    const struct {
        std::string text;
        std::string upper, lower;
    } cases[] = {
        {overlongA, overlongA, overlongA},
        {"x" + overlongNul + "y", "X" + overlongNul + "Y", "x" + overlongNul + "y"},
        {overlongA + "\xC3\x81", overlongA + "\xC3\x81", overlongA + "\xC3\xA1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbase::SqlUpperText(c.text), c.upper);
        EXPECT_EQ(dbase::SqlLowerText(c.text), c.lower);
    }
    // Overlong "A" is not the letter a, and it counts as two characters: "_" fails and "__"
    // matches.
    EXPECT_FALSE(dbase::SqlLike("a", overlongA));
    EXPECT_FALSE(dbase::SqlLike("_", overlongA)) << "two malformed bytes are two characters";
    EXPECT_TRUE(dbase::SqlLike("__", overlongA));
    EXPECT_NE(dbase::SqlCompareNoCase(overlongA, "a"), 0);
}

// NOCASE equals where LIKE without wildcards matches, and orders both ways.
TEST(SqlText, NoCaseFoldsTheLettersOfTheCodePage) {
    // Each pair is checked in both orders, and the sign must flip. A zero result must also be a
    // LIKE match without wildcards. "lud" sorts before "ľud", and "ab" sorts before "ABC" as its
    // shorter prefix.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"ĽUDOVKY", "ľudovky", 0}, {"ŠŤŽÝÁÍÉÚÄÔŇĎĹŔ", "šťžýáíéúäôňďĺŕ", 0}, {"abc", "ABC", 0},
        {"lud", "ľud", -1},        {"ab", "ABC", -1},                     {"", "", 0},
        {"Ω", "ω", -1},  // outside the code page: as it is
    };
    for (const auto& c : cases) {
        // SqlCompareNoCase may return any magnitude, so the result is reduced to -1, 0 or 1 before
        // comparing.
        const auto sign = [](int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; };
        EXPECT_EQ(sign(dbase::SqlCompareNoCase(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(dbase::SqlCompareNoCase(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
        if (c.sign == 0) {
            EXPECT_TRUE(dbase::SqlLike(c.a, c.b)) << c.a << " / " << c.b;
        }
    }
}

// Every neighbour pair must compare strictly in both directions, and every text equal to itself.
// In this order ch comes after h, small letters come before capitals, accented letters follow
// their base letter, and "1" and "_a" precede the letters.
TEST(SqlText, SlovakOrder) {
    // Each text sorts before the next.
    const Strings order = {"",      "1",     "_a",    "a",      "A",     "á",      "ä",     "b",     "c",
                           "Cesta", "č",     "Čaj",   "d",      "ď",     "h",      "Hrad",  "ch",    "cH",
                           "Ch",    "CH",    "Chata", "i",      "l",     "ľud",    "Ľud",   "ľudové", "Ľudovky",
                           "o",     "ó",     "ô",     "p",      "s",     "š",      "t",     "z",      "Zlato",
                           "ž"};
    // i + 1 < size walks the pairs without reading past the last element.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_LT(dbase::SqlCompareSlovak(order[i], order[i + 1]), 0) << order[i] << " < " << order[i + 1];
        EXPECT_GT(dbase::SqlCompareSlovak(order[i + 1], order[i]), 0) << order[i + 1] << " > " << order[i];
    }
    for (const std::string& text : order) EXPECT_EQ(dbase::SqlCompareSlovak(text, text), 0) << text;
}

}  // namespace

// The rows of a command that are not records keep no table open; a report
// still refuses to be written over the catalogue's own files.
TEST_F(SqlQueryTest, AReportOfValuesIsNotWrittenOverTheCatalogue) {
    ResultSet query;
    // The column subset and the computed "1 = 1" make these rows values, not records. Sorted desc,
    // they are PORADIE 2 and 1.
    Open(query, "select PORADIE, NAZOV_CD, CONT_MP3, SUBOROV_CD, SUBORY, POZNAMKA, IN_DATE_1 from main.dbf "
                "where PORADIE < 3 and 1 = 1 order by PORADIE desc");
    ASSERT_TRUE(query.IsReadOnly());
    const std::string dbf = ReadFileBytes(Dbf()), dbt = ReadFileBytes(Dbt());
    // Writing the report over main.dbf, main.dbt or MAIN.DBF is refused with a failure naming
    // "catalogue itself". Both files must be unchanged afterwards, and MAIN.DBF must not be
    // created.
    for (const std::filesystem::path& file : {Dbf(), Dbt(), m_dir / "MAIN.DBF"}) {
        SCOPED_TRACE(file);
        ScriptedProgress progress(query);
        // The stamp callback supplies a fixed date and time for the report.
        const WalkResult result =
            ExportCatalogueToText(query, file, progress, [] { return ReportStamp{"5.3.2003", "9:05:07"}; });
        EXPECT_EQ(result.outcome, WalkOutcome::Failed);
        EXPECT_NE(result.failure.find("catalogue itself"), std::string::npos) << result.failure;
        EXPECT_EQ(ReadFileBytes(Dbf()), dbf);
        EXPECT_EQ(ReadFileBytes(Dbt()), dbt);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "MAIN.DBF"));

    // Elsewhere the values are exported as the records would be.
    ScriptedProgress progress(query);
    // Exported to a separate file, the two value rows are written and counted as 2 records, with
    // outcome Done.
    const WalkResult result = ExportCatalogueToText(query, m_dir / "export.txt", progress,
                                                    [] { return ReportStamp{"5.3.2003", "9:05:07"}; });
    EXPECT_EQ(result.outcome, WalkOutcome::Done) << result.failure;
    EXPECT_EQ(result.records, 2);
}
