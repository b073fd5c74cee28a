/*
 * Mirrors the engine's bus properties into a local map for the UI process and turns that map into
 * the OverlayEngine interface. connectToEngine subscribes to PropertiesChanged and BringForward,
 * then reads every property once with GetAll; each announcement after that is merged by apply,
 * which emits a change signal only for the values that actually changed. Countdowns are announced
 * sparingly, so each one is extrapolated from the monotonic time it was last announced, and a
 * one-second tick refreshes only break screens. Commands are sent without waiting, except the
 * typing challenge, the statistics and a skip, which block for up to three seconds.
 */
#include "app/bus/EngineClient.h"

#include "app/bus/DBusValues.h"
#include "app/bus/EngineBusObject.h"
#include "runtime/Runtime.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <cmath>

namespace stirwell {

namespace {

// The standard properties interface, used both for the PropertiesChanged subscription and for the
// GetAll read.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The three engine countdowns that restart from the moment a new State arrives.
const QString kTimeRemaining = QStringLiteral("TimeRemaining");
const QString kBreakTimeRemaining = QStringLiteral("BreakTimeRemaining");
const QString kEscalationTimeRemaining = QStringLiteral("EscalationTimeRemaining");
// A blocking call to the engine never holds the screens up for longer.
constexpr int kCallTimeoutMilliseconds = 3000;

// The escalation countdown runs in exactly the states whose screens show controls.
bool escalates(BreakState state) { return showsControls(state); }

} // namespace

EngineClient::EngineClient(const QDBusConnection &bus, Runtime &runtime, QObject *parent)
    : OverlayEngine(parent)
    , m_bus(bus)
    , m_runtime(runtime)
{
    // Watches only for the engine's name leaving the bus; that is forwarded as engineVanished.
    auto *watcher = new QDBusServiceWatcher(EngineBusObject::kServiceName, m_bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &EngineClient::engineVanished);
}

EngineClient::~EngineClient() = default;

bool EngineClient::connectToEngine()
{
    // Without a bus nothing is subscribed or called.
    if (!m_bus.isConnected())
        return false;
    // The subscriptions come before GetAll, so a change the engine sends right after the read
    // still arrives.
    m_bus.connect(EngineBusObject::kServiceName, EngineBusObject::kObjectPath, kProperties,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(EngineBusObject::kServiceName, EngineBusObject::kObjectPath, EngineBusObject::kInterfaceName,
                  QStringLiteral("BringForward"), this, SIGNAL(bringForwardRequested()));
    QDBusMessage call = QDBusMessage::createMethodCall(EngineBusObject::kServiceName, EngineBusObject::kObjectPath,
                                                       kProperties, QStringLiteral("GetAll"));
    call << EngineBusObject::kInterfaceName;
    // An invalid reply (no engine, or a timeout after 3000 ms) leaves the map untouched and
    // reports failure.
    const QDBusReply<QVariantMap> reply = m_bus.call(call, QDBus::Block, kCallTimeoutMilliseconds);
    if (!reply.isValid())
        return false;
    apply(reply.value());
    // Offset = engine clock minus local clock: engine 1000 and local 400 give 600, so engineNow
    // adds 600 to local time. If the call fails, the previous offset stays.
    const QDBusReply<double> clock = m_bus.call(methodCall(QStringLiteral("Now")), QDBus::Block, kCallTimeoutMilliseconds);
    if (clock.isValid())
        m_clockOffset = clock.value() - m_runtime.now();
    return true;
}

void EngineClient::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // Announcements from other interfaces on the path are ignored, as is the list of invalidated
    // names.
    if (interface == EngineBusObject::kInterfaceName)
        apply(changed);
}

void EngineClient::apply(const QVariantMap &values)
{
    // The old values are read before merging so that each per-value signal below fires only on a
    // real change.
    const BreakState before = state();
    const bool screensBefore = breakScreensShown();
    const bool onboardingBefore = onboardingNeeded();
    const bool popoverBefore = popoverShown();
    const bool eyePanelBefore = eyeBreakPanelShown();
    const bool stateAnnounced = values.contains(QStringLiteral("State"));
    // Monotonic time, so the extrapolation does not jump when the wall clock is changed.
    const double now = m_runtime.monotonic();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        m_values.insert(it.key(), it.value());
        // Any key with this suffix counts as a countdown, EyeBreakTimeRemaining included.
        if (it.key().endsWith(QLatin1String("TimeRemaining")))
            m_announcedAt.insert(it.key(), now);
    }
    // The engine announces every countdown with a new state, as it stands
    // then; one whose value happened not to change restarts from here too.
    if (stateAnnounced)
        for (const QString &name : {kTimeRemaining, kBreakTimeRemaining, kEscalationTimeRemaining})
            m_announcedAt.insert(name, now);
    // The tick depends on the newly merged state and screen flag, so it is updated after the
    // merge.
    updateTick();
    emit changed();
    if (state() != before)
        emit stateChanged();
    if (breakScreensShown() != screensBefore)
        emit breakScreensShownChanged();
    if (onboardingNeeded() != onboardingBefore)
        emit onboardingNeededChanged();
    if (popoverShown() != popoverBefore)
        emit popoverShownChanged();
    if (eyeBreakPanelShown() != eyePanelBefore)
        emit eyeBreakPanelShownChanged();
}

