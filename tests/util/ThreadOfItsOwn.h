#pragma once
// Runs a procedure on a thread of its own, for tests of what a thread sets up and leaves behind.

#include <windows.h>

// True once the thread has ended within the time-out (a hang catcher: the thread is left running).
inline bool RunOnThreadOfItsOwn(LPTHREAD_START_ROUTINE procedure, void* param, DWORD timeoutMs = 60000) {
    HANDLE thread = CreateThread(nullptr, 0, procedure, param, 0, nullptr);
    if (thread == nullptr) return false;
    const bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}
