/*
 * Places the main window's controls using fixed offsets from the window size. Column widths are
 * fixed fractions of the grid or list width, rounded half to even.
 */
#include "app/MainLayout.h"

#include <cmath>

namespace mavora {

int RoundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    // 2.7 rounds to 3 and 2.5 rounds to 2. For -2.5 the floor is -3, which is odd, so the result
    // is -2.
    if (fraction > 0.5) {
        return static_cast<int>(floorValue) + 1;
    }
    if (fraction < 0.5) {
        return static_cast<int>(floorValue);
    }
    const auto lower = static_cast<int>(floorValue);
    return lower % 2 == 0 ? lower : lower + 1;
}

MainLayout ComputeMainLayout(int width, int height)
{
    MainLayout layout;
    layout.gridWidth = width - 23;
    layout.gridHeight = height - 278;
    layout.listWidth = width - 23;
    // This always comes out as 168, since gridHeight is height - 278.
    layout.listHeight = height - layout.gridHeight - 110;
    layout.listTop = height - 246;
    layout.lentMarkLeft = width - 104;
    layout.statusRowTop = height - 71;
    layout.buttonTop = height - 74;
    layout.buttonLeft = width - 336;

    // Width 800 gives d = 737, and the grid columns are 69, 295, 108 and 273.
    const double d = layout.gridWidth - 40;
    layout.gridColumns = {RoundHalfEven(d / 10.7), RoundHalfEven(d / 2.5), RoundHalfEven(d / 6.8),
                          RoundHalfEven(d / 2.7)};
    const double f = layout.listWidth - 80;
    layout.listColumns = {RoundHalfEven(f / 1.2), RoundHalfEven(f / 10.6), RoundHalfEven(f / 23.3),
                          RoundHalfEven(f / 11.3)};
    return layout;
}

}  // namespace mavora
