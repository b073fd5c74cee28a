/*
 * Keeps one tray icon in step with the scheduler, the meeting detector and the menu bar view
 * model. start() exports a StatusNotifierItem and its dbusmenu on the session bus, and falls back
 * to an XEmbed icon from the widgets plugin under xcb when no watcher is there. Each subscribed
 * signal runs update(), which refreshes the menu entries and the tooltip every time but redraws
 * the icons only when the label content or the eye-break dot changes. m_shown limits trayShown to
 * one emission across both paths.
 */
#include "app/shell/TrayController.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/LabelGlyphs.h"
#include "app/shell/SymbolIcons.h"
#include "app/shell/WidgetsPlugin.h"
#include "app/tray/DBusMenuExporter.h"
#include "app/tray/StatusNotifierItem.h"
#include "services/engine/BreakScheduler.h"
#include "services/meetings/MeetingDetector.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace stirwell {

namespace {
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kTitle = QStringLiteral("Stirwell");
// Sizes hosts pick from; Plasma squares everything, Waybar scales the
// largest down.
constexpr int kIconSizes[] = {22, 32, 48, 64};

// Rounds up to whole minutes: 60 seconds gives "1 min" and 61 gives "2 min"; anything under 60,
// and NaN or infinity, gives "less than a minute".
QString inMinutes(const QString &prefix, double seconds)
{
    if (!std::isfinite(seconds) || seconds < 60)
        return QStringLiteral("%1 less than a minute").arg(prefix);
    return QStringLiteral("%1 %2 min").arg(prefix).arg(static_cast<qint64>(std::ceil(seconds / 60)));
}
} // namespace

TrayController::TrayController(MenuBarVM &menuBar, BreakScheduler &scheduler, MeetingDetector &meetings,
                               AppDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_menuBar(menuBar)
    , m_scheduler(scheduler)
    , m_meetings(meetings)
    , m_delegate(delegate)
{
    // The label follows the engine; the icon is redrawn, and hosts told,
    // only when the label actually changes.
    connect(&scheduler, &BreakScheduler::stateChanged, this, &TrayController::update);
    connect(&scheduler, &BreakScheduler::timeRemainingChanged, this, &TrayController::update);
    connect(&scheduler, &BreakScheduler::breakTimeRemainingChanged, this, &TrayController::update);
    connect(&scheduler, &BreakScheduler::isActiveChanged, this, &TrayController::update);
    connect(&meetings, &MeetingDetector::confirmedInMeetingChanged, this, &TrayController::update);
    // Several of these signals can fire for one tick; update() compares against the last drawn
    // state, so repeats do not redraw the icon.
    connect(&menuBar, &MenuBarVM::changed, this, &TrayController::update);
}

TrayController::~TrayController() = default;

bool TrayController::isShown() const
{
    // An exported item that no host has registered does not count as shown.
    return m_xembedTray || (m_item && m_item->isRegistered());
}

void TrayController::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool watcherPresent = false;
    // Without a session bus neither the item nor the menu is made, and only the XEmbed path under
    // xcb remains.
    if (bus.isConnected()) {
        m_menuExporter = std::make_unique<DBusMenuExporter>();
        // The ids let update() hide this entry and its separator except while the state is due.
        m_takeBreakId = m_menuExporter->addItem(QStringLiteral("Take Break Now"),
                                                [this] { m_scheduler.startBreakTimer(); });
        m_takeBreakSeparatorId = m_menuExporter->addSeparator();
        m_menuExporter->addItem(QStringLiteral("Quit Stirwell"), [this] { m_delegate.requestUserQuit(); });
        m_item = std::make_unique<StatusNotifierItem>(QStringLiteral("com.stirwell.app"), kTitle);
        connect(m_item.get(), &StatusNotifierItem::registered, this, &TrayController::itemRegistered);
        connect(m_item.get(), &StatusNotifierItem::activated, this, [this](int x, int y) {
            // (0, 0) is what hosts pass that do not know where the item is.
            if (x == 0 && y == 0)
                emit activated(-1, -1);
            else
                emit activated(x, y);
        });
        // The item's values are in place before any host can read them.
        update();
        // If either export fails, both objects are dropped, so update() and applyIcon() see no
        // item; the || skips the item export once the menu export has failed.
        if (!m_menuExporter->exportOn(bus, kMenuPath) || !m_item->exportOn(bus, QDBusObjectPath(kMenuPath))) {
            qWarning("stirwell: the tray item could not be exported on the session bus");
            m_item.reset();
            m_menuExporter.reset();
        }
        // Checked after the export, and only for a surviving item, so that a present watcher
        // suppresses the XEmbed fallback.
        watcherPresent = m_item && bus.interface()
            && bus.interface()->isServiceRegistered(StatusNotifierItem::kWatcherService).value();
    }
    // An X11 tray that speaks only XEmbed. Asking Qt about the tray settles
    // its own choice for the whole run, so ask only when no watcher is there.
    if (!watcherPresent && QGuiApplication::platformName() == QLatin1String("xcb"))
        createXEmbedTray();
    // Without a bus this is the first update; the XEmbed icon that applyIcon skipped while
    // m_hasContent was false is drawn here.
    update();
}

