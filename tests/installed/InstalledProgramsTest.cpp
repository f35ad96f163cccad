// The installed programs find and start each other: every test runs the real programs from the
// installed tree (cmake --install), in a prefix where a setup's registrations were made
// (run_installed_tests.sh). What one program starts is seen from outside: the started process,
// the command line it was given, the windows it shows.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/dialogs/DialogResources.h"
#include "app/main/QuillbayVersion.h"
#include "library/util/DataFolders.h"
#include "library/util/ScopedWin.h"
#include "tests/support/ProcessWatch.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

// Generous: under i386 emulation on a loaded machine a Wine program takes many seconds to start.
const DWORD kWaitMs = 180000;
const wchar_t kFrameClass[] = L"QUILLBAY_MAIN_FRAME";
const UINT kSettingsCommand = 101;
const wchar_t kSettingsKey[] = L"Software\\Tavrel Corporation\\Quillbay";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kPlayersKey[] = L"Software\\Quillbay\\Standins\\WpdPlayers";

// The installed tree, with a trailing backslash (the runner names it).
std::wstring Installed(const std::wstring& file = L"") {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QB_INSTALLED_TREE", folder, MAX_PATH);
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + file;
}

// The tests' sources (the runner names them), with a trailing backslash.
std::wstring TestSource(const std::wstring& file) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QB_TEST_SOURCES", folder, MAX_PATH);
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + file;
}

// A program of the system folder.
std::wstring SystemProgram(const wchar_t* name) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\" + name;
}

// A text of one of the installed language modules.
std::wstring InstalledText(const wchar_t* module, UINT id) {
    HMODULE loaded = LoadLibraryExW(Installed(module).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t text[1024] = {};
    if (loaded) {
        LoadStringW(loaded, id, text, 1024);
        FreeLibrary(loaded);
    }
    return text;
}

std::wstring ProgramOf(const std::wstring& commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        return commandLine.substr(1, commandLine.find(L'"', 1) - 1);
    }
    return commandLine.substr(0, commandLine.find(L' '));
}

bool SamePath(const std::wstring& left, const std::wstring& right) { return _wcsicmp(left.c_str(), right.c_str()) == 0; }

// The started process runs the installed program with these arguments. Its program comes from
// the system; its arguments only where another process's command line can be read.
void ExpectStartedAs(DWORD processId, const std::wstring& program, const std::wstring& arguments) {
    EXPECT_TRUE(SamePath(program, ProcessImagePath(processId))) << ProcessImagePath(processId);
    if (!OtherCommandLinesReadable()) return;
    const std::wstring commandLine = WaitForCommandLine(processId, kWaitMs);
    EXPECT_TRUE(SamePath(program, ProgramOf(commandLine))) << commandLine;
    EXPECT_EQ(arguments, ArgumentsOf(commandLine));
}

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
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(opened.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

std::wstring ReadText(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) return L"<missing>";
    return value;
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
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
    while (file.IsValid() && ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    return text;
}

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name + L"." + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

struct DialogSearch {
    DWORD processId;
    HWND besides;
    HWND found;
};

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

// A visible dialog of the process other than `besides` (a message box on top of it).
HWND OtherDialogOf(DWORD processId, HWND besides) {
    DialogSearch search = {processId, besides, nullptr};
    EnumWindows(MatchOtherDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A process that one of the programs started: ended at the end of the test when still running.
class CStartedProcess {
public:
    explicit CStartedProcess(DWORD id) : id_(id), handle_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id)) {}
    ~CStartedProcess() {
        if (handle_.IsValid() && WaitForSingleObject(handle_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(handle_.Get(), 1);
            WaitForSingleObject(handle_.Get(), 10000);
        }
    }
    DWORD Id() const { return id_; }
    bool Ended(DWORD timeoutMs) const {
        return handle_.IsValid() && WaitForSingleObject(handle_.Get(), timeoutMs) == WAIT_OBJECT_0;
    }

private:
    DWORD id_;
    CScopedHandle handle_;
};

// A simulated MTP player (the stand-in registered by the runner) whose storage is a scratch folder
// holding a capability document that takes MP3s; removed at the end.
class CSimulatedPlayer {
public:
    explicit CSimulatedPlayer(bool carAudio) : folder_(TempFolder(L"InstalledPlayer")) {
        WriteFileText(folder_ + L"capability_00.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<Devices xmlns=\"http://www.tavrel.com/tornelle/capability\"><Device>"
                      "<PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format></Audio>"
                      "</PlaybackCapabilities><FileSystem><Path content-type=\"sound\" depth=\"7\">"
                      "<Target>\\Music\\</Target></Path></FileSystem></Device></Devices>\r\n");
        CreateDirectoryW((folder_ + L"Music").c_str(), nullptr);
        if (carAudio) WriteFileText(folder_ + L"Carvell.dat", "registered\r\n");
    }
    ~CSimulatedPlayer() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPlayersKey);
        for (const wchar_t* file : {L"capability_00.xml", L"Carvell.dat"}) DeleteFileW((folder_ + file).c_str());
    }
    // The player is plugged in: the stand-in lists it from now on.
    void Connect() {
        const std::wstring key = std::wstring(kPlayersKey) + L"\\installed";
        SetText(HKEY_LOCAL_MACHINE, key, L"DeviceId", L"\\\\?\\usb#vid_0000&pid_0044#installed-player");
        SetText(HKEY_LOCAL_MACHINE, key, L"FriendlyName", L"Installed test player");
        SetText(HKEY_LOCAL_MACHINE, key, L"Folder", folder_.substr(0, folder_.size() - 1));
    }

private:
    std::wstring folder_;
};

class InstalledProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Installed().empty()) << "QB_INSTALLED_TREE names no installed tree";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Installed(L"Quillbay.exe").c_str()));
        // No automatic update check: only the checks a test asks for start the checker.
        SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AutoUpdate", 0);
    }

    // Starts the installed Quillbay.exe and opens its settings sheet; the sheet, or null.
    HWND StartQuillbayWithSettings() {
        if (!quillbay_.Start(Installed(L"Quillbay.exe"), L"")) return nullptr;
        frame_ = WaitForProcessWindow(quillbay_.Id(), kFrameClass, L"Quillbay", kWaitMs);
        if (frame_ == nullptr) return nullptr;
        PostMessageW(frame_, WM_COMMAND, kSettingsCommand, 0);
        return WaitForProcessWindow(quillbay_.Id(), L"#32770",
                                    InstalledText(L"Resources\\QuillbayResource.dll", 120), kWaitMs);
    }

    static HWND ShowPage(HWND sheet, int index) {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
        return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }

    // Starts the installed Quillbay.exe and, once its window shows, a script client of it: the
    // script of tests/installed/scripts, given a sample song and the files it writes (deleted
    // first). False when any of that failed.
    bool StartQuillbayWithScript(CTestProcess* client, const wchar_t* script, const std::vector<std::wstring>& files) {
        const std::wstring song = TestSource(L"data\\mediaprobe\\plain.mp3");
        if (GetFileAttributesW(song.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
        if (!quillbay_.Start(Installed(L"Quillbay.exe"), L"")) return false;
        frame_ = WaitForProcessWindow(quillbay_.Id(), kFrameClass, L"Quillbay", kWaitMs);
        if (frame_ == nullptr) return false;
        std::wstring arguments =
            L"//nologo \"" + TestSource(std::wstring(L"installed\\scripts\\") + script) + L"\" \"" + song + L"\"";
        for (const std::wstring& file : files) {
            DeleteFileW(file.c_str());
            arguments += L" \"" + file + L"\"";
        }
        return client->Start(SystemProgram(L"cscript.exe"), arguments);
    }

    static bool FileAppears(const std::wstring& path) {
        return WaitUntil([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }, kWaitMs);
    }

    void CloseQuillbay() {
        if (frame_ != nullptr && IsWindow(frame_)) PostMessageW(frame_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(quillbay_.Wait(kWaitMs)) << "Quillbay did not end";
    }

    CTestProcess quillbay_;
    HWND frame_ = nullptr;
};

TEST_F(InstalledProgramsTest, ManualUpdateCheckStartsTheInstalledCheckerWhichRunsBothGroups) {
    const std::wstring journal = TempFolder(L"InstalledUpdate") + L"journal.txt";
    DeleteFileW(journal.c_str());
    SetEnvironmentVariableW(L"QB_FENNIC_STANDIN_LOG", journal.c_str());
    SetEnvironmentVariableW(L"QB_FENNIC_STANDIN", L"");
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"WinPosX", 120);
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"WinPosY", 45);

    HWND sheet = StartQuillbayWithSettings();
    ASSERT_NE(nullptr, sheet) << "no settings sheet";
    HWND page = ShowPage(sheet, 3);
    ASSERT_NE(nullptr, GetDlgItem(page, IDC_QB_UPDATE_NOW)) << "not the update page";
    const std::vector<DWORD> before = ProcessesNamed(L"Ostrim.exe");
    PostClick(GetDlgItem(page, IDC_QB_UPDATE_NOW));

    CStartedProcess ostrim(WaitForNewProcess(L"Ostrim.exe", before, kWaitMs));
    ASSERT_NE(0u, ostrim.Id()) << "no update checker started";
    ExpectStartedAs(ostrim.Id(), Installed(L"UpdateChecker\\Ostrim.exe"),
                    std::wstring(L"/M MANUAL /B 120,45,200,266 /C PA001 /S TNFW /N \"TORNELLE\" /E 0.00 /F UPDATE "
                                 L"/C PP001 /S QV /N \"Quillbay\" /E ") +
                        TEXT(QB_VERSION_TEXT) L" /F UPDATE");

    // The player group asks the firmware library, which finds no player: its message comes from the
    // checker's language module. Without the library the group would fail otherwise.
    const wchar_t* texts = L"UpdateChecker\\FennicHelper_ApplicationRes.dll";
    HWND box = WaitForProcessWindow(ostrim.Id(), L"#32770", InstalledText(texts, 102), kWaitMs);
    ASSERT_NE(nullptr, box) << "the checker showed no message";
    EXPECT_EQ(InstalledText(texts, 2001), WindowText(GetDlgItem(box, 0xFFFF)));
    CWindowCapture picture;
    if (picture.Capture(box)) picture.SavePng(ScreenshotPath(L"installed_update_check_no_player"));
    PostClick(GetDlgItem(box, IDOK));
    ASSERT_TRUE(ostrim.Ended(kWaitMs)) << "the update checker did not end";

    // The player group ended there; then the application group reached the update components with
    // Quillbay's own values, and, asked for by the user, the checker said that nothing newer exists.
    const std::string calls = ReadFileText(journal);
    EXPECT_NE(std::string::npos, calls.find("info.6 90 TNFW ")) << calls;
    EXPECT_NE(std::string::npos,
              calls.find(std::string("info.3 QV name=Quillbay code=PP001 version=") + QB_VERSION_TEXT + " "))
        << calls;
    EXPECT_NE(std::string::npos, calls.find("ui.9")) << calls;

    PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    CloseQuillbay();
    SetEnvironmentVariableW(L"QB_FENNIC_STANDIN_LOG", nullptr);
}

