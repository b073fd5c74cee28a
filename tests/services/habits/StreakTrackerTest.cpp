/*
 * Tests StreakTracker, which keeps one DailyRecord of counters per UTC day in a JSON file under a
 * given directory, together with the DailyRecordsCodec that encodes and decodes that file. Every
 * test drives a VirtualRuntime whose clock and calendar decide which day is today, so each outcome
 * lands in the record keyed by the UTC date of the runtime's current moment. The tracker loads the
 * file, or recovers it from a backup, when it is constructed. After each change it writes the
 * whole map, keeping the previous file as the backup, and it answers streak, risk, weekly and
 * recent-day queries from the records held in memory. The fixture seeds files through the same
 * codec, so they read back exactly as the tracker would have saved them.
 */
#include "runtime/virtual/VirtualRuntime.h"
#include "services/habits/DailyRecordsCodec.h"
#include "services/habits/StreakTracker.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"
#include "support/UtcDayCases.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <limits>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::FileSizeLimit;
using stirwell::test::readFile;
using stirwell::test::writeFile;

namespace {

// UTC calendar for the fixture runtime and for building moments; with it the local day and the
// record key always agree.
const LocalCalendar kUtc = LocalCalendar::fromIanaName(QStringLiteral("UTC"));

// Derives skipped as due minus completed, which matches how the tracker counts: completions plus
// skips and bypasses make up due. For example record(d, 7, 10) has 3 skipped and a compliance of
// 0.7.
DailyRecord record(const char *date, int completed, int due, CommitmentMode mode = CommitmentMode::normal)
{
    DailyRecord r = DailyRecord::empty(QString::fromLatin1(date), mode);
    r.sessionsCompleted = completed;
    r.sessionsDue = due;
    r.sessionsSkipped = due - completed;
    return r;
}

// Keys each record by its own date field, as the tracker's file does.
DailyRecordMap mapOf(std::initializer_list<DailyRecord> records)
{
    DailyRecordMap map;
    for (const DailyRecord &r : records)
        map.insert(r.date, r);
    return map;
}

// Each test gets a fresh temporary directory and a runtime fixed at 12:00 UTC on the reference
// day; every expected date and set-aside name below follows from that moment.
class StreakTrackerTest : public ::testing::Test {
protected:
    // QTemporaryDir deletes the directory and all its contents when the fixture is destroyed, so
    // no test sees another's files.
    QTemporaryDir dir;
    // 2025-03-07 12:00 UTC.
    VirtualRuntime runtime{kUtc.moment(QDate(2025, 3, 7), 12), kUtc};

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // The exact file names the tracker must use; several tests assert on directory listings, so
    // these names are part of what is checked.
    QString recordsPath() const { return path(QStringLiteral("daily-records.json")); }
    QString backupPath() const { return path(QStringLiteral("daily-records.backup.json")); }
    // Seeds the main file through encodeDailyRecords, the codec the tracker itself reads with.
    void writeRecords(const DailyRecordMap &records) { writeFile(recordsPath(), encodeDailyRecords(records)); }
    // Lists regular files only, sorted by name, so comparisons against a literal list do not
    // depend on the file system's order.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(StreakTrackerTest, FirstRunCreatesTheDirectoryAndTodaysRecord)
{
    // Two levels that do not exist yet; the constructor must create the whole chain.
    const QString nested = path(QStringLiteral("share/Stirwell"));
    StreakTracker tracker(runtime, nested);
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_TRUE(tracker.loadProblem().isEmpty());
    EXPECT_EQ(tracker.currentStreak(), 0);
    EXPECT_FALSE(QFile::exists(tracker.filePath()));

    // Constructing the tracker alone writes nothing; this read creates today's empty record and
    // saves it, which is why the exact file content can be checked next.
    EXPECT_EQ(tracker.todayRecord(CommitmentMode::normal), DailyRecord::empty(QStringLiteral("2025-03-07"), CommitmentMode::normal));
    // Exactly the expected file: indented, keys sorted, all eleven keys.
    EXPECT_EQ(readFile(tracker.filePath()), QByteArray(R"({
    "2025-03-07": {
        "date": "2025-03-07",
        "emergencyBypasses": 0,
        "exerciseSnacksCompleted": 0,
        "extendedBreaksCompleted": 0,
        "microBreaksCompleted": 0,
        "mode": "normal",
        "naturalBreaksDetected": 0,
        "sessionsCompleted": 0,
        "sessionsDue": 0,
        "sessionsSkipped": 0,
        "snoozesUsed": 0
    }
}
)"));
    // No backup before there was a previous file.
    EXPECT_FALSE(QFile::exists(tracker.backupPath()));
}

TEST_F(StreakTrackerTest, OutcomesLandInTodaysRecordAndSurviveARestart)
{
    {
        // The tracker is destroyed at the end of this scope, so the second instance sees only what
        // reached the disk.
        StreakTracker tracker(runtime, dir.path());
        tracker.recordCompletion(CommitmentMode::warrior, BreakType::movement);
        // The mode a record starts with stays.
        tracker.recordCompletion(CommitmentMode::gentle, BreakType::micro);
        tracker.recordCompletion(CommitmentMode::gentle, BreakType::exerciseSnack);
        tracker.recordCompletion(CommitmentMode::gentle, BreakType::extended);
        tracker.recordSkip(CommitmentMode::gentle);
        tracker.recordEmergencyBypass(CommitmentMode::gentle);
        tracker.recordSnooze(CommitmentMode::gentle);
        tracker.recordSnooze(CommitmentMode::gentle);
        tracker.recordNaturalBreak(CommitmentMode::gentle);
        EXPECT_TRUE(tracker.lastWriteSucceeded());
    }
    StreakTracker tracker(runtime, dir.path());
    // Four completions, one per break type; the skip and the bypass each add one skipped, so due
    // is 4 + 2 = 6. Warrior is the mode of the first outcome of the day.
    DailyRecord expected = DailyRecord::empty(QStringLiteral("2025-03-07"), CommitmentMode::warrior);
    expected.sessionsCompleted = 4;
    expected.sessionsSkipped = 2;
    expected.sessionsDue = 6;
    expected.emergencyBypasses = 1;
    expected.microBreaksCompleted = 1;
    expected.exerciseSnacksCompleted = 1;
    expected.extendedBreaksCompleted = 1;
    expected.snoozesUsed = 2;
    expected.naturalBreaksDetected = 1;
    // The mode passed to todayRecord does not replace the stored mode: normal is asked for, yet
    // the record stays warrior.
    EXPECT_EQ(tracker.todayRecord(CommitmentMode::normal), expected);
    EXPECT_EQ(tracker.todayCompletedCount(CommitmentMode::normal), 4);
    EXPECT_EQ(tracker.todayDueCount(CommitmentMode::normal), 6);
    // Each write kept the version before it.
    const std::optional<DailyRecordMap> backup = decodeDailyRecords(readFile(tracker.backupPath()));
    ASSERT_TRUE(backup);
    // The backup is the file as it stood before the last write, the natural break, so it already
    // has both snoozes but not that break.
    EXPECT_EQ(backup->value(QStringLiteral("2025-03-07")).naturalBreaksDetected, 0);
    EXPECT_EQ(backup->value(QStringLiteral("2025-03-07")).snoozesUsed, 2);
}

// Finished eye breaks are counted in the day's record and nowhere else:
// they are not due breaks of the engine, so a day of eye breaks alone has
// nothing due, keeps its compliance and neither makes nor breaks a streak.
// Each lands in the record of the UTC day it finished on and is saved at once.
TEST_F(StreakTrackerTest, EyeBreaksCountOnlyAsMicroBreaksOfTheirDay)
{
    // A fully compliant previous day, so the streak has a day to run on from.
    writeRecords(mapOf({record("2025-03-06", 4, 4)}));
    {
        StreakTracker tracker(runtime, dir.path());
        // This is the first outcome of the day, so it sets today's record to gentle, the mode
        // expected for it below.
        tracker.recordMicroBreakCompleted(CommitmentMode::gentle);
        tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
        tracker.recordMicroBreakCompleted(CommitmentMode::normal);
        // Today's single completion is 1 of 1, and the seeded day before makes 2; the micro breaks
        // add nothing due.
        EXPECT_EQ(tracker.currentStreak(), 2);
        // 23:59:59 UTC is still the 7th; a second later it is the 8th.
        runtime.advanceTo(kUtc.moment(QDate(2025, 3, 7), 23, 59, 59));
        tracker.recordMicroBreakCompleted(CommitmentMode::normal);
        runtime.advance(1);
        tracker.recordMicroBreakCompleted(CommitmentMode::warrior);
        EXPECT_TRUE(tracker.lastWriteSucceeded());
    }
    const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(recordsPath()));
    ASSERT_TRUE(saved);
    // One completion out of one due, plus three micro breaks: the gentle one, the normal one, and
    // the one at 23:59:59.
    DailyRecord seventh = record("2025-03-07", 1, 1, CommitmentMode::gentle);
    seventh.microBreaksCompleted = 3;
    DailyRecord eighth = DailyRecord::empty(QStringLiteral("2025-03-08"), CommitmentMode::warrior);
    eighth.microBreaksCompleted = 1;
    EXPECT_EQ(*saved, mapOf({record("2025-03-06", 4, 4), seventh, eighth}));

