/*
 * Tests FindDuplicates against a small in-memory catalogue. Each test writes disc file lists in
 * UTF-8, stores them as CP1250 in a TestCatalogue, runs the search with a CountingProgress, and
 * turns each resulting group into one string for comparison. The cases cover names compared
 * regardless of case, matching by name alone, folder lines, a minimum size, ordering by wasted
 * bytes, unreadable lines, stopping mid-walk, and an input large enough to need bucketed sorting.
 */
#include "compare/DuplicateFiles.h"

#include <gtest/gtest.h>

#include "CompareFixture.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// One disc of the test catalogue: number is its disc number and becomes its name as "D" plus the
// number; each line has the form "path,attributes,date,size".
struct Disc {
    int64_t number;
    std::vector<std::string> lines;  // UTF-8, converted when stored
};

// name/size: disc:path ... per group, in the outcome's order.
std::vector<std::string> Describe(const DuplicateOutcome& outcome) {
    // One string per group, in the same order as outcome.groups, so a comparison against the
    // expected vector also checks the ordering.
    std::vector<std::string> groups;
    for (const DuplicateGroup& g : outcome.groups) {
        // Wasted counts every copy except the one kept, so three copies of 10 bytes give
        // "three.txt/10/20", and copies of 100 and 101 bytes matched by name give 101/100.
        std::string text = Cp1250ToUtf8(g.name) + "/" + std::to_string(g.size) + "/" + std::to_string(g.wasted) + ":";
        for (const DuplicateCopy& c : g.copies)
            text += " " + std::to_string(outcome.discs[c.disc].number) + ":" + Cp1250ToUtf8(c.path);
        groups.push_back(text);
    }
    return groups;
}

// Builds a fresh catalogue for every call; lines are converted to CP1250 before storing because
// FindDuplicates reads and returns names and paths in that encoding.
DuplicateOutcome Find(const std::vector<Disc>& discs, DuplicateRequest request, CountingProgress& progress) {
    TestCatalogue catalogue;
    for (const Disc& d : discs) {
        DiscValues values;
        values.number = d.number;
        values.name = "D" + std::to_string(d.number);
        for (const auto& line : d.lines) values.lines.push_back(Utf8ToCp1250(line));
        catalogue.Add(values);
    }
    return FindDuplicates(catalogue.query, request, progress);
}

// Overload for walks that run to the end: it expects exactly one end call and one progress step
// per disc, so a test that stops early must use the three-argument form.
DuplicateOutcome Find(const std::vector<Disc>& discs, DuplicateRequest request = {}) {
    CountingProgress progress;
    DuplicateOutcome outcome = Find(discs, request, progress);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.steps, int(discs.size()));
    return outcome;
}

}  // namespace

