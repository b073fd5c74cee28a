#pragma once

#include "features/menubar/DayPhase.h"
#include "features/menubar/MenuBarDisplayStyle.h"
#include "features/menubar/MenuBarMenuEntry.h"
#include "features/menubar/MenuBarPrimaryAction.h"
#include "features/menubar/ProgressCapsule.h"
#include "features/menubar/StreakHeadline.h"
#include "models/BreakState.h"
#include "models/BreakType.h"
#include "models/CircadianPeriod.h"
#include "models/CommitmentMode.h"
#include "models/PauseReason.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <set>

namespace stirwell {

class LocalCalendar;
class MenuBarEngine;
class PreferencesStore;

// What the tray label shows: a symbol name and an optional short text.
struct MenuBarLabelContent {
    QString icon;
    std::optional<QString> text;
    friend bool operator==(const MenuBarLabelContent &, const MenuBarLabelContent &) = default;
};

// The tray's view model: the day's figures, copied from the engine each time
// the popover's main page is shown, and the text rules of the label and the
// popover. Lives for the whole run. It never reads a clock: every rule that
// depends on the time of day is given the moment and the calendar.
class MenuBarVM : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultWorkdayEndHour = 18;

    // `preferences` must outlive this object; the display style and the
    // workday end hour ("lockUntilHour") are read from it. Without a style
    // the persisted one is read.
    explicit MenuBarVM(PreferencesStore &preferences, std::optional<MenuBarDisplayStyle> displayStyle = {},
                       QObject *parent = nullptr);

    // The figures --------------------------------------------------------------
    [[nodiscard]] int streakDays() const { return m_streakDays; }
    void setStreakDays(int days);
    [[nodiscard]] int todayCompleted() const { return m_todayCompleted; }
    [[nodiscard]] int todayDue() const { return m_todayDue; }
    [[nodiscard]] double timeUntilBreak() const { return m_timeUntilBreak; }
    [[nodiscard]] CommitmentMode currentMode() const { return m_currentMode; }
    [[nodiscard]] bool hasCommittedToday() const { return m_hasCommittedToday; }
    [[nodiscard]] int snoozesRemaining() const { return m_snoozesRemaining; }
    [[nodiscard]] int snoozesMax() const { return m_snoozesMax; }
    [[nodiscard]] BreakType currentBreakType() const { return m_currentBreakType; }
    [[nodiscard]] CircadianPeriod circadianPeriod() const { return m_circadianPeriod; }
    [[nodiscard]] bool isStreakAtRisk() const { return m_isStreakAtRisk; }
    [[nodiscard]] double intervalSeconds() const { return m_intervalSeconds; }
    [[nodiscard]] bool inQuietHours() const { return m_inQuietHours; }
    [[nodiscard]] bool isPaused() const { return m_isPaused; }
    [[nodiscard]] int precommitLockUntilHour() const { return m_precommitLockUntilHour; }
    [[nodiscard]] MenuBarDisplayStyle displayStyle() const { return m_displayStyle; }
    void setDisplayStyle(MenuBarDisplayStyle style);
    [[nodiscard]] bool microBreakNudging() const { return m_microBreakNudging; }
    void setMicroBreakNudging(bool nudging);

    // Copies the engine's figures; today's commitment gives
    // `hasCommittedToday` and `precommitLockUntilHour` (without one the
    // workday end hour). Emits `changed()` once when anything differs.
    void refresh(const MenuBarEngine &engine);

    // The label ------------------------------------------------------------------
    [[nodiscard]] MenuBarLabelContent labelContent(BreakState state, bool isActive, double timeRemaining,
                                                   double breakTimeRemaining, double intervalSeconds,
                                                   BreakType currentBreakType, bool isInMeeting) const;
    // The streak milestone's icon, or "figure.walk" below the first one.
    [[nodiscard]] QString menuBarIcon() const;
    [[nodiscard]] std::optional<QString> countingLabelText(bool isActive, double timeRemaining,
                                                           double intervalSeconds) const;
    [[nodiscard]] static bool shouldShowAdaptiveCountdown(double timeRemaining, double intervalSeconds);
    // Whole seconds rounded up: "0:00" below 1, "m:ss" up to 120, then
    // minutes rounded up with "m" ("3m").
    [[nodiscard]] static QString compactCountdownText(double seconds);
    // "12d"; none below one day.
    [[nodiscard]] std::optional<QString> streakLabelText() const;

    // The header -----------------------------------------------------------------
    // The completed breaks that keep the streak: 80 % of those due, rounded
    // up; 0 when none are due.
    [[nodiscard]] static int streakThreshold(int todayDue);
    [[nodiscard]] static StreakHeadline streakHeadline(int streakDays, int completedToday, int todayDue);
    [[nodiscard]] StreakHeadline streakHeadline() const;
    // "Normal · 45 min · escalating blocks · 5 snoozes", plus an invitation
    // to commit while there is no commitment for today.
    [[nodiscard]] static QString modePillHelpText(CommitmentMode mode, bool hasCommittedToday);
    [[nodiscard]] QString modePillHelpText() const;
    [[nodiscard]] static QString modePillAccessibilityLabel(CommitmentMode mode, bool hasCommittedToday);
    [[nodiscard]] QString modePillAccessibilityLabel() const;

