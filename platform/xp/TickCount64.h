#pragma once

#include <windows.h>

// Milliseconds since the system started, as GetTickCount64 counts them. Vista and later answer
// through their own GetTickCount64; on XP the 32-bit count is carried into 64 bits here, which
// stays right as long as the count is read at least once every 49 days.
ULONGLONG WINAPI TickCount64();

// The 64-bit count after `last` when the 32-bit count reads `now`: a count below the low half of
// `last` has wrapped once.
ULONGLONG CarryTickCount(ULONGLONG last, DWORD now);
