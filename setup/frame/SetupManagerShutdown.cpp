/*
 * Runs the setup manager's stop on a thread of its own, inside a COM apartment, while the caller
 * waits a bounded time and answers sent messages. A stop that outlasts the wait is handed to
 * CLeftBehindWork.
 */
#include "setup/frame/SetupManagerShutdown.h"

#include <objbase.h>
#include <process.h>

#include "library/util/LeftBehindWork.h"
#include "library/util/UiThreadWait.h"

namespace {

void StopManager(ISetupManager& manager) {
    manager.StopRefresh();
    manager.DeleteCacheFiles();
    manager.StopAll();
}

unsigned __stdcall ShutdownThreadProc(void* manager) {
    // CoUninitialize is called only when this call succeeded, so the two calls stay paired.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    StopManager(*static_cast<ISetupManager*>(manager));
    if (com) CoUninitialize();
    return 0;
}

}  // namespace

void ShutDownSetupManager(ISetupManager& manager, DWORD timeoutMs) {
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ShutdownThreadProc, &manager, 0, nullptr));
    if (thread == nullptr) {
        // With no thread, the stop runs on the caller's thread and has no time-out.
        StopManager(manager);
        return;
    }
    // A false return from the wait hands the still-running thread to CLeftBehindWork before its
    // handle is closed here.
    if (!WaitPumpingSentMessages(thread, timeoutMs)) CLeftBehindWork::Join(thread);
    CloseHandle(thread);
}