    // The day ------------------------------------------------------------------
    // "lockUntilHour" from the preferences; 18 when missing or 0.
    [[nodiscard]] int workdayEndHour() const;
    // The start of `now`'s local day plus `hour` hours.
    [[nodiscard]] static double workdayEnd(double now, int hour, const LocalCalendar &calendar);
    [[nodiscard]] DayPhase currentDayPhase(double now, const LocalCalendar &calendar) const;
    [[nodiscard]] static std::optional<QString> daySubtitle(DayPhase phase, int completedToday, int todayDue,
                                                            bool isStreakAtRisk, bool hasCommittedToday,
                                                            bool isPaused, double intervalSeconds,
                                                            int workdayEndHour, double now,
                                                            const LocalCalendar &calendar);
    [[nodiscard]] std::optional<QString> daySubtitleNow(double now, const LocalCalendar &calendar) const;
    // "6 PM", "12 AM"; the hour is taken modulo 24.
    [[nodiscard]] static QString formatHour(int hour);
    // The local clock time of a moment in the locale's short style ("6:00 PM").
    [[nodiscard]] static QString shortTime(double moment, const LocalCalendar &calendar);

    // The hero -------------------------------------------------------------------
    [[nodiscard]] static QString heroEyebrow(BreakState state, const std::set<PauseReason> &pauseReasons,
                                             bool meetingConfirmed, BreakType breakType);
    [[nodiscard]] static QString heroValue(BreakState state, double timeRemaining, double breakTimeRemaining);
    // Whole seconds: "44m" above 599, else "m:ss".
    [[nodiscard]] static QString formatTime(double seconds);
    // The reason a pause is shown under: meeting, sleep, lock, quiet hours,
    // manual, in that order.
    [[nodiscard]] static std::optional<PauseReason> primaryPauseReason(const std::set<PauseReason> &reasons);
    // "quiet hours"
    [[nodiscard]] static QString pauseReasonLabel(PauseReason reason);
    // "Quiet Hours"; "Paused" for a manual pause.
    [[nodiscard]] static QString pausedHeadline(PauseReason primary);
    // "Until 6:00 PM" (or the meeting detector's summary) and "Also: ..." for
    // the other reasons, joined with " · "; none when neither applies.
    [[nodiscard]] static std::optional<QString> pausedSubtitle(const std::set<PauseReason> &reasons,
                                                               std::optional<double> pendingAutoResume,
                                                               const std::optional<QString> &detectionSummary,
                                                               const LocalCalendar &calendar);
    // The line beside the hero value: the paused subtitle while paused, else
    // the detection summary while a meeting is confirmed.
    [[nodiscard]] static std::optional<QString> heroSubtitle(const std::set<PauseReason> &reasons,
                                                             bool meetingConfirmed,
                                                             std::optional<double> pendingAutoResume,
                                                             const std::optional<QString> &detectionSummary,
                                                             const LocalCalendar &calendar);
    // "Peak Focus · 45-min intervals"
    [[nodiscard]] static QString circadianTooltip(CircadianPeriod period, double intervalSeconds);
    [[nodiscard]] QString circadianTooltip() const;
    // "5 minutes until next movement"
    [[nodiscard]] static QString spokenCountdown(double timeRemaining, BreakType breakType);
    // While counting the spoken countdown; otherwise the eyebrow in title
    // case and the subtitle, joined with ". ".
    [[nodiscard]] static QString heroAccessibilityLabel(BreakState state, double timeRemaining,
                                                        BreakType breakType, const QString &eyebrow,
                                                        const std::optional<QString> &subtitle);

    // The progress strip ---------------------------------------------------------
    [[nodiscard]] static QList<ProgressCapsule> progressCapsules(int completedToday, int todayDue);
    [[nodiscard]] static QString progressStripTooltip(int completedToday, int todayDue);
    [[nodiscard]] static QString progressStripAccessibilityLabel(int completedToday, int todayDue);

    // The footer -----------------------------------------------------------------
    // The footer's button for the engine's state; none while counting or
    // after a completed break.
    [[nodiscard]] static std::optional<MenuBarPrimaryAction> primaryAction(BreakState state);
    // The overflow menu. The pause submenu is offered only while counting in
    // a mode that permits pausing, and its end-of-workday entry only while
    // that end is still ahead.
    [[nodiscard]] static QList<MenuBarMenuEntry> overflowMenu(BreakState state, CommitmentMode mode,
                                                              bool hasCommittedToday, int workdayEndHour,
                                                              double now, const LocalCalendar &calendar);

signals:
    void changed();

private:
    PreferencesStore &m_preferences;
    int m_streakDays = 0;
    int m_todayCompleted = 0;
    int m_todayDue = 0;
    double m_timeUntilBreak = 0;
    CommitmentMode m_currentMode = CommitmentMode::normal;
    bool m_hasCommittedToday = false;
    int m_snoozesRemaining = 5;
    int m_snoozesMax = 5;
    BreakType m_currentBreakType = BreakType::movement;
    CircadianPeriod m_circadianPeriod = CircadianPeriod::peakFocus;
    bool m_isStreakAtRisk = false;
    double m_intervalSeconds = 2700;
    bool m_inQuietHours = false;
    bool m_isPaused = false;
    int m_precommitLockUntilHour = kDefaultWorkdayEndHour;
    MenuBarDisplayStyle m_displayStyle;
    bool m_microBreakNudging = false;
};

} // namespace stirwell
