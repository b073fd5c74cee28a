/*
 * Relays the desktop session into the engine. Launch configures analytics before tracking the
 * launch event, then points the sleep/lock observer's four callbacks at the session wiring.
 * Shut-down stops that observer and the meeting detector. The quit guard reads the scheduler
 * pointer, which stays null until the application's setup sets it, so a quit before then always
 * goes ahead.
 */
#include "app/shell/AppDelegate.h"

#include "services/engine/BreakScheduler.h"
#include "services/meetings/MeetingDetector.h"
#include "services/observability/ObservabilityService.h"

#include <QCoreApplication>

namespace stirwell {

AppDelegate::AppDelegate(Runtime &runtime, SessionEventSource &sessionEvents, ObservabilityService &observability,
                         QObject *parent)
    : QObject(parent)
    , m_sleepWakeObserver(runtime, sessionEvents)
    , m_observability(observability)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // L1: consent, then the launch event.
    m_observability.configureFromDefaults();
    m_observability.track(AnalyticsEvent::appLaunched);

    // L3: sleep and lock into the engine (and the eye-break cadence).
    m_sleepWakeObserver.onSleep = [this] { m_wiring.machineWillSleep(); };
    m_sleepWakeObserver.onWake = [this] { m_wiring.machineDidWake(); };
    m_sleepWakeObserver.onScreensLocked = [this] { m_wiring.screensLocked(); };
    m_sleepWakeObserver.onScreensUnlocked = [this] { m_wiring.screensUnlocked(); };
    m_sleepWakeObserver.start();
}

bool AppDelegate::applicationShouldTerminate()
{
    // Refuses only when a scheduler is set, active, and preventsQuit holds for its current state;
    // a refusal brings the screens forward instead.
    if (scheduler && scheduler->isActive() && preventsQuit(scheduler->state())) {
        bringForward();
        return false;
    }
    return true;
}

bool AppDelegate::requestUserQuit()
{
    if (!applicationShouldTerminate())
        return false;
    // Quitting emits aboutToQuit, where the application calls applicationWillTerminate.
    QCoreApplication::quit();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    m_observability.track(AnalyticsEvent::appTerminated);
    m_sleepWakeObserver.stop();
    if (meetingDetector)
        meetingDetector->stop();
}

void AppDelegate::bringForward() { emit bringForwardRequested(); }

} // namespace stirwell
