#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "library/device/PlayerWriteWaiters.h"
#include "library/util/ScopedWin.h"

// Serialises the writes to one player across programs: Quillbay and the setup wizard may replace
// the same song at once, and two replacements that both find the previous copy would each leave
// theirs under its name. A named mutex per player, made once for a connection to it and held by a
// thread of the lock's own through a run of writes, so that a run of small songs pays nothing for
// it song by song. A program that waits for it stands among the player's waiters
// (CPlayerWriteWaiters), where one that ended without a word counts no more: the run then lets go
// of it after the song being written, and the next song waits for the other program's. A run that
// pauses lets go of it within kIdleMs, also for a waiter that does not count itself.
class CPlayerWriteLock {
public:
    // How often a waiting write looks whether it was stopped.
    static constexpr DWORD kStopPollMs = 50;
    // How long the lock stays held after a write when no other write comes.
    static constexpr DWORD kIdleMs = 100;

    // The lock held for one write.
    class CHold {
    public:
        // Waits for the other program's write to end; not held when `stopRequested` answers true
        // first or the mutex cannot be had. A holder that ended without releasing it left its
        // write as a pull would, which the leftovers settle: its mutex is taken all the same.
        CHold(CPlayerWriteLock& lock, const std::function<bool()>& stopRequested);
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        bool IsHeld() const { return held_; }

    private:
        CPlayerWriteLock& lock_;
        bool held_ = false;
    };

    explicit CPlayerWriteLock(const std::wstring& playerId);
    // Lets go of the mutex; no write may hold the lock any more.
    ~CPlayerWriteLock();
    CPlayerWriteLock(const CPlayerWriteLock&) = delete;
    CPlayerWriteLock& operator=(const CPlayerWriteLock&) = delete;

    const std::wstring& PlayerId() const { return playerId_; }
    // The mutex's name for the player.
    static std::wstring NameFor(const std::wstring& playerId);

private:
    bool Acquire(const std::function<bool()>& stopRequested);
    void Release();
    bool OthersWait();
    static unsigned WINAPI KeeperEntry(void* self);
    void Keep();
    // The keeper's one step; false once it is to end.
    bool KeepStep();

    const std::wstring playerId_;
    CScopedHandle mutex_;
    CPlayerWriteWaiters waiters_;
    // Set to end the keeper; it then lets go of the mutex.
    CScopedHandle stop_;
    // Tells the keeper that a write wants the mutex, or that another program waits for it.
    CScopedHandle wake_;
    // Tells waiting writes that the keeper holds the mutex, or has let go of it.
    CScopedHandle changed_;
    CScopedHandle keeper_;
    CCriticalSection lock_;
    // The keeper holds the mutex.
    bool held_ = false;
    // The keeper took it for the waiting writes, and none has had it since.
    bool fresh_ = false;
    // A write holds the lock.
    bool inUse_ = false;
    // Writes waiting for the keeper to take the mutex.
    int wanted_ = 0;
    // When the last write let go of the lock.
    DWORD lastUse_ = 0;
    // The keeper has ended; only its stop ends it, but a write never waits for it in vain.
    bool keeperEnded_ = false;
};