// Can run more than once, because the item registers with each watcher that appears; the m_shown
// check still emits trayShown at most once.
void TrayController::itemRegistered()
{
    // A StatusNotifierItem host took over: one icon only.
    m_xembedTray.reset();
    if (!m_shown) {
        m_shown = true;
        emit trayShown();
    }
}

void TrayController::createXEmbedTray()
{
    // Repeated calls keep the existing icon.
    if (m_xembedTray)
        return;
    m_xembedTray = WidgetsPlugin::createXEmbedTray({.activate = [this](int x, int y) { emit activated(x, y); },
                                                    .takeBreak = [this] { m_scheduler.startBreakTimer(); },
                                                    .quit = [this] { m_delegate.requestUserQuit(); }});
    // A null result leaves the StatusNotifierItem as the only route and sends no trayShown.
    if (!m_xembedTray)
        return;
    m_xembedTray->setTakeBreakVisible(m_scheduler.state() == BreakState::due);
    applyIcon();
    // An empty tooltip line shows just the title, otherwise "Stirwell — line".
    m_xembedTray->setToolTip(m_toolTip.isEmpty() ? kTitle : QStringLiteral("%1 — %2").arg(kTitle, m_toolTip));
    if (!m_shown) {
        m_shown = true;
        emit trayShown();
    }
}

void TrayController::update()
{
    const BreakState state = m_scheduler.state();
    const bool inMeeting = m_meetings.confirmedInMeeting();
    const MenuBarLabelContent content = m_menuBar.labelContent(
        state, m_scheduler.isActive(), m_scheduler.timeRemaining(), m_scheduler.breakTimeRemaining(),
        m_scheduler.intervalSeconds(), m_scheduler.currentBreakType(), inMeeting);
    const bool due = state == BreakState::due;
    if (m_xembedTray)
        m_xembedTray->setTakeBreakVisible(due);
    if (m_menuExporter) {
        m_menuExporter->setVisible(m_takeBreakId, due);
        m_menuExporter->setVisible(m_takeBreakSeparatorId, due);
    }
    const QString toolTip = toolTipText(state, m_scheduler.isActive(), m_scheduler.timeRemaining(),
                                        m_scheduler.breakTimeRemaining(), inMeeting);
    // Sent only on change; because toolTipText counts in whole minutes, this happens at most once
    // a minute while counting.
    if (toolTip != m_toolTip) {
        m_toolTip = toolTip;
        if (m_item)
            m_item->setToolTip(kTitle, m_toolTip);
        if (m_xembedTray)
            m_xembedTray->setToolTip(m_toolTip.isEmpty() ? kTitle : QStringLiteral("%1 — %2").arg(kTitle, m_toolTip));
    }
    const bool eyeBreakDot = m_menuBar.microBreakNudging();
    // m_hasContent makes the first call draw even when the content equals the default-constructed
    // m_content.
    if (m_hasContent && content == m_content && eyeBreakDot == m_eyeBreakDot)
        return;
    const bool labelSame = m_hasContent && content == m_content;
    m_content = content;
    m_eyeBreakDot = eyeBreakDot;
    m_hasContent = true;
    // A change of the dot alone redraws the icon without emitting labelChanged or resending the
    // label.
    if (!labelSame) {
        emit labelChanged(content.icon, content.text.value_or(QString()));
        if (m_item)
            m_item->setLabel(content.text.value_or(QString()), QStringLiteral("0:00"));
    }
    applyIcon();
}

