/*
 * Runs a private PulseAudio daemon in a temporary directory and checks what PulseMicSensor reports
 * about the default source, both alone and as the device-user feed of a ProcessMonitor. SetUp
 * starts the daemon, points this process's PULSE_SERVER at its socket and makes "mic" the default
 * source. Recorder processes started later inherit that variable, so the sensor, pactl and every
 * client reach the same server. Tests start recorders through startClient and poll the sensor
 * through reads. TearDown kills the recorders before the daemon and puts PULSE_SERVER back; any
 * failure inside SetUp skips the test rather than failing it.
 */
#include "platform/linux/proc/ProcProcessTable.h"
#include "platform/linux/pulse/PulseMicSensor.h"

#include "PlatformWait.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/FullscreenProbe.h"
#include "services/meetings/ProcessMonitor.h"

#include <QDir>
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

// A private PulseAudio with a null sink "spk" and two null sources, "mic"
// (the default) and "other", reached through PULSE_SERVER.
class PulseMicSensorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QProcess server;
    // Each recorder is held through a unique_ptr, so the QProcess reference that startClient hands
    // out stays valid when later pushes grow the vector.
    std::vector<std::unique_ptr<QProcess>> clients;
    // PULSE_SERVER as it was before SetUp; a null value stands for an unset variable, which
    // TearDown tells apart from an empty one.
    QByteArray savedServer;
    // Virtual clock given to the sensors; tests move it only through advance.
    VirtualRuntime runtime{1'741'356'200};
    // Counts calls of the sensor's change hint in the first test.
    int hints = 0;

    void SetUp() override
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        // parec also serves as a recorder in the tests, so without it the suite skips instead of
        // failing.
        if (pulseaudio.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
            GTEST_SKIP() << "pulseaudio or parec is not installed";
        const QString socket = dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and both runtime variables point into the temporary directory, so the daemon keeps
        // its state files and socket there instead of in the user's directories.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        // Off the session bus: servers of tests running side by side would
        // otherwise compete for the bus name "org.PulseAudio1".
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.setStandardOutputFile(QProcess::nullDevice());
        // -n skips the default startup script, so only the -L modules below load: the native
        // protocol on the private socket with anonymous access, the null sink and the two null
        // sources. --exit-idle-time=-1 and --disallow-exit keep the daemon up while no client is
        // connected.
        server.start(pulseaudio,
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                      QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
                      QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=spk"),
                      QStringLiteral("-L"), QStringLiteral("module-null-source source_name=mic"),
                      QStringLiteral("-L"), QStringLiteral("module-null-source source_name=other")});
        // waitForStarted only says the program was launched; readiness is judged below by the
        // socket file.
        if (!server.waitForStarted(3000))
            GTEST_SKIP() << "pulseaudio did not start: " << server.errorString().toStdString();
        savedServer = qgetenv("PULSE_SERVER");
        // Set in this process so that the sensor and the clients started later, which inherit the
        // environment, connect to the private server.
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
        // Waits for the socket or for an early exit; the second check after the wait tells a
        // daemon that died from one that came up.
        if (!waitUntil([&] { return QFileInfo::exists(socket) || server.state() == QProcess::NotRunning; }, 5000)
            || server.state() == QProcess::NotRunning)
            GTEST_SKIP() << "pulseaudio did not come up";
        // Also proves that pactl reaches the private server, which sourceOutputCount relies on.
        if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")}) != 0)
            GTEST_SKIP() << "pactl cannot reach the private server";
    }

    void TearDown() override
    {
        // Recorders go first, while the daemon they are connected to still runs.
        for (auto &client : clients) {
            client->kill();
            client->waitForFinished(2000);
        }
        if (server.state() != QProcess::NotRunning) {
            // A polite stop first, with kill as the fallback after three seconds.
            server.terminate();
            if (!server.waitForFinished(3000)) {
                server.kill();
                server.waitForFinished(2000);
            }
        }
        if (savedServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", savedServer);
    }

    QProcess &startClient(const QString &program, const QStringList &arguments)
    {
        clients.push_back(std::make_unique<QProcess>());
        QProcess &client = *clients.back();
        // parec writes the recorded audio to standard output; the null device keeps it from piling
        // up in the QProcess buffer.
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(program, arguments);
        // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(client.waitForStarted(3000));
        return client;
    }

    static int sourceOutputCount()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
        pactl.waitForFinished(3000);
        // Gives one line per recording stream of `pactl list short source-outputs`; a pactl that
        // fails or runs out of time prints nothing and counts as 0.
        return static_cast<int>(pactl.readAllStandardOutput().count('\n'));
    }

    // Waits for the sensor to settle on `expected`.
    static bool reads(PulseMicSensor &sensor, SensorReading expected)
    {
        // Polls probe() for up to five seconds and returns false if it never equals expected.
        return waitUntil([&] { return sensor.probe() == expected; }, 5000);
    }
};

