/*
 * Keeps one DailyRecord per UTC day in memory and mirrors each change to disk. Each record* method
 * goes through update, which finds or creates today's record with today, applies the change and
 * then saves. load runs once from the constructor: it takes the main file, falls back to the
 * backup, and moves aside any file that does not decode. If such a file can be neither moved nor
 * copied aside, m_writesBlocked stops every later save. The streak and statistics queries step
 * back over UTC dates with recordFor.
 */
#include "services/habits/StreakTracker.h"

#include "runtime/Runtime.h"
#include "services/storage/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTimeZone>

#include <cmath>

namespace stirwell {

namespace {

Q_LOGGING_CATEGORY(lcStreak, "stirwell.habits.records")

} // namespace

// load() runs here, so `runtime` must already give a usable clock.
StreakTracker::StreakTracker(const Runtime &runtime, QString dataDirectory)
    : m_runtime(runtime)
    , m_directory(std::move(dataDirectory))
{
    load();
}

QString StreakTracker::filePath() const
{
    return m_directory + QLatin1Char('/') + kFileName;
}

QString StreakTracker::backupPath() const
{
    return m_directory + QLatin1Char('/') + kBackupFileName;
}

// `problem` must be non-null. It receives either the open error or the decoder's message.
std::optional<DailyRecordMap> StreakTracker::readFile(const QString &path, QString *problem) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    return decodeDailyRecords(file.readAll(), problem);
}

// The stamp comes from the runtime's clock in UTC to the second. If rename fails, for example
// across devices, a copy still preserves the bad content, though the original stays in place.
bool StreakTracker::setAside(const QString &path, const QString &stem)
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(m_runtime.now() * 1000.0),
                                                         QTimeZone::utc())
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_directory + QLatin1Char('/') + stem + QStringLiteral(".corrupt-") + stamp;
    QString aside = base + QStringLiteral(".json");
    // If ".corrupt-<stamp>.json" exists, the loop tries "-2.json", then "-3.json", and so on, so
    // an earlier set-aside file is never overwritten.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    if (QFile::rename(path, aside) || QFile::copy(path, aside)) {
        m_setAsidePaths.append(aside);
        return true;
    }
    return false;
}

void StreakTracker::load()
{
    QDir().mkpath(m_directory);
    const QString mainPath = filePath();
    const QString backup = backupPath();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(m_runtime.now() * 1000.0), QTimeZone::utc());
    removeStaleTemporaryFiles(mainPath, now);
    removeStaleTemporaryFiles(backup, now);
    const bool mainExists = QFile::exists(mainPath);
    const bool backupExists = QFile::exists(backup);
    // With neither file present this is a first run: the history is empty and m_loadProblem stays
    // empty.
    if (!mainExists && !backupExists)
        return;

    // Reused for the backup read, which overwrites the main file's message after it has been
    // copied into m_loadProblem.
    QString problem;
    if (mainExists) {
        // When the main file decodes, the backup is not read at all.
        if (std::optional<DailyRecordMap> records = readFile(mainPath, &problem)) {
            m_records = std::move(*records);
            return;
        }
        m_loadProblem = QStringLiteral("%1 %2").arg(kFileName, problem);
        // If the undecodable file stays where it is, a later save would overwrite the only copy of
        // it, so writing is turned off instead.
        if (!setAside(mainPath, QStringLiteral("daily-records"))) {
            m_writesBlocked = true;
            m_loadProblem += QStringLiteral("; it could not be moved aside, so changes are kept in memory only");
        } else {
            m_loadProblem += QStringLiteral("; moved to %1").arg(m_setAsidePaths.constLast());
        }
    } else {
        m_loadProblem = QStringLiteral("%1 is missing").arg(kFileName);
    }

    // Also reached when only the main file is missing, so a backup alone can still restore the
    // history.
    if (!backupExists) {
        m_loadProblem += QStringLiteral("; no backup to restore from, history starts empty");
    } else if (std::optional<DailyRecordMap> records = readFile(backup, &problem)) {
        m_records = std::move(*records);
        m_loadProblem += QStringLiteral("; history restored from %1").arg(kBackupFileName);
    } else {
        m_loadProblem += QStringLiteral("; %1 %2 too").arg(kBackupFileName, problem);
        if (setAside(backup, QStringLiteral("daily-records.backup"))) {
            m_loadProblem += QStringLiteral(" and was moved to %1").arg(m_setAsidePaths.constLast());
        } else {
            m_writesBlocked = true;
            m_loadProblem += QStringLiteral(" and could not be moved aside, so changes are kept in memory only");
        }
        m_loadProblem += QStringLiteral("; history starts empty");
    }
    // Reached only on a problem path, so a clean load logs nothing.
    qCWarning(lcStreak).noquote() << m_loadProblem;
}

