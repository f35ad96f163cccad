#include "library/device/PlayerWriteLock.h"

#include "library/device/LeftoverList.h"

CPlayerWriteLock::CPlayerWriteLock(const std::wstring& playerId)
    : mutex_(CreateMutexW(nullptr, FALSE, NameFor(playerId).c_str())) {}

CPlayerWriteLock::~CPlayerWriteLock() {
    if (held_) ReleaseMutex(mutex_.Get());
}

bool CPlayerWriteLock::Acquire(const std::function<bool()>& stopRequested) {
    if (!mutex_.IsValid()) return false;
    while (!held_) {
        const DWORD waited = WaitForSingleObject(mutex_.Get(), kStopPollMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            held_ = true;
        } else if (waited != WAIT_TIMEOUT || stopRequested()) {
            return false;
        }
    }
    return true;
}

std::wstring CPlayerWriteLock::NameFor(const std::wstring& playerId) {
    // Plug and Play ids name one device in any case.
    std::wstring id = playerId;
    if (!id.empty()) CharUpperBuffW(&id[0], static_cast<DWORD>(id.size()));
    return L"Local\\Quillbay player writes " + CLeftoverList::HashText(id);
}
