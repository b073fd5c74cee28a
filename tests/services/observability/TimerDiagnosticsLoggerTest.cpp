/*
 * Tests a diagnostics logger that writes one compact JSON line per event, with sorted keys, to a
 * log file under a temporary directory, but only while a preference flag is on. The fixture's
 * members are built in declaration order, so the directory, preferences and virtual runtime all
 * exist before the logger that takes them. Tests turn logging on in one of two ways: setEnabled
 * persists the flag and logs its own line, while setting the preference directly writes no line.
 * The helpers read the log back as lines and parse a single line as a JSON object.
 */
#include "runtime/virtual/VirtualRuntime.h"
#include "services/observability/TimerDiagnosticsLogger.h"
#include "services/storage/PreferencesStore.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::FileSizeLimit;
using stirwell::test::readFile;
using stirwell::test::writeFile;

namespace {

// 2025-03-07T14:03:22Z
constexpr double kStart = 1741356202.0;

class TimerDiagnosticsLoggerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // This must stay declared after dir, since its initializer reads dir.path().
    QString logDir = dir.path() + QStringLiteral("/Stirwell");
    PreferencesStore preferences;
    // The clock moves only when a test calls advance, so expected timestamps can be compared as
    // exact strings.
    VirtualRuntime runtime{kStart};
    TimerDiagnosticsLogger logger{preferences, runtime, logDir};

    QList<QByteArray> lines(const QString &path) const
    {
        // A file that ends in a newline splits into a trailing empty element, which the next step
        // drops so the count equals the number of records.
        QList<QByteArray> result = readFile(path).split('\n');
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }
    QList<QByteArray> lines() const { return lines(logger.logFilePath()); }
    // A line that is not valid JSON parses to an empty object, so value() on it yields an empty
    // string rather than failing.
    static QJsonObject parse(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
};

// The base class merges whatever diagnosticContext returns into each record, so a test can set
// context and see how it combines with the call's properties.
class Emitter final : public TimerDiagnosticEmitter {
public:
    using TimerDiagnosticEmitter::TimerDiagnosticEmitter;
    DiagnosticProperties context;
    DiagnosticProperties diagnosticContext() const override { return context; }
};

} // namespace

TEST_F(TimerDiagnosticsLoggerTest, WritesNothingUntilEnabled)
{
    // The flag is still unset here, so no file or directory may appear at all.
    logger.log(QStringLiteral("scheduler.tick"));
    EXPECT_FALSE(QFile::exists(logger.logFilePath()));

    logger.setEnabled(true);
    EXPECT_EQ(preferences.boolValue(TimerDiagnosticsLogger::kEnabledKey), true);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0], QByteArray(R"({"event":"timer_diagnostics.enabled","timestamp":"2025-03-07T14:03:22Z"})"));
}

TEST_F(TimerDiagnosticsLoggerTest, DisablingWritesItsOwnLineLast)
{
    logger.setEnabled(true);
    logger.setEnabled(false);
    // The tick comes after disabling, so it must add nothing; the enabled and disabled lines make
    // the count two.
    logger.log(QStringLiteral("scheduler.tick"));
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(parse(lines()[1]).value(QStringLiteral("event")).toString(), QStringLiteral("timer_diagnostics.disabled"));
}

TEST_F(TimerDiagnosticsLoggerTest, WrongTypedFlagMeansOff)
{
    // A string value is the wrong type for the flag, so the store reads it as absent and isEnabled
    // is false.
    preferences.setString(TimerDiagnosticsLogger::kEnabledKey, QStringLiteral("true"));
    EXPECT_FALSE(logger.isEnabled());
}

TEST_F(TimerDiagnosticsLoggerTest, ClearLeavesNothingWhenOffAndOneLineWhenOn)
{
    logger.setEnabled(true);
    logger.log(QStringLiteral("a"));
    writeFile(logger.previousLogFilePath(), "old\n");
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, false);
    // With the flag off, clear removes both the current and the previous log and writes nothing in
    // their place.
    logger.clear();
    EXPECT_FALSE(QFile::exists(logger.logFilePath()));
    EXPECT_FALSE(QFile::exists(logger.previousLogFilePath()));

    logger.setEnabled(true);
    logger.log(QStringLiteral("b"));
    // With the flag on, clear discards the line for "b" and leaves only its own cleared record.
    logger.clear();
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(parse(lines()[0]).value(QStringLiteral("event")).toString(), QStringLiteral("timer_diagnostics.cleared"));
}

