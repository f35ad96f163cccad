#include "library/util/DetachedCaller.h"

#include <process.h>

#include <new>
#include <vector>

#include "library/util/WantedWait.h"

// One thread and the call it runs; shared by the caller and the thread itself, so that a thread
// left in a stalled call outlives its caller.
class CDetachedCaller::CThread {
public:
    static std::shared_ptr<CThread> Start(DWORD apartment) {
        std::shared_ptr<CThread> thread(new (std::nothrow) CThread(apartment));
        if (!thread || !thread->wake_.IsValid()) return nullptr;
        auto* threadOwned = new (std::nothrow) std::shared_ptr<CThread>(thread);
        if (!threadOwned) return nullptr;
        HANDLE handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CThread::Entry, threadOwned, 0, nullptr));
        if (!handle) {
            delete threadOwned;
            return nullptr;
        }
        CloseHandle(handle);
        return thread;
    }

    // False while a call is given and has not returned: the thread is not free for another.
    bool Give(std::shared_ptr<CDetachedCall> call) {
        {
            CScopedLock lock(lock_);
            if (call_) return false;
            call_ = std::move(call);
        }
        SetEvent(wake_.Get());
        return true;
    }

    // The call given and not yet returned, if any.
    std::shared_ptr<CDetachedCall> Busy() {
        CScopedLock lock(lock_);
        return call_;
    }

    void LetGo(std::shared_ptr<void> object) {
        {
            CScopedLock lock(lock_);
            letGo_.push_back(std::move(object));
        }
        SetEvent(wake_.Get());
    }

    void End() {
        {
            CScopedLock lock(lock_);
            ending_ = true;
        }
        SetEvent(wake_.Get());
    }

private:
    explicit CThread(DWORD apartment) : apartment_(apartment), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    static unsigned __stdcall Entry(void* self) {
        auto* owned = static_cast<std::shared_ptr<CThread>*>(self);
        (*owned)->Run();
        delete owned;
        return 0;
    }

    void Run() {
        const HRESULT com = CoInitializeEx(nullptr, apartment_);
        for (;;) {
            // An idle thread waits for its next call or its end, both of which come.
            WaitForSingleObject(wake_.Get(), INFINITE);
            std::shared_ptr<CDetachedCall> call;
            {
                CScopedLock lock(lock_);
                call = call_;
            }
            if (call) call->Run();
            bool ending = false;
            std::vector<std::shared_ptr<void>> letGo;
            {
                CScopedLock lock(lock_);
                call_.reset();
                ending = ending_;
                letGo.swap(letGo_);
            }
            // Only now: a caller that hears of the end may give this thread its next call.
            if (call) call->MarkFinished();
            // A release may reach a stalled server too: no caller waits for it.
            letGo.clear();
            if (ending) break;
        }
        if (SUCCEEDED(com)) CoUninitialize();
    }

    const DWORD apartment_;
    CScopedHandle wake_;
    CCriticalSection lock_;
    std::shared_ptr<CDetachedCall> call_;
    // References handed over to be let go of on this thread.
    std::vector<std::shared_ptr<void>> letGo_;
    bool ending_ = false;
};

CDetachedCaller::CDetachedCaller(DWORD apartment) : apartment_(apartment) {}

CDetachedCaller::~CDetachedCaller() {
    if (thread_) thread_->End();
}

std::shared_ptr<CDetachedCall> CDetachedCaller::Start(std::function<void()> work) {
    std::shared_ptr<CDetachedCall> call = CDetachedCall::Create(std::move(work));
    if (!call) return nullptr;
    CScopedLock lock(lock_);
    if (!thread_) thread_ = CThread::Start(apartment_);
    // A thread still inside a call left behind takes no other until that call has returned.
    if (!thread_ || !thread_->Give(call)) return nullptr;
    return call;
}

bool CDetachedCaller::WaitFree(const std::function<bool()>& wanted) {
    std::shared_ptr<CDetachedCall> busy;
    {
        CScopedLock lock(lock_);
        if (thread_) busy = thread_->Busy();
    }
    return !busy || WaitWhileWanted(busy->Finished(), INFINITE, wanted);
}

void CDetachedCaller::LetGo(std::shared_ptr<void> object) {
    if (!object) return;
    CScopedLock lock(lock_);
    // Without a thread no call has used the object: it goes here.
    if (thread_) thread_->LetGo(std::move(object));
}
