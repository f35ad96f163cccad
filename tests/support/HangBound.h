#pragma once
// A bound that only catches a hang grows where the tests run slowly: under i386 emulation or on a
// busy machine the test command sets QB_TEST_TIME_SCALE (scripts/env.sh), as it does for the
// ctest time-outs. Bounds that tell a product's own wait from no wait stay as they are.

#include <windows.h>

#include <cwchar>

inline DWORD HangBoundMs(DWORD idleMs) {
    wchar_t text[8];
    const DWORD length = GetEnvironmentVariableW(L"QB_TEST_TIME_SCALE", text, 8);
    if (length == 0 || length >= 8) return idleMs;
    const unsigned long scale = std::wcstoul(text, nullptr, 10);
    return scale > 1 ? idleMs * scale : idleMs;
}
