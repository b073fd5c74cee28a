/*
 * Exposes the skip panel's display state as properties that are recomputed from the overlay view
 * model on every read, and passes the skip request to the engine. Each change of the overlay first
 * runs redrawn() and then re-emits changed, so bindings re-read every property with the
 * explanation flag already updated. The explanation row uses two flags. m_showExplanation starts
 * true only when the engine has not recorded the row as seen. explanationShown() records it, and
 * the next redraw or hide clears m_showExplanation, which nothing sets back.
 */
#include "features/overlay/SkipChallengeVM.h"

#include "features/overlay/OverlayEngine.h"
#include "features/overlay/OverlayVM.h"

namespace stirwell {

SkipChallengeVM::SkipChallengeVM(OverlayVM &overlay, OverlayEngine &engine, QObject *parent)
    : QObject(parent)
    , m_overlay(overlay)
    , m_engine(engine)
    , m_showExplanation(!engine.skipExplanationSeen())
{
    // This object is the connection's context, so the connection ends when this object is
    // destroyed.
    connect(&overlay, &OverlayVM::changed, this, [this] {
        redrawn();
        emit changed();
    });
}

void SkipChallengeVM::redrawn()
{
    // A redraw before the row was ever shown keeps it due, so an early overlay change cannot hide
    // the row unseen.
    if (m_explanationShown)
        m_showExplanation = false;
}

QString SkipChallengeVM::buttonLabel() const { return stirwell::buttonLabel(m_overlay.skipTier()); }

QString SkipChallengeVM::tint() const
{
    switch (m_overlay.skipTier()) {
    case SkipTier::tier2: return QStringLiteral("#08ffffff"); // white at 3 %
    case SkipTier::tier3: return QStringLiteral("#0dff3b30"); // red at 5 %
    case SkipTier::tier4: return QStringLiteral("#1aff3b30"); // red at 10 %
    case SkipTier::tier1:
    case SkipTier::tier5: return QStringLiteral("transparent");
    }
    return QStringLiteral("transparent");
}

bool SkipChallengeVM::showStreakAtRisk() const
{
    const SkipTier tier = m_overlay.skipTier();
    // Tier 4 also satisfies showStreakLoss, so at that tier both streak rows show together. A
    // streak of 0 shows neither.
    return (tier == SkipTier::tier3 || tier == SkipTier::tier4) && m_overlay.streakDays() >= 1;
}

QString SkipChallengeVM::streakAtRiskText() const
{
    return QStringLiteral("This puts your %1-day streak at risk").arg(m_overlay.streakDays());
}

bool SkipChallengeVM::showStreakLoss() const
{
    return m_overlay.skipTier() == SkipTier::tier4 && m_overlay.streakDays() >= 1;
}

QString SkipChallengeVM::streakLossText() const
{
    return QStringLiteral("%1-day streak will be lost").arg(m_overlay.streakDays());
}

bool SkipChallengeVM::showTypingChallenge() const { return !m_overlay.typingChallenge().isEmpty(); }

void SkipChallengeVM::explanationShown()
{
    // Ignored while the row is not due, so a panel without the row never marks it seen in the
    // engine.
    if (!m_showExplanation)
        return;
    m_explanationShown = true;
    // The engine is written only when its flag is still unset, so repeated calls cause no repeated
    // marking.
    if (!m_engine.skipExplanationSeen())
        m_engine.markSkipExplanationSeen();
}

void SkipChallengeVM::panelVisibilityChanged(bool visible)
{
    if (visible) {
        explanationShown();
        return;
    }
    // Hiding before the row was shown, or after it was already dropped, changes nothing and emits
    // nothing.
    if (!m_explanationShown || !m_showExplanation)
        return;
    redrawn();
    emit changed();
}

bool SkipChallengeVM::skip() { return m_overlay.attemptSkip(m_engine); }

} // namespace stirwell
