/*
 * Tests for the Linux sensors that look at processes. ProcCameraSensor watches a device directory
 * and finds which processes hold camera nodes open by reading a proc tree. Each test waits for its
 * change hint before probing, and periodic full scans are checked through fullScanCount.
 * ProcProcessTable lists processes with their names, sandbox ids, executable names and written
 * file suffixes, which MeetingApps classifies and ScreenShareMonitor turns into a sharing reading.
 * Time moves only through VirtualRuntime::advance, while real child processes launched through
 * QProcess hold files open.
 */
#include "platform/linux/proc/ProcCameraSensor.h"
#include "platform/linux/proc/ProcProcessTable.h"

#include "PlatformWait.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/MeetingApps.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace stirwell;
using stirwell::test::waitUntil;
using stirwell::test::writeFile;

namespace {

// A device directory with two camera nodes and one that is not a camera.
class CameraFixture : public ::testing::Test {
protected:
    // Declared before dev, so it is constructed first and dev can be computed from its path.
    QTemporaryDir dir;
    QString dev = dir.filePath(QStringLiteral("dev"));
    VirtualRuntime runtime{1'741'356'200};
    // Counts change-hint callbacks; hintArrives compares it with an earlier count.
    int hints = 0;
    // Owned here so TearDown can kill every child. unique_ptr keeps each QProcess at a fixed
    // address while the vector grows, which the reference returned by holdOpen depends on.
    std::vector<std::unique_ptr<QProcess>> children;

    void SetUp() override
    {
        // The nodes are empty regular files; the tests show that the video* names are treated as
        // cameras and "null" is not.
        for (const char *node : {"video0", "video1", "null"})
            writeFile(dev + QLatin1Char('/') + QLatin1String(node), {});
    }
    void TearDown() override
    {
        // Kills and reaps every child, so no 60-second sleep outlives its test.
        for (auto &child : children) {
            child->kill();
            child->waitForFinished(2000);
        }
    }

    // A child process that keeps `node` open.
    QProcess &holdOpen(const QString &node)
    {
        children.push_back(std::make_unique<QProcess>());
        QProcess &child = *children.back();
        // The node path is passed as $0. The shell opens it on descriptor 3 for reading and execs
        // sleep, so the holder keeps the same pid that processId() reports.
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60 3<\"$0\""), node});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a reference.
        EXPECT_TRUE(child.waitForStarted(3000));
        return child;
    }

    // Lets inotify events arrive and the 300 ms quiet period pass.
    bool hintArrives(int before)
    {
        // Each poll moves virtual time on by 100 ms. It returns true once the hint count is above
        // `before`, and false if waitUntil gives up first.
        return waitUntil([&] {
            runtime.advance(0.1);
            return hints > before;
        });
    }
};

TEST_F(CameraFixture, AChildHoldingADeviceOpenIsSeenThroughInotifyAndProc)
{
    ProcCameraSensor sensor(runtime, dev, QStringLiteral("/proc"));
    sensor.setChangeHint([this] { ++hints; });
    EXPECT_EQ(sensor.backendName(), QStringLiteral("inotify+/proc"));
    EXPECT_EQ(sensor.probe(), SensorReading::no);

    // Without events, probes do not scan /proc again.
    const int scans = sensor.fullScanCount();
    for (int i = 0; i < 5; ++i) {
        runtime.advance(3);
        EXPECT_EQ(sensor.probe(), SensorReading::no);
    }
    EXPECT_EQ(sensor.fullScanCount(), scans);

    QProcess &child = holdOpen(dev + QStringLiteral("/video1"));
    ASSERT_TRUE(hintArrives(0)) << "no inotify event for the open";
    EXPECT_EQ(sensor.probe(), SensorReading::yes);
    // Exactly the child's pid, because the shell replaced itself with sleep under the same pid.
    EXPECT_EQ(sensor.holders(), QList<qint64>{child.processId()});

    // Taken before the kill, so that only a hint from the close satisfies the wait.
    const int hintsBefore = hints;
    child.kill();
    child.waitForFinished(2000);
    ASSERT_TRUE(hintArrives(hintsBefore)) << "no inotify event for the close";
    EXPECT_EQ(sensor.probe(), SensorReading::no);

    // Opening a device node that is not a camera means nothing.
    holdOpen(dev + QStringLiteral("/null"));
    // Leaves real time for any inotify event and virtual time for the quiet period; the probe must
    // still say no.
    QThread::msleep(100);
    runtime.advance(1);
    EXPECT_EQ(sensor.probe(), SensorReading::no);
}