void TrayController::applyIcon()
{
    // Nothing to draw before the first update, or when there is no tray at all.
    if (!m_hasContent || (!m_item && !m_xembedTray))
        return;
    QList<QImage> images;
    // One image per size in kIconSizes, so each host can pick the size it needs.
    for (int pixels : kIconSizes)
        images.append(renderLabel(m_content, pixels, m_eyeBreakDot));
    if (m_item)
        m_item->setIcon(images);
    if (m_xembedTray)
        m_xembedTray->setIcon(images);
}

QString TrayController::toolTipText(BreakState state, bool isActive, double timeRemaining, double breakTimeRemaining,
                                    bool isInMeeting)
{
    // A confirmed meeting outranks every break state.
    if (isInMeeting)
        return QStringLiteral("In a meeting");
    switch (state) {
    case BreakState::counting:
        // Counting while inactive gives an empty line, so the tooltip shows only the title.
        return isActive ? inMinutes(QStringLiteral("Next break in"), timeRemaining) : QString();
    case BreakState::due: return QStringLiteral("A break is due");
    case BreakState::nudge:
    case BreakState::softBlock:
    case BreakState::firmBlock:
    case BreakState::hardBlock: return QStringLiteral("Time for a break");
    case BreakState::breakActive: return inMinutes(QStringLiteral("Break ends in"), breakTimeRemaining);
    case BreakState::completed: return QStringLiteral("Break complete");
    case BreakState::paused: return QStringLiteral("Paused");
    }
    return QString();
}

QImage TrayController::renderLabel(const MenuBarLabelContent &content, int pixels, bool eyeBreakDot)
{
    QImage image = renderPlainLabel(content, pixels);
    if (!eyeBreakDot)
        return image;
    // An eye break is running: a cyan dot over the top-right corner.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x32, 0xd2, 0xf0));
    // The diameter is 34% of the side, about 7.5 px at 22 and 21.8 px at 64, and the dot sits
    // flush with the top and right edges.
    const qreal diameter = pixels * 0.34;
    painter.drawEllipse(QRectF(pixels - diameter, 0, diameter, diameter));
    return image;
}

QImage TrayController::renderPlainLabel(const MenuBarLabelContent &content, int pixels)
{
    const QString text = content.text.value_or(QString());
    // Without text the label is only the symbol in a light colour, with no background.
    if (text.isEmpty())
        return renderSymbol(content.icon, QColor(0xf2, 0xf2, 0xf7), pixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1c, 0x1c, 0x1e, 230));
    // Draws a dark translucent rounded square, with a corner radius of 22% of the side, behind the
    // text.
    painter.drawRoundedRect(QRectF(0, 0, pixels, pixels), pixels * 0.22, pixels * 0.22);
    const QColor green(0x30, 0xd1, 0x58);
    if (const std::optional<LabelGlyphs> glyphs = LabelGlyphs::layout(text)) {
        // Stirwell's own strokes: no font is loaded for the label.
        constexpr double kStroke = 1.1;
        const double margin = pixels * 0.14;
        // The scale is the smaller of two limits. The first fits the glyph width plus one stroke
        // into the side less two 14% margins; at 22 px that leaves 15.84 px. The second makes the
        // glyph height 50% of the side for up to two characters and 40% otherwise.
        const double scale = std::min((pixels - 2 * margin) / (glyphs->width + kStroke),
                                      pixels * (text.size() <= 2 ? 0.5 : 0.4) / LabelGlyphs::kHeight);
        // Centres the scaled glyph box in the square.
        painter.translate((pixels - glyphs->width * scale) / 2, (pixels - LabelGlyphs::kHeight * scale) / 2);
        painter.scale(scale, scale);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(green, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(glyphs->strokes);
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        for (const QPointF &dot : glyphs->dots)
            painter.drawEllipse(dot, kStroke * 0.7, kStroke * 0.7);
        return image;
    }
    // Text that LabelGlyphs cannot lay out uses the default font in bold, at 56%, 44% or 34% of
    // the side for up to two, three or more characters; at 22 px that is 12, 9 or 7 px.
    QFont font;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(pixels * (text.size() <= 2 ? 0.56 : text.size() <= 3 ? 0.44 : 0.34)));
    painter.setFont(font);
    painter.setPen(green);
    painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, text);
    return image;
}

} // namespace stirwell
