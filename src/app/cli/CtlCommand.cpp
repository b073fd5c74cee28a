/*
 * Implements `stirwell ctl`, a command-line client of the running engine on the session bus.
 * runCtlCommand dispatches on the first argument. `status` reads every property with
 * Properties.GetAll and renders it through ctlStatus; `stats` calls Stats() and formats the
 * figures through StatsVM; each action command maps to one engine method sent by callEngine. With
 * --follow, a StatusFollower keeps a copy of the properties current from PropertiesChanged and
 * from the engine's name appearing or vanishing, and it reprints whenever the output would change,
 * including when the countdown text rolls over by itself. Exit statuses are 0 for success, 1 for a
 * refusal or other error, 2 for usage, and 3 when the engine or the session bus is absent.
 */
#include "app/cli/CtlCommand.h"

#include "app/bus/DBusValues.h"
#include "app/bus/EngineBusObject.h"
#include "features/stats/StatsVM.h"
#include "runtime/SystemRuntime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace stirwell {

namespace {

// The standard D-Bus properties interface, used for GetAll and for the PropertiesChanged signal.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The states in which a break screen shows; ctlStatus presents every one of them as "break due".
bool isBreakScreen(const QString &state)
{
    return state == QLatin1String("due") || state == QLatin1String("nudge") || state == QLatin1String("softBlock")
        || state == QLatin1String("firmBlock") || state == QLatin1String("hardBlock");
}

// "24m" down to a minute and a half, then "45s"; `next` is how long until
// the text changes while the countdown runs.
QString shortDuration(double seconds, double *next)
{
    // A negative countdown is treated as zero.
    seconds = std::max(0.0, seconds);
    if (seconds > 90) {
        // Whole minutes, rounded half up. For 1440 s the text is "24m", and `next` is 1440 −
        // 23.5·60 = 30, the moment the value drops below 23.5 minutes and reads "23m". For 100 s
        // the text is "2m" and `next` is 10, when 90 s is reached and the seconds branch takes
        // over. The 0.05 floor keeps a timer set exactly on a boundary from firing in a tight
        // loop.
        const double minutes = std::round(seconds / 60);
        *next = std::max(0.05, seconds - (minutes - 0.5) * 60);
        return QStringLiteral("%1m").arg(minutes);
    }
    // Seconds are rounded up: 45.3 s reads "46s" and changes in 0.3 s. At 0 the text is "0s" and
    // `next` is -1, meaning nothing changes any more.
    const double whole = std::ceil(seconds);
    *next = whole > 0 ? std::max(0.05, seconds - (whole - 1)) : -1;
    return QStringLiteral("%1s").arg(whole);
}

// Rounds up, so 61 s reads "2 minutes", 60 s reads "1 minute" and 0 s reads "0 minutes".
QString minutesText(double seconds)
{
    const int minutes = static_cast<int>(std::ceil(std::max(0.0, seconds) / 60));
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

// The share of the span already elapsed: 300 s remaining of 1200 gives 75. A total of zero or less
// gives 0 and avoids dividing by it; the clamp keeps remaining values above the total or below
// zero within 0..100.
int percentDone(double remaining, double total)
{
    if (total <= 0)
        return 0;
    return std::clamp(static_cast<int>(std::lround(100 * (1 - remaining / total))), 0, 100);
}

} // namespace

// Builds the one-line text, the tooltip and the JSON from a property map read `elapsed` seconds
// ago; elapsed time is subtracted from the countdowns so the figures run on between reads. Only
// the counting and breakActive states set `nextChangeIn`; every other state leaves it at -1 and
// its text stays fixed.
CtlStatus ctlStatus(const QVariantMap &p, double elapsed)
{
    CtlStatus status;
    const QString state = p.value(QStringLiteral("State")).toString();
    const QStringList reasons = p.value(QStringLiteral("PauseReasons")).toStringList();
    const QString breakType = p.value(QStringLiteral("BreakType")).toString();
    const int streak = p.value(QStringLiteral("StreakDays")).toInt();
    double seconds = 0;
    int percentage = 0;
    double next = -1;
    QString headline;
    if (state == QLatin1String("counting")) {
        seconds = std::max(0.0, p.value(QStringLiteral("TimeRemaining")).toDouble() - elapsed);
        status.text = shortDuration(seconds, &next);
        percentage = percentDone(seconds, p.value(QStringLiteral("IntervalSeconds")).toDouble());
        headline = QStringLiteral("Next break in %1").arg(minutesText(seconds));
    } else if (state == QLatin1String("breakActive")) {
        seconds = std::max(0.0, p.value(QStringLiteral("BreakTimeRemaining")).toDouble() - elapsed);
        status.text = QStringLiteral("break ") + shortDuration(seconds, &next);
        percentage = percentDone(seconds, p.value(QStringLiteral("BreakDurationSeconds")).toDouble());
        headline = QStringLiteral("On a break: %1 left").arg(minutesText(seconds));
    } else if (state == QLatin1String("completed")) {
        status.text = QStringLiteral("break done");
        percentage = 100;
        headline = QStringLiteral("Break done");
    } else if (isBreakScreen(state)) {
        status.text = QStringLiteral("break due");
        percentage = 100;
        headline = QStringLiteral("A break is due");
    } else {
        const qint64 until = p.value(QStringLiteral("PausedUntil")).toLongLong();
        status.text = QStringLiteral("paused");
        headline = reasons.isEmpty() ? QStringLiteral("Paused")
                                     : QStringLiteral("Paused (%1)").arg(reasons.join(QStringLiteral(", ")));
        // A PausedUntil of 0 or absent means no end time; otherwise the time is shown as HH:mm in
        // local time.
        if (until > 0) {
            const QString at = QDateTime::fromSecsSinceEpoch(until).toString(QStringLiteral("HH:mm"));
            headline += QStringLiteral(" until ") + at;
        }
    }
    status.nextChangeIn = next;
    status.tooltip = headline;
    // The tooltip's first line is always the headline, which follow mode prints alone in text
    // mode; the streak and today's counts follow it.
    status.tooltip += streak == 1 ? QStringLiteral("\nStreak: 1 day") : QStringLiteral("\nStreak: %1 days").arg(streak);
    status.tooltip += QStringLiteral("\nToday: %1 of %2 breaks done")
                          .arg(p.value(QStringLiteral("CompletedToday")).toInt())
                          .arg(p.value(QStringLiteral("DueToday")).toInt());

    // The same text and tooltip, plus the state under several keys and the raw figures.
    // seconds_remaining rounds up, so 0.2 s left reads 1.
    status.json = {
        {QStringLiteral("text"), status.text},
        {QStringLiteral("tooltip"), status.tooltip},
        {QStringLiteral("class"), state},
        {QStringLiteral("alt"), state},
        {QStringLiteral("percentage"), percentage},
        {QStringLiteral("state"), state},
        {QStringLiteral("seconds_remaining"), static_cast<qint64>(std::ceil(seconds))},
        {QStringLiteral("break_type"), breakType},
        {QStringLiteral("pause_reasons"), QJsonArray::fromStringList(reasons)},
        {QStringLiteral("streak_days"), streak},
        // True while an eye break (20 seconds of looking far away) runs.
        {QStringLiteral("eye_break"), p.value(QStringLiteral("EyeBreakNudging")).toBool()},
        {QStringLiteral("mode"), p.value(QStringLiteral("CommitmentMode")).toString()},
    };
    return status;
}

// nullopt when the map does not read as StatsFigures. Otherwise each line comes from a StatsVM
// text, and texts that are empty are left out.
std::optional<QString> ctlStatsSummary(const QVariantMap &map)
{
    const std::optional<StatsFigures> figures = StatsFigures::fromVariantMap(map);
    if (!figures)
        return std::nullopt;
    StatsVM stats;
    stats.setFigures(*figures);
    // The streak line joins the streak with the reached and next milestones, when present, using "
    // · ".
    QStringList streak{stats.streakText()};
    if (!stats.reachedText().isEmpty())
        streak << stats.reachedText();
    if (!stats.nextMilestoneText().isEmpty())
        streak << stats.nextMilestoneText();
    QStringList lines{
        streak.join(QStringLiteral(" · ")),
        QStringLiteral("Today: %1 completed, %2 skipped, compliance %3")
            .arg(stats.todayCompleted())
            .arg(stats.todaySkipped())
            .arg(stats.complianceText()),
        QStringLiteral("Break types: %1 eye, %2 snacks, %3 extended, %4 snoozed")
            .arg(stats.todayMicroBreaks())
            .arg(stats.todayExerciseSnacks())
            .arg(stats.todayExtendedBreaks())
            .arg(stats.todaySnoozesUsed()),
        QStringLiteral("This week: ") + stats.weeklyLine(),
    };
    if (!stats.identityMessage().isEmpty())
        lines << stats.identityMessage();
    if (!stats.topTierMessage().isEmpty())
        lines << stats.topTierMessage();
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Property values arrive wrapped in QDBusVariant; unwrapping gives the plain QVariant that
// toString, toInt and similar calls expect.
QVariant unwrap(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// All properties, or nothing when the engine does not answer.
std::optional<QVariantMap> readProperties(QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(EngineBusObject::kServiceName, EngineBusObject::kObjectPath,
                                                       kPropertiesInterface, QStringLiteral("GetAll"));
    call << EngineBusObject::kInterfaceName;
    // Blocks for at most five seconds. An error reply, a timeout or a reply without arguments
    // gives nullopt.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariantMap map;
    const QVariant first = reply.arguments().first();
    // The a{sv} reply arrives as a QDBusArgument, which is demarshalled into the map before each
    // value is unwrapped.
    const QDBusArgument argument = first.value<QDBusArgument>();
    argument >> map;
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = unwrap(it.value());
    return map;
}

// True when the bus is connected and the engine's well-known name is registered. Checking this
// separates "not running" (status 3) from other failures.
bool engineRunning(QDBusConnection &bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(EngineBusObject::kServiceName);
}

// Prints the status on every change: property changes from the engine, and
// the moments at which the countdown's text changes by itself.
class StatusFollower : public QObject {
    Q_OBJECT
public:
    // The signal is subscribed before `reload` reads every property, so a change announced after
    // that read is not missed. `m_watcher` is built from `m_bus`, which relies on `m_bus` being
    // declared before it.
    StatusFollower(QDBusConnection bus, bool json, QTextStream &out)
        : m_bus(std::move(bus))
        , m_json(json)
        , m_out(out)
        , m_watcher(EngineBusObject::kServiceName, m_bus,
                    QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
    {
        m_bus.connect(EngineBusObject::kServiceName, EngineBusObject::kObjectPath, kPropertiesInterface,
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusFollower::reload);
        // The engine's name went away: the properties are cleared so that `print` reports that
        // Stirwell is not running.
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            m_properties.clear();
            print();
        });
        reload();
    }

private Q_SLOTS:
    // Only the engine's interface counts. Changed values are merged into the copy and invalidated
    // names are ignored. Elapsed time for the countdowns restarts from this moment.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface != EngineBusObject::kInterfaceName)
            return;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            m_properties.insert(it.key(), unwrap(it.value()));
        m_readAt = m_runtime.monotonic();
        print();
    }

private:
    // A full read at start and whenever the engine's name is registered again. A failed read
    // leaves the map empty, which prints as not running.
    void reload()
    {
        m_properties = readProperties(m_bus).value_or(QVariantMap());
        m_readAt = m_runtime.monotonic();
        print();
    }

    // Cancels any pending reprint first, so at most one is scheduled, then schedules the next one
    // at the moment the countdown text changes. A line is written only when it differs from the
    // last one, so announcements that leave the output the same print nothing.
    void print()
    {
        m_refresh.cancel();
        QString line;
        if (m_properties.isEmpty()) {
            line = m_json ? QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("text"), QString()},
                                                                        {QStringLiteral("tooltip"),
                                                                         QStringLiteral("Stirwell is not running")},
                                                                        {QStringLiteral("class"),
                                                                         QStringLiteral("stopped")},
                                                                        {QStringLiteral("state"),
                                                                         QStringLiteral("stopped")}})
                                                            .toJson(QJsonDocument::Compact))
                          : QStringLiteral("Stirwell is not running");
        } else {
            const CtlStatus status = ctlStatus(m_properties, m_runtime.monotonic() - m_readAt);
            line = m_json ? QString::fromUtf8(QJsonDocument(status.json).toJson(QJsonDocument::Compact))
                          : status.tooltip.section(QLatin1Char('\n'), 0, 0);
            if (status.nextChangeIn >= 0)
                m_refresh = m_runtime.after(status.nextChangeIn, [this] { print(); });
        }
        if (line != m_lastLine) {
            m_out << line << Qt::endl;
            m_lastLine = line;
        }
    }

    QDBusConnection m_bus;
    bool m_json;
    QTextStream &m_out;
    QDBusServiceWatcher m_watcher;
    // Supplies the monotonic clock used for elapsed time and the timers that `m_refresh` holds.
    SystemRuntime m_runtime;
    QVariantMap m_properties;
    double m_readAt = 0;
    Job m_refresh;
    QString m_lastLine;
};

