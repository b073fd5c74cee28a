#pragma once

#include "features/menubar/PrecommitPageVM.h"
#include "features/stats/StatsVM.h"
#include "runtime/LocalCalendar.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace stirwell {

class MenuBarEngine;
class MenuBarVM;

// The tray popover's view model: every text the popover shows and the
// actions it offers, over the engine and the tray's view model.
//
// The day's figures (streak, progress, mode) are copied from the engine each
// time the main page is shown; everything that changes by the second (the
// countdown, the state, pauses, meetings, the eye-break row) follows the
// engine's `changed()` and `tick()`. An empty text means "not shown".
class MenuBarContentVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString page READ page NOTIFY changed)
    // The commitment page's own view model.
    Q_PROPERTY(QObject *precommit READ precommit CONSTANT)
    // The statistics page's, filled each time the page is shown.
    Q_PROPERTY(QObject *stats READ stats CONSTANT)

    Q_PROPERTY(QString streakIcon READ streakIcon NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(QString modeIcon READ modeIcon NOTIFY changed)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY changed)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY changed)
    Q_PROPERTY(QString modeAccessibilityLabel READ modeAccessibilityLabel NOTIFY changed)

    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(QString heroValue READ heroValue NOTIFY changed)
    Q_PROPERTY(QString pausedSubtitle READ pausedSubtitle NOTIFY changed)
    Q_PROPERTY(QString heroTooltip READ heroTooltip NOTIFY changed)
    Q_PROPERTY(QString heroAccessibilityLabel READ heroAccessibilityLabel NOTIFY changed)

    Q_PROPERTY(QString daySubtitle READ daySubtitle NOTIFY changed)
    Q_PROPERTY(QString upcomingMeeting READ upcomingMeeting NOTIFY changed)
    Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY changed)
    Q_PROPERTY(QVariantList progressCapsules READ progressCapsules NOTIFY changed)
    Q_PROPERTY(QString progressTooltip READ progressTooltip NOTIFY changed)
    Q_PROPERTY(QString progressAccessibilityLabel READ progressAccessibilityLabel NOTIFY changed)

    Q_PROPERTY(bool primaryActionVisible READ primaryActionVisible NOTIFY changed)
    Q_PROPERTY(QString primaryActionTitle READ primaryActionTitle NOTIFY changed)
    Q_PROPERTY(QString primaryActionTooltip READ primaryActionTooltip NOTIFY changed)
    Q_PROPERTY(QString primaryActionId READ primaryActionId NOTIFY changed)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)

    Q_PROPERTY(bool eyeBreakNudging READ eyeBreakNudging NOTIFY changed)
    Q_PROPERTY(QString eyeBreakSecondsText READ eyeBreakSecondsText NOTIFY changed)
    Q_PROPERTY(double eyeBreakProgress READ eyeBreakProgress NOTIFY changed)
    Q_PROPERTY(QString eyeBreakInstruction READ eyeBreakInstruction NOTIFY changed)