TEST(DuplicateFiles, GroupsFilesOfMoreThanOneDisc) {
    struct Case {
        const char* what;
        std::vector<Disc> discs;
        DuplicateRequest request;
        std::vector<std::string> groups;
    };
    // Request fields are the minimum size, then matching by name alone: {10, false} drops the
    // 9-byte and 0-byte files, and {0, true} groups a.txt of 100 and 101 bytes under the larger
    // size. A file twice on one disc forms no group, but a second copy on the same disc counts
    // once another disc has the file (three.txt).
    const Case cases[] = {
        {"an empty catalogue", {}, {}, {}},
        {"one disc with the same file twice", {{1, {"\\a\\x.txt,A---,1.1.2000,5", "\\b\\x.txt,A---,1.1.2000,5"}}}, {}, {}},
        {"Slovak letters in different case on two discs",
         {{1, {"\\Čaj.TXT,A---,1.1.2000,100"}}, {2, {"\\Hudba\\čAJ.txt,A---,2.2.2002,100"}}},
         {},
         {"Čaj.TXT/100/100: 1:\\Čaj.TXT 2:\\Hudba\\čAJ.txt"}},
        {"same name, other size: not by name and size",
         {{1, {"\\a.txt,A---,1.1.2000,100"}}, {2, {"\\a.txt,A---,1.1.2000,101"}}}, {}, {}},
        {"same name, other size: by name alone, the largest kept",
         {{1, {"\\a.txt,A---,1.1.2000,100"}}, {2, {"\\a.txt,A---,1.1.2000,101"}}},
         {0, true},
         {"a.txt/101/100: 1:\\a.txt 2:\\a.txt"}},
        {"folders are not files, empty files are",
         {{1, {"\\Data.d,----,1.1.2000,0", "\\Data.d\\in.txt,A---,1.1.2000,3", "\\Dir,----,1.1.2000,0",
               "\\empty.txt,A---,1.1.2000,0"}},
          {2, {"\\Data.d,----,1.1.2000,0", "\\Data.d\\other.txt,A---,1.1.2000,4", "\\Dir,----,1.1.2000,0",
               "\\x\\empty.txt,A---,1.1.2000,0"}}},
         {},
         {"empty.txt/0/0: 1:\\empty.txt 2:\\x\\empty.txt"}},
        {"a minimum size",
         {{1, {"\\small.txt,A---,1.1.2000,9", "\\big.bin,A---,1.1.2000,10", "\\empty.txt,A---,1.1.2000,0"}},
          {2, {"\\small.txt,A---,1.1.2000,9", "\\big.bin,A---,1.1.2000,10", "\\empty.txt,A---,1.1.2000,0"}}},
         {10, false},
         {"big.bin/10/10: 1:\\big.bin 2:\\big.bin"}},
        {"ordered by wasted bytes, copies on one disc counted",
         {{1, {"\\three.txt,A---,1.1.2000,10", "\\two.txt,A---,1.1.2000,15", "\\b\\three.txt,A---,1.1.2000,10"}},
          {2, {"\\three.txt,A---,1.1.2000,10", "\\two.txt,A---,1.1.2000,15", "\\huge.iso,A---,1.1.2000,5000000000"}},
          {3, {"\\HUGE.ISO,A---,1.1.2000,5000000000"}}},
         {},
         {"huge.iso/5000000000/5000000000: 2:\\huge.iso 3:\\HUGE.ISO",
          "three.txt/10/20: 1:\\three.txt 1:\\b\\three.txt 2:\\three.txt", "two.txt/15/15: 1:\\two.txt 2:\\two.txt"}},
        {"the older line form and a stored negative 32-bit size",
         {{1, {"\\a.bin,A---,5. 3. 2003,3000000000"}}, {2, {"\\a.bin,A---,1.1.2000,-1294967296"}}},
         {},
         {"a.bin/3000000000/3000000000: 1:\\a.bin 2:\\a.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DuplicateOutcome outcome = Find(c.discs, c.request);
        EXPECT_EQ(Describe(outcome), c.groups);
        // totalWasted must equal the sum of the groups' wasted bytes, here 5000000000 + 20 + 15 in
        // the ordering case, which needs 64 bits.
        uint64_t total = 0;
        for (const auto& g : outcome.groups) total += g.wasted;
        EXPECT_EQ(outcome.totalWasted, total);
        EXPECT_FALSE(outcome.stopped);
        // When the walk is not stopped, every input disc appears in outcome.discs, including discs
        // that have no duplicates.
        EXPECT_EQ(outcome.discs.size(), c.discs.size());
    }
}

// "\\broken,A---" lacks its date and size, and "xyz" is not a size; both are counted as
// unreadable, and the line for a.txt on the same disc is still grouped.
TEST(DuplicateFiles, UnreadableLinesAreCountedAndLeftOut) {
    const DuplicateOutcome outcome =
        Find({{1, {"\\a.txt,A---,1.1.2000,5", "\\broken,A---", "\\b.txt,A---,1.1.2000,xyz"}},
              {2, {"\\a.txt,A---,1.1.2000,5"}}});
    EXPECT_EQ(Describe(outcome), std::vector<std::string>{"a.txt/5/5: 1:\\a.txt 2:\\a.txt"});
    EXPECT_EQ(outcome.unreadableLines, 2);
}

// stopAfter = 2 ends the walk after the second disc, so b.txt on discs 3 and 4 is never seen and
// outcome.discs holds only two entries; the end call still comes once.
TEST(DuplicateFiles, StopEndsTheWalkAndSaysSo) {
    CountingProgress progress;
    progress.stopAfter = 2;
    const DuplicateOutcome outcome = Find({{1, {"\\a.txt,A---,1.1.2000,5"}},
                                           {2, {"\\a.txt,A---,1.1.2000,5"}},
                                           {3, {"\\b.txt,A---,1.1.2000,5"}},
                                           {4, {"\\b.txt,A---,1.1.2000,5"}}},
                                          {}, progress);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.discs.size(), 2u);
    EXPECT_EQ(Describe(outcome), std::vector<std::string>{"a.txt/5/5: 1:\\a.txt 2:\\a.txt"});
    EXPECT_EQ(progress.ended, 1);
}

// Disc 1 holds f1..f700 with size i, disc 2 holds the even ones, and disc 3 holds 700 distinct
// names, so exactly the 350 even files form groups.
TEST(DuplicateFiles, ManyFilesEachFoundOnceInItsGroup) {
    // Enough files that the keys are sorted by buckets, not in one piece.
    std::vector<Disc> discs{{1, {}}, {2, {}}, {3, {}}};
    for (int i = 1; i <= 700; ++i) {
        const std::string line = "\\d\\f" + std::to_string(i) + ".txt,A---,1.1.2000," + std::to_string(i);
        discs[0].lines.push_back(line);
        if (i % 2 == 0) discs[1].lines.push_back(line);
        discs[2].lines.push_back("\\other" + std::to_string(i) + ".txt,A---,1.1.2000,5");
    }
    const DuplicateOutcome outcome = Find(discs);
    // Ordered by wasted bytes, largest first: group 0 is f700 (700 bytes) and group g has size 700
    // - 2g.
    ASSERT_EQ(outcome.groups.size(), 350u);
    for (size_t g = 0; g < outcome.groups.size(); ++g) {
        const DuplicateGroup& group = outcome.groups[g];
        EXPECT_EQ(group.size, int64_t(700 - 2 * g));
        EXPECT_EQ(group.wasted, uint64_t(group.size));
        EXPECT_EQ(Cp1250ToUtf8(group.name), "f" + std::to_string(group.size) + ".txt");
        ASSERT_EQ(group.copies.size(), 2u);
        // Copies come in disc order: index 0 is disc 1 and index 1 is disc 2.
        EXPECT_EQ(group.copies[0].disc, 0u);
        EXPECT_EQ(group.copies[1].disc, 1u);
    }
    // filesKept counts every readable file line on all three discs (700 + 350 + 700), grouped or
    // not.
    EXPECT_EQ(outcome.filesKept, 700 + 350 + 700);
}
