/*
 * Acts as the popover's view model. update() recomputes every displayed field from the engine and
 * the MenuBarVM whenever either emits changed, and emits its own changed only when some field
 * differs. A page string selects the main, statistics, commitment or settings view; entering the
 * commitment page loads today's commitment, and entering the statistics page reads the figures
 * once. trigger() accepts an action id only if offers() finds it available in the current state,
 * then reports the tap to the engine and carries the action out.
 */
#include "features/menubar/MenuBarContentVM.h"

#include "features/menubar/MenuBarActionIds.h"
#include "features/menubar/MenuBarEngine.h"
#include "features/menubar/MenuBarVM.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace stirwell {

namespace {

// Shown on the eye-break reminder whenever the engine gives an empty instruction.
const QString kNoEyeExercise = QStringLiteral("Look at something 20 feet away");

// Builds the map a QML delegate reads for one entry. Submenus carry their children, converted
// recursively, under "entries".
QVariantMap toVariant(const MenuBarMenuEntry &entry)
{
    QVariantMap map{
        {QStringLiteral("title"), entry.title},
        {QStringLiteral("icon"), entry.icon},
        {QStringLiteral("enabled"), entry.enabled},
        {QStringLiteral("actionId"), entry.actionId},
        {QStringLiteral("shortcut"), entry.shortcut},
        {QStringLiteral("isSeparator"), entry.kind == MenuBarMenuEntry::Kind::separator},
        {QStringLiteral("isSubmenu"), entry.kind == MenuBarMenuEntry::Kind::submenu},
    };
    if (entry.kind == MenuBarMenuEntry::Kind::submenu) {
        QVariantList children;
        for (const MenuBarMenuEntry &child : entry.children)
            children << toVariant(child);
        map.insert(QStringLiteral("entries"), children);
    }
    return map;
}

// The enabled actions of a menu, submenus included.
void collectActionIds(const QList<MenuBarMenuEntry> &entries, QStringList &ids)
{
    // Depth-first. A disabled entry's own id is skipped, but its children are still visited, so
    // their enabled ids count.
    for (const MenuBarMenuEntry &entry : entries) {
        if (entry.enabled && !entry.actionId.isEmpty())
            ids << entry.actionId;
        collectActionIds(entry.children, ids);
    }
}

// Writes only on change. It only ever sets the shared flag, never clears it, so one flag collects
// changes across all the fields update() touches.
template <typename T>
void assign(T &field, T value, bool &differs)
{
    if (field == value)
        return;
    field = std::move(value);
    differs = true;
}

} // namespace

