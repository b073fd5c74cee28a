#include "app/shell/WidgetsPlugin.h"

#include "app/widgets/WidgetsPluginEntry.h"
#include "platform/linux/PluginDirectories.h"
#include "platform/linux/x11/X11TrayManager.h"

#include <QLibrary>

#include <vector>

namespace stirwell {

namespace {

// Loaded for the whole run once loaded: the application object's code is
// in it.
QLibrary &plugin()
{
    static QLibrary library;
    return library;
}

// Whether Qt is going to run on an X display (the xcb platform).
bool runsOnX11()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith("xcb");
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && !qgetenv("WAYLAND_DISPLAY").isEmpty())
        return false;
    return !qgetenv("DISPLAY").isEmpty();
}

bool loadPlugin() { return loadStirwellPlugin(plugin(), QLatin1String(kWidgetsPluginName)); }

} // namespace

std::unique_ptr<QGuiApplication> WidgetsPlugin::createApplication(int &argc, char **argv)
{
    if (runsOnX11() && X11TrayManager::isRunning(qgetenv("DISPLAY")) && loadPlugin()) {
        if (const auto create = reinterpret_cast<CreateWidgetsApplication>(plugin().resolve(kCreateWidgetsApplication)))
            return std::unique_ptr<QGuiApplication>(create(&argc, argv));
    }
    // Nothing else of the engine draws on a display (the screens are the UI
    // process's): Qt runs on its minimal platform, with fonts for the tray's
    // label, and never connects to the display server. The choice is given
    // on the command line, not in the environment, which the UI process
    // inherits.
    static std::vector<char *> arguments;
    static char platformOption[] = "-platform";
    static char platform[] = "minimal:enable_fonts";
    arguments.assign(argv, argv + argc);
    arguments.push_back(platformOption);
    arguments.push_back(platform);
    arguments.push_back(nullptr);
    static int count = 0;
    count = argc + 2;
    auto application = std::make_unique<QGuiApplication>(count, arguments.data());
    argc = count;
    return application;
}

std::unique_ptr<XEmbedTray> WidgetsPlugin::createXEmbedTray(XEmbedTray::Actions actions)
{
    if (!plugin().isLoaded())
        return nullptr;
    const auto create = reinterpret_cast<CreateXEmbedTray>(plugin().resolve(kCreateXEmbedTray));
    return create ? std::unique_ptr<XEmbedTray>(create(&actions)) : nullptr;
}

} // namespace stirwell
