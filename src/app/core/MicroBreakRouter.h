#pragma once

#include "app/core/StartupSettings.h"
#include "runtime/Job.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace stirwell {

class BreakScheduler;
class MicroBreakVM;
class PreferencesStore;
class Runtime;
class SessionWiring;
class StreakTracker;

// What the application does with the eye-break cadence, shared by the engine
// and the day simulator:
//
//  - Main breaks and eye breaks never show at once, and eye breaks run only
//    while the break engine counts: entering any overlay state (nudge to
//    completed), `due` or `paused` pauses them; every entry into `counting`
//    resumes them, which starts a full new interval.
//  - Each change of the nudge flag is mirrored into the tray's dot; a nudge
//    that begins is presented by a system notification while the user
//    presents or when the stored alert style asks for one, else by the
//    floating panel; a nudge that ends takes the panel down.
//  - Sleep, screen lock and quiet hours pause and resume the cadence
//    directly (through SessionWiring), and the stored switch and interval
//    reach it whenever they change.
//  - Every finished eye break (done with the button or run to its end, not
//    dismissed) is counted in the day's record as it finishes.
//
// Both change handlers run after the change, not inside the operation that
// made it, once per change, as jobs on the runtime; they read the values
// current when they run (the engine's state, the presenting flag, the
// stored alert style). The view model and the scheduler are held weakly.
class MicroBreakRouter : public QObject {
    Q_OBJECT
public:
    // Empty functions are skipped; `presenting` counts as false when empty.
    struct Actions {
        std::function<bool()> presenting;
        std::function<void(bool nudging)> setMenuBarNudging;
        std::function<void()> showPanel;
        std::function<void()> hidePanel;
        std::function<void()> sendNudgeNotification;
    };

    // The runtime and the preferences must outlive the router.
    MicroBreakRouter(Runtime &runtime, MicroBreakVM &microBreaks, PreferencesStore &preferences, Actions actions,
                     QObject *parent = nullptr);
    ~MicroBreakRouter() override;

    // Follows the break engine's state from now on.
    void followScheduler(BreakScheduler &scheduler);
    // Installs the cadence's pause and resume as the relays of sleep, screen
    // lock and quiet hours.
    void attach(SessionWiring &wiring);
    // Counts every finished eye break in `tracker`'s record of the day from
    // now on; a record that starts with it takes the followed engine's
    // commitment mode (normal before one is followed). `tracker` must
    // outlive the router. Call once.
    void recordCompletionsIn(StreakTracker &tracker);
    // The cadence's configure and start, for the start of the day's work.
    [[nodiscard]] MicroBreakControl startupControl();

    // The reactions themselves (what a change runs), with the values current
    // now.
    void routeSchedulerState();
    void routeNudging(bool nudging);

private:
    void reconfigureFromPreferences();
    void deferStateChange();
    void deferNudging(bool nudging);
    void runDeferred();

    Runtime &m_runtime;
    QPointer<MicroBreakVM> m_microBreaks;
    PreferencesStore &m_preferences;
    Actions m_actions;
    QPointer<BreakScheduler> m_scheduler;
    // Changes waiting for their handler, in the order they happened: a state
    // change (nothing) or a new nudge flag.
    QList<std::optional<bool>> m_pending;
    Job m_deferred;
};

} // namespace stirwell
