#include "app/cli/CalendarCommand.h"
#include "app/cli/CtlCommand.h"
#include "app/cli/DoctorCommand.h"
#include "app/cli/ExportCommand.h"
#include "app/core/MomentLog.h"
#include "app/core/ShareDirectory.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StirwellApp.h"
#include "app/shell/TerminationSignals.h"
#include "app/shell/WidgetsPlugin.h"
#include "runtime/SystemRuntime.h"
#include "runtime/TimeScale.h"
#include "services/storage/DataDirectory.h"

#include <QGuiApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Calls a method of the running engine's interface; the reply, or an error
// message when there is no engine.
QDBusMessage callRunningEngine(const QString &method)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage call =
        QDBusMessage::createMethodCall(stirwell::EngineBusObject::kServiceName, stirwell::EngineBusObject::kObjectPath,
                                       stirwell::EngineBusObject::kInterfaceName, method);
    return bus.isConnected() ? bus.call(call, QDBus::Block, 5000) : call.createErrorReply(QDBusError::Disconnected, {});
}

// `--quit` only talks to the running instance (over the session bus, or its
// local socket where there is no bus): it is answered before any GUI
// application exists, so it works from a terminal without a display.
bool asksToQuit(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--quit") == 0)
            return true;
    return false;
}

int askRunningInstanceToQuit(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stirwell"));
    const QDBusMessage reply = callRunningEngine(QStringLiteral("Quit"));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        QTextStream(stdout) << "Stirwell has been asked to quit.\n";
        return 0;
    }
    if (reply.errorName() == stirwell::EngineBusObject::kNotAllowed) {
        QTextStream(stdout) << "Stirwell did not quit: " << reply.errorMessage() << ".\n";
        return 1;
    }
    if (stirwell::SingleInstance::tell(QByteArrayLiteral("quit"))) {
        QTextStream(stdout) << "Stirwell has been asked to quit.\n";
        return 0;
    }
    QTextStream(stdout) << "Stirwell is not running.\n";
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // `stirwell ctl ...` talks to the running engine over the session bus and
    // needs neither a display nor the rest of the application.
    if (argc > 1 && qstrcmp(argv[1], "ctl") == 0) {
        QCoreApplication app(argc, argv);
        return stirwell::runCtlCommand(QCoreApplication::arguments().mid(2));
    }
    // Commands that need no display run on a core application.
    if (argc > 1 && qstrcmp(argv[1], "calendar") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return stirwell::CalendarCommand::run(QCoreApplication::arguments().mid(2), out, err);
    }
    // The daily records, read from their file without the engine.
    if (argc > 1 && qstrcmp(argv[1], "export") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return stirwell::ExportCommand::run(QCoreApplication::arguments().mid(2),
                                            stirwell::ExportCommand::defaultRecordsPath(), out, err);
    }
    // Commands that need no display are dispatched before any GUI starts.
    if (argc > 1 && qstrcmp(argv[1], "doctor") == 0)
        return stirwell::runDoctorCommand(argc, argv);
    if (asksToQuit(argc, argv))
        return askRunningInstanceToQuit(argc, argv);

    // Diagnostic stamps count from here (printed only with --print-states).
    stirwell::MomentLog moments;
    // Termination signals are read from a signalfd by the event loop; they
    // must be blocked before Qt starts its threads.
    stirwell::TerminationSignals::block();

    // QtWidgets only where an X11 tray needs it (XEmbed).
    const std::unique_ptr<QGuiApplication> application = stirwell::WidgetsPlugin::createApplication(argc, argv);
    QGuiApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("stirwell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.stirwell.app"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const auto scale = stirwell::parseTimeScale(QCoreApplication::arguments());
    if (!scale) {
        QTextStream(stderr) << "stirwell: --time-scale needs a positive number\n";
        return 2;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stirwell: stand up and move at regular intervals."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("time-scale"), QStringLiteral("Seconds of Stirwell time per real second."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("capture-dir"),
                      QStringLiteral("Save a screenshot of every break screen into DIR."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("print-states"),
                      QStringLiteral("Print every state change and tray label, when the tray is ready and when "
                                     "each break screen shows its first frame, in milliseconds since start.")});
    parser.addOption({QStringLiteral("exit-after-break"), QStringLiteral("Quit once the first break is over.")});
    parser.addOption({QStringLiteral("quit"),
                      QStringLiteral("Ask the running Stirwell to quit (refused while a break is due or under way).")});
    parser.process(app);

    // The single-instance guard: the engine's name on the session bus (a
    // second launch asks the first to come forward through it), or, with no
    // session bus, a local socket.
    stirwell::SingleInstance instance;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed = bus.interface()->registerService(
            stirwell::EngineBusObject::kServiceName, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
            (void)callRunningEngine(QStringLiteral("Activate"));
            QTextStream(stdout) << "Stirwell is already running; it has been brought forward.\n";
            return 0;
        }
    } else if (!instance.claim(QByteArrayLiteral("activate"))) {
        QTextStream(stdout) << "Stirwell is already running; it has been brought forward.\n";
        return 0;
    }

    stirwell::SystemRuntime runtime(*scale);
    stirwell::StirwellOptions options;
    options.printStates = parser.isSet(QStringLiteral("print-states"));
    moments.setEnabled(options.printStates);
    moments.printOrigin();
    // The screens run in their own process, installed beside this one.
    options.uiProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("stirwell-ui"));
    options.uiArguments = {QStringLiteral("--time-scale"), QString::number(*scale)};
    if (parser.isSet(QStringLiteral("capture-dir")))
        options.uiArguments << QStringLiteral("--capture-dir")
                            << QFileInfo(parser.value(QStringLiteral("capture-dir"))).absoluteFilePath();
    if (options.printStates)
        options.uiArguments << QStringLiteral("--moments-origin") << QString::number(moments.origin());
    options.timeScale = *scale;
    options.moments = &moments;
    options.exitAfterBreak = parser.isSet(QStringLiteral("exit-after-break"));
    options.dataDirectory = stirwell::defaultDataDirectory();
    options.shareDirectory = stirwell::installedShareDirectory();

    stirwell::StirwellApp stirwellApp(runtime, options);
    // A termination signal ends the process through its ordinary shut-down,
    // whatever the break state: only the user's own quit is guarded.
    stirwell::TerminationSignals terminations;
    QObject::connect(&terminations, &stirwell::TerminationSignals::terminationRequested, &app,
                     [](int) { QCoreApplication::quit(); });
    // A logout ends the session without asking the quit guard.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) {});
    QObject::connect(&instance, &stirwell::SingleInstance::activationRequested, &stirwellApp,
                     [&stirwellApp] { stirwellApp.appDelegate().bringForward(); });
    QObject::connect(&instance, &stirwell::SingleInstance::quitRequested, &stirwellApp, [&stirwellApp] {
        if (!stirwellApp.appDelegate().requestUserQuit())
            QTextStream(stdout) << "quit refused: a break is due or under way" << Qt::endl;
    });

    stirwellApp.launch();
    moments.print(QStringLiteral("Stirwell is running (time scale %1)").arg(*scale));
    return QCoreApplication::exec();
}
