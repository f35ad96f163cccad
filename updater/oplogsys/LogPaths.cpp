/*
 * Builds the paths the logging uses: the program's folder from the running module's file name, the
 * configuration file beside it, a per-user folder under the roaming application data folder for
 * the error log, and the folder a file channel's location setting names. Folders come back with a
 * trailing separator. Failure gives an empty string for the per-user folder and the error log, and
 * the program's folder for ResolveFolder. The error log's name depends on whether the
 * configuration file exists.
 */
#include "updater/oplogsys/LogPaths.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace opLogSys {
namespace {

// Appends a backslash only when one is missing.
std::wstring WithBackslash(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // False both for a missing path and for a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

const wchar_t* GetDefaultLogName() { return L"FennicMini_Application"; }

std::wstring GetModuleFolderPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Zero means the call failed, and a length of MAX_PATH means the name was cut to fit the
    // buffer; either gives an empty result.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring folder(path, length);
    // Keeps up to and including the last backslash: C:\Prog\app.exe gives C:\Prog\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring GetLogConfigPath() { return GetModuleFolderPath() + GetDefaultLogName() + L".log.xml"; }

std::wstring GetLogFolder() {
    wchar_t appData[MAX_PATH] = {};
    // TRUE asks the shell to create the application data folder when it is missing.
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE)) return std::wstring();
    const std::wstring folder = std::wstring(appData) + L"\\Tavrel Corporation\\Sorvik Client";
    // The creation's result is not checked; the IsFolder test decides instead, so a folder that
    // already existed counts as well.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return IsFolder(folder) ? folder + L"\\" : std::wstring();
}

std::wstring GetErrorLogPath() {
    // Without the folder a bare name would land in whatever the current folder is: no error log.
    const std::wstring folder = GetLogFolder();
    if (folder.empty()) return std::wstring();
    const std::wstring configPath = GetLogConfigPath();
    const bool configured = GetFileAttributesW(configPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    return folder + (configured ? GetDefaultLogName() : L"SORVIK CLIENT") + L".log";
}

// Checks run in order: the "desktop" keyword, empty or "current", a leading '.', then an absolute
// path checked on disk.
std::wstring ResolveFolder(const std::wstring& location) {
    const std::wstring programFolder = GetModuleFolderPath();
    if (location == L"desktop") {
        wchar_t desktop[MAX_PATH] = {};
        if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOP, FALSE)) return programFolder;
        return WithBackslash(desktop);
    }
    if (location.empty() || location == L"current") return programFolder;
    if (location[0] == L'.') {
        wchar_t joined[MAX_PATH] = {};
        // The joined buffer holds MAX_PATH characters and starts zeroed, so copying a shorter
        // program folder leaves it terminated.
        if (programFolder.size() >= MAX_PATH) return programFolder;
        programFolder.copy(joined, programFolder.size());
        if (!PathAppendW(joined, location.c_str())) return programFolder;
        // Creation is tried only when the folder is missing, and the result is checked again
        // afterwards.
        if (!IsFolder(joined)) SHCreateDirectoryExW(nullptr, joined, nullptr);
        return IsFolder(joined) ? WithBackslash(joined) : programFolder;
    }
    // A longer path would have to be cut, and could then name another folder.
    if (location.size() >= MAX_PATH) return programFolder;
    std::wstring path = location;
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return programFolder;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WithBackslash(path);
    // For a file, its folder up to the last backslash or slash: D:\logs\app.txt gives D:\logs\; a
    // bare file name falls back to the program folder.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? programFolder : path.substr(0, slash + 1);
}

}  // namespace opLogSys