void StreakTracker::save()
{
    // Cleared first so that the early returns for blocked writes or a failed mkpath also report
    // failure.
    m_lastWriteSucceeded = false;
    if (m_writesBlocked)
        return;
    const QByteArray bytes = encodeDailyRecords(m_records);
    if (!QDir().mkpath(m_directory))
        return;
    const QString mainPath = filePath();
    QFile previous(mainPath);
    if (previous.exists() && previous.open(QIODevice::ReadOnly)) {
        // The backup is replaced atomically, so there is always a complete
        // copy of the previous history, even if the process dies here. A
        // previous file that cannot be read whole leaves the backup alone.
        const QByteArray previousBytes = previous.readAll();
        // A short read, where the byte count is below the file size, counts as a failure even
        // without an error code, so a truncated copy never replaces a good backup.
        const bool readWhole = previous.error() == QFileDevice::NoError && previousBytes.size() == previous.size();
        previous.close();
        QString error;
        if (!readWhole)
            qCWarning(lcStreak).noquote() << "could not back up" << kFileName << "- it cannot be read whole";
        else if (!writeFileAtomically(backupPath(), previousBytes, &error))
            qCWarning(lcStreak).noquote() << "could not back up" << kFileName << "-" << error;
    }
    QString error;
    // The main file is written even when the backup step failed or was skipped.
    m_lastWriteSucceeded = writeFileAtomically(mainPath, bytes, &error);
    if (!m_lastWriteSucceeded)
        qCWarning(lcStreak).noquote() << "could not write" << kFileName << "-" << error
                                      << "- the records stay in memory and the next change tries again";
}

QString StreakTracker::todayKey() const
{
    // recordFor looks days up as "yyyy-MM-dd". This key must use the same format, or the streak
    // and statistics queries never find today's record.
    return LocalCalendar::utcDayKey(m_runtime.now());
}

// `created` must be non-null. A new record is filed under the same key it is created with.
DailyRecord &StreakTracker::today(CommitmentMode mode, bool *created)
{
    const QString key = todayKey();
    auto it = m_records.find(key);
    *created = it == m_records.end();
    if (*created)
        it = m_records.insert(key, DailyRecord::empty(key, mode));
    return it.value();
}

// Saves after every change, even one that altered nothing.
void StreakTracker::update(CommitmentMode mode, const std::function<void(DailyRecord &)> &change)
{
    bool created = false;
    change(today(mode, &created));
    save();
}

// Returns a copy, and saves only when the record was just created.
DailyRecord StreakTracker::todayRecord(CommitmentMode mode)
{
    bool created = false;
    const DailyRecord record = today(mode, &created);
    if (created)
        save();
    return record;
}

int StreakTracker::todayCompletedCount(CommitmentMode mode)
{
    return todayRecord(mode).sessionsCompleted;
}

int StreakTracker::todayDueCount(CommitmentMode mode)
{
    return todayRecord(mode).sessionsDue;
}

void StreakTracker::recordCompletion(CommitmentMode mode, BreakType breakType)
{
    // A completion counts toward both completed and due sessions. A movement break changes only
    // those two totals.
    update(mode, [breakType](DailyRecord &record) {
        DailyRecord::increment(record.sessionsCompleted);
        DailyRecord::increment(record.sessionsDue);
        switch (breakType) {
        case BreakType::micro:
            DailyRecord::increment(record.microBreaksCompleted);
            break;
        case BreakType::exerciseSnack:
            DailyRecord::increment(record.exerciseSnacksCompleted);
            break;
        case BreakType::extended:
            DailyRecord::increment(record.extendedBreaksCompleted);
            break;
        case BreakType::movement:
            break;
        }
    });
}

