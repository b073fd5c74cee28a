/*
 * Declares the Qt-backed XEmbed tray: a tray icon, its context menu and the callbacks those fire.
 */
#pragma once

#include "app/shell/XEmbedTray.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

namespace stirwell {

// The XEmbed tray icon as Qt's QSystemTrayIcon, with a QMenu.
class QtXEmbedTray final : public QObject, public XEmbedTray {
    Q_OBJECT
public:
    explicit QtXEmbedTray(Actions actions);
    ~QtXEmbedTray() override;

    void setIcon(const QList<QImage> &images) override;
    void setToolTip(const QString &text) override;
    void setTakeBreakVisible(bool visible) override;

private:
    // Copied at construction; any callback may be empty.
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    // Owned by m_menu; the QPointer turns null if the menu deletes it.
    QPointer<QAction> m_takeBreak;
    // Declared last, so it is destroyed before the menu it uses.
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace stirwell
