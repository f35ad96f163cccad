/*
 * Waits for one handle while delivering messages sent to this thread, and recounts the time left
 * after each wake so that the whole wait keeps to timeoutMs.
 */
#include "library/util/UiThreadWait.h"

bool WaitPumpingSentMessages(HANDLE handle, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = GetTickCount() - start;
            left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0) return true;
        // A time-out, a failed wait or an abandoned mutex ends the wait as false.
        if (result != WAIT_OBJECT_0 + 1) return false;
        // Peeking delivers the pending sent messages; nothing is taken off the posted queue.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
