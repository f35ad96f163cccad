#pragma once
// In-process COM servers the tests build beside their programs (the stand-ins), registered in the
// test's prefix by calling their own entry points.

#include <windows.h>

// The module of that name in the test program's folder; null when it cannot be loaded.
HMODULE LoadBesideTestProgram(const wchar_t* name);
// Calls the module's DllRegisterServer, DllUnregisterServer or another entry of that shape;
// E_NOINTERFACE when the module is null or has no such entry.
HRESULT CallServerEntry(HMODULE server, const char* name);