    StreakTracker tracker(runtime, dir.path());
    EXPECT_EQ(tracker.todayRecord(CommitmentMode::normal), eighth);
    EXPECT_EQ(tracker.todayDueCount(CommitmentMode::normal), 0);
    // complianceRate of a day with nothing due is 1.0, so such a day is never a failing one.
    EXPECT_DOUBLE_EQ(eighth.complianceRate(), 1.0);
    // Today has nothing due and is passed over; the 7th and the 6th count.
    EXPECT_EQ(tracker.currentStreak(), 2);
}

TEST_F(StreakTrackerTest, StreakCountsCompliantDaysBackFromToday)
{
    struct Case {
        const char *what;
        DailyRecordMap records;
        int streak;
    };
    // The threshold is 0.7: 7 of 10 counts and 6 of 9 (about 0.67) does not. The walk ends at the
    // first day without a record and passes over days with nothing due. In the middle row, 3 of 4
    // (0.75) counts and 1 of 4 ends the walk. With no record for today the streak is 0, however
    // good the earlier days.
    const Case cases[] = {
        {"no records", {}, 0},
        {"0.7 exactly counts", mapOf({record("2025-03-07", 7, 10)}), 1},
        {"6 of 9 does not", mapOf({record("2025-03-07", 6, 9), record("2025-03-06", 5, 5)}), 0},
        {"today failing zeroes it", mapOf({record("2025-03-07", 0, 2), record("2025-03-06", 5, 5)}), 0},
        {"a missing day ends it",
         mapOf({record("2025-03-07", 2, 2), record("2025-03-06", 5, 5), record("2025-03-04", 5, 5)}), 2},
        {"days with nothing due are passed over",
         mapOf({record("2025-03-07", 0, 0), record("2025-03-06", 4, 4), record("2025-03-05", 3, 3)}), 2},
        {"a quiet day in the middle neither extends nor breaks",
         mapOf({record("2025-03-07", 3, 3), record("2025-03-06", 0, 0), record("2025-03-05", 3, 4),
                record("2025-03-04", 1, 4)}),
         2},
        // Today's record comes into being at the first outcome or read.
        {"no record yet today", mapOf({record("2025-03-06", 4, 4), record("2025-03-05", 4, 4)}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A separate directory per row, so one row's records and the records a tracker creates
        // never reach the next row.
        QTemporaryDir caseDir;
        writeFile(caseDir.path() + QStringLiteral("/daily-records.json"), encodeDailyRecords(c.records));
        StreakTracker tracker(runtime, caseDir.path());
        EXPECT_EQ(tracker.currentStreak(), c.streak);
    }
}

TEST_F(StreakTrackerTest, RiskWeeklyStatsAndRecentDays)
{
    struct Risk {
        int completed;
        int due;
        bool atRisk;
    };
    // Each row gives today's completed and due counts and the expected verdict. Nothing due is
    // never at risk, and the ratio alone does not decide it: 3 of 4 is at risk while 2 of 5 is
    // not.
    for (const Risk &r : {Risk{1, 2, true}, Risk{4, 5, false}, Risk{0, 0, false}, Risk{3, 4, true}, Risk{2, 5, false}}) {
        SCOPED_TRACE(testing::Message() << r.completed << " of " << r.due);
        QTemporaryDir caseDir;
        writeFile(caseDir.path() + QStringLiteral("/daily-records.json"),
                  encodeDailyRecords(mapOf({record("2025-03-07", r.completed, r.due)})));
        StreakTracker tracker(runtime, caseDir.path());
        EXPECT_EQ(tracker.streakAtRisk(CommitmentMode::normal), r.atRisk);
    }

    {
        // A tracker over a directory that does not exist yet: zero counts, an average compliance
        // of 1.0, and no recent days.
        StreakTracker empty(runtime, path(QStringLiteral("empty")));
        EXPECT_EQ(empty.weeklyStats(), (WeeklyStats{0, 0, 1.0}));
        EXPECT_TRUE(empty.dailyRecords(7).isEmpty());
    }

    DailyRecord quiet = record("2025-03-05", 0, 0);
    quiet.sessionsCompleted = 3; // completions on a day with nothing due add nothing
    // The last record lies just outside the seven-day window and must count in neither the weekly
    // stats nor the recent days.
    writeRecords(mapOf({record("2025-03-07", 1, 2), record("2025-03-06", 4, 4), quiet, record("2025-03-01", 3, 4),
                        record("2025-02-28", 9, 9)}));
    StreakTracker tracker(runtime, dir.path());
    const WeeklyStats stats = tracker.weeklyStats();
    EXPECT_EQ(stats.completed, 1 + 4 + 3);
    EXPECT_EQ(stats.skipped, 1 + 0 + 1);
    // The average runs over the three days with something due: the quiet day enters neither the
    // sum nor the count.
    EXPECT_DOUBLE_EQ(stats.avgCompliance, (0.5 + 1.0 + 0.75) / 3);

    QStringList dates;
    for (const DailyRecord &r : tracker.dailyRecords(7))
        dates.append(r.date);
    // Recent days come oldest first and include only days that have a record; the quiet day is
    // listed even though the weekly stats leave it out.
    EXPECT_EQ(dates, (QStringList{QStringLiteral("2025-03-01"), QStringLiteral("2025-03-05"),
                                  QStringLiteral("2025-03-06"), QStringLiteral("2025-03-07")}));
    EXPECT_EQ(tracker.dailyRecords(1).size(), 1);
    // A count of zero, or a negative count, yields no days rather than an error.
    EXPECT_TRUE(tracker.dailyRecords(0).isEmpty());
    EXPECT_TRUE(tracker.dailyRecords(-3).isEmpty());
}

TEST_F(StreakTrackerTest, TodayIsTheUtcDateEastAndWestOfUtc)
{
    for (const test::UtcDayCase &c : test::utcDayCases()) {
        SCOPED_TRACE(c.describe());
        // Each case pairs a moment with a calendar whose local date differs from the UTC date;
        // c.key() is the UTC date the record must be filed under.
        VirtualRuntime zoned(c.moment(), c.calendar());
        QTemporaryDir caseDir;
        writeFile(caseDir.path() + QStringLiteral("/daily-records.json"),
                  encodeDailyRecords(mapOf({record("2025-03-07", 3, 3), record("2025-03-06", 3, 3)})));
        StreakTracker tracker(zoned, caseDir.path());
        // The completion creates today's record under the UTC key, whatever the local date is.
        tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
        const DailyRecord today = tracker.todayRecord(CommitmentMode::normal);
        EXPECT_EQ(today.date, c.key());
        EXPECT_TRUE(tracker.records().contains(c.key()));
        // Either way the streak runs on unbroken from the day before.
        EXPECT_EQ(tracker.currentStreak(), today.date == QStringLiteral("2025-03-07") ? 2 : 3);
    }
}

TEST_F(StreakTrackerTest, WalkingBackNeverSkipsOrRepeatsADayAcrossDaylightSaving)
{
    // London leaves summer time at 01:00 UTC on 2025-10-26. At 00:30 UTC the
    // next day, one local calendar day earlier is 23:30 UTC on the 24th:
    // stepping back by local days would skip the 25th and end the streak.
    const LocalCalendar london = LocalCalendar::fromIanaName(QStringLiteral("Europe/London"));
    // The runtime's calendar is London, while the record keys stay UTC dates.
    VirtualRuntime autumn(kUtc.moment(QDate(2025, 10, 27), 0, 30), london);
    writeRecords(mapOf({record("2025-10-27", 2, 2), record("2025-10-26", 2, 2), record("2025-10-25", 2, 2),
                        record("2025-10-24", 2, 2)}));
    StreakTracker tracker(autumn, dir.path());
    // All four seeded days count, which holds only if the walk steps back one UTC date at a time.
    EXPECT_EQ(tracker.currentStreak(), 4);
    EXPECT_EQ(tracker.dailyRecords(4).size(), 4);
    EXPECT_EQ(tracker.weeklyStats().completed, 8);
}

TEST(DailyRecordsCodec, OlderFilesLoadAndBadOnesAreRejectedWhole)
{
    // This record has none of the later counters and an unknown extra field. The missing counters
    // take their empty-record values and the unknown key is ignored.
    const QByteArray older = R"({"2024-01-02": {"date": "2024-01-02", "sessionsCompleted": 3, "sessionsSkipped": 1,
        "sessionsDue": 4, "emergencyBypasses": 0, "mode": "warrior", "futureField": [1, 2]}})";
    const std::optional<DailyRecordMap> decoded = decodeDailyRecords(older);
    ASSERT_TRUE(decoded);
    DailyRecord expected = DailyRecord::empty(QStringLiteral("2024-01-02"), CommitmentMode::warrior);
    expected.sessionsCompleted = 3;
    expected.sessionsSkipped = 1;
    expected.sessionsDue = 4;
    EXPECT_EQ(decoded->value(QStringLiteral("2024-01-02")), expected);

