/*
 * Implements the break overlay's view model, plus the mapping from scheduler states to overlay
 * screens. prepareSession copies the break engine's figures for one break and starts the skip-wait
 * countdown; beginBreakSession then starts the exercise rotation. Both timed steps are Job fields
 * scheduled on the runtime, and cleanup cancels them. Every state change is announced through the
 * single `changed` signal. The static helpers turn exercises into maps for the UI, checking
 * animation files on disk.
 */
#include "features/overlay/OverlayVM.h"

#include "models/StreakMilestone.h"
#include "runtime/Runtime.h"
#include "features/overlay/OverlayEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace stirwell {

namespace {

// A category's animation must be a real file, not a placeholder.
constexpr qint64 kMinimumCategoryAnimationBytes = 10000;

// True only when the file opens and its contents parse as a JSON object; a parse error or a
// top-level array counts as no animation.
bool loadsAsAnimation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject();
}

// Exact match against each milestone's day count, so only the day a milestone is reached counts,
// not the days after it.
bool isMilestoneDay(int streakDays)
{
    for (StreakMilestone milestone : kAllStreakMilestones)
        if (days(milestone) == streakDays)
            return true;
    return false;
}

} // namespace

OverlayScreen overlayScreenFor(BreakState state)
{
    // A hard block shares the break screen. Counting, due and paused show nothing.
    switch (state) {
    case BreakState::nudge: return OverlayScreen::nudge;
    case BreakState::softBlock:
    case BreakState::firmBlock: return OverlayScreen::block;
    case BreakState::hardBlock:
    case BreakState::breakActive: return OverlayScreen::breakActive;
    case BreakState::completed: return OverlayScreen::completion;
    case BreakState::counting:
    case BreakState::due:
    case BreakState::paused: return OverlayScreen::none;
    }
    // Reached only for a value outside the listed enumerators.
    return OverlayScreen::none;
}

QString overlayScreenName(OverlayScreen screen)
{
    switch (screen) {
    case OverlayScreen::none: return QStringLiteral("none");
    case OverlayScreen::nudge: return QStringLiteral("nudge");
    case OverlayScreen::block: return QStringLiteral("block");
    case OverlayScreen::breakActive: return QStringLiteral("breakActive");
    case OverlayScreen::completion: return QStringLiteral("completion");
    }
    return {};
}

