#include "library/device/PlayerWriteLock.h"

#include "library/device/LeftoverList.h"

CPlayerWriteLock::CPlayerWriteLock(const std::wstring& playerId)
    : playerId_(playerId), mutex_(CreateMutexW(nullptr, FALSE, NameFor(playerId).c_str())) {}

CPlayerWriteLock::CHold::CHold(CPlayerWriteLock& lock, const std::function<bool()>& stopRequested) : lock_(lock) {
    if (!lock_.mutex_.IsValid()) return;
    while (!held_) {
        const DWORD waited = WaitForSingleObject(lock_.mutex_.Get(), kStopPollMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            held_ = true;
        } else if (waited != WAIT_TIMEOUT || stopRequested()) {
            return;
        }
    }
}

CPlayerWriteLock::CHold::~CHold() {
    if (held_) ReleaseMutex(lock_.mutex_.Get());
}

std::wstring CPlayerWriteLock::NameFor(const std::wstring& playerId) {
    // Plug and Play ids name one device in any case.
    std::wstring id = playerId;
    if (!id.empty()) CharUpperBuffW(&id[0], static_cast<DWORD>(id.size()));
    return L"Local\\Quillbay player writes " + CLeftoverList::HashText(id);
}
