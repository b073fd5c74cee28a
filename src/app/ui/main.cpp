// stirwell-ui: every screen Stirwell shows, in a process of its own that the
// engine starts when a screen must show; see UiApp.
#include "app/core/MomentLog.h"
#include "app/core/ShareDirectory.h"
#include "app/ui/UiApp.h"
#include "runtime/SystemRuntime.h"
#include "runtime/TimeScale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextStream>

namespace {

// Exit statuses. The engine counts any exit before the process is up as a
// failure to start, and leaves the break to a notification.
constexpr int kExitUsage = 2;
constexpr int kExitNoEngine = 3;

} // namespace

int main(int argc, char *argv[])
{
    // Stamps of first frames count from the engine's start when it says
    // when that was.
    stirwell::MomentLog moments;

    // The break screens draw with Qt Quick's software renderer unless told
    // otherwise: far less memory than a GPU context for a few simple screens.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stirwell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.stirwell.app"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const auto scale = stirwell::parseTimeScale(QCoreApplication::arguments());
    if (!scale) {
        QTextStream(stderr) << "stirwell-ui: --time-scale needs a positive number\n";
        return kExitUsage;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stirwell's screens; started by the Stirwell engine."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("time-scale"), QStringLiteral("Seconds of engine time per real second."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("capture-dir"),
                      QStringLiteral("Save a screenshot of every break screen into DIR."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("moments-origin"),
                      QStringLiteral("Print when each break screen shows its first frame, in milliseconds since "
                                     "MS on the monotonic clock."),
                      QStringLiteral("MS")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("moments-origin"))) {
        bool ok = false;
        const qint64 origin = parser.value(QStringLiteral("moments-origin")).toLongLong(&ok);
        if (!ok) {
            QTextStream(stderr) << "stirwell-ui: --moments-origin needs a number of milliseconds\n";
            return kExitUsage;
        }
        moments.setOrigin(origin);
        moments.setEnabled(true);
    }

    stirwell::SystemRuntime runtime(*scale);
    stirwell::UiOptions options;
    options.animationDirectory = stirwell::installedShareDirectory() + QStringLiteral("/animations");
    options.captureDirectory = parser.value(QStringLiteral("capture-dir"));
    options.moments = &moments;
    stirwell::UiApp ui(runtime, QDBusConnection::sessionBus(), options);
    if (!ui.start()) {
        QTextStream(stderr) << "stirwell-ui: Stirwell is not running\n";
        return kExitNoEngine;
    }
    return QCoreApplication::exec();
}
