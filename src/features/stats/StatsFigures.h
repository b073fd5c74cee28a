#pragma once

#include "models/DailyRecord.h"
#include "models/StreakMilestone.h"

#include <QList>
#include <QVariantMap>

#include <optional>

namespace stirwell {

class BreakScheduler;

// The figures the statistics page shows, as the break engine reports them:
// the streak, today's record, the last seven days and their totals.
struct StatsFigures {
    int streakDays = 0;
    int todayCompleted = 0;
    int todaySkipped = 0;
    int todayDue = 0;
    // todayCompleted / todayDue, or 1.0 with nothing due.
    double todayCompliance = 0;
    int todayMicroBreaks = 0;
    int todayExerciseSnacks = 0;
    int todayExtendedBreaks = 0;
    int todaySnoozesUsed = 0;
    int weeklyCompleted = 0;
    int weeklySkipped = 0;
    double weeklyAvgCompliance = 0;
    // The last seven days that have a record, oldest first.
    QList<DailyRecord> weeklyRecords;
    std::optional<StreakMilestone> currentMilestone;
    std::optional<StreakMilestone> nextMilestone;

    // Reads every figure from the engine in one go, in the order the page
    // needs them: the commitment mode (for a record made on the way), the
    // streak, today's completed and due counts, the week's totals, the last
    // seven records and today's record. Reading today's figures creates
    // today's record when there is none yet.
    [[nodiscard]] static StatsFigures read(BreakScheduler &scheduler);

    // The first milestone whose days exceed `streak`; nothing from the last
    // milestone on.
    [[nodiscard]] static std::optional<StreakMilestone> nextMilestoneAfter(int streak);

    // Every figure under its own name; the records as the records file
    // holds them (one map of eleven keys per day), the milestones as their
    // number of days, 0 for none. This is what the engine hands out on the
    // bus and `stirwell ctl stats --json` prints.
    [[nodiscard]] QVariantMap toVariantMap() const;
    // The reverse; nothing when a figure is missing or of the wrong kind, a
    // record does not decode or a milestone names no milestone.
    [[nodiscard]] static std::optional<StatsFigures> fromVariantMap(const QVariantMap &map);

    friend bool operator==(const StatsFigures &, const StatsFigures &) = default;
};

} // namespace stirwell
