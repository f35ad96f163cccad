#include "standins/wpd/CallStall.h"

namespace standin {

CCallStall::CPass::CPass(Call call, const std::wstring& device) {
    holdsPlayer_ = Instance().Pass(call, device);
}

CCallStall::CPass::~CPass() {
    if (holdsPlayer_) Instance().Release();
}

CCallStall& CCallStall::Instance() {
    static CCallStall stall;
    return stall;
}

CCallStall::CCallStall() : playerFree_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    InitializeCriticalSection(&lock_);
}

CCallStall::~CCallStall() {
    DeleteCriticalSection(&lock_);
    if (playerFree_ != nullptr) CloseHandle(playerFree_);
}

void CCallStall::Arm(Call call, LONG nthCall, DWORD milliseconds) {
    if (call < kWrite || call >= kCount || nthCall < 1) return;
    InterlockedExchange(&armed_[call].milliseconds, static_cast<LONG>(milliseconds));
    InterlockedExchange(&armed_[call].remaining, nthCall);
}

void CCallStall::Reset() {
    for (Armed& armed : armed_) InterlockedExchange(&armed.remaining, 0);
    InterlockedExchange(&holdsPlayer_, 0);
}

void CCallStall::SetHoldsPlayer(bool holdsPlayer) { InterlockedExchange(&holdsPlayer_, holdsPlayer ? 1 : 0); }

void CCallStall::SignalHoldsTo(const std::wstring& eventName) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (event == nullptr) return;
    // The first event stays for the module's life: a hold may begin at any time.
    if (InterlockedCompareExchangePointer(const_cast<HANDLE*>(&heldEvent_), event, nullptr) != nullptr) {
        CloseHandle(event);
    }
}

bool CCallStall::Pass(Call call, const std::wstring& device) {
    Armed& armed = armed_[call];
    if (armed.remaining <= 0) return false;
    // Only the call that takes the count from 1 to 0 is held.
    if (InterlockedDecrement(&armed.remaining) != 0) return false;
    bool holdsPlayer = false;
    if (holdsPlayer_ != 0 && playerFree_ != nullptr) {
        // A player does one call at a time: this one begins once no other holds it (one held call
        // holds a player at a time, whichever player it is).
        while (!holdsPlayer) {
            EnterCriticalSection(&lock_);
            if (holdingThread_ == 0) {
                heldPlayer_ = device;
                holdingThread_ = GetCurrentThreadId();
                ResetEvent(playerFree_);
                holdsPlayer = true;
            }
            LeaveCriticalSection(&lock_);
            if (!holdsPlayer) WaitForSingleObject(playerFree_, INFINITE);
        }
    }
    InterlockedIncrement(&held_);
    if (heldEvent_ != nullptr) SetEvent(heldEvent_);
    Sleep(static_cast<DWORD>(armed.milliseconds));
    return holdsPlayer;
}

void CCallStall::Release() {
    EnterCriticalSection(&lock_);
    heldPlayer_.clear();
    holdingThread_ = 0;
    SetEvent(playerFree_);
    LeaveCriticalSection(&lock_);
}

void CCallStall::WaitForPlayer(const std::wstring& device) {
    for (;;) {
        EnterCriticalSection(&lock_);
        const bool free = holdingThread_ == 0 || holdingThread_ == GetCurrentThreadId() || heldPlayer_ != device;
        LeaveCriticalSection(&lock_);
        // The held call ends after its armed time, so this wait ends too.
        if (free || playerFree_ == nullptr) return;
        WaitForSingleObject(playerFree_, INFINITE);
    }
}

}  // namespace standin
