#include "firmware/FirmwareState.h"

#include "firmware/MassStorageSystem.h"

namespace {

// Marks that a process has the library loaded; nothing waits on it.
const wchar_t kPresenceEventName[] = L"3AB7597C-E9AE-4c9a-A537-66291E8812D7";

HANDLE g_presenceEvent = nullptr;
IMassStorageSystem* g_massStorage = nullptr;
// Made at load rather than at first use: a guarded first-use construction leaves the runtime's
// synchronisation handles behind at every unload.
CCriticalSection g_listLock;
CCriticalSection g_mtpAppendLock;
CWin32MassStorageSystem g_realMassStorage;

}  // namespace

void AttachFirmwareLibrary() {
    SetLastError(ERROR_SUCCESS);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kPresenceEventName);
    if (!event || GetLastError() != ERROR_SUCCESS) {
        // Another process holds the library: it is served all the same, without the event.
        if (event) CloseHandle(event);
        return;
    }
    g_presenceEvent = event;
}

void DetachFirmwareLibrary() {
    if (g_presenceEvent) CloseHandle(g_presenceEvent);
    g_presenceEvent = nullptr;
}

CCriticalSection& ListLock() { return g_listLock; }

CCriticalSection& MtpAppendLock() { return g_mtpAppendLock; }

IMassStorageSystem& MassStorageSystem() { return g_massStorage ? *g_massStorage : g_realMassStorage; }

void SetMassStorageSystem(IMassStorageSystem* system) { g_massStorage = system; }
