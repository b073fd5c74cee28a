// The popover and the floating eye-break reminder as the UI process draws
// them, from their QML over the real view model, in each state of the break
// engine: every page loads, shows the view model's texts and offers the
// right action. Each picture is saved under STIRWELL_TEST_OUTPUT_DIR.
#include "app/ui/SymbolItem.h"
#include "features/menubar/MenuBarContentVM.h"
#include "features/menubar/MenuBarVM.h"
#include "features/stats/StatsFigures.h"
#include "menubar/FakeMenuBarEngine.h"
#include "services/storage/PreferencesStore.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace stirwell {
namespace {

using test::FakeMenuBarEngine;

// 10:30 local on a working Monday.
double morning()
{
    // Seconds since the epoch for that local time; it serves as the fake engine's clock, and the
    // manual pause's auto-resume below lies 1800 s after it.
    return static_cast<double>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)).toSecsSinceEpoch());
}

class PopoverScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before any QML is loaded.
        SymbolItem::registerType();
        m_engine.at = morning();
        m_engine.streak = 4;
        m_engine.completed = 2;
        m_engine.due = 6;
        // 2460 s is 41 minutes, which the counting case expects as "41m left".
        m_engine.remaining = 2460;
    }

    // The window made from `file` over a fresh view model, shown and laid out.
    QQuickWindow *open(const QString &file)
    {
        // The window goes before the view model it binds to.
        m_window.reset();
        // Replacing m_vm destroys the previous view model, so the window bound to it has to be
        // gone first.
        m_vm = std::make_unique<MenuBarContentVM>(m_engine, m_menuBar);
        QQmlComponent component(&m_qml, QUrl(QStringLiteral("qrc:/stirwell/menubar/") + file));
        // EXPECT rather than ASSERT because the function returns a value; a failed load gives a
        // null window and the caller's ASSERT_NE stops.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject *>(m_vm.get())}})));
        if (!m_window)
            return nullptr;
        m_window->setOpacity(1);
        m_window->show();
        QCoreApplication::processEvents();
        return m_window.get();
    }

    QString text(const char *objectName) const
    {
        const auto *item = m_window->findChild<QQuickItem *>(QString::fromLatin1(objectName));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    bool visible(const char *objectName) const
    {
        const auto *item = m_window->findChild<QQuickItem *>(QString::fromLatin1(objectName));
        // A missing item counts as not visible, so EXPECT_FALSE(visible(...)) also passes when the
        // name is absent.
        return item && item->isVisible();
    }

    void save(const QString &name)
    {
        const QImage image = m_window->grabWindow();
        ASSERT_FALSE(image.isNull());
        const QDir dir(QStringLiteral(STIRWELL_TEST_OUTPUT_DIR));
        // The directory is created on each save, so the first picture needs no prior setup.
        QDir().mkpath(dir.path());
        EXPECT_TRUE(image.save(dir.filePath(name + QStringLiteral(".png"))));
    }

    // Members are destroyed in reverse order: the window first, then the view model, the engine
    // and last the QML engine; m_preferences is declared before m_menuBar, which is built from it.
    QQmlEngine m_qml;
    FakeMenuBarEngine m_engine;
    PreferencesStore m_preferences;
    MenuBarVM m_menuBar{m_preferences, MenuBarDisplayStyle::adaptive};
    std::unique_ptr<MenuBarContentVM> m_vm;
    std::unique_ptr<QQuickWindow> m_window;
};

struct StateCase {
    const char *name;
    BreakState state;
    std::set<PauseReason> reasons;
    bool inMeeting;
    const char *heroValue;
    // The empty string means the button is hidden and no title is checked.
    const char *primaryAction; // empty: none
};

