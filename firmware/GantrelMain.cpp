// The library's entry point: process attach and detach. It runs under the loader lock, where COM
// must not be started or stopped: each export readies COM for itself.

#include <windows.h>

#include "firmware/FirmwareState.h"

namespace {

// The statically linked runtime keeps a record (a thread handle and an event) for each thread that
// used it, and frees it through its thread-end callbacks; a thread that unloads the library before
// it ends would keep its record's handles for good. Unloading runs that clean-up for the thread.
void RunThreadEndCallbacks(HINSTANCE instance) {
    BYTE* base = reinterpret_cast<BYTE*>(instance);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (directory.VirtualAddress == 0) return;
    const IMAGE_TLS_DIRECTORY* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + directory.VirtualAddress);
    for (PIMAGE_TLS_CALLBACK* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
         callback && *callback; ++callback) {
        (*callback)(instance, DLL_THREAD_DETACH, nullptr);
    }
}

}  // namespace

// Thread attach and detach stay enabled: the static runtime frees each thread's record on them.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        AttachFirmwareLibrary();
    } else if (reason == DLL_PROCESS_DETACH) {
        DetachFirmwareLibrary();
        // A null reserved argument means FreeLibrary; at process end nothing needs freeing.
        if (!reserved) RunThreadEndCallbacks(instance);
    }
    return TRUE;
}
