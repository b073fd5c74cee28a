// The meeting detector with every Linux sensor on this machine: the cost of
// one full update, of one camera scan of /proc, and the processor time the
// detector takes in an hour in which nothing happens.
#include "platform/linux/calendar/LinuxCalendarStoreFactory.h"
#include "platform/linux/pipewire/PipeWireScreenCastProbe.h"
#include "platform/linux/proc/ProcCameraSensor.h"
#include "platform/linux/proc/ProcProcessTable.h"
#include "platform/linux/pulse/PulseMicSensor.h"
#include "platform/linux/x11/X11FullscreenProbe.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/BrowserMeetingTabProbe.h"
#include "services/meetings/CalendarSource.h"
#include "services/meetings/DeviceMonitor.h"
#include "services/meetings/MeetingDetector.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "services/meetings/calendar/CalendarService.h"
#include "services/storage/PreferencesStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace stirwell;

namespace {

// Calendar and browser tabs belong to other services; here they answer
// nothing at no cost.
struct NoCalendar : CalendarSource {
    bool hasCurrentCalendarEvent() override { return false; }
    std::optional<UpcomingMeeting> nextMeeting(double) override { return std::nullopt; }
    std::optional<WalkingMeetingCheck> upcomingWalkingMeeting() override { return std::nullopt; }
};
struct NoBrowserTabs : BrowserMeetingTabProbe {
    Result detectActiveMeetingURL(bool, const std::optional<QString> &) override { return {}; }
    void resetPermissionCache() override {}
};

struct LinuxDetector {
    VirtualRuntime runtime{1'741'356'200};
    PreferencesStore preferences;
    ProcCameraSensor cameraSensor{runtime};
    PulseMicSensor micSensor{runtime};
    ProcProcessTable processTable{runtime};
    X11FullscreenProbe fullscreen{QString(), X11FullscreenProbe::environmentIsWayland()};
    NoCalendar calendar;
    NoBrowserTabs browserTabs;
    DeviceMonitor camera{runtime, cameraSensor};
    DeviceMonitor microphone{runtime, micSensor};
    ProcessMonitor processes{processTable, fullscreen};
    PipeWireScreenCastProbe screenCast{runtime};
    ScreenShareMonitor screenShare{processTable, &screenCast};
    MeetingDetector detector{runtime, preferences,
                             MeetingSignalSources{camera, microphone, processes, screenShare, calendar, browserTabs},
                             [](const QString &) { return false; }, nullptr};

    void label(benchmark::State &state)
    {
        state.SetLabel(QStringLiteral("processes=%1 mic=%2 fullscreen=%3")
                           .arg(processTable.processes().size())
                           .arg(sensorReadingName(detector.sensorReport().microphone))
                           .arg(fullscreen.backendName())
                           .toStdString());
    }
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One update as the 5-second loop runs it: a fresh process listing, the
// active window, screen sharing, the microphone's known answer.
void BM_MeetingDetectorFullUpdate(benchmark::State &state)
{
    LinuxDetector f;
    f.detector.start();
    for (auto _ : state) {
        f.runtime.advance(5); // the update job and the camera/mic polls due meanwhile
    }
    f.label(state);
}
BENCHMARK(BM_MeetingDetectorFullUpdate)->Unit(benchmark::kMicrosecond);

// One screencast query: the answer PipeWire's thread keeps. Against the
// daemon of the environment the benchmark runs in (unknown without one).
void BM_PipeWireScreenCastQuery(benchmark::State &state)
{
    VirtualRuntime runtime{1'741'356'200};
    PipeWireScreenCastProbe probe(runtime);
    QThread::msleep(200); // the first view of the graph
    for (auto _ : state)
        benchmark::DoNotOptimize(probe.screenCastActive());
    state.SetLabel(sensorReadingName(probe.screenCastActive()).toStdString());
}
BENCHMARK(BM_PipeWireScreenCastQuery);

// What the probe spends every 30 seconds while no daemon is reachable: one
// failed connection attempt (run without a daemon).
void BM_PipeWireScreenCastRetry(benchmark::State &state)
{
    VirtualRuntime runtime{1'741'356'200};
    PipeWireScreenCastProbe probe(runtime);
    for (auto _ : state) {
        runtime.advance(31);
        benchmark::DoNotOptimize(probe.screenCastActive());
    }
    state.SetLabel(sensorReadingName(probe.screenCastActive()).toStdString());
}
BENCHMARK(BM_PipeWireScreenCastRetry)->Unit(benchmark::kMicrosecond);

// A full /proc scan for open camera nodes (on an event, or once a minute).
void BM_CameraFullScan(benchmark::State &state)
{
    VirtualRuntime runtime{1'741'356'200};
    ProcCameraSensor sensor(runtime);
    for (auto _ : state) {
        runtime.advance(61);
        benchmark::DoNotOptimize(sensor.probe());
    }
    state.counters["scans"] = sensor.fullScanCount();
}
BENCHMARK(BM_CameraFullScan)->Unit(benchmark::kMicrosecond);

// An hour of detector loops with nothing happening, on virtual time with the
// real sensors: every 3-second device poll, 5-second update, minute camera
// scan and calendar pass. Reported as processor milliseconds per hour.
void BM_MeetingDetectorIdleHour(benchmark::State &state)
{
    for (auto _ : state) {
        LinuxDetector f;
        f.detector.start();
        const double before = processCpuSeconds();
        f.runtime.advance(3600);
        const double spent = processCpuSeconds() - before;
        state.counters["cpu_ms_per_hour"] = spent * 1000;
        state.counters["share_of_a_core_pct"] = spent / 3600 * 100;
        f.label(state);
    }
}
BENCHMARK(BM_MeetingDetectorIdleHour)->Iterations(1)->Unit(benchmark::kMillisecond);

// The calendar poll of the meeting detector against a 3,000-event .ics file,
// a minute apart so that every poll starts a fresh read: what the caller's
// (the main) thread spends on it, and how long the read takes on the
// calendar service's own thread.
void BM_CalendarPollOnTheCallersThread(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/work.ics"));
    (void)file.open(QIODevice::WriteOnly);
    file.write("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Stirwell benchmark//EN\n");
    for (int i = 0; i < 3000; ++i) {
        const int day = 1 + i % 28;
        const int hour = 8 + i % 10;
        file.write(QStringLiteral("BEGIN:VEVENT\nUID:e%1\nDTSTAMP:20240101T000000Z\n"
                                  "DTSTART;TZID=Europe/Berlin:202406%2T%3%4000\nDURATION:PT30M\n%5SUMMARY:Event %1\n"
                                  "END:VEVENT\n")
                       .arg(i)
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(i % 2 ? 3 : 0)
                       .arg(i % 10 == 0 ? QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20250101T000000Z\n") : QString())
                       .toUtf8());
    }
    file.write("END:VCALENDAR\n");
    file.close();

    VirtualRuntime runtime{1'718'100'000, LocalCalendar(QTimeZone("Europe/Berlin"))}; // 2024-06-11
    PreferencesStore preferences;
    preferences.setBool(CalendarService::kOnboardingCompletedKey, true);
    preferences.setBool(CalendarService::kReadSystemCalendarsKey, false);
    CalendarService::setCalendarFilePaths(preferences, {file.fileName()});
    LinuxCalendarStoreFactory factory;
    CalendarService service(runtime, preferences, factory);
    bool updated = false;
    QObject::connect(&service, &CalendarService::eventsUpdated, [&updated] { updated = true; });

    double readMs = 0;
    int reads = 0;
    for (auto _ : state) {
        runtime.advance(CalendarService::kRefreshInterval);
        updated = false;
        benchmark::DoNotOptimize(service.knownHasCurrentEvent());
        benchmark::DoNotOptimize(service.knownNextMeeting(1800));
        benchmark::DoNotOptimize(service.knownWalkingMeeting());
        state.PauseTiming();
        QElapsedTimer read;
        read.start();
        while (!updated)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        readMs += double(read.nsecsElapsed()) / 1e6;
        ++reads;
        state.ResumeTiming();
    }
    state.counters["read_ms_on_the_service_thread"] = reads ? readMs / reads : 0;
}
BENCHMARK(BM_CalendarPollOnTheCallersThread)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace
