// Lending and return of a disc, the note history copy and the refusals.
#include <gtest/gtest.h>

#include "LendingTestSupport.h"
#include "lending/Lending.h"
#include "shared/WordedFailure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

class LendingTest : public ::testing::Test {
protected:
    // Each test starts with two unlent discs at positions 1 and 2, with query on disc 1.
    void SetUp() override {
        CreateCatalogue(m_dir.Path());
        OpenCatalogueIn(query, m_dir.Path());
        AddLendingDiscs(query, {{"ACTION 2003", "film"}, {"Druhý", ""}});
        query.MoveTo(1);
    }

    // The record as another reader of the file sees it.
    std::pair<std::string, std::string> Stored(int position) {
        // Stored reads through a second ResultSet, so it sees what reached the file rather than
        // query's own buffer. The date comes back as D.M.YYYY text, for example "3.3.2004".
        ResultSet fresh;
        OpenCatalogueIn(fresh, m_dir.Path());
        fresh.MoveTo(position);
        return {Cp1250ToUtf8(fresh.GetText(kPOZIC)), fresh.GetText(kD_POZIC)};
    }

    TempDir m_dir;
    ResultSet query;
};

TEST_F(LendingTest, LendStoresTheNoteWithUnderscoresAndReturnClearsBoth) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    const std::string longNote(70, 'x');
    // Every space becomes "_", so " a  b " is stored as "_a__b_". A 70-letter note is cut to 64.
    // The empty note still leaves the disc lent.
    const std::vector<Case> cases = {
        {"susedia z bloku", "susedia_z_bloku"},
        {"", ""},
        {"kolega, práca", "kolega,_práca"},
        {" a  b ", "_a__b_"},
        {longNote, std::string(64, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // LendDisc takes Windows-1250 text. Its change reaches the file only after Post. Each case
        // ends with a return, so the next case starts from an unlent disc, and disc 2 must stay
        // untouched throughout.
        LendDisc(query, Utf8ToCp1250(c.typed), {2004, 3, 3});
        query.Post();
        EXPECT_TRUE(IsLent(query));
        EXPECT_EQ(Stored(1), std::make_pair(c.stored, std::string("3.3.2004")));
        EXPECT_EQ(Stored(2), std::make_pair(std::string(), std::string()));

        ReturnDisc(query);
        query.Post();
        EXPECT_FALSE(IsLent(query));
        EXPECT_EQ(Stored(1), std::make_pair(std::string(), std::string()));
    }
}

TEST_F(LendingTest, OnlyThePossibleActionIsTakenAndARefusalChangesNothing) {
    // Returning an unlent disc throws Failure and leaves query in Browse, so no half-made edit
    // stays open.
    EXPECT_THROW(ReturnDisc(query), Failure);
    EXPECT_EQ(query.State(), ResultSetState::Browse);

    LendDisc(query, "sused", {2004, 3, 12});
    query.Post();
    try {
        LendDisc(query, "iny", {2005, 1, 1});
        FAIL() << "a lent disc was lent again";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "main.dbf: disc 1 is already lent");
        EXPECT_EQ(ShownText(e), "main.dbf: disk 1 je už požičaný");
    }
    EXPECT_EQ(query.State(), ResultSetState::Browse);
    EXPECT_EQ(Stored(1), std::make_pair(std::string("sused"), std::string("12.3.2004")));
}

// query read disc 2 as unlent before the other ResultSet lent and posted it. LendDisc must refuse
// on the state now in the file, not on that stale view, and keep "brat".
TEST_F(LendingTest, ADiscLentMeanwhileByAnotherProgramIsNotLentOver) {
    // This window still shows disc 2 as not lent; another program lends it.
    query.MoveTo(2);
    ASSERT_FALSE(IsLent(query));
    ResultSet other;
    OpenCatalogueIn(other, m_dir.Path());
    other.MoveTo(2);
    LendDisc(other, "brat", {2004, 5, 1});
    other.Post();

    EXPECT_THROW(LendDisc(query, "sestra", {2004, 6, 1}), Failure);
    EXPECT_EQ(Stored(2), std::make_pair(std::string("brat"), std::string("1.5.2004")));
}

TEST_F(LendingTest, HistoryGrowsIgnoringLetterCaseAndItsCopyHasOneItemALine) {
    std::vector<std::string> history;
    // AddToNoteHistory returns false for a note equal to one already held ignoring letter case,
    // here also for Č and č. The empty note is added.
    EXPECT_TRUE(AddToNoteHistory(history, Utf8ToCp1250("Čierna ovca")));
    EXPECT_FALSE(AddToNoteHistory(history, Utf8ToCp1250("čIERNA OVCA")));
    EXPECT_TRUE(AddToNoteHistory(history, ""));
    EXPECT_TRUE(AddToNoteHistory(history, Utf8ToCp1250("riadok\r\nďalší")));

    const auto file = m_dir / "pozic.ini";
    // The copy has one item per CRLF line, and the CR and LF inside an item each become a space,
    // giving "riadok" plus two spaces. Writing again replaces the file rather than appending.
    WriteNoteHistoryCopy(file, history);
    EXPECT_EQ(ReadBytes(file), "\xC8ierna ovca\r\n\r\nriadok  \xEF" "al\x9A\xED\r\n");
    WriteNoteHistoryCopy(file, {"x"});
    EXPECT_EQ(ReadBytes(file), "x\r\n");
}

TEST(LendingColumns, ATableWithoutThemNamesTheMissingUpgrades) {
    struct Case {
        size_t columns;
        std::string expected;
    };
    // With 6 columns both upgrades are named, with 7 or 8 only level 2, and with 9 or more the
    // empty string means nothing is missing.
    const std::vector<Case> cases = {
        {6, "main.dbf: the table has no lending columns (POZIC, D_POZIC); run the service upgrade "
            "\"UPDATE DB: Insert date_of_ins_record_\" (level 1) and then \"UPDATE DB: Pozicane\" (level 2) first"},
        {7, "main.dbf: the table has no lending columns (POZIC, D_POZIC); run the service upgrade "
            "\"UPDATE DB: Pozicane\" (level 2) first"},
        {8, "main.dbf: the table has no lending columns (POZIC, D_POZIC); run the service upgrade "
            "\"UPDATE DB: Pozicane\" (level 2) first"},
        {9, ""},
        {11, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TempDir dir;
        CreateCatalogueWithColumns(dir.Path(), c.columns);
        ResultSet query;
        OpenCatalogueIn(query, dir.Path());
        EXPECT_EQ(MissingLendingUpgrade(query), c.expected);
    }
}

}  // namespace
