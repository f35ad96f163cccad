#pragma once
// Runs calls into an outside component that may stall on a thread of its own, one call at a time,
// and hands back each call to wait for (CDetachedCall). The thread is kept for the next call. While
// it is still inside a call left behind, the component is asked nothing more: a component that
// stalls once would stall the next call too, and each would keep a thread of its own.

#include <objbase.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "library/util/DetachedCall.h"
#include "library/util/ScopedWin.h"

class CDetachedCaller {
public:
    // The threads initialise COM in the given apartment model (COINIT_APARTMENTTHREADED, ...).
    explicit CDetachedCaller(DWORD apartment);
    // Lets the thread end once its call (if any) has returned; waits for nothing.
    ~CDetachedCaller();
    CDetachedCaller(const CDetachedCaller&) = delete;
    CDetachedCaller& operator=(const CDetachedCaller&) = delete;

    // The work started on the thread; null, with the work not run, while a call left behind has
    // not returned yet or when no thread could be started. The caller goes on as after a failed
    // call.
    std::shared_ptr<CDetachedCall> Start(std::function<void()> work);
    // True once no call left behind holds the thread (at once when none does); false when
    // `wanted` answered false first. A call given up on may still be finishing on its own.
    bool WaitFree(const std::function<bool()>& wanted);
    // Hands the thread a reference to let go of there, once its call in work (if any) has
    // returned: objects made in the thread's apartment are released in it. Waits for nothing.
    void LetGo(std::shared_ptr<void> object);

private:
    class CThread;

    const DWORD apartment_;
    CCriticalSection lock_;
    std::shared_ptr<CThread> thread_;
};
