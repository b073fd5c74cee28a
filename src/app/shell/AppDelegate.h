#pragma once

#include "app/core/SessionWiring.h"
#include "services/system/SleepWakeObserver.h"

#include <QObject>

namespace stirwell {

class MeetingDetector;
class NotificationService;
class ObservabilityService;
class Runtime;
class SessionEventSource;

// The engine's side of the desktop session: launch and shut-down, the quit
// guard, and sleep and lock relayed into the break engine. The screens
// themselves live in the UI process; asking them forward is a signal.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(Runtime &runtime, SessionEventSource &sessionEvents, ObservabilityService &observability,
                QObject *parent = nullptr);
    ~AppDelegate() override;

    // Launch: analytics, sleep/lock relays.
    void applicationDidFinishLaunching();
    // The quit guard: false while a break is due or under way (the screens
    // are brought forward instead). Only the user's own quit asks it.
    [[nodiscard]] bool applicationShouldTerminate();
    // The user asked to quit (menu, Ctrl+Q, the bus): quits unless the
    // guard refuses; says whether the quit goes ahead.
    bool requestUserQuit();
    void applicationWillTerminate();

    // A second launch, a click on the tray item or a refused quit: whatever
    // is shown comes to the front.
    void bringForward();

    // Set by the application's setup.
    // Plain pointers: the application owns these and outlives the delegate's
    // use of them; null until the setup has run.
    BreakScheduler *scheduler = nullptr;
    MeetingDetector *meetingDetector = nullptr;
    NotificationService *notificationService = nullptr;

    [[nodiscard]] SessionWiring &wiring() { return m_wiring; }
    [[nodiscard]] SleepWakeObserver &sleepWakeObserver() { return m_sleepWakeObserver; }

signals:
    void bringForwardRequested();

private:
    SleepWakeObserver m_sleepWakeObserver;
    ObservabilityService &m_observability;
    SessionWiring m_wiring;
};

} // namespace stirwell