    // A complete record body without the closing braces of the entry and the map; each bad row
    // appends to it or breaks it.
    const char *good = R"({"date": "d", "sessionsCompleted": 1, "sessionsSkipped": 0, "sessionsDue": 1,
        "emergencyBypasses": 0, "mode": "normal")";
    struct Bad {
        const char *what;
        QByteArray bytes;
    };
    // Every row must fail to decode as a whole and report an error. In the missing-counter row
    // sessionsSkipped is the counter left out, while the older file above leaves out only the
    // later counters.
    const Bad bads[] = {
        {"truncated", QByteArray(R"({"d": )") + good},
        {"not an object", "[]"},
        {"empty file", ""},
        {"unknown mode", QByteArray(R"({"d": {"date": "d", "sessionsCompleted": 1, "sessionsSkipped": 0,
            "sessionsDue": 1, "emergencyBypasses": 0, "mode": "heroic"}})")},
        {"required counter missing", R"({"d": {"date": "d", "sessionsCompleted": 1, "sessionsDue": 1,
            "emergencyBypasses": 0, "mode": "normal"}})"},
        {"counter as text", QByteArray(R"({"d": )") + good + R"(, "snoozesUsed": "2"}})"},
        {"fractional counter", QByteArray(R"({"d": )") + good + R"(, "snoozesUsed": 2.5}})"},
        {"entry not an object", R"({"d": 3})"},
    };
    for (const Bad &bad : bads) {
        SCOPED_TRACE(bad.what);
        QString error;
        // On failure decode returns no map at all and fills the optional error string.
        EXPECT_EQ(decodeDailyRecords(bad.bytes, &error), std::nullopt);
        EXPECT_FALSE(error.isEmpty());
    }
    // The good prefix alone does decode (the table tests what it claims).
    EXPECT_TRUE(decodeDailyRecords(QByteArray(R"({"d": )") + good + "}}"));
}

