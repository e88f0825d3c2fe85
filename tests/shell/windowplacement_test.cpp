// Where windows of their own go: under the control that opened them, centred on its left
// edge, inside the work area, and scrolling when the room below is too small.
#include "shell/mainwindow/windowplacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacementTest, AFloatingWindowGoesUnderItsControlInsideTheWorkArea)
{
    // A 1600 x 1000 screen whose work area leaves 40 pixels for a panel at the bottom.
    const QRect area(0, 0, 1600, 960);
    const int bar = 16; // scroll bar width
    const struct {
        const char *what;
        QPoint control;
        int controlHeight;
        QSize window;
        QRect expected;
    } cases[] = {
        {"room enough: centred on the control's left edge, under it", {800, 60}, 40, {600, 400}, {500, 100, 600, 400}},
        {"near the left edge: at the edge", {100, 60}, 40, {600, 400}, {0, 100, 600, 400}},
        {"near the right edge: ends at the edge", {1500, 60}, 40, {600, 400}, {1000, 100, 600, 400}},
        // The production map of the demo (1048 high) under a menu button: it keeps its place
        // and scrolls, one scroll bar wider.
        {"taller than the room below: stays, shorter and scrolling", {800, 60}, 40, {900, 1048},
         {342, 100, 916, 860}},
        {"a control low on the screen: moved up to the work area's bottom", {800, 700}, 40, {600, 400},
         {500, 560, 600, 400}},
        {"low and taller than the work area: the whole height, scrolling", {800, 700}, 40, {600, 1048},
         {492, 0, 616, 960}},
        {"wider than the work area: as wide as it", {800, 60}, 40, {2000, 300}, {0, 100, 1600, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FloatingWindowRect(c.control, c.controlHeight, c.window, area, bar), c.expected);
    }
}

TEST(WindowPlacementTest, AWorkAreaNotAtTheOriginIsKeptToo)
{
    // A second screen to the right, with a top panel of 30 pixels.
    const QRect area(1600, 30, 1280, 994);
    EXPECT_EQ(FloatingWindowRect({1610, 40}, 40, {400, 300}, area, 16), QRect(1600, 80, 400, 300));
    EXPECT_EQ(FloatingWindowRect({1610, 0}, 10, {400, 300}, area, 16), QRect(1600, 30, 400, 300));
}

TEST(WindowPlacementTest, ACentredWindowStaysInsideTheWorkArea)
{
    const QRect area(0, 0, 1600, 960);
    EXPECT_EQ(CentredWindowRect({800, 480}, {600, 400}, area, 16), QRect(500, 280, 600, 400));
    EXPECT_EQ(CentredWindowRect({100, 900}, {600, 400}, area, 16), QRect(0, 560, 600, 400));
    EXPECT_EQ(CentredWindowRect({800, 480}, {900, 1048}, area, 16), QRect(342, 0, 916, 960));
}
