// The cross-program write lock of an MTP player: held through a run of writes, handed to another
// program's write after the song being written, let go of when the run pauses, given up by a
// write that is stopped while it waits, and kept across songs again once a program that waited
// for it has been killed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "library/device/PlayerWriteLock.h"
#include "library/device/PlayerWriteWaiters.h"
#include "tests/support/HangBound.h"
#include "tests/support/TestProcess.h"

namespace {

const wchar_t kPlayer[] = L"1234_0ab1_lock test";

bool Never() { return false; }

std::wstring BesideThisProgram(const std::wstring& name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

}  // namespace

// Two programs' locks of one player: a run of songs in one, a write in the other that begins to
// wait during the run's second song. The two never hold the lock at once, and the other program's
// write waits for no more than the song being written and one more.
TEST(PlayerWriteLockTest, ARunLetsAnotherProgramsWriteGoAfterTheSongBeingWritten) {
    CPlayerWriteLock run(kPlayer);
    CPlayerWriteLock other(kPlayer);
    const DWORD songMs = HangBoundMs(200);
    std::atomic<int> holders{0};
    std::atomic<int> mostHolders{0};
    std::atomic<int> songsBegun{0};
    std::atomic<int> songsBegunWhenOtherHeld{-1};
    auto hold = [&] {
        const int now = ++holders;
        if (now > mostHolders) mostHolders = now;
    };
    std::thread songs([&] {
        for (int song = 0; song < 6; ++song) {
            const CPlayerWriteLock::CHold holding(run, Never);
            ASSERT_TRUE(holding.IsHeld());
            ++songsBegun;
            hold();
            Sleep(songMs);
            --holders;
        }
    });
    while (songsBegun < 2) Sleep(5);
    {
        const CPlayerWriteLock::CHold holding(other, Never);
        EXPECT_TRUE(holding.IsHeld());
        songsBegunWhenOtherHeld = songsBegun.load();
        hold();
        Sleep(songMs);
        --holders;
    }
    songs.join();
    EXPECT_EQ(1, mostHolders.load());
    EXPECT_LE(songsBegunWhenOtherHeld.load(), 3) << "the run kept the lock for more than one more song";
}

// A run that pauses lets go of the lock, also for a waiter that does not count itself as waiting
// (a program of an earlier build takes and lets go of the mutex at each write).
TEST(PlayerWriteLockTest, ARunThatPausesLetsGoOfTheLock) {
    CPlayerWriteLock run(kPlayer);
    {
        const CPlayerWriteLock::CHold holding(run, Never);
        ASSERT_TRUE(holding.IsHeld());
    }
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, CPlayerWriteLock::NameFor(kPlayer).c_str()));
    ASSERT_TRUE(mutex.IsValid());
    std::atomic<DWORD> waited{WAIT_FAILED};
    // The mutex belongs to the thread that takes it: a thread of its own takes and lets go of it.
    std::thread waiter([&] {
        waited = WaitForSingleObject(mutex.Get(), HangBoundMs(10000));
        if (waited == WAIT_OBJECT_0) ReleaseMutex(mutex.Get());
    });
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0, waited.load());
    // The run takes it again for its next song.
    const CPlayerWriteLock::CHold again(run, Never);
    EXPECT_TRUE(again.IsHeld());
}

// A write stopped while another program's write holds the lock gives up its wait; the lock is
// the next write's once the other program lets go of it.
TEST(PlayerWriteLockTest, AWriteStoppedWhileItWaitsGivesUp) {
    CPlayerWriteLock run(kPlayer);
    CPlayerWriteLock other(kPlayer);
    CScopedHandle letGo(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holder([&] {
        const CPlayerWriteLock::CHold held(other, Never);
        EXPECT_TRUE(held.IsHeld());
        SetEvent(holding.Get());
        WaitForSingleObject(letGo.Get(), HangBoundMs(30000));
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holding.Get(), HangBoundMs(10000)));
    int asked = 0;
    {
        const CPlayerWriteLock::CHold stopped(run, [&] { return ++asked > 3; });
        EXPECT_FALSE(stopped.IsHeld());
    }
    EXPECT_GT(asked, 3);
    SetEvent(letGo.Get());
    holder.join();
    const CPlayerWriteLock::CHold next(run, Never);
    EXPECT_TRUE(next.IsHeld());
}

// Another program killed while it waits for the lock: the next songs of the run keep the lock
// across them, as with no one waiting. A waiter of an earlier build, which does not count itself,
// stands for anyone who would get the lock between two songs: it gets it only once the run ends.
TEST(PlayerWriteLockTest, AProgramKilledWhileItWaitsLeavesTheRunTheLockAcrossSongs) {
    CPlayerWriteLock run(kPlayer);
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, CPlayerWriteLock::NameFor(kPlayer).c_str()));
    ASSERT_TRUE(mutex.IsValid());
    const int songs = 10;
    std::atomic<int> songsBegun{0};
    std::atomic<int> songsBegunWhenTaken{-1};
    std::thread uncounted;
    {
        const CPlayerWriteLock::CHold first(run, Never);
        ASSERT_TRUE(first.IsHeld());
        ++songsBegun;
        CTestProcess other;
        ASSERT_TRUE(other.Start(BesideThisProgram(L"device_write_lock_waiter.exe"), L"\"" + std::wstring(kPlayer) + L"\""));
        CPlayerWriteWaiters waiters(CPlayerWriteLock::NameFor(kPlayer));
        const DWORD start = GetTickCount();
        while (!waiters.OthersWait() && GetTickCount() - start < HangBoundMs(20000)) Sleep(10);
        ASSERT_TRUE(waiters.OthersWait()) << "the other program never waited";
        CScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, other.Id()));
        ASSERT_TRUE(process.IsValid());
        ASSERT_TRUE(TerminateProcess(process.Get(), 9));
        ASSERT_TRUE(other.Wait(HangBoundMs(10000)));

        uncounted = std::thread([&] {
            if (WaitForSingleObject(mutex.Get(), HangBoundMs(30000)) != WAIT_OBJECT_0) return;
            songsBegunWhenTaken = songsBegun.load();
            ReleaseMutex(mutex.Get());
        });
        // It waits before the first song ends.
        Sleep(HangBoundMs(200));
    }
    for (int song = 1; song < songs; ++song) {
        const CPlayerWriteLock::CHold holding(run, Never);
        EXPECT_TRUE(holding.IsHeld());
        ++songsBegun;
        Sleep(20);
    }
    uncounted.join();
    EXPECT_EQ(songs, songsBegunWhenTaken.load()) << "the run let go of the lock between its songs";
}