TEST_F(CameraFixture, AHotPluggedCameraIsWatched)
{
    ProcCameraSensor sensor(runtime, dev, QStringLiteral("/proc"));
    sensor.setChangeHint([this] { ++hints; });
    EXPECT_EQ(sensor.probe(), SensorReading::no);
    // Creating a file in the watched directory must itself raise a hint, before anything opens it.
    writeFile(dev + QStringLiteral("/video2"), {});
    ASSERT_TRUE(hintArrives(0));
    // Result not checked; it lets the sensor take in the new node between the two hints.
    sensor.probe();
    const int hintsBefore = hints;
    holdOpen(dev + QStringLiteral("/video2"));
    ASSERT_TRUE(hintArrives(hintsBefore));
    EXPECT_EQ(sensor.probe(), SensorReading::yes);
}

TEST_F(CameraFixture, WithoutAnyCameraNodeNothingIsScannedUntilOneIsPlugged)
{
    QTemporaryDir empty;
    ProcCameraSensor sensor(runtime, empty.path(), QStringLiteral("/proc"));
    sensor.setChangeHint([this] { ++hints; });
    EXPECT_EQ(sensor.probe(), SensorReading::no);
    // Advances past the full-scan interval, so a periodic scan would be due; a count of zero shows
    // none runs while there is no camera node.
    runtime.advance(ProcCameraSensor::kFullScanSeconds + 1);
    EXPECT_EQ(sensor.probe(), SensorReading::no);
    EXPECT_EQ(sensor.fullScanCount(), 0);

    writeFile(empty.path() + QStringLiteral("/video0"), {});
    ASSERT_TRUE(hintArrives(0));
    const int hintsBefore = hints;
    holdOpen(empty.path() + QStringLiteral("/video0"));
    ASSERT_TRUE(hintArrives(hintsBefore));
    EXPECT_EQ(sensor.probe(), SensorReading::yes);
    EXPECT_GT(sensor.fullScanCount(), 0);
}

TEST_F(CameraFixture, AProcTreeOfTheTestsOwnDecidesAndSoundDaemonsAreIgnored)
{
    const QString proc = dir.filePath(QStringLiteral("proc"));
    // Builds proc/<pid> by hand: a comm line, an fd directory whose fd/0 links to a terminal, and
    // optionally fd/7 linked to a device. QFile::link makes symlinks, so neither target has to
    // exist.
    auto addProcess = [&](int pid, const char *comm, const QString &device) {
        const QString base = proc + QStringLiteral("/%1").arg(pid);
        writeFile(base + QStringLiteral("/comm"), QByteArray(comm) + '\n');
        QDir().mkpath(base + QStringLiteral("/fd"));
        QFile::link(QStringLiteral("/dev/pts/0"), base + QStringLiteral("/fd/0"));
        if (!device.isEmpty())
            QFile::link(device, base + QStringLiteral("/fd/7"));
    };
    addProcess(4242, "pipewire", dev + QStringLiteral("/video0"));
    addProcess(4343, "zoom", dev + QStringLiteral("/video1"));
    addProcess(4444, "bash", {});
    // A non-numeric entry holding a comm file, which the scan must skip.
    writeFile(proc + QStringLiteral("/self/comm"), "x\n"); // not a process entry

    ProcCameraSensor sensor(runtime, dev, proc);
    EXPECT_EQ(sensor.probe(), SensorReading::yes);
    // Only 4343, even though pipewire also holds video0.
    EXPECT_EQ(sensor.holders(), QList<qint64>{4343});

    // The holder lets go: the cheap re-check sees it without a full scan.
    const int scans = sensor.fullScanCount();
    // Removing the link is invisible to inotify on dev. The probe 3 s later still says no without
    // adding a full scan.
    QFile::remove(proc + QStringLiteral("/4343/fd/7"));
    runtime.advance(3);
    EXPECT_EQ(sensor.probe(), SensorReading::no);
    EXPECT_EQ(sensor.fullScanCount(), scans);

    // A holder that appeared without an event is found by the safety scan.
    QFile::link(dev + QStringLiteral("/video0"), proc + QStringLiteral("/4444/fd/9"));
    // The new holder has no event behind it, so it is not seen until the full-scan interval has
    // passed.
    runtime.advance(3);
    EXPECT_EQ(sensor.probe(), SensorReading::no);
    runtime.advance(ProcCameraSensor::kFullScanSeconds);
    EXPECT_EQ(sensor.probe(), SensorReading::yes);

    ProcCameraSensor unreadable(runtime, dev, dir.filePath(QStringLiteral("missing")));
    // A proc root that cannot be read gives unknown, not no.
    EXPECT_EQ(unreadable.probe(), SensorReading::unknown);
}

