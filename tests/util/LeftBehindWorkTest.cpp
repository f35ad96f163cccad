// The program's one record of work left behind: work joins it as a stop gives it up and leaves it
// as it returns, whether it says so itself or its thread (or finished event) tells.
#include <gtest/gtest.h>

#include <windows.h>

#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "tests/support/HandleTally.h"

namespace {

TEST(LeftBehindWorkTest, WorkLeavesTheRecordAsItReturns) {
    ASSERT_FALSE(CLeftBehindWork::IsAnyLeft());
    CScopedHandle callFinished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle threadEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The record keeps handles of its own: the joiner's may go at once.
    HANDLE finished = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), callFinished.Get(), GetCurrentProcess(), &finished, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    CLeftBehindWork::Join(finished);
    CloseHandle(finished);
    CLeftBehindWork::Join(threadEnded.Get());
    CLeftBehindWork::Join();
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    SetEvent(threadEnded.Get());
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the call and the counted work have not returned";
    CLeftBehindWork::Leave();
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the call has not returned";
    SetEvent(callFinished.Get());
    EXPECT_FALSE(CLeftBehindWork::IsAnyLeft());
}

TEST(LeftBehindWorkTest, ASignalledHandleAndACountedLeaveEmptyTheRecord) {
    CScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CLeftBehindWork::Join(ended.Get());
    CLeftBehindWork::Join();
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
    SetEvent(ended.Get());
    CLeftBehindWork::Leave();
    EXPECT_FALSE(CLeftBehindWork::IsAnyLeft());
    // A Leave without a Join takes nothing away from later work.
    CLeftBehindWork::Leave();
    CLeftBehindWork::Join();
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
    CLeftBehindWork::Leave();
    EXPECT_FALSE(CLeftBehindWork::IsAnyLeft());
}

// A program that runs all day gives up many calls that return later: the record lets go of each
// one's handle once it has returned, also while the exit never asks.
TEST(LeftBehindWorkTest, WorkThatReturnedHoldsNoHandleOfTheRecord) {
    const HandleCounts before = HandleTally(GetCurrentProcessId());
    ASSERT_FALSE(before.empty()) << "this process's handles cannot be listed";
    const int stops = 200;
    for (int i = 0; i < stops; ++i) {
        CScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CLeftBehindWork::Join(ended.Get());
        SetEvent(ended.Get());
    }
    const HandleCounts after = HandleTally(GetCurrentProcessId());
    EXPECT_LE(HandlesGrown(before, after, HandleCounts(), 0), 2) << TallyText(before) << "\n" << TallyText(after);
    EXPECT_FALSE(CLeftBehindWork::IsAnyLeft());
}

}  // namespace