TEST_F(PopoverScreens, EachStateShowsItsCountdownAndAction)
{
    const StateCase cases[] = {
        {"popover-counting", BreakState::counting, {}, false, "41m left", ""},
        {"popover-due", BreakState::due, {}, false, "Now", "Take Break Now"},
        {"popover-break", BreakState::breakActive, {}, false, "3:03", "End Break"},
        {"popover-paused-manual", BreakState::paused, {PauseReason::manual}, false, "—", "Resume"},
        {"popover-meeting-quiet-hours", BreakState::paused, {PauseReason::meeting, PauseReason::quietHours}, true, "—",
         "Resume"},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.breakState = c.state;
        m_engine.reasons = c.reasons;
        m_engine.inMeeting = c.inMeeting;
        // Only the meeting case carries a summary; the others clear it so a previous case's value
        // does not carry over.
        m_engine.summary = c.inMeeting ? std::optional<QString>(QStringLiteral("Camera and Zoom active")) : std::nullopt;
        // 183 s shows as "3:03" in the break case.
        m_engine.breakRemaining = 183;
        // Only a manual pause gets an auto-resume time, 11:00 on the same morning.
        m_engine.autoResume = c.reasons.contains(PauseReason::manual) ? std::optional<double>(morning() + 1800)
                                                                       : std::nullopt;
        QQuickWindow *window = open(QStringLiteral("Popover.qml"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(text("heroValue"), QString::fromUtf8(c.heroValue));
        EXPECT_EQ(visible("primaryAction"), *c.primaryAction != '\0');
        if (*c.primaryAction) {
            EXPECT_EQ(m_vm->primaryActionTitle(), QString::fromUtf8(c.primaryAction));
        }
        EXPECT_EQ(window->width(), 320);
        save(QString::fromLatin1(c.name));
    }
}

TEST_F(PopoverScreens, TheEyeBreakShowsInThePopoverAndTheFloatingReminder)
{
    m_engine.eyeNudging = true;
    m_engine.eyeTimeRemaining = 14;
    m_engine.eyeInstruction = QStringLiteral("Look out of a window at the farthest point you can see");
    QQuickWindow *popover = open(QStringLiteral("Popover.qml"));
    ASSERT_NE(popover, nullptr);
    // Measures the popover's wanted height with the eye-break row off, after letting events run,
    // as the baseline for the comparison below.
    const int withoutRow = [&] {
        m_engine.eyeNudging = false;
        emit m_engine.changed();
        QCoreApplication::processEvents();
        return popover->property("wantedHeight").toInt();
    }();
    m_engine.eyeNudging = true;
    emit m_engine.changed();
    // The layout follows at the next frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover->property("wantedHeight").toInt() > withoutRow; }, 2000))
        << "the eye-break row makes the popover taller";
    save(QStringLiteral("popover-eye-break"));

    // The overflow menu over the page, with the pause choices opened.
    popover->setProperty("menuOpen", true);
    popover->setProperty("openSubmenu", 3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible("overflowMenu"));
    save(QStringLiteral("popover-menu"));

    // open replaces m_window and m_vm, so the popover window is destroyed here and its pointer
    // must not be used again; the engine and its eye-break values stay.
    QQuickWindow *panel = open(QStringLiteral("EyeBreakPanel.qml"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(360, 144));
    EXPECT_EQ(text("eyeSeconds"), QStringLiteral("14s"));
    save(QStringLiteral("eye-break-reminder"));
    // Done and Dismiss reach the engine.
    QMetaObject::invokeMethod(m_vm.get(), "eyeDone");
    QMetaObject::invokeMethod(m_vm.get(), "eyeDismiss");
    EXPECT_TRUE(m_engine.requests.contains(QStringLiteral("eyeBreakDone")));
    EXPECT_TRUE(m_engine.requests.contains(QStringLiteral("eyeBreakDismiss")));
}

TEST_F(PopoverScreens, TheCommitmentPageOffersTheModesThenShowsTheLock)
{
    QQuickWindow *popover = open(QStringLiteral("Popover.qml"));
    ASSERT_NE(popover, nullptr);
    // trigger returns false when the view model does not accept the name.
    ASSERT_TRUE(m_vm->trigger(QStringLiteral("precommit")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible("startMyDay"));
    EXPECT_FALSE(visible("close"));
    save(QStringLiteral("precommit-choose"));

    // Committed this morning, locked until 6 PM.
    m_engine.committed = true;
    m_engine.lockHour = 18;
    m_engine.mode = CommitmentMode::warrior;
    // The view model reads the engine again only when changed is emitted.
    emit m_engine.changed();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visible("close"));
    EXPECT_FALSE(visible("startMyDay"));
    save(QStringLiteral("precommit-locked"));
}

TEST_F(PopoverScreens, TheStatisticsPageShowsTheWeek)
{
    // A week of breaks: a 9-day streak, today 2 of 3, one day with nothing due.
    StatsFigures figures;
    figures.streakDays = 9;
    figures.todayCompleted = 2;
    figures.todaySkipped = 1;
    figures.todayDue = 3;
    figures.todayCompliance = 2.0 / 3;
    figures.todayMicroBreaks = 6;
    figures.todaySnoozesUsed = 1;
    const int completed[] = {5, 7, 0, 6, 8, 4, 2};
    const int skipped[] = {1, 0, 0, 2, 0, 1, 1};
    for (int i = 0; i < 7; ++i) {
        DailyRecord record;
        // i from 0 to 6 gives the dates 2026-12-08 to 2026-12-14, zero-padded to two digits,
        // ending on the day morning() returns.
        record.date = QStringLiteral("2026-12-%1").arg(8 + i, 2, 10, QLatin1Char('0'));
        record.sessionsCompleted = completed[i];
        record.sessionsSkipped = skipped[i];
        // The third day has 0 completed and 0 skipped, so nothing was due: the empty day of the
        // week.
        record.sessionsDue = completed[i] + skipped[i];
        figures.weeklyRecords.append(record);
        figures.weeklyCompleted += completed[i];
        figures.weeklySkipped += skipped[i];
    }
    // Set directly, not derived from the records; the loop's weekly totals are 32 completed and 5
    // skipped.
    figures.weeklyAvgCompliance = 0.84;
    figures.currentMilestone = StreakMilestone::week;
    figures.nextMilestone = StreakMilestone::twoWeeks;
    m_engine.statsMap = figures.toVariantMap();

    QQuickWindow *popover = open(QStringLiteral("Popover.qml"));
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(m_vm->trigger(QStringLiteral("stats")));
    QCoreApplication::processEvents();
    EXPECT_EQ(text("streakText"), QStringLiteral("9 day streak"));
    EXPECT_TRUE(visible("complianceChart"));
    EXPECT_TRUE(visible("sessionsChart"));
    save(QStringLiteral("stats"));
}

} // namespace
} // namespace stirwell

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Drawn without a GPU, in a fixed locale for the short times.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Set before any view model or window is made, so every text in the tests is formatted in this
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
