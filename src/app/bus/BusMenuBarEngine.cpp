/*
 * Implements MenuBarEngine on top of an EngineClient. Each getter reads either a typed accessor of
 * the client or a named property through value(), and each action forwards to one client call.
 * Property values are converted here, with fixed defaults: a time of 0 or below means none, an
 * unknown raw name falls back to a set member, and empty text means no text. The client's changed
 * signal is passed on as MenuBarEngine::changed, and no state is kept here beyond the client
 * reference.
 */
#include "app/bus/BusMenuBarEngine.h"

#include "app/bus/EngineClient.h"
#include "models/UpcomingMeeting.h"

namespace stirwell {

namespace {

// Maps empty text to nullopt, because the engine sends an empty string when it has no value
// (EngineBusObject::meetingSummary and nextMeetingTitle do this).
std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

BusMenuBarEngine::BusMenuBarEngine(EngineClient &client, QObject *parent)
    : MenuBarEngine(parent)
    , m_client(client)
{
    // Every client change is passed on unfiltered, so this object has no signal logic of its own.
    connect(&client, &EngineClient::changed, this, &MenuBarEngine::changed);
}

double BusMenuBarEngine::now() const { return m_client.engineNow(); }
BreakState BusMenuBarEngine::state() const { return m_client.state(); }
double BusMenuBarEngine::timeRemaining() const { return m_client.timeRemaining(); }
double BusMenuBarEngine::breakTimeRemaining() const { return m_client.breakTimeRemaining(); }
double BusMenuBarEngine::intervalSeconds() const { return m_client.value(QStringLiteral("IntervalSeconds")).toDouble(); }
BreakType BusMenuBarEngine::breakType() const { return m_client.breakType(); }

std::set<PauseReason> BusMenuBarEngine::pauseReasons() const
{
    std::set<PauseReason> reasons;
    // A name that fromRawValue does not recognise is dropped and the rest are kept; an empty or
    // absent list gives an empty set.
    for (const QString &name : m_client.value(QStringLiteral("PauseReasons")).toStringList())
        if (const std::optional<PauseReason> reason = fromRawValue<PauseReason>(name))
            reasons.insert(*reason);
    return reasons;
}

std::optional<double> BusMenuBarEngine::pendingAutoResume() const
{
    // The engine sends 0 for no pending resume (EngineBusObject::pausedUntil), so any value of 0
    // or below maps to nullopt.
    const qlonglong until = m_client.value(QStringLiteral("PausedUntil")).toLongLong();
    if (until <= 0)
        return std::nullopt;
    return static_cast<double>(until);
}

CommitmentMode BusMenuBarEngine::commitmentMode() const
{
    // A missing or unrecognised mode name falls back to normal.
    return fromRawValue<CommitmentMode>(m_client.value(QStringLiteral("CommitmentMode")).toString())
        .value_or(CommitmentMode::normal);
}

bool BusMenuBarEngine::committedToday() const { return m_client.value(QStringLiteral("CommittedToday")).toBool(); }

std::optional<int> BusMenuBarEngine::committedLockUntilHour() const
{
    // The engine still sends LockUntilHour without a commitment, falling back to the workday end
    // hour, so the value is only trusted when a commitment was made today.
    if (!committedToday())
        return std::nullopt;
    return m_client.value(QStringLiteral("LockUntilHour")).toInt();
}

int BusMenuBarEngine::lockUntilHourPreference() const
{
    const int hour = m_client.value(QStringLiteral("WorkdayEndHour")).toInt();
    // 0 covers both an absent property and a non-positive hour and falls back to 18; for example,
    // WorkdayEndHour 17 gives 17 and an absent value gives 18.
    return hour > 0 ? hour : 18;
}

int BusMenuBarEngine::snoozesRemaining() const { return m_client.snoozesRemaining(); }
int BusMenuBarEngine::snoozesMax() const { return m_client.value(QStringLiteral("SnoozeAllowance")).toInt(); }
int BusMenuBarEngine::streakDays() const { return m_client.streakDays(); }
int BusMenuBarEngine::completedToday() const { return m_client.completedToday(); }
int BusMenuBarEngine::dueToday() const { return m_client.value(QStringLiteral("DueToday")).toInt(); }
bool BusMenuBarEngine::streakAtRisk() const { return m_client.value(QStringLiteral("StreakAtRisk")).toBool(); }

CircadianPeriod BusMenuBarEngine::circadianPeriod() const
{
    // A missing or unrecognised period name falls back to peakFocus.
    return fromRawValue<CircadianPeriod>(m_client.value(QStringLiteral("CircadianPeriod")).toString())
        .value_or(CircadianPeriod::peakFocus);
}

bool BusMenuBarEngine::meetingConfirmed() const { return m_client.value(QStringLiteral("MeetingConfirmed")).toBool(); }

std::optional<QString> BusMenuBarEngine::detectionSummary() const
{
    return nonEmpty(m_client.value(QStringLiteral("MeetingSummary")).toString());
}

std::optional<QString> BusMenuBarEngine::upcomingMeetingLabel() const
{
    // 0 is the engine's value for no meeting or no detector (EngineBusObject::nextMeetingStart);
    // empty title text becomes no title.
    const qlonglong start = m_client.value(QStringLiteral("NextMeetingStart")).toLongLong();
    if (start <= 0)
        return std::nullopt;
    const UpcomingMeeting meeting{.start = static_cast<double>(start),
                                  .title = nonEmpty(m_client.value(QStringLiteral("NextMeetingTitle")).toString())};
    // The label is relative to the engine's clock from now(), not this process's clock, so both
    // sides agree on how far off the meeting is.
    return meeting.displayLabel(now());
}

bool BusMenuBarEngine::eyeBreakNudging() const { return m_client.eyeBreakNudging(); }
double BusMenuBarEngine::eyeBreakTimeRemaining() const { return m_client.eyeBreakTimeRemaining(); }

QString BusMenuBarEngine::eyeBreakInstruction() const
{
    return m_client.value(QStringLiteral("EyeBreakInstruction")).toString();
}

// The UI's names differ from the client's: startBreak calls takeBreak, completeBreak calls
// endBreak and resumeManual calls resume.
void BusMenuBarEngine::startBreak() { m_client.takeBreak(); }
void BusMenuBarEngine::completeBreak() { m_client.endBreak(); }
void BusMenuBarEngine::resumeManual() { m_client.resume(); }
void BusMenuBarEngine::pauseUntil(double until) { m_client.pauseUntil(until); }
void BusMenuBarEngine::popoverOpened() { m_client.popoverOpened(); }
void BusMenuBarEngine::actionTapped(const QString &actionId) { m_client.popoverActionTapped(actionId); }
void BusMenuBarEngine::eyeBreakDone() { m_client.eyeBreakDone(); }
void BusMenuBarEngine::eyeBreakDismiss() { m_client.eyeBreakDismiss(); }
QVariantMap BusMenuBarEngine::stats() { return m_client.stats(); }

void BusMenuBarEngine::commit(CommitmentMode mode) { m_client.commit(mode); }
void BusMenuBarEngine::quit() { m_client.quit(); }

} // namespace stirwell
