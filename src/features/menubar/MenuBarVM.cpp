/*
 * Keeps a cached copy of the engine's day figures and turns them, mostly through static helpers,
 * into the tray label and the popover's texts, capsules, footer button and overflow menu.
 * `refresh` copies each engine value through `assign`, so `changed()` is emitted once and only
 * when some field really differs. The display style comes from an explicit argument or from
 * preferences, where an older boolean timer key is translated and written back under the style
 * key. One 80 % threshold, `streakThreshold`, drives the streak headline, the day subtitle, the
 * capsules and the progress tooltips, so they always agree on how many breaks are still needed.
 */
#include "features/menubar/MenuBarVM.h"

#include "features/menubar/MenuBarActionIds.h"
#include "features/menubar/MenuBarEngine.h"
#include "models/StreakMilestone.h"
#include "runtime/LocalCalendar.h"
#include "services/habits/DailyCommitment.h"
#include "services/storage/PreferencesStore.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace stirwell {

// The text stored in preferences for each style; `resolvedDisplayStyle` compares against it, so
// these strings must stay distinct. The fallback after the switch is reached only by a value
// outside the three enumerators.
QString rawValue(MenuBarDisplayStyle style)
{
    switch (style) {
    case MenuBarDisplayStyle::adaptive: return QStringLiteral("adaptive");
    case MenuBarDisplayStyle::timer: return QStringLiteral("timer");
    case MenuBarDisplayStyle::minimal: return QStringLiteral("minimal");
    }
    return QStringLiteral("adaptive");
}

QString displayLabel(MenuBarDisplayStyle style)
{
    switch (style) {
    case MenuBarDisplayStyle::adaptive: return QStringLiteral("Adaptive");
    case MenuBarDisplayStyle::timer: return QStringLiteral("Timer");
    case MenuBarDisplayStyle::minimal: return QStringLiteral("Minimal");
    }
    return QStringLiteral("Adaptive");
}

// Tries each style's stored text in turn; any text that matches none of them resolves to adaptive.
MenuBarDisplayStyle resolvedDisplayStyle(const QString &raw)
{
    for (MenuBarDisplayStyle style :
         {MenuBarDisplayStyle::adaptive, MenuBarDisplayStyle::timer, MenuBarDisplayStyle::minimal})
        if (rawValue(style) == raw)
            return style;
    return MenuBarDisplayStyle::adaptive;
}

// Precedence: a stored style string wins, and an unrecognised one is rewritten as "adaptive" so
// the next read finds a known value. Without one, the boolean timer key is translated (true gives
// timer, false gives minimal) and stored under the style key, which leaves the boolean key in
// place. With neither key, adaptive is returned and nothing is written.
MenuBarDisplayStyle persistedDisplayStyle(PreferencesStore &preferences)
{
    if (const auto stored = preferences.stringValue(kMenuBarDisplayStyleKey)) {
        const MenuBarDisplayStyle style = resolvedDisplayStyle(*stored);
        if (rawValue(style) != *stored)
            preferences.setString(kMenuBarDisplayStyleKey, rawValue(style));
        return style;
    }
    if (const auto timer = preferences.boolValue(kShowMenuBarTimerKey)) {
        const MenuBarDisplayStyle style = *timer ? MenuBarDisplayStyle::timer : MenuBarDisplayStyle::minimal;
        preferences.setString(kMenuBarDisplayStyleKey, rawValue(style));
        return style;
    }
    return MenuBarDisplayStyle::adaptive;
}

