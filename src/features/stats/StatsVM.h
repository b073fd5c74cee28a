#pragma once

#include "features/stats/StatsFigures.h"
#include "runtime/LocalCalendar.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace stirwell {

class BreakScheduler;

// The statistics page's view model: the streak and its milestones, today's
// figures and breaks by kind, the last seven days as two bar charts, the
// week's line and the identity message.
//
// Every figure starts at 0, empty or none and is loaded by refresh(), once
// per showing of the page; it does not follow the engine while the page
// stays open. Texts are empty where the page shows nothing; colours are
// named ("green", "orange", "red", "blue", "purple", "secondary", "white").
// Days are named in `calendar`'s time zone and `locale`'s language.
class StatsVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(int streakDays READ streakDays NOTIFY changed)
    Q_PROPERTY(int todayCompleted READ todayCompleted NOTIFY changed)
    Q_PROPERTY(int todaySkipped READ todaySkipped NOTIFY changed)
    Q_PROPERTY(int todayDue READ todayDue NOTIFY changed)
    Q_PROPERTY(double todayCompliance READ todayCompliance NOTIFY changed)
    Q_PROPERTY(int todayMicroBreaks READ todayMicroBreaks NOTIFY changed)
    Q_PROPERTY(int todayExerciseSnacks READ todayExerciseSnacks NOTIFY changed)
    Q_PROPERTY(int todayExtendedBreaks READ todayExtendedBreaks NOTIFY changed)
    Q_PROPERTY(int todaySnoozesUsed READ todaySnoozesUsed NOTIFY changed)
    Q_PROPERTY(int weeklyCompleted READ weeklyCompleted NOTIFY changed)
    Q_PROPERTY(int weeklySkipped READ weeklySkipped NOTIFY changed)
    Q_PROPERTY(double weeklyAvgCompliance READ weeklyAvgCompliance NOTIFY changed)

    Q_PROPERTY(QString streakIcon READ streakIcon NOTIFY changed)
    Q_PROPERTY(QString streakIconColor READ streakIconColor NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(QString reachedIcon READ reachedIcon NOTIFY changed)
    Q_PROPERTY(QString reachedText READ reachedText NOTIFY changed)
    Q_PROPERTY(QString nextMilestoneText READ nextMilestoneText NOTIFY changed)
    Q_PROPERTY(QString complianceText READ complianceText NOTIFY changed)
    Q_PROPERTY(QString complianceColor READ complianceColor NOTIFY changed)
    Q_PROPERTY(QVariantList breakKinds READ breakKinds NOTIFY changed)
    Q_PROPERTY(QString weeklyLine READ weeklyLine NOTIFY changed)
    Q_PROPERTY(QString weeklyPlaceholder READ weeklyPlaceholder NOTIFY changed)
    Q_PROPERTY(bool complianceChartShown READ complianceChartShown NOTIFY changed)
    Q_PROPERTY(QString compliancePlaceholder READ compliancePlaceholder NOTIFY changed)
    Q_PROPERTY(bool sessionsChartShown READ sessionsChartShown NOTIFY changed)
    Q_PROPERTY(QVariantList complianceBars READ complianceBars NOTIFY changed)
    Q_PROPERTY(QVariantList sessionBars READ sessionBars NOTIFY changed)
    Q_PROPERTY(QString identityMessage READ identityMessage NOTIFY changed)
    Q_PROPERTY(QString topTierMessage READ topTierMessage NOTIFY changed)

public:
    static inline const QString kGreen = QStringLiteral("green");
    static inline const QString kOrange = QStringLiteral("orange");
    static inline const QString kRed = QStringLiteral("red");
    static inline const QString kBlue = QStringLiteral("blue");
    static inline const QString kPurple = QStringLiteral("purple");
    static inline const QString kSecondary = QStringLiteral("secondary");
    static inline const QString kWhite = QStringLiteral("white");

    // The figures' fixed colours: completed breaks, skipped breaks.
    static inline const QString kCompletedColor = kGreen;
    static inline const QString kSkippedColor = kRed;
    // The compliance chart's dashed rule, at the rate a day needs to count
    // toward the streak.
    static constexpr double kStreakThresholdPercent = 70;
    static inline const QString kStreakThresholdLabel = QStringLiteral("Streak threshold");
    static inline const QString kStreakThresholdColor = kWhite;
    static constexpr double kStreakThresholdOpacity = 0.3;
    // A week at or above this average compliance is in the top tier.
    static constexpr double kTopTierCompliance = 0.8;

    explicit StatsVM(LocalCalendar calendar = LocalCalendar(), QLocale locale = QLocale(), QObject *parent = nullptr);

    // Reads every figure from the engine (see StatsFigures::read) and takes
    // them over.
    void refresh(BreakScheduler &scheduler);
    // Takes over figures read elsewhere (from the engine's bus); announces
    // `changed` once, and only when a figure differs.
    void setFigures(const StatsFigures &figures);
    [[nodiscard]] const StatsFigures &figures() const { return m_figures; }
    // Every figure by its name (see StatsFigures::toVariantMap).
    [[nodiscard]] QVariantMap toVariantMap() const { return m_figures.toVariantMap(); }

    [[nodiscard]] int streakDays() const { return m_figures.streakDays; }
    [[nodiscard]] int todayCompleted() const { return m_figures.todayCompleted; }
    [[nodiscard]] int todaySkipped() const { return m_figures.todaySkipped; }
    [[nodiscard]] int todayDue() const { return m_figures.todayDue; }
    [[nodiscard]] double todayCompliance() const { return m_figures.todayCompliance; }
    [[nodiscard]] int todayMicroBreaks() const { return m_figures.todayMicroBreaks; }
    [[nodiscard]] int todayExerciseSnacks() const { return m_figures.todayExerciseSnacks; }
    [[nodiscard]] int todayExtendedBreaks() const { return m_figures.todayExtendedBreaks; }
    [[nodiscard]] int todaySnoozesUsed() const { return m_figures.todaySnoozesUsed; }
    [[nodiscard]] int weeklyCompleted() const { return m_figures.weeklyCompleted; }
    [[nodiscard]] int weeklySkipped() const { return m_figures.weeklySkipped; }
    [[nodiscard]] double weeklyAvgCompliance() const { return m_figures.weeklyAvgCompliance; }
    [[nodiscard]] const QList<DailyRecord> &weeklyRecords() const { return m_figures.weeklyRecords; }
    [[nodiscard]] std::optional<StreakMilestone> currentMilestone() const { return m_figures.currentMilestone; }
    [[nodiscard]] std::optional<StreakMilestone> nextMilestone() const { return m_figures.nextMilestone; }
    // The week's days on which something was due, oldest first.
    [[nodiscard]] QList<DailyRecord> weeklyComplianceRecords() const;

    // Streak: "flame" in the secondary colour and "No active streak", or
    // "flame.fill" in orange and "7 day streak".
    [[nodiscard]] QString streakIcon() const;
    [[nodiscard]] QString streakIconColor() const;
    [[nodiscard]] QString streakText() const;
    // The milestone reached ("Reached: 2 weeks" with its icon) and the next
    // one ("3 days until 1 week milestone"); empty without one.
    [[nodiscard]] QString reachedIcon() const;
    [[nodiscard]] QString reachedText() const;
    [[nodiscard]] QString nextMilestoneText() const;

    // Today's compliance: "—" with nothing due, else the whole percentage
    // ("66%"); green from 70 %, orange below.
    [[nodiscard]] QString complianceText() const;
    [[nodiscard]] QString complianceColor() const;
    // Today's breaks by kind, in order eye, snacks, extended, snoozed: maps
    // with "icon", "color", "count" and "caption".
    [[nodiscard]] QVariantList breakKinds() const;

    // "12 sessions · 85% avg"
    [[nodiscard]] QString weeklyLine() const;
    // What the weekly section shows instead of both charts when no day has
    // a record; empty when the charts show.
    [[nodiscard]] QString weeklyPlaceholder() const;
    [[nodiscard]] bool complianceChartShown() const;
    // What shows instead of the compliance chart when no day of the week
    // had anything due; empty otherwise (and while weeklyPlaceholder shows).
    [[nodiscard]] QString compliancePlaceholder() const;
    [[nodiscard]] bool sessionsChartShown() const;
    // One bar per day of weeklyComplianceRecords: "day" (short name),
    // "date" (day key), "value" (compliance in percent) and "color" (green
    // from 70 %, orange from 50 %, red below).
    [[nodiscard]] QVariantList complianceBars() const;
    // One entry per day of weeklyRecords: "day", "date", "completed" and
    // "skipped" (stacked; kCompletedColor and kSkippedColor).
    [[nodiscard]] QVariantList sessionBars() const;

    // "This week you chose to move 12 times." once a break was completed in
    // the week; empty otherwise.
    [[nodiscard]] QString identityMessage() const;
    // The green line under it for a week averaging at least 80 %; empty
    // otherwise.
    [[nodiscard]] QString topTierMessage() const;

    // The abbreviated weekday of a day key: the key read as midnight UTC of
    // that date, named in `zone` and `locale` (so west of UTC it is the day
    // before). A key that is not a date is returned as it is.
    [[nodiscard]] static QString dayShortName(const QString &dayKey, const QTimeZone &zone,
                                              const QLocale &locale = QLocale());
    [[nodiscard]] QString dayShortName(const QString &dayKey) const;
    // A fraction as a whole percentage, truncated (0.666 -> 66); a product
    // that falls a rounding error short of a whole number counts as it.
    [[nodiscard]] static int wholePercent(double fraction);

Q_SIGNALS:
    void changed();

private:
    LocalCalendar m_calendar;
    QLocale m_locale;
    StatsFigures m_figures;
};

} // namespace stirwell
