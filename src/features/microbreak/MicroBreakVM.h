#pragma once

#include "runtime/Job.h"
#include "services/habits/Exercise.h"
#include "services/habits/ExerciseProvider.h"
#include "services/observability/AnalyticsProperty.h"
#include "services/observability/TimerDiagnosticsLogger.h"

#include <QObject>
#include <QString>

#include <optional>

namespace stirwell {

class AnalyticsSink;
class Runtime;

// The eye-break cadence, 20-20-20: every `intervalMinutes` (20 by default)
// a nudge asks the user for 20 seconds to look at something far away; it
// ends when the user presses Done (`acknowledge("manual")`), dismisses it,
// or its 20 one-second ticks run out (`acknowledge("timer")`). The next
// interval is measured from the end of a nudge, or from the last start,
// resume or effective configure.
//
// It knows nothing of the break engine, meetings or quiet hours: the
// application pauses and resumes it around main breaks, pauses, quiet hours,
// sleep and screen lock, and decides how each nudge is presented. Nothing is
// persisted; the count and the countdown start afresh at every launch.
//
// Both countdowns are jobs on the runtime, held in fields: replacing or
// cancelling one guarantees it never runs again, and after every wait they
// check `isPaused` before acting, so a pause is honoured even by a step that
// was already due. Each step is reported as an analytics event and as a
// "micro_break.*" timer diagnostic over `diagnosticContext()`.
class MicroBreakVM : public QObject, public TimerDiagnosticEmitter {
    Q_OBJECT
    Q_PROPERTY(bool isNudging READ isNudging NOTIFY isNudgingChanged)
    Q_PROPERTY(double timeRemaining READ timeRemaining NOTIFY timeRemainingChanged)
    Q_PROPERTY(int microBreaksCompleted READ microBreaksCompleted NOTIFY microBreaksCompletedChanged)
    Q_PROPERTY(int intervalMinutes READ intervalMinutes NOTIFY configurationChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY configurationChanged)
    // The current (or last) exercise's instruction, or the plain 20-20-20
    // advice when there is none.
    Q_PROPERTY(QString instruction READ instruction NOTIFY currentExerciseChanged)
    Q_PROPERTY(QString exerciseName READ exerciseName NOTIFY currentExerciseChanged)
    // How much of the nudge has passed, 0 ... 1.
    Q_PROPERTY(double progress READ progress NOTIFY timeRemainingChanged)

public:
    // A nudge's length: what `timeRemaining` starts at, its number of
    // one-second ticks, and the duration reported.
    static constexpr double kNudgeSeconds = 20;
    static constexpr int kDefaultIntervalMinutes = 20;
    static inline const QString kDefaultInstruction = QStringLiteral("Look at something 20 feet away");
    static inline const QString kManualSource = QStringLiteral("manual");
    static inline const QString kTimerSource = QStringLiteral("timer");

    // `exerciseProvider` supplies the eye exercise of each nudge. The runtime
    // and the sink must outlive the view model; `diagnostics` may be null
    // (nothing is logged then).
    MicroBreakVM(Runtime &runtime, ExerciseProvider exerciseProvider, AnalyticsSink &observability,
                 TimerDiagnosticsLogger *diagnostics, QObject *parent = nullptr);
    ~MicroBreakVM() override;

    [[nodiscard]] bool isNudging() const { return m_isNudging; }
    [[nodiscard]] double timeRemaining() const { return m_timeRemaining; }
    [[nodiscard]] int microBreaksCompleted() const { return m_microBreaksCompleted; }
    [[nodiscard]] int intervalMinutes() const { return m_intervalMinutes; }
    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    [[nodiscard]] bool isPaused() const { return m_isPaused; }
    [[nodiscard]] bool hasStarted() const { return m_hasStarted; }
    [[nodiscard]] const std::optional<Exercise> &currentExercise() const { return m_currentExercise; }
    [[nodiscard]] QString instruction() const;
    [[nodiscard]] QString exerciseName() const;
    [[nodiscard]] double progress() const { return nudgeProgress(m_timeRemaining); }
    // Whether an interval countdown is under way.
    [[nodiscard]] bool isCounting() const { return m_countdownTask.isActive(); }

    // 1 - timeRemaining / 20, clamped to 0 ... 1.
    [[nodiscard]] static double nudgeProgress(double timeRemaining);

    // Begins the cadence (again, when called twice): the first nudge comes
    // one interval from now.
    void start();
    // From the application: a pause ends a running nudge without reporting
    // it; a resume always starts a fresh interval (when started and enabled).
    void pause();
    void resume();
    // The settings: an interval below 2 becomes 1 minute. Changed values
    // restart the countdown (when started and not paused); switching off
    // ends a running nudge silently and keeps `hasStarted`, so switching on
    // again resumes the cadence.
    void configure(bool enabled, int intervalMinutes);
    // Ends the running nudge as done; `source` is "manual" (the Done button)
    // or "timer" (the nudge ran out). The callers check `isNudging` first.
    void acknowledge(const QString &source);
    // Ends the running nudge as dismissed; the completed count is unchanged.
    void dismiss();

    [[nodiscard]] DiagnosticProperties diagnosticContext() const override;
    // The properties of every analytics event, `extra` on top.
    [[nodiscard]] AnalyticsProperties microBreakProperties(const AnalyticsProperties &extra = {}) const;

signals:
    void isNudgingChanged(bool nudging);
    void timeRemainingChanged();
    void microBreaksCompletedChanged();
    void configurationChanged();
    void currentExerciseChanged();
    // A nudge ended as done ("manual" or "timer") or as dismissed, after it
    // was reported. A nudge that a pause or switching off ends is neither.
    void acknowledged(const QString &source);
    void dismissed();

private:
    void scheduleNext();
    void triggerNudge();
    void setNudging(bool nudging);
    void setTimeRemaining(double seconds);
    void stopJobs();

    Runtime &m_runtime;
    ExerciseProvider m_exerciseProvider;
    AnalyticsSink &m_observability;
    bool m_isNudging = false;
    double m_timeRemaining = kNudgeSeconds;
    int m_microBreaksCompleted = 0;
    int m_intervalMinutes = kDefaultIntervalMinutes;
    bool m_isEnabled = true;
    std::optional<Exercise> m_currentExercise;
    bool m_isPaused = false;
    bool m_hasStarted = false;
    // Declared last: destroyed first, so no step runs against a view model
    // that is half gone.
    Job m_countdownTask;
    Job m_nudgeTask;
};

} // namespace stirwell
