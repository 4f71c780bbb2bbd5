// The window-free rules of the main window: the path shortening of the file
// list and the layout figures.
#include <gtest/gtest.h>

#include "app/MainLayout.h"
#include "app/ShortenPath.h"

namespace mavora {
namespace {

// The byte count includes the two bytes of ň in UTF-8, so p300 is 283 + 18 bytes long. A path of
// exactly 130 bytes is kept as it is.
TEST(ShortenPathTest, PathsBeyond130CharactersLoseTheirFirst129)
{
    const std::string tail = "\\Hudba\\Pieseň.mp3";
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::string p130 = std::string(129, 'x') + "y";
    // At 131 bytes the first 129 are dropped and the backslash-ellipsis prefix is put before the
    // remaining "yz".
    const std::string p131 = std::string(129, 'x') + "yz";
    const std::string p300 = std::string(283, '\\') + tail;
    const std::vector<Case> cases = {
        {"", ""},
        {"\\a", "\\a"},
        {p130, p130},
        {p131, "\\...yz"},
        {p300, "\\..." + p300.substr(129)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenPath(c.path), c.expected) << c.path.size();
    }
    // Dropping 129 bytes and adding the 4-byte prefix shortens the path by 125 bytes.
    EXPECT_EQ(ShortenPath(p300).size(), p300.size() - 125);
}

TEST(MainLayoutTest, RoundingTakesHalvesToTheEvenNeighbour)
{
    // Ties go to the even integer, so 2.5 gives 2, 38.5 gives 38 and -1.5 gives -2, while values
    // off the tie, such as 2.49 and 2.51, round normally.
    const std::vector<std::pair<double, int>> cases = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {747.5, 748}, {38.5, 38}, {2.49, 2}, {2.51, 3}, {-0.5, 0}, {-1.5, -2}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    }
}

TEST(MainLayoutTest, DesignSizeGivesTheDesignPositions)
{
    // At 800 by 559 every figure must come out as the fixed positions listed below.
    const MainLayout layout = ComputeMainLayout(800, 559);
    EXPECT_EQ(layout.gridHeight, 281);
    EXPECT_EQ(layout.statusRowTop, 488);
    EXPECT_EQ(layout.buttonTop, 485);
    EXPECT_EQ(layout.buttonLeft, 464);
    EXPECT_EQ(layout.listTop, 313);
    EXPECT_EQ(layout.listHeight, 168);
    EXPECT_EQ(layout.lentMarkLeft, 696);
    // d = 737, f = 697
    EXPECT_EQ(layout.gridColumns, (std::array<int, 4>{69, 295, 108, 273}));
    EXPECT_EQ(layout.listColumns, (std::array<int, 4>{581, 66, 30, 62}));
}

}  // namespace
}  // namespace mavora
