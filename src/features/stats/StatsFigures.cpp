/*
 * Collects the statistics page's figures from the BreakScheduler and converts them to and from a
 * QVariantMap. read() makes one scheduler query per group of figures and derives today's
 * compliance and both milestones locally. toVariantMap() flattens each record through
 * encodeDailyRecord and each milestone to its day count. fromVariantMap() checks every key with
 * the helpers below and rebuilds the records through decodeDailyRecord, so the two directions
 * share one record format. Any bad value fails the whole conversion, and no partly filled result
 * is ever returned.
 */
#include "features/stats/StatsFigures.h"

#include "services/engine/BreakScheduler.h"
#include "services/habits/DailyRecordsCodec.h"

#include <QJsonObject>
#include <QMetaType>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace stirwell {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<double> number(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!isNumber(value))
        return std::nullopt;
    const double result = value.toDouble();
    // NaN and infinities are treated like a missing key.
    return std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

std::optional<int> whole(const QVariantMap &map, const QString &key)
{
    const std::optional<double> value = number(map, key);
    // The value must be integral and fit an int: 3.0 passes, while 3.5 and 3e10 both fail.
    if (!value || *value != std::floor(*value) || *value < std::numeric_limits<int>::min()
        || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// 0 for none, else a milestone's days; false for any other number.
bool readMilestone(const QVariantMap &map, const QString &key, std::optional<StreakMilestone> *milestone)
{
    const std::optional<int> days = whole(map, key);
    if (!days)
        return false;
    // Cleared first, so a value left over from before cannot survive. A 0 then ends as "none" and
    // counts as success.
    milestone->reset();
    if (*days == 0)
        return true;
    // Searches for the milestone whose day count equals the number. A number that matches no
    // milestone leaves it empty, and the function returns false.
    for (const StreakMilestone candidate : kAllStreakMilestones)
        if (stirwell::days(candidate) == *days)
            *milestone = candidate;
    return milestone->has_value();
}

} // namespace

StatsFigures StatsFigures::read(BreakScheduler &scheduler)
{
    StatsFigures figures;
    // The mode is read once and passed to every "today" query, so completed, due and today's
    // record all refer to the same mode.
    const CommitmentMode mode = scheduler.currentMode();
    figures.streakDays = scheduler.getStreakDays();
    figures.todayCompleted = scheduler.getTodayCompleted(mode);
    figures.todayDue = scheduler.getTodayDue(mode);
    const WeeklyStats weekly = scheduler.getWeeklyStats();
    figures.weeklyCompleted = weekly.completed;
    figures.weeklySkipped = weekly.skipped;
    figures.weeklyAvgCompliance = weekly.avgCompliance;
    figures.weeklyRecords = scheduler.getDailyRecords(7);
    const DailyRecord today = scheduler.getTodayRecord(mode);
    figures.todaySkipped = today.sessionsSkipped;
    figures.todayMicroBreaks = today.microBreaksCompleted;
    figures.todayExerciseSnacks = today.exerciseSnacksCompleted;
    figures.todayExtendedBreaks = today.extendedBreaksCompleted;
    figures.todaySnoozesUsed = today.snoozesUsed;
    // For example, 2 of 3 gives about 0.667, and 0 due gives 1.0 rather than dividing by zero.
    figures.todayCompliance =
        figures.todayDue >= 1 ? static_cast<double>(figures.todayCompleted) / figures.todayDue : 1.0;
    figures.currentMilestone = streakMilestoneForStreak(figures.streakDays);
    figures.nextMilestone = nextMilestoneAfter(figures.streakDays);
    return figures;
}

std::optional<StreakMilestone> StatsFigures::nextMilestoneAfter(int streak)
{
    // Returns the first milestone, in kAllStreakMilestones order, whose day count exceeds the
    // streak.
    for (const StreakMilestone milestone : kAllStreakMilestones)
        if (days(milestone) > streak)
            return milestone;
    return std::nullopt;
}

QVariantMap StatsFigures::toVariantMap() const
{
    QVariantList records;
    for (const DailyRecord &record : weeklyRecords)
        records.append(encodeDailyRecord(record).toVariantMap());
    // A missing milestone is written as 0, which readMilestone reads back as none.
    return {
        {QStringLiteral("streakDays"), streakDays},
        {QStringLiteral("todayCompleted"), todayCompleted},
        {QStringLiteral("todaySkipped"), todaySkipped},
        {QStringLiteral("todayDue"), todayDue},
        {QStringLiteral("todayCompliance"), todayCompliance},
        {QStringLiteral("todayMicroBreaks"), todayMicroBreaks},
        {QStringLiteral("todayExerciseSnacks"), todayExerciseSnacks},
        {QStringLiteral("todayExtendedBreaks"), todayExtendedBreaks},
        {QStringLiteral("todaySnoozesUsed"), todaySnoozesUsed},
        {QStringLiteral("weeklyCompleted"), weeklyCompleted},
        {QStringLiteral("weeklySkipped"), weeklySkipped},
        {QStringLiteral("weeklyAvgCompliance"), weeklyAvgCompliance},
        {QStringLiteral("weeklyRecords"), records},
        {QStringLiteral("currentMilestone"), currentMilestone ? days(*currentMilestone) : 0},
        {QStringLiteral("nextMilestone"), nextMilestone ? days(*nextMilestone) : 0},
    };
}

std::optional<StatsFigures> StatsFigures::fromVariantMap(const QVariantMap &map)
{
    StatsFigures figures;
    // A table of pointers to members lets one loop read all ten int fields. A new int field needs
    // an entry here and a key in toVariantMap.
    const std::pair<const char *, int StatsFigures::*> counts[] = {
        {"streakDays", &StatsFigures::streakDays},
        {"todayCompleted", &StatsFigures::todayCompleted},
        {"todaySkipped", &StatsFigures::todaySkipped},
        {"todayDue", &StatsFigures::todayDue},
        {"todayMicroBreaks", &StatsFigures::todayMicroBreaks},
        {"todayExerciseSnacks", &StatsFigures::todayExerciseSnacks},
        {"todayExtendedBreaks", &StatsFigures::todayExtendedBreaks},
        {"todaySnoozesUsed", &StatsFigures::todaySnoozesUsed},
        {"weeklyCompleted", &StatsFigures::weeklyCompleted},
        {"weeklySkipped", &StatsFigures::weeklySkipped},
    };
    // The first key that is missing, non-numeric, fractional or out of range aborts the whole
    // read.
    for (const auto &[key, member] : counts) {
        const std::optional<int> value = whole(map, QLatin1String(key));
        if (!value)
            return std::nullopt;
        figures.*member = *value;
    }
    const std::optional<double> todayCompliance = number(map, QStringLiteral("todayCompliance"));
    const std::optional<double> weeklyAvgCompliance = number(map, QStringLiteral("weeklyAvgCompliance"));
    const QVariant records = map.value(QStringLiteral("weeklyRecords"));
    // The records must be stored as a QVariantList itself. The milestone readers write into
    // figures before later checks, but on failure figures is discarded.
    if (!todayCompliance || !weeklyAvgCompliance || records.typeId() != QMetaType::QVariantList
        || !readMilestone(map, QStringLiteral("currentMilestone"), &figures.currentMilestone)
        || !readMilestone(map, QStringLiteral("nextMilestone"), &figures.nextMilestone))
        return std::nullopt;
    figures.todayCompliance = *todayCompliance;
    figures.weeklyAvgCompliance = *weeklyAvgCompliance;
    // Every entry must be a map that decodes. One bad day rejects the whole map instead of being
    // skipped.
    for (const QVariant &entry : records.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        std::optional<DailyRecord> record = decodeDailyRecord(QJsonObject::fromVariantMap(entry.toMap()));
        if (!record)
            return std::nullopt;
        // Appending keeps the stored order of the days.
        figures.weeklyRecords.append(std::move(*record));
    }
    return figures;
}

} // namespace stirwell
