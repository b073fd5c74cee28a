#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace stirwell {

// An icon in an X11 tray that takes icons only over XEmbed (no
// StatusNotifierItem host), with the tray item's menu. Drawn by QtWidgets in
// the widgets plugin, which the engine loads only in that case.
class XEmbedTray {
public:
    struct Actions {
        // A click on the icon, with the point to open beside (-1 unknown).
        std::function<void(int x, int y)> activate;
        std::function<void()> takeBreak;
        std::function<void()> quit;
    };

    virtual ~XEmbedTray() = default;

    // The same picture at several sizes; the tray picks one.
    virtual void setIcon(const QList<QImage> &images) = 0;
    virtual void setToolTip(const QString &text) = 0;
    // "Take Break Now" shows only while a break is due.
    virtual void setTakeBreakVisible(bool visible) = 0;
};

} // namespace stirwell
