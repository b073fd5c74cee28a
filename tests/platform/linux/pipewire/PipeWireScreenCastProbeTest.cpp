/*
 * Starts a private PipeWire daemon from a minimal configuration written into a temporary
 * directory, publishes video nodes through the pipewire_test_node helper, and checks what
 * PipeWireScreenCastProbe and the PipeWireCameraSensor built on it make of the graph. SetUp writes
 * the configuration, points this process's PIPEWIRE_RUNTIME_DIR at the directory and starts the
 * daemon. TearDown stops the nodes, then the daemon, and restores both environment variables.
 * publish returns only after the helper prints its "ready" line, and reads polls the probe until
 * it settles. Tests can stop and restart the daemon to check how the probe loses and regains it.
 */
#include "platform/linux/pipewire/PipeWireCameraSensor.h"
#include "platform/linux/pipewire/PipeWireScreenCastProbe.h"

#include "../meetings/PlatformWait.h"
#include "runtime/virtual/VirtualRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

using namespace stirwell;
using stirwell::test::waitUntil;

namespace {

// The modules a client needs to publish streams and link them; no session
// manager, no devices, no D-Bus.
constexpr const char kDaemonConfig[] = R"(
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            priority.driver = 20000
        }
    }
]
)";

// A private PipeWire daemon in a temporary runtime directory, reached
// through PIPEWIRE_RUNTIME_DIR, and video nodes published by
// pipewire_test_node.
class PipeWireScreenCastProbeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Held through a pointer so startDaemon can replace it with a fresh process when a test
    // restarts the daemon.
    std::unique_ptr<QProcess> daemon;
    // unique_ptr keeps each node's QProcess at a fixed address, so references returned by publish
    // survive later pushes.
    std::vector<std::unique_ptr<QProcess>> nodes;
    // Values before SetUp; null means the variable was unset.
    QByteArray savedRuntimeDir;
    QByteArray savedRemote;
    // Virtual clock for the probe; its retry timing follows this clock, which tests move with
    // advance.
    VirtualRuntime runtime{1'741'356'200};

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pipewire")).isEmpty())
            GTEST_SKIP() << "pipewire is not installed";
        // The configuration file must be on disk before the daemon starts with -c.
        QFile config(dir.filePath(QStringLiteral("daemon.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kDaemonConfig);
        config.close();
        savedRuntimeDir = qgetenv("PIPEWIRE_RUNTIME_DIR");
        savedRemote = qgetenv("PIPEWIRE_REMOTE");
        // This process's own probe then looks for the daemon's socket in the temporary directory;
        // PIPEWIRE_REMOTE is removed so a named remote cannot override the default socket name.
        qputenv("PIPEWIRE_RUNTIME_DIR", QFile::encodeName(dir.path()));
        qunsetenv("PIPEWIRE_REMOTE");
        const QString failure = startDaemon();
        // A daemon that cannot be started skips the test instead of failing it.
        if (!failure.isEmpty())
            GTEST_SKIP() << failure.toStdString();
    }

    void TearDown() override
    {
        // Nodes go before the daemon they are connected to.
        for (auto &node : nodes)
            stop(*node);
        if (daemon)
            stop(*daemon);
        restore("PIPEWIRE_RUNTIME_DIR", savedRuntimeDir);
        restore("PIPEWIRE_REMOTE", savedRemote);
    }

    static void restore(const char *name, const QByteArray &value)
    {
        // Unset rather than set to empty when the variable did not exist before.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    static void stop(QProcess &process)
    {
        // Does nothing for a process a test has already stopped, so tests may stop processes
        // themselves and leave the rest to TearDown.
        if (process.state() == QProcess::NotRunning)
            return;
        // Terminate first, and kill if the process has not exited after three seconds.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Environment for the daemon and the helper nodes: runtime directories inside the temporary
    // directory, no remote or debug override, no session bus and no display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("PIPEWIRE_REMOTE"));
        env.remove(QStringLiteral("PIPEWIRE_DEBUG"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

    // The daemon names its socket after core.name in the configuration, "pipewire-0", inside the
    // runtime directory.
    QString socketPath() const { return dir.filePath(QStringLiteral("pipewire-0")); }

    // Empty on success, else why the daemon is not there.
    QString startDaemon()
    {
        // A socket left by an earlier daemon would satisfy the wait below at once, so it is
        // removed before every start.
        QFile::remove(socketPath());
        daemon = std::make_unique<QProcess>();
        daemon->setProcessEnvironment(environment());
        daemon->setStandardOutputFile(QProcess::nullDevice());
        // Appended, so the log keeps the output of every start in this test.
        daemon->setStandardErrorFile(dir.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
        daemon->start(QStringLiteral("pipewire"), {QStringLiteral("-c"), dir.filePath(QStringLiteral("daemon.conf"))});
        if (!daemon->waitForStarted(3000))
            return QStringLiteral("pipewire did not start: ") + daemon->errorString();
        // Waits for the socket or an early exit; the state check after it tells which one
        // happened.
        if (!waitUntil([&] { return QFileInfo::exists(socketPath()) || daemon->state() == QProcess::NotRunning; }, 5000)
            || daemon->state() == QProcess::NotRunning)
            return QStringLiteral("pipewire did not come up (see daemon.log)");
        // An empty string means the daemon is up.
        return {};
    }

    // Publishes a video node with `properties`; `consumer` names the
    // application that watches it ("" for none). Waits until it is there.
    QProcess &publish(const QStringList &properties, const QString &consumer = QString())
    {
        nodes.push_back(std::make_unique<QProcess>());
        QProcess &node = *nodes.back();
        node.setProcessEnvironment(environment());
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments = properties;
        // The helper takes the consumer as a leading --consume= option, with the node properties
        // after it.
        if (!consumer.isEmpty())
            arguments.prepend(QStringLiteral("--consume=") + consumer);
        node.start(QStringLiteral(PIPEWIRE_TEST_NODE), arguments);
        EXPECT_TRUE(node.waitForStarted(3000));
        // The helper prints a line once its node is published; a helper that exits early ends the
        // wait too.
        EXPECT_TRUE(waitUntil([&] { return node.canReadLine() || node.state() == QProcess::NotRunning; }, 5000));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; the message names the properties of the node that failed.
        EXPECT_TRUE(node.readLine().startsWith("ready")) << properties.join(QLatin1Char(' ')).toStdString();
        return node;
    }

    static bool reads(PipeWireScreenCastProbe &probe, SensorReading expected)
    {
        // Polls screenCastActive() for up to five seconds.
        return waitUntil([&] { return probe.screenCastActive() == expected; }, 5000);
    }
};

// A screencast node with class Video/Source and a portal node name.
const QStringList kWlrCast = {QStringLiteral("media.class=Video/Source"), QStringLiteral("media.name=xdpw-stream-Qx81ab"),
                              QStringLiteral("node.name=xdg-desktop-portal-wlr")};
// A screencast node with no media.class, only its media and node names.
const QStringList kGnomeCast = {QStringLiteral("media.name=meta-screen-cast-src"), QStringLiteral("node.name=gnome-shell")};
// A screencast node identified only by media.name.
const QStringList kKwinCast = {QStringLiteral("media.name=kwin-screencast-DP-1")};
// A V4L2 camera node with the Camera role.
const QStringList kCamera = {QStringLiteral("media.class=Video/Source"), QStringLiteral("device.api=v4l2"),
                             QStringLiteral("node.name=v4l2_input.usb-webcam"), QStringLiteral("media.role=Camera")};

TEST_F(PipeWireScreenCastProbeTest, AWatchedScreencastIsSharingCamerasAndIdleCastsAreNot)
{
    PipeWireScreenCastProbe probe(runtime);
    // ASSERT, since every later check needs the probe connected to the daemon.
    ASSERT_TRUE(reads(probe, SensorReading::no)) << "no answer from the private daemon";

    // Seen before the cast below (the registry announces in order), so once
    // the probe says yes it has judged these too.
    QProcess &camera = publish(kCamera, QStringLiteral("zoom"));
    QProcess &idleCast = publish(kGnomeCast);
    QProcess &cast = publish(kWlrCast, QStringLiteral("chromium"));
    // Only the watched screencast is sharing; the watched camera and the unwatched cast are not.
    EXPECT_TRUE(reads(probe, SensorReading::yes));

    stop(cast);
    EXPECT_TRUE(reads(probe, SensorReading::no));
    // Both other nodes still stream, so the no comes from the cast ending and not from an empty
    // graph.
    EXPECT_EQ(camera.state(), QProcess::Running) << "the camera must still stream for this to show anything";
    EXPECT_EQ(idleCast.state(), QProcess::Running);
    // And it stays so: nothing else in the graph counts.
    QThread::msleep(200);
    EXPECT_EQ(probe.screenCastActive(), SensorReading::no);
}

// A camera node reached through libcamera.
const QStringList kLibcamera = {QStringLiteral("media.class=Video/Source"), QStringLiteral("device.api=libcamera"),
                                QStringLiteral("api.libcamera.path=\\_SB_.PCI0.I2C2.CAM0"),
                                QStringLiteral("node.name=libcamera_input.internal")};

// Cameras reached through PipeWire (libcamera, the camera portal) are seen
// while a client consumes them, with that client's process; screencasts and
// idle cameras are not camera use.
TEST_F(PipeWireScreenCastProbeTest, CamerasUsedThroughPipeWireAreSeenWithTheirUsers)
{
    PipeWireScreenCastProbe probe(runtime);
    // The camera sensor takes its readings from the probe.
    PipeWireCameraSensor sensor(probe);
    int hints = 0;
    sensor.setChangeHint([&hints] { ++hints; });
    // Like reads, but for the camera sensor, and it runs pending Qt events in each round.
    auto cameraReads = [&](SensorReading expected) {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return sensor.probe() == expected;
        }, 5000);
    };
    ASSERT_TRUE(cameraReads(SensorReading::no)) << "no answer from the private daemon";
    // The sensor's backend name is libpipewire, as the probe's is.
    EXPECT_EQ(sensor.backendName(), QStringLiteral("libpipewire"));

    publish(kLibcamera);
    publish(kWlrCast, QStringLiteral("chromium"));
    // Waiting for the cast to read yes ensures the idle camera, published before it, has been seen
    // too.
    ASSERT_TRUE(reads(probe, SensorReading::yes));
    EXPECT_EQ(sensor.probe(), SensorReading::no) << "an idle camera and a screencast are no camera use";
    // Baseline for the hint check below.
    const int hintsBefore = hints;

    QProcess &call = publish(kLibcamera, QStringLiteral("com.example.VideoCall"));
    EXPECT_TRUE(cameraReads(SensorReading::yes));
    EXPECT_GT(hints, hintsBefore) << "a change is hinted by itself";
    // The sensor lists one user, the process consuming the camera.
    const std::vector<DeviceUser> users = sensor.users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().pid, call.processId()) << "the daemon's word for the consumer's process";

    // Ending the only consumer ends camera use and empties the user list.
    stop(call);
    EXPECT_TRUE(cameraReads(SensorReading::no));
    EXPECT_TRUE(sensor.users().empty());

    // A V4L2 camera through PipeWire counts the same.
    publish(kCamera, QStringLiteral("zoom"));
    EXPECT_TRUE(cameraReads(SensorReading::yes));

    stop(*daemon);
    EXPECT_TRUE(cameraReads(SensorReading::unknown)) << "a lost daemon must not read as no camera";
}

TEST_F(PipeWireScreenCastProbeTest, ACastWatchedOnlyByTheDesktopsThumbnailsIsNotSharing)
{
    PipeWireScreenCastProbe probe(runtime);
    ASSERT_TRUE(reads(probe, SensorReading::no));
    // A cast watched only by the desktop shell, as for its thumbnails, does not count.
    publish(kKwinCast, QStringLiteral("plasmashell"));
    // The same kind of cast watched by another application counts.
    QProcess &shared = publish(kGnomeCast, QStringLiteral("firefox"));
    EXPECT_TRUE(reads(probe, SensorReading::yes));
    stop(shared);
    // Stopping that watcher leaves only the shell's, which reads no again.
    EXPECT_TRUE(reads(probe, SensorReading::no));
}

TEST_F(PipeWireScreenCastProbeTest, UnknownWhileNoDaemonRunsAndBackAfterThirtySeconds)
{
    PipeWireScreenCastProbe probe(runtime);
    ASSERT_TRUE(reads(probe, SensorReading::no));
    publish(kWlrCast, QStringLiteral("zoom"));
    // ASSERT, so the unknown below follows a reading of yes.
    ASSERT_TRUE(reads(probe, SensorReading::yes));

    stop(*daemon);
    EXPECT_TRUE(reads(probe, SensorReading::unknown)) << "a lost daemon must not read as no sharing";

    // The probe never starts a daemon of its own.
    runtime.advance(31);
    EXPECT_EQ(probe.screenCastActive(), SensorReading::unknown);
    // The socket is still absent, so the probe did not start a daemon of its own.
    EXPECT_FALSE(QFileInfo::exists(socketPath()));

    const QString failure = startDaemon();
    if (!failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();
    // Retried at most every 30 seconds.
    runtime.advance(10);
    // Real time for a connection to happen, had the probe tried one.
    QThread::msleep(200);
    EXPECT_EQ(probe.screenCastActive(), SensorReading::unknown);
    // 10 plus 21 makes 31 seconds since the last attempt, so the probe reconnects. The new daemon
    // has none of the old nodes, so the reading is no.
    runtime.advance(21);
    EXPECT_TRUE(reads(probe, SensorReading::no));
}

TEST_F(PipeWireScreenCastProbeTest, UnknownWhenNoDaemonIsReachableAtStart)
{
    // The daemon is stopped before the probe is built, so its first attempt finds nothing.
    stop(*daemon);
    PipeWireScreenCastProbe probe(runtime);
    EXPECT_EQ(probe.screenCastActive(), SensorReading::unknown);
    QThread::msleep(100);
    // Still unknown after real time passes with the virtual clock unmoved.
    EXPECT_EQ(probe.screenCastActive(), SensorReading::unknown);
    // The backend name does not depend on a connection.
    EXPECT_EQ(probe.backendName(), QStringLiteral("libpipewire"));
}

} // namespace
