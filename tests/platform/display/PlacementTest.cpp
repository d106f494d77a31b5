// Where the x11 display puts its windows, from the monitor and the frame: no server needed.
#include <gtest/gtest.h>

#include "platform/display/x11/Placement.h"

TEST(Placement, TheFrameIsCentredOnTheMonitor)
{
    struct TRow
    {
        const char* Name;
        TRect Monitor;
        TFrameExtents Extents;
        TPoint Expected;
    };
    // 290 x 229 client area, as the main window's.
    const TRow Rows[] = {
        {"no frame", {0, 0, 1280, 1024}, {}, {495, 397}},
        {"openbox", {0, 0, 1280, 1024}, {1, 1, 20, 1}, {494, 387}},
        {"icewm", {0, 0, 1280, 1024}, {2, 2, 21, 2}, {493, 386}},
        {"a second monitor right of the first", {1280, 0, 2560, 1024}, {1, 1, 20, 1}, {1774, 387}},
        {"a monitor too small: its top-left corner", {100, 50, 300, 200}, {1, 1, 20, 1}, {100, 50}},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(CentredOnMonitor(Row.Monitor, {290, 229}, Row.Extents), Row.Expected);
    }
}

TEST(Placement, ABoxIsCentredOnItsOwnerAndKeptOnTheMonitor)
{
    const TRect Monitor{0, 0, 1280, 1024};
    const TFrameExtents Frame{1, 1, 20, 1};
    // A 200 x 100 box, 202 x 121 with its frame.
    EXPECT_EQ(CentredOn(Monitor, {640, 512}, {200, 100}, Frame), (TPoint{539, 452}));
    EXPECT_EQ(CentredOn(Monitor, {10, 10}, {200, 100}, Frame), (TPoint{0, 0}));
    EXPECT_EQ(CentredOn(Monitor, {1275, 1020}, {200, 100}, Frame), (TPoint{1078, 903}));
    // Larger than the monitor: its top-left edge wins.
    EXPECT_EQ(CentredOn({0, 0, 150, 80}, {75, 40}, {200, 100}, Frame), (TPoint{0, 0}));
}

TEST(Placement, AWindowMovedByTheUserIsNotWherePlaced)
{
    struct TRow
    {
        const char* Name;
        TPoint ClientOnRoot;
        bool Still;
    };
    // Placed at (495, 397) guessing no frame; the frame (4, 4, 24, 4) became known only later.
    const TPoint Placed{495, 397};
    const TFrameExtents Used{}, Now{4, 4, 24, 4};
    const TRow Rows[] = {
        {"inside the frame that came later", {499, 421}, true},
        {"where asked, no frame around it", {495, 397}, true},
        {"moved by the user", {100, 124}, false},
        {"moved by a pixel", {500, 421}, false},
        {"moved straight down", {499, 422}, false},
    };
    for (const TRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        EXPECT_EQ(StillWherePlaced(Placed, Row.ClientOnRoot, Used, Now), Row.Still);
    }
    // Placed already knowing a frame that then changed: either frame's offset is where it was put.
    EXPECT_TRUE(StillWherePlaced({494, 387}, {495, 407}, {1, 1, 20, 1}, {4, 4, 24, 4}));
    EXPECT_TRUE(StillWherePlaced({494, 387}, {498, 411}, {1, 1, 20, 1}, {4, 4, 24, 4}));
    EXPECT_FALSE(StillWherePlaced({494, 387}, {600, 411}, {1, 1, 20, 1}, {4, 4, 24, 4}));
}
