#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>

#include <optional>

class QQmlComponent;

namespace stirwell {

class MomentLog;

// A small window of the UI process, made from a QML component whose root is
// a Window with a `vm` property: the tray's popover or the floating
// eye-break reminder.
//
// The popover opens beside the tray item and takes the keyboard; on X11 it
// is a popup, so that a click anywhere else closes it, as does Escape (the
// QML root's `closeRequested` signal). On Wayland, where a window cannot
// place itself, it is a small fixed-size window the compositor places, and
// it closes when it loses the keyboard.
//
// The floating reminder stays above normal windows in the top-right corner
// of the primary screen on every workspace and never takes the keyboard.
class SmallWindow : public QObject {
    Q_OBJECT
public:
    enum class Kind { popover, floatingReminder };

    // `vm` outlives the window; `moments` (may be null) stamps the first
    // frame after each show as "<name> shown".
    SmallWindow(Kind kind, QQmlComponent &component, QObject *vm, const MomentLog *moments, const QString &name,
                QObject *parent = nullptr);
    ~SmallWindow() override;

    [[nodiscard]] bool isValid() const { return m_window != nullptr; }
    [[nodiscard]] bool isShown() const { return m_window && m_window->isVisible(); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    // Shows the window (again) beside `anchor`, a point on screen; without
    // one, in the top-right corner of the screen under the pointer.
    void show(std::optional<QPoint> anchor = std::nullopt);
    void hide();
    [[nodiscard]] QImage capture();

protected:
    // The popover on X11: the keyboard and pointer are taken once the window
    // is on screen, and a press outside it closes it.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The person closed it: Escape, a click elsewhere, or the keyboard went
    // to another window (Wayland).
    void closedByUser();

private:
    void place(std::optional<QPoint> anchor);
    void visibilityChanged(bool visible);

    Kind m_kind;
    QPointer<QQuickWindow> m_window;
    const MomentLog *m_moments;
    QString m_name;
    bool m_hiding = false;
    bool m_wasActive = false;
    bool m_grabbed = false;
};

} // namespace stirwell
