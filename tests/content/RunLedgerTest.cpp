// The runs of a chain: a count names its run, and an ended run's counts reach no later run.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "library/content/RunLedger.h"

namespace {

TEST(RunLedger, CountsOfAnEndedRunAreDroppedAndTheNextRunCountsFromZero) {
    CRunLedger runs;
    const uint32_t first = runs.Current();
    EXPECT_NE(0u, first) << "a record nobody stamped belongs to no run";
    EXPECT_TRUE(runs.HasEnded(0));
    EXPECT_TRUE(runs.Announce(first, 3));
    EXPECT_TRUE(runs.Finish(first));
    EXPECT_EQ(first, runs.EndRun());

    const uint32_t second = runs.Current();
    EXPECT_NE(first, second);
    EXPECT_TRUE(runs.HasEnded(first));
    EXPECT_FALSE(runs.Announce(first, 20));
    EXPECT_FALSE(runs.Finish(first));
    EXPECT_EQ(0, runs.Read().announced);
    EXPECT_EQ(0, runs.Read().finished);
    EXPECT_TRUE(runs.Announce(second, 2));
    EXPECT_TRUE(runs.Finish(second));
    EXPECT_EQ(2, runs.Read().announced);
    EXPECT_EQ(1, runs.Read().finished);
}

TEST(RunLedger, CountsAreTakenOnlyOnceEverythingAnnouncedHasFinishedOrNothingWasAnnounced) {
    struct Case {
        const char* what;
        int32_t announced;
        int32_t finished;
        // Work opened for the run that has not settled yet.
        int32_t inWork;
        bool taken;
    };
    const Case cases[] = {
        {"still running", 3, 2, 0, false},
        {"everything finished", 3, 3, 0, true},
        {"finished ahead of the announcements still on their way", 2, 3, 0, false},
        {"finished with nothing announced", 0, 2, 0, true},
        {"nothing at all", 0, 0, 0, true},
        {"nothing announced yet, a drop still being read", 0, 0, 1, false},
        {"everything announced finished, a scan still walking", 2, 2, 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CRunLedger runs;
        const uint32_t run = runs.Current();
        for (int32_t i = 0; i < test.inWork; ++i) runs.Open(run);
        runs.Announce(run, test.announced);
        for (int32_t i = 0; i < test.finished; ++i) runs.Finish(run);
        bool taken = false;
        const CRunLedger::Counts counts = runs.TakeIfOver(&taken);
        EXPECT_EQ(test.taken, taken);
        EXPECT_EQ(test.announced, counts.announced);
        EXPECT_EQ(test.finished, counts.finished);
        EXPECT_EQ(taken ? 0 : test.announced, runs.Read().announced);
        // Taking the counts ends no run: what comes later of the same run counts anew.
        EXPECT_FALSE(runs.HasEnded(run));
    }
}

// Work announces what it found as it settles; work of an ended run neither opens nor settles
// anything in the run after it.
TEST(RunLedger, WorkSettlesWithWhatItAnnouncesAndAnEndedRunsWorkTouchesNoLaterRun) {
    CRunLedger runs;
    const uint32_t first = runs.Current();
    ASSERT_TRUE(runs.Open(first));
    ASSERT_TRUE(runs.Open(first));
    ASSERT_TRUE(runs.Settle(first, 2));
    EXPECT_EQ(2, runs.Read().announced);
    EXPECT_EQ(1, runs.Read().inWork);
    runs.EndRun();

    const uint32_t second = runs.Current();
    ASSERT_TRUE(runs.Open(second));
    EXPECT_FALSE(runs.Settle(first, 5));
    EXPECT_FALSE(runs.Open(first));
    EXPECT_EQ(0, runs.Read().announced);
    EXPECT_EQ(1, runs.Read().inWork) << "the ended run's late settle let the next run's work go";
    ASSERT_TRUE(runs.Settle(second, 0));
    bool taken = false;
    runs.TakeIfOver(&taken);
    EXPECT_TRUE(taken);
}

// A thread counts for the run it reads while another ends the run: the count left afterwards is
// exactly what was counted for the run that is current now. An end that advanced the number and
// zeroed the counts in two steps would drop counts of the new run, or keep some of the old one.
TEST(RunLedger, AnEndTakesExactlyTheCountsOfTheRunItEnds) {
    CRunLedger runs;
    struct Counter {
        CRunLedger* runs;
        HANDLE go;
        HANDLE done;
        std::vector<long> countedFor;
        static DWORD WINAPI Run(void* self) {
            auto* counter = static_cast<Counter*>(self);
            for (;;) {
                WaitForSingleObject(counter->go, INFINITE);
                if (counter->countedFor.empty()) return 0;
                for (int i = 0; i < 2000; ++i) {
                    const uint32_t run = counter->runs->Current();
                    if (counter->runs->Announce(run, 1) && run < counter->countedFor.size()) ++counter->countedFor[run];
                }
                SetEvent(counter->done);
            }
        }
    };
    constexpr int kRounds = 200;
    Counter counter{&runs, CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr),
                    std::vector<long>(kRounds + 2, 0)};
    HANDLE thread = CreateThread(nullptr, 0, &Counter::Run, &counter, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    for (int round = 0; round < kRounds; ++round) {
        SetEvent(counter.go);
        // Somewhere inside the counter's burst.
        for (int spin = 0; spin < round * 50; ++spin) YieldProcessor();
        runs.EndRun();
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(counter.done, 60000));
        const uint32_t current = runs.Current();
        ASSERT_LT(current, counter.countedFor.size());
        EXPECT_EQ(counter.countedFor[current], runs.Read().announced) << "round " << round;
    }
    counter.countedFor.clear();
    SetEvent(counter.go);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
    CloseHandle(thread);
    CloseHandle(counter.go);
    CloseHandle(counter.done);
}

}  // namespace
