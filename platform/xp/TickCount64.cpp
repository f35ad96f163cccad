#include "platform/xp/TickCount64.h"

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI CarriedTickCount() {
    // The last value handed out, updated only when no other thread moved it meanwhile.
    static volatile LONGLONG last = 0;
    for (;;) {
        const LONGLONG seen = InterlockedCompareExchange64(&last, 0, 0);
        const LONGLONG value = static_cast<LONGLONG>(CarryTickCount(static_cast<ULONGLONG>(seen), GetTickCount()));
        if (InterlockedCompareExchange64(&last, value, seen) == seen) return static_cast<ULONGLONG>(value);
    }
}

TickCount64Function Resolve() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto system = kernel == nullptr ? nullptr
                                          : reinterpret_cast<TickCount64Function>(
                                                reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")));
    return system != nullptr ? system : CarriedTickCount;
}

}  // namespace

ULONGLONG CarryTickCount(ULONGLONG last, DWORD now) {
    ULONGLONG high = last & ~static_cast<ULONGLONG>(0xFFFFFFFF);
    if (now < static_cast<DWORD>(last)) high += 0x100000000ULL;
    return high | now;
}

ULONGLONG WINAPI TickCount64() {
    // Threads that race here resolve the same function; no lock, since the threads library's own
    // waits call in through the import below.
    static TickCount64Function volatile resolved = nullptr;
    TickCount64Function function = resolved;
    if (function == nullptr) {
        function = Resolve();
        resolved = function;
    }
    return function();
}
