// Which screens a break brings up: the break screens, or, while the user
// presents, a break reminder at every overlay state that finds none up.

#include "AppCoreParts.h"

#include "app/core/BreakScreenRouter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

namespace {

struct RoutingCase {
    const char *name;
    std::set<BreakState> presentingIn; // the user presents while the engine is in these states
    QStringList expected;              // what the screens did, and in which state
};

class BreakScreenRouting : public ::testing::TestWithParam<RoutingCase> {};

// One break from its first nudge to the next countdown, nobody touching it:
// nudge, soft, firm and hard block, the break, its completion, counting.
TEST_P(BreakScreenRouting, FollowsTheBreakAndThePresentingFlag)
{
    const RoutingCase &c = GetParam();
    AppCoreParts parts;
    bool overlayUp = false;
    QStringList log;
    auto at = [&parts] { return rawValue(parts.scheduler.state()); };
    BreakScreenRouter router(
        parts.scheduler,
        {.presenting = [&] { return c.presentingIn.contains(parts.scheduler.state()); },
         .overlayVisible = [&] { return overlayUp; },
         .showOverlay =
             [&] {
                 overlayUp = true;
                 log << QStringLiteral("show@") + at();
             },
         .hideOverlay =
             [&] {
                 overlayUp = false;
                 log << QStringLiteral("hide@") + at();
             },
         .sendBreakReminder = [&](BreakType type) { log << QStringLiteral("remind %1@%2").arg(rawValue(type), at()); }});
    parts.scheduler.start();
    ASSERT_TRUE(parts.advanceUntil(S::nudge));
    ASSERT_TRUE(parts.advanceUntil(S::completed, 900));
    ASSERT_TRUE(parts.advanceUntil(S::counting, 10));
    parts.advance(1);
    EXPECT_EQ(log, c.expected);
}

const std::set<BreakState> kEveryOverlayState{S::nudge,    S::softBlock,   S::firmBlock,
                                              S::hardBlock, S::breakActive, S::completed};

INSTANTIATE_TEST_SUITE_P(
    Presenting, BreakScreenRouting,
    ::testing::Values(
        RoutingCase{"Never", {}, {"show@nudge", "hide@counting"}},
        // Sharing the screen throughout: a reminder at every overlay state,
        // never a break screen.
        RoutingCase{"Throughout",
                    kEveryOverlayState,
                    {"remind movement@nudge", "remind movement@softBlock", "remind movement@firmBlock",
                     "remind movement@hardBlock", "remind movement@breakActive", "remind movement@completed"}},
        // Screens already up stay up when presenting starts.
        RoutingCase{"FromTheSoftBlockOn",
                    {S::softBlock, S::firmBlock, S::hardBlock, S::breakActive, S::completed},
                    {"show@nudge", "hide@counting"}},
        // When presenting ends, the next state brings the screens up.
        RoutingCase{"UntilTheFirmBlock",
                    {S::nudge, S::softBlock},
                    {"remind movement@nudge", "remind movement@softBlock", "show@firmBlock", "hide@counting"}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(BreakScreenRouting, APauseTakesTheScreensDown)
{
    AppCoreParts parts;
    bool overlayUp = false;
    int hides = 0;
    BreakScreenRouter router(parts.scheduler, {.presenting = {},
                                               .overlayVisible = [&] { return overlayUp; },
                                               .showOverlay = [&] { overlayUp = true; },
                                               .hideOverlay =
                                                   [&] {
                                                       overlayUp = false;
                                                       ++hides;
                                                   },
                                               .sendBreakReminder = {}});
    parts.scheduler.start();
    ASSERT_TRUE(parts.advanceUntil(S::nudge));
    EXPECT_TRUE(overlayUp);
    parts.scheduler.pause(PauseReason::screenLock);
    parts.advance(1);
    EXPECT_FALSE(overlayUp);
    EXPECT_EQ(hides, 1);
}

} // namespace
