/*
 * Appends timer diagnostic events as one compact JSON object per line to a log file under a given
 * directory, gated by a boolean preference. Before each append, a current file that has reached
 * kMaxLogBytes is renamed to the single previous file, replacing any earlier one.
 * TimerDiagnosticEmitter merges its own diagnosticContext with the caller's properties and hands
 * the result to the logger only while it is enabled.
 */
#include "services/observability/TimerDiagnosticsLogger.h"

#include "runtime/Runtime.h"
#include "services/storage/AtomicFile.h"
#include "services/storage/PreferencesStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace stirwell {

TimerDiagnosticsLogger::TimerDiagnosticsLogger(PreferencesStore &preferences, const Runtime &clock,
                                               QString directory)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_directory(std::move(directory))
{
}

bool TimerDiagnosticsLogger::isEnabled() const
{
    return m_preferences.boolValue(kEnabledKey).value_or(false);
}

void TimerDiagnosticsLogger::setEnabled(bool on)
{
    // Enabling stores the flag before logging so that the unforced log passes the check. Disabling
    // writes its record forced and before clearing the flag, so the switch-off is recorded.
    if (on) {
        m_preferences.setBool(kEnabledKey, true);
        log(QStringLiteral("timer_diagnostics.enabled"));
    } else {
        write(QStringLiteral("timer_diagnostics.disabled"), {}, true);
        m_preferences.setBool(kEnabledKey, false);
    }
}

void TimerDiagnosticsLogger::log(const QString &event, const DiagnosticProperties &properties)
{
    write(event, properties, false);
}

void TimerDiagnosticsLogger::clear()
{
    QFile::remove(logFilePath());
    QFile::remove(previousLogFilePath());
    // This record is written only while the log is enabled.
    log(QStringLiteral("timer_diagnostics.cleared"));
}

QString TimerDiagnosticsLogger::logFilePath() const
{
    return m_directory + QStringLiteral("/timer-diagnostics.jsonl");
}

QString TimerDiagnosticsLogger::previousLogFilePath() const
{
    return m_directory + QStringLiteral("/timer-diagnostics.previous.jsonl");
}

void TimerDiagnosticsLogger::write(const QString &event, const DiagnosticProperties &properties, bool forced)
{
    if (!forced && !isEnabled())
        return;
    if (!QDir().mkpath(m_directory))
        return;

    const QString current = logFilePath();
    const QFileInfo info(current);
    // The size is checked before appending, so the current file can pass kMaxLogBytes by up to one
    // line before it rotates.
    if (info.exists() && info.size() >= kMaxLogBytes) {
        QFile::remove(previousLogFilePath());
        QFile::rename(current, previousLogFilePath());
    }

    // Whole seconds in UTC: a clock reading of 12.9 becomes 12.
    const auto seconds = static_cast<qint64>(std::floor(m_clock.now()));
    QJsonObject record{
        {QStringLiteral("timestamp"), QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("event"), event},
    };
    // Properties go in after the two fixed keys, so a property named "event" or "timestamp"
    // replaces that value.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        record.insert(it.key(), it.value());
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    line.append('\n');

    // A line that does not fit (a full disk) is dropped whole; the log goes
    // on with the next line once there is room again.
    (void)appendToFile(current, line);
}

bool TimerDiagnosticEmitter::timerDiagnosticsEnabled() const
{
    // With no logger attached this is false, and logTimerDiagnostic does nothing.
    return m_diagnosticsLogger && m_diagnosticsLogger->isEnabled();
}

void TimerDiagnosticEmitter::logTimerDiagnostic(const QString &event, const DiagnosticProperties &properties) const
{
    // Checked first so that a disabled log costs no context building.
    if (!timerDiagnosticsEnabled())
        return;
    // The caller's properties are inserted last, so they override context entries that have the
    // same key.
    DiagnosticProperties merged = diagnosticContext();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        merged.insert(it.key(), it.value());
    m_diagnosticsLogger->log(event, merged);
}

} // namespace stirwell