void StreakTracker::recordSkip(CommitmentMode mode)
{
    update(mode, [](DailyRecord &record) {
        DailyRecord::increment(record.sessionsSkipped);
        DailyRecord::increment(record.sessionsDue);
    });
}

void StreakTracker::recordEmergencyBypass(CommitmentMode mode)
{
    // A bypass is also counted as a skipped due session, so it lowers the day's compliance exactly
    // as a skip does.
    update(mode, [](DailyRecord &record) {
        DailyRecord::increment(record.emergencyBypasses);
        DailyRecord::increment(record.sessionsSkipped);
        DailyRecord::increment(record.sessionsDue);
    });
}

// A snooze leaves the due count unchanged, so it does not affect compliance.
void StreakTracker::recordSnooze(CommitmentMode mode)
{
    update(mode, [](DailyRecord &record) { DailyRecord::increment(record.snoozesUsed); });
}

void StreakTracker::recordNaturalBreak(CommitmentMode mode)
{
    update(mode, [](DailyRecord &record) { DailyRecord::increment(record.naturalBreaksDetected); });
}

void StreakTracker::recordMicroBreakCompleted(CommitmentMode mode)
{
    update(mode, [](DailyRecord &record) { DailyRecord::increment(record.microBreaksCompleted); });
}

const DailyRecord *StreakTracker::recordFor(const QDate &utcDate) const
{
    const auto it = m_records.constFind(utcDate.toString(QStringLiteral("yyyy-MM-dd")));
    return it == m_records.cend() ? nullptr : &it.value();
}

QDate StreakTracker::todayUtcDate() const
{
    // floor keeps times before the epoch from being rounded toward zero into the next millisecond.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(m_runtime.now() * 1000.0)),
                                          QTimeZone::utc())
        .date();
}

// Walks back one UTC day at a time until a day has no record. Example: today has nothing due,
// yesterday is compliant, and the day before has no record, giving a streak of 1.
int StreakTracker::currentStreak()
{
    QDate check = todayUtcDate();
    if (const DailyRecord *today = recordFor(check); today && today->sessionsDue > 0 && !today->streakContinues())
        return 0;
    int streak = 0;
    while (const DailyRecord *record = recordFor(check)) {
        if (record->sessionsDue > 0) {
            if (!record->streakContinues())
                break;
            ++streak;
        }
        check = check.addDays(-1);
    }
    return streak;
}

bool StreakTracker::streakAtRisk(CommitmentMode mode)
{
    // Uses todayRecord, so this query may create and save today's record.
    const DailyRecord record = todayRecord(mode);
    const double rate = record.complianceRate();
    // A rate of 0.6 is at risk. Both 0.8 and 0.4 are not.
    return record.sessionsDue > 0 && rate >= 0.5 && rate < 0.8;
}

// Returned oldest first. Days without a record are left out, so the list can be shorter than
// `days`. With days = 3 it looks at today − 2, today − 1 and today.
QList<DailyRecord> StreakTracker::dailyRecords(int days)
{
    QList<DailyRecord> result;
    if (days <= 0)
        return result;
    const QDate today = todayUtcDate();
    for (int offset = days - 1; offset >= 0; --offset) {
        if (const DailyRecord *record = recordFor(today.addDays(-offset)))
            result.append(*record);
    }
    return result;
}

WeeklyStats StreakTracker::weeklyStats()
{
    WeeklyStats stats;
    const QDate today = todayUtcDate();
    double complianceSum = 0;
    int countedDays = 0;
    // Today and the six days before it. Days that have no record or nothing due are left out of
    // every total.
    for (int offset = 0; offset < 7; ++offset) {
        if (const DailyRecord *record = recordFor(today.addDays(-offset)); record && record->sessionsDue > 0) {
            DailyRecord::add(stats.completed, record->sessionsCompleted);
            DailyRecord::add(stats.skipped, record->sessionsSkipped);
            complianceSum += record->complianceRate();
            ++countedDays;
        }
    }
    // This is the mean of the daily rates, not of the pooled sessions. Days at 1.0 and 0.5 average
    // 0.75 whatever their session counts. A week with nothing counted reports 1.0.
    stats.avgCompliance = countedDays > 0 ? complianceSum / countedDays : 1.0;
    return stats;
}

} // namespace stirwell