// The recovery paths: a records file that does not decode never costs the
// user their history.
TEST_F(StreakTrackerTest, ABadFileIsSetAsideAndTheBackupRestored)
{
    // The mode is one the codec rejects, so the whole file fails to decode even though the backup
    // is good.
    const QByteArray bad = R"({"2025-03-06": {"date": "2025-03-06", "mode": "heroic"}})";
    const DailyRecordMap history = mapOf({record("2025-03-06", 5, 5), record("2025-03-05", 4, 4)});
    writeFile(recordsPath(), bad);
    writeFile(backupPath(), encodeDailyRecords(history));

    // At construction the undecodable main file is moved aside under a name stamped with the
    // runtime's UTC time, and the backup's records are loaded in its place.
    StreakTracker tracker(runtime, dir.path());
    EXPECT_EQ(tracker.records(), history);
    EXPECT_TRUE(tracker.loadProblem().contains(QStringLiteral("restored from daily-records.backup.json")))
        << tracker.loadProblem().toStdString();
    ASSERT_EQ(tracker.setAsidePaths().size(), 1);
    const QString aside = tracker.setAsidePaths().constFirst();
    EXPECT_EQ(aside, path(QStringLiteral("daily-records.corrupt-20250307T120000Z.json")));
    EXPECT_EQ(readFile(aside), bad);

    // Saves go on as usual and never touch the set-aside file.
    for (int i = 0; i < 3; ++i)
        tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
    EXPECT_EQ(readFile(aside), bad);
    const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(recordsPath()));
    ASSERT_TRUE(saved);
    // Three entries: the two restored days and today's new record. The streak is 3 because today's
    // three completions join the two compliant restored days.
    EXPECT_EQ(saved->size(), 3);
    EXPECT_EQ(tracker.currentStreak(), 3);
}

