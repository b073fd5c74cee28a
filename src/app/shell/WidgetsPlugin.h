#pragma once

#include "app/shell/XEmbedTray.h"

#include <QGuiApplication>

#include <memory>

namespace stirwell {

// QtWidgets for the engine, from a plugin (libstirwell-widgets.so) that is
// loaded only where an X11 tray takes icons over XEmbed: everywhere else the
// engine runs on QtGui alone and never maps QtWidgets.
class WidgetsPlugin {
public:
    // The application object: a QApplication from the plugin where an XEmbed
    // tray runs on the X display Qt is going to use (and the plugin loads),
    // else a QGuiApplication on Qt's minimal platform. `argc` must outlive
    // it, as for any Qt application.
    [[nodiscard]] static std::unique_ptr<QGuiApplication> createApplication(int &argc, char **argv);
    // The icon in the XEmbed tray; null without the plugin or without a tray.
    [[nodiscard]] static std::unique_ptr<XEmbedTray> createXEmbedTray(XEmbedTray::Actions actions);
};

} // namespace stirwell
