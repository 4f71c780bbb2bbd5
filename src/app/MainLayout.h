#pragma once
// Where the resizable controls of the main window go for a given window
// size. The figures keep the look of the original window: the grid and the
// file list take all the width, the grid the height left by the fixed rows,
// and the column widths keep their proportions.
#include <array>

namespace mavora {

struct MainLayout {
    int gridWidth = 0;
    int gridHeight = 0;
    int listWidth = 0;
    int listHeight = 0;
    int listTop = 0;
    int lentMarkLeft = 0;   // Label10
    int statusRowTop = 0;   // Label3, DBText1, Label9, DBText2, DBCheckBox1
    int buttonTop = 0;      // BitBtn1
    int buttonLeft = 0;
    // Grid columns 0, 1, 3 and 5 (the visible ones), in that order.
    std::array<int, 4> gridColumns{};
    // File list columns 0 to 3.
    std::array<int, 4> listColumns{};
};

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2,
// 3.5 -> 4), as the original program's rounding did.
int RoundHalfEven(double value);

// width and height are the window's outer size.
MainLayout ComputeMainLayout(int width, int height);

}  // namespace mavora
