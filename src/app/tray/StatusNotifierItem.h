#pragma once

#include "app/tray/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QImage>
#include <QObject>

#include <optional>

class QDBusServiceWatcher;

namespace stirwell {

// A tray item exported by the application itself as an
// org.kde.StatusNotifierItem at /StatusNotifierItem under its own name
// (org.kde.StatusNotifierItem-<pid>-1), with the Ayatana label that some
// hosts show beside the icon. It registers with
// org.kde.StatusNotifierWatcher whenever one appears, so a tray host that
// starts after the application, or restarts, finds the item.
//
// Hosts are told of a change (NewIcon, NewToolTip, NewStatus,
// XAyatanaNewLabel) only when a value actually changes, never merely
// because it was set again.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<stirwell::StatusNotifierPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(stirwell::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    static inline const QString kObjectPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    StatusNotifierItem(const QString &id, const QString &title, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // Claims the item's name, exports it with `menu` as its menu, and
    // registers with the watcher now if there is one and whenever one
    // appears. False when there is no session bus or the export failed.
    [[nodiscard]] bool exportOn(const QDBusConnection &bus, const QDBusObjectPath &menu);
    [[nodiscard]] QString serviceName() const { return m_serviceName; }
    // True once a watcher has accepted the item, until it goes away.
    [[nodiscard]] bool isRegistered() const { return m_registered; }

    // The icon in several sizes (the host picks one).
    void setIcon(const QList<QImage> &images);
    void setToolTip(const QString &title, const QString &description);
    void setLabel(const QString &label, const QString &guide);
    // "Active", "Passive" or "NeedsAttention".
    void setStatus(const QString &status);

    [[nodiscard]] QString category() const { return QStringLiteral("ApplicationStatus"); }
    [[nodiscard]] QString id() const { return m_id; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] int windowId() const { return 0; }
    // Empty: the icon is the pixmap, which carries the label for hosts that
    // show no text; a themed icon found by name would hide it.
    [[nodiscard]] QString iconName() const { return QString(); }
    [[nodiscard]] QList<StatusNotifierPixmap> iconPixmap() const { return m_icons; }
    [[nodiscard]] StatusNotifierToolTip toolTip() const;
    // The menu is shown on a secondary click; a primary click activates.
    [[nodiscard]] bool itemIsMenu() const { return false; }
    [[nodiscard]] QDBusObjectPath menu() const { return m_menu; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QString labelGuide() const { return m_labelGuide; }

    // ARGB32 in network byte order, as hosts read pixmaps.
    [[nodiscard]] static StatusNotifierPixmap pixmapFrom(const QImage &image);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString &status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString &label, const QString &guide);

    // A host clicked the item (primary button) at (x, y) on screen; hosts
    // that do not know pass 0, 0.
    void activated(int x, int y);
    // A watcher accepted the item (again, after a restart of the host).
    void registered();

private:
    void registerWithWatcher();

    QString m_id;
    QString m_title;
    QString m_status = QStringLiteral("Active");
    QList<StatusNotifierPixmap> m_icons;
    QString m_toolTipTitle;
    QString m_toolTipDescription;
    QString m_label;
    QString m_labelGuide;
    QDBusObjectPath m_menu;
    QString m_serviceName;
    std::optional<QDBusConnection> m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_registered = false;
};

} // namespace stirwell
