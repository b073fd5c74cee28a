#pragma once

#include <QByteArray>

namespace stirwell {

// Whether an X11 tray that takes icons over XEmbed runs: its manager owns
// the selection _NET_SYSTEM_TRAY_S<screen> (the System Tray Protocol). Asked
// before the application object exists, on a connection of its own.
class X11TrayManager {
public:
    // `display` as in $DISPLAY; false when it cannot be reached.
    [[nodiscard]] static bool isRunning(const QByteArray &display);
};

} // namespace stirwell