TEST_F(InstalledProgramsTest, AutomaticStartRegistersTheInstalledDetectorWhichStartsQuillbayForAPlayer) {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"QuillbayDetector.exe");
    HWND sheet = StartQuillbayWithSettings();
    ASSERT_NE(nullptr, sheet) << "no settings sheet";
    HWND page = ShowPage(sheet, 0);
    HWND autoStart = GetDlgItem(page, IDC_QB_AUTO_EXEC);
    ASSERT_NE(nullptr, autoStart);
    SendMessageW(autoStart, BM_SETCHECK, BST_CHECKED, 0);
    const std::vector<DWORD> detectorsBefore = ProcessesNamed(L"QuillbayDetector.exe");
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);

    CStartedProcess detector(WaitForNewProcess(L"QuillbayDetector.exe", detectorsBefore, kWaitMs));
    ASSERT_NE(0u, detector.Id()) << "OK with automatic start started no detector";
    EXPECT_TRUE(SamePath(Installed(L"QuillbayDetector.exe"), ReadText(HKEY_LOCAL_MACHINE, kRunKey, L"QuillbayDetector.exe")));
    EXPECT_TRUE(SamePath(Installed(L"QuillbayDetector.exe"), ProcessImagePath(detector.Id())));
    HWND detectorWindow = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (detectorWindow = FindWindowW(nullptr, L"QuillbayDetector")) != nullptr; },
                          kWaitMs));
    CloseQuillbay();

    // A player is plugged in: the system tells every top-level window that the devices changed.
    CSimulatedPlayer player(false);
    player.Connect();
    const std::vector<DWORD> quillbaysBefore = ProcessesNamed(L"Quillbay.exe");
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(detectorWindow, WM_DEVICECHANGE, 7, 0, SMTO_NORMAL, kWaitMs, &ignored);
    CStartedProcess started(WaitForNewProcess(L"Quillbay.exe", quillbaysBefore, kWaitMs));
    ASSERT_NE(0u, started.Id()) << "the detector started no Quillbay";
    ExpectStartedAs(started.Id(), Installed(L"Quillbay.exe"), L"-s");
    HWND startedFrame = WaitForProcessWindow(started.Id(), kFrameClass, L"Quillbay", kWaitMs);
    ASSERT_NE(nullptr, startedFrame) << "the started Quillbay shows no window";
    PostMessageW(startedFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(started.Ended(kWaitMs));

    CTestProcess close;
    ASSERT_TRUE(close.Start(Installed(L"QuillbayDetector.exe"), L"-close"));
    EXPECT_TRUE(close.Wait(kWaitMs));
    EXPECT_TRUE(detector.Ended(kWaitMs)) << "the detector did not close";
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AutoExec", 0);
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"QuillbayDetector.exe");
}