TEST_F(StreakTrackerTest, ABadFileWithoutAGoodBackupIsKeptAsideAndHistoryStartsEmpty)
{
    const QByteArray badMain = "{ \"2025-03-06\": { truncated";
    const QByteArray badBackup = "not json at all";
    struct Case {
        const char *what;
        bool withBackup;
    };
    for (const Case &c : {Case{"bad backup", true}, Case{"no backup", false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString main = caseDir.path() + QStringLiteral("/daily-records.json");
        const QString backup = caseDir.path() + QStringLiteral("/daily-records.backup.json");
        writeFile(main, badMain);
        if (c.withBackup)
            writeFile(backup, badBackup);

        // A separate runtime for each row, so advancing it below leaves the fixture clock alone
        // and every row sets files aside at the same moment, with the same names.
        VirtualRuntime caseRuntime(runtime.now(), kUtc);
        StreakTracker tracker(caseRuntime, caseDir.path());
        EXPECT_TRUE(tracker.records().isEmpty());
        EXPECT_EQ(tracker.currentStreak(), 0);
        EXPECT_FALSE(tracker.loadProblem().isEmpty());
        // With a bad backup, both the main file and the backup are set aside; without one, only
        // the main file is.
        ASSERT_EQ(tracker.setAsidePaths().size(), c.withBackup ? 2 : 1);

        // Many saves later, every byte the user had is still on disk.
        for (int i = 0; i < 4; ++i) {
            tracker.recordSkip(CommitmentMode::normal);
            // Saves at later clock times must not create further set-aside files, or the expected
            // listing below would grow.
            caseRuntime.advance(60);
        }
        QStringList expectedFiles = {QStringLiteral("daily-records.backup.json"),
                                     QStringLiteral("daily-records.corrupt-20250307T120000Z.json"),
                                     QStringLiteral("daily-records.json")};
        if (c.withBackup)
            expectedFiles.prepend(QStringLiteral("daily-records.backup.corrupt-20250307T120000Z.json"));
        // The backup file in the listing is the tracker's own rotation of its later saves; the
        // set-aside files keep the load-time stamp.
        EXPECT_EQ(QDir(caseDir.path()).entryList(QDir::Files, QDir::Name), expectedFiles);
        EXPECT_EQ(readFile(caseDir.path() + QStringLiteral("/daily-records.corrupt-20250307T120000Z.json")), badMain);
        if (c.withBackup) {
            EXPECT_EQ(readFile(caseDir.path() + QStringLiteral("/daily-records.backup.corrupt-20250307T120000Z.json")),
                      badBackup);
        }
        // The four skips land in a record created from empty history.
        EXPECT_EQ(tracker.todayRecord(CommitmentMode::normal).sessionsSkipped, 4);
    }
}

TEST_F(StreakTrackerTest, RepeatedCorruptionNeverOverwritesAnEarlierSetAsideFile)
{
    writeFile(recordsPath(), "first bad");
    { StreakTracker tracker(runtime, dir.path()); }
    writeFile(recordsPath(), "second bad");
    StreakTracker tracker(runtime, dir.path());
    ASSERT_EQ(tracker.setAsidePaths().size(), 1);
    // Both loads happen in the same second of the clock, so the second name gains a -2 suffix
    // instead of replacing the first set-aside file.
    EXPECT_EQ(tracker.setAsidePaths().constFirst(), path(QStringLiteral("daily-records.corrupt-20250307T120000Z-2.json")));
    EXPECT_EQ(readFile(path(QStringLiteral("daily-records.corrupt-20250307T120000Z.json"))), "first bad");
    EXPECT_EQ(readFile(path(QStringLiteral("daily-records.corrupt-20250307T120000Z-2.json"))), "second bad");
}

TEST_F(StreakTrackerTest, AMissingFileIsRestoredFromItsBackup)
{
    const DailyRecordMap history = mapOf({record("2025-03-06", 5, 5)});
    writeFile(backupPath(), encodeDailyRecords(history));
    // Only the backup exists. It is loaded, and since nothing was undecodable, nothing is set
    // aside.
    StreakTracker tracker(runtime, dir.path());
    EXPECT_EQ(tracker.records(), history);
    EXPECT_TRUE(tracker.setAsidePaths().isEmpty());
}

TEST_F(StreakTrackerTest, AFailedWriteKeepsTheRecordsAndTheNextSaveRetries)
{
    StreakTracker tracker(runtime, dir.path());
    tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
    // A directory where the file should be makes every write fail.
    ASSERT_TRUE(QFile::remove(recordsPath()));
    // A directory at the records path makes each later write fail until it is removed.
    ASSERT_TRUE(QDir().mkdir(recordsPath()));
    tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
    EXPECT_FALSE(tracker.lastWriteSucceeded());
    // The failed save does not stop the count: memory holds 2 completions while the disk holds 1.
    EXPECT_EQ(tracker.todayCompletedCount(CommitmentMode::normal), 2);

    ASSERT_TRUE(QDir().rmdir(recordsPath()));
    tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
    EXPECT_TRUE(tracker.lastWriteSucceeded());
    const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(recordsPath()));
    ASSERT_TRUE(saved);
    // The retried save writes the whole map, including the completion whose own save failed, so
    // the file shows 3.
    EXPECT_EQ(saved->value(QStringLiteral("2025-03-07")).sessionsCompleted, 3);
}

// Counters a hand edit left at or beyond the limits of an int, or negative,
// read as the nearest value a counter can hold; reading alone never rewrites
// the file, and later outcomes stop at the limit instead of wrapping.
TEST_F(StreakTrackerTest, ExtremeCountersSaturateInsteadOfWrapping)
{
    const QByteArray handEdited = R"({
        "2025-03-06": {"date": "2025-03-06", "mode": "normal", "sessionsCompleted": 2147483647,
                       "sessionsSkipped": 0, "sessionsDue": 2147483647, "emergencyBypasses": 0},
        "2025-03-07": {"date": "2025-03-07", "mode": "normal", "sessionsCompleted": 1e300,
                       "sessionsSkipped": -5, "sessionsDue": 99999999999, "emergencyBypasses": -2147483649,
                       "snoozesUsed": 2147483647}})";
    writeFile(recordsPath(), handEdited);
    constexpr int kMax = std::numeric_limits<int>::max();

    StreakTracker tracker(runtime, dir.path());
    EXPECT_TRUE(tracker.loadProblem().isEmpty()) << tracker.loadProblem().toStdString();
    const DailyRecord today = tracker.todayRecord(CommitmentMode::normal);
    // 1e300 and 99999999999 read as the int maximum; -5 and -2147483649 read as 0.
    EXPECT_EQ(today.sessionsCompleted, kMax);
    EXPECT_EQ(today.sessionsSkipped, 0);
    EXPECT_EQ(today.sessionsDue, kMax);
    EXPECT_EQ(today.emergencyBypasses, 0);
    EXPECT_EQ(tracker.weeklyStats().completed, kMax);
    // Both days have completed equal to due at the int maximum, so both are fully compliant.
    EXPECT_EQ(tracker.currentStreak(), 2);
    // Today's record already existed, so reading it created nothing and nothing was saved.
    EXPECT_EQ(readFile(recordsPath()), handEdited);

    // The completion leaves completed and due at the maximum instead of wrapping. The skip raises
    // skipped from 0 to 1 while due stays at the maximum.
    tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
    tracker.recordSnooze(CommitmentMode::normal);
    tracker.recordSkip(CommitmentMode::normal);
    const DailyRecord after = tracker.todayRecord(CommitmentMode::normal);
    EXPECT_EQ(after.sessionsCompleted, kMax);
    EXPECT_EQ(after.sessionsDue, kMax);
    EXPECT_EQ(after.sessionsSkipped, 1);
    EXPECT_EQ(after.snoozesUsed, kMax);
    const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(recordsPath()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(QStringLiteral("2025-03-07")), after);
}

