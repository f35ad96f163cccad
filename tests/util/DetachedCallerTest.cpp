#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "library/util/DetachedCaller.h"
#include "library/util/ScopedWin.h"
#include "tests/support/ProcessWatch.h"

namespace {

// Far beyond a call that returns at once: a hang catcher.
constexpr DWORD kReturnMs = 10000;

bool Always() { return true; }

}  // namespace

// One thread serves the calls one after another, and each call's answer is there once it returns.
TEST(DetachedCallerTest, CallsRunOneAfterAnotherOnOneThread) {
    CDetachedCaller caller(COINIT_MULTITHREADED);
    DWORD firstThread = 0;
    DWORD secondThread = 0;
    std::shared_ptr<CDetachedCall> first = caller.Start([&firstThread] { firstThread = GetCurrentThreadId(); });
    ASSERT_NE(nullptr, first);
    ASSERT_TRUE(first->Wait(kReturnMs, Always));
    std::shared_ptr<CDetachedCall> second = caller.Start([&secondThread] { secondThread = GetCurrentThreadId(); });
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(second->Wait(kReturnMs, Always));
    EXPECT_NE(0u, firstThread);
    EXPECT_NE(GetCurrentThreadId(), firstThread);
    EXPECT_EQ(firstThread, secondThread);
}

// A component that stalls in a call is asked nothing more until that call returns: forty calls
// started meanwhile run nowhere and start no thread. Once the stalled call is back, its thread
// serves the next call, and the process has no more threads than before the stall.
TEST(DetachedCallerTest, ACallLeftBehindKeepsTheComponentFromEveryOtherCallUntilItReturns) {
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release.IsValid());
    CDetachedCaller caller(COINIT_MULTITHREADED);
    std::shared_ptr<CDetachedCall> warm = caller.Start([] {});
    ASSERT_NE(nullptr, warm);
    ASSERT_TRUE(warm->Wait(kReturnMs, Always));
    const int threadsBefore = ThreadCountOf(GetCurrentProcessId());

    HANDLE held = release.Get();
    std::shared_ptr<CDetachedCall> stalled = caller.Start([held] { WaitForSingleObject(held, INFINITE); });
    ASSERT_NE(nullptr, stalled);
    EXPECT_FALSE(stalled->Wait(50, Always)) << "the stalled call returned";

    std::atomic<int> ran{0};
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(nullptr, caller.Start([&ran] { ++ran; })) << "call " << i << " was started beside the stalled one";
    }
    EXPECT_LE(ThreadCountOf(GetCurrentProcessId()), threadsBefore) << "calls left threads behind";

    SetEvent(release.Get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stalled->Finished(), kReturnMs));
    std::shared_ptr<CDetachedCall> next = caller.Start([&ran] { ++ran; });
    ASSERT_NE(nullptr, next) << "the component is not asked again after the stalled call returned";
    ASSERT_TRUE(next->Wait(kReturnMs, Always));
    EXPECT_EQ(1, ran) << "a refused call ran after all";
    EXPECT_LE(ThreadCountOf(GetCurrentProcessId()), threadsBefore);
}

// A call that waits for the thread to be free waits only while it is wanted, and goes on at once
// when the call left behind returns.
TEST(DetachedCallerTest, WaitingForTheThreadEndsWhenTheCallLeftBehindReturnsOrIsNoLongerWanted) {
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release.IsValid());
    CDetachedCaller caller(COINIT_MULTITHREADED);
    EXPECT_TRUE(caller.WaitFree([] { return false; })) << "a caller that never called waited";

    HANDLE held = release.Get();
    std::shared_ptr<CDetachedCall> stalled = caller.Start([held] { WaitForSingleObject(held, INFINITE); });
    ASSERT_NE(nullptr, stalled);
    EXPECT_FALSE(stalled->Wait(50, Always));
    const DWORD start = GetTickCount();
    EXPECT_FALSE(caller.WaitFree([start] { return GetTickCount() - start < 200; }));

    std::atomic<bool> freed{false};
    std::thread waiter([&] { freed = caller.WaitFree(Always); });
    Sleep(100);
    EXPECT_FALSE(freed) << "the wait ended while the call was still held";
    SetEvent(release.Get());
    waiter.join();
    EXPECT_TRUE(freed);
    std::shared_ptr<CDetachedCall> next = caller.Start([] {});
    ASSERT_NE(nullptr, next) << "the thread was not free after the wait";
    EXPECT_TRUE(next->Wait(kReturnMs, Always));
}

// A caller that goes while its thread is in a stalled call waits for nothing; the thread ends once
// the call has returned.
TEST(DetachedCallerTest, ACallerGoneDuringAStallLeavesItsThreadToEndAfterTheCall) {
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release.IsValid());
    const int threadsBefore = ThreadCountOf(GetCurrentProcessId());
    std::shared_ptr<CDetachedCall> stalled;
    {
        CDetachedCaller caller(COINIT_MULTITHREADED);
        HANDLE held = release.Get();
        stalled = caller.Start([held] { WaitForSingleObject(held, INFINITE); });
        ASSERT_NE(nullptr, stalled);
        EXPECT_FALSE(stalled->Wait(50, Always));
    }
    SetEvent(release.Get());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stalled->Finished(), kReturnMs));
    const DWORD start = GetTickCount();
    while (ThreadCountOf(GetCurrentProcessId()) > threadsBefore && GetTickCount() - start < kReturnMs) Sleep(10);
    EXPECT_LE(ThreadCountOf(GetCurrentProcessId()), threadsBefore) << "the caller's thread did not end";
}
