#pragma once

#include <QObject>
#include <QString>

namespace stirwell {

class OverlayEngine;
class OverlayVM;

// The skip panel at the bottom of the break overlay: what it shows follows
// today's skip tier and streak (fetched by the overlay's view model); the
// decision is the break engine's.
class SkipChallengeVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    // The panel's background tint as "#AARRGGBB"; "transparent" for none.
    Q_PROPERTY(QString tint READ tint NOTIFY changed)
    Q_PROPERTY(bool showExplanation READ showExplanation NOTIFY changed)
    Q_PROPERTY(bool showStreakAtRisk READ showStreakAtRisk NOTIFY changed)
    Q_PROPERTY(QString streakAtRiskText READ streakAtRiskText NOTIFY changed)
    Q_PROPERTY(bool showStreakLoss READ showStreakLoss NOTIFY changed)
    Q_PROPERTY(QString streakLossText READ streakLossText NOTIFY changed)
    Q_PROPERTY(bool showTypingChallenge READ showTypingChallenge NOTIFY changed)

public:
    static inline const QString kExplanationText =
        QStringLiteral("Skipping gets progressively harder to help you build the habit.");
    static inline const QString kValidationErrorText = QStringLiteral("Doesn't match. Type it exactly.");

    // Both must outlive this object.
    SkipChallengeVM(OverlayVM &overlay, OverlayEngine &engine, QObject *parent = nullptr);

    [[nodiscard]] QString buttonLabel() const;
    [[nodiscard]] QString tint() const;
    // Until it has been shown once: the panel that shows it keeps it until
    // the panel is next redrawn (what it shows changes, or it is hidden);
    // from then on it is never shown again, in this panel or any later one.
    [[nodiscard]] bool showExplanation() const { return m_showExplanation; }
    [[nodiscard]] bool showStreakAtRisk() const;
    [[nodiscard]] QString streakAtRiskText() const;
    [[nodiscard]] bool showStreakLoss() const;
    [[nodiscard]] QString streakLossText() const;
    [[nodiscard]] bool showTypingChallenge() const;

    // The explanation row has been shown: remembered for good.
    Q_INVOKABLE void explanationShown();
    // The panel was shown or hidden: showing it shows the explanation (when
    // due); hiding it after that is a redraw.
    Q_INVOKABLE void panelVisibilityChanged(bool visible);
    // Asks the engine to skip with the typed phrase. Returns whether the
    // break was skipped.
    Q_INVOKABLE bool skip();

signals:
    void changed();

private:
    OverlayVM &m_overlay;
    OverlayEngine &m_engine;
    // The panel's next redraw drops the explanation row.
    void redrawn();

    bool m_showExplanation;
    bool m_explanationShown = false;
};

} // namespace stirwell
