#pragma once

#include "models/BreakState.h"
#include "models/BreakType.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace stirwell {

class BreakScheduler;

// What the break engine's state means for the screens: the first overlay
// state of a break brings the break screens up, or, while the user presents
// (shares the screen, or shows a meeting full screen), sends a break
// reminder instead at every overlay state that finds no screen up; leaving
// the overlay states takes the screens down. Runs after each change, once
// per change, with the values current then.
class BreakScreenRouter : public QObject {
    Q_OBJECT
public:
    // Empty functions are skipped; `presenting` and `overlayVisible` count
    // as false when empty.
    struct Actions {
        std::function<bool()> presenting;
        std::function<bool()> overlayVisible;
        std::function<void()> showOverlay;
        std::function<void()> hideOverlay;
        std::function<void(BreakType)> sendBreakReminder;
    };

    BreakScreenRouter(BreakScheduler &scheduler, Actions actions, QObject *parent = nullptr);

    // The routing for the scheduler's current state (what a change runs).
    void route();

private:
    QPointer<BreakScheduler> m_scheduler;
    Actions m_actions;
};

} // namespace stirwell
