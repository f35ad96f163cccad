#include "library/device/PlayerWriteLock.h"

#include <process.h>

#include "library/device/LeftoverList.h"

CPlayerWriteLock::CPlayerWriteLock(const std::wstring& playerId)
    : playerId_(playerId),
      mutex_(CreateMutexW(nullptr, FALSE, NameFor(playerId).c_str())),
      waiters_(NameFor(playerId)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!mutex_.IsValid() || !stop_.IsValid() || !wake_.IsValid() || !changed_.IsValid()) return;
    // Without its thread the lock is taken and let go of by each write itself.
    keeper_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &KeeperEntry, this, 0, nullptr)));
}

CPlayerWriteLock::~CPlayerWriteLock() {
    if (keeper_.IsValid()) {
        SetEvent(stop_.Get());
        WaitForSingleObject(keeper_.Get(), INFINITE);
    }
}

std::wstring CPlayerWriteLock::NameFor(const std::wstring& playerId) {
    // Plug and Play ids name one device in any case.
    std::wstring id = playerId;
    if (!id.empty()) CharUpperBuffW(&id[0], static_cast<DWORD>(id.size()));
    return L"Local\\Quillbay player writes " + CLeftoverList::HashText(id);
}

bool CPlayerWriteLock::OthersWait() { return waiters_.OthersWait(); }

CPlayerWriteLock::CHold::CHold(CPlayerWriteLock& lock, const std::function<bool()>& stopRequested)
    : lock_(lock), held_(lock.Acquire(stopRequested)) {}

CPlayerWriteLock::CHold::~CHold() {
    if (held_) lock_.Release();
}

bool CPlayerWriteLock::Acquire(const std::function<bool()>& stopRequested) {
    if (!mutex_.IsValid()) return false;
    if (!keeper_.IsValid()) {
        for (;;) {
            const DWORD waited = WaitForSingleObject(mutex_.Get(), kStopPollMs);
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;
            if (waited != WAIT_TIMEOUT || stopRequested()) return false;
        }
    }
    bool counted = false;
    for (;;) {
        {
            CScopedLock lock(lock_);
            // A mutex the keeper took for the waiting writes is theirs, whoever waits meanwhile.
            if (held_ && !inUse_ && (fresh_ || !OthersWait())) {
                inUse_ = true;
                fresh_ = false;
                if (counted) --wanted_;
                return true;
            }
            if (keeperEnded_) {
                if (counted) --wanted_;
                return false;
            }
            if (!counted) ++wanted_;
            counted = true;
        }
        SetEvent(wake_.Get());
        const DWORD waited = WaitForSingleObject(changed_.Get(), kStopPollMs);
        if (waited == WAIT_FAILED || (waited == WAIT_TIMEOUT && stopRequested())) {
            CScopedLock lock(lock_);
            --wanted_;
            return false;
        }
    }
}

void CPlayerWriteLock::Release() {
    if (!keeper_.IsValid()) {
        ReleaseMutex(mutex_.Get());
        return;
    }
    bool othersWait = false;
    {
        CScopedLock lock(lock_);
        inUse_ = false;
        lastUse_ = GetTickCount();
        othersWait = OthersWait();
    }
    // Only then does a write cost a call to the system: another program's write goes next.
    if (othersWait) SetEvent(wake_.Get());
}

unsigned WINAPI CPlayerWriteLock::KeeperEntry(void* self) {
    static_cast<CPlayerWriteLock*>(self)->Keep();
    return 0;
}

void CPlayerWriteLock::Keep() {
    while (KeepStep()) {
    }
    waiters_.Leave();
    {
        CScopedLock lock(lock_);
        if (held_) ReleaseMutex(mutex_.Get());
        held_ = false;
        keeperEnded_ = true;
    }
    SetEvent(changed_.Get());
}

bool CPlayerWriteLock::KeepStep() {
    bool letGo = false;
    bool take = false;
    // While it holds the mutex it looks again once the run may have paused for kIdleMs; another
    // program's waiting write wakes it at the end of the song being written.
    DWORD timeout = INFINITE;
    {
        CScopedLock lock(lock_);
        const DWORD since = GetTickCount() - lastUse_;
        if (held_) timeout = inUse_ || since >= kIdleMs ? kIdleMs : kIdleMs - since;
        const bool idle = wanted_ == 0 && since >= kIdleMs;
        letGo = held_ && !inUse_ && !(fresh_ && wanted_ > 0) && (OthersWait() || idle);
        take = !held_ && wanted_ > 0;
        if (letGo) {
            ReleaseMutex(mutex_.Get());
            held_ = false;
            fresh_ = false;
        }
    }
    if (letGo) {
        // Writes still waiting ask again, and wait behind the other program's.
        SetEvent(changed_.Get());
        return true;
    }
    if (take) {
        // Counted while it waits, so that the program holding the mutex lets go of it after its song.
        waiters_.BeginWaiting();
        const HANDLE handles[] = {stop_.Get(), mutex_.Get()};
        const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        waiters_.EndWaiting();
        if (waited != WAIT_OBJECT_0 + 1 && waited != WAIT_ABANDONED_0 + 1) return false;
        {
            CScopedLock lock(lock_);
            held_ = true;
            fresh_ = true;
            lastUse_ = GetTickCount();
        }
        SetEvent(changed_.Get());
        return true;
    }
    const HANDLE handles[] = {stop_.Get(), wake_.Get()};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, timeout);
    return waited == WAIT_OBJECT_0 + 1 || waited == WAIT_TIMEOUT;
}
