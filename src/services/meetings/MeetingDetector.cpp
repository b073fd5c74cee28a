/*
 * Turns the sensor readings into a debounced in-meeting state. `start` wires camera and microphone
 * callbacks, a periodic update and a periodic calendar pass, and all of them feed `updateState`.
 * `updateState` gathers the signals into a `MeetingState`, tracks a raw in-meeting flag and when
 * it last flipped, and confirms a flip only after it has held for the start or end debounce.
 * Ending a confirmed meeting reports its length in whole minutes and schedules a delayed
 * post-meeting break. That break is dropped if a meeting is confirmed again or a calendar event is
 * under way by then.
 */
#include "services/meetings/MeetingDetector.h"

#include "runtime/Runtime.h"
#include "services/meetings/BrowserMeetingTabProbe.h"
#include "services/meetings/CalendarSource.h"
#include "services/meetings/DeviceMonitor.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "services/observability/ObservabilityFormat.h"
#include "services/observability/TimerDiagnosticsLogger.h"
#include "services/storage/PreferencesStore.h"

#include <cmath>

namespace stirwell {

namespace {
// An unknown answer keeps the signal as it was.
bool resolve(SensorReading reading, bool previous)
{
    switch (reading) {
    case SensorReading::yes:
        return true;
    case SensorReading::no:
        return false;
    case SensorReading::unknown:
        break;
    }
    // Reached only for unknown, so a sensor that briefly cannot tell leaves the signal as it was
    // instead of flipping it.
    return previous;
}

int wholeMinutes(double seconds)
{
    // Truncates toward zero: 179 seconds gives 2 minutes, and zero or negative spans give 0.
    return seconds > 0 ? static_cast<int>(std::trunc(seconds / 60.0)) : 0;
}
} // namespace

// Browser-meeting detection defaults to on when the preference has no stored value.
MeetingDetector::MeetingDetector(Runtime &runtime, PreferencesStore &preferences, MeetingSignalSources sources,
                                 ClaimHook claimWalkingMeeting, TimerDiagnosticsLogger *diagnostics, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_sources(sources)
    , m_claimWalkingMeeting(std::move(claimWalkingMeeting))
    , m_diagnostics(diagnostics)
    , m_detectBrowserMeetings(preferences.boolValue(kDetectBrowserMeetingsKey).value_or(true))
{
}

MeetingDetector::~MeetingDetector()
{
    stop();
}

void MeetingDetector::start()
{
    // Stopping first cancels earlier jobs and monitoring, so a repeated `start` does not run two
    // sets of timers and callbacks.
    stop();
    m_sources.camera.startMonitoring(kDevicePollInterval, [this](bool inUse) {
        m_cameraActive = inUse;
        updateState();
    });
    m_sources.microphone.startMonitoring(kDevicePollInterval, [this](bool inUse) {
        m_micActive = inUse;
        updateState();
    });
    m_updateJob = m_runtime.every(kUpdateInterval, [this] { updateState(); });
    m_calendarJob = m_runtime.every(kCalendarInterval, [this] { calendarPass(); });
    // A calendar that reads in the background has nothing at the first pass:
    // its first answers (and later changes) count at once, not a minute on.
    m_sources.calendar.setOnChanged([this] {
        if (!m_confirmedInMeeting)
            setUpcomingMeeting(m_sources.calendar.nextMeeting(kUpcomingWindow));
    });
    // Runs the first update and calendar pass now rather than one interval later.
    updateState();
    calendarPass();
}

void MeetingDetector::stop()
{
    m_updateJob.cancel();
    m_calendarJob.cancel();
    // Clears the calendar callback, which captures `this`, so it cannot fire after stop or
    // destruction.
    m_sources.calendar.setOnChanged({});
    m_pendingPostMeetingBreak.cancel();
    m_sources.camera.stopMonitoring();
    m_sources.microphone.stopMonitoring();
}

void MeetingDetector::setDetectBrowserMeetings(bool enabled)
{
    // Enabling clears the unreadable-browser cache even when detection was already on, so browsers
    // skipped earlier are tried again.
    if (enabled)
        m_sources.browserTabs.resetPermissionCache();
    if (enabled == m_detectBrowserMeetings)
        return;
    m_detectBrowserMeetings = enabled;
    Q_EMIT detectBrowserMeetingsEnabledChanged(enabled);
}

MeetingDetector::SensorReport MeetingDetector::sensorReport() const
{
    return {m_sources.camera.lastReading(), m_sources.microphone.lastReading(), m_meetingAppReading,
            m_fullscreenReading, m_screenShareReading};
}

void MeetingDetector::updateState()
{
    const MeetingState previous = m_currentState;
    MeetingState next;
    next.cameraActive = m_cameraActive;
    next.micActive = m_micActive;

    // The raw readings are kept for `sensorReport`, while the state takes the resolved value.
    // Camera and microphone come from their monitoring callbacks instead of being polled here.
    m_meetingAppReading = m_sources.processes.isMeetingAppRunning();
    next.meetingAppRunning = resolve(m_meetingAppReading, previous.meetingAppRunning);
    m_fullscreenReading = m_sources.processes.isFrontmostFullscreen();
    next.fullscreenActive = resolve(m_fullscreenReading, previous.fullscreenActive);
    next.calendarEvent = m_sources.calendar.hasCurrentCalendarEvent();
    m_screenShareReading = m_sources.screenShare.isScreenSharing();
    next.screenSharing = resolve(m_screenShareReading, previous.screenSharing);

    if (!m_detectBrowserMeetings) {
        next.meetingURLActive = false;
        m_lastBrowserMeetingHost.reset();
    } else {
        // While a meeting is confirmed, every tab is scanned and the browser that last hosted it
        // is passed along. This keeps a browser meeting alive while another window is in front.
        const auto tab = m_sources.browserTabs.detectActiveMeetingURL(
            m_confirmedInMeeting, m_confirmedInMeeting ? m_lastBrowserMeetingHost : std::nullopt);
        next.meetingURLActive = tab.active;
        // During a confirmed meeting the last host survives passes that find nothing, so later
        // passes still look there; outside a meeting it is dropped.
        if (tab.active && tab.hostingBrowserId)
            m_lastBrowserMeetingHost = tab.hostingBrowserId;
        else if (!m_confirmedInMeeting)
            m_lastBrowserMeetingHost.reset();
    }

    m_currentState = next;
    const bool raw = next.inMeeting();
    if (next != previous) {
        Q_EMIT currentStateChanged();
        log(QStringLiteral("meeting.signal_changed"), raw);
    }

    // Each raw flip restarts the debounce. Wall time is kept as the meeting's start, and monotonic
    // time measures the elapsed debounce.
    if (raw != m_rawInMeeting) {
        m_rawInMeeting = raw;
        m_transitionWall = m_runtime.now();
        m_transitionMonotonic = m_runtime.monotonic();
    }

    // Nothing to confirm when no flip is pending or raw has already returned to the confirmed
    // value before its debounce ran out.
    if (!m_transitionWall || m_rawInMeeting == m_confirmedInMeeting)
        return;
    const double elapsed = m_runtime.monotonic() - m_transitionMonotonic;
    const double required = m_rawInMeeting ? kStartDebounce : kEndDebounce;
    if (elapsed < required)
        return;

    // The meeting's start is the moment raw flipped, not the confirmation, so the start debounce
    // counts toward its duration.
    const double transitionWall = *m_transitionWall;
    m_confirmedInMeeting = m_rawInMeeting;
    m_transitionWall.reset();

    if (m_confirmedInMeeting) {
        // A break still pending from an earlier meeting is dropped once a new one is confirmed.
        m_pendingPostMeetingBreak.cancel();
        setMeetingStartTime(transitionWall);
        Q_EMIT confirmedInMeetingChanged(true);
        log(QStringLiteral("meeting.confirmed_started"), m_rawInMeeting);
        if (onMeetingStarted)
            onMeetingStarted();
        return;
    }

    // Measured up to confirmation, so the end debounce is included. Example: start at wall 1000
    // and end confirmed at 4630 give 3630 s, which is 60 minutes.
    const int duration = m_meetingStartTime ? wholeMinutes(m_runtime.now() - *m_meetingStartTime) : 0;
    if (duration != m_lastMeetingDurationMinutes) {
        m_lastMeetingDurationMinutes = duration;
        Q_EMIT lastMeetingDurationMinutesChanged(duration);
    }
    setMeetingStartTime(std::nullopt);
    m_lastBrowserMeetingHost.reset();
    Q_EMIT confirmedInMeetingChanged(false);
    log(QStringLiteral("meeting.confirmed_ended"), m_rawInMeeting,
        {{QStringLiteral("meeting_duration_minutes"), QString::number(duration)}});
    if (onMeetingEnded)
        onMeetingEnded(duration);
    schedulePostMeetingBreak(duration);
}

void MeetingDetector::schedulePostMeetingBreak(int minutes)
{
    // Assigning replaces any pending break. The callback captures `this` and is cancelled by
    // `stop`.
    m_pendingPostMeetingBreak = m_runtime.after(kPostMeetingBreakDelay, [this, minutes] { firePostMeetingBreak(minutes); });
}

void MeetingDetector::firePostMeetingBreak(int minutes)
{
    // A meeting confirmed during the delay cancels the break silently.
    if (m_confirmedInMeeting)
        return;
    const QString duration = QString::number(minutes);
    if (m_sources.calendar.hasCurrentCalendarEvent()) {
        log(QStringLiteral("meeting.post_break_suppressed"), m_rawInMeeting,
            {{QStringLiteral("meeting_duration_minutes"), duration},
             {QStringLiteral("reason"), QStringLiteral("calendar_event_active")}});
        return;
    }
    log(QStringLiteral("meeting.post_break_fired"), m_rawInMeeting,
        {{QStringLiteral("meeting_duration_minutes"), duration},
         {QStringLiteral("delay_seconds"), diagnosticSecondsString(kPostMeetingBreakDelay)}});
    if (onPostMeetingBreakReady)
        onPostMeetingBreakReady(minutes);
}

void MeetingDetector::calendarPass()
{
    // The walking-meeting check runs on every pass, whether or not a meeting is confirmed.
    walkingMeetingCheck();
    if (m_confirmedInMeeting)
        setUpcomingMeeting(std::nullopt);
    else
        setUpcomingMeeting(m_sources.calendar.nextMeeting(kUpcomingWindow));
}

void MeetingDetector::walkingMeetingCheck()
{
    const std::optional<WalkingMeetingCheck> check = m_sources.calendar.upcomingWalkingMeeting();
    if (!check)
        return;
    // The claim hook is asked only for a qualifying check when a hook is set, and its answer
    // decides whether a suggestion goes out.
    const bool suggest = check->qualifies && m_claimWalkingMeeting && m_claimWalkingMeeting(check->id);
    log(QStringLiteral("meeting.walking_check"), m_rawInMeeting,
        {{QStringLiteral("attendee_count"), QString::number(check->attendeeCount)},
         {QStringLiteral("duration_minutes"), QString::number(check->durationMinutes)},
         {QStringLiteral("qualifies"), boolString(check->qualifies)},
         {QStringLiteral("suggested"), boolString(suggest)}});
    if (suggest && onWalkingMeetingSuggestion)
        onWalkingMeetingSuggestion(check->title);
}

void MeetingDetector::setMeetingStartTime(std::optional<double> start)
{
    // Signals only on a real change, so repeated equal values emit nothing.
    if (start == m_meetingStartTime)
        return;
    m_meetingStartTime = start;
    Q_EMIT meetingStartTimeChanged();
}

void MeetingDetector::setUpcomingMeeting(std::optional<UpcomingMeeting> meeting)
{
    if (meeting == m_upcomingMeeting)
        return;
    m_upcomingMeeting = std::move(meeting);
    Q_EMIT upcomingMeetingChanged();
}

void MeetingDetector::log(const QString &event, bool raw, const QMap<QString, QString> &own) const
{
    // Without a logger no properties are built at all.
    if (!m_diagnostics)
        return;
    DiagnosticProperties properties = m_currentState.diagnosticProperties();
    properties.insert(QStringLiteral("raw_in_meeting"), boolString(raw));
    properties.insert(QStringLiteral("confirmed_in_meeting"), boolString(m_confirmedInMeeting));
    // The caller's own properties are added after the shared state, raw and confirmed flags.
    properties.insert(own);
    m_diagnostics->log(event, properties);
}

} // namespace stirwell
