#pragma once
// A wait for something that may never come (a call into a component that stalls, a token another
// program holds), which ends as soon as its answer is no longer wanted: a cancel, a stop, a song
// let go.

#include <windows.h>

#include <functional>

// True once the handle is signalled; false when `wanted` answered false or timeoutMs passed first
// (INFINITE: no bound but `wanted`). `wanted` is asked every few milliseconds.
bool WaitWhileWanted(HANDLE handle, DWORD timeoutMs, const std::function<bool()>& wanted);
