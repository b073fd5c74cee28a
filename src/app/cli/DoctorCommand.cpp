/*
 * Gathers a diagnostic report of what the desktop session offers the application: session kind,
 * idle sources, lock and sleep reporters, notification server, tray host, sound, meeting signals,
 * browsers, calendars and the meeting state those readings add up to. runDoctorCommand starts the
 * calendar question on a detached thread first, fills one QJsonObject section by section while
 * that thread works, then waits for the calendar answer up to a 1.5 s deadline. It prints the
 * object either as indented JSON or through printText. printText only reads back the keys the
 * section builders write, so a renamed key must change in both places. The process ends with _exit
 * right after flushing, so the calendar thread is never joined.
 */
#include "app/cli/DoctorCommand.h"

#include "models/MeetingState.h"
#include "platform/linux/LinuxMeetingSignals.h"
#include "platform/linux/LinuxSystemIntegration.h"
#include "platform/linux/calendar/LinuxCalendarStoreFactory.h"
#include "runtime/SystemRuntime.h"
#include "services/meetings/DeviceUsageSensor.h"
#include "services/meetings/FullscreenProbe.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenCastProbe.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "services/meetings/browser/BrowserMeetingTabMonitor.h"
#include "services/meetings/browser/BrowserTabSource.h"
#include "services/meetings/calendar/CalendarService.h"
#include "services/storage/FilePreferencesStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace stirwell {

namespace {

// The user's preferences as the application would read them; nothing is
// ever written back, and an unreadable file is left where it is.
class ReadOnlyPreferences final : public PreferencesStore {
public:
    // Reads at most 4 MiB of the file. A file that cannot be opened, or whose text is not a JSON
    // object, leaves the store unloaded. The result of loadJson is discarded, so a partly rejected
    // file still counts as read.
    explicit ReadOnlyPreferences(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QJsonDocument document = QJsonDocument::fromJson(file.read(4 * 1024 * 1024));
        if (document.isObject())
            (void)loadJson(document.object());
    }
};

QString readingName(SensorReading reading) { return sensorReadingName(reading); }

// What the calendars answered.
struct CalendarAnswer {
    // Whether the calendar service reported access, read after both calendar questions were
    // answered.
    bool access = false;
    bool currentEvent = false;
    // Start of the next meeting in seconds since the epoch; it is multiplied by 1000 into
    // milliseconds when the report is built. Empty when no meeting starts within the next 24
    // hours.
    std::optional<double> nextStart;
};

// The calendar questions, asked on a thread of their own through the
// calendar service as the application builds it: the desktop's calendar
// store may take seconds to start, and the report must not wait for it
// longer than its deadline. Shared with the thread, which may outlive the
// wait.
struct CalendarQuestion {
    // Guards `answer`, which the calendar thread writes once and the waiting thread reads.
    std::mutex mutex;
    std::condition_variable answered;
    // Empty until the thread has answered; a wait that times out returns it still empty.
    std::optional<CalendarAnswer> answer;

    // The question is held by shared pointer on both sides, so whichever side finishes last frees
    // it. The preferences and calendar store are built on the new thread itself, so nothing of
    // them is shared with the caller. `runtime` is captured by reference.
    static std::shared_ptr<CalendarQuestion> ask(const Runtime &runtime, const QString &preferencesPath)
    {
        auto question = std::make_shared<CalendarQuestion>();
        std::thread([question, &runtime, preferencesPath] {
            ReadOnlyPreferences preferences(preferencesPath);
            LinuxCalendarStoreFactory stores;
            // The service reads the clock only.
            CalendarService service(const_cast<Runtime &>(runtime), preferences, stores);
            CalendarAnswer answer;
            // The service answers from its own thread; this one waits.
            answer.currentEvent = service.hasCurrentCalendarEvent().result();
            // Looks ahead 24 * 3600 = 86400 seconds, the "within 24 hours" of the text report.
            if (const auto next = service.nextMeeting(24 * 3600).result())
                answer.nextStart = next->start;
            answer.access = service.hasAccess();
            // Set and notified under the mutex, so a waiter cannot check the predicate between the
            // store and the notify and miss the wakeup.
            const std::lock_guard lock(question->mutex);
            question->answer = answer;
            question->answered.notify_all();
        }).detach();
        return question;
    }