TEST(ProcProcessTable, ReadsNamesSandboxIdsAndCommandLines)
{
    QTemporaryDir dir;
    const QString proc = dir.path();
    writeFile(proc + QStringLiteral("/100/comm"), "zoom\n");
    writeFile(proc + QStringLiteral("/101/comm"), "bwrap\n");
    // The flatpak id is taken from the cgroup scope name, without the app- prefix and the trailing
    // number.
    writeFile(proc + QStringLiteral("/101/cgroup"),
              "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.slack.Slack-81234.scope\n");
    writeFile(proc + QStringLiteral("/102/comm"), "electron\n");
    // The snap name is the part between "snap." and the next dot.
    writeFile(proc + QStringLiteral("/102/cgroup"),
              "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
              "snap.discord.discord-2b1d5f0e-2c1e-4d6a-9a57-0c3e2f7b2a10.scope\n");
    writeFile(proc + QStringLiteral("/103/comm"), "ffmpeg\n");
    // The size is given explicitly because the text contains NUL bytes, and construction would
    // otherwise stop at the first one.
    writeFile(proc + QStringLiteral("/103/cmdline"), QByteArray("ffmpeg\0-f\0x11grab\0-i\0:0\0out.mkv\0", 33));
    writeFile(proc + QStringLiteral("/104/comm"), "teams-for-linu\n");
    // executableName comes from the final path component of the exe link's target, not from comm.
    QFile::link(QStringLiteral("/opt/teams-for-linux/teams-for-linux"), proc + QStringLiteral("/104/exe"));

    VirtualRuntime runtime{1'741'356'200};
    ProcProcessTable table(runtime, proc);
    ScreenShareMonitor sharing(table, nullptr);
    const auto &list = table.processes();
    // Five entries, one for each directory 100 to 104.
    ASSERT_EQ(list.size(), 5u);
    QMap<qint64, ProcessInfo> byPid;
    for (const ProcessInfo &p : list)
        byPid.insert(p.pid, p);
    EXPECT_EQ(byPid[101].flatpakId, QStringLiteral("com.slack.Slack"));
    EXPECT_EQ(byPid[102].snapName, QStringLiteral("discord"));
    EXPECT_EQ(byPid[104].executableName, QStringLiteral("teams-for-linux"));
    for (qint64 pid : {100, 101, 102, 104})
        EXPECT_TRUE(MeetingApps::isMeetingApp(byPid[pid])) << pid;
    EXPECT_FALSE(MeetingApps::isMeetingApp(byPid[103]));
    // Of the five, only 103 has a command line, an ffmpeg x11grab capture.
    EXPECT_EQ(sharing.isScreenSharing(), SensorReading::yes);

    // An exec changes the short name; the process is read afresh at the
    // next full reading, a minute after the last.
    writeFile(proc + QStringLiteral("/100/comm"), "bash\n");
    auto zoomRuns = [&] {
        for (const ProcessInfo &p : table.processes())
            if (p.pid == 100)
                return MeetingApps::isMeetingApp(p);
        return false;
    };
    // Five seconds on, the cached comm is still used, so pid 100 still counts as a meeting app.
    runtime.advance(5);
    EXPECT_TRUE(zoomRuns()) << "names are not read again at every listing";
    // After kRereadSeconds the entry is read again and the new name "bash" is seen.
    runtime.advance(ProcProcessTable::kRereadSeconds);
    EXPECT_FALSE(zoomRuns());

    // A new process is read at the next listing.
    writeFile(proc + QStringLiteral("/105/comm"), "zoom\n");
    runtime.advance(5);
    bool seen = false;
    for (const ProcessInfo &p : table.processes())
        seen = seen || (p.pid == 105 && MeetingApps::isMeetingApp(p));
    EXPECT_TRUE(seen);
}

TEST(ProcProcessTable, SeesARealProcessByItsName)
{
    QTemporaryDir dir;
    const QString zoom = dir.filePath(QStringLiteral("zoom"));
    // Linux sets comm from the executable's file name, so this copy of sleep shows up as "zoom".
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), zoom));
    QFile::setPermissions(zoom, QFile::ReadOwner | QFile::ExeOwner);
    VirtualRuntime runtime{1'741'356'200};
    ProcProcessTable table(runtime);
    auto running = [&] {
        runtime.advance(1);
        for (const ProcessInfo &p : table.processes())
            if (MeetingApps::isMeetingApp(p))
                return true;
        return false;
    };
    // Relies on no meeting app running on the test host.
    EXPECT_FALSE(running());
    QProcess app;
    app.start(zoom, {QStringLiteral("60")});
    ASSERT_TRUE(app.waitForStarted(3000));
    EXPECT_TRUE(running());
    app.kill();
    app.waitForFinished(2000);
    EXPECT_FALSE(running());
}