TEST_F(TimerDiagnosticsLoggerTest, RotatesAtExactlyFiveMillionBytes)
{
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    QDir().mkpath(logDir);

    // One byte short: appended.
    writeFile(logger.logFilePath(), QByteArray(TimerDiagnosticsLogger::kMaxLogBytes - 1, 'x'));
    // The size of the existing file is checked before appending, and limit minus one is below the
    // limit, so the record is appended and the file grows past kMaxLogBytes.
    logger.log(QStringLiteral("appended"));
    EXPECT_FALSE(QFile::exists(logger.previousLogFilePath()));
    EXPECT_GT(QFileInfo(logger.logFilePath()).size(), TimerDiagnosticsLogger::kMaxLogBytes);

    // At the limit: the log becomes the previous one (replacing an older
    // previous log) and the record starts a new log.
    writeFile(logger.previousLogFilePath(), "older\n");
    writeFile(logger.logFilePath(), QByteArray(TimerDiagnosticsLogger::kMaxLogBytes, 'y'));
    // Here the existing file is exactly at the limit, so rotation happens first: the "y" file
    // replaces "older" as the previous log, and the record becomes the only line of a fresh log.
    logger.log(QStringLiteral("rotated"));
    EXPECT_EQ(QFileInfo(logger.previousLogFilePath()).size(), TimerDiagnosticsLogger::kMaxLogBytes);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(parse(lines()[0]).value(QStringLiteral("event")).toString(), QStringLiteral("rotated"));
}

TEST_F(TimerDiagnosticsLoggerTest, EmitterContextMergesUnderTheCallsProperties)
{
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    Emitter emitter(&logger);
    emitter.context = {{QStringLiteral("state"), QStringLiteral("paused")}, {QStringLiteral("mode"), QStringLiteral("normal")}};
    runtime.advance(61);
    // The call's "state" wins over the context's "state", while "mode" is taken from the context.
    // The timestamp is kStart plus the 61 seconds from advance.
    emitter.logTimerDiagnostic(QStringLiteral("scheduler.transition"), {{QStringLiteral("state"), QStringLiteral("counting")}});
    ASSERT_EQ(lines().size(), 1);
    // Compact, keys sorted.
    EXPECT_EQ(lines()[0], QByteArray(R"({"event":"scheduler.transition","mode":"normal","state":"counting","timestamp":"2025-03-07T14:04:23Z"})"));
}

TEST_F(TimerDiagnosticsLoggerTest, PropertiesMayReplaceTimestampAndEvent)
{
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    // The properties are applied after the built-in keys, so they overwrite both the event and the
    // timestamp.
    logger.log(QStringLiteral("x"), {{QStringLiteral("event"), QStringLiteral("y")}, {QStringLiteral("timestamp"), QStringLiteral("t")}});
    EXPECT_EQ(lines()[0], QByteArray(R"({"event":"y","timestamp":"t"})"));
}

TEST_F(TimerDiagnosticsLoggerTest, AnUnwritableDirectoryLosesTheRecordQuietly)
{
    writeFile(dir.path() + QStringLiteral("/file"), "not a directory");
    // The log directory would have to be created beneath a regular file, so it can never exist.
    TimerDiagnosticsLogger blocked(preferences, runtime, dir.path() + QStringLiteral("/file/Stirwell"));
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    blocked.log(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(blocked.logFilePath()));
}

// On a full disk lines are dropped whole, never torn, and logging resumes
// when there is room again.
TEST_F(TimerDiagnosticsLoggerTest, AFullDiskDropsWholeLinesAndLoggingResumes)
{
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    logger.log(QStringLiteral("before"));
    const QByteArray before = readFile(logger.logFilePath());
    {
        // Only 20 bytes are left, and each tick line is longer than that, so both writes fail. The
        // lines are dropped whole and the file stays byte-for-byte as it was.
        FileSizeLimit full(before.size() + 20);
        logger.log(QStringLiteral("scheduler.countdown_tick"), {{QStringLiteral("remaining_seconds"), QStringLiteral("1200")}});
        logger.log(QStringLiteral("scheduler.countdown_tick"), {{QStringLiteral("remaining_seconds"), QStringLiteral("1199")}});
    }
    EXPECT_EQ(readFile(logger.logFilePath()), before);
    // The limit was lifted when its scope closed, so this record is appended after the "before"
    // line, giving two lines.
    logger.log(QStringLiteral("after"));
    const QList<QByteArray> written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(parse(written[1]).value(QStringLiteral("event")).toString(), QStringLiteral("after"));
}