    // Returns the answer if it arrived before `deadline`, otherwise an empty optional. The
    // predicate covers an answer that was set before the wait began, and spurious wakeups.
    std::optional<CalendarAnswer> waitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        answered.wait_until(lock, deadline, [this] { return answer.has_value(); });
        return answer;
    }
};

// Waits, serving events, until `done` or the deadline; the sound server and
// PipeWire answer on their own threads.
template <typename Done>
void waitFor(const Runtime &runtime, Done done, double seconds)
{
    // The deadline is in the runtime's monotonic seconds. Each pass serves events for up to 20 ms
    // and then sleeps 10 ms, so `done` is checked roughly every 30 ms. If `done` is already true,
    // no events are served at all. With seconds = 0.7 the loop ends at the first check after 0.7
    // s.
    const double deadline = runtime.monotonic() + seconds;
    while (!done() && runtime.monotonic() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// False when the bus is not connected or has no interface. A failed isServiceRegistered call
// yields a default false value.
bool nameOwned(const QDBusConnection &bus, const QString &name)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

// True if the name has an owner now, or if the bus can start it on demand, which
// ListActivatableNames reports.
bool nameAvailable(const QDBusConnection &bus, const QString &name)
{
    if (nameOwned(bus, name))
        return true;
    if (!bus.isConnected() || !bus.interface())
        return false;
    // An invalid or failed reply counts as not activatable.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

// A sandbox is detected by the /.flatpak-info file first and by the SNAP variable otherwise, so
// flatpak wins when both are present. Wayland is reported ahead of an X11 display. An empty
// session type reads "unknown".
QJsonObject sessionReport()
{
    const LinuxSessionFacts facts = LinuxSessionFacts::fromEnvironment();
    QString sandbox = QStringLiteral("none");
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")))
        sandbox = QStringLiteral("flatpak");
    else if (!qEnvironmentVariableIsEmpty("SNAP"))
        sandbox = QStringLiteral("snap");
    QString display = QStringLiteral("none");
    if (facts.isWayland())
        display = QStringLiteral("wayland");
    else if (facts.x11Display)
        display = QStringLiteral("x11");
    return {{QStringLiteral("type"), facts.sessionType.isEmpty() ? QStringLiteral("unknown") : facts.sessionType},
            {QStringLiteral("desktop"), qEnvironmentVariable("XDG_CURRENT_DESKTOP")},
            {QStringLiteral("display"), display},
            {QStringLiteral("sandbox"), sandbox}};
}

// The idle sources in the application's order of preference, probed until
// one works, as the application chooses.
QJsonObject idleReport(const Runtime &runtime)
{
    QJsonArray probed;
    QString chosen = QStringLiteral("none");
    QJsonValue idleSeconds = QJsonValue::Null;
    // Candidates are probed in order and the loop stops at the first that works, so `probed` lists
    // the candidates up to the chosen one and no further. If none works, the source stays "none"
    // and idleSeconds stays null.
    for (auto &candidate : linuxIdleTimeSourceCandidates(LinuxSessionFacts::fromEnvironment(), runtime)) {
        const bool works = candidate->probe();
        probed.append(QJsonObject{{QStringLiteral("source"), candidate->name()}, {QStringLiteral("works"), works}});
        if (!works)
            continue;
        chosen = candidate->name();
        if (const auto seconds = candidate->idleSeconds())
            idleSeconds = std::round(*seconds * 10) / 10;
        break;
    }
    return {{QStringLiteral("source"), chosen}, {QStringLiteral("probed"), probed},
            {QStringLiteral("idleSeconds"), idleSeconds}};
}

// The reporters the application listens to for sleep and the screen lock.
QJsonObject lockAndSleepReport()
{
    // logind is checked with nameAvailable, so an activatable logind counts as present. The
    // screensaver names are checked with nameOwned, so only a running owner counts. The single
    // logind answer is used for both the lock entry and the sleep entry.
    const QDBusConnection system = QDBusConnection::systemBus();
    const QDBusConnection session = QDBusConnection::sessionBus();
    const bool logind = nameAvailable(system, QStringLiteral("org.freedesktop.login1"));
    QJsonArray lock;
    lock.append(QJsonObject{{QStringLiteral("source"), QStringLiteral("logind")}, {QStringLiteral("present"), logind}});
    for (const char *name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.cinnamon.ScreenSaver",
                             "org.mate.ScreenSaver", "org.xfce.ScreenSaver"}) {
        lock.append(QJsonObject{{QStringLiteral("source"), QString::fromLatin1(name)},
                                {QStringLiteral("present"), nameOwned(session, QString::fromLatin1(name))}});
    }
    return {{QStringLiteral("lock"), lock},
            {QStringLiteral("sleep"), QJsonObject{{QStringLiteral("source"), QStringLiteral("logind")},
                                                  {QStringLiteral("present"), logind}}},
            {QStringLiteral("systemBus"), system.isConnected()},
            {QStringLiteral("sessionBus"), session.isConnected()}};
}

QJsonObject notificationReport()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a server, now or activatable, the server is null and the capabilities list is empty;
    // printText shows this as "none".
    if (!nameAvailable(bus, QStringLiteral("org.freedesktop.Notifications")))
        return {{QStringLiteral("server"), QJsonValue::Null}, {QStringLiteral("capabilities"), QJsonArray()}};
    QDBusInterface server(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                          QStringLiteral("org.freedesktop.Notifications"), bus);
    // Each of the two calls below waits at most 500 ms.
    server.setTimeout(500);
    QJsonValue name = QJsonValue::Null;
    const QDBusMessage info = server.call(QStringLiteral("GetServerInformation"));
    // The server information reply carries the name, vendor, version and spec version. The report
    // joins the first and third, name and version, with a space. A reply with fewer than three
    // values leaves the name null.
    if (info.type() == QDBusMessage::ReplyMessage && info.arguments().size() >= 3)
        name = info.arguments().at(0).toString() + QLatin1Char(' ') + info.arguments().at(2).toString();
    QJsonArray capabilities;
    const QDBusReply<QStringList> caps = server.call(QStringLiteral("GetCapabilities"));
    if (caps.isValid())
        for (const QString &capability : caps.value())
            capabilities.append(capability);
    return {{QStringLiteral("server"), name}, {QStringLiteral("capabilities"), capabilities}};
}

// The application draws its label into the tray icon itself, so any host
// that shows the icon shows the label.
QJsonObject trayReport()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    bool host = false;
    // The watcher is only asked when someone owns its name. A failed property read converts to
    // false, and false reads as no host.
    if (nameOwned(bus, watcherName)) {
        QDBusInterface watcher(watcherName, QStringLiteral("/StatusNotifierWatcher"), watcherName, bus);
        watcher.setTimeout(500);
        host = watcher.property("IsStatusNotifierHostRegistered").toBool();
    }
    return {{QStringLiteral("host"), host ? QStringLiteral("StatusNotifierItem") : QStringLiteral("none")},
            {QStringLiteral("showsLabel"), host}};
}

