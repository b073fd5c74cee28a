/*
 * Pure functions that turn a screen's panel-free rectangle and a window size into a top-left
 * position, one for the tray popover and one for the floating reminder.
 */
#include "app/ui/PopoverPlacement.h"

#include <algorithm>

namespace stirwell {

namespace {

// Between the window and the screen's edge, or the tray item.
constexpr int kMargin = 8;
constexpr int kGap = 4;
constexpr int kFloatingInset = 20;

} // namespace

QPoint popoverPosition(const QRect &available, const QSize &size, const QPoint *anchor)
{
    const int minX = available.left() + kMargin;
    // QRect::right() is left + width - 1, hence the + 1. For an area 1920 wide at x 0 and a window
    // 400 wide, maxX is 1920 - 8 - 400 = 1512. std::max keeps maxX at or above minX when the
    // window is wider than the area, so std::clamp below gets a valid range and pins it to the
    // left margin.
    const int maxX = std::max(minX, available.right() + 1 - kMargin - size.width());
    const int minY = available.top() + kMargin;
    const int maxY = std::max(minY, available.bottom() + 1 - kMargin - size.height());
    if (!anchor)
        return {maxX, minY};
    // An anchor above the area's centre means the tray is at the top, so the window opens below
    // the point.
    const bool trayAtTop = anchor->y() < available.center().y();
    const int x = anchor->x() - size.width() / 2;
    const int y = trayAtTop ? anchor->y() + kGap : anchor->y() - kGap - size.height();
    return {std::clamp(x, minX, maxX), std::clamp(y, minY, maxY)};
}

QPoint floatingPanelPosition(const QRect &available, const QSize &size)
{
    return {available.right() + 1 - kFloatingInset - size.width(), available.top() + kFloatingInset};
}

} // namespace stirwell
