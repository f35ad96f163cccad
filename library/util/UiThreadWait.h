#pragma once

#include <windows.h>

// Waits for the handle while answering messages sent to this thread, so a worker blocked in
// SendMessageW to it cannot deadlock the wait. True once the handle is signalled; false when
// timeoutMs (INFINITE waits without limit) ran out first.
bool WaitPumpingSentMessages(HANDLE handle, DWORD timeoutMs = INFINITE);
