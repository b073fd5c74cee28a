/*
 * Finds the index of the X screen whose root is the window's root, then reports whether anyone
 * owns the selection _NET_WM_CM_S<that index>.
 */
#include "platform/linux/x11/X11Compositing.h"

#include "platform/linux/x11/XcbReply.h"

#include <string>

namespace stirwell {

bool X11Compositing::isComposited(xcb_connection_t *connection, xcb_window_t window)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return false;
    int screenNumber = 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // screenNumber advances with the iterator, so a window on the second screen yields
    // "_NET_WM_CM_S1".
    for (; screens.rem; xcb_screen_next(&screens), ++screenNumber) {
        if (screens.data->root == geometry->root)
            break;
    }
    // The iterator ran out without a match, so the screen is unknown and the answer is false.
    if (!screens.rem)
        return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber);
    const xcb_atom_t atom = internXcbAtom(connection, selection.c_str());
    if (atom == XCB_ATOM_NONE)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace stirwell