TEST_F(InstalledProgramsTest, RefreshPageStartsTheInstalledWizardBesideTheRunningProgram) {
    // A car-audio player: the car-audio features are on (UI mode 2) and the player is registered.
    std::wstring uiMode = GetCommonDataFolder();
    ASSERT_FALSE(uiMode.empty());
    SHCreateDirectoryExW(nullptr, uiMode.c_str(), nullptr);
    if (uiMode.back() != L'\\') uiMode += L'\\';
    uiMode += L"TNUIMode.dat";
    ASSERT_TRUE(WriteFileText(uiMode, "2"));
    CSimulatedPlayer player(true);
    player.Connect();

    HWND sheet = StartQuillbayWithSettings();
    ASSERT_NE(nullptr, sheet) << "no settings sheet";
    HWND page = ShowPage(sheet, 4);
    ASSERT_NE(nullptr, GetDlgItem(page, IDC_QB_REFRESH_START)) << "no refresh page: the player is not a car-audio one";
    const std::vector<DWORD> before = ProcessesNamed(L"HalvixSetup.exe");
    PostClick(GetDlgItem(page, IDC_QB_REFRESH_START));
    // The page asks first.
    HWND question = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (question = OtherDialogOf(quillbay_.Id(), sheet)) != nullptr; }, kWaitMs));
    PostClick(GetDlgItem(question, IDOK));

    CStartedProcess wizard(WaitForNewProcess(L"HalvixSetup.exe", before, kWaitMs));
    ASSERT_NE(0u, wizard.Id()) << "no wizard started";
    ExpectStartedAs(wizard.Id(), Installed(L"HalvixSetup.exe"), L"-WithoutMutexCheck");
    HWND wizardFrame = WaitForProcessWindow(wizard.Id(), L"HalvixSetupFrame", L"Halvix Setup ", kWaitMs);
    ASSERT_NE(nullptr, wizardFrame) << "the wizard's window did not appear";
    // Started beside the running program, the wizard opens on its first screen, not on the one
    // that says the main program runs (screen 2).
    const int kFirstPane = 0xE900;
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(wizardFrame, kFirstPane)) != FALSE; }, kWaitMs));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(wizardFrame, kFirstPane + 2)));
    CWindowCapture picture;
    if (picture.Capture(wizardFrame)) picture.SavePng(ScreenshotPath(L"installed_wizard_from_refresh"));
    // The program ends while the wizard runs.
    EXPECT_TRUE(quillbay_.Wait(kWaitMs)) << "Quillbay kept running beside the wizard";
    PostMessageW(wizardFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wizard.Ended(kWaitMs));
    DeleteFileW(uiMode.c_str());
}