TEST_F(PulseMicSensorTest, ARunningRecorderOnTheDefaultSourceIsUseOthersAreNot)
{
    PulseMicSensor sensor(runtime);
    sensor.setChangeHint([this] { ++hints; });
    // ASSERT stops the test here, since every later check depends on the sensor reaching the
    // server.
    ASSERT_TRUE(reads(sensor, SensorReading::no)) << "no answer from the private server";
    // Baseline, so the later check counts only hints caused by the new recorder.
    const int hintsAtRest = hints;

    // Recording another source, and a recorder that is corked: not in use.
    startClient(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("other")});
    startClient(QStringLiteral(PULSE_TEST_RECORDER), {QStringLiteral("mic"), QStringLiteral("corked")});
    // Both streams must exist before the check below, or "no" could just mean they had not
    // connected yet.
    ASSERT_TRUE(waitUntil([] { return sourceOutputCount() == 2; }));
    // Gives the sensor real time and an event loop pass to take in the server's notices about the
    // two streams, so a stream counted wrongly would show up in the probe below.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(sensor.probe(), SensorReading::no);

    // parec on the default source: in use, and the sensor says so by itself.
    QProcess &recorder = startClient(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("mic")});
    // The hint must arrive without anyone calling probe(), which shows that the sensor notices the
    // new stream on its own.
    EXPECT_TRUE(waitUntil([&] { return hints > hintsAtRest; })) << "no change hint";
    EXPECT_TRUE(reads(sensor, SensorReading::yes));

    // Removing the only running recorder on "mic" must bring the reading back to no.
    recorder.kill();
    recorder.waitForFinished(2000);
    EXPECT_TRUE(reads(sensor, SensorReading::no));
}

// Fullscreen probe that always answers no, so in the monitor test only the sensor's device users
// can make a meeting.
class NoFullscreen : public FullscreenProbe {
public:
    SensorReading frontmostFullscreen() override { return SensorReading::no; }
    QString backendName() const override { return QStringLiteral("none"); }
};