QJsonObject signalEntry(const QString &name, const QString &backend, SensorReading value)
{
    return {{QStringLiteral("signal"), name}, {QStringLiteral("backend"), backend},
            {QStringLiteral("value"), readingName(value)}};
}

// NotFound, and any value outside the three cases, reads as "none". printText treats "none"
// together with a browser that is not running as a browser to leave out.
QString tabReadName(TabReadStatus status)
{
    switch (status) {
    case TabReadStatus::Read:
        return QStringLiteral("readable");
    case TabReadStatus::Unreadable:
        return QStringLiteral("unreadable");
    case TabReadStatus::NotFound:
        break;
    }
    return QStringLiteral("none");
}

// Keys missing from the report print as empty text, false or zero, because the QJson accessors
// return defaults.
void printText(QTextStream &out, const QJsonObject &report)
{
    const QJsonObject session = report.value(QStringLiteral("session")).toObject();
    out << "Session\n";
    out << "  type:            " << session.value(QStringLiteral("type")).toString() << '\n';
    out << "  desktop:         " << session.value(QStringLiteral("desktop")).toString() << '\n';
    out << "  display:         " << session.value(QStringLiteral("display")).toString() << '\n';
    out << "  sandbox:         " << session.value(QStringLiteral("sandbox")).toString() << '\n';

    const QJsonObject idle = report.value(QStringLiteral("idle")).toObject();
    QStringList probed;
    // Each probed source becomes a "name:yes" or "name:no" token, and the tokens are joined by
    // spaces.
    for (const QJsonValue &p : idle.value(QStringLiteral("probed")).toArray())
        probed << p[QStringLiteral("source")].toString()
                      + (p[QStringLiteral("works")].toBool() ? QStringLiteral(":yes") : QStringLiteral(":no"));
    out << "Idle\n";
    out << "  source:          " << idle.value(QStringLiteral("source")).toString() << '\n';
    out << "  probed:          " << (probed.isEmpty() ? QStringLiteral("nothing") : probed.join(QLatin1Char(' '))) << '\n';
    const QJsonValue seconds = idle.value(QStringLiteral("idleSeconds"));
    out << "  idle seconds:    " << (seconds.isNull() ? QStringLiteral("unknown") : QString::number(seconds.toDouble()))
        << '\n';

    const QJsonObject lockSleep = report.value(QStringLiteral("lockAndSleep")).toObject();
    QStringList lockSources;
    // Only the lock sources that are present are listed.
    for (const QJsonValue &l : lockSleep.value(QStringLiteral("lock")).toArray())
        if (l[QStringLiteral("present")].toBool())
            lockSources << l[QStringLiteral("source")].toString();
    out << "Lock and sleep\n";
    out << "  lock sources:    " << (lockSources.isEmpty() ? QStringLiteral("none") : lockSources.join(QStringLiteral(", ")))
        << '\n';
    out << "  sleep source:    "
        << (lockSleep[QStringLiteral("sleep")][QStringLiteral("present")].toBool() ? QStringLiteral("logind")
                                                                                   : QStringLiteral("none"))
        << '\n';

    const QJsonObject notifications = report.value(QStringLiteral("notifications")).toObject();
    QStringList capabilities;
    for (const QJsonValue &c : notifications.value(QStringLiteral("capabilities")).toArray())
        capabilities << c.toString();
    out << "Notifications\n";
    out << "  server:          "
        << (notifications.value(QStringLiteral("server")).isNull() ? QStringLiteral("none")
                                                                   : notifications.value(QStringLiteral("server")).toString())
        << '\n';
    out << "  capabilities:    " << capabilities.join(QLatin1Char(' ')) << '\n';

    const QJsonObject tray = report.value(QStringLiteral("tray")).toObject();
    out << "Tray\n";
    out << "  host:            " << tray.value(QStringLiteral("host")).toString() << '\n';
    out << "  shows label:     " << (tray.value(QStringLiteral("showsLabel")).toBool() ? "yes" : "no") << '\n';

    const QJsonObject sound = report.value(QStringLiteral("sound")).toObject();
    out << "Sound\n";
    out << "  player:          " << sound.value(QStringLiteral("player")).toString() << '\n';
    out << "  sound server:    " << sound.value(QStringLiteral("server")).toString() << '\n';

    out << "Meeting signals\n";
    for (const QJsonValue &s : report.value(QStringLiteral("meetingSignals")).toArray()) {
        const QString name = s[QStringLiteral("signal")].toString() + QLatin1Char(':');
        // The signal name with its colon is padded to 17 columns and the value to 8, so the
        // backend names line up in one column.
        out << "  " << name.leftJustified(17) << s[QStringLiteral("value")].toString().leftJustified(8) << "("
            << s[QStringLiteral("backend")].toString() << ")\n";
    }
    const QJsonObject frontmost = report.value(QStringLiteral("frontmostApplication")).toObject();
    const QJsonValue id = frontmost.value(QStringLiteral("applicationId"));
    out << "  frontmost app:   "
        << (id.isNull() ? QStringLiteral("unknown") : id.toString().isEmpty() ? QStringLiteral("none") : id.toString())
        << " (" << frontmost.value(QStringLiteral("backend")).toString() << ")\n";

    out << "Browsers\n";
    bool anyBrowser = false;
    for (const QJsonValue &b : report.value(QStringLiteral("browsers")).toArray()) {
        // A browser that is neither running nor has readable or unreadable session files is left
        // out.
        if (!b[QStringLiteral("running")].toBool() && b[QStringLiteral("sessionFiles")].toString() == QLatin1String("none"))
            continue;
        anyBrowser = true;
        out << "  " << (b[QStringLiteral("browser")].toString() + QLatin1Char(':')).leftJustified(17)
            << (b[QStringLiteral("running")].toBool() ? "running" : "not running") << ", session files "
            << b[QStringLiteral("sessionFiles")].toString() << '\n';
    }
    if (!anyBrowser)
        out << "  none found\n";

    const QJsonObject calendars = report.value(QStringLiteral("calendars")).toObject();
    out << "Calendars\n";
    out << "  desktop store:   " << (calendars.value(QStringLiteral("systemStore")).toBool() ? "read" : "off") << '\n';
    out << "  calendar files:  " << calendars.value(QStringLiteral("files")).toInt() << '\n';
    out << "  access:          "
        << (!calendars.value(QStringLiteral("answered")).toBool() ? "no answer within 1.5 s"
            : calendars.value(QStringLiteral("access")).toBool()  ? "yes"
                                                                  : "no")
        << '\n';
    const QJsonValue next = calendars.value(QStringLiteral("nextMeetingStart"));
    out << "  next meeting:    " << (next.isNull() ? QStringLiteral("none within 24 hours") : next.toString()) << '\n';

    const QJsonObject meeting = report.value(QStringLiteral("meeting")).toObject();
    out << "Meeting now\n";
    out << "  in meeting:      " << (meeting.value(QStringLiteral("inMeeting")).toBool() ? "yes" : "no") << '\n';
    // Printed with exactly two decimals, matching the rounding done when the report is built.
    out << "  confidence:      " << QString::number(meeting.value(QStringLiteral("confidence")).toDouble(), 'f', 2)
        << '\n';
    out << "  signals:         " << meeting.value(QStringLiteral("summary")).toString() << '\n';
    out << "(took " << report.value(QStringLiteral("milliseconds")).toInt() << " ms)\n";
}

} // namespace