MenuBarContentVM::MenuBarContentVM(MenuBarEngine &engine, MenuBarVM &menuBar, LocalCalendar calendar,
                                   QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_menuBar(menuBar)
    , m_calendar(std::move(calendar))
    , m_precommit(engine, m_calendar)
    , m_stats(m_calendar)
{
    // Both sources funnel into update(). The first call fills every field before any view reads
    // them.
    connect(&engine, &MenuBarEngine::changed, this, &MenuBarContentVM::update);
    connect(&menuBar, &MenuBarVM::changed, this, &MenuBarContentVM::update);
    update();
}

double MenuBarContentVM::now() const
{
    return m_engine.now();
}

// Reopening on the main page refreshes the streak and day figures and notifies the engine. Other
// pages keep their state and are only recomputed.
void MenuBarContentVM::opened()
{
    if (m_page == kMainPage)
        showMainPage();
    else
        update();
}

void MenuBarContentVM::tick()
{
    update();
}

void MenuBarContentVM::back()
{
    // The page is reset first so update() inside showMainPage already sees the main page.
    setPage(kMainPage);
    showMainPage();
}

void MenuBarContentVM::eyeDone()
{
    m_engine.eyeBreakDone();
}

void MenuBarContentVM::eyeDismiss()
{
    m_engine.eyeBreakDismiss();
}

void MenuBarContentVM::showMainPage()
{
    // MenuBarVM is refreshed before update() so the fields read its fresh figures; the engine
    // hears of the opening last.
    m_menuBar.refresh(m_engine);
    update();
    m_engine.popoverOpened();
}

void MenuBarContentVM::setPage(const QString &page)
{
    // A repeated page is a no-op, so re-entering the same page does not reload the commitment or
    // re-read the statistics.
    if (page == m_page)
        return;
    m_page = page;
    // The commitment page shows today's commitment as it is now.
    if (m_page == kPrecommitPage)
        m_precommit.load();
    // The statistics are read once per showing of their page.
    if (m_page == kStatsPage)
        if (const std::optional<StatsFigures> figures = StatsFigures::fromVariantMap(m_engine.stats()))
            m_stats.setFigures(*figures);
    emit changed();
}

bool MenuBarContentVM::offers(const QString &actionId) const
{
    namespace action = menuBarAction;
    // Navigation and quit are offered in every state.
    if (actionId == action::stats || actionId == action::precommit || actionId == action::settings
        || actionId == action::modePill || actionId == action::quit)
        return true;
    if (actionId == action::takeBreak || actionId == action::endBreak || actionId == action::resume) {
        // Take break, end break and resume are offered only when the current state's primary
        // action is exactly that id. For example, resume is refused while the primary action is
        // take_break.
        const auto primary = MenuBarVM::primaryAction(m_engine.state());
        return primary && primary->actionId == actionId;
    }
    // The pauses: exactly what the menu offers now.
    QStringList ids;
    // Everything else counts only if it appears, enabled, in the overflow menu built for this
    // moment; this also covers pauses inside submenus.
    collectActionIds(MenuBarVM::overflowMenu(m_engine.state(), m_engine.commitmentMode(), m_engine.committedToday(),
                                             m_menuBar.workdayEndHour(), now(), m_calendar),
                     ids);
    return ids.contains(actionId);
}

bool MenuBarContentVM::trigger(const QString &actionId)
{
    namespace action = menuBarAction;
    // An id the current state does not offer is refused before anything reaches the engine, even
    // if the view still shows it.
    if (!offers(actionId))
        return false;
    // The tap is reported before the action runs.
    m_engine.actionTapped(actionId);
    if (actionId == action::takeBreak) {
        m_engine.startBreak();
    } else if (actionId == action::endBreak) {
        m_engine.completeBreak();
    } else if (actionId == action::resume) {
        m_engine.resumeManual();
    } else if (actionId == action::pauseUntilEndOfDay) {
        // Pauses until the workday end that MenuBarVM computes from now() and the configured end
        // hour.
        m_engine.pauseUntil(MenuBarVM::workdayEnd(now(), m_menuBar.workdayEndHour(), m_calendar));
    } else if (actionId == action::stats || actionId == action::settings || actionId == action::precommit) {
        setPage(actionId);
    } else if (actionId == action::modePill) {
        // The mode pill opens the commitment page.
        setPage(kPrecommitPage);
    } else if (actionId == action::quit) {
        m_engine.quit();
    } else {
        // For example, "pause_for_60m" pauses until now() + 3600 seconds. An offered id that
        // matches none of the three durations only gets the tap report.
        for (int minutes : {30, 60, 120})
            if (actionId == action::pauseFor(minutes))
                m_engine.pauseUntil(now() + minutes * 60.0);
    }
    // Refreshes the fields right away instead of waiting for the engine's changed signal.
    update();
    return true;
}

void MenuBarContentVM::update()
{
    bool differs = false;
    // Engine values are read once so every field is derived from the same moment and state.
    const double moment = now();
    const BreakState state = m_engine.state();
    const std::set<PauseReason> reasons = m_engine.pauseReasons();
    const bool meeting = m_engine.meetingConfirmed();
    const BreakType breakType = m_engine.breakType();
    const std::optional<QString> summary = m_engine.detectionSummary();

    const StreakHeadline headline = m_menuBar.streakHeadline();
    assign(m_streakIcon, headline.icon(), differs);
    assign(m_streakText, headline.text(), differs);
    const CommitmentMode mode = m_menuBar.currentMode();
    assign(m_modeIcon, icon(mode), differs);
    assign(m_modeTitle, label(mode), differs);
    assign(m_modeHelp, m_menuBar.modePillHelpText(), differs);
    assign(m_modeAccessibilityLabel, m_menuBar.modePillAccessibilityLabel(), differs);

    const QString eyebrow = MenuBarVM::heroEyebrow(state, reasons, meeting, breakType);
    const std::optional<QString> subtitle =
        MenuBarVM::heroSubtitle(reasons, meeting, m_engine.pendingAutoResume(), summary, m_calendar);
    assign(m_eyebrow, eyebrow, differs);
    assign(m_heroValue, MenuBarVM::heroValue(state, m_engine.timeRemaining(), m_engine.breakTimeRemaining()),
           differs);
    assign(m_pausedSubtitle, subtitle.value_or(QString()), differs);
    assign(m_heroTooltip, m_menuBar.circadianTooltip(), differs);
    assign(m_heroAccessibilityLabel,
           MenuBarVM::heroAccessibilityLabel(state, m_engine.timeRemaining(), breakType, eyebrow, subtitle), differs);

    assign(m_daySubtitle, m_menuBar.daySubtitleNow(moment, m_calendar).value_or(QString()), differs);
    // No upcoming meeting is shown while a meeting is already confirmed.
    const std::optional<QString> upcoming = meeting ? std::nullopt : m_engine.upcomingMeetingLabel();
    assign(m_upcomingMeeting, upcoming.value_or(QString()), differs);
    const int completed = m_menuBar.todayCompleted();
    const int due = m_menuBar.todayDue();
    // The progress strip appears only when at least one break is due today.
    assign(m_progressVisible, due >= 1, differs);
    QVariantList capsules;
    for (ProgressCapsule capsule : MenuBarVM::progressCapsules(completed, due))
        capsules << rawValue(capsule);
    assign(m_progressCapsules, capsules, differs);
    assign(m_progressTooltip, MenuBarVM::progressStripTooltip(completed, due), differs);
    assign(m_progressAccessibilityLabel, MenuBarVM::progressStripAccessibilityLabel(completed, due), differs);

    const std::optional<MenuBarPrimaryAction> primary = MenuBarVM::primaryAction(state);
    assign(m_primaryActionTitle, primary ? primary->title : QString(), differs);
    assign(m_primaryActionTooltip, primary ? primary->tooltip : QString(), differs);
    assign(m_primaryActionId, primary ? primary->actionId : QString(), differs);
    QVariantList entries;
    for (const MenuBarMenuEntry &entry :
         MenuBarVM::overflowMenu(state, m_engine.commitmentMode(), m_engine.committedToday(),
                                 m_menuBar.workdayEndHour(), moment, m_calendar))
        entries << toVariant(entry);
    assign(m_menuEntries, entries, differs);

    const bool nudging = m_engine.eyeBreakNudging();
    const double eyeLeft = m_engine.eyeBreakTimeRemaining();
    // Whole seconds, truncated. For example, 12.7 gives "12s"; a non-finite or non-positive value
    // gives "0s".
    const qint64 eyeSeconds = std::isfinite(eyeLeft) && eyeLeft > 0 ? static_cast<qint64>(eyeLeft) : 0;
    const QString instruction = m_engine.eyeBreakInstruction();
    assign(m_eyeBreakNudging, nudging, differs);
    assign(m_eyeBreakSecondsText, QStringLiteral("%1s").arg(eyeSeconds), differs);
    // Fraction of the eye break already elapsed. For example, with a quarter of kEyeBreakSeconds
    // left it is 0.75; values outside 0–1 are clamped, and a non-finite value shows 0.
    assign(m_eyeBreakProgress,
           std::isfinite(eyeLeft) ? std::clamp(1.0 - eyeLeft / kEyeBreakSeconds, 0.0, 1.0) : 0.0, differs);
    assign(m_eyeBreakInstruction, instruction.isEmpty() ? kNoEyeExercise : instruction, differs);

    // At most one changed signal per update, and none when nothing differed.
    if (differs)
        emit changed();
}

} // namespace stirwell
