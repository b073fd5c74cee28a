#include "app/ui/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace stirwell {
namespace {

struct PlacementCase {
    const char *name;
    QRect available;
    std::optional<QPoint> anchor;
    QPoint expected;
};

// A 320 x 240 popover on a 1920 x 1080 screen with a 30-pixel top bar
// (available area from y 30), or a 40-pixel bottom bar: 8 pixels from the
// area's edges at least.
TEST(PopoverPlacement, OpensBesideTheTrayItemAndStaysOnTheScreen)
{
    const QSize size(320, 240);
    const QRect topBar(0, 30, 1920, 1050);
    const QRect bottomBar(0, 0, 1920, 1040);
    const QRect secondScreen(1920, 0, 1280, 1024);
    const PlacementCase cases[] = {
        {"below an item in a top bar, centred", topBar, QPoint(1000, 30), QPoint(840, 38)},
        {"pushed left of the right edge", topBar, QPoint(1900, 30), QPoint(1592, 38)},
        {"pushed right of the left edge", topBar, QPoint(20, 30), QPoint(8, 38)},
        {"above an item in a bottom bar", bottomBar, QPoint(1000, 1040), QPoint(840, 792)},
        {"no point: the top-right corner", topBar, std::nullopt, QPoint(1592, 38)},
        {"no point on a second screen", secondScreen, std::nullopt, QPoint(2872, 8)},
        {"an item on the second screen", secondScreen, QPoint(3100, 0), QPoint(2872, 8)},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint got = popoverPosition(c.available, size, c.anchor ? &*c.anchor : nullptr);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PopoverPlacement, TheEyeBreakReminderSitsTwentyPixelsInFromTheTopRight)
{
    // A 1440-wide screen with 875 pixels free below a 25-pixel bar.
    EXPECT_EQ(floatingPanelPosition(QRect(0, 25, 1440, 875), QSize(360, 144)), QPoint(1060, 45));
    EXPECT_EQ(floatingPanelPosition(QRect(0, 0, 1440, 875), QSize(360, 144)), QPoint(1060, 20));
}

} // namespace
} // namespace stirwell