double EngineClient::countdown(const QString &name, bool runs) const
{
    // A stopped countdown is shown exactly as announced.
    const double value = m_values.value(name).toDouble();
    if (!runs)
        return value;
    // Example: 120 announced at monotonic 50 and read at 53 gives 117, and it never drops below 0.
    // A name that was never announced counts as announced now, so no time has passed for it.
    return std::max(0.0, value - (m_runtime.monotonic() - m_announcedAt.value(name, m_runtime.monotonic())));
}

void EngineClient::updateTick()
{
    // Only break screens show a countdown here.
    const BreakState current = state();
    // Only a break or an escalation shown on screen needs a countdown redrawn each second.
    const bool running = breakScreensShown() && (current == BreakState::breakActive || escalates(current));
    if (!running) {
        m_tick.cancel();
        return;
    }
    // An active tick is kept rather than replaced, so its one-second rhythm is not reset by every
    // announcement.
    if (!m_tick.isActive())
        m_tick = m_runtime.every(1, [this] { emit changed(); });
}

BreakState EngineClient::state() const
{
    // A missing or unrecognised state reads as paused.
    return fromRawValue<BreakState>(m_values.value(QStringLiteral("State")).toString())
        .value_or(BreakState::paused);
}

double EngineClient::escalationTimeRemaining() const
{
    return countdown(kEscalationTimeRemaining, escalates(state()));
}

double EngineClient::breakTimeRemaining() const
{
    return countdown(kBreakTimeRemaining, state() == BreakState::breakActive);
}

double EngineClient::timeRemaining() const { return countdown(kTimeRemaining, state() == BreakState::counting); }

double EngineClient::breakDurationSeconds() const
{
    return m_values.value(QStringLiteral("BreakDurationSeconds")).toDouble();
}

BreakType EngineClient::breakType() const
{
    // A missing or unrecognised type reads as movement.
    return fromRawValue<BreakType>(m_values.value(QStringLiteral("BreakType")).toString())
        .value_or(BreakType::movement);
}

SkipTier EngineClient::skipTier() const
{
    const QString name = m_values.value(QStringLiteral("SkipTier")).toString();
    // The engine sends the tier's reported name; anything unmatched falls back to tier1.
    for (SkipTier tier : kAllSkipTiers)
        if (reportedName(tier) == name)
            return tier;
    return SkipTier::tier1;
}

bool EngineClient::canSkip() const { return m_values.value(QStringLiteral("CanSkip")).toBool(); }
bool EngineClient::canSnooze() const { return m_values.value(QStringLiteral("CanSnooze")).toBool(); }
int EngineClient::snoozesRemaining() const { return m_values.value(QStringLiteral("SnoozesLeft")).toInt(); }
int EngineClient::streakDays() const { return m_values.value(QStringLiteral("StreakDays")).toInt(); }
int EngineClient::completedToday() const { return m_values.value(QStringLiteral("CompletedToday")).toInt(); }

double EngineClient::timeScale() const
{
    // A missing, zero or negative scale reads as 1.
    const double scale = m_values.value(QStringLiteral("TimeScale"), 1.0).toDouble();
    return scale > 0 ? scale : 1.0;
}

bool EngineClient::breakScreensShown() const
{
    return m_values.value(QStringLiteral("BreakScreensShown")).toBool();
}

bool EngineClient::onboardingNeeded() const { return m_values.value(QStringLiteral("OnboardingNeeded")).toBool(); }

bool EngineClient::skipExplanationSeen() const
{
    return m_values.value(QStringLiteral("SkipExplanationSeen")).toBool();
}

double EngineClient::engineNow() const { return m_runtime.now() + m_clockOffset; }

bool EngineClient::popoverShown() const { return m_values.value(QStringLiteral("PopoverShown")).toBool(); }

std::optional<QPoint> EngineClient::popoverAnchor() const
{
    // Either coordinate missing or negative means there is no anchor.
    const int x = m_values.value(QStringLiteral("PopoverAnchorX"), -1).toInt();
    const int y = m_values.value(QStringLiteral("PopoverAnchorY"), -1).toInt();
    if (x < 0 || y < 0)
        return std::nullopt;
    return QPoint(x, y);
}

