#pragma once
// A call into an outside component that may stall (the analysis engine), made on a thread of its
// own: the caller waits only while it still wants the answer and at most a bound. A call it stops
// waiting for returns alone, later or never, and reaches only what its work holds.

#include <windows.h>

#include <functional>
#include <memory>

#include "library/util/ScopedWin.h"

class CDetachedCall {
public:
    // Runs the work on a new thread with COM initialised in the given apartment model; null when
    // no thread could be started.
    static std::shared_ptr<CDetachedCall> Start(std::function<void()> work, DWORD apartment);

    // True once the work has returned; false when `wanted` answered false or timeoutMs passed
    // first. The work is then left behind, which the program's exit takes into account.
    bool Wait(DWORD timeoutMs, const std::function<bool()>& wanted);
    // Set once the work has returned.
    HANDLE Finished() const { return finished_.Get(); }

private:
    CDetachedCall(std::function<void()> work, DWORD apartment);
    static unsigned __stdcall ThreadEntry(void* self);

    std::function<void()> work_;
    const DWORD apartment_;
    CScopedHandle finished_;
};
