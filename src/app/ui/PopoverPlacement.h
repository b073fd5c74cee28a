#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace stirwell {

// Where a window of `size` opens for a tray item clicked at `anchor` (the
// point the tray host passed, or none), on a screen whose area free of
// panels is `available`: centred below the point when the tray is in the
// upper half of the screen, above it when in the lower half, kept inside
// the area with a margin; without a point, in the area's top-right corner.
[[nodiscard]] QPoint popoverPosition(const QRect &available, const QSize &size, const QPoint *anchor);

// The eye-break reminder's place: its top-right corner 20 pixels left of
// and below the top-right corner of the area free of panels.
[[nodiscard]] QPoint floatingPanelPosition(const QRect &available, const QSize &size);

} // namespace stirwell
