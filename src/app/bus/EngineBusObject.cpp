/*
 * Exposes the break scheduler, the meeting detector, some preferences and the eye-break view model
 * on the session bus as one object with properties, slots and signals. Property getters read
 * straight from these sources; snapshot gathers all but the countdowns into a map, and flush
 * compares it with the last announced map and sends one PropertiesChanged holding only the keys
 * that differ. Source signals call announce, which merges all calls made before the event loop
 * runs again into one queued flush. The countdowns have their own rule: countdownStep sends them
 * only when a listener extrapolating from the last announcement would be off by more than 1.5
 * seconds, when a countdown starts or stops, or after a minute while one runs. announce does
 * nothing until exportOn has set a bus, and the capitalised slots check the engine's rules and
 * refuse with an error reply.
 */
#include "app/bus/EngineBusObject.h"

#include "models/BreakState.h"
#include "models/BreakType.h"
#include "models/CommitmentMode.h"
#include "models/PauseReason.h"
#include "models/SkipTier.h"
#include "runtime/Runtime.h"
#include "features/microbreak/MicroBreakVM.h"
#include "features/stats/StatsVM.h"
#include "services/engine/BreakScheduler.h"
#include "services/habits/DailyCommitment.h"
#include "services/meetings/MeetingDetector.h"
#include "services/storage/PreferencesStore.h"

#include <QDBusMessage>

#include <cmath>

