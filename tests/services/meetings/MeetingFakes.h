/*
 * Test doubles for the meeting detector's inputs: each overrides one source interface and returns
 * whatever the test last stored in its public fields. They also count or record the calls they
 * receive, so tests can check how the detector used them. FakeDeviceSensor and FakeCalendar keep
 * the callbacks the detector registers, letting a test push a change at once instead of waiting
 * for the next poll.
 */
#pragma once

#include "services/meetings/BrowserMeetingTabProbe.h"
#include "services/meetings/CalendarSource.h"
#include "services/meetings/DeviceUsageSensor.h"
#include "services/meetings/FullscreenProbe.h"
#include "services/meetings/RunningProcesses.h"

#include <functional>

namespace stirwell::test {

// A capture device whose use the test switches; `set` hints like an
// event-driven sensor unless `hints` is off.
class FakeDeviceSensor : public DeviceUsageSensor {
public:
    SensorReading reading = SensorReading::no;
    bool hints = true;
    // Counts probe() calls; each returns reading unchanged.
    int probes = 0;

    void set(SensorReading value)
    {
        // Stores first, so a hint that probes at once already sees the new value; with hints off
        // or no hint registered, the change shows only at the next probe.
        reading = value;
        if (hints && m_hint)
            m_hint();
    }
    // Maps true and false to yes and no; an unknown reading needs the other overload.
    void set(bool inUse) { set(inUse ? SensorReading::yes : SensorReading::no); }

    SensorReading probe() override
    {
        ++probes;
        return reading;
    }
    QString backendName() const override { return QStringLiteral("fake"); }
    void setChangeHint(std::function<void()> hint) override { m_hint = std::move(hint); }

private:
    std::function<void()> m_hint;
};

class FakeProcesses : public RunningProcesses {
public:
    // Starts with one unrelated process (pid 1), so the list is never empty.
    std::vector<ProcessInfo> list{ProcessInfo{1, QStringLiteral("systemd"), QStringLiteral("systemd"), {}, {}, {}, {}}};

    // Returns the new process's pid.
    qint64 add(const QString &name, const QStringList &arguments = {}, const QStringList &writtenFileSuffixes = {})
    {
        // The pid is the list size plus 100: the first added process gets 101 and the next 102,
        // unique as long as entries are only appended.
        const qint64 pid = qint64(list.size()) + 100;
        list.push_back(ProcessInfo{pid, name, name, {}, {}, arguments, writtenFileSuffixes});
        return pid;
    }
    const std::vector<ProcessInfo> &processes() override { return list; }
    // The name filter is ignored; processes() always returns the whole list.
    void setCommandLineNames(const QStringList &) override {}
    // Keeps the names passed, so a test can check what the monitor asked to watch.
    void setWrittenFileNames(const QStringList &names) override { writtenFileNames = names; }

    QStringList writtenFileNames;
};

class FakeFullscreen : public FullscreenProbe {
public:
    SensorReading reading = SensorReading::no;
    SensorReading frontmostFullscreen() override { return reading; }
    QString backendName() const override { return QStringLiteral("fake"); }
};

class FakeCalendar : public CalendarSource {
public:
    bool current = false;
    std::optional<UpcomingMeeting> next;
    std::optional<WalkingMeetingCheck> walking;
    std::optional<double> lastWindow;

    bool hasCurrentCalendarEvent() override { return current; }
    std::optional<UpcomingMeeting> nextMeeting(double withinSeconds) override
    {
        // Records the look-ahead window the detector asked for.
        lastWindow = withinSeconds;
        return next;
    }
    std::optional<WalkingMeetingCheck> upcomingWalkingMeeting() override { return walking; }
    void setOnChanged(std::function<void()> callback) override { onChanged = std::move(callback); }

    // Set while someone listens for news (as a background fetch would call it).
    std::function<void()> onChanged;
};

class FakeBrowserTabs : public BrowserMeetingTabProbe {
public:
    Result result;
    int resets = 0;
    int asks = 0;
    bool lastScanAllTabs = false;
    std::optional<QString> lastSustainHost;

    // Records the arguments of the latest call and returns the stored result as is.
    Result detectActiveMeetingURL(bool scanAllTabs, const std::optional<QString> &sustainHost) override
    {
        ++asks;
        lastScanAllTabs = scanAllTabs;
        lastSustainHost = sustainHost;
        return result;
    }
    void resetPermissionCache() override { ++resets; }
};

} // namespace stirwell::test
