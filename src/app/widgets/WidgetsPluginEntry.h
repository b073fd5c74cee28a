#pragma once

#include "app/shell/XEmbedTray.h"

#include <QGuiApplication>

// The widgets plugin's entry points (names as in kCreate*): a QApplication,
// and an XEmbed tray icon (null when there is no tray); both owned by the
// caller.
extern "C" {
Q_DECL_EXPORT QGuiApplication *stirwell_create_widgets_application(int *argc, char **argv);
Q_DECL_EXPORT stirwell::XEmbedTray *stirwell_create_xembed_tray(const stirwell::XEmbedTray::Actions *actions);
}

namespace stirwell {

inline constexpr const char *kWidgetsPluginName = "stirwell-widgets";
inline constexpr const char *kCreateWidgetsApplication = "stirwell_create_widgets_application";
inline constexpr const char *kCreateXEmbedTray = "stirwell_create_xembed_tray";
using CreateWidgetsApplication = QGuiApplication *(*)(int *, char **);
using CreateXEmbedTray = XEmbedTray *(*)(const XEmbedTray::Actions *);

} // namespace stirwell
