/*
 * Ties the eye-break view model to the break engine, the preferences and the shell's actions.
 * Scheduler state changes and nudge-flag changes are queued in m_pending and drained by a
 * zero-delay job on the runtime, so each reaction runs after the operation that caused it and in
 * the order the changes happened. The view model and the scheduler are held through QPointer and
 * checked before each use. Preference changes to the switch or the interval reconfigure the view
 * model at once, and acknowledged eye breaks are recorded at once.
 */
#include "app/core/MicroBreakRouter.h"

#include "app/core/SessionWiring.h"
#include "features/microbreak/MicroBreakAlertStyle.h"
#include "features/microbreak/MicroBreakVM.h"
#include "runtime/Runtime.h"
#include "services/engine/BreakScheduler.h"
#include "services/habits/StreakTracker.h"
#include "services/storage/PreferencesStore.h"

namespace stirwell {

namespace {
// Only changes to these two keys reconfigure the cadence; any other key is ignored.
const QString kEnableKey = QStringLiteral("enableMicroBreaks");
const QString kIntervalKey = QStringLiteral("microBreakIntervalMinutes");
} // namespace

MicroBreakRouter::MicroBreakRouter(Runtime &runtime, MicroBreakVM &microBreaks, PreferencesStore &preferences,
                                   Actions actions, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_microBreaks(&microBreaks)
    , m_preferences(preferences)
    , m_actions(std::move(actions))
{
    connect(&microBreaks, &MicroBreakVM::isNudgingChanged, this, &MicroBreakRouter::deferNudging);
    connect(&preferences, &PreferencesStore::changed, this, [this](const QString &key) {
        if (key == kEnableKey || key == kIntervalKey)
            reconfigureFromPreferences();
    });
}

MicroBreakRouter::~MicroBreakRouter() = default;

void MicroBreakRouter::followScheduler(BreakScheduler &scheduler)
{
    // Dropping every connection from the previous scheduler keeps a single stateChanged feed, so
    // each change is not queued twice.
    if (m_scheduler)
        disconnect(m_scheduler.data(), nullptr, this, nullptr);
    m_scheduler = &scheduler;
    connect(&scheduler, &BreakScheduler::stateChanged, this, &MicroBreakRouter::deferStateChange);
}

void MicroBreakRouter::attach(SessionWiring &wiring)
{
    // The lambdas capture the weak pointer, not this: once the view model is gone they do nothing,
    // whether or not the router still exists.
    QPointer<MicroBreakVM> microBreaks = m_microBreaks;
    wiring.pauseMicroBreaks = [microBreaks] {
        if (MicroBreakVM *vm = microBreaks.data())
            vm->pause();
    };
    wiring.resumeMicroBreaks = [microBreaks] {
        if (MicroBreakVM *vm = microBreaks.data())
            vm->resume();
    };
}

void MicroBreakRouter::recordCompletionsIn(StreakTracker &tracker)
{
    if (MicroBreakVM *vm = m_microBreaks.data()) {
        // At once, not deferred: the count is in the file before anything
        // else can end the process.
        connect(vm, &MicroBreakVM::acknowledged, this, [this, &tracker](const QString &) {
            const BreakScheduler *scheduler = m_scheduler.data();
            // With no scheduler followed, the completion is recorded under normal mode.
            tracker.recordMicroBreakCompleted(scheduler ? scheduler->currentMode() : CommitmentMode::normal);
        });
    }
}

MicroBreakControl MicroBreakRouter::startupControl()
{
    QPointer<MicroBreakVM> microBreaks = m_microBreaks;
    return {.configure =
                [microBreaks](bool enabled, int intervalMinutes) {
                    if (MicroBreakVM *vm = microBreaks.data())
                        vm->configure(enabled, intervalMinutes);
                },
            .start =
                [microBreaks] {
                    if (MicroBreakVM *vm = microBreaks.data())
                        vm->start();
                }};
}

void MicroBreakRouter::reconfigureFromPreferences()
{
    if (MicroBreakVM *vm = m_microBreaks.data()) {
        // Both stored values are read together, so a change to either key applies the pair.
        const MicroBreakSettings settings = storedMicroBreakSettings(m_preferences);
        vm->configure(settings.enabled, settings.intervalMinutes);
    }
}

// Deferral --------------------------------------------------------------------

void MicroBreakRouter::deferStateChange()
{
    // An empty entry marks a state change; the scheduler's state is read only when the entry is
    // handled.
    m_pending.append(std::nullopt);
    // A new job is asked for only when none is active; otherwise the entry waits for the run
    // already scheduled.
    if (!m_deferred.isActive())
        m_deferred = m_runtime.after(0, [this] { runDeferred(); });
}

void MicroBreakRouter::deferNudging(bool nudging)
{
    m_pending.append(nudging);
    if (!m_deferred.isActive())
        m_deferred = m_runtime.after(0, [this] { runDeferred(); });
}

void MicroBreakRouter::runDeferred()
{
    // A reaction may cause further changes (a pause ends a nudge): they join
    // the queue and run here too, in order.
    while (!m_pending.isEmpty()) {
        // Taking entries from the front keeps the order in which the changes happened.
        const std::optional<bool> change = m_pending.takeFirst();
        if (change)
            routeNudging(*change);
        else
            routeSchedulerState();
    }
}

// Reactions ---------------------------------------------------------------------

void MicroBreakRouter::routeSchedulerState()
{
    BreakScheduler *scheduler = m_scheduler.data();
    MicroBreakVM *vm = m_microBreaks.data();
    if (!scheduler || !vm)
        return;
    // Only counting resumes the cadence; every other state pauses it.
    if (scheduler->state() == BreakState::counting)
        vm->resume();
    else
        vm->pause(); // an overlay state, due or paused
}

void MicroBreakRouter::routeNudging(bool nudging)
{
    // The tray dot follows both a nudge that starts and one that ends.
    if (m_actions.setMenuBarNudging)
        m_actions.setMenuBarNudging(nudging);
    // A panel left from an earlier nudge goes first.
    if (m_actions.hidePanel)
        m_actions.hidePanel();
    if (!nudging)
        return;
    const MicroBreakAlertStyle style = persistedMicroBreakAlertStyle(m_preferences);
    const bool presenting = m_actions.presenting && m_actions.presenting();
    // Presenting overrides the stored style: while sharing the screen with the panel style stored,
    // a notification is sent instead.
    if (presenting || style == MicroBreakAlertStyle::notification) {
        if (m_actions.sendNudgeNotification)
            m_actions.sendNudgeNotification();
    } else if (m_actions.showPanel) {
        m_actions.showPanel();
    }
}

} // namespace stirwell
