#pragma once
// One call into an outside component that may stall (the analysis engine), made on a thread of
// a CDetachedCaller: the caller waits only while it still wants the answer and at most a bound.
// A call it stops waiting for returns alone, later or never, and reaches only what its work holds.

#include <windows.h>

#include <functional>
#include <memory>

#include "library/util/ScopedWin.h"

class CDetachedCall {
public:
    // Null when the event it sets cannot be made.
    static std::shared_ptr<CDetachedCall> Create(std::function<void()> work);

    // On the calling thread: runs the work and lets go of what it holds.
    void Run();
    // Sets Finished, once the thread that ran the work is free for another call.
    void MarkFinished();
    // True once the work has returned; false when `wanted` answered false or timeoutMs passed
    // first. The work is then left behind, which the program's exit takes into account.
    bool Wait(DWORD timeoutMs, const std::function<bool()>& wanted);
    // Set once the work has returned.
    HANDLE Finished() const { return finished_.Get(); }

private:
    explicit CDetachedCall(std::function<void()> work);

    std::function<void()> work_;
    CScopedHandle finished_;
};
