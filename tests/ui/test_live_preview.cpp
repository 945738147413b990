// The live preview's rules on a runner of its own: when a change stops a run, when the next
// starts, and how changes that come together make one run.
#include "live_preview.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LivePreviewTest : public ::testing::Test {
protected:
    bool Running = false;
    int Stops = 0;
    int Runs = 0;
    // Runs inside a run, as the user's changes would arrive during its yields.
    std::function<void()> DuringRun;
    TLivePreview Live{{[this] { return Running; }, [this] { ++Stops; },
                       [this] {
                           ++Runs;
                           Running = true;
                           if (DuringRun)
                               std::exchange(DuringRun, nullptr)();
                           Running = false;
                           Live.RunEnded();
                       }}};

    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(LivePreviewTest, OffItDoesNothingAndSwitchingOnRunsOnce)
{
    Live.Changed();
    Settle();
    EXPECT_EQ(Runs, 0);
    Live.SetEnabled(true);
    Settle();
    EXPECT_EQ(Runs, 1);
    Live.SetEnabled(false);
    Live.Changed();
    Settle();
    EXPECT_EQ(Runs, 1);
}

TEST_F(LivePreviewTest, ChangesBeforeTheNextTurnOfTheLoopMakeOneRun)
{
    Live.SetEnabled(true);
    Settle();
    for (int i = 0; i < 20; ++i)
        Live.Changed();
    Settle();
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(Stops, 0);
    EXPECT_FALSE(Live.Waiting());
}

TEST_F(LivePreviewTest, AChangeDuringARunStopsItAndTheNextRunFollowsIt)
{
    Live.SetEnabled(true);
    DuringRun = [this] {
        Live.Changed();
        Live.Changed();
    };
    Settle();
    EXPECT_EQ(Stops, 2);
    EXPECT_EQ(Runs, 2) << "one run after the stopped one, for both changes";
    EXPECT_FALSE(Live.Waiting());
}

// A run started by the generate command is stopped by a change too, and followed once it ends.
TEST_F(LivePreviewTest, ARunNotStartedByThePreviewIsStoppedAndFollowed)
{
    Live.SetEnabled(true);
    Settle();
    Running = true;
    Live.Changed();
    Settle();
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Runs, 1);
    Running = false;
    Live.RunEnded();
    Settle();
    EXPECT_EQ(Runs, 2);
}

// Esc stops a run without a change: nothing starts again on its own.
TEST_F(LivePreviewTest, ARunStoppedWithoutAChangeIsNotRestarted)
{
    Live.SetEnabled(true);
    Settle();
    Live.RunEnded();
    Settle();
    EXPECT_EQ(Runs, 1);
}

} // namespace
