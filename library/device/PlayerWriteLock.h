#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "library/util/ScopedWin.h"

// Serialises the writes to one player across programs: Quillbay and the setup wizard may replace
// the same song at once, and two replacements that both find the previous copy would each leave
// theirs under its name. A named mutex per player, held for one write.
class CPlayerWriteLock {
public:
    // How often a waiting write looks whether it was stopped.
    static constexpr DWORD kStopPollMs = 50;

    explicit CPlayerWriteLock(const std::wstring& playerId);
    ~CPlayerWriteLock();
    CPlayerWriteLock(const CPlayerWriteLock&) = delete;
    CPlayerWriteLock& operator=(const CPlayerWriteLock&) = delete;

    // Waits for the other program's write to end; false when `stopRequested` answers true first
    // or the mutex cannot be had. A holder that ended without releasing it left its write as a
    // pull would, which the leftovers settle: its mutex is taken all the same.
    bool Acquire(const std::function<bool()>& stopRequested);
    // The mutex's name for the player.
    static std::wstring NameFor(const std::wstring& playerId);

private:
    CScopedHandle mutex_;
    bool held_ = false;
};
