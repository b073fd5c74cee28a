/*
 * Opens a short-lived connection to the given display and reports whether anyone owns
 * _NET_SYSTEM_TRAY_S<default screen>. The unique_ptr deleter disconnects on every return.
 */
#include "platform/linux/x11/X11TrayManager.h"

#include "platform/linux/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace stirwell {

bool X11TrayManager::isRunning(const QByteArray &display)
{
    // An empty name is false; there is no fallback to DISPLAY.
    if (display.isEmpty())
        return false;
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.constData(), &screen), &xcb_disconnect);
    // xcb_connect hands back a connection object even when it fails, so the error check is what
    // catches a failed connect.
    if (!connection || xcb_connection_has_error(connection.get()))
        return false;
    // The screen number comes from the display string, so ":0.1" asks for "_NET_SYSTEM_TRAY_S1".
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const xcb_atom_t selection = internXcbAtom(connection.get(), name.c_str());
    if (selection == XCB_ATOM_NONE)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace stirwell
