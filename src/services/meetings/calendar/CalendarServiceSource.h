/*
 * Adapts CalendarService to the CalendarSource interface: each query forwards to one of the
 * service's known* accessors without waiting on a fetch, and the service's eventsUpdated signal is
 * relayed to whatever callback setOnChanged last stored.
 */
#pragma once

#include "services/meetings/CalendarSource.h"
#include "services/meetings/calendar/CalendarService.h"

namespace stirwell {

// The meeting detector's view of the calendar service: answers at once from
// the events last fetched, while the service fetches in the background.
class CalendarServiceSource final : public CalendarSource {
public:
    explicit CalendarServiceSource(CalendarService &service)
        : m_service(service)
        , m_updates(QObject::connect(&service, &CalendarService::eventsUpdated, &service, [this] {
            // Until setOnChanged is called the callback is empty, so updates that arrive earlier
            // are dropped.
            if (m_onChanged)
                m_onChanged();
        }))
    {
    }
    // The connected lambda captures this, so it must be cut before this object goes while the
    // service lives on.
    ~CalendarServiceSource() override { QObject::disconnect(m_updates); }
    CalendarServiceSource(const CalendarServiceSource &) = delete;
    // A copy would share a connection whose lambda still points at the original.
    CalendarServiceSource &operator=(const CalendarServiceSource &) = delete;

    bool hasCurrentCalendarEvent() override { return m_service.knownHasCurrentEvent(); }
    std::optional<UpcomingMeeting> nextMeeting(double withinSeconds) override
    {
        return m_service.knownNextMeeting(withinSeconds);
    }
    std::optional<WalkingMeetingCheck> upcomingWalkingMeeting() override { return m_service.knownWalkingMeeting(); }
    void setOnChanged(std::function<void()> callback) override { m_onChanged = std::move(callback); }

private:
    CalendarService &m_service;
    std::function<void()> m_onChanged;
    // Declared after m_onChanged, so the connection is made only once the callback member exists.
    QMetaObject::Connection m_updates;
};

} // namespace stirwell
