#pragma once
// Runs calls into an outside component that may stall on a thread of its own, one call at a time,
// and hands back each call to wait for (CDetachedCall). The thread is kept for the next call; one
// still inside a call left behind keeps that call, and the next one gets a new thread.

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

    // The work started on the thread; null when no thread could be started.
    std::shared_ptr<CDetachedCall> Start(std::function<void()> work);

private:
    class CThread;

    const DWORD apartment_;
    CCriticalSection lock_;
    std::shared_ptr<CThread> thread_;
};
