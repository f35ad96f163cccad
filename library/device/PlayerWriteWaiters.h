#pragma once

#include <windows.h>

#include <string>

#include "library/util/ScopedWin.h"

// The programs that wait for a player's write lock, as the programs holding it see them. Each
// waiting program stands in one of kSlots slots: a bit in memory the programs share, set while it
// waits, and a named mutex per slot that the waiting thread holds as long as it may set its bit.
// A bit whose mutex its holder no longer holds (its thread or program ended, even killed) counts
// for no one: the first look that finds it clears it, so a dead waiter makes no holder let go.
// While no one waits a look costs one read of the shared bits.
class CPlayerWriteWaiters {
public:
    static constexpr int kSlots = 32;

    // Named after the player's lock.
    explicit CPlayerWriteWaiters(const std::wstring& lockName);
    ~CPlayerWriteWaiters();
    CPlayerWriteWaiters(const CPlayerWriteWaiters&) = delete;
    CPlayerWriteWaiters& operator=(const CPlayerWriteWaiters&) = delete;

    // The waiting thread, before it waits: takes a slot for as long as it may wait (kept until
    // Leave) and sets its bit. Without a free slot it waits uncounted, as a program of an earlier
    // build does.
    void BeginWaiting();
    // The waiting thread, once its wait ended.
    void EndWaiting();
    // The waiting thread, before it ends: gives its slot back.
    void Leave();
    // Whether a living program other than this one waits; any thread.
    bool OthersWait();

    // The names of the shared bits and of one slot's mutex.
    static std::wstring NameFor(const std::wstring& lockName);
    static std::wstring SlotNameFor(const std::wstring& lockName, int slot);

private:
    // Whether the slot's holder still lives; a dead holder's bit is cleared.
    bool IsAlive(int slot);

    const std::wstring lockName_;
    CScopedHandle mapping_;
    volatile LONG* bits_ = nullptr;
    CCriticalSection lock_;
    // This program's slot, -1 while it has none; its mutex is held by the waiting thread.
    int ownSlot_ = -1;
    // The slots' mutexes, opened when first looked at.
    CScopedHandle slots_[kSlots];
};
