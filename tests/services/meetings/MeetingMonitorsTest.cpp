/*
 * Exercises the meeting-detection monitors against fakes and a virtual clock. DeviceMonitor runs
 * on VirtualRuntime, and its FakeDeviceSensor is flipped by hand; every state it reports is pushed
 * onto a vector, so a test compares the whole sequence of deliveries rather than only the last
 * one. CombinedDeviceUsageSensor and MeetingApps are checked over tables of part readings and
 * process identities. ProcessMonitor and ScreenShareMonitor read FakeProcesses listings, with
 * device users supplied through a callback that is read again on each question.
 */
#include "MeetingFakes.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/CombinedDeviceUsageSensor.h"
#include "services/meetings/DeviceMonitor.h"
#include "services/meetings/MeetingApps.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenShareMonitor.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using namespace stirwell::test;

namespace {

// Fixture shared by the DeviceMonitor tests. The members are declared in this order so that the
// monitor is constructed after the runtime and the sensor it is given.
struct DeviceFixture {
    VirtualRuntime runtime{1'741'356'200};
    FakeDeviceSensor sensor;
    DeviceMonitor monitor{runtime, sensor};
    std::vector<bool> delivered;

    // Starts the monitor with 3 as its first argument, which is also the step the tests advance
    // the clock by after each change. Each delivered state is appended in order.
    void start() { monitor.startMonitoring(3, [this](bool inUse) { delivered.push_back(inUse); }); }
};

TEST(DeviceMonitor, DeliversOnlyChangesAndNothingForAnIdleDeviceAtStart)
{
    DeviceFixture f;
    // With hints off, changes reach the monitor only through polling, so each change below needs a
    // clock advance before it is delivered.
    f.sensor.hints = false;
    f.start();
    f.runtime.advance(30);
    // A device that is already idle at start produces no delivery, even after 30 units have
    // passed.
    EXPECT_TRUE(f.delivered.empty());

    f.sensor.set(true);
    f.runtime.advance(3);
    // These extra 30 units with an unchanged reading add nothing. Only transitions are delivered,
    // which leaves exactly true and then false.
    f.runtime.advance(30);
    f.sensor.set(false);
    f.runtime.advance(3);
    EXPECT_EQ(f.delivered, (std::vector<bool>{true, false}));
}

TEST(DeviceMonitor, ADeviceInUseAtStartIsDeliveredAtOnceAndUnknownChangesNothing)
{
    DeviceFixture f;
    // A reading of yes at start is delivered synchronously inside start(), before any time has
    // passed.
    f.sensor.reading = SensorReading::yes;
    f.start();
    EXPECT_EQ(f.delivered, std::vector<bool>{true});
    // An unknown reading is not taken as false. The last delivered state stands and the monitor
    // stays active.
    f.sensor.set(SensorReading::unknown);
    f.runtime.advance(30);
    EXPECT_EQ(f.delivered, std::vector<bool>{true});
    EXPECT_TRUE(f.monitor.isActive());
}

TEST(DeviceMonitor, HintsProbeAtOnceAndStopEndsDeliveries)
{
    DeviceFixture f;
    // Hints keep the fake's default here. The delivery right after set(), with no clock advance,
    // shows that a change hint triggers a probe at once.
    f.start();
    f.runtime.advance(1);
    f.sensor.set(true);
    EXPECT_EQ(f.delivered, std::vector<bool>{true}) << "an event is not left waiting for the poll";
    f.monitor.stopMonitoring();
    // The probe count is captured after the stop. Since it does not move across 30 units, neither
    // a poll nor a hint survives stopMonitoring, and the zero pending jobs show that nothing is
    // left scheduled.
    const int probes = f.sensor.probes;
    f.sensor.set(false);
    f.runtime.advance(30);
    EXPECT_EQ(f.sensor.probes, probes);
    EXPECT_EQ(f.delivered, std::vector<bool>{true});
    EXPECT_EQ(f.runtime.pendingJobCount(), 0u);

    // A restart begins a fresh history.
    f.sensor.reading = SensorReading::yes;
    // A second true is delivered even though the last delivered value was also true, so the
    // previous state is not compared against after a restart.
    f.start();
    EXPECT_EQ(f.delivered, (std::vector<bool>{true, true}));
}

TEST(CombinedDeviceUsageSensor, InUseWhenAnyPartSaysSoUnknownOnlyWhenNoneCanTell)
{
    // Adds a settable user list to the fake, so that the combined users() merge can be checked.
    struct UsersSensor : FakeDeviceSensor {
        std::vector<DeviceUser> who;
        std::vector<DeviceUser> users() const override { return who; }
    };
    UsersSensor proc;
    UsersSensor pipeWire;
    // Two parts, in this order. backendName() and users() below follow the same order.
    CombinedDeviceUsageSensor camera({&proc, &pipeWire});
    // Rule table: a yes from any part wins, no beats unknown, and unknown results only when every
    // part reads unknown.
    const struct {
        SensorReading proc, pipeWire, combined;
    } cases[] = {
        {SensorReading::no, SensorReading::no, SensorReading::no},
        {SensorReading::no, SensorReading::yes, SensorReading::yes},
        {SensorReading::unknown, SensorReading::yes, SensorReading::yes},
        {SensorReading::yes, SensorReading::unknown, SensorReading::yes},
        {SensorReading::no, SensorReading::unknown, SensorReading::no},
        {SensorReading::unknown, SensorReading::unknown, SensorReading::unknown},
    };
    for (const auto &c : cases) {
        proc.reading = c.proc;
        pipeWire.reading = c.pipeWire;
        EXPECT_EQ(camera.probe(), c.combined) << int(c.proc) << "/" << int(c.pipeWire);
    }
    // Six probes per part over six cases means both parts are probed every time. The combination
    // never stops early after a yes.
    EXPECT_EQ(proc.probes, 6) << "every part is probed, each keeps itself fresh";
    EXPECT_EQ(pipeWire.probes, 6);
    // Part backend names are joined with " + " in part order.
    EXPECT_EQ(camera.backendName(), QStringLiteral("fake + fake"));

    proc.who = {{12, {}}};
    pipeWire.who = {{34, QStringLiteral("chromium")}};
    // Users are concatenated in part order and kept as given, including an entry with an empty
    // name.
    EXPECT_EQ(camera.users(), (std::vector<DeviceUser>{{12, {}}, {34, QStringLiteral("chromium")}}));

    int hints = 0;
    // A hint installed on the combination reaches both parts. Each part's set() fires it once,
    // which gives two.
    camera.setChangeHint([&hints] { ++hints; });
    pipeWire.set(true);
    proc.set(false);
    EXPECT_EQ(hints, 2);
}

TEST(MeetingApps, MatchNativeFlatpakAndSnapCopiesExactly)
{
    // One process identity and the verdict isMeetingApp must give for it.
    struct Case {
        ProcessInfo process;
        bool meetingApp;
    };
    // Matching is exact and case-sensitive in every field. A lower-case executable name matches
    // where its capitalised form does not, and for another entry only the capitalised form
    // matches. Sandboxed copies are recognised from their package identifier alone, whatever the
    // process is called, and that identifier is compared exactly too.
    const Case cases[] = {
        {{1, QStringLiteral("zoom"), QStringLiteral("zoom"), {}, {}, {}, {}}, true},
        {{1, QStringLiteral("Zoom"), QStringLiteral("Zoom"), {}, {}, {}, {}}, false},
        {{1, QStringLiteral("teams-for-linux"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("skypeforlinux"), QStringLiteral("skypeforlinux"), {}, {}, {}, {}}, true},
        {{1, QStringLiteral("Discord"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("vesktop"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("discord"), {}, {}, {}, {}, {}}, false},
        {{1, QStringLiteral("bwrap"), {}, QStringLiteral("us.zoom.Zoom"), {}, {}, {}}, true},
        {{1, QStringLiteral("electron"), {}, QStringLiteral("com.slack.Slack"), {}, {}, {}}, true},
        {{1, QStringLiteral("electron"), {}, QStringLiteral("com.slack.slack"), {}, {}, {}}, false},
        {{1, QStringLiteral("electron"), {}, {}, QStringLiteral("discord"), {}, {}}, true},
        {{1, QStringLiteral("firefox"), QStringLiteral("firefox"), {}, {}, {}, {}}, false},
        {{1, {}, {}, {}, {}, {}, {}}, false},
    };
    // Every row shares pid 1, so the trace carries the name and package fields to tell a failing
    // row apart.
    for (const Case &c : cases) {
        SCOPED_TRACE((c.process.name + QLatin1Char('/') + c.process.flatpakId + QLatin1Char('/') + c.process.snapName)
                         .toStdString());
        EXPECT_EQ(MeetingApps::isMeetingApp(c.process), c.meetingApp);
    }

    // Chat applications are meeting applications of their own kind.
    const std::pair<ProcessInfo, bool> chat[] = {
        {{1, QStringLiteral("slack"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("skypeforlinux"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("Discord"), {}, {}, {}, {}, {}}, true},
        {{1, QStringLiteral("bwrap"), {}, QStringLiteral("com.discordapp.Discord"), {}, {}, {}}, true},
        {{1, QStringLiteral("electron"), {}, {}, QStringLiteral("slack"), {}, {}}, true},
        {{1, QStringLiteral("zoom"), {}, {}, {}, {}, {}}, false},
        {{1, QStringLiteral("bwrap"), {}, QStringLiteral("us.zoom.Zoom"), {}, {}, {}}, false},
        {{1, QStringLiteral("teams-for-linux"), {}, {}, {}, {}, {}}, false},
    };
    // isChatApp is a separate and narrower list. Applications that isMeetingApp accepts as meeting
    // applications proper are rejected here.
    for (const auto &[process, isChat] : chat) {
        SCOPED_TRACE((process.name + QLatin1Char('/') + process.flatpakId).toStdString());
        EXPECT_EQ(MeetingApps::isChatApp(process), isChat);
    }
}

TEST(ProcessMonitor, AnswersUnknownWhenProcessesCannotBeListed)
{
    FakeProcesses processes;
    FakeFullscreen fullscreen;
    ProcessMonitor monitor{processes, fullscreen};
    // A fresh fake with nothing listed reads no.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::no);
    processes.add(QStringLiteral("zoom"));
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::yes);
    processes.list.clear();
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::unknown);
    fullscreen.reading = SensorReading::unknown;
    // An unknown fullscreen reading is passed through unchanged rather than turned into no.
    EXPECT_EQ(monitor.isFrontmostFullscreen(), SensorReading::unknown);
}

TEST(ScreenShareMonitor, RecordersCountOnlyWhileCapturing)
{
    // arguments is the command line, and writtenFileSuffixes holds the suffixes of the files the
    // fake reports the process as writing.
    struct Case {
        const char *name;
        QStringList arguments;
        QStringList writtenFileSuffixes;
        SensorReading sharing;
    };
    // Names are compared exactly, so the upper-case recorder name in the last row does not count.
    // The ffmpeg rows show that a general encoder counts only when its arguments show a
    // screen-capture input; a transcode that writes a video does not count.
    const Case cases[] = {
        // Recording applications: open is not recording; writing a video is.
        {"obs", {}, {}, SensorReading::no},
        {"obs", {}, {"txt", "json"}, SensorReading::no},
        {"obs", {}, {"txt", "mkv"}, SensorReading::yes},
        {"simplescreenrec", {}, {"mp4"}, SensorReading::yes},
        {"simplescreenrec", {}, {}, SensorReading::no},
        {"vokoscreenNG", {}, {"webm"}, SensorReading::yes},
        {"kooha", {}, {}, SensorReading::no},
        {"peek", {}, {"gif"}, SensorReading::yes},
        // Another program writing a video is no screen recorder.
        {"kdenlive", {}, {"mp4"}, SensorReading::no},
        // Command-line recorders capture from start to exit.
        {"wf-recorder", {}, {}, SensorReading::yes},
        {"gpu-screen-reco", {}, {}, SensorReading::yes},
        {"ffmpeg", {"ffmpeg", "-f", "x11grab", "-i", ":0", "out.mkv"}, {}, SensorReading::yes},
        {"ffmpeg", {"ffmpeg", "-i", "in.mp4", "out.webm"}, {"webm"}, SensorReading::no},
        {"OBS", {}, {"mkv"}, SensorReading::no},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.writtenFileSuffixes.join(QLatin1Char(',')).toStdString());
        FakeProcesses processes;
        processes.add(QString::fromUtf8(c.name), c.arguments, c.writtenFileSuffixes);
        // With nullptr as the second argument, every verdict here comes from the process listing
        // alone.
        ScreenShareMonitor monitor{processes, nullptr};
        EXPECT_EQ(monitor.isScreenSharing(), c.sharing);
        // This holds in every row, even when no such process is listed, so the monitor asks for
        // that recorder's written files by name whatever the listing holds.
        EXPECT_TRUE(processes.writtenFileNames.contains(QStringLiteral("obs")))
            << "the recording applications' written files must be asked for";
    }
}

TEST(ProcessMonitor, ChatApplicationsCountOnlyWhileTheyRecord)
{
    FakeProcesses processes;
    FakeFullscreen fullscreen;
    ProcessMonitor monitor{processes, fullscreen};
    std::vector<DeviceUser> users;
    // The callback is called on each question, so changing `users` between calls changes the next
    // answer.
    monitor.setDeviceUsers([&users] { return users; });

    const qint64 slack = processes.add(QStringLiteral("slack"));
    const qint64 browser = processes.add(QStringLiteral("firefox"));
    // The chat application running alone, with no device in use, reads no.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::no) << "open for messages is no meeting";
    users = {{browser, QStringLiteral("firefox")}};
    // A device held by another process does not implicate the chat application.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::no) << "someone else records";
    users.push_back({slack, {}});
    // The chat application's own pid among the device users turns the answer to yes.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::yes) << "a call: slack holds the microphone or camera";

    // A sandboxed copy records under a pid of its own sandbox: the
    // executable's name tells.
    users = {{7, QStringLiteral("Discord")}};
    // Pid 7 is not in the listing. The match comes only from the executable name carried by the
    // device user.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::yes);
    users.clear();
    // With no device users, the answer falls back to no although the chat application is still
    // listed.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::no);

    // Meeting applications proper count whenever they run.
    processes.add(QStringLiteral("zoom"));
    // A meeting application proper counts from the listing alone, without any device users.
    EXPECT_EQ(monitor.isMeetingAppRunning(), SensorReading::yes);

    // Without any source of device users, a chat application never counts.
    FakeProcesses chatOnly;
    chatOnly.add(QStringLiteral("Discord"));
    // setDeviceUsers is never called on this monitor, so it has no way to see who holds a device.
    ProcessMonitor blind{chatOnly, fullscreen};
    EXPECT_EQ(blind.isMeetingAppRunning(), SensorReading::no);
}

} // namespace
