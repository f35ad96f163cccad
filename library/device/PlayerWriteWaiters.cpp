#include "library/device/PlayerWriteWaiters.h"

namespace {

LONG BitOf(int slot) { return static_cast<LONG>(1UL << slot); }

}  // namespace

CPlayerWriteWaiters::CPlayerWriteWaiters(const std::wstring& lockName)
    : lockName_(lockName),
      mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                  NameFor(lockName).c_str())) {
    // A new mapping of the system's paging file starts zeroed.
    if (mapping_.IsValid()) {
        bits_ = static_cast<volatile LONG*>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
}

CPlayerWriteWaiters::~CPlayerWriteWaiters() {
    if (bits_) UnmapViewOfFile(const_cast<LONG*>(bits_));
}

std::wstring CPlayerWriteWaiters::NameFor(const std::wstring& lockName) { return lockName + L" waiting"; }

std::wstring CPlayerWriteWaiters::SlotNameFor(const std::wstring& lockName, int slot) {
    return lockName + L" waiting slot " + std::to_wstring(slot);
}

void CPlayerWriteWaiters::BeginWaiting() {
    if (!bits_) return;
    CScopedLock lock(lock_);
    for (int slot = 0; ownSlot_ < 0 && slot < kSlots; ++slot) {
        if (!slots_[slot].IsValid()) {
            slots_[slot].Reset(CreateMutexW(nullptr, FALSE, SlotNameFor(lockName_, slot).c_str()));
            if (!slots_[slot].IsValid()) continue;
        }
        // A slot whose holder ended is free again, whatever bit it left.
        const DWORD taken = WaitForSingleObject(slots_[slot].Get(), 0);
        if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) ownSlot_ = slot;
    }
    if (ownSlot_ >= 0) InterlockedOr(bits_, BitOf(ownSlot_));
}

void CPlayerWriteWaiters::EndWaiting() {
    CScopedLock lock(lock_);
    if (ownSlot_ >= 0) InterlockedAnd(bits_, ~BitOf(ownSlot_));
}

void CPlayerWriteWaiters::Leave() {
    CScopedLock lock(lock_);
    if (ownSlot_ < 0) return;
    InterlockedAnd(bits_, ~BitOf(ownSlot_));
    ReleaseMutex(slots_[ownSlot_].Get());
    ownSlot_ = -1;
}

bool CPlayerWriteWaiters::OthersWait() {
    if (!bits_ || InterlockedCompareExchange(bits_, 0, 0) == 0) return false;
    CScopedLock lock(lock_);
    LONG bits = InterlockedCompareExchange(bits_, 0, 0);
    if (ownSlot_ >= 0) bits &= ~BitOf(ownSlot_);
    for (int slot = 0; slot < kSlots; ++slot) {
        if ((bits & BitOf(slot)) != 0 && IsAlive(slot)) return true;
    }
    return false;
}

bool CPlayerWriteWaiters::IsAlive(int slot) {
    if (!slots_[slot].IsValid()) {
        slots_[slot].Reset(CreateMutexW(nullptr, FALSE, SlotNameFor(lockName_, slot).c_str()));
        // What cannot be looked at counts as waiting: the run then only lets go more often.
        if (!slots_[slot].IsValid()) return true;
    }
    const DWORD taken = WaitForSingleObject(slots_[slot].Get(), 0);
    // Held: its waiter lives (a wait that failed counts the same).
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return true;
    // A waiter holds its slot's mutex while its bit is set: the bit is a dead waiter's.
    InterlockedAnd(bits_, ~BitOf(slot));
    ReleaseMutex(slots_[slot].Get());
    return false;
}
