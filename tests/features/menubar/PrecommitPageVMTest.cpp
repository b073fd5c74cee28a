// The popover's commitment page on virtual time against the real break
// engine: the choice before a commitment, the lock after one, the lock
// hour's text, and a commitment of another day ignored.
#include "support/QtPrinters.h"

#include "SchedulerMenuBarEngine.h"
#include "features/menubar/PrecommitPageVM.h"
#include "services/engine/EngineHarness.h"
#include "services/habits/DailyCommitment.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::EngineHarness;
using stirwell::test::SchedulerMenuBarEngine;

namespace {

// Each Page builds its own harness starting at the given hour, minute 0, with a view over the
// harness and a commitment page VM over that view.
struct Page {
    explicit Page(int hour)
        : engine(hour, 0, false)
    {
        // The scheduler is running before any step of a test; commit() through the view configures
        // and starts it again.
        engine.scheduler->start();
    }

    // Returns the title of the first mode map flagged "selected", or an empty string when no mode
    // is selected.
    [[nodiscard]] QString selectedTitle() const
    {
        for (const QVariant &mode : vm.modes())
            if (mode.toMap().value(QStringLiteral("selected")).toBool())
                return mode.toMap().value(QStringLiteral("title")).toString();
        return {};
    }

    EngineHarness engine;
    // Members are built in the order they are declared, so the view and the VM bind to a harness
    // that already exists; moving them above engine would hand them unconstructed members.
    SchedulerMenuBarEngine view{*engine.scheduler, engine.runtime, engine.preferences, engine.analytics,
                                engine.notifications};
    PrecommitPageVM vm{view, engine.runtime.calendar()};
};

TEST(PrecommitPageVMTest, LockHourTexts)
{
    // Hours map onto a 12-hour clock: 12 stays "12 PM" and 0 becomes "12 AM".
    const std::pair<int, const char *> cases[] = {{18, "6 PM"}, {20, "8 PM"}, {15, "3 PM"}, {21, "9 PM"},
                                                  {12, "12 PM"}, {9, "9 AM"}, {0, "12 AM"}};
    for (const auto &[hour, text] : cases)
        EXPECT_EQ(PrecommitPageVM::lockHourText(hour), QString::fromUtf8(text)) << hour;
}

TEST(PrecommitPageVMTest, WithoutACommitmentNormalIsChosenAndLocksInAtTheStoredHour)
{
    // The clock starts at 10:00, before the default lock hour of 18.
    Page page(10);
    EXPECT_FALSE(page.vm.locked());
    EXPECT_EQ(page.selectedTitle(), QStringLiteral("Normal"));
    EXPECT_EQ(page.vm.locksInLine(), QStringLiteral("Locks in until 6 PM"));
    EXPECT_EQ(page.vm.modes().size(), 3);

    // The line follows the stored preference at once, with no load() call in between.
    page.engine.preferences.setInt(DailyCommitment::kLockUntilHourKey, 20);
    EXPECT_EQ(page.vm.locksInLine(), QStringLiteral("Locks in until 8 PM"));
    page.vm.select(QStringLiteral("warrior"));
    // The commit records the preference as it stands now, 20, which the stored record then shows.
    page.vm.startMyDay();
    const auto stored = DailyCommitment::loadToday(page.engine.preferences, page.engine.runtime);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->mode, CommitmentMode::warrior);
    EXPECT_EQ(stored->lockedUntilHour, 20);
    EXPECT_EQ(page.engine.scheduler->currentMode(), CommitmentMode::warrior);
}

TEST(PrecommitPageVMTest, ACommitmentLocksUntilItsHourThenTheChoiceComesBackWithItsMode)
{
    Page page(10);
    page.vm.select(QStringLiteral("gentle"));
    page.vm.startMyDay();
    // The page is reloaded after committing before its locked state is read.
    page.vm.load();
    EXPECT_TRUE(page.vm.locked());
    EXPECT_EQ(page.vm.committedTitle(), QStringLiteral("Committed to Gentle"));
    EXPECT_EQ(page.vm.committedDescription(), description(CommitmentMode::gentle));
    EXPECT_EQ(page.vm.lockedUntilLine(), QStringLiteral("Locked until 6 PM"));
    // A second "Start my day" while locked changes nothing.
    page.vm.select(QStringLiteral("warrior"));
    page.vm.startMyDay();
    EXPECT_EQ(DailyCommitment::loadToday(page.engine.preferences, page.engine.runtime)->mode, CommitmentMode::gentle);

    // At 18:00, the lock hour itself, the lock has ended and the choice returns with the committed
    // mode preselected.
    page.engine.advanceTo(QStringLiteral("18:00"));
    page.vm.load();
    EXPECT_FALSE(page.vm.locked());
    EXPECT_EQ(page.selectedTitle(), QStringLiteral("Gentle"));
}

TEST(PrecommitPageVMTest, ACommitmentOfAnotherDayIsIgnored)
{
    Page page(10);
    // Only a commitment dated today is loaded, so this old one, even with a late lock hour, leaves
    // the page unlocked with the default mode.
    DailyCommitment yesterday;
    yesterday.mode = CommitmentMode::warrior;
    yesterday.date = QStringLiteral("2000-01-01");
    yesterday.lockedUntilHour = 23;
    DailyCommitment::save(yesterday, page.engine.preferences);
    page.vm.load();
    EXPECT_FALSE(page.vm.locked());
    EXPECT_EQ(page.selectedTitle(), QStringLiteral("Normal"));
}

} // namespace
