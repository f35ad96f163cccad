#include "standins/wpd/CallStall.h"

namespace standin {

CCallStall& CCallStall::Instance() {
    static CCallStall stall;
    return stall;
}

void CCallStall::Arm(Call call, LONG nthCall, DWORD milliseconds) {
    if (call < kWrite || call >= kCount || nthCall < 1) return;
    InterlockedExchange(&armed_[call].milliseconds, static_cast<LONG>(milliseconds));
    InterlockedExchange(&armed_[call].remaining, nthCall);
}

void CCallStall::Reset() {
    for (Armed& armed : armed_) InterlockedExchange(&armed.remaining, 0);
}

void CCallStall::SignalHoldsTo(const std::wstring& eventName) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (event == nullptr) return;
    // The first event stays for the module's life: a hold may begin at any time.
    if (InterlockedCompareExchangePointer(const_cast<HANDLE*>(&heldEvent_), event, nullptr) != nullptr) {
        CloseHandle(event);
    }
}

void CCallStall::Pass(Call call) {
    Armed& armed = armed_[call];
    if (armed.remaining <= 0) return;
    // Only the call that takes the count from 1 to 0 is held.
    if (InterlockedDecrement(&armed.remaining) != 0) return;
    InterlockedIncrement(&held_);
    if (heldEvent_ != nullptr) SetEvent(heldEvent_);
    Sleep(static_cast<DWORD>(armed.milliseconds));
}

}  // namespace standin
