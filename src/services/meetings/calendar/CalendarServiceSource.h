#pragma once

#include "services/meetings/CalendarSource.h"
#include "services/meetings/calendar/CalendarService.h"

namespace stirwell {

// The meeting detector's view of the calendar service: answers at once from
// the events last fetched, while the service fetches in the background.
class CalendarServiceSource final : public CalendarSource {
public:
    explicit CalendarServiceSource(CalendarService &service) : m_service(service) {}

    bool hasCurrentCalendarEvent() override { return m_service.knownHasCurrentEvent(); }
    std::optional<UpcomingMeeting> nextMeeting(double withinSeconds) override
    {
        return m_service.knownNextMeeting(withinSeconds);
    }
    std::optional<WalkingMeetingCheck> upcomingWalkingMeeting() override { return m_service.knownWalkingMeeting(); }

private:
    CalendarService &m_service;
};

} // namespace stirwell
