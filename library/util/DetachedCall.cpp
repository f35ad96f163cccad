/*
 * Runs one piece of work and then signals a manual-reset event; a waiter that stops early hands
 * that event to CLeftBehindWork, and Create yields null when allocation or the event fails.
 */
#include "library/util/DetachedCall.h"

#include <new>

#include "library/util/LeftBehindWork.h"
#include "library/util/WantedWait.h"

// Manual-reset and unsignalled at first: once set it stays set, so every later Wait sees the
// finish.
CDetachedCall::CDetachedCall(std::function<void()> work)
    : work_(std::move(work)), finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::shared_ptr<CDetachedCall> CDetachedCall::Create(std::function<void()> work) {
    std::shared_ptr<CDetachedCall> call(new (std::nothrow) CDetachedCall(std::move(work)));
    if (!call || !call->finished_.IsValid()) return nullptr;
    return call;
}

void CDetachedCall::Run() {
    work_();
    // What the work captured goes with it, on this thread: the caller may be gone.
    work_ = nullptr;
}

void CDetachedCall::MarkFinished() { SetEvent(finished_.Get()); }

bool CDetachedCall::Wait(DWORD timeoutMs, const std::function<bool()>& wanted) {
    if (WaitWhileWanted(finished_.Get(), timeoutMs, wanted)) return true;
    CLeftBehindWork::Join(finished_.Get());
    return false;
}
