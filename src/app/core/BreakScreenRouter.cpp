#include "app/core/BreakScreenRouter.h"

#include "services/engine/BreakScheduler.h"

namespace stirwell {

BreakScreenRouter::BreakScreenRouter(BreakScheduler &scheduler, Actions actions, QObject *parent)
    : QObject(parent)
    , m_scheduler(&scheduler)
    , m_actions(std::move(actions))
{
    // Queued: the routing runs after the operation that changed the state,
    // and reads the state as it is then.
    connect(&scheduler, &BreakScheduler::stateChanged, this, &BreakScreenRouter::route, Qt::QueuedConnection);
}

void BreakScreenRouter::route()
{
    BreakScheduler *scheduler = m_scheduler.data();
    if (!scheduler)
        return;
    const BreakState state = scheduler->state();
    const bool overlayUp = m_actions.overlayVisible && m_actions.overlayVisible();
    if (isOverlayVisible(state)) {
        // Screens already up follow the new state by themselves.
        if (overlayUp)
            return;
        if (m_actions.presenting && m_actions.presenting()) {
            if (m_actions.sendBreakReminder)
                m_actions.sendBreakReminder(scheduler->currentBreakType());
        } else if (m_actions.showOverlay) {
            m_actions.showOverlay();
        }
        return;
    }
    if (overlayUp && m_actions.hideOverlay)
        m_actions.hideOverlay();
}

} // namespace stirwell