// A full disk (the new content does not fit): the records file and its
// backup keep their last good content, the records stay in memory, and the
// next change after space returns writes them all.
TEST_F(StreakTrackerTest, AFullDiskNeverEmptiesTheRecordsOrTheBackup)
{
    DailyRecordMap history;
    // Thirty entries keyed d1 to d30; map keys need not match the record dates, and they make a
    // file large enough for the size limit to matter.
    for (int day = 1; day <= 30; ++day)
        history.insert(QStringLiteral("d%1").arg(day), record("2024-01-01", 3, 4));
    writeRecords(history);
    writeFile(backupPath(), encodeDailyRecords(history));
    // The last good bytes, which both files must still hold after the failed saves.
    const QByteArray good = readFile(recordsPath());
    // Smaller than a file write buffer, so that only the last flush can fail.
    ASSERT_LT(good.size(), 16384);

    StreakTracker tracker(runtime, dir.path());
    {
        FileSizeLimit full(1000);
        // While `full` is in scope, both outcomes are recorded but neither save can succeed; both
        // must show up in the next save that does.
        tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
        EXPECT_FALSE(tracker.lastWriteSucceeded());
        tracker.recordSkip(CommitmentMode::normal);
    }
    // Neither the main file nor the backup is truncated or rotated by a save that failed.
    EXPECT_EQ(readFile(recordsPath()), good);
    EXPECT_EQ(readFile(backupPath()), good);
    // A failed save leaves no temporary file behind.
    EXPECT_EQ(filesInDir(), (QStringList{QStringLiteral("daily-records.backup.json"),
                                         QStringLiteral("daily-records.json")}));

    tracker.recordSnooze(CommitmentMode::normal);
    EXPECT_TRUE(tracker.lastWriteSucceeded());
    const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(recordsPath()));
    ASSERT_TRUE(saved);
    const DailyRecord today = saved->value(QStringLiteral("2025-03-07"));
    EXPECT_EQ(today.sessionsCompleted, 1);
    EXPECT_EQ(today.sessionsSkipped, 1);
    EXPECT_EQ(today.snoozesUsed, 1);
    // The 30 seeded entries plus today's record.
    EXPECT_EQ(saved->size(), 31);
}

