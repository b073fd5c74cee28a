#pragma once

#include "app/shell/XEmbedTray.h"
#include "features/menubar/MenuBarVM.h"

#include <QObject>

#include <memory>

namespace stirwell {

class AppDelegate;
class BreakScheduler;
class DBusMenuExporter;
class MeetingDetector;
class StatusNotifierItem;

// The tray item, the one place it is driven from: its icon (with the label's
// short text drawn into it, for hosts that show no text beside an icon),
// the label itself for hosts that show one, and the tooltip with the
// countdown follow the label rules; its menu offers "Take Break Now" while a
// break is due and "Quit Stirwell".
//
// On a session bus the item is exported by the application itself as a
// StatusNotifierItem with its menu over com.canonical.dbusmenu, and
// registers with every StatusNotifierWatcher that appears (tray hosts that
// start after Stirwell, at login, or restart). Only an X11 tray without such
// a host (XEmbed) gets an icon from the widgets plugin, and only until a
// watcher appears.
class TrayController : public QObject {
    Q_OBJECT
public:
    TrayController(MenuBarVM &menuBar, BreakScheduler &scheduler, MeetingDetector &meetings, AppDelegate &delegate,
                   QObject *parent = nullptr);
    ~TrayController() override;

    // Shows the item now where a host is there, otherwise when one appears.
    void start();
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] const MenuBarLabelContent &content() const { return m_content; }

    // The icon for a label: the symbol, or the short text when there is one,
    // with a cyan dot in the top-right corner while an eye break runs.
    [[nodiscard]] static QImage renderLabel(const MenuBarLabelContent &content, int pixels, bool eyeBreakDot = false);
    // The tooltip's line under "Stirwell": where the countdown stands, to
    // the minute, so that it changes at most once a minute while counting.
    [[nodiscard]] static QString toolTipText(BreakState state, bool isActive, double timeRemaining,
                                             double breakTimeRemaining, bool isInMeeting);

signals:
    void labelChanged(const QString &icon, const QString &text);
    // The tray item has just been shown (once).
    void trayShown();
    // A primary click on the item, beside (x, y) on screen (-1 unknown).
    void activated(int x, int y);

private:
    void createXEmbedTray();
    void itemRegistered();
    void update();
    void applyIcon();
    [[nodiscard]] static QImage renderPlainLabel(const MenuBarLabelContent &content, int pixels);

    MenuBarVM &m_menuBar;
    BreakScheduler &m_scheduler;
    MeetingDetector &m_meetings;
    AppDelegate &m_delegate;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    int m_takeBreakId = 0;
    int m_takeBreakSeparatorId = 0;
    std::unique_ptr<XEmbedTray> m_xembedTray;
    MenuBarLabelContent m_content;
    QString m_toolTip;
    bool m_hasContent = false;
    bool m_eyeBreakDot = false;
    bool m_shown = false;
};

} // namespace stirwell
