#pragma once

#include "app/ui/OverlayPanel.h"
#include "app/ui/X11StackingGuard.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <memory>

class QQmlComponent;
class QQmlEngine;
class QScreen;

namespace stirwell {

// The break screens of the UI process: one overlay panel per screen while
// the engine wants them, kept in front (X11), following screens that come
// and go. The QML engine is made once, at construction, so that a break
// screen is up within a frame or two of the engine's change.
class BreakScreens : public QObject {
    Q_OBJECT
public:
    explicit BreakScreens(std::unique_ptr<OverlayPanelContext> context, QObject *parent = nullptr);
    ~BreakScreens() override;

    // False when the break screen's QML did not load.
    // Compiles the break screen's QML, if not yet done; showing does it too.
    void prepare();
    // The QML engine every screen of the process is made in.
    [[nodiscard]] QQmlEngine &qmlEngine() { return *m_engine; }
    [[nodiscard]] bool isReady() const;

    // One panel per screen, the first screen's with the keyboard; panels
    // already up stay.
    void show();
    // Fades every panel out; `instantly` removes them at once.
    void hide(bool instantly = false);
    [[nodiscard]] bool isShown() const { return !m_panels.isEmpty(); }
    // Panels up or still fading out.
    [[nodiscard]] bool hasWindows() const;
    [[nodiscard]] QList<OverlayPanel *> panels() const { return m_panels.values(); }
    void bringForward();

signals:
    // The last panel is gone (faded out and deleted).
    void allClosed();

private:
    void screensChanged();
    void panelDestroyed();

    std::unique_ptr<OverlayPanelContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    // Keyed by screen; a key is only compared, never used after its screen
    // is gone.
    QMap<QScreen *, OverlayPanel *> m_panels;
    std::unique_ptr<X11StackingGuard> m_stackingGuard;
};

} // namespace stirwell
