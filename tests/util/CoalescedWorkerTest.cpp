#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "library/util/CoalescedWorker.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "tests/support/ProcessWatch.h"

namespace {

// Far beyond a run that returns at once: a hang catcher.
constexpr DWORD kReturnMs = 10000;

// Waits until `done` holds or the hang catcher runs out.
template <class Condition>
bool WaitUntil(Condition done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kReturnMs) return false;
        Sleep(5);
    }
    return true;
}

// What each run was given, and a gate that holds a run until the test opens it.
struct Runs {
    std::mutex lock;
    std::vector<uint32_t> answered;
    std::vector<uint32_t> wishes;
    std::vector<DWORD> threads;
    std::atomic<int> started{0};
    CScopedHandle gate{CreateEventW(nullptr, TRUE, TRUE, nullptr)};

    CCoalescedWorker::Run Recorder() {
        return [this](uint32_t request, uint32_t wished) {
            ++started;
            WaitForSingleObject(gate.Get(), INFINITE);
            std::lock_guard<std::mutex> hold(lock);
            answered.push_back(request);
            wishes.push_back(wished);
            threads.push_back(GetCurrentThreadId());
        };
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return answered.size();
    }
};

}  // namespace

// Requests that come while a run is held make one more run after it, not one each and not a
// thread each: that run answers the latest request, with what every one of them asked for.
TEST(CoalescedWorkerTest, RequestsDuringARunMakeOneMoreRunOnTheSameThread) {
    Runs runs;
    CCoalescedWorker worker(runs.Recorder());
    ResetEvent(runs.gate.Get());
    EXPECT_EQ(1u, worker.Request(1));
    ASSERT_TRUE(WaitUntil([&] { return runs.started == 1; }));
    const int threadsDuringRun = ThreadCountOf(GetCurrentProcessId());
    const uint32_t wishes[] = {2, 4, 2, 8, 2};
    uint32_t last = 0;
    for (uint32_t wish : wishes) last = worker.Request(wish);
    EXPECT_EQ(6u, last);
    EXPECT_LE(ThreadCountOf(GetCurrentProcessId()), threadsDuringRun) << "requests started threads";

    SetEvent(runs.gate.Get());
    ASSERT_TRUE(WaitUntil([&] { return runs.Count() == 2; }));
    Sleep(100);
    EXPECT_TRUE(worker.Stop(kReturnMs));
    std::lock_guard<std::mutex> hold(runs.lock);
    EXPECT_EQ((std::vector<uint32_t>{1, 6}), runs.answered);
    EXPECT_EQ((std::vector<uint32_t>{1, 2 | 4 | 8}), runs.wishes);
    ASSERT_EQ(2u, runs.threads.size());
    EXPECT_EQ(runs.threads[0], runs.threads[1]);
    EXPECT_NE(GetCurrentThreadId(), runs.threads[0]);
}

// The stop gives up on a run that does not return within its bound: the run joins the record of
// work left behind until it returns, delivers nothing afterwards, and no request runs again.
TEST(CoalescedWorkerTest, AStopGivesUpOnAHeldRunWhichThenDeliversNothing) {
    Runs runs;
    std::atomic<int> delivered{0};
    std::atomic<int> refused{0};
    CCoalescedWorker* self = nullptr;
    CCoalescedWorker worker([&](uint32_t request, uint32_t wished) {
        runs.Recorder()(request, wished);
        if (self->Deliver([&] { ++delivered; })) return;
        ++refused;
    });
    self = &worker;
    ResetEvent(runs.gate.Get());
    ASSERT_NE(0u, worker.Request());
    ASSERT_TRUE(WaitUntil([&] { return runs.started == 1; }));
    ASSERT_NE(0u, worker.Request());

    const DWORD start = GetTickCount();
    EXPECT_FALSE(worker.Stop(200)) << "the stop waited for the held run";
    EXPECT_LT(GetTickCount() - start, kReturnMs);
    EXPECT_TRUE(worker.IsStopped());
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
    EXPECT_EQ(0u, worker.Request()) << "a stopped worker took a request";
    EXPECT_FALSE(worker.Stop(kReturnMs)) << "a second stop changed the first one's answer";

    SetEvent(runs.gate.Get());
    ASSERT_TRUE(WaitUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) << "the run left behind never left the record";
    EXPECT_EQ(0, delivered.load());
    EXPECT_EQ(1, refused.load());
    EXPECT_EQ(1u, runs.Count()) << "the request that came during the held run ran after the stop";
}