// A recording application counts as screen sharing only while it writes a
// recording: real processes named "obs" (a shell under that name) holding a
// video file open for writing, or only for reading (playing it back).
TEST(ProcProcessTable, ARecorderSharesOnlyWhileItWritesAVideo)
{
    QTemporaryDir dir;
    const QString obs = dir.filePath(QStringLiteral("obs"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), obs));
    QFile::setPermissions(obs, QFile::ReadOwner | QFile::ExeOwner);
    // Upper-case extension; the test expects it reported as "mkv".
    const QString video = dir.filePath(QStringLiteral("Recording 2026-03-07.MKV"));
    writeFile(video, "video");
    VirtualRuntime runtime{1'741'356'200};
    ProcProcessTable table(runtime);
    ScreenShareMonitor sharing(table, nullptr);
    // Empty optional when the pid is not listed, otherwise that process's written file suffixes.
    auto suffixesOf = [&](qint64 pid) {
        runtime.advance(1);
        for (const ProcessInfo &p : table.processes())
            if (p.pid == pid)
                return std::optional<QStringList>(p.writtenFileSuffixes);
        return std::optional<QStringList>();
    };
    // The shell waits on its standard input, which stays open.
    auto start = [&](QProcess &process, const char *redirection) {
        // The video path is $0. "<" opens it for reading and ">>" for appending (writing without
        // truncating). The shell then blocks reading standard input, which QProcess keeps open.
        process.start(obs, {QStringLiteral("-c"), QStringLiteral("exec 3%1\"$0\"; read line").arg(QLatin1String(redirection)), video});
        EXPECT_TRUE(process.waitForStarted(3000));
    };

    QProcess playing;
    start(playing, "<");
    ASSERT_TRUE(waitUntil([&] { return suffixesOf(playing.processId()).has_value(); }));
    // The shell opens the file a moment after it starts.
    QThread::msleep(200);
    // (Files inherited from the test runner may show, a log open for writing.)
    EXPECT_FALSE(suffixesOf(playing.processId()).value_or(QStringList()).contains(QStringLiteral("mkv")));
    // A file open only for reading must not count as recording.
    EXPECT_EQ(sharing.isScreenSharing(), SensorReading::no) << "OBS open is not OBS recording";

    QProcess recording;
    start(recording, ">>");
    EXPECT_TRUE(waitUntil([&] {
        return suffixesOf(recording.processId()).value_or(QStringList()).contains(QStringLiteral("mkv"));
    }));
    EXPECT_EQ(sharing.isScreenSharing(), SensorReading::yes);

    recording.kill();
    recording.waitForFinished(2000);
    // Virtual time must pass after the kill before the listing reflects it.
    runtime.advance(1);
    EXPECT_EQ(sharing.isScreenSharing(), SensorReading::no);
    playing.kill();
    playing.waitForFinished(2000);
}

} // namespace