// An explicit style skips preferences entirely; otherwise the stored one is read, and possibly
// rewritten, during construction.
MenuBarVM::MenuBarVM(PreferencesStore &preferences, std::optional<MenuBarDisplayStyle> displayStyle, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_displayStyle(displayStyle ? *displayStyle : persistedDisplayStyle(preferences))
{
}

void MenuBarVM::setStreakDays(int days)
{
    // Emitting only on a real change keeps bound views from redrawing when the same streak is set
    // again.
    if (days == m_streakDays)
        return;
    m_streakDays = days;
    emit changed();
}

namespace {

// Writes and raises `differs` only when the value changes, so `refresh` can compare every field
// first and emit a single signal. Doubles are compared exactly, so a countdown that moved by any
// fraction of a second counts as a change.
template <typename T>
void assign(T &field, const T &value, bool &differs)
{
    if (field == value)
        return;
    field = value;
    differs = true;
}

// Whole seconds, the fraction dropped; negative and non-finite values as 0.
qint64 wholeSeconds(double seconds)
{
    // Truncates toward zero: 59.9 gives 59, -3 and NaN give 0. `compactCountdownText` rounds up
    // instead.
    return std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
}

QString plural(qint64 count, const QString &one, const QString &many)
{
    // Only exactly 1 is singular; 0 takes the plural form ("0 breaks").
    return count == 1 ? one : many;
}

// "BREAK DUE" -> "Break Due"
QString titleCased(const QString &text)
{
    // Lowercases everything and then raises only the first letter of each space-separated word;
    // runs of spaces give empty words, which are skipped and kept, so the spacing survives the
    // join.
    QStringList words = text.toLower().split(QLatin1Char(' '));
    for (QString &word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace

void MenuBarVM::refresh(const MenuBarEngine &engine)
{
    bool differs = false;
    // Read once so that the quiet-hours flag and the paused flag below come from the same set.
    const std::set<PauseReason> reasons = engine.pauseReasons();
    assign(m_currentMode, engine.commitmentMode(), differs);
    assign(m_streakDays, engine.streakDays(), differs);
    assign(m_todayCompleted, engine.completedToday(), differs);
    assign(m_todayDue, engine.dueToday(), differs);
    assign(m_timeUntilBreak, engine.timeRemaining(), differs);
    assign(m_snoozesRemaining, engine.snoozesRemaining(), differs);
    assign(m_snoozesMax, engine.snoozesMax(), differs);
    assign(m_currentBreakType, engine.breakType(), differs);
    assign(m_circadianPeriod, engine.circadianPeriod(), differs);
    assign(m_isStreakAtRisk, engine.streakAtRisk(), differs);
    assign(m_intervalSeconds, engine.intervalSeconds(), differs);
    assign(m_inQuietHours, reasons.contains(PauseReason::quietHours), differs);
    // Paused means any reason at all, quiet hours included.
    assign(m_isPaused, !reasons.empty(), differs);
    const bool committed = engine.committedToday();
    assign(m_hasCommittedToday, committed, differs);
    // Without a commitment the engine's lock hour is not asked for. Then, or when the engine gives
    // none, the workday end from preferences stands in.
    const std::optional<int> lockHour = committed ? engine.committedLockUntilHour() : std::nullopt;
    assign(m_precommitLockUntilHour, lockHour.value_or(workdayEndHour()), differs);
    // One signal for the whole batch, however many fields changed.
    if (differs)
        emit changed();
}

void MenuBarVM::setDisplayStyle(MenuBarDisplayStyle style)
{
    if (style == m_displayStyle)
        return;
    m_displayStyle = style;
    emit changed();
}

void MenuBarVM::setMicroBreakNudging(bool nudging)
{
    if (nudging == m_microBreakNudging)
        return;
    m_microBreakNudging = nudging;
    emit changed();
}

// A meeting overrides every state and shows a video icon with no text. Every blocking state shows
// "Now". The final return covers only a state outside the listed enumerators.
MenuBarLabelContent MenuBarVM::labelContent(BreakState state, bool isActive, double timeRemaining,
                                            double breakTimeRemaining, double intervalSeconds,
                                            BreakType currentBreakType, bool isInMeeting) const
{
    if (isInMeeting)
        return {QStringLiteral("video.fill"), std::nullopt};
    switch (state) {
    case BreakState::counting:
        return {menuBarIcon(), countingLabelText(isActive, timeRemaining, intervalSeconds)};
    case BreakState::due: return {icon(currentBreakType), QStringLiteral("Due")};
    case BreakState::nudge:
    case BreakState::softBlock:
    case BreakState::firmBlock:
    case BreakState::hardBlock: return {icon(currentBreakType), QStringLiteral("Now")};
    case BreakState::breakActive: return {icon(currentBreakType), compactCountdownText(breakTimeRemaining)};
    case BreakState::completed: return {QStringLiteral("checkmark.circle.fill"), std::nullopt};
    case BreakState::paused: return {QStringLiteral("pause.circle"), std::nullopt};
    }
    return {menuBarIcon(), std::nullopt};
}

QString MenuBarVM::menuBarIcon() const
{
    // A streak that has reached a milestone shows that milestone's icon; otherwise the walking
    // figure.
    const auto milestone = streakMilestoneForStreak(m_streakDays);
    return milestone ? menubarIcon(*milestone) : QStringLiteral("figure.walk");
}

std::optional<QString> MenuBarVM::countingLabelText(bool isActive, double timeRemaining, double intervalSeconds) const
{
    // When the session is not active the label shows the streak whatever the style, so no
    // countdown appears then.
    if (!isActive)
        return streakLabelText();
    switch (m_displayStyle) {
    case MenuBarDisplayStyle::timer: return compactCountdownText(timeRemaining);
    case MenuBarDisplayStyle::adaptive:
        if (shouldShowAdaptiveCountdown(timeRemaining, intervalSeconds))
            return compactCountdownText(timeRemaining);
        return streakLabelText();
    case MenuBarDisplayStyle::minimal: return streakLabelText();
    }
    return streakLabelText();
}

bool MenuBarVM::shouldShowAdaptiveCountdown(double timeRemaining, double intervalSeconds)
{
    // Twenty per cent of the interval, held between 2 and 10 minutes: a 1500 s interval gives 300
    // s, 300 s gives 60 clamped to 120, and 6000 s gives 1200 clamped to 600. Without a positive
    // interval the threshold is 540 s. Zero time left never shows a countdown.
    const double threshold = intervalSeconds > 0 ? std::clamp(intervalSeconds * 0.2, 120.0, 600.0) : 540.0;
    return timeRemaining > 0 && timeRemaining <= threshold;
}

QString MenuBarVM::compactCountdownText(double seconds)
{
    // Rounds up so that 0.2 s still reads "0:01"; NaN, infinities and anything below one second
    // read "0:00".
    const double c = std::isfinite(seconds) ? std::ceil(seconds) : 0;
    if (c < 1)
        return QStringLiteral("0:00");
    const auto whole = static_cast<qint64>(c);
    // Up to two minutes the text is m:ss (75 gives "1:15", 120 gives "2:00"). Beyond that minutes
    // round up: 121 and 180 give "3m", 181 gives "4m".
    if (whole <= 120)
        return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1m").arg((whole + 59) / 60);
}

std::optional<QString> MenuBarVM::streakLabelText() const
{
    // No text for a zero streak, so the label shows the icon alone; 5 days gives "5d".
    if (m_streakDays < 1)
        return std::nullopt;
    return QStringLiteral("%1d").arg(m_streakDays);
}

int MenuBarVM::streakThreshold(int todayDue)
{
    // 80 % rounded up, in whole numbers so that no product lands a hair
    // above an integer.
    return todayDue <= 0 ? 0 : (todayDue * 4 + 4) / 5;
}

// Precedence: a running streak first; then nothing done yet; then the threshold reached today;
// otherwise in progress. With no streak and 6 of 7 done the threshold is 6, so the headline is
// earnedToday.
StreakHeadline MenuBarVM::streakHeadline(int streakDays, int completedToday, int todayDue)
{
    if (streakDays > 0)
        return {StreakHeadline::Kind::days, streakDays};
    if (completedToday <= 0)
        return {StreakHeadline::Kind::start};
    if (todayDue > 0 && completedToday >= streakThreshold(todayDue))
        return {StreakHeadline::Kind::earnedToday};
    return {StreakHeadline::Kind::inProgress};
}

StreakHeadline MenuBarVM::streakHeadline() const
{
    return streakHeadline(m_streakDays, m_todayCompleted, m_todayDue);
}

QString MenuBarVM::modePillHelpText(CommitmentMode mode, bool hasCommittedToday)
{
    // Joined with middle dots; the tap hint is added only while today is still uncommitted.
    QString text = label(mode) + QStringLiteral(" \u00b7 ") + onboardingDescription(mode);
    if (!hasCommittedToday)
        text += QStringLiteral(" \u00b7 Tap to change today's mode");
    return text;
}

QString MenuBarVM::modePillHelpText() const
{
    return modePillHelpText(m_currentMode, m_hasCommittedToday);
}

QString MenuBarVM::modePillAccessibilityLabel(CommitmentMode mode, bool hasCommittedToday)
{
    // Committed days read as a commitment; uncommitted ones invite the person to set it.
    if (hasCommittedToday)
        return QStringLiteral("Today's commitment: %1. %2").arg(label(mode), onboardingDescription(mode));
    return QStringLiteral("Current mode: %1. %2. Tap to set today's commitment.")
        .arg(label(mode), onboardingDescription(mode));
}

QString MenuBarVM::modePillAccessibilityLabel() const
{
    return modePillAccessibilityLabel(m_currentMode, m_hasCommittedToday);
}

int MenuBarVM::workdayEndHour() const
{
    // Read from preferences on every call rather than cached, so a changed workday end shows at
    // the next computation.
    return DailyCommitment::lockUntilHourPreference(m_preferences);
}

double MenuBarVM::workdayEnd(double now, int hour, const LocalCalendar &calendar)
{
    // Local start of the day plus whole hours: hour 17 gives start of day + 61200 s.
    return calendar.startOfDay(now) + hour * 3600.0;
}

DayPhase MenuBarVM::currentDayPhase(double now, const LocalCalendar &calendar) const
{
    // Quiet hours win over the clock. The end hour itself already counts as after hours: with an
    // end of 17, 17:05 is afterHours.
    if (m_inQuietHours)
        return DayPhase::quiet;
    return calendar.hourOfDay(now) < workdayEndHour() ? DayPhase::workday : DayPhase::afterHours;
}

std::optional<QString> MenuBarVM::daySubtitle(DayPhase phase, int completedToday, int todayDue, bool isStreakAtRisk,
                                              bool hasCommittedToday, bool isPaused, double intervalSeconds,
                                              int workdayEndHour, double now, const LocalCalendar &calendar)
{
    // While paused the day line is hidden entirely.
    if (isPaused)
        return std::nullopt;
    // A streak at risk outranks everything below, even after hours. With 10 due and 5 done the
    // threshold is 8, so 3 more are asked for. The count never drops below 1 while the engine
    // still reports risk.
    if (isStreakAtRisk && todayDue > 0) {
        const int needed = std::max(streakThreshold(todayDue) - completedToday, 1);
        return QStringLiteral("\U0001F525 Take %1 more %2 today to save your streak")
            .arg(needed)
            .arg(plural(needed, QStringLiteral("break"), QStringLiteral("breaks")));
    }
    // After hours and in quiet hours the day reads as finished, whatever the counts.
    if (phase == DayPhase::afterHours || phase == DayPhase::quiet)
        return QStringLiteral("Day complete");
    // The forecast needs both a known interval and a commitment. At 14:00 with an end of 17:00 and
    // 2700 s intervals, floor(10800 / 2700) = 4 gives "3 done · 4 more breaks before 5 PM".
    if (intervalSeconds > 0 && hasCommittedToday) {
        const double end = workdayEnd(now, workdayEndHour, calendar);
        if (end > now) {
            const auto remaining = static_cast<qint64>(std::floor((end - now) / intervalSeconds));
            if (remaining > 0)
                return QStringLiteral("%1 done \u00b7 %2 more %3 before %4")
                    .arg(completedToday)
                    .arg(remaining)
                    .arg(plural(remaining, QStringLiteral("break"), QStringLiteral("breaks")),
                         formatHour(workdayEndHour));
        }
    }
    // Without a due count the line shows completions alone; otherwise "x of y".
    if (todayDue < 1)
        return QStringLiteral("%1 done today").arg(completedToday);
    return QStringLiteral("%1 of %2 done today").arg(completedToday).arg(todayDue);
}

std::optional<QString> MenuBarVM::daySubtitleNow(double now, const LocalCalendar &calendar) const
{
    // Passes the workday end from preferences, not the committed lock hour held in
    // `m_precommitLockUntilHour`.
    return daySubtitle(currentDayPhase(now, calendar), m_todayCompleted, m_todayDue, m_isStreakAtRisk,
                       m_hasCommittedToday, m_isPaused, m_intervalSeconds, workdayEndHour(), now, calendar);
}

QString MenuBarVM::formatHour(int hour)
{
    // Wraps any integer into 0 to 23 first: 24 gives "12 AM", -1 gives "11 PM", 17 gives "5 PM".
    const int h = ((hour % 24) + 24) % 24;
    if (h == 0)
        return QStringLiteral("12 AM");
    if (h == 12)
        return QStringLiteral("12 PM");
    if (h > 12)
        return QStringLiteral("%1 PM").arg(h - 12);
    return QStringLiteral("%1 AM").arg(h);
}

QString MenuBarVM::shortTime(double moment, const LocalCalendar &calendar)
{
    // The wall-clock time in the calendar's zone, formatted in the default locale's short form.
    return QLocale().toString(calendar.localDateTime(moment).time(), QLocale::ShortFormat);
}

QString MenuBarVM::heroEyebrow(BreakState state, const std::set<PauseReason> &pauseReasons, bool meetingConfirmed,
                               BreakType breakType)
{
    // A pause reason outranks a confirmed meeting, which outranks the break state: quiet hours
    // give "QUIET HOURS". Due and every blocking state fall to "BREAK DUE".
    if (const auto primary = primaryPauseReason(pauseReasons))
        return pausedHeadline(*primary).toUpper();
    if (meetingConfirmed)
        return QStringLiteral("IN MEETING");
    switch (state) {
    case BreakState::counting: return QStringLiteral("NEXT ") + label(breakType).toUpper();
    case BreakState::breakActive: return label(breakType).toUpper() + QStringLiteral(" IN PROGRESS");
    case BreakState::completed: return QStringLiteral("BREAK COMPLETE");
    case BreakState::paused: return QStringLiteral("PAUSED");
    default: return QStringLiteral("BREAK DUE");
    }
}

QString MenuBarVM::heroValue(BreakState state, double timeRemaining, double breakTimeRemaining)
{
    // Counting shows the time to the next break and an active break shows its own time left; due
    // and blocking states read "Now".
    switch (state) {
    case BreakState::counting: return formatTime(timeRemaining) + QStringLiteral(" left");
    case BreakState::breakActive: return formatTime(breakTimeRemaining);
    case BreakState::completed: return QStringLiteral("Done");
    case BreakState::paused: return QStringLiteral("\u2014");
    default: return QStringLiteral("Now");
    }
}

QString MenuBarVM::formatTime(double seconds)
{
    // Truncating: 599 s gives "9:59", 600 s gives "10m", and 659 s still gives "10m".
    const qint64 whole = wholeSeconds(seconds);
    if (whole > 599)
        return QStringLiteral("%1m").arg(whole / 60);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

std::optional<PauseReason> MenuBarVM::primaryPauseReason(const std::set<PauseReason> &reasons)
{
    // The reasons' declaration order is the order of precedence.
    for (PauseReason reason : kAllPauseReasons)
        if (reasons.contains(reason))
            return reason;
    return std::nullopt;
}

QString MenuBarVM::pauseReasonLabel(PauseReason reason)
{
    // Lowercase forms for the "Also:" list of secondary reasons.
    switch (reason) {
    case PauseReason::meeting: return QStringLiteral("meeting");
    case PauseReason::systemSleep: return QStringLiteral("system sleep");
    case PauseReason::screenLock: return QStringLiteral("screen locked");
    case PauseReason::quietHours: return QStringLiteral("quiet hours");
    case PauseReason::manual: return QStringLiteral("manual");
    }
    return {};
}

QString MenuBarVM::pausedHeadline(PauseReason primary)
{
    // Title-cased headlines; `heroEyebrow` upper-cases them.
    switch (primary) {
    case PauseReason::meeting: return QStringLiteral("In Meeting");
    case PauseReason::systemSleep: return QStringLiteral("System Asleep");
    case PauseReason::screenLock: return QStringLiteral("Screen Locked");
    case PauseReason::quietHours: return QStringLiteral("Quiet Hours");
    case PauseReason::manual: return QStringLiteral("Paused");
    }
    return QStringLiteral("Paused");
}

std::optional<QString> MenuBarVM::pausedSubtitle(const std::set<PauseReason> &reasons,
                                                 std::optional<double> pendingAutoResume,
                                                 const std::optional<QString> &detectionSummary,
                                                 const LocalCalendar &calendar)
{
    // Without any reason there is no subtitle.
    const std::optional<PauseReason> primary = primaryPauseReason(reasons);
    if (!primary)
        return std::nullopt;
    QStringList lines;
    // An automatic end time outranks the detector's summary, which is used only when a meeting is
    // among the reasons and the summary has text.
    if (pendingAutoResume)
        lines << QStringLiteral("Until ") + shortTime(*pendingAutoResume, calendar);
    else if (reasons.contains(PauseReason::meeting) && detectionSummary && !detectionSummary->isEmpty())
        lines << *detectionSummary;
    // Every reason except the primary one, in `kAllPauseReasons` order, so the line may read
    // "Until <time> · Also: screen locked, quiet hours".
    QStringList others;
    for (PauseReason reason : kAllPauseReasons)
        if (reason != *primary && reasons.contains(reason))
            others << pauseReasonLabel(reason);
    if (!others.isEmpty())
        lines << QStringLiteral("Also: ") + others.join(QStringLiteral(", "));
    // With no end time, no usable summary and no second reason, the subtitle is hidden.
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QStringLiteral(" \u00b7 "));
}

std::optional<QString> MenuBarVM::heroSubtitle(const std::set<PauseReason> &reasons, bool meetingConfirmed,
                                               std::optional<double> pendingAutoResume,
                                               const std::optional<QString> &detectionSummary,
                                               const LocalCalendar &calendar)
{
    // Any pause uses the paused subtitle; outside a pause the detector's summary shows only for a
    // confirmed meeting.
    if (!reasons.empty())
        return pausedSubtitle(reasons, pendingAutoResume, detectionSummary, calendar);
    if (meetingConfirmed && detectionSummary && !detectionSummary->isEmpty())
        return detectionSummary;
    return std::nullopt;
}

QString MenuBarVM::circadianTooltip(CircadianPeriod period, double intervalSeconds)
{
    // Whole minutes of the interval: 2700 s gives "45-min intervals"; zero or NaN gives "0-min".
    return QStringLiteral("%1 \u00b7 %2-min intervals").arg(label(period)).arg(wholeSeconds(intervalSeconds) / 60);
}

QString MenuBarVM::circadianTooltip() const
{
    return circadianTooltip(m_circadianPeriod, m_intervalSeconds);
}

QString MenuBarVM::spokenCountdown(double timeRemaining, BreakType breakType)
{
    // 45 s reads "45 seconds", 60 s "1 minute", and 125 s "2 minutes 5 seconds"; a remainder of
    // zero seconds is left out.
    const qint64 s = wholeSeconds(timeRemaining);
    QString amount;
    if (s < 60) {
        amount = QStringLiteral("%1 seconds").arg(s);
    } else {
        const qint64 m = s / 60;
        amount = QStringLiteral("%1 minute%2").arg(m).arg(m == 1 ? QString() : QStringLiteral("s"));
        if (s % 60 != 0)
            amount += QStringLiteral(" %1 seconds").arg(s % 60);
    }
    return amount + QStringLiteral(" until next ") + label(breakType).toLower();
}

QString MenuBarVM::heroAccessibilityLabel(BreakState state, double timeRemaining, BreakType breakType,
                                          const QString &eyebrow, const std::optional<QString> &subtitle)
{
    // Counting is spoken as a countdown; every other state reads the eyebrow in title case ("BREAK
    // DUE" becomes "Break Due") followed by the subtitle when there is one.
    if (state == BreakState::counting)
        return spokenCountdown(timeRemaining, breakType);
    QString text = titleCased(eyebrow);
    if (subtitle)
        text += QStringLiteral(". ") + *subtitle;
    return text;
}

QList<ProgressCapsule> MenuBarVM::progressCapsules(int completedToday, int todayDue)
{
    // One capsule per due break, split at completions and at the threshold: 7 due, 3 done,
    // threshold 6 gives 3 done, 3 needed and 1 bonus. Completions beyond the due count add no
    // capsules, and zero due gives an empty list.
    const int threshold = streakThreshold(todayDue);
    QList<ProgressCapsule> capsules;
    for (int i = 0; i < todayDue; ++i)
        capsules << (i < completedToday ? ProgressCapsule::done
                                        : i < threshold ? ProgressCapsule::needed : ProgressCapsule::bonus);
    return capsules;
}

QString MenuBarVM::progressStripTooltip(int completedToday, int todayDue)
{
    const int threshold = streakThreshold(todayDue);
    // With 7 due and 3 done the tooltip reads "3 done · 3 more to keep streak · 1 bonus"; once 6
    // are done it reads "6 of 7 done today".
    const int needed = std::max(threshold - completedToday, 0);
    if (needed < 1)
        return QStringLiteral("%1 of %2 done today").arg(completedToday).arg(todayDue);
    QString text = QStringLiteral("%1 done \u00b7 %2 more to keep streak").arg(completedToday).arg(needed);
    if (todayDue - threshold >= 1)
        text += QStringLiteral(" \u00b7 %1 bonus").arg(todayDue - threshold);
    return text;
}

QString MenuBarVM::progressStripAccessibilityLabel(int completedToday, int todayDue)
{
    // Same arithmetic as the tooltip, phrased for a screen reader.
    const int needed = std::max(streakThreshold(todayDue) - completedToday, 0);
    if (needed < 1)
        return QStringLiteral("%1 of %2 completed today.").arg(completedToday).arg(todayDue);
    return QStringLiteral("%1 of %2 completed. %3 more required to keep streak.")
        .arg(completedToday)
        .arg(todayDue)
        .arg(needed);
}

std::optional<MenuBarPrimaryAction> MenuBarVM::primaryAction(BreakState state)
{
    // Counting and completed give no button, so the content view model's empty identifier hides
    // the footer; every blocking state offers the same "Take Break Now".
    switch (state) {
    case BreakState::breakActive:
        return MenuBarPrimaryAction{QStringLiteral("End Break"), QStringLiteral("Finishes the break early"),
                                    menuBarAction::endBreak};
    case BreakState::paused:
        return MenuBarPrimaryAction{QStringLiteral("Resume"), QStringLiteral("Restarts the countdown"),
                                    menuBarAction::resume};
    case BreakState::due:
    case BreakState::nudge:
    case BreakState::softBlock:
    case BreakState::firmBlock:
    case BreakState::hardBlock:
        return MenuBarPrimaryAction{QStringLiteral("Take Break Now"), QStringLiteral("Starts the break right now"),
                                    menuBarAction::takeBreak};
    case BreakState::counting:
    case BreakState::completed: return std::nullopt;
    }
    return std::nullopt;
}

QList<MenuBarMenuEntry> MenuBarVM::overflowMenu(BreakState state, CommitmentMode mode, bool hasCommittedToday,
                                                int workdayEndHour, double now, const LocalCalendar &calendar)
{
    using Entry = MenuBarMenuEntry;
    QList<Entry> menu;
    // Statistics always come first with Ctrl+1.
    menu << Entry{.title = QStringLiteral("View Stats"), .icon = QStringLiteral("chart.bar"),
                  .actionId = menuBarAction::stats, .shortcut = QStringLiteral("Ctrl+1")};
    // After committing, the commitment entry still shows today's mode but is disabled, so the
    // commitment page cannot be opened from it.
    if (hasCommittedToday)
        menu << Entry{.title = QStringLiteral("Today: ") + label(mode), .icon = QStringLiteral("lock.shield"),
                      .enabled = false, .actionId = menuBarAction::precommit, .shortcut = QStringLiteral("Ctrl+2")};
    else
        menu << Entry{.title = QStringLiteral("Set Today's Commitment"), .icon = QStringLiteral("checkmark.shield.fill"),
                      .actionId = menuBarAction::precommit, .shortcut = QStringLiteral("Ctrl+2")};
    // Pausing is offered only while counting and only in modes that allow a manual pause.
    if (state == BreakState::counting && allowsManualPause(mode)) {
        const QString clock = QStringLiteral("clock");
        Entry pause{.kind = Entry::Kind::submenu, .title = QStringLiteral("Pause for\u2026"),
                    .icon = QStringLiteral("pause.circle")};
        pause.children << Entry{.title = QStringLiteral("30 minutes"), .icon = clock,
                                .actionId = menuBarAction::pauseFor(30), .shortcut = QStringLiteral("Ctrl+.")}
                       << Entry{.title = QStringLiteral("1 hour"), .icon = clock, .actionId = menuBarAction::pauseFor(60)}
                       << Entry{.title = QStringLiteral("2 hours"), .icon = clock,
                                .actionId = menuBarAction::pauseFor(120)};
        // The end-of-workday choice appears only while that moment is still ahead; at or after the
        // end hour the submenu keeps only the three fixed durations.
        const double end = workdayEnd(now, workdayEndHour, calendar);
        if (end > now)
            pause.children << Entry{.title = QStringLiteral("Until end of workday (%1)").arg(shortTime(end, calendar)),
                                    .icon = QStringLiteral("moon"), .actionId = menuBarAction::pauseUntilEndOfDay};
        menu << Entry::separator() << pause;
    }
    // Quit is always last, behind a divider.
    menu << Entry::separator()
         << Entry{.title = QStringLiteral("Quit Stirwell"), .icon = QStringLiteral("power"),
                  .actionId = menuBarAction::quit, .shortcut = QStringLiteral("Ctrl+Q")};
    return menu;
}

} // namespace stirwell