// A script client whose listener never returns holds neither the window nor the program's exit:
// the program is closed while the client sits in its start listener and must end within the
// exit's 5 s (the bound here is three times that, for a loaded machine under emulation), and end
// cleanly, as a process that left a thread in a call to another process.
TEST_F(InstalledProgramsTest, ClosingWhileAScriptHoldsItsStartListenerEndsTheProgramWithinSeconds) {
    const std::wstring folder = TempFolder(L"InstalledHeldListener");
    const std::wstring holding = folder + L"holding";
    const std::wstring release = folder + L"release";
    CTestProcess client;
    ASSERT_TRUE(StartQuillbayWithScript(&client, L"hold_start_callback.js", {holding, release}));
    ASSERT_TRUE(FileAppears(holding)) << "the client's start listener was never called";
    // The window's thread answers while the client holds the program's call.
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));

    const DWORD closed = GetTickCount();
    PostMessageW(frame_, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    const bool ended = quillbay_.Wait(15000, &exitCode);
    const DWORD took = GetTickCount() - closed;
    WriteFileText(release, "");
    ASSERT_TRUE(ended) << "Quillbay still runs 15 s after it was closed";
    EXPECT_LT(took, 15000u);
    EXPECT_EQ(0u, exitCode) << "the program did not end cleanly";
    EXPECT_TRUE(client.Wait(kWaitMs)) << "the client did not end once the program had gone";
    DeleteFileW(holding.c_str());
    DeleteFileW(release.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The log dialog opened by a script stays until the user closes it, but the script's call returns
// at once and events still reach the clients meanwhile; closing the program closes the dialog.
TEST_F(InstalledProgramsTest, ALogDialogOpenedByAScriptHoldsNeitherTheCallNorTheEvents) {
    const std::wstring folder = TempFolder(L"InstalledLogDialog");
    const std::wstring opened = folder + L"opened";
    const std::wstring started = folder + L"started";
    CTestProcess client;
    ASSERT_TRUE(StartQuillbayWithScript(&client, L"open_log_then_transfer.js", {opened, started}));
    HWND log = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (log = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
        << "no log dialog";
    ASSERT_TRUE(FileAppears(started)) << "the run's start never reached the client while the log dialog was open";
    EXPECT_TRUE(IsWindowVisible(log)) << "the log dialog closed by itself";
    const std::string took = ReadFileText(opened);
    ASSERT_FALSE(took.empty());
    EXPECT_LT(std::stoul(took), 15000u) << "OpenLogFile waited for the dialog";
    CWindowCapture picture;
    if (picture.Capture(log)) picture.SavePng(ScreenshotPath(L"installed_log_from_script"));
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutW(frame_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));

    EXPECT_TRUE(client.Wait(kWaitMs)) << "the client did not end";

    // Closed with the dialog still open, the program closes it and ends.
    EXPECT_TRUE(IsWindowVisible(log));
    PostMessageW(frame_, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(quillbay_.Wait(kWaitMs, &exitCode)) << "Quillbay did not end with the log dialog open";
    EXPECT_EQ(0u, exitCode);
    DeleteFileW(opened.c_str());
    DeleteFileW(started.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
