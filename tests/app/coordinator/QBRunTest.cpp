// The run's stop: one helper at a time stops the stages, and an End that comes while it works is
// served by it going round again.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "app/coordinator/QBRun.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "tests/support/WindowDriver.h"

namespace {

constexpr DWORD kWaitMs = 30000;

bool WaitUntilNothingIsLeftBehind() {
    return PumpMessagesUntil([] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs);
}

// Stages whose stop the test holds, counting how many stops run at once.
struct HeldStages {
    HeldStages() : release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void Stop() {
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++stops;
        WaitForSingleObject(release.Get(), kWaitMs);
        --inside;
    }
    CScopedHandle release;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> stops{0};
};

TEST(QBRun, AStopThatEndsWithinTheWaitIsDoneWhenEndReturns) {
    HeldStages stages;
    SetEvent(stages.release.Get());
    CQBRun run([&] { stages.Stop(); });
    const uint32_t first = run.Ledger().Current();
    EXPECT_TRUE(run.End());
    EXPECT_EQ(1, stages.stops.load());
    EXPECT_TRUE(run.Ledger().HasEnded(first));
    EXPECT_FALSE(CLeftBehindWork::IsAnyLeft());
}

TEST(QBRun, AnEndWhileTheStagesAreHeldLeavesItsStopToTheHelperAlreadyAtWork) {
    HeldStages stages;
    CQBRun run([&] { stages.Stop(); });
    run.SetStopWait(50);
    EXPECT_FALSE(run.End()) << "the held stop was not given up on";
    EXPECT_TRUE(PumpMessagesUntil([&] { return stages.inside.load() == 1; }, kWaitMs))
        << "the helper never began to stop the stages";
    EXPECT_FALSE(run.End());
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    // The run goes only once its helper has returned.
    SetEvent(stages.release.Get());
    ASSERT_TRUE(WaitUntilNothingIsLeftBehind());
    EXPECT_EQ(1, stages.most.load()) << "two helpers stopped the same stages at once";
    // The helper went round again for the second End, so the stages are stopped for it too.
    EXPECT_EQ(2, stages.stops.load());
}

// The window's thread is told of waiting asks by a message that a full queue may refuse: the
// refused message is tried again until one goes, and the asks are taken in the order they were
// made, each with its run.
TEST(QBRun, AsksWhoseMessageIsRefusedAreToldOnceAPostGoesThrough) {
    CQBRun run([] {});
    std::atomic<int> refusals{2};
    std::atomic<int> told{0};
    run.StartTelling([&] {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        ++told;
        return true;
    });
    run.Ask(CQBRun::AskKind::kFoundNothing, 7);
    run.Ask(CQBRun::AskKind::kItemFinished, 8);
    EXPECT_TRUE(PumpMessagesUntil([&] { return told.load() == 1; }, kWaitMs))
        << "the refused message was not tried again";
    const std::deque<CQBRun::RunAsk> asks = run.TakeAsks();
    ASSERT_EQ(2u, asks.size());
    EXPECT_EQ(CQBRun::AskKind::kFoundNothing, asks[0].kind);
    EXPECT_EQ(7u, asks[0].run);
    EXPECT_EQ(CQBRun::AskKind::kItemFinished, asks[1].kind);
    EXPECT_EQ(8u, asks[1].run);

    // One message for the asks it finds; an ask after the take needs one of its own.
    PumpMessagesUntil([] { return false; }, 3 * CQBRun::kTellRetryMs);
    EXPECT_EQ(1, told.load());
    run.Ask(CQBRun::AskKind::kPlayerFull, 8);
    EXPECT_EQ(2, told.load());
    run.StopTelling();
}

}  // namespace
