/*
 * Support for the whole-program tests. It finds the installed tree, the test data and the tools
 * beside the test program, and it writes registry values and files. It waits on another process's
 * window while checking that the window still answers, and it drives file drops, tree clicks and
 * dialog searches. CSimulatedPlayer builds a scratch storage folder when it is constructed.
 * Connect and HoldFirst then describe the player under a subkey of kPlayersKey. Disconnect or the
 * destructor removes those values again.
 */
#include "tests/installed/InstalledTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include "library/util/DataFolders.h"
#include "library/util/ScopedWin.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WindowDriver.h"

namespace {

// The state that EnumWindows hands to each callback through its LPARAM; found stays null when no
// window matches.
struct DialogSearch {
    DWORD processId;
    HWND besides;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match. Class names longer than the
// 16-character buffer are truncated, so they never equal the system dialog class.
BOOL CALLBACK MatchOtherDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search->processId && window != search->besides && IsWindowVisible(window) &&
        wcscmp(className, L"#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The registry key that describes the test's player to the stand-in.
std::wstring PlayerKey() { return std::wstring(kPlayersKey) + L"\\installed"; }

}  // namespace

// With QB_INSTALLED_TREE unset, folder stays empty and the result is the bare file name. A
// backslash is added only to a non-empty path that lacks one.
std::wstring Installed(const std::wstring& file) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QB_INSTALLED_TREE", folder, MAX_PATH);
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + file;
}

// With no separator, find_last_of gives npos and npos + 1 wraps to 0, leaving just the file name.
// For example, "C:\bin\t.exe" with "x.exe" gives "C:\bin\x.exe".
std::wstring BesideThisProgram(const wchar_t* file) {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path = module;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + file;
}

std::wstring TestData(const wchar_t* relative) {
    wchar_t full[MAX_PATH] = {};
    // Placing L"" before the macro makes the concatenated literal wide. GetFullPathNameW turns the
    // forward slash into a backslash.
    GetFullPathNameW((std::wstring(L"" QB_TEST_DATA_DIR L"/") + relative).c_str(), MAX_PATH, full, nullptr);
    return full;
}

// Each pass pings the window, then tests done before the bound, so a condition met on the last
// pass still counts. A late ping also adds up to answerMs to tookMs.
AnsweredWait WaitAnswering(HWND window, DWORD boundMs, const std::function<bool()>& done, DWORD answerMs) {
    AnsweredWait wait;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD_PTR ignored = 0;
        // A zero result, whether from a timeout or a failure, counts as one unanswered round trip.
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, answerMs, &ignored)) ++wait.unanswered;
        wait.tookMs = GetTickCount() - start;
        if (done()) {
            wait.done = true;
            return wait;
        }
        if (wait.tookMs > boundMs) return wait;
        Sleep(20);
    }
}

DWORD DropOnWindow(HWND window, const std::vector<std::wstring>& files, DWORD timeoutMs) {
    // The drop tool receives the window handle as a decimal number, and each path is quoted.
    std::wstring arguments = L"--window " + std::to_wstring(reinterpret_cast<UINT_PTR>(window)) + L" --give-up 20";
    for (const std::wstring& file : files) arguments += L" \"" + file + L"\"";
    CTestProcess drop;
    if (!drop.Start(BesideThisProgram(L"QbDropFiles.exe"), arguments)) return 99;
    DWORD exitCode = 99;
    // 98 means the tool did not end within timeoutMs.
    return drop.Wait(timeoutMs, &exitCode) ? exitCode : 98;
}

// With no such button, GetDlgItem gives null and IsWindowVisible reports FALSE, so the result is
// false.
bool ShowsRun(HWND frame) { return IsWindowVisible(GetDlgItem(frame, kCancelButton)) != FALSE; }

