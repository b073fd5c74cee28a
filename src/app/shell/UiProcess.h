#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace stirwell {

// The UI process as the engine runs it: started when a screen must show (or
// shortly before), started again at once when it dies while a screen is
// wanted, and reported unavailable when it cannot start, so that the engine
// can fall back to a notification. It is up once it holds its bus name.
class UiProcess : public QObject {
    Q_OBJECT
public:
    // Restarts in a row after which the UI process counts as unavailable
    // until screens are next wanted anew.
    static constexpr int kMaxRestartsPerMinute = 5;

    UiProcess(QString program, QStringList arguments, const QDBusConnection &bus, QObject *parent = nullptr);
    ~UiProcess() override;

    // Whether a screen is wanted now. Wanting starts the process when it is
    // not running.
    void setWanted(bool wanted);
    [[nodiscard]] bool isWanted() const { return m_wanted; }
    // Starts the process ahead of a screen; it exits by itself if none comes.
    void prestart();
    [[nodiscard]] bool isRunning() const;
    // Holds its bus name: it shows what the engine wants.
    [[nodiscard]] bool isUp() const { return m_up; }
    // Ends the process (the engine shuts down).
    void stop();

signals:
    // Screens are wanted and the UI process could not start, or keeps dying.
    void unavailable();
    // The process is being started; it took its bus name.
    void starting();
    void up();

private:
    void start();
    void finished(int exitCode, QProcess::ExitStatus status);
    void failed();

    QString m_program;
    QStringList m_arguments;
    QDBusConnection m_bus;
    std::unique_ptr<QProcess> m_process;
    QList<QDateTime> m_restarts;
    bool m_wanted = false;
    bool m_up = false;
    // Reported unavailable during the current wish: no more tries until
    // screens are wanted anew.
    bool m_gaveUp = false;
};

} // namespace stirwell