public:
    static inline const QString kMainPage = QStringLiteral("main");
    static inline const QString kStatsPage = QStringLiteral("stats");
    static inline const QString kPrecommitPage = QStringLiteral("precommit");
    static inline const QString kSettingsPage = QStringLiteral("settings");
    static constexpr double kEyeBreakSeconds = 20;

    // `engine` and `menuBar` must outlive this object. Local times (the
    // workday, "Until ...") are read in `calendar`.
    MenuBarContentVM(MenuBarEngine &engine, MenuBarVM &menuBar, LocalCalendar calendar = LocalCalendar(),
                     QObject *parent = nullptr);

    [[nodiscard]] QString page() const { return m_page; }
    [[nodiscard]] PrecommitPageVM *precommit() { return &m_precommit; }
    [[nodiscard]] StatsVM *stats() { return &m_stats; }

    [[nodiscard]] QString streakIcon() const { return m_streakIcon; }
    [[nodiscard]] QString streakText() const { return m_streakText; }
    [[nodiscard]] QString modeIcon() const { return m_modeIcon; }
    [[nodiscard]] QString modeTitle() const { return m_modeTitle; }
    [[nodiscard]] QString modeHelp() const { return m_modeHelp; }
    [[nodiscard]] QString modeAccessibilityLabel() const { return m_modeAccessibilityLabel; }

    [[nodiscard]] QString eyebrow() const { return m_eyebrow; }
    [[nodiscard]] QString heroValue() const { return m_heroValue; }
    [[nodiscard]] QString pausedSubtitle() const { return m_pausedSubtitle; }
    [[nodiscard]] QString heroTooltip() const { return m_heroTooltip; }
    [[nodiscard]] QString heroAccessibilityLabel() const { return m_heroAccessibilityLabel; }

    [[nodiscard]] QString daySubtitle() const { return m_daySubtitle; }
    [[nodiscard]] QString upcomingMeeting() const { return m_upcomingMeeting; }
    [[nodiscard]] bool progressVisible() const { return m_progressVisible; }
    // "done", "needed" or "bonus" per capsule.
    [[nodiscard]] QVariantList progressCapsules() const { return m_progressCapsules; }
    [[nodiscard]] QString progressTooltip() const { return m_progressTooltip; }
    [[nodiscard]] QString progressAccessibilityLabel() const { return m_progressAccessibilityLabel; }

    [[nodiscard]] bool primaryActionVisible() const { return !m_primaryActionId.isEmpty(); }
    [[nodiscard]] QString primaryActionTitle() const { return m_primaryActionTitle; }
    [[nodiscard]] QString primaryActionTooltip() const { return m_primaryActionTooltip; }
    [[nodiscard]] QString primaryActionId() const { return m_primaryActionId; }
    // Maps with "title", "icon", "enabled", "actionId", "shortcut",
    // "isSeparator", "isSubmenu" and, for a submenu, "entries".
    [[nodiscard]] QVariantList menuEntries() const { return m_menuEntries; }

    [[nodiscard]] bool eyeBreakNudging() const { return m_eyeBreakNudging; }
    // "14s"
    [[nodiscard]] QString eyeBreakSecondsText() const { return m_eyeBreakSecondsText; }
    // 0 at the start of the reminder, 1 at its end.
    [[nodiscard]] double eyeBreakProgress() const { return m_eyeBreakProgress; }
    [[nodiscard]] QString eyeBreakInstruction() const { return m_eyeBreakInstruction; }

    // The popover opened on its main page: copies the day's figures and tells
    // the engine. On another page only the live values are read again.
    Q_INVOKABLE void opened();
    // Reads the live values again; the popover calls it once a second while
    // it is shown so that the countdown and the day's texts move on.
    Q_INVOKABLE void tick();
    // Performs a popover action by its identifier ("take_break",
    // "pause_for_30m", "stats", ...) after reporting the tap to the engine.
    // An action the popover does not offer at the moment (a pause in a mode
    // that permits none, say) is neither reported nor performed; returns
    // whether it was.
    Q_INVOKABLE bool trigger(const QString &actionId);
    // Back from a secondary page to the main page, whose figures are copied
    // again as on opening.
    Q_INVOKABLE void back();
    Q_INVOKABLE void eyeDone();
    Q_INVOKABLE void eyeDismiss();

signals:
    void changed();

private:
    void showMainPage();
    void setPage(const QString &page);
    void update();
    [[nodiscard]] bool offers(const QString &actionId) const;
    [[nodiscard]] double now() const;

    MenuBarEngine &m_engine;
    MenuBarVM &m_menuBar;
    LocalCalendar m_calendar;
    QString m_page = kMainPage;
    PrecommitPageVM m_precommit;
    StatsVM m_stats;

    QString m_streakIcon;
    QString m_streakText;
    QString m_modeIcon;
    QString m_modeTitle;
    QString m_modeHelp;
    QString m_modeAccessibilityLabel;
    QString m_eyebrow;
    QString m_heroValue;
    QString m_pausedSubtitle;
    QString m_heroTooltip;
    QString m_heroAccessibilityLabel;
    QString m_daySubtitle;
    QString m_upcomingMeeting;
    bool m_progressVisible = false;
    QVariantList m_progressCapsules;
    QString m_progressTooltip;
    QString m_progressAccessibilityLabel;
    QString m_primaryActionTitle;
    QString m_primaryActionTooltip;
    QString m_primaryActionId;
    QVariantList m_menuEntries;
    bool m_eyeBreakNudging = false;
    QString m_eyeBreakSecondsText;
    double m_eyeBreakProgress = 0;
    QString m_eyeBreakInstruction;
};

} // namespace stirwell