OverlayVM::OverlayVM(Runtime &runtime, ExerciseProvider exerciseProvider, RandomSource random,
                     QString animationDirectory, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_exerciseProvider(std::move(exerciseProvider))
    , m_random(std::move(random))
    , m_animationDirectory(std::move(animationDirectory))
{
}

OverlayVM::~OverlayVM() = default;

// Resets all per-session state so a reused panel carries nothing over from the previous break.
void OverlayVM::prepareSession(int duration, OverlayEngine &engine)
{
    m_breakType = engine.breakType();
    m_exercises = m_exerciseProvider.buildSession(m_breakType, duration);
    m_currentExerciseIndex = 0;
    m_breakTimeRemaining = duration;
    m_typingInput.clear();
    m_skipValidationError = false;
    m_showSkipControls = false;
    m_breakSessionStarted = false;
    m_skipTier = engine.skipTier();
    m_canSkip = engine.canSkip();
    m_canSnooze = engine.canSnooze();
    m_snoozesRemaining = engine.snoozesRemaining();
    m_streakDays = engine.streakDays();
    // The break about to run is the next one today, e.g. 3 completed gives session #4.
    m_sessionNumber = engine.completedToday() + 1;
    m_typingChallenge = engine.typingChallenge();
    // Emitted before the countdown starts so the UI sees the fresh figures even when no wait job
    // is created.
    emit changed();
    startSkipWaitCountdown();
}

void OverlayVM::startSkipWaitCountdown()
{
    // Without skip permission the controls stay hidden and no countdown job is scheduled.
    if (!m_canSkip) {
        m_showSkipControls = false;
        emit changed();
        return;
    }
    m_skipWaitRemaining = waitSeconds(m_skipTier);
    m_showSkipControls = false;
    m_waitCountdownTask.cancel();
    // A tier whose wait is below one second shows the controls at once, with no job.
    if (m_skipWaitRemaining < 1) {
        m_showSkipControls = true;
        emit changed();
        return;
    }
    emit changed();
    // Each one-second tick decrements the wait, and the callback's return tells repeatWhile
    // whether another tick is needed. With a wait of 3, the ticks give 2, 1, 0; at 0 the controls
    // appear and the repetition stops.
    m_waitCountdownTask = m_runtime.repeatWhile(1, [this] {
        --m_skipWaitRemaining;
        if (m_skipWaitRemaining < 1)
            m_showSkipControls = true;
        emit changed();
        return m_skipWaitRemaining >= 1;
    });
}

void OverlayVM::beginBreakSession()
{
    // Guarded so that repeated calls from the UI do not restart the rotation or reset the index
    // mid-break.
    if (m_breakSessionStarted)
        return;
    m_breakSessionStarted = true;
    m_currentExerciseIndex = 0;
    emit changed();
    startExerciseRotation();
}

void OverlayVM::startExerciseRotation()
{
    // Cancelling first means a jump from goToExercise replaces the pending step instead of running
    // alongside it.
    m_exerciseRotationTask.cancel();
    scheduleRotationStep();
}

void OverlayVM::scheduleRotationStep()
{
    // An empty session or an out-of-range index schedules nothing.
    if (m_currentExerciseIndex < 0 || m_currentExerciseIndex >= m_exercises.size())
        return;
    const double seconds = m_exercises[m_currentExerciseIndex].duration;
    // Each exercise stays up for its own duration. With durations 30, 45 and 60, the second
    // appears after 30 s, the third 45 s later, and the third remains.
    m_exerciseRotationTask = m_runtime.after(seconds, [this] {
        if (m_currentExerciseIndex + 1 >= m_exercises.size())
            return; // the last exercise stays until the break ends
        ++m_currentExerciseIndex;
        emit changed();
        scheduleRotationStep();
    });
}

void OverlayVM::goToExercise(int index)
{
    if (index < 0 || index >= m_exercises.size())
        return;
    m_currentExerciseIndex = index;
    emit changed();
    startExerciseRotation();
}

bool OverlayVM::attemptSkip(OverlayEngine &engine)
{
    // At tier 1 an empty phrase is sent, so anything typed is not passed on.
    const OverlayEngine::SkipOutcome outcome =
        engine.skip(m_skipTier == SkipTier::tier1 ? QString() : m_typingInput);
    // Only a wrong phrase sets the error flag; a refusal or a successful skip clears it.
    m_skipValidationError = outcome == OverlayEngine::SkipOutcome::wrongPhrase;
    emit changed();
    return outcome == OverlayEngine::SkipOutcome::skipped;
}

QString OverlayVM::getCompletionMessage() const
{
    const QStringList lines{
        QStringLiteral("You are someone who moves."),
        QStringLiteral("Your body thanks you."),
        QStringLiteral("Movement is medicine."),
        QStringLiteral("That's %1 sessions today.").arg(m_sessionNumber),
        QStringLiteral("Consistency compounds."),
        QStringLiteral("Your future self is grateful."),
    };
    // Without a random source the first line is used. `value` falls back to the first line if the
    // source returns an index outside the list.
    const int pick = m_random ? m_random(static_cast<int>(lines.size())) : 0;
    // E.g. session 4 gives "<break label> #4 complete" followed by the picked line on a second
    // line.
    return QStringLiteral("%1 #%2 complete\n%3")
        .arg(label(m_breakType))
        .arg(m_sessionNumber)
        .arg(lines.value(pick, lines.first()));
}

void OverlayVM::cleanup()
{
    // Both jobs are cancelled; the other fields keep their values until the next prepareSession.
    m_waitCountdownTask.cancel();
    m_exerciseRotationTask.cancel();
}

QString OverlayVM::formatTime(double seconds)
{
    // Non-finite, zero and negative inputs become 0, and fractions are truncated: 125.7 gives
    // "2:05".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QVariantList OverlayVM::exerciseList() const
{
    QVariantList list;
    for (const Exercise &exercise : m_exercises)
        list.append(describe(exercise, m_animationDirectory));
    return list;
}

std::optional<Exercise> OverlayVM::currentExercise() const
{
    if (m_currentExerciseIndex < 0 || m_currentExerciseIndex >= m_exercises.size())
        return std::nullopt;
    return m_exercises[m_currentExerciseIndex];
}

QVariantMap OverlayVM::currentExerciseMap() const
{
    const auto exercise = currentExercise();
    return exercise ? describe(*exercise, m_animationDirectory) : QVariantMap{};
}

void OverlayVM::setTypingInput(const QString &text)
{
    if (text == m_typingInput)
        return;
    m_typingInput = text;
    emit changed();
}

QString OverlayVM::milestoneText() const
{
    if (!isMilestoneDay(m_streakDays))
        return {};
    // The milestone for the streak is looked up only after confirming today is exactly a milestone
    // day.
    const auto milestone = streakMilestoneForStreak(m_streakDays);
    return milestone ? label(*milestone) + QStringLiteral(" streak!") : QString();
}

QString OverlayVM::milestoneIcon() const
{
    if (!isMilestoneDay(m_streakDays))
        return {};
    // Same exact-day check as milestoneText, so the icon and the text appear together.
    const auto milestone = streakMilestoneForStreak(m_streakDays);
    return milestone ? menubarIcon(*milestone) : QString();
}

QVariantMap OverlayVM::describe(const Exercise &exercise, const QString &animationDirectory)
{
    QVariantMap map;
    map.insert(QStringLiteral("name"), exercise.name);
    map.insert(QStringLiteral("instruction"), exercise.instruction);
    map.insert(QStringLiteral("duration"), exercise.duration);
    // The duration is rendered with an "s" suffix, e.g. 30 becomes "30s".
    map.insert(QStringLiteral("durationText"), QStringLiteral("%1s").arg(exercise.duration));
    map.insert(QStringLiteral("category"), rawValue(exercise.category));
    map.insert(QStringLiteral("icon"), categoryIcon(exercise.category));
    map.insert(QStringLiteral("color"), categoryColor(exercise.category));
    const auto animation = resolveAnimation(exercise, animationDirectory);
    // An empty string tells the UI to fall back to the category icon and colour.
    map.insert(QStringLiteral("animation"), animation.value_or(QString()));
    return map;
}

std::optional<QString> OverlayVM::resolveAnimation(const Exercise &exercise, const QString &animationDirectory)
{
    // An empty directory means no animations, and no file is touched.
    if (animationDirectory.isEmpty())
        return std::nullopt;
    const QDir directory(animationDirectory);
    // The exercise's own named animation is tried first, with no size requirement.
    if (exercise.animationName && !exercise.animationName->isEmpty()) {
        const QString path = directory.filePath(*exercise.animationName + QStringLiteral(".json"));
        if (loadsAsAnimation(path))
            return path;
    }
    const QString path = directory.filePath(defaultAnimationName(exercise.category) + QStringLiteral(".json"));
    const QFileInfo info(path);
    // The category's default animation must be a regular file larger than the minimum size and
    // must also parse as a JSON object.
    if (info.isFile() && info.size() > kMinimumCategoryAnimationBytes && loadsAsAnimation(path))
        return path;
    return std::nullopt;
}

QString OverlayVM::categoryIcon(ExerciseCategory category)
{
    switch (category) {
    case ExerciseCategory::eyes: return QStringLiteral("eye");
    case ExerciseCategory::legs: return QStringLiteral("figure.walk");
    case ExerciseCategory::upper: return QStringLiteral("figure.arms.open");
    case ExerciseCategory::stretch: return QStringLiteral("figure.flexibility");
    case ExerciseCategory::mobility: return QStringLiteral("figure.roll");
    case ExerciseCategory::walking: return QStringLiteral("figure.walk.motion");
    case ExerciseCategory::cardio: return QStringLiteral("heart.fill");
    case ExerciseCategory::calm: return QStringLiteral("wind");
    case ExerciseCategory::focus: return QStringLiteral("brain.head.profile");
    }
    // Reached only for a value outside the listed categories.
    return QStringLiteral("figure.walk");
}

QString OverlayVM::categoryColor(ExerciseCategory category)
{
    switch (category) {
    case ExerciseCategory::eyes: return QStringLiteral("#0a84ff");     // blue
    case ExerciseCategory::legs: return QStringLiteral("#30d158");     // green
    case ExerciseCategory::upper: return QStringLiteral("#ff9f0a");    // orange
    case ExerciseCategory::stretch: return QStringLiteral("#bf5af2");  // purple
    case ExerciseCategory::mobility: return QStringLiteral("#64d2ff"); // cyan
    case ExerciseCategory::walking: return QStringLiteral("#30d158");  // green
    case ExerciseCategory::cardio: return QStringLiteral("#ff453a");   // red
    case ExerciseCategory::calm: return QStringLiteral("#40c8e0");     // teal
    case ExerciseCategory::focus: return QStringLiteral("#5e5ce6");    // indigo
    }
    // Reached only for a value outside the listed categories; it uses the same green as legs and
    // walking.
    return QStringLiteral("#30d158");
}

} // namespace stirwell