namespace stirwell {

namespace {

// Only the four escalating screen states count; the plain due state does not, so a due break with
// no screen yet does not start the skip wait.
bool isBreakScreen(BreakState state)
{
    return state == BreakState::nudge || state == BreakState::softBlock || state == BreakState::firmBlock
        || state == BreakState::hardBlock;
}

// A countdown that went down since the last step; one that stands still
// (the user is away) does not move at all, while one that runs may lag the
// clock when its steps are late.
bool runs(double before, double now)
{
    // Only a strict decrease counts as running: 300 then 295 runs, while 300 then 300 (stalled) or
    // a rise (reset) does not.
    return now < before;
}

} // namespace

// Nothing is sent from here; the constructor only wires each source to announce or countdownStep,
// and exportOn later sets the bus.
EngineBusObject::EngineBusObject(BreakScheduler &scheduler, const Runtime &runtime, PreferencesStore &preferences,
                                 const MeetingDetector *meetings, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_runtime(runtime)
    , m_preferences(preferences)
    , m_meetings(meetings)
    , m_hooks(std::move(hooks))
{
    // Escalation start is stamped on the first break-screen state, kept while the state moves
    // between break screens, and cleared to 0 on leaving them; Skip measures its wait from this
    // time. A state change always asks for the countdowns too.
    connect(&m_scheduler, &BreakScheduler::stateChanged, this, [this](BreakState state, BreakState) {
        if (isBreakScreen(state) && !m_escalationStartedAt)
            m_escalationStartedAt = m_runtime.now();
        else if (!isBreakScreen(state))
            m_escalationStartedAt = 0;
        announce(true);
    });
    // Every other scheduler change announces the snapshot only, not the countdowns.
    const auto others = [this] { announce(false); };
    connect(&m_scheduler, &BreakScheduler::pauseReasonsChanged, this, others);
    connect(&m_scheduler, &BreakScheduler::currentModeChanged, this, others);
    connect(&m_scheduler, &BreakScheduler::intervalSecondsChanged, this, others);
    connect(&m_scheduler, &BreakScheduler::breakDurationSecondsChanged, this, others);
    connect(&m_scheduler, &BreakScheduler::currentBreakTypeChanged, this, others);
    // Countdown ticks go to countdownStep, which decides whether they are worth sending.
    connect(&m_scheduler, &BreakScheduler::timeRemainingChanged, this, &EngineBusObject::countdownStep);
    connect(&m_scheduler, &BreakScheduler::breakTimeRemainingChanged, this, &EngineBusObject::countdownStep);
    // Without a detector the meeting properties stay false, 0 or empty.
    if (m_meetings) {
        connect(m_meetings, &MeetingDetector::confirmedInMeetingChanged, this, [this] { announce(false); });
        connect(m_meetings, &MeetingDetector::upcomingMeetingChanged, this, [this] { announce(false); });
        connect(m_meetings, &MeetingDetector::currentStateChanged, this, [this] { announce(false); });
    }
    connect(&m_preferences, &PreferencesStore::changed, this, [this](const QString &key) {
        // Only these three keys feed the snapshot, so any other preference change sends nothing.
        if (key == DailyCommitment::kPreferenceKey || key == kSkipExplanationSeenKey || key == DailyCommitment::kLockUntilHourKey)
            announce(false);
    });
}

// Refuses a bus that is not connected. The snapshot and the countdowns are taken as the baseline
// before registering, so the first flush sends only what changed after export, and m_previousStep
// starts out equal to the announced countdowns.
bool EngineBusObject::exportOn(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    m_bus = bus;
    m_announced = snapshot();
    m_commitmentLockEnds = commitmentLockEnds();
    m_countdowns = {.work = timeRemaining(),
                    .breakTime = breakTimeRemaining(),
                    .escalation = escalationTimeRemaining(),
                    .at = m_runtime.now()};
    m_previousStep = m_countdowns;
    // Every slot, signal and property is exported, and the result is whether registration
    // succeeded.
    return m_bus->registerObject(kObjectPath, this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                     | QDBusConnection::ExportAllProperties);
}

QString EngineBusObject::state() const { return rawValue(m_scheduler.state()); }
double EngineBusObject::timeRemaining() const { return m_scheduler.timeRemaining(); }
double EngineBusObject::breakTimeRemaining() const { return m_scheduler.breakTimeRemaining(); }
double EngineBusObject::intervalSeconds() const { return m_scheduler.intervalSeconds(); }
double EngineBusObject::breakDurationSeconds() const { return m_scheduler.breakDurationSeconds(); }
QString EngineBusObject::breakType() const { return rawValue(m_scheduler.currentBreakType()); }
QStringList EngineBusObject::pauseReasons() const { return m_scheduler.pauseReasonNames(); }

qlonglong EngineBusObject::pausedUntil() const
{
    const std::optional<double> until = m_scheduler.pauseAutoResumeDate();
    // Rounded to whole seconds, with 0 for no pending resume; for example, 1000.6 gives 1001.
    return until ? static_cast<qlonglong>(std::llround(*until)) : 0;
}

QString EngineBusObject::commitmentMode() const { return rawValue(m_scheduler.currentMode()); }

bool EngineBusObject::committedToday() const
{
    // Read from the preferences on each call; nothing is cached here.
    return DailyCommitment::loadToday(m_preferences, m_runtime).has_value();
}

int EngineBusObject::snoozesLeft() const { return m_scheduler.getSnoozesRemaining(); }
int EngineBusObject::snoozeAllowance() const { return m_scheduler.getSnoozesMax(); }
QString EngineBusObject::skipTier() const { return reportedName(m_scheduler.getSkipFrictionTier()); }
int EngineBusObject::streakDays() const { return m_scheduler.getStreakDays(); }
// Counts for the current commitment mode.
int EngineBusObject::completedToday() const { return m_scheduler.getTodayCompleted(m_scheduler.currentMode()); }
int EngineBusObject::dueToday() const { return m_scheduler.getTodayDue(m_scheduler.currentMode()); }
bool EngineBusObject::meetingConfirmed() const { return m_meetings && m_meetings->confirmedInMeeting(); }

qlonglong EngineBusObject::nextMeetingStart() const
{
    if (!m_meetings || !m_meetings->upcomingMeeting())
        return 0;
    // Rounded to whole seconds; 0 stands for no detector or no upcoming meeting.
    return static_cast<qlonglong>(std::llround(m_meetings->upcomingMeeting()->start));
}

double EngineBusObject::escalationTimeRemaining() const { return m_scheduler.escalationTimeRemaining(); }
bool EngineBusObject::canSkip() const
{
    // A mode that allows no skips at all reports false before the scheduler is asked, in the same
    // order Skip checks.
    return maxSkipsPerDay(m_scheduler.currentMode()) != 0 && m_scheduler.canSkip();
}
bool EngineBusObject::canSnooze() const { return m_scheduler.canSnoozeBreak(); }

bool EngineBusObject::skipExplanationSeen() const
{
    return m_preferences.boolValue(kSkipExplanationSeenKey).value_or(false);
}

void EngineBusObject::setBreakScreensShown(bool shown)
{
    // The UI flag setters announce only on a real change, so repeated reports of the same value
    // send nothing.
    if (m_breakScreensShown == shown)
        return;
    m_breakScreensShown = shown;
    announce(false);
}

void EngineBusObject::setMicroBreaks(MicroBreakVM *microBreaks)
{
    // Drops every connection from the previous view model to this object before switching, so its
    // signals stop reaching announce.
    if (m_microBreaks)
        disconnect(m_microBreaks.data(), nullptr, this, nullptr);
    m_microBreaks = microBreaks;
    // With no view model, the eye-break getters fall back to their defaults: not nudging, the full
    // nudge length, the default instruction, disabled, and zero completed.
    if (!microBreaks)
        return;
    // The eye-break seconds are announced as they change: twenty steps per
    // nudge, and nothing between nudges.
    const auto changed = [this] { announce(false); };
    connect(microBreaks, &MicroBreakVM::isNudgingChanged, this, changed);
    connect(microBreaks, &MicroBreakVM::timeRemainingChanged, this, changed);
    connect(microBreaks, &MicroBreakVM::currentExerciseChanged, this, changed);
    connect(microBreaks, &MicroBreakVM::configurationChanged, this, changed);
    connect(microBreaks, &MicroBreakVM::microBreaksCompletedChanged, this, changed);
    announce(false);
}

void EngineBusObject::setEyeBreakPanelShown(bool shown)
{
    if (m_eyeBreakPanelShown == shown)
        return;
    m_eyeBreakPanelShown = shown;
    announce(false);
}

bool EngineBusObject::eyeBreakNudging() const
{
    const MicroBreakVM *vm = m_microBreaks.data();
    return vm != nullptr && vm->isNudging();
}

double EngineBusObject::eyeBreakTimeRemaining() const
{
    const MicroBreakVM *vm = m_microBreaks.data();
    return vm != nullptr ? vm->timeRemaining() : MicroBreakVM::kNudgeSeconds;
}

QString EngineBusObject::eyeBreakInstruction() const
{
    const MicroBreakVM *vm = m_microBreaks.data();
    return vm != nullptr ? vm->instruction() : MicroBreakVM::kDefaultInstruction;
}

bool EngineBusObject::eyeBreaksEnabled() const
{
    const MicroBreakVM *vm = m_microBreaks.data();
    return vm != nullptr && vm->isEnabled();
}

int EngineBusObject::eyeBreaksCompleted() const
{
    const MicroBreakVM *vm = m_microBreaks.data();
    return vm != nullptr ? vm->microBreaksCompleted() : 0;
}

void EngineBusObject::setOnboardingNeeded(bool needed)
{
    if (m_onboardingNeeded == needed)
        return;
    m_onboardingNeeded = needed;
    announce(false);
}

bool EngineBusObject::streakAtRisk() const { return m_scheduler.isStreakAtRisk(m_scheduler.currentMode()); }
QString EngineBusObject::circadianPeriod() const { return rawValue(m_scheduler.getCircadianPeriod()); }

int EngineBusObject::workdayEndHour() const { return DailyCommitment::lockUntilHourPreference(m_preferences); }

int EngineBusObject::lockUntilHour() const
{
    // Today's commitment keeps the hour it was made with; without one the current preference is
    // reported.
    if (const std::optional<DailyCommitment> commitment = DailyCommitment::loadToday(m_preferences, m_runtime))
        return commitment->lockedUntilHour;
    return workdayEndHour();
}

bool EngineBusObject::commitmentLocked() const
{
    const std::optional<DailyCommitment> commitment = DailyCommitment::loadToday(m_preferences, m_runtime);
    // Locked only when a commitment exists for today and isLocked confirms it at the current time.
    return commitment && commitment->isLocked(m_runtime);
}

std::optional<double> EngineBusObject::commitmentLockEnds() const
{
    const std::optional<DailyCommitment> commitment = DailyCommitment::loadToday(m_preferences, m_runtime);
    if (!commitment || !commitment->isLocked(m_runtime))
        return std::nullopt;
    // The lock ends at lockedUntilHour on today's local date as the runtime's calendar places it;
    // for example, a lock until 18 ends at 18:00 local today. flush and exportOn store this in
    // m_commitmentLockEnds for countdownStep to check.
    const LocalCalendar &calendar = m_runtime.calendar();
    return calendar.moment(calendar.localDate(m_runtime.now()), commitment->lockedUntilHour);
}

QString EngineBusObject::meetingSummary() const
{
    if (!m_meetings)
        return {};
    // Empty text when there is no detector or no summary.
    return m_meetings->currentState().detectionSummary().value_or(QString());
}

QString EngineBusObject::nextMeetingTitle() const
{
    if (!m_meetings || !m_meetings->upcomingMeeting())
        return {};
    return m_meetings->upcomingMeeting()->title.value_or(QString());
}

void EngineBusObject::togglePopover(int x, int y)
{
    // The anchor is taken only when opening, so a toggle that closes keeps the last position.
    if (!m_popoverShown) {
        m_popoverAnchorX = x;
        m_popoverAnchorY = y;
    }
    setPopoverShown(!m_popoverShown);
}

void EngineBusObject::setPopoverShown(bool shown)
{
    if (m_popoverShown == shown)
        return;
    m_popoverShown = shown;
    announce(false);
    // The hook runs after the announcement is queued; the signal itself leaves later, from the
    // event loop.
    if (m_hooks.popoverShownChanged)
        m_hooks.popoverShownChanged(shown);
}

// Every getter listed here runs on each flush, so each must stay cheap and free of side effects. A
// key added here is announced automatically whenever its value changes.
QVariantMap EngineBusObject::snapshot() const
{
    // Everything but the two countdowns, which have rules of their own.
    return {
        {QStringLiteral("State"), state()},
        {QStringLiteral("IntervalSeconds"), intervalSeconds()},
        {QStringLiteral("BreakDurationSeconds"), breakDurationSeconds()},
        {QStringLiteral("BreakType"), breakType()},
        {QStringLiteral("PauseReasons"), pauseReasons()},
        {QStringLiteral("PausedUntil"), pausedUntil()},
        {QStringLiteral("CommitmentMode"), commitmentMode()},
        {QStringLiteral("CommittedToday"), committedToday()},
        {QStringLiteral("SnoozesLeft"), snoozesLeft()},
        {QStringLiteral("SnoozeAllowance"), snoozeAllowance()},
        {QStringLiteral("SkipTier"), skipTier()},
        {QStringLiteral("StreakDays"), streakDays()},
        {QStringLiteral("CompletedToday"), completedToday()},
        {QStringLiteral("DueToday"), dueToday()},
        {QStringLiteral("MeetingConfirmed"), meetingConfirmed()},
        {QStringLiteral("NextMeetingStart"), nextMeetingStart()},
        {QStringLiteral("CanSkip"), canSkip()},
        {QStringLiteral("CanSnooze"), canSnooze()},
        {QStringLiteral("BreakScreensShown"), breakScreensShown()},
        {QStringLiteral("OnboardingNeeded"), onboardingNeeded()},
        {QStringLiteral("SkipExplanationSeen"), skipExplanationSeen()},
        {QStringLiteral("TimeScale"), timeScale()},
        {QStringLiteral("StreakAtRisk"), streakAtRisk()},
        {QStringLiteral("CircadianPeriod"), circadianPeriod()},
        {QStringLiteral("LockUntilHour"), lockUntilHour()},
        {QStringLiteral("WorkdayEndHour"), workdayEndHour()},
        {QStringLiteral("CommitmentLocked"), commitmentLocked()},
        {QStringLiteral("MeetingSummary"), meetingSummary()},
        {QStringLiteral("NextMeetingTitle"), nextMeetingTitle()},
        {QStringLiteral("PopoverShown"), popoverShown()},
        {QStringLiteral("PopoverAnchorX"), popoverAnchorX()},
        {QStringLiteral("PopoverAnchorY"), popoverAnchorY()},
        {QStringLiteral("EyeBreakNudging"), eyeBreakNudging()},
        {QStringLiteral("EyeBreakTimeRemaining"), eyeBreakTimeRemaining()},
        {QStringLiteral("EyeBreakInstruction"), eyeBreakInstruction()},
        {QStringLiteral("EyeBreaksEnabled"), eyeBreaksEnabled()},
        {QStringLiteral("EyeBreakPanelShown"), eyeBreakPanelShown()},
        {QStringLiteral("EyeBreaksCompleted"), eyeBreaksCompleted()},
    };
}

// Without a bus nothing is recorded, not even a countdown request; changes made before export are
// covered by the baseline that exportOn takes.
void EngineBusObject::announce(bool countdownsToo)
{
    if (!m_bus)
        return;
    // Changes made in one go (a state change, then the new countdown) leave
    // in one signal, with the values as they stand at the end.
    m_countdownsPending = m_countdownsPending || countdownsToo;
    // A flush is already queued, so the countdown request joins it and no second flush is posted.
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Queued so it runs on a later pass of the event loop, after the current chain of calls has
    // returned.
    QMetaObject::invokeMethod(this, &EngineBusObject::flush, Qt::QueuedConnection);
}

void EngineBusObject::flush()
{
    // The flags are cleared before the work starts, so an announce made during the flush queues a
    // fresh one.
    const bool countdownsToo = m_countdownsPending;
    m_flushQueued = false;
    m_countdownsPending = false;
    const QVariantMap now = snapshot();
    // The lock end is recomputed on every flush, so a new or changed commitment reaches
    // countdownStep.
    m_commitmentLockEnds = commitmentLockEnds();
    QVariantMap changed;
    // A key that was never announced compares against an invalid QVariant, so it is always sent
    // the first time.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_announced = now;
    if (countdownsToo) {
        const double work = timeRemaining();
        const double breakTime = breakTimeRemaining();
        // The comparison is exact: once the countdowns are due, any change in them is sent,
        // however small.
        if (work != m_countdowns.work)
            changed.insert(QStringLiteral("TimeRemaining"), work);
        if (breakTime != m_countdowns.breakTime)
            changed.insert(QStringLiteral("BreakTimeRemaining"), breakTime);
        // The escalation countdown always runs while it lasts: announced
        // with the state (each step of the escalation starts its own).
        const double escalation = escalationTimeRemaining();
        if (escalation != m_countdowns.escalation)
            changed.insert(QStringLiteral("EscalationTimeRemaining"), escalation);
        // The baseline is reset even for unchanged values, so the next extrapolation measures from
        // this moment.
        m_countdowns.escalation = escalation;
        m_countdowns.work = work;
        m_countdowns.breakTime = breakTime;
        m_countdowns.at = m_runtime.now();
        // When countdownStep requested this flush and the state did not change, the running flags
        // it measured become the listener's assumption. Otherwise the flags are set from the
        // state: work runs only while counting, and the break only while breakActive.
        if (m_countdownsObserved && !changed.contains(QStringLiteral("State"))) {
            m_countdowns.workRuns = m_previousStep.workRuns;
            m_countdowns.breakRuns = m_previousStep.breakRuns;
        } else {
            // What a listener will assume from the state.
            m_countdowns.workRuns = m_scheduler.state() == BreakState::counting;
            m_countdowns.breakRuns = m_scheduler.state() == BreakState::breakActive;
        }
    }
    // Cleared on every flush, so measured flags apply only to the flush that countdownStep
    // requested.
    m_countdownsObserved = false;
    // When nothing differs, no signal is sent, even if the countdowns were requested.
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The standard PropertiesChanged arguments: the interface name, the changed values, and an
    // empty list of invalidated properties.
    signal << kInterfaceName << changed << QStringList();
    m_bus->send(signal);
}

void EngineBusObject::countdownStep()
{
    const double now = m_runtime.now();
    // The lock of today's commitment ends with the hour, not with a change.
    if (m_commitmentLockEnds && now >= *m_commitmentLockEnds) {
        // Cleared before announcing so the lock end is handled once; the next flush recomputes it,
        // giving nullopt once the lock is over.
        m_commitmentLockEnds.reset();
        announce(false);
    }
    const double work = timeRemaining();
    const double breakTime = breakTimeRemaining();
    // Seconds since the last distinct step, used only to decide whether the countdowns moved.
    const double elapsed = now - m_previousStep.at;
    // A value re-announced within the same moment (several signals of one
    // step) says nothing about running.
    if (elapsed > 0) {
        // For example, work at 300 when t=100 and 299 when t=101 sets workRuns; 300 again at t=101
        // leaves the step untouched because no time elapsed.
        m_previousStep.workRuns = runs(m_previousStep.work, work);
        m_previousStep.breakRuns = runs(m_previousStep.breakTime, breakTime);
        m_previousStep.work = work;
        m_previousStep.breakTime = breakTime;
        m_previousStep.at = now;
    }
    // Where a listener extrapolating from the last announcement thinks the
    // countdowns are.
    const double since = now - m_countdowns.at;
    // A countdown assumed to be running loses the seconds since the announcement, and one assumed
    // stopped stays put. For example, work announced at 300 at t=100, running; at t=110 the
    // expected value is 290, so a real 288 is off by 2 and drifts, while 289 does not.
    const double expectedWork = m_countdowns.work - (m_countdowns.workRuns ? since : 0);
    const double expectedBreak = m_countdowns.breakTime - (m_countdowns.breakRuns ? since : 0);
    // The 1.5-second margin absorbs late steps, so a running countdown is not sent again on every
    // tick.
    const bool drifted = std::abs(work - expectedWork) > 1.5 || std::abs(breakTime - expectedBreak) > 1.5;
    const bool runningChanged =
        m_previousStep.workRuns != m_countdowns.workRuns || m_previousStep.breakRuns != m_countdowns.breakRuns;
    const bool running = m_previousStep.workRuns || m_previousStep.breakRuns;
    // There are three reasons to send: drift, a start or stop, or a minute since the last
    // announcement while a countdown runs.
    if (drifted || runningChanged || (running && since >= 60)) {
        // Marks the request as coming from an observed step, so flush keeps the running flags
        // measured here.
        m_countdownsObserved = true;
        announce(true);
    }
}

// Sends an error reply only when the call came over the bus; a direct call just gets false. The
// bool return lets each slot end with return (void)refuse(...).
bool EngineBusObject::refuse(const QString &reason)
{
    if (calledFromDBus())
        sendErrorReply(kNotAllowed, reason);
    return false;
}

bool EngineBusObject::breakIsDue() const
{
    // A break counts as due in the due state or on any break screen.
    return m_scheduler.state() == BreakState::due || isBreakScreen(m_scheduler.state());
}

// Starts a break on request without one being due. It refuses before the scheduler is active,
// while paused, and while a break runs or has just completed.
void EngineBusObject::TakeBreak()
{
    const BreakState state = m_scheduler.state();
    if (!m_scheduler.isActive())
        return (void)refuse(QStringLiteral("Stirwell has not started yet"));
    if (state == BreakState::paused)
        return (void)refuse(QStringLiteral("Stirwell is paused"));
    if (state == BreakState::breakActive || state == BreakState::completed)
        return (void)refuse(QStringLiteral("a break is already under way"));
    m_scheduler.startBreakTimer();
}

// Unlike TakeBreak, this accepts only a break that is due or on screen.
void EngineBusObject::StartBreak()
{
    if (!breakIsDue())
        return (void)refuse(QStringLiteral("no break is due"));
    m_scheduler.startBreakTimer();
}

void EngineBusObject::EndBreak()
{
    if (m_scheduler.state() != BreakState::breakActive)
        return (void)refuse(QStringLiteral("no break is under way"));
    m_scheduler.completeBreak();
}

// The checks run in order, a due break first and then snoozes left, and the first one that fails
// names the reason.
void EngineBusObject::Snooze()
{
    if (!breakIsDue())
        return (void)refuse(QStringLiteral("no break is due"));
    if (!m_scheduler.canSnoozeBreak())
        return (void)refuse(QStringLiteral("no snoozes left today"));
    m_scheduler.snooze();
    // Announced with the countdowns, so any change the snooze made to them goes out together with
    // the state.
    announce(true);
}

void EngineBusObject::Skip(const QString &phrase)
{
    // Only a break screen can be skipped, not the plain due state.
    if (!isBreakScreen(m_scheduler.state()))
        return (void)refuse(QStringLiteral("no break to skip"));
    const CommitmentMode mode = m_scheduler.currentMode();
    if (maxSkipsPerDay(mode) == 0)
        return (void)refuse(QStringLiteral("skipping is off in %1 mode").arg(rawValue(mode)));
    if (!m_scheduler.canSkip())
        return (void)refuse(QStringLiteral("no skips left today"));
    const SkipTier tier = m_scheduler.getSkipFrictionTier();
    // The tier sets how long after escalation began a skip must wait; for example, with a
    // 30-second wait and escalation at t=1000, a skip is refused until t=1030.
    if (m_runtime.now() - m_escalationStartedAt < waitSeconds(tier))
        return (void)refuse(QStringLiteral("skip not available yet"));
    // The first tier needs no phrase; every other tier must pass the scheduler's phrase check.
    if (tier != SkipTier::tier1 && !m_scheduler.validateSkipChallenge(phrase))
        return (void)refuse(kPhraseMismatch);
    m_scheduler.confirmSkip(mode);
    announce(true);
}

// Checks nothing here; any rule is left to the scheduler.
void EngineBusObject::EmergencyBypass()
{
    m_scheduler.emergencyBypass(m_scheduler.currentMode());
    announce(true);
}

void EngineBusObject::PauseFor(uint minutes)
{
    // Accepts 1 to 1440 minutes and passes the result to PauseUntil, so its checks apply as well;
    // for example, 30 minutes at now 1000.4 pauses until 1000 + 1800 = 2800.
    if (minutes == 0 || minutes > 24 * 60)
        return (void)refuse(QStringLiteral("a pause lasts from 1 to 1440 minutes"));
    PauseUntil(static_cast<qlonglong>(std::llround(m_runtime.now())) + qlonglong(minutes) * 60);
}

void EngineBusObject::PauseUntil(qlonglong until)
{
    // The checks run in order: the time is in the future, the mode allows manual pauses, and the
    // scheduler is counting.
    if (static_cast<double>(until) <= m_runtime.now())
        return (void)refuse(QStringLiteral("that time has passed"));
    if (!allowsManualPause(m_scheduler.currentMode()))
        return (void)refuse(QStringLiteral("pauses are off in %1 mode").arg(rawValue(m_scheduler.currentMode())));
    if (m_scheduler.state() != BreakState::counting)
        return (void)refuse(QStringLiteral("a pause starts only while counting down"));
    m_scheduler.pauseUntil(static_cast<double>(until), PauseReason::manual);
    announce(true);
}

void EngineBusObject::Resume()
{
    // Only a manual pause can be lifted here; pauses for other reasons stay in force.
    if (!m_scheduler.pauseReasons().contains(PauseReason::manual))
        return (void)refuse(QStringLiteral("Stirwell is not paused by you"));
    m_scheduler.resume(PauseReason::manual);
    announce(true);
}

void EngineBusObject::Quit()
{
    // A missing hook refuses in the same way as one that declines; when the hook agrees, quitting
    // is left to it.
    if (!m_hooks.requestQuit || !m_hooks.requestQuit())
        return (void)refuse(QStringLiteral("a break is due or under way"));
}

void EngineBusObject::MarkSkipExplanationSeen()
{
    // Written once; later calls leave the preferences untouched and send no change.
    if (!skipExplanationSeen())
        m_preferences.setBool(kSkipExplanationSeenKey, true);
}

void EngineBusObject::CompleteOnboarding(const QString &mode)
{
    const std::optional<CommitmentMode> chosen = fromRawValue<CommitmentMode>(mode);
    // The mode name is checked before the onboarding state, so a bad name is reported as such even
    // after onboarding.
    if (!chosen)
        return (void)refuse(QStringLiteral("unknown commitment mode \"%1\"").arg(mode));
    if (!m_onboardingNeeded || !m_hooks.completeOnboarding)
        return (void)refuse(QStringLiteral("onboarding is already complete"));
    m_hooks.completeOnboarding(*chosen);
}

void EngineBusObject::Commit(const QString &mode)
{
    const std::optional<CommitmentMode> chosen = fromRawValue<CommitmentMode>(mode);
    if (!chosen)
        return (void)refuse(QStringLiteral("unknown commitment mode \"%1\"").arg(mode));
    if (m_onboardingNeeded)
        return (void)refuse(QStringLiteral("onboarding is not complete yet"));
    // A locked commitment for today cannot be replaced; the hour is padded to two digits, so 9
    // shows as 09:00.
    if (const std::optional<DailyCommitment> today = DailyCommitment::loadToday(m_preferences, m_runtime);
        today && today->isLocked(m_runtime))
        return (void)refuse(QStringLiteral("today's commitment to %1 is locked until %2:00")
                                .arg(rawValue(today->mode))
                                .arg(today->lockedUntilHour, 2, 10, QLatin1Char('0')));
    DailyCommitment commitment;
    commitment.mode = *chosen;
    commitment.date = DailyCommitment::todayString(m_runtime);
    // The lock hour comes from the current preference at the moment of commitment and stays with
    // the commitment from then on.
    commitment.lockedUntilHour = DailyCommitment::lockUntilHourPreference(m_preferences);
    commitment.committedAt = m_runtime.now();
    DailyCommitment::save(commitment, m_preferences);
    m_scheduler.configure(*chosen);
    m_scheduler.start();
    announce(true);
}

QVariantMap EngineBusObject::Stats()
{
    // Built afresh on each call from the scheduler's current data.
    StatsVM stats(m_runtime.calendar());
    stats.refresh(m_scheduler);
    return stats.toVariantMap();
}

void EngineBusObject::Activate()
{
    if (m_hooks.activate)
        m_hooks.activate();
}

void EngineBusObject::TogglePopover(int x, int y) { togglePopover(x, y); }
void EngineBusObject::ClosePopover() { setPopoverShown(false); }

void EngineBusObject::PopoverOpened()
{
    if (m_hooks.popoverOpened)
        m_hooks.popoverOpened();
}

void EngineBusObject::PopoverActionTapped(const QString &actionId)
{
    // Only non-empty identifiers of at most 64 characters reach the hook.
    if (actionId.isEmpty() || actionId.size() > 64)
        return (void)refuse(QStringLiteral("not an action identifier"));
    if (m_hooks.popoverActionTapped)
        m_hooks.popoverActionTapped(actionId);
}

// The engine's runtime clock, which need not match the wall clock.
double EngineBusObject::Now() { return m_runtime.now(); }

void EngineBusObject::EyeBreakDone()
{
    MicroBreakVM *vm = m_microBreaks.data();
    // Both eye-break actions need a nudge on screen and are refused otherwise.
    if (vm == nullptr || !vm->isNudging())
        return (void)refuse(QStringLiteral("no eye break is showing"));
    vm->acknowledge(MicroBreakVM::kManualSource);
}

void EngineBusObject::EyeBreakDismiss()
{
    MicroBreakVM *vm = m_microBreaks.data();
    if (vm == nullptr || !vm->isNudging())
        return (void)refuse(QStringLiteral("no eye break is showing"));
    vm->dismiss();
}

QString EngineBusObject::TypingChallenge()
{
    // Empty text when the scheduler has no challenge.
    return m_scheduler.getTypingChallenge().value_or(QString());
}

} // namespace stirwell
