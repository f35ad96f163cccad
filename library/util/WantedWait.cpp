#include "library/util/WantedWait.h"

namespace {

// How often a waiting thread asks whether the answer is still wanted.
constexpr DWORD kWantedPollMs = 20;

}  // namespace

bool WaitWhileWanted(HANDLE handle, DWORD timeoutMs, const std::function<bool()>& wanted) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = WaitForSingleObject(handle, kWantedPollMs);
        if (waited == WAIT_OBJECT_0) return true;
        if (waited != WAIT_TIMEOUT || !wanted()) return false;
        if (timeoutMs != INFINITE && GetTickCount() - start >= timeoutMs) return false;
    }
}
