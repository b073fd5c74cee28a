// The streak shown in the tray follows the records: every outcome the engine
// records, and the change of the habit day.

#include "AppCoreParts.h"

#include "app/core/StreakFollower.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

TEST(StreakFollower, ASkipThatBreaksTheStreakShowsAtOnce)
{
    AppCoreParts parts;
    // A completed break earlier today: a one-day streak.
    parts.habits.streakTracker().recordCompletion(CommitmentMode::normal, BreakType::movement);
    std::vector<int> shown;
    StreakFollower follower(parts.runtime, parts.scheduler, [&shown](int days) { shown.push_back(days); });
    EXPECT_EQ(shown, std::vector<int>{1});

    parts.scheduler.start();
    ASSERT_TRUE(parts.advanceUntil(S::nudge));
    parts.scheduler.confirmSkip(CommitmentMode::normal); // 1 of 2 done: below 70 %
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 0);
    EXPECT_EQ(shown.back(), parts.scheduler.getStreakDays());

    // The next completion brings it back (2 of 3 is still below 70 %; 3 of 4
    // is not).
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(parts.advanceUntil(S::completed));
        ASSERT_TRUE(parts.advanceUntil(S::counting, 10));
    }
    EXPECT_EQ(shown.back(), 1);
}

TEST(StreakFollower, TheChangeOfDayShows)
{
    // 23:30 in Berlin is 22:30 UTC: the habit day changes at 01:00 local.
    AppCoreParts parts(23, 30);
    parts.habits.streakTracker().recordCompletion(CommitmentMode::normal, BreakType::movement);
    std::vector<int> shown;
    StreakFollower follower(parts.runtime, parts.scheduler, [&shown](int days) { shown.push_back(days); });
    EXPECT_EQ(shown, std::vector<int>{1});
    parts.advance(85 * 60); // 00:55 local: still the same habit day
    EXPECT_EQ(shown, std::vector<int>{1});
    parts.advance(6 * 60); // 01:01 local, 00:01 UTC
    // The tracker's word for the new day: it has no record yet, and a day
    // missing from the records ends the streak.
    EXPECT_EQ(shown, (std::vector<int>{1, 0}));
    EXPECT_EQ(shown.back(), parts.habits.streakTracker().currentStreak());
}

TEST(StreakFollower, ADayChangeSleptThroughIsNoticedOnWaking)
{
    AppCoreParts parts(23, 30);
    parts.habits.streakTracker().recordCompletion(CommitmentMode::normal, BreakType::movement);
    std::vector<int> shown;
    StreakFollower follower(parts.runtime, parts.scheduler, [&shown](int days) { shown.push_back(days); });
    parts.runtime.suspend(8 * 3600); // timers stand still; 07:30 on waking
    parts.advance(60);
    EXPECT_EQ(shown, (std::vector<int>{1, 0}));
}
