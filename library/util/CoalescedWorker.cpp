#include "library/util/CoalescedWorker.h"

#include <objbase.h>
#include <process.h>

#include <mutex>
#include <utility>

#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "library/util/UiThreadWait.h"

// Shared with the thread: a run left behind may outlive the worker object.
struct CCoalescedWorker::State {
    Run run;
    std::mutex lock;
    // Set for each request and at the stop; the thread waits for it between runs.
    CScopedHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    CScopedHandle thread;
    uint32_t requested = 0;
    // What the requests not answered yet asked for; none while no run is asked for.
    uint32_t wishes = 0;
    bool pending = false;
    bool stopped = false;
    bool stopWaited = false;
    bool runEnded = true;
};

CCoalescedWorker::CCoalescedWorker(Run run) : state_(std::make_shared<State>()) { state_->run = std::move(run); }

CCoalescedWorker::~CCoalescedWorker() { Stop(INFINITE); }

uint32_t CCoalescedWorker::Request(uint32_t wishes) {
    State& state = *state_;
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.stopped || !state.wake.IsValid()) return 0;
    if (!state.thread.IsValid()) {
        auto* shared = new std::shared_ptr<State>(state_);
        const uintptr_t thread = _beginthreadex(nullptr, 0, ThreadEntry, shared, 0, nullptr);
        if (thread == 0) {
            delete shared;
            return 0;
        }
        state.thread.Reset(reinterpret_cast<HANDLE>(thread));
    }
    state.pending = true;
    state.wishes |= wishes;
    SetEvent(state.wake.Get());
    return ++state.requested;
}

bool CCoalescedWorker::Deliver(const std::function<void()>& deliver) {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->stopped) return false;
    deliver();
    return true;
}

bool CCoalescedWorker::IsStopped() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->stopped;
}

bool CCoalescedWorker::Stop(DWORD timeoutMs) {
    State& state = *state_;
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.stopped = true;
        state.pending = false;
        state.wishes = 0;
        if (state.stopWaited) return state.runEnded;
        state.stopWaited = true;
        thread = state.thread.Get();
    }
    if (thread == nullptr) return true;
    SetEvent(state.wake.Get());
    const bool ended = WaitPumpingSentMessages(thread, timeoutMs);
    // The run keeps its own share of the state; the exit must not free what the run reaches.
    if (!ended) CLeftBehindWork::Join(thread);
    std::lock_guard<std::mutex> hold(state.lock);
    state.runEnded = ended;
    return ended;
}

unsigned __stdcall CCoalescedWorker::ThreadEntry(void* shared) {
    std::shared_ptr<State> state = std::move(*static_cast<std::shared_ptr<State>*>(shared));
    delete static_cast<std::shared_ptr<State>*>(shared);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (;;) {
        uint32_t answered = 0;
        uint32_t wishes = 0;
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->stopped) break;
            if (state->pending) {
                state->pending = false;
                answered = state->requested;
                std::swap(wishes, state->wishes);
            }
        }
        if (answered != 0) {
            state->run(answered, wishes);
            continue;
        }
        // A thread of a single-threaded apartment answers what COM sends it while it waits.
        HANDLE wake = state->wake.Get();
        if (MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
