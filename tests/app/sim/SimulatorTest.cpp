#include "support/QtPrinters.h"
#include "support/TempXdg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct SimRun {
    int exitCode = -1;
    QString out;
    QString err;
};

SimRun runSim(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(STIRWELL_SIM), arguments);
    process.waitForFinished(60000);
    return SimRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
               QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QString scenario(const char *name)
{
    return QStringLiteral(STIRWELL_SCENARIOS_DIR "/") + QString::fromLatin1(name);
}

QString writeScenario(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("test.scenario"));
    stirwell::test::writeFile(path, text);
    return path;
}

// One printed line: the second of the day it carries and what follows.
struct TimelineLine {
    int at;
    QString text;
};

QList<TimelineLine> timeline(const QString &out)
{
    QList<TimelineLine> lines;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QTime time = QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            lines.append({time.msecsSinceStartOfDay() / 1000, line.mid(9)});
    }
    return lines;
}

int clock(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 1000;
}

class ExampleScenario : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(ExampleScenario, RunsToItsEndAndWritesTheApplicationsFiles)
{
    QTemporaryDir data;
    const SimRun run = runSim({QStringLiteral("--data-dir"), data.path(), QStringLiteral("--seed"), QStringLiteral("3"),
                            scenario(GetParam())});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(" -> ")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("\ntoday ")));

    // The records file decodes and holds one entry per UTC day on which
    // something was recorded: today's and, where an eye break finished
    // before midnight UTC (the Tokyo morning), the day before.
    const QJsonObject records =
        QJsonDocument::fromJson(stirwell::test::readFile(data.filePath(QStringLiteral("daily-records.json")))).object();
    const QString today = run.out.section(QStringLiteral("\ntoday "), 1).left(10);
    EXPECT_TRUE(records.contains(today)) << today.toStdString();

    // Finished eye breaks are counted in the record of the UTC day they
    // finished on, and each dashboard upload carries the count of its day
    // finished up to then. The printed times are local: read them in the
    // scenario's zone, from its first day on.
    const QStringList clockLine =
        QString::fromUtf8(stirwell::test::readFile(scenario(GetParam()))).section(QStringLiteral("\nclock "), 1)
            .section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    const QTimeZone zone(clockLine.value(1).toUtf8());
    ASSERT_TRUE(zone.isValid()) << clockLine.join(QLatin1Char(' ')).toStdString();
    QDate localDay = QDate::fromString(clockLine.value(0).left(10), Qt::ISODate);
    int previous = 0;
    QMap<QString, int> finished;
    int uploads = 0;
    for (const TimelineLine &line : timeline(run.out)) {
        if (line.at < previous)
            localDay = localDay.addDays(1);
        previous = line.at;
        const QString utcDay = QDateTime(localDay, QTime(0, 0).addSecs(line.at), zone)
                                   .toUTC()
                                   .date()
                                   .toString(Qt::ISODate);
        if (line.text.startsWith(QStringLiteral("eye-break completed ")))
            ++finished[utcDay];
        if (line.text.startsWith(QStringLiteral("dashboard upload "))) {
            ++uploads;
            EXPECT_EQ(line.text.section(QLatin1Char(' '), 2, 2), utcDay);
            EXPECT_TRUE(line.text.endsWith(QStringLiteral(" micro=%1").arg(finished.value(utcDay))))
                << line.text.toStdString();
        }
    }
    EXPECT_GT(uploads, 0);
    EXPECT_GT(finished.value(today), 0);
    for (auto it = records.begin(); it != records.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(it.key() == today || finished.contains(it.key()));
        EXPECT_EQ(it.value().toObject().value(QStringLiteral("microBreaksCompleted")).toInt(-1),
                  finished.value(it.key()));
    }

    const QList<QByteArray> lines =
        stirwell::test::readFile(data.filePath(QStringLiteral("timer-diagnostics.jsonl"))).trimmed().split('\n');
    EXPECT_GT(lines.size(), 10);
    for (const QByteArray &line : lines)
        ASSERT_TRUE(QJsonDocument::fromJson(line).isObject()) << line.toStdString();

    // The same seed gives the same day.
    QTemporaryDir again;
    EXPECT_EQ(runSim({QStringLiteral("--data-dir"), again.path(), QStringLiteral("--seed"), QStringLiteral("3"),
                      scenario(GetParam())})
                  .out,
              run.out);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ExampleScenario,
                         ::testing::Values("ordinary-day.scenario", "meeting-day.scenario", "warrior-day.scenario",
                                           "eye-breaks-day.scenario"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             std::string name = p.param;
                             return name.substr(0, name.find('-'));
                         });