// Calls a method of the engine; the exit status of `stirwell ctl`.
int callEngine(QDBusConnection &bus, const QString &method, const QVariantList &arguments, QTextStream &err)
{
    QDBusMessage call = QDBusMessage::createMethodCall(EngineBusObject::kServiceName, EngineBusObject::kObjectPath,
                                                       EngineBusObject::kInterfaceName, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return 0;
    // The engine's refusal, whose message is shown as the engine wrote it.
    if (reply.errorName() == EngineBusObject::kNotAllowed) {
        err << "stirwell ctl: " << reply.errorMessage() << "\n";
        return 1;
    }
    // A quit that went ahead may take the engine away before its reply.
    if (method == QLatin1String("Quit") && !engineRunning(bus))
        return 0;
    // Asked again after the call, because the engine may have gone away while it was being called.
    if (!engineRunning(bus)) {
        err << "stirwell ctl: Stirwell is not running\n";
        return 3;
    }
    err << "stirwell ctl: " << reply.errorName() << ": " << reply.errorMessage() << "\n";
    return 1;
}

// `stirwell ctl stats [--json]`: the engine's Stats() figures, as one JSON
// object or as a few lines of text.
int printStats(QDBusConnection &bus, bool json, QTextStream &out, QTextStream &err)
{
    // Checked both before and after the call, so a missing engine gives status 3 instead of a bus
    // error.
    if (!engineRunning(bus)) {
        err << "stirwell ctl: Stirwell is not running\n";
        return 3;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        EngineBusObject::kServiceName, EngineBusObject::kObjectPath, EngineBusObject::kInterfaceName,
        QStringLiteral("Stats"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (!engineRunning(bus)) {
            err << "stirwell ctl: Stirwell is not running\n";
            return 3;
        }
        err << "stirwell ctl: " << reply.errorName() << ": " << reply.errorMessage() << "\n";
        return 1;
    }
    // The whole figure map is converted to plain values. JSON mode prints it as it is; text mode
    // needs it to read as StatsFigures.
    const QVariantMap figures = plainDBusValue(reply.arguments().first()).toMap();
    if (json) {
        out << QJsonDocument(QJsonObject::fromVariantMap(figures)).toJson(QJsonDocument::Compact) << "\n";
        return 0;
    }
    const std::optional<QString> summary = ctlStatsSummary(figures);
    if (!summary) {
        err << "stirwell ctl: the engine's statistics did not read as such\n";
        return 1;
    }
    out << *summary << "\n";
    return 0;
}

// Always exit status 2; the problem line is printed only when one is given.
int usage(QTextStream &err, const QString &problem)
{
    if (!problem.isEmpty())
        err << "stirwell ctl: " << problem << "\n";
    err << "usage: stirwell ctl status [--json] [--follow]\n"
           "       stirwell ctl stats [--json]\n"
           "       stirwell ctl take-break | snooze | resume | quit\n"
           "       stirwell ctl eye-done | eye-dismiss\n"
           "       stirwell ctl pause MINUTES|HH:MM\n";
    return 2;
}

} // namespace

// Status and stats read from the engine; every other command sends exactly one method, with
// arguments only for pause.
int runCtlCommand(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.isEmpty())
        return usage(err, QString());
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    QDBusConnection bus = QDBusConnection::sessionBus();

    if (command == QLatin1String("status")) {
        bool json = false;
        bool follow = false;
        for (const QString &option : rest) {
            if (option == QLatin1String("--json"))
                json = true;
            else if (option == QLatin1String("--follow"))
                follow = true;
            else
                return usage(err, QStringLiteral("unknown option ") + option);
        }
        if (follow) {
            if (!bus.isConnected()) {
                err << "stirwell ctl: no session bus\n";
                return 3;
            }
            // The follower lives on this stack frame for as long as the event loop runs. This
            // needs a QCoreApplication created by the caller, and it returns only when the loop
            // quits.
            StatusFollower follower(bus, json, out);
            return QCoreApplication::exec();
        }
        // One-shot status. The read can still fail if the engine leaves between the check and the
        // call, which is also reported as not running.
        if (!engineRunning(bus)) {
            err << "stirwell ctl: Stirwell is not running\n";
            return 3;
        }
        const std::optional<QVariantMap> properties = readProperties(bus);
        if (!properties) {
            err << "stirwell ctl: Stirwell is not running\n";
            return 3;
        }
        // No time has passed since the read, so elapsed is 0. Text mode prints the whole
        // three-line tooltip.
        const CtlStatus status = ctlStatus(*properties, 0);
        if (json)
            out << QJsonDocument(status.json).toJson(QJsonDocument::Compact) << "\n";
        else
            out << status.tooltip << "\n";
        return 0;
    }

    if (command == QLatin1String("stats")) {
        bool json = false;
        for (const QString &option : rest) {
            if (option == QLatin1String("--json"))
                json = true;
            else
                return usage(err, QStringLiteral("unknown option ") + option);
        }
        return printStats(bus, json, out, err);
    }

    QString method;
    QVariantList callArguments;
    // Action commands take no further arguments; extra ones fall through to "unknown command".
    if (command == QLatin1String("take-break") && rest.isEmpty()) {
        method = QStringLiteral("TakeBreak");
    } else if (command == QLatin1String("snooze") && rest.isEmpty()) {
        method = QStringLiteral("Snooze");
    } else if (command == QLatin1String("resume") && rest.isEmpty()) {
        method = QStringLiteral("Resume");
    } else if (command == QLatin1String("quit") && rest.isEmpty()) {
        method = QStringLiteral("Quit");
    } else if (command == QLatin1String("eye-done") && rest.isEmpty()) {
        method = QStringLiteral("EyeBreakDone");
    } else if (command == QLatin1String("eye-dismiss") && rest.isEmpty()) {
        method = QStringLiteral("EyeBreakDismiss");
    } else if (command == QLatin1String("pause") && rest.size() == 1) {
        // One to four digits mean minutes, so "pause 90" sends PauseFor(90) and "0930" also counts
        // as minutes. A time needs its colon, as in "9:30" or "21:05".
        static const QRegularExpression minutesPattern(QStringLiteral("^[0-9]{1,4}$"));
        const QTime at = QTime::fromString(rest.first(), QStringLiteral("H:mm"));
        if (minutesPattern.match(rest.first()).hasMatch()) {
            method = QStringLiteral("PauseFor");
            callArguments = {QVariant::fromValue(rest.first().toUInt())};
        } else if (at.isValid()) {
            // The next time the clock shows HH:MM, today or tomorrow.
            const SystemRuntime runtime;
            const QDateTime now = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(runtime.now()));
            // The next time the clock reads HH:MM in local time. Asked for 9:30 at 22:00, it sends
            // tomorrow 09:30; a time equal to now also moves to tomorrow.
            QDateTime until(now.date(), at);
            if (until <= now)
                until = until.addDays(1);
            method = QStringLiteral("PauseUntil");
            callArguments = {QVariant::fromValue(static_cast<qlonglong>(until.toSecsSinceEpoch()))};
        } else {
            return usage(err, QStringLiteral("pause needs minutes or a time as HH:MM"));
        }
    } else {
        return usage(err, QStringLiteral("unknown command ") + arguments.join(QLatin1Char(' ')));
    }
    // Checked only after parsing, so usage errors are reported even when the engine is absent.
    if (!engineRunning(bus)) {
        err << "stirwell ctl: Stirwell is not running\n";
        return 3;
    }
    return callEngine(bus, method, callArguments, err);
}

} // namespace stirwell

#include "CtlCommand.moc"