// Takes QCoreApplication's arguments from the third on, which skips the program and the subcommand
// word. Any argument other than --json gives the usage message and exit status 2. A repeated
// --json is accepted. On success the process ends inside this function with status 0 and does not
// return.
int runDoctorCommand(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stirwell"));
    SystemRuntime runtime;
    const double started = runtime.monotonic();
    const QStringList arguments = QCoreApplication::arguments().mid(2);
    bool json = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--json")) {
            json = true;
        } else {
            QTextStream(stderr) << "usage: stirwell doctor [--json]\n";
            return 2;
        }
    }

    // Read once for this thread. The calendar thread builds its own copy from the same path, so no
    // preferences store is used from two threads.
    ReadOnlyPreferences preferences(FilePreferencesStore::defaultFilePath());
    // Asked first: the calendars answer while everything else is looked at.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // The deadline is on std::chrono's steady clock because the condition variable waits on it. It
    // is taken before the other sections run, so their time counts against the 1.5 s.
    const std::shared_ptr<CalendarQuestion> calendarQuestion =
        CalendarQuestion::ask(runtime, FilePreferencesStore::defaultFilePath());
    QJsonObject report;
    report.insert(QStringLiteral("session"), sessionReport());
    report.insert(QStringLiteral("idle"), idleReport(runtime));
    report.insert(QStringLiteral("lockAndSleep"), lockAndSleepReport());
    report.insert(QStringLiteral("notifications"), notificationReport());
    report.insert(QStringLiteral("tray"), trayReport());

    // The meeting signals, from the parts the application builds.
    LinuxMeetingSignals meetingParts(runtime, preferences);
    // These are references into meetingParts and are valid only while it lives.
    MeetingSignalSources sources = meetingParts.sources();
    DeviceUsageSensor &camera = meetingParts.cameraSensor();
    DeviceUsageSensor &microphone = meetingParts.microphoneSensor();
    ScreenCastProbe &casts = meetingParts.screenCastProbe();
    // The sound server and PipeWire answer from their own threads; a daemon
    // that is there answers within milliseconds.
    waitFor(
        runtime,
        [&] { return microphone.probe() != SensorReading::unknown && casts.screenCastActive() != SensorReading::unknown; },
        0.7);
    // Every reading is taken after the wait. The microphone is probed again, so its value may
    // differ from the one that ended the wait. A daemon that did not answer within 0.7 s leaves
    // its reading unknown.
    const SensorReading cameraReading = camera.probe();
    const SensorReading micReading = microphone.probe();
    const SensorReading appReading = sources.processes.isMeetingAppRunning();
    const SensorReading fullscreenReading = sources.processes.isFrontmostFullscreen();
    const SensorReading sharingReading = sources.screenShare.isScreenSharing();

    // No separate check of the sound server is made. It is called reachable exactly when the
    // microphone reading is known. The player name is fixed text.
    report.insert(QStringLiteral("sound"),
                  QJsonObject{{QStringLiteral("player"), QStringLiteral("libcanberra")},
                              {QStringLiteral("server"), micReading == SensorReading::unknown ? QStringLiteral("unreachable")
                                                                                              : QStringLiteral("reachable")}});

    // Browsers: which are there and whether their tabs can be read; of a tab
    // only whether it is a meeting.
    BrowserTabSource &tabs = meetingParts.browserTabSource();
    const QSet<QString> running = tabs.runningBrowserIds();
    QJsonArray browsers;
    for (const Browser &browser : BrowserMeetingTabMonitor::browsers()) {
        // Only the active tab is checked against isMeetingURL. The report keeps just the read
        // status, never the address.
        const TabSearchResult read = tabs.findTab(browser, TabScope::ActiveTab, [](QStringView address) {
            return BrowserMeetingTabMonitor::isMeetingURL(address);
        });
        browsers.append(QJsonObject{{QStringLiteral("browser"), browser.id},
                                    {QStringLiteral("running"), running.contains(browser.id)},
                                    {QStringLiteral("sessionFiles"), tabReadName(read.status)}});
    }
    report.insert(QStringLiteral("browsers"), browsers);
    FrontmostApplication &frontmost = meetingParts.frontmostApplication();
    // An empty result becomes JSON null, which the text report shows as "unknown".
    const std::optional<QString> frontmostId = frontmost.frontmostApplicationId();
    report.insert(QStringLiteral("frontmostApplication"),
                  QJsonObject{{QStringLiteral("backend"), frontmost.backendName()},
                              {QStringLiteral("applicationId"), frontmostId ? QJsonValue(*frontmostId) : QJsonValue()}});
    // An unset preference counts as on.
    const bool detectTabs = preferences.boolValue(MeetingDetector::kDetectBrowserMeetingsKey).value_or(true);
    // With detection off, the browser-tab signal reads no and the monitor is not asked at all.
    const SensorReading tabReading =
        !detectTabs ? SensorReading::no
                    : (meetingParts.browserTabMonitor().detectActiveMeetingURL(false, std::nullopt).active ? SensorReading::yes
                                                                                                      : SensorReading::no);

    // Calendars: whatever answered by the deadline.
    const std::optional<CalendarAnswer> calendar = calendarQuestion->waitUntil(deadline);
    // Without an answer by the deadline, this counts as no current event.
    const bool calendarEvent = calendar && calendar->currentEvent;
    QJsonValue nextStart;
    if (calendar && calendar->nextStart)
        nextStart = QDateTime::fromMSecsSinceEpoch(qint64(*calendar->nextStart * 1000))
                        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                        .toString(Qt::ISODate);
    // The desktop store preference defaults to on when unset. "files" counts the configured
    // calendar file paths, whether or not they can be read.
    report.insert(QStringLiteral("calendars"),
                  QJsonObject{{QStringLiteral("systemStore"),
                               preferences.boolValue(CalendarService::kReadSystemCalendarsKey).value_or(true)},
                              {QStringLiteral("files"), int(CalendarService::calendarFilePaths(preferences).size())},
                              {QStringLiteral("answered"), calendar.has_value()},
                              {QStringLiteral("access"), calendar && calendar->access},
                              {QStringLiteral("nextMeetingStart"), nextStart}});

    // The fixed backend label for the meeting-app signal.
    const QString processBackend = QStringLiteral("/proc");
    QJsonArray meetingSignals;
    meetingSignals.append(signalEntry(QStringLiteral("camera"), camera.backendName(), cameraReading));
    meetingSignals.append(signalEntry(QStringLiteral("microphone"), microphone.backendName(), micReading));
    meetingSignals.append(signalEntry(QStringLiteral("meeting app"), processBackend, appReading));
    meetingSignals.append(signalEntry(QStringLiteral("fullscreen"), meetingParts.fullscreenProbe().backendName(), fullscreenReading));
    // The calendar signal is unknown unless the service answered in time and reported access.
    // Otherwise it is yes or no depending on whether an event is current.
    meetingSignals.append(signalEntry(QStringLiteral("calendar"), QStringLiteral("calendar service"),
                                 calendar && calendar->access
                                     ? (calendarEvent ? SensorReading::yes : SensorReading::no)
                                     : SensorReading::unknown));
    meetingSignals.append(signalEntry(QStringLiteral("screen sharing"), casts.backendName() + QStringLiteral(" + /proc"),
                                 sharingReading));
    meetingSignals.append(signalEntry(QStringLiteral("browser tab"),
                                 detectTabs ? QStringLiteral("session files") : QStringLiteral("off"), tabReading));
    report.insert(QStringLiteral("meetingSignals"), meetingSignals);

    // The state the detector would build from these readings now; unknown
    // reads as no. The running application's debounced state may differ.
    MeetingState state;
    // Only yes sets a flag; no and unknown both leave it false.
    state.cameraActive = cameraReading == SensorReading::yes;
    state.micActive = micReading == SensorReading::yes;
    state.meetingAppRunning = appReading == SensorReading::yes;
    state.fullscreenActive = fullscreenReading == SensorReading::yes;
    state.calendarEvent = calendarEvent;
    state.screenSharing = sharingReading == SensorReading::yes;
    state.meetingURLActive = tabReading == SensorReading::yes;
    report.insert(QStringLiteral("meeting"),
                  QJsonObject{{QStringLiteral("inMeeting"), state.inMeeting()},
                              {QStringLiteral("confidence"), std::round(state.confidence() * 100) / 100},
                              {QStringLiteral("summary"), state.detectionSummary().value_or(QStringLiteral("none"))}});
    // Total run time in whole milliseconds on the runtime's monotonic clock. It includes the
    // calendar wait, which may be up to the 1.5 s deadline.
    report.insert(QStringLiteral("milliseconds"), int(std::lround((runtime.monotonic() - started) * 1000)));

    QTextStream out(stdout);
    if (json)
        out << QJsonDocument(report).toJson(QJsonDocument::Indented);
    else
        printText(out, report);
    out.flush();
    // The calendar thread may still be busy (a store starting up, or taking
    // its answer apart); the report is out, so the process ends here without
    // waiting for it or tearing down what it uses under it.
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace stirwell