// A chat application (a recorder copied under Slack's process name) counts as
// a meeting application only while it records from the microphone, as the
// application wires it: real processes from /proc, recorders from the sound
// server.
TEST_F(PulseMicSensorTest, AChatApplicationCountsOnlyWhileItRecords)
{
    const QString slack = dir.filePath(QStringLiteral("slack"));
    // The copy runs the same recorder, but its process is named after the copied file, which is
    // the name the process table and the sensor's user list report.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PULSE_TEST_RECORDER), slack));
    // Owner read and execute only, enough for QProcess to run the copy.
    QFile::setPermissions(slack, QFile::ReadOwner | QFile::ExeOwner);
    PulseMicSensor sensor(runtime);
    ProcProcessTable table(runtime);
    NoFullscreen fullscreen;
    ProcessMonitor monitor(table, fullscreen);
    // The monitor asks the sensor for the processes recording from the default source.
    monitor.setDeviceUsers([&sensor] { return sensor.users(); });
    // Each call moves the virtual clock on by one second before asking the monitor.
    auto meetingApp = [&] {
        runtime.advance(1); // a fresh process listing
        return monitor.isMeetingAppRunning();
    };
    ASSERT_TRUE(reads(sensor, SensorReading::no)) << "no answer from the private server";

    // Open, with a stream that records nothing (corked): no meeting.
    QProcess &idle = startClient(slack, {QStringLiteral("mic"), QStringLiteral("corked")});
    ASSERT_TRUE(waitUntil([] { return sourceOutputCount() == 1; }));
    EXPECT_EQ(meetingApp(), SensorReading::no);
    // A corked stream is not a user, even though it exists on the default source.
    EXPECT_TRUE(sensor.users().empty());

    // Someone else records: still no meeting for Slack.
    QProcess &other = startClient(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("mic")});
    ASSERT_TRUE(reads(sensor, SensorReading::yes));
    // The recorder is parec, not the chat application, so the microphone being in use is still no
    // meeting.
    EXPECT_EQ(meetingApp(), SensorReading::no);

    // Slack records: a call.
    other.kill();
    other.waitForFinished(2000);
    // Back to no first, so the yes below can only come from the chat application's own recording.
    ASSERT_TRUE(reads(sensor, SensorReading::no));
    QProcess &call = startClient(slack, {QStringLiteral("mic")});
    ASSERT_TRUE(reads(sensor, SensorReading::yes));
    // Waits separately, as the user list need not be filled at the moment the reading turns yes.
    ASSERT_TRUE(waitUntil([&] { return !sensor.users().empty(); }));
    // The pid is that of the recording process, and the name comes from the copied file's name.
    EXPECT_EQ(sensor.users().front(), (DeviceUser{call.processId(), QStringLiteral("slack")}));
    EXPECT_EQ(meetingApp(), SensorReading::yes);

    call.kill();
    call.waitForFinished(2000);
    ASSERT_TRUE(reads(sensor, SensorReading::no));
    EXPECT_EQ(meetingApp(), SensorReading::no);
    // The idle copy still runs, so the final no is due to the recording ending, not to the
    // application closing.
    EXPECT_EQ(idle.state(), QProcess::Running) << "Slack is still open";
}

TEST_F(PulseMicSensorTest, TheDefaultSourceDecides)
{
    PulseMicSensor sensor(runtime);
    startClient(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("other")});
    ASSERT_TRUE(reads(sensor, SensorReading::no));
    // Same stream, new default source: recording from "other" now counts without any new client.
    ASSERT_EQ(QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("other")}), 0);
    EXPECT_TRUE(reads(sensor, SensorReading::yes));
}

TEST_F(PulseMicSensorTest, ALostServerReadsUnknown)
{
    PulseMicSensor sensor(runtime);
    ASSERT_TRUE(reads(sensor, SensorReading::no));
    // With the server gone the sensor must answer unknown, not no.
    server.terminate();
    server.waitForFinished(3000);
    EXPECT_TRUE(reads(sensor, SensorReading::unknown));
}

TEST(PulseMicSensorWithoutServer, IsUnknownAndStartsNoServer)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points at a socket path inside a fresh temporary directory, where nothing listens.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("absent"))));
    VirtualRuntime runtime{1'741'356'200};
    {
        PulseMicSensor sensor(runtime);
        // Time and an event loop pass for the first connection attempt to fail.
        QThread::msleep(100);
        QCoreApplication::processEvents();
        EXPECT_EQ(sensor.probe(), SensorReading::unknown);
        // Moves the virtual clock on by 31 seconds before probing again; with still nothing
        // listening, the reading stays unknown.
        runtime.advance(31);
        EXPECT_EQ(sensor.probe(), SensorReading::unknown); // tries again, quietly
    }
    // The sensor has already been destroyed at the closing brace above, before the variable is
    // restored.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

} // namespace