// Temporary files that a killed save left behind go at the next start once
// they are an hour old; a young one may be another process's save under way.
TEST_F(StreakTrackerTest, StaleTemporaryFilesOfAKilledSaveAreRemovedAtStart)
{
    // Against 12:00, the leftovers modified at 10:30 and 09:00 are over an hour old and must go,
    // while the one modified at 11:30 is only 30 minutes old and stays.
    writeRecords(mapOf({record("2025-03-06", 1, 1)}));
    // The runtime's clock says 2025-03-07 12:00 UTC.
    const struct {
        const char *name;
        QTime modified;
    } leftovers[] = {
        {"daily-records.json.AbC123", QTime(10, 30)},
        {"daily-records.backup.json.xYz789", QTime(9, 0)},
        {"daily-records.json.new111", QTime(11, 30)},
    };
    for (const auto &leftover : leftovers) {
        writeFile(path(QLatin1String(leftover.name)), "{\"partial");
        QFile file(path(QLatin1String(leftover.name)));
        // The file is opened so that its modification time can be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2025, 3, 7), leftover.modified, QTimeZone::utc()),
                                     QFileDevice::FileModificationTime));
    }
    StreakTracker tracker(runtime, dir.path());
    // Only the young temporary file and the records file remain; the records file itself is left
    // untouched.
    EXPECT_EQ(filesInDir(),
              (QStringList{QStringLiteral("daily-records.json"), QStringLiteral("daily-records.json.new111")}));
}