bool EngineClient::eyeBreakPanelShown() const
{
    return m_values.value(QStringLiteral("EyeBreakPanelShown")).toBool();
}

bool EngineClient::eyeBreakNudging() const { return m_values.value(QStringLiteral("EyeBreakNudging")).toBool(); }

double EngineClient::eyeBreakTimeRemaining() const
{
    // The eye-break countdown runs only while the nudge is on.
    return countdown(QStringLiteral("EyeBreakTimeRemaining"), eyeBreakNudging());
}

QDBusMessage EngineClient::methodCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(EngineBusObject::kServiceName, EngineBusObject::kObjectPath,
                                                       EngineBusObject::kInterfaceName, method);
    call.setArguments(arguments);
    return call;
}

QString EngineClient::typingChallenge()
{
    // Blocks for up to three seconds; a failed call gives an empty challenge.
    const QDBusReply<QString> reply =
        m_bus.call(methodCall(QStringLiteral("TypingChallenge")), QDBus::Block, kCallTimeoutMilliseconds);
    return reply.isValid() ? reply.value() : QString();
}

void EngineClient::callWithoutReply(const QString &method, const QVariantList &arguments)
{
    const QDBusMessage call = methodCall(method, arguments);
    // A refusal needs no answer here: the engine's state says what happened.
    (void)m_bus.asyncCall(call, kCallTimeoutMilliseconds);
}

void EngineClient::markSkipExplanationSeen()
{
    // Set locally at once so the UI does not wait for the engine's announcement; the announced
    // value overwrites it later.
    m_values.insert(QStringLiteral("SkipExplanationSeen"), true);
    callWithoutReply(QStringLiteral("MarkSkipExplanationSeen"));
}

void EngineClient::startBreak() { callWithoutReply(QStringLiteral("StartBreak")); }
void EngineClient::snooze() { callWithoutReply(QStringLiteral("Snooze")); }
void EngineClient::emergencyBypass() { callWithoutReply(QStringLiteral("EmergencyBypass")); }
void EngineClient::quit() { callWithoutReply(QStringLiteral("Quit")); }
void EngineClient::takeBreak() { callWithoutReply(QStringLiteral("TakeBreak")); }
void EngineClient::endBreak() { callWithoutReply(QStringLiteral("EndBreak")); }
void EngineClient::resume() { callWithoutReply(QStringLiteral("Resume")); }
void EngineClient::closePopover() { callWithoutReply(QStringLiteral("ClosePopover")); }
void EngineClient::popoverOpened() { callWithoutReply(QStringLiteral("PopoverOpened")); }
void EngineClient::eyeBreakDone() { callWithoutReply(QStringLiteral("EyeBreakDone")); }
void EngineClient::eyeBreakDismiss() { callWithoutReply(QStringLiteral("EyeBreakDismiss")); }

void EngineClient::pauseUntil(double until)
{
    // The engine takes whole seconds: 1700.6 is sent as 1701.
    callWithoutReply(QStringLiteral("PauseUntil"), {static_cast<qlonglong>(std::llround(until))});
}

void EngineClient::popoverActionTapped(const QString &actionId)
{
    callWithoutReply(QStringLiteral("PopoverActionTapped"), {actionId});
}

QVariantMap EngineClient::stats()
{
    const QDBusMessage reply = m_bus.call(methodCall(QStringLiteral("Stats")), QDBus::Block, kCallTimeoutMilliseconds);
    // An error, a timeout or a reply without arguments gives an empty map.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The first argument is converted with plainDBusValue before being read as a map.
    return plainDBusValue(reply.arguments().constFirst()).toMap();
}

// The mode is sent by its raw value; an unknown one is refused by the engine.
void EngineClient::commit(CommitmentMode mode) { callWithoutReply(QStringLiteral("Commit"), {rawValue(mode)}); }

void EngineClient::completeOnboarding(CommitmentMode mode)
{
    callWithoutReply(QStringLiteral("CompleteOnboarding"), {rawValue(mode)});
}

OverlayEngine::SkipOutcome EngineClient::skip(const QString &phrase)
{
    const QDBusMessage reply =
        m_bus.call(methodCall(QStringLiteral("Skip"), {phrase}), QDBus::Block, kCallTimeoutMilliseconds);
    // A normal reply means the engine accepted the skip.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return SkipOutcome::skipped;
    // Only NotAllowed with exactly the phrase-mismatch reason counts as a wrong phrase. Every
    // other error, a timeout included, is a refusal.
    if (reply.errorName() == EngineBusObject::kNotAllowed && reply.errorMessage() == EngineBusObject::kPhraseMismatch)
        return SkipOutcome::wrongPhrase;
    return SkipOutcome::refused;
}

} // namespace stirwell
