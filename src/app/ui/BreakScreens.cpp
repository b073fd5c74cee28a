/*
 * Shows a break as one overlay panel per screen, each built from a single QML component that is
 * loaded on first use. m_panels maps each screen to its showing panel; panels that are fading out
 * leave the map but stay children of this object until they are destroyed. allClosed is emitted
 * once neither showing nor fading panels remain. Screen changes are handled through queued calls.
 */
#include "app/ui/BreakScreens.h"

#include "app/ui/SymbolItem.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QSet>
#include <QTextStream>

namespace stirwell {

BreakScreens::BreakScreens(std::unique_ptr<OverlayPanelContext> context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_engine(std::make_unique<QQmlEngine>())
    , m_stackingGuard(X11StackingGuard::create())
{
    // Registered before prepare loads any QML.
    SymbolItem::registerType();
    // Screens that come or go get or lose their panels; run after the change
    // so that the list of screens is the new one.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &BreakScreens::screensChanged, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &BreakScreens::screensChanged, Qt::QueuedConnection);
}

BreakScreens::~BreakScreens()
{
    // Panels still showing go first; the ones only fading out are found afterwards among the
    // children.
    for (OverlayPanel *panel : std::as_const(m_panels))
        delete panel;
    m_panels.clear();
    // Panels still fading out are children; they go before the QML engine.
    qDeleteAll(findChildren<OverlayPanel *>(Qt::FindDirectChildrenOnly));
    // The component is released before the engine it was created with.
    m_component.reset();
    m_engine.reset();
}

void BreakScreens::prepare()
{
    // Loaded once, so a failed load is reported once and is not retried.
    if (m_component)
        return;
    m_component = std::make_unique<QQmlComponent>(
        m_engine.get(), QUrl(QStringLiteral("qrc:/stirwell/overlay/OverlayWindow.qml")), QQmlComponent::PreferSynchronous);
    // Even with PreferSynchronous a component can still be loading; isReady is then false and show
    // does nothing.
    if (m_component->isError())
        QTextStream(stderr) << "stirwell-ui: the break screen did not load: " << m_component->errorString() << '\n';
}

bool BreakScreens::isReady() const { return m_component && m_component->isReady(); }

bool BreakScreens::hasWindows() const { return !findChildren<OverlayPanel *>(Qt::FindDirectChildrenOnly).isEmpty(); }

void BreakScreens::show()
{
    prepare();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !isReady())
        return;
    bool added = false;
    for (QScreen *screen : screens) {
        // Screens that already have a panel keep it, so repeated calls only fill in new screens.
        if (m_panels.contains(screen))
            continue;
        auto *panel = new OverlayPanel(*m_component, screen, *m_context, this);
        // A panel that could not be built is discarded, and its screen is tried again on the next
        // show.
        if (!panel->isValid()) {
            delete panel;
            continue;
        }
        m_panels.insert(screen, panel);
        // Queued so that panelDestroyed runs after the panel has left the list of children.
        connect(panel, &QObject::destroyed, this, &BreakScreens::panelDestroyed, Qt::QueuedConnection);
        panel->showAndFadeIn();
        added = true;
    }
    // Without a new panel, the focus and stacking of the existing panels stay as they are.
    if (!added || m_panels.isEmpty())
        return;
    // The first screen's panel takes the keyboard.
    OverlayPanel *keyboardPanel = m_panels.value(screens.first(), m_panels.first());
    keyboardPanel->bringForward();
    if (m_stackingGuard) {
        // The keyboard panel comes first in the list handed to the stacking guard.
        QList<QWindow *> windows{keyboardPanel->window()};
        for (OverlayPanel *panel : std::as_const(m_panels))
            if (panel != keyboardPanel)
                windows.append(panel->window());
        m_stackingGuard->guard(windows);
    }
}

void BreakScreens::hide(bool instantly)
{
    const QList<OverlayPanel *> panels = m_panels.values();
    // Cleared before the panels go, so panelDestroyed already sees an empty map.
    m_panels.clear();
    if (m_stackingGuard)
        m_stackingGuard->release();
    for (OverlayPanel *panel : panels) {
        if (instantly)
            delete panel;
        else
            panel->fadeOut();
    }
    if (instantly)
        panelDestroyed();
}

void BreakScreens::bringForward()
{
    for (OverlayPanel *panel : std::as_const(m_panels))
        panel->bringForward();
}

void BreakScreens::screensChanged()
{
    QSet<QScreen *> attached;
    for (QScreen *screen : QGuiApplication::screens())
        attached.insert(screen);
    // A moment with no screens at all leaves every panel in place.
    if (attached.isEmpty())
        return;
    for (auto it = m_panels.begin(); it != m_panels.end();) {
        if (attached.contains(it.key())) {
            ++it;
            continue;
        }
        // The panel of a removed screen fades out and leaves the map.
        it.value()->fadeOut();
        it = m_panels.erase(it);
    }
    // A screen plugged in during a break gets its panel too.
    if (!m_panels.isEmpty())
        show();
}

void BreakScreens::panelDestroyed()
{
    // Both conditions are needed: fading children and panels still showing each keep the break
    // screens open.
    if (!hasWindows() && m_panels.isEmpty())
        emit allClosed();
}

} // namespace stirwell
