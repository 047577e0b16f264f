/*
 * Checks the two conversions a window's placement goes through between sessions. StoredPlacement
 * turns an outer rectangle and a monitor scale into a WindowPlacement kept at 96 dots per inch.
 * RestoredOuterRect turns it back, pulled onto a 1920x1080 desktop and grown to at least 1030x700.
 * The parameterised suite covers one restore rule per case. The second test stores three
 * rectangles and restores each, proving the pair round-trips.
 */
#include "console/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

// Google Test's printer uses this for QRect values, so a failed comparison reads as "x,y
// widthxheight" instead of raw bytes.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace orvek {

// Declared in orvek so argument-dependent lookup finds it beside WindowPlacement; a maximised
// placement gets a trailing word.
void PrintTo(const WindowPlacement& placement, std::ostream* out)
{
    *out << placement.left << ',' << placement.top << " - " << placement.right << ',' << placement.bottom
         << (placement.maximized ? " maximised" : "");
}

namespace {

const QRect kDesktop(0, 0, 1920, 1080);
const QSize kMinimumOuter(1030, 700);

// The stored edges are right and bottom, not sizes: {100, 100, 1200, 900} is a 1100x800 window at
// 100,100, which is what the "Inside" case gets back.
struct PlacementCase {
    const char* name;
    WindowPlacement stored;
    double scale;  // the monitor's dots per inch / 96
    QRect outer;   // where the window opens
};

class RestoredOuterRectTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RestoredOuterRectTest, OpensWhereItWasLeft)
{
    const PlacementCase& param = GetParam();
    EXPECT_EQ(RestoredOuterRect(param.stored, param.scale, kDesktop, kMinimumOuter), param.outer);
}

// Traced: 1500 + 1100 passes 1920, so x becomes 1920 - 1100 = 820. A 2000-wide window keeps its
// width and goes to x 0. At 1.25, 1035x701 becomes 1293.75x876.25 and rounds to 1294x876. In both
// scaled cases only the size changes, not the position.
INSTANTIATE_TEST_SUITE_P(
    Placements, RestoredOuterRectTest,
    ::testing::Values(PlacementCase{"Inside", {100, 100, 1200, 900, false}, 1.0, {100, 100, 1100, 800}},
                      PlacementCase{"PastTheRightEdge", {1500, 100, 2600, 900, false}, 1.0, {820, 100, 1100, 800}},
                      PlacementCase{"PastTheBottomEdge", {100, 900, 1200, 1700, false}, 1.0, {100, 280, 1100, 800}},
                      PlacementCase{"LeftOfAndAbove", {-50, -20, 1050, 780, false}, 1.0, {0, 0, 1100, 800}},
                      PlacementCase{"WiderThanTheDesktop", {300, 0, 2300, 800, false}, 1.0, {0, 0, 2000, 800}},
                      PlacementCase{"SmallerThanTheMinimum", {10, 10, 510, 410, false}, 1.0, {10, 10, 1030, 700}},
                      PlacementCase{"At144DotsPerInch", {100, 50, 900, 650, false}, 1.5, {100, 50, 1200, 900}},
                      PlacementCase{"At120DotsPerInchRounded", {0, 0, 1035, 701, false}, 1.25, {0, 0, 1294, 876}},
                      // Only the right and bottom rule spares a maximised window.
                      PlacementCase{
                          "MaximisedPastTheRightEdge", {1500, 100, 2600, 900, true}, 1.0, {1500, 100, 1100, 800}},
                      PlacementCase{"MaximisedLeftOfAndAbove", {-8, -8, 1092, 792, true}, 1.0, {0, 0, 1100, 800}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(StoredPlacementTest, StoresTheSizeAt96DotsPerInchAndComesBackTheSame)
{
    struct Case {
        const char* name;
        QRect outer;
        double scale;
        bool maximized;
        WindowPlacement stored;
    };
    // Worked numbers: 1102x845 at 130,70 stores right 130 + 1102 = 1232 and bottom 915. At 1.5 a
    // 1200x900 window stores 800x600, so right 900 and bottom 650.
    const Case cases[] = {
        {"96 dpi", {130, 70, 1102, 845}, 1.0, false, {130, 70, 1232, 915, false}},
        {"144 dpi", {100, 50, 1200, 900}, 1.5, false, {100, 50, 900, 650, false}},
        {"maximised", {130, 70, 1102, 845}, 1.0, true, {130, 70, 1232, 915, true}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const WindowPlacement stored = StoredPlacement(entry.outer, entry.scale, entry.maximized);
        EXPECT_EQ(stored, entry.stored);
        EXPECT_EQ(RestoredOuterRect(stored, entry.scale, kDesktop, kMinimumOuter), entry.outer);
    }
}

}  // namespace
}  // namespace orvek
