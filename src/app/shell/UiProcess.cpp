/*
 * Runs the UI as a child process. setWanted and prestart start it, a bus watcher on the UI's
 * service name marks it up, finished() restarts it while it is wanted, and failed() latches
 * m_gaveUp and reports unavailable. Each start makes a new QProcess, and the lambdas compare
 * against m_process so that signals from a replaced process are ignored.
 */
#include "app/shell/UiProcess.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTextStream>

namespace stirwell {

namespace {

const QString kUiServiceName = QStringLiteral("com.stirwell.app.ui");
// How long a stopping UI process may take before it is killed.
constexpr int kStopMilliseconds = 1000;

} // namespace

UiProcess::UiProcess(QString program, QStringList arguments, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_bus(bus)
{
    if (m_bus.isConnected()) {
        auto *watcher = new QDBusServiceWatcher(kUiServiceName, m_bus, QDBusServiceWatcher::WatchForRegistration,
                                                this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            // A registration seen while no child runs does not mark the process up.
            if (!isRunning())
                return;
            m_up = true;
            emit up();
        });
    }
}

UiProcess::~UiProcess() { stop(); }

bool UiProcess::isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

void UiProcess::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (!wanted)
        return;
    // Each new wish clears the give-up latch and the restart history; turning wanted off leaves a
    // running process alone.
    m_gaveUp = false;
    m_restarts.clear();
    if (!isRunning())
        start();
}

void UiProcess::prestart()
{
    // Does nothing once the process has been given up, until setWanted(true) clears that.
    if (!isRunning() && !m_gaveUp)
        start();
}

void UiProcess::start()
{
    if (!m_bus.isConnected()) {
        // Without a session bus the UI process could not reach the engine.
        failed();
        return;
    }
    m_up = false;
    m_process = std::make_unique<QProcess>();
    // Its diagnostics go where the engine's go.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setInputChannelMode(QProcess::ForwardedInputChannel);
    QProcess *process = m_process.get();
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (m_process.get() == process)
            finished(exitCode, status);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (m_process.get() == process && error == QProcess::FailedToStart) {
            QTextStream(stderr) << "stirwell: the screens could not start: " << process->errorString() << '\n';
            failed();
        }
    });
    emit starting();
    m_process->start(m_program, m_arguments);
}

void UiProcess::finished(int exitCode, QProcess::ExitStatus status)
{
    const bool wasUp = m_up;
    m_up = false;
    // Deleting the QProcess from its own signal is not allowed: later.
    if (m_process)
        m_process.release()->deleteLater();
    if (!m_wanted || m_gaveUp)
        return;
    // Exiting before the process took its bus name counts as a failed start and is not retried.
    if (!wasUp) {
        QTextStream(stderr) << "stirwell: the screens could not start (exit status " << exitCode << ")\n";
        failed();
        return;
    }
    // It died (or was killed) while a screen was wanted: back at once, as
    // long as it does not keep dying.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_restarts.append(now);
    // Keeps only restarts within the last 60 seconds; with a limit of 5, the sixth death within a
    // minute gives up.
    while (!m_restarts.isEmpty() && m_restarts.first().secsTo(now) > 60)
        m_restarts.removeFirst();
    if (m_restarts.size() > kMaxRestartsPerMinute) {
        QTextStream(stderr) << "stirwell: the screens keep stopping; giving up until the next break\n";
        failed();
        return;
    }
    // A clean exit is restarted without a message.
    if (status == QProcess::CrashExit || exitCode != 0)
        QTextStream(stderr) << "stirwell: the screens stopped; starting them again\n";
    start();
}

void UiProcess::failed()
{
    if (m_gaveUp)
        return;
    m_gaveUp = true;
    // unavailable is emitted only while a screen is wanted; a failed prestart only sets the latch.
    if (m_wanted)
        emit unavailable();
}

void UiProcess::stop()
{
    if (!isRunning())
        return;
    std::unique_ptr<QProcess> process = std::move(m_process);
    // Disconnected first, so the finish caused by terminate triggers no restart; the process is
    // destroyed at scope end after at most two waits of kStopMilliseconds.
    process->disconnect(this);
    process->terminate();
    if (!process->waitForFinished(kStopMilliseconds)) {
        process->kill();
        process->waitForFinished(kStopMilliseconds);
    }
}

} // namespace stirwell
