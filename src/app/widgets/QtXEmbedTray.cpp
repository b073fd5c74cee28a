/*
 * Wraps Qt's QSystemTrayIcon as an XEmbedTray: a context menu with "Take Break Now" and "Quit
 * Stirwell", and a left-click that reports where the icon sits. Each menu item or click calls the
 * matching callback from Actions only when that callback is set. The two extern "C" functions are
 * the plugin's factories, and the caller owns what they return.
 */
#include "app/widgets/QtXEmbedTray.h"

#include "app/widgets/WidgetsPluginEntry.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace stirwell {

QtXEmbedTray::QtXEmbedTray(Actions actions)
    : m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
{
    m_takeBreak = m_menu->addAction(QStringLiteral("Take Break Now"));
    // An unset callback makes the item do nothing rather than call an empty std::function.
    connect(m_takeBreak, &QAction::triggered, this, [this] {
        if (m_actions.takeBreak)
            m_actions.takeBreak();
    });
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Stirwell"));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setContextMenu(m_menu.get());
    // Only a plain Trigger (a left click) opens the popover; a context click falls through to the
    // QMenu set above.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger || !m_actions.activate)
            return;
        // The icon's bottom centre: the popover opens below it.
        const QRect icon = m_icon->geometry();
        // Some trays report no geometry, so (-1, -1) tells the receiver the position is unknown.
        if (icon.isValid())
            m_actions.activate(icon.center().x(), icon.bottom());
        else
            m_actions.activate(-1, -1);
    });
}

QtXEmbedTray::~QtXEmbedTray()
{
    // The icon is released before the menu because setContextMenu left it pointing at that menu.
    m_icon.reset();
    m_menu.reset();
}

void QtXEmbedTray::setIcon(const QList<QImage> &images)
{
    QIcon icon;
    // Each image becomes one pixmap of the QIcon, so the tray can pick the size it needs.
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    m_icon->setIcon(icon);
    // Shown once it has a picture: an empty icon would take a slot for nothing.
    if (!m_icon->isVisible())
        m_icon->show();
}

void QtXEmbedTray::setToolTip(const QString &text) { m_icon->setToolTip(text); }

void QtXEmbedTray::setTakeBreakVisible(bool visible)
{
    // The QPointer is null if the menu has already destroyed the action.
    if (m_takeBreak)
        m_takeBreak->setVisible(visible);
}

} // namespace stirwell

// argc goes by pointer because QApplication keeps a reference to it, so it must outlive the
// application.
QGuiApplication *stirwell_create_widgets_application(int *argc, char **argv) { return new QApplication(*argc, argv); }

stirwell::XEmbedTray *stirwell_create_xembed_tray(const stirwell::XEmbedTray::Actions *actions)
{
    // Returns null when no tray host is running. The Actions are copied, so the caller's struct
    // need not outlive the tray.
    if (!actions || !QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return new stirwell::QtXEmbedTray(*actions);
}
