#pragma once

#include <xcb/xcb.h>

namespace stirwell {

// Whether an X11 compositing manager draws a window's screen: it owns the
// selection _NET_WM_CM_S<screen number> (EWMH), and then draws windows as
// translucent as their _NET_WM_WINDOW_OPACITY says. Without one the X
// server draws every window opaque, whatever that property says.
class X11Compositing {
public:
    // For the X screen `window` is on; false when the server does not answer.
    [[nodiscard]] static bool isComposited(xcb_connection_t *connection, xcb_window_t window);
};

} // namespace stirwell