TEST(Simulator, AnOrdinaryDayReadsAsOne)
{
    const SimRun run = runSim({QStringLiteral("--seed"), QStringLiteral("1"), scenario("ordinary-day.scenario")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char *expected : {
             "09:53:30 counting -> due movement 0s",           // 45 min, lengthened in the early morning
             "09:56:30 due -> nudge movement 120s",            // no pause in typing within 180 s
             "09:57:00 nudge -> counting movement 600s",       // snoozed for ten minutes
             "sound message",                                  // the nudge cue
             "notification \"Natural Break Detected\"",        // fifteen minutes away from the desk
             "12:30:00 breakActive -> paused extended",        // screen locked over lunch during a break ...
             "13:15:00 breakActive -> completed extended 0s",  // ... which the time away completed
             "13:15:02 completed -> counting",                 // and the countdown starts afresh
             "15:00:00 counting -> breakActive movement 180s", // a break started at once
             "dashboard upload 2026-06-02",
             "09:15:00 eye-break nudge",                       // 20 minutes after the launch
             "09:15:20 eye-break completed timer",             // nobody reacted
         })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(expected))) << expected << "\n" << run.out.toStdString();
}

TEST(Simulator, SkipsAreAttemptedAsTheBreakScreenWould)
{
    QTemporaryDir dir;
    const QString path = writeScenario(dir, R"(clock 2026-06-03T10:00:00 UTC
at 10:00:00 launch
at 10:48:00 skip           # the nudge came up at 10:48:00: the 8 s wait is not over
at +10 skip                # tier 1: no phrase needed
at 11:36:30 skip sure      # tier 2 (nudge at 11:36:10, 12 s wait) wants "skip"
at +1 skip skip
until 12:00:00
)");
    const SimRun run = runSim({QStringLiteral("--seed"), QStringLiteral("1"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("10:48:00 skip refused: the 8 s wait is not over"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("10:48:10 nudge -> counting"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("11:36:30 skip refused: the phrase does not match")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("11:36:31 nudge -> counting")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("skipped 2")));
}

// The eye-break example read as a timeline: eye breaks come only while the
// engine counts, each a full interval (15 minutes) after the engine last
// began counting or the previous eye break ended; one that runs out does so
// after 20 seconds; a main break or the lock ends a running one without a
// report; the lock and the quiet hours hold them; the notification style
// takes effect from the moment it is stored.
TEST(Simulator, EyeBreaksKeepTheirPlaceInTheDay)
{
    QTemporaryDir data;
    const SimRun run = runSim({QStringLiteral("--data-dir"), data.path(), QStringLiteral("--seed"), QStringLiteral("1"),
                               scenario("eye-breaks-day.scenario")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<TimelineLine> lines = timeline(run.out);
    const std::string all = run.out.toStdString();

    QString engineState = QStringLiteral("counting"); // from the launch on
    int anchor = clock("09:00:00");                   // when the current interval began
    int nudgeAt = -1;                                 // the running eye break's start; -1: none
    QList<int> nudges;
    QList<std::pair<int, QString>> endings;
    QList<int> cutShort;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &[at, text] = lines[i];
        if (const qsizetype arrow = text.indexOf(QStringLiteral(" -> ")); arrow >= 0) {
            engineState = text.mid(arrow + 4).section(QLatin1Char(' '), 0, 0);
            if (nudgeAt >= 0 && engineState != QLatin1String("counting")) {
                // The engine stopped counting: the running eye break went
                // without a word.
                cutShort << nudgeAt;
                nudgeAt = -1;
            }
            if (engineState == QLatin1String("counting"))
                anchor = at;
        } else if (text == QLatin1String("eye-break nudge")) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(at));
            EXPECT_EQ(engineState, QStringLiteral("counting")) << all;
            EXPECT_EQ(nudgeAt, -1) << all;
            EXPECT_EQ(at - anchor, 15 * 60) << all;
            // Notifications from the moment the style was stored (13:15:00).
            const bool notified = i + 1 < lines.size() && lines[i + 1].at == at
                && lines[i + 1].text.startsWith(QStringLiteral("notification \"👀 Eye Break\""));
            EXPECT_EQ(notified, at > clock("13:15:00")) << all;
            nudgeAt = at;
            nudges << at;
        } else if (text.startsWith(QStringLiteral("eye-break "))) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(at));
            ASSERT_GE(nudgeAt, 0) << all;
            if (text == QLatin1String("eye-break completed timer")) {
                EXPECT_EQ(at - nudgeAt, 20) << all;
            }
            endings.append({at, text.mid(10)});
            nudgeAt = -1;
            anchor = at;
        }
    }

    // The ones done or dismissed at once, and the action with none running.
    EXPECT_EQ(endings.first(), std::make_pair(clock("09:15:05"), QStringLiteral("completed manual")));
    EXPECT_EQ(endings[1], std::make_pair(clock("09:30:12"), QStringLiteral("dismissed")));
    EXPECT_TRUE(endings.contains(std::make_pair(clock("13:30:03"), QStringLiteral("dismissed"))));
    EXPECT_FALSE(run.out.contains(QStringLiteral("09:40:00")));
    // Cut short: by the lock, and by a break started at once.
    EXPECT_EQ(cutShort, (QList<int>{clock("12:24:27"), clock("15:00:05")})) << all;
    // None while locked or in quiet hours; the next a full interval after.
    for (const int at : nudges) {
        EXPECT_FALSE(at > clock("12:24:30") && at < clock("13:30:00")) << at;
        EXPECT_FALSE(at > clock("17:00:00") && at < clock("18:15:00")) << at;
    }
    EXPECT_TRUE(nudges.contains(clock("13:30:00")));
    EXPECT_TRUE(nudges.contains(clock("18:15:00")));
    EXPECT_EQ(nudges.size(), endings.size() + cutShort.size());

    // The diagnostics log has the cadence's own record of each eye break.
    int logged = 0;
    const QList<QByteArray> records =
        stirwell::test::readFile(data.filePath(QStringLiteral("timer-diagnostics.jsonl"))).trimmed().split('\n');
    for (const QByteArray &record : records) {
        const QJsonObject object = QJsonDocument::fromJson(record).object();
        if (object.value(QStringLiteral("event")).toString() == QLatin1String("micro_break.nudge_started")) {
            EXPECT_EQ(object.value(QStringLiteral("interval_seconds")).toString(), QStringLiteral("900"));
            ++logged;
        }
    }
    EXPECT_EQ(logged, nudges.size());
}

TEST(Simulator, BadInputExitsWithStatusTwoAndNamesTheLine)
{
    QTemporaryDir dir;
    const QString path = writeScenario(dir, "clock 2026-06-03T10:00:00 UTC\nat 10:00:00 launch\nat +5 jump\n");
    const SimRun bad = runSim({path});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(path + QStringLiteral(":3:"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());

    // A relative time beyond any real day is a line error, not a run that
    // never ends.
    const QString farPath = writeScenario(dir, "clock 2026-06-03T10:00:00 UTC\nat 10:00:00 launch\nat +1e15 snooze\n");
    const SimRun far = runSim({farPath});
    EXPECT_EQ(far.exitCode, 2);
    EXPECT_TRUE(far.err.contains(farPath + QStringLiteral(":3:"))) << far.err.toStdString();

    EXPECT_EQ(runSim({}).exitCode, 2);
    EXPECT_EQ(runSim({QStringLiteral("--seed"), QStringLiteral("x"), path}).exitCode, 2);
    EXPECT_EQ(runSim({QStringLiteral("--bogus"), path}).exitCode, 2);
    EXPECT_EQ(runSim({dir.filePath(QStringLiteral("missing.scenario"))}).exitCode, 2);
}
