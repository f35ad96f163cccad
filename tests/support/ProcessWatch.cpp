#include "tests/support/ProcessWatch.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>

#include "library/util/ScopedWin.h"

namespace {

using QueryInformationProcessFn = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
using QuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kKeyDeleted = static_cast<LONG>(0xC000017C);

template <class Fn>
Fn NtFunction(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// A name or type of a handle of this process (both answers begin with the text); empty when it
// cannot be asked, "(deleted)" for a key deleted since it was opened.
std::wstring ObjectText(HANDLE handle, ULONG what, QueryObjectFn queryObject) {
    ULONG_PTR buffer[1024] = {};
    ULONG length = 0;
    const LONG status = queryObject(handle, what, buffer, sizeof(buffer), &length);
    if (status == kKeyDeleted) return L"(deleted)";
    if (status != 0) return std::wstring();
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer);
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

bool ReadFrom(HANDLE process, const void* address, void* into, size_t size) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, into, size, &read) && read == size;
}

}  // namespace

std::vector<DWORD> ProcessesNamed(const std::wstring& fileName) {
    std::vector<DWORD> ids;
    CScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return ids;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, fileName.c_str()) == 0) ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

DWORD WaitForNewProcess(const std::wstring& fileName, const std::vector<DWORD>& before, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    do {
        for (DWORD id : ProcessesNamed(fileName)) {
            if (std::find(before.begin(), before.end(), id) == before.end()) return id;
        }
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return 0;
}

std::wstring ProcessCommandLine(DWORD processId) {
    const auto query = reinterpret_cast<QueryInformationProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    CScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (query == nullptr || !process.IsValid()) return std::wstring();
    PROCESS_BASIC_INFORMATION basic = {};
    if (query(process.Get(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) return std::wstring();
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    if (!ReadFrom(process.Get(), basic.PebBaseAddress, &peb, sizeof(peb)) ||
        !ReadFrom(process.Get(), peb.ProcessParameters, &parameters, sizeof(parameters))) {
        return std::wstring();
    }
    std::wstring commandLine(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!commandLine.empty() &&
        !ReadFrom(process.Get(), parameters.CommandLine.Buffer, &commandLine[0], parameters.CommandLine.Length)) {
        return std::wstring();
    }
    return commandLine;
}

std::wstring WaitForCommandLine(DWORD processId, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        std::wstring commandLine = ProcessCommandLine(processId);
        if (!commandLine.empty() || GetTickCount() - start >= timeoutMs) return commandLine;
        Sleep(20);
    }
}

std::wstring ProcessImagePath(DWORD processId) {
    CScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.IsValid()) return std::wstring();
    wchar_t path[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process.Get(), 0, path, &size)) return std::wstring();
    return std::wstring(path, size);
}

int ThreadCountOf(DWORD processId) {
    CScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.IsValid()) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == processId) ++count;
    }
    return count;
}

long HandleCountOf(DWORD processId) {
    const auto query = NtFunction<QuerySystemInformationFn>("NtQuerySystemInformation");
    if (query == nullptr) return -1;
    // The list grows while it is asked for: a larger buffer until it fits.
    std::vector<BYTE> list(256 * 1024);
    ULONG needed = 0;
    LONG status = 0;
    while ((status = query(SystemProcessInformation, list.data(), static_cast<ULONG>(list.size()), &needed)) ==
               kInfoLengthMismatch &&
           list.size() < (64u << 20)) {
        list.resize(list.size() * 2);
    }
    if (status != 0) return -1;
    for (size_t at = 0; at + sizeof(SYSTEM_PROCESS_INFORMATION) <= list.size();) {
        const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
        if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == processId) return static_cast<long>(process->HandleCount);
        if (process->NextEntryOffset == 0) break;
        at += process->NextEntryOffset;
    }
    return -1;
}

bool OtherCommandLinesReadable() {
    wchar_t emulation[16] = {};
    GetEnvironmentVariableW(L"QB_I386_EMULATION", emulation, 16);
    return wcscmp(emulation, L"inside") != 0;
}

std::wstring ArgumentsOf(const std::wstring& commandLine) {
    size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        at = commandLine.find(L'"', 1);
        at = at == std::wstring::npos ? commandLine.size() : at + 1;
    } else {
        at = commandLine.find(L' ');
        if (at == std::wstring::npos) at = commandLine.size();
    }
    while (at < commandLine.size() && commandLine[at] == L' ') ++at;
    return commandLine.substr(at);
}

std::vector<HandleEntry> ProcessHandles(DWORD processId) {
    std::vector<HandleEntry> entries;
    // The system's list of every process's handles (SystemHandleInformation) is not asked for:
    // Wine's server crashes on it now and then while processes come and go, and with it every
    // program of the prefix. The handles are found by their values instead: multiples of 4, given
    // out lowest first, so the values up to a little past the process's handle count hold them
    // all but a few left in gaps (Wine's count is the size of the process's handle table, which
    // holds them all); the probe stops once it has found that many.
    const auto queryObject = NtFunction<QueryObjectFn>("NtQueryObject");
    const long count = HandleCountOf(processId);
    if (queryObject == nullptr || count < 0) return entries;
    const bool own = processId == GetCurrentProcessId();
    CScopedHandle opened(own ? nullptr : OpenProcess(PROCESS_DUP_HANDLE, FALSE, processId));
    if (!own && !opened.IsValid()) return entries;
    const ULONG_PTR lastValue = 4 * (2 * static_cast<ULONG_PTR>(count) + 4096);
    for (ULONG_PTR value = 4; value <= lastValue && entries.size() < static_cast<size_t>(count); value += 4) {
        // A handle of this process is asked directly, one of another process through a copy here.
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        HANDLE copy = nullptr;
        if (!own) {
            if (!DuplicateHandle(opened.Get(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
                continue;
            }
            handle = copy;
        }
        HandleEntry entry;
        entry.kind = ObjectText(handle, kObjectTypeInformation, queryObject);
        // Only keys are named: asking a pipe's name can block.
        if (entry.kind == L"Key") entry.name = ObjectText(handle, kObjectNameInformation, queryObject);
        if (copy != nullptr) CloseHandle(copy);
        if (entry.kind.empty()) {
            if (own) continue;
            entry.kind = L"?";
        }
        entries.push_back(entry);
    }
    return entries;
}
