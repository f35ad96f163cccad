#include "setup/frame/SetupManagerShutdown.h"

#include <objbase.h>
#include <process.h>

#include <atomic>
#include <new>

#include "library/util/UiThreadWait.h"

namespace {

enum ShutdownState { kStopping, kStopped, kLeftBehind };

struct Shutdown {
    ~Shutdown() {
        if (after == ManagerAfterStop::kKeep) manager.release();
    }
    std::unique_ptr<ISetupManager> manager;
    ManagerAfterStop after = ManagerAfterStop::kDelete;
    std::atomic<int> state{kStopping};
};

void StopManager(ISetupManager& manager) {
    manager.StopRefresh();
    manager.DeleteCacheFiles();
    manager.StopAll();
}

unsigned __stdcall ShutdownThreadProc(void* param) {
    auto* shutdown = static_cast<Shutdown*>(param);
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    StopManager(*shutdown->manager);
    int expected = kStopping;
    // The window gave up waiting: what is left is this thread's.
    if (!shutdown->state.compare_exchange_strong(expected, kStopped)) delete shutdown;
    if (com) CoUninitialize();
    return 0;
}

}  // namespace

bool ShutDownSetupManager(std::unique_ptr<ISetupManager> manager, DWORD timeoutMs, ManagerAfterStop after) {
    if (!manager) return true;
    std::unique_ptr<Shutdown> shutdown(new (std::nothrow) Shutdown);
    if (!shutdown) {
        StopManager(*manager);
        if (after == ManagerAfterStop::kKeep) manager.release();
        return true;
    }
    shutdown->manager = std::move(manager);
    shutdown->after = after;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ShutdownThreadProc, shutdown.get(), 0, nullptr));
    if (thread == nullptr) {
        StopManager(*shutdown->manager);
        return true;
    }
    WaitPumpingSentMessages(thread, timeoutMs);
    CloseHandle(thread);
    int expected = kStopping;
    if (shutdown->state.compare_exchange_strong(expected, kLeftBehind)) {
        shutdown.release();
        return false;
    }
    // Stopped: the manager goes here, on the thread that made it.
    return true;
}
