/*
 * Loads a module from the test program's own folder and calls its parameterless HRESULT entry
 * points by name.
 */
#include "tests/support/ServerModule.h"

#include <string>

HMODULE LoadBesideTestProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring module(path, length);
    // With no separator, npos + 1 wraps to 0 and the bare name is loaded.
    module = module.substr(0, module.find_last_of(L"\\/") + 1) + name;
    return LoadLibraryW(module.c_str());
}

HRESULT CallServerEntry(HMODULE server, const char* name) {
    typedef HRESULT(STDAPICALLTYPE * ServerEntry)();
    FARPROC entry = server != nullptr ? GetProcAddress(server, name) : nullptr;
    if (!entry) return E_NOINTERFACE;
    return reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(entry))();
}