std::wstring InstalledText(const wchar_t* module, UINT id) {
    // The module is loaded as a data file, so only its resources are read. If loading fails, the
    // text stays empty.
    HMODULE loaded = LoadLibraryExW(Installed(module).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t text[1024] = {};
    if (loaded) {
        LoadStringW(loaded, id, text, 1024);
        FreeLibrary(loaded);
    }
    return text;
}

// A failed ASSERT returns from this helper only; the calling test keeps running unless it checks
// for fatal failures.
void SetDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
    CScopedRegKey opened;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.Receive(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(opened.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    CScopedRegKey opened;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.Receive(), nullptr));
    // REG_SZ data must include the terminating null, hence size + 1 characters.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(opened.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    // CREATE_ALWAYS truncates an existing file, and a share mode of 0 keeps others out while it is
    // written.
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

std::string ReadFileText(const std::wstring& path) {
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // A missing file and an empty file both give an empty string. The loop ends when ReadFile
    // reads 0 bytes at the end of the file.
    while (file.IsValid() && ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    return text;
}

std::wstring WriteUiMode(const char* mode) {
    std::wstring path = GetCommonDataFolder();
    if (path.empty()) return path;
    // SHCreateDirectoryExW creates the whole chain. Its result is ignored because a folder that
    // already exists is fine and a failure shows up in the write.
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    if (path.back() != L'\\') path += L'\\';
    path += L"TNUIMode.dat";
    return WriteFileText(path, mode) ? path : std::wstring();
}

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps concurrent test processes apart. CreateDirectoryW fails harmlessly when
    // the folder already exists.
    const std::wstring folder = std::wstring(temp) + name + L"." + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

HWND OtherDialogOf(DWORD processId, HWND besides) {
    DialogSearch search = {processId, besides, nullptr};
    EnumWindows(MatchOtherDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool ClickTreeRootUntil(HWND tree, const std::function<bool()>& taken) {
    // Scrolling to the top makes the root item the first row.
    SendMessageW(tree, WM_VSCROLL, SB_TOP, 0);
    const LRESULT rowHeight = SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0);
    RECT area = {};
    if (rowHeight <= 0 || !GetClientRect(tree, &area)) return false;
    // Clicks run along the middle of the first row every 6 pixels, starting at x = 2, and each
    // click waits up to 300 ms. A 16-pixel row is clicked at y = 8.
    for (int x = 2; x < area.right; x += 6) {
        const LPARAM point = MAKELPARAM(x, rowHeight / 2);
        SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(tree, WM_LBUTTONUP, 0, point);
        if (WaitUntil(taken, 300)) return true;
    }
    return false;
}

CSimulatedPlayer::CSimulatedPlayer(bool carAudio, const wchar_t* folderName, DWORD capacityMiB)
    : folder_(TempFolder(folderName)), capacityMiB_(capacityMiB) {
    WriteFileText(folder_ + L"capability_00.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                  "<Devices xmlns=\"http://www.tavrel.com/tornelle/capability\"><Device>"
                  "<PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format></Audio>"
                  "</PlaybackCapabilities><FileSystem><Path content-type=\"sound\" depth=\"7\">"
                  "<Target>\\Music\\</Target></Path></FileSystem></Device></Devices>\r\n");
    CreateDirectoryW((folder_ + L"Music").c_str(), nullptr);
    if (carAudio) WriteFileText(folder_ + L"Carvell.dat", "registered\r\n");
}

// The destructor deletes the whole kPlayersKey tree, not only this player's subkey. The Music
// folder and the scratch folder itself are kept.
CSimulatedPlayer::~CSimulatedPlayer() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPlayersKey);
    for (const wchar_t* file : {L"capability_00.xml", L"Carvell.dat"}) DeleteFileW((folder_ + file).c_str());
}

void CSimulatedPlayer::Connect(const std::wstring& serial) {
    const std::wstring key = PlayerKey();
    SetText(HKEY_LOCAL_MACHINE, key, L"DeviceId", L"\\\\?\\usb#vid_0000&pid_0044#" + serial);
    SetText(HKEY_LOCAL_MACHINE, key, L"FriendlyName", L"Installed test player");
    // The Folder value is stored without its trailing backslash.
    SetText(HKEY_LOCAL_MACHINE, key, L"Folder", folder_.substr(0, folder_.size() - 1));
    // A capacity of 0 writes no CapacityMiB value at all.
    if (capacityMiB_ != 0) SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"CapacityMiB", capacityMiB_);
}

void CSimulatedPlayer::Disconnect() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, PlayerKey().c_str()); }

// The stall settings share the subkey that Connect writes, so Disconnect clears them too.
void CSimulatedPlayer::HoldFirst(const wchar_t* call, DWORD milliseconds, const std::wstring& heldEvent,
                                 bool holdsPlayer) {
    const std::wstring key = PlayerKey();
    SetText(HKEY_LOCAL_MACHINE, key, L"StallCall", call);
    SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"StallMs", milliseconds);
    SetText(HKEY_LOCAL_MACHINE, key, L"StallEvent", heldEvent);
    SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"StallHoldsPlayer", holdsPlayer ? 1 : 0);
}
