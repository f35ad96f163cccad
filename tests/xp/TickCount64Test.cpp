#include <gtest/gtest.h>

#include "platform/xp/TickCount64.h"

namespace {

TEST(TickCount64Test, TheThirtyTwoBitCountIsCarriedAcrossItsWrap) {
    struct Case {
        const char* name;
        ULONGLONG last;
        DWORD now;
        ULONGLONG expected;
    };
    const Case cases[] = {
        {"first reading", 0, 1234, 1234},
        {"count moves on", 1000, 1500, 1500},
        {"same reading", 1500, 1500, 1500},
        {"wrap", 0xFFFFFFF0ull, 0x10, 0x100000010ull},
        {"after a wrap", 0x100000010ull, 0x20, 0x100000020ull},
        {"second wrap", 0x1FFFFFFFFull, 5, 0x200000005ull},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.expected, CarryTickCount(test.last, test.now));
    }
}

TEST(TickCount64Test, CountsAsTheSystemDoesAndNeverGoesBack) {
    // Under Wine and on Vista and later the system's own function answers. It moves on in steps of
    // its own resolution: read until it has, each reading at least the one before.
    const ULONGLONG first = TickCount64();
    ULONGLONG last = first;
    const DWORD start = GetTickCount();
    while (last == first && GetTickCount() - start < 10000) {
        Sleep(5);
        const ULONGLONG now = TickCount64();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(last, first);
    // The same count as the 32-bit one: read just after, the system's is at most the pause ahead.
    const DWORD low = static_cast<DWORD>(TickCount64());
    const DWORD system = GetTickCount();
    EXPECT_LE(system - low, 60000u);
}

}  // namespace
