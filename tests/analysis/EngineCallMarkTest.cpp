#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "library/analysis/EngineCallMark.h"

// A call marked a moment ago is not one the engine holds, whatever the tick count reads: a look in
// the same millisecond as the mark must not take the call for weeks old (which let songs go on
// not analysed as if their engine held a call).
TEST(EngineCallMarkTest, ACallJustMarkedIsNeverOld) {
    std::atomic<DWORD> since{0};
    EXPECT_FALSE(CEngineCallMark::IsOlderThan(since, 0)) << "no call under way";
    // Thousands of marks meet many ticks, odd and even, within their own millisecond.
    int takenForOld = 0;
    for (int i = 0; i < 100000; ++i) {
        CEngineCallMark mark(since);
        if (CEngineCallMark::IsOlderThan(since, 1000)) ++takenForOld;
    }
    EXPECT_EQ(0, takenForOld);
    EXPECT_EQ(0u, since.load()) << "a returned call still marked";
}

TEST(EngineCallMarkTest, ACallUnderWayPastTheBoundIsOld) {
    std::atomic<DWORD> since{0};
    CEngineCallMark mark(since);
    Sleep(100);
    EXPECT_TRUE(CEngineCallMark::IsOlderThan(since, 20));
}
