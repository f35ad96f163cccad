#include "library/util/DetachedCall.h"

#include <objbase.h>
#include <process.h>

#include <new>

#include "library/util/LeftBehindWork.h"

namespace {

// How often a waiting caller asks whether it still wants the answer.
constexpr DWORD kWantedPollMs = 20;

}  // namespace

CDetachedCall::CDetachedCall(std::function<void()> work, DWORD apartment)
    : work_(std::move(work)), apartment_(apartment), finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::shared_ptr<CDetachedCall> CDetachedCall::Start(std::function<void()> work, DWORD apartment) {
    std::shared_ptr<CDetachedCall> call(new (std::nothrow) CDetachedCall(std::move(work), apartment));
    if (!call || !call->finished_.IsValid()) return nullptr;
    // The thread keeps the call alive for as long as it runs, whoever still waits for it.
    auto* threadOwned = new (std::nothrow) std::shared_ptr<CDetachedCall>(call);
    if (!threadOwned) return nullptr;
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CDetachedCall::ThreadEntry, threadOwned, 0, nullptr));
    if (!thread) {
        delete threadOwned;
        return nullptr;
    }
    CloseHandle(thread);
    return call;
}

unsigned __stdcall CDetachedCall::ThreadEntry(void* self) {
    auto* owned = static_cast<std::shared_ptr<CDetachedCall>*>(self);
    CDetachedCall& call = **owned;
    const HRESULT com = CoInitializeEx(nullptr, call.apartment_);
    call.work_();
    // What the work captured goes with it, on this thread: the caller may be gone.
    call.work_ = nullptr;
    if (SUCCEEDED(com)) CoUninitialize();
    SetEvent(call.finished_.Get());
    delete owned;
    return 0;
}

bool CDetachedCall::Wait(DWORD timeoutMs, const std::function<bool()>& wanted) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(finished_.Get(), kWantedPollMs) == WAIT_OBJECT_0) return true;
        if (!wanted() || GetTickCount() - start >= timeoutMs) break;
    }
    NoteWorkLeftBehind();
    return false;
}
