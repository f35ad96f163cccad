#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "library/util/ScopedWin.h"

// Serialises the writes to one player across programs: Quillbay and the setup wizard may replace
// the same song at once, and two replacements that both find the previous copy would each leave
// theirs under its name. A named mutex per player, made once for a connection to it and held for
// one write at a time: a run of small songs then pays only for taking and letting go of it.
class CPlayerWriteLock {
public:
    // How often a waiting write looks whether it was stopped.
    static constexpr DWORD kStopPollMs = 50;

    // The lock held for one write, by the thread that took it.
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
    CPlayerWriteLock(const CPlayerWriteLock&) = delete;
    CPlayerWriteLock& operator=(const CPlayerWriteLock&) = delete;

    const std::wstring& PlayerId() const { return playerId_; }
    // The mutex's name for the player.
    static std::wstring NameFor(const std::wstring& playerId);

private:
    const std::wstring playerId_;
    CScopedHandle mutex_;
};
