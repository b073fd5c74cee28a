/*
 * Turns a StatsFigures snapshot into the numbers, strings, colours and bar lists the statistics
 * page binds to. refresh() and setFigures() replace the snapshot and emit changed only when it
 * differs. Every property is computed from m_figures on read, with nothing cached. Threshold
 * checks go through reaches() and percentages through wholePercent(), both padding by kTolerance
 * so floating-point error cannot move a day across a boundary. Weekday names depend on the time
 * zone and locale given at construction.
 */
#include "features/stats/StatsVM.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace stirwell {

namespace {

// Rates are quotients and averages of quotients: one that is a rounding
// error short of a threshold has reached it (0.7 + 0.9 averages to
// 0.79999999999999993).
constexpr double kTolerance = 1e-9;

// For example, 0.79999999999999993 reaches 0.8, but 0.7999 does not.
bool reaches(double value, double threshold)
{
    return value >= threshold - kTolerance;
}

} // namespace

StatsVM::StatsVM(LocalCalendar calendar, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_calendar(std::move(calendar))
    , m_locale(std::move(locale))
{
}

void StatsVM::refresh(BreakScheduler &scheduler)
{
    setFigures(StatsFigures::read(scheduler));
}

void StatsVM::setFigures(const StatsFigures &figures)
{
    // The defaulted equality compares every field, including each record, so a refresh with
    // unchanged data triggers no re-read of the bindings.
    if (figures == m_figures)
        return;
    m_figures = figures;
    Q_EMIT changed();
}

QList<DailyRecord> StatsVM::weeklyComplianceRecords() const
{
    QList<DailyRecord> records;
    // Days with nothing due are left out, so the compliance chart can be empty while the sessions
    // chart still shows.
    for (const DailyRecord &record : m_figures.weeklyRecords)
        if (record.sessionsDue > 0)
            records.append(record);
    return records;
}

QString StatsVM::streakIcon() const
{
    return streakDays() < 1 ? QStringLiteral("flame") : QStringLiteral("flame.fill");
}

QString StatsVM::streakIconColor() const
{
    return streakDays() < 1 ? kSecondary : kOrange;
}

QString StatsVM::streakText() const
{
    return streakDays() < 1 ? QStringLiteral("No active streak") : QStringLiteral("%1 day streak").arg(streakDays());
}

QString StatsVM::reachedIcon() const
{
    return currentMilestone() ? menubarIcon(*currentMilestone()) : QString();
}

QString StatsVM::reachedText() const
{
    return currentMilestone() ? QStringLiteral("Reached: ") + label(*currentMilestone()) : QString();
}

QString StatsVM::nextMilestoneText() const
{
    if (!nextMilestone())
        return {};
    // For example, a streak of 4 and a next milestone of 7 days gives 3 days.
    return QStringLiteral("%1 days until %2 milestone").arg(days(*nextMilestone()) - streakDays()).arg(label(*nextMilestone()));
}

QString StatsVM::complianceText() const
{
    // The check uses the due count rather than the rate, because the rate is 1.0 when nothing is
    // due and would read as 100%.
    return todayDue() < 1 ? QStringLiteral("—") : QStringLiteral("%1%").arg(wholePercent(todayCompliance()));
}

QString StatsVM::complianceColor() const
{
    // With nothing due, the rate of 1.0 makes this green.
    return reaches(todayCompliance(), 0.7) ? kGreen : kOrange;
}

QVariantList StatsVM::breakKinds() const
{
    const auto kind = [](const QString &icon, const QString &color, int count, const QString &caption) {
        return QVariantMap{{QStringLiteral("icon"), icon},
                           {QStringLiteral("color"), color},
                           {QStringLiteral("count"), count},
                           {QStringLiteral("caption"), caption}};
    };
    return {
        kind(QStringLiteral("eye"), kBlue, todayMicroBreaks(), QStringLiteral("Eye")),
        kind(QStringLiteral("figure.highintensity.intervaltraining"), kOrange, todayExerciseSnacks(),
             QStringLiteral("Snacks")),
        kind(QStringLiteral("figure.walk.motion"), kPurple, todayExtendedBreaks(), QStringLiteral("Extended")),
        kind(QStringLiteral("clock.arrow.circlepath"), kSecondary, todaySnoozesUsed(), QStringLiteral("Snoozed")),
    };
}

QString StatsVM::weeklyLine() const
{
    return QStringLiteral("%1 sessions · %2% avg").arg(weeklyCompleted()).arg(wholePercent(weeklyAvgCompliance()));
}

QString StatsVM::weeklyPlaceholder() const
{
    return weeklyRecords().isEmpty() ? QStringLiteral("No data yet — complete your first break!") : QString();
}

bool StatsVM::complianceChartShown() const
{
    return !weeklyComplianceRecords().isEmpty();
}

QString StatsVM::compliancePlaceholder() const
{
    if (weeklyRecords().isEmpty() || complianceChartShown())
        return {};
    return QStringLiteral("Compliance appears after your first completed or skipped break.");
}

bool StatsVM::sessionsChartShown() const
{
    return !weeklyRecords().isEmpty();
}

QVariantList StatsVM::complianceBars() const
{
    QVariantList bars;
    for (const DailyRecord &record : weeklyComplianceRecords()) {
        const double rate = record.complianceRate();
        // For example, 0.6 gives orange and 0.45 gives red.
        const QString color = reaches(rate, 0.7) ? kGreen : reaches(rate, 0.5) ? kOrange : kRed;
        // The value is the unrounded percentage, unlike the truncated text from wholePercent.
        bars.append(QVariantMap{{QStringLiteral("day"), dayShortName(record.date)},
                                {QStringLiteral("date"), record.date},
                                {QStringLiteral("value"), rate * 100},
                                {QStringLiteral("color"), color}});
    }
    return bars;
}

QVariantList StatsVM::sessionBars() const
{
    QVariantList bars;
    for (const DailyRecord &record : weeklyRecords())
        bars.append(QVariantMap{{QStringLiteral("day"), dayShortName(record.date)},
                                {QStringLiteral("date"), record.date},
                                {QStringLiteral("completed"), record.sessionsCompleted},
                                {QStringLiteral("skipped"), record.sessionsSkipped}});
    return bars;
}

QString StatsVM::identityMessage() const
{
    return weeklyCompleted() >= 1 ? QStringLiteral("This week you chose to move %1 times.").arg(weeklyCompleted())
                                  : QString();
}

QString StatsVM::topTierMessage() const
{
    // At least one completed break is required, so a week with no completed breaks never gets this
    // line, whatever its average.
    return weeklyCompleted() >= 1 && reaches(weeklyAvgCompliance(), kTopTierCompliance)
               ? QStringLiteral("You are in the top tier of movement-conscious developers.")
               : QString();
}

QString StatsVM::dayShortName(const QString &dayKey, const QTimeZone &zone, const QLocale &locale)
{
    // A key that does not parse is returned unchanged instead of becoming an empty name.
    const QDate date = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return dayKey;
    // Midnight UTC is converted to the given zone. West of UTC that is the previous evening, so
    // the name is of the previous weekday.
    const QDateTime local = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toTimeZone(zone);
    return locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat);
}

QString StatsVM::dayShortName(const QString &dayKey) const
{
    return dayShortName(dayKey, m_calendar.timeZone(), m_locale);
}

int StatsVM::wholePercent(double fraction)
{
    // The tolerance is added in the direction of the sign before truncating: 0.29 × 100 is
    // 28.999999999999996 and gives 29, 0.666 gives 66, and −0.5 gives −50.
    return static_cast<int>(std::trunc(fraction * 100 + (fraction >= 0 ? kTolerance : -kTolerance)));
}

} // namespace stirwell
