// The installed programs find and start each other: every test runs the real programs from the
// installed tree (cmake --install), in a prefix where a setup's registrations were made
// (run_installed_tests.sh). What one program starts is seen from outside: the started process,
// the command line it was given, the windows it shows.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <prsht.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dialogs/DialogResources.h"
#include "app/main/QuillbayVersion.h"
#include "library/util/ByteSize.h"
#include "library/util/FileSystem.h"
#include "library/util/ScopedWin.h"
#include "tests/installed/InstalledTestSupport.h"
#include "tests/support/ProcessWatch.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

const UINT kSettingsCommand = 101;
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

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

DWORD ReadDword(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD value = 0xDEADBEEF;
    DWORD bytes = sizeof(value);
    RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes);
    return value;
}

std::wstring ReadText(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) return L"<missing>";
    return value;
}

// A process that one of the programs started: ended at the end of the test when still running.
class CStartedProcess {
public:
    explicit CStartedProcess(DWORD id)
        : id_(id), handle_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id)) {}
    ~CStartedProcess() {
        if (handle_.IsValid() && WaitForSingleObject(handle_.Get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(handle_.Get(), 1);
            WaitForSingleObject(handle_.Get(), 10000);
        }
    }
    DWORD Id() const { return id_; }
    bool Ended(DWORD timeoutMs, DWORD* exitCode = nullptr) const {
        if (!handle_.IsValid() || WaitForSingleObject(handle_.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
        return exitCode == nullptr || GetExitCodeProcess(handle_.Get(), exitCode);
    }

private:
    DWORD id_;
    CScopedHandle handle_;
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
    // first). With an output folder, the client's output goes to kClientOutput there. False when
    // any of that failed.
    bool StartQuillbayWithScript(CTestProcess* client, const wchar_t* script, const std::vector<std::wstring>& files,
                                 const std::wstring& outputFolder = L"") {
        const std::wstring song = TestSource(L"data\\mediaprobe\\plain.mp3");
        if (GetFileAttributesW(song.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
        const std::wstring clientOutput = outputFolder.empty() ? L"" : outputFolder + kClientOutput;
        if (!quillbay_.Start(Installed(L"Quillbay.exe"), L"")) return false;
        frame_ = WaitForProcessWindow(quillbay_.Id(), kFrameClass, L"Quillbay", kWaitMs);
        if (frame_ == nullptr) return false;
        std::wstring arguments =
            L"//nologo \"" + TestSource(std::wstring(L"installed\\scripts\\") + script) + L"\" \"" + song + L"\"";
        for (const std::wstring& file : files) {
            DeleteFileW(file.c_str());
            arguments += L" \"" + file + L"\"";
        }
        return client->Start(SystemProgram(L"cscript.exe"), arguments, clientOutput);
    }

    static constexpr const wchar_t* kClientOutput = L"client.txt";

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

// A player the program has never seen has no sync presets stored: the first start resolves and
// stores them while the window is made. Each start, by hand or by a script's automation call, meets
// another new player, and the program must come up and end without a fault every time.
// QB_FIRST_STARTS sets how many starts (default 4).
TEST_F(InstalledProgramsTest, FirstStartsWithANewPlayerComeUpAndEndCleanly) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CLSID server = {};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"TavrelQuillbay.TavrelQuillbayApp", &server));
    wchar_t count[16] = {};
    const int starts = GetEnvironmentVariableW(L"QB_FIRST_STARTS", count, 16) ? _wtoi(count) : 4;
    CSimulatedPlayer player(false);
    for (int start = 0; start < starts; ++start) {
        const bool byScript = start % 2 == 1;
        SCOPED_TRACE(std::to_string(start + 1) + (byScript ? " by a script" : " by hand"));
        const std::wstring previousPlayer = ReadText(HKEY_CURRENT_USER, kSettingsKey, L"CurrentDevId");
        player.Connect(L"first-start-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(start));
        const std::vector<DWORD> before = ProcessesNamed(L"Quillbay.exe");
        IUnknown* client = nullptr;
        CTestProcess byHand;
        if (byScript) {
            const HRESULT created = CoCreateInstance(server, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                                     reinterpret_cast<void**>(&client));
            EXPECT_EQ(S_OK, created) << "the script's object was not created";
        } else {
            EXPECT_TRUE(byHand.Start(Installed(L"Quillbay.exe"), L""));
        }
        CStartedProcess started(byScript ? WaitForNewProcess(L"Quillbay.exe", before, kWaitMs) : byHand.Id());
        ASSERT_NE(0u, started.Id()) << "no Quillbay started";
        // The window's device check has shown the new player's presets once they are stored.
        std::wstring current;
        const bool presetsStored = WaitUntil(
            [&] {
                current = ReadText(HKEY_CURRENT_USER, kSettingsKey, L"CurrentDevId");
                return current != L"<missing>" && current != previousPlayer &&
                       RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, (current + L"_SyncPresetMusic").c_str(),
                                    RRF_RT_REG_DWORD, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
            },
            kWaitMs);
        EXPECT_TRUE(presetsStored) << "the new player's presets were never stored; player " << current.c_str();
        if (client != nullptr) {
            client->Release();
        } else if (HWND frame = WaitForProcessWindow(started.Id(), kFrameClass, L"Quillbay", kWaitMs)) {
            PostMessageW(frame, WM_CLOSE, 0, 0);
        }
        DWORD exitCode = 0;
        ASSERT_TRUE(started.Ended(kWaitMs, &exitCode)) << "Quillbay did not end";
        // A fault ends the program with its exception code (0xC0000005 for an access violation).
        EXPECT_LT(exitCode, 0xC0000000u) << "Quillbay ended with 0x" << std::hex << exitCode;
    }
    std::printf("%d first starts with a new player\n", starts);
    CoUninitialize();
}

// Calls one method of an automation object by name with one integer argument.
HRESULT CallWithInteger(IDispatch* object, const wchar_t* method, int argument) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(method);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = argument;
    DISPPARAMS parameters = {&value, nullptr, 1, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

// A script opens the delete dialog of a program it started: the dialog's free-space line shows
// what the player has free from the start, on an ordinary and on a car-audio player.
TEST_F(InstalledProgramsTest, DeleteDialogOpenedByAScriptShowsThePlayersFreeSpace) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CLSID server = {};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"TavrelQuillbay.TavrelQuillbayApp", &server));
    HMODULE texts = LoadLibraryExW(Installed(L"Resources\\QuillbayResource.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, texts);
    for (bool carAudio : {false, true}) {
        SCOPED_TRACE(carAudio ? "car-audio player" : "ordinary player");
        CSimulatedPlayer player(carAudio);
        player.Connect(std::wstring(L"delete-") + (carAudio ? L"car-audio-" : L"ordinary-") +
                       std::to_wstring(GetCurrentProcessId()));
        const std::vector<DWORD> before = ProcessesNamed(L"Quillbay.exe");
        IDispatch* app = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(server, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&app)));
        CStartedProcess started(WaitForNewProcess(L"Quillbay.exe", before, kWaitMs));
        EXPECT_EQ(S_OK, CallWithInteger(app, L"OpenDeleteDialog", 1));  // music
        HWND dialog = WaitForProcessWindow(started.Id(), L"#32770", InstalledText(L"Resources\\QuillbayResource.dll", 154),
                                           kWaitMs);
        EXPECT_NE(nullptr, dialog) << "no delete dialog";
        if (dialog != nullptr) {
            // The simulated player's capacity less its capability document.
            const std::wstring document = player.Folder() + L"capability_00.xml";
            WIN32_FILE_ATTRIBUTE_DATA file = {};
            ASSERT_TRUE(GetFileAttributesExW(document.c_str(), GetFileExInfoStandard, &file));
            const std::wstring free = FormatByteSize(256ll * 1024 * 1024 - file.nFileSizeLow, texts);
            std::wstring line;
            EXPECT_TRUE(WaitUntil(
                [&] {
                    line = WindowText(GetDlgItem(dialog, IDC_QB_DELETE_FREE_SPACE));
                    return line.find(L" " + free + L" ") != std::wstring::npos;
                },
                kWaitMs))
                << "the line reads \"" << line.c_str() << "\", the player has " << free.c_str() << " free";
            CWindowCapture picture;
            if (picture.Capture(dialog)) {
                picture.SavePng(ScreenshotPath(carAudio ? L"installed_delete_dialog_car_audio"
                                                        : L"installed_delete_dialog"));
            }
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        app->Release();
        EXPECT_TRUE(started.Ended(kWaitMs)) << "Quillbay did not end after its client";
    }
    FreeLibrary(texts);
    CoUninitialize();
}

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
    const std::wstring uiMode = WriteUiMode("2");
    ASSERT_FALSE(uiMode.empty());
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

// The installed wizard started while a player holds its first folder listing as a real driver
// does (the player's other calls wait behind it) for a minute: the window shows, draws its first
// screen and answers every round trip within a second during the hold; closed then, it ends
// within its bound, long before the player lets go (what still waits for the player is left
// behind), and without a fault.
TEST_F(InstalledProgramsTest, TheWizardShowsAndClosesWhileAPlayerHoldsItsFirstListing) {
    constexpr DWORD kHeldMs = 60000;
    constexpr DWORD kRoundTripMs = 1000;
    const std::wstring heldName = L"QbInstalledWizardHeldListing";
    CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, heldName.c_str()));
    ASSERT_TRUE(held.IsValid());
    CSimulatedPlayer player(false, L"InstalledWizardPlayer");
    player.Connect();
    player.HoldFirst(L"list", kHeldMs, heldName, true);

    CTestProcess wizard;
    ASSERT_TRUE(wizard.Start(Installed(L"HalvixSetup.exe"), L""));
    const DWORD startedAt = GetTickCount();
    HWND frame = WaitForProcessWindow(wizard.Id(), L"HalvixSetupFrame", L"Halvix Setup ", kWaitMs);
    ASSERT_NE(nullptr, frame) << "the wizard's window did not appear";
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.Get(), kWaitMs)) << "the player held no listing";
    const AnsweredWait during = WaitAnswering(frame, 3000, [] { return false; }, kRoundTripMs);
    EXPECT_EQ(0, during.unanswered) << "the window did not answer within " << kRoundTripMs
                                    << " ms while the player held the listing";
    const int kFirstPane = 0xE900;
    EXPECT_TRUE(IsWindowVisible(frame) && IsWindowVisible(GetDlgItem(frame, kFirstPane)))
        << "the wizard's first screen does not show while the player holds the listing";
    CWindowCapture picture;
    if (picture.Capture(frame)) picture.SavePng(ScreenshotPath(L"installed_wizard_held_listing"));

    PostMessageW(frame, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(wizard.Wait(kExitCatchMs, &exitCode))
        << "the wizard still runs " << kExitCatchMs << " ms after it was closed";
    EXPECT_LT(GetTickCount() - startedAt, kHeldMs) << "the wizard ended only once the player let go";
    // A fault ends the program with its exception code.
    EXPECT_EQ(0u, exitCode) << "the wizard ended with 0x" << std::hex << exitCode;
}

const wchar_t kFirmwareGroup[] = L"/M MANUAL /C PA001 /S TNFW /N \"TORNELLE\" /E 0.00 /F UPDATE";
const wchar_t kCheckerTexts[] = L"UpdateChecker\\FennicHelper_ApplicationRes.dll";

// A player of the maker described to the simulated MTP player, and a firmware update on offer for
// it. The image has an unusual size, so that a copy of it on the player is recognised. `display`
// adds the firmware display's switches; `commandEvent` names the event the player sets when it
// receives the update command. The stand-ins' journals lie in a folder of the test's own.
class CMakerPlayerWithUpdate {
public:
    static constexpr DWORD kImageSize = 4099;

    CMakerPlayerWithUpdate(const wchar_t* folderName, const std::wstring& display, const std::wstring& commandEvent)
        : work_(TempFolder(folderName)), store_(work_ + L"player") {
        CreateDirectoryW(store_.c_str(), nullptr);
        DeleteFileW(JournalPath().c_str());
        DeleteFileW(OperationsPath().c_str());
        const std::wstring key = std::wstring(kPlayersKey) + L"\\maker";
        SetText(HKEY_LOCAL_MACHINE, key, L"DeviceId",
                L"\\\\?\\usb#vid_2b7a&pid_0b02#INSTALLEDFW1#{6ac27878-a6fa-4155-ba85-f98f491d4f33}");
        SetText(HKEY_LOCAL_MACHINE, key, L"FriendlyName", L"Maker player");
        SetText(HKEY_LOCAL_MACHINE, key, L"Folder", store_);
        SetText(HKEY_LOCAL_MACHINE, key, L"VendorModel", L"NW-T200");
        SetText(HKEY_LOCAL_MACHINE, key, L"VendorSerial", L"INSTALLEDSERIAL1");
        SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"VendorModelCode", 0x1b2c);
        SetText(HKEY_LOCAL_MACHINE, key, L"VendorLog", OperationsPath());
        if (!commandEvent.empty()) SetText(HKEY_LOCAL_MACHINE, key, L"VendorUpdateEvent", commandEvent);
        SetEnvironmentVariableW(L"QB_FENNIC_STANDIN_LOG", JournalPath().c_str());
        SetEnvironmentVariableW(L"QB_FENNIC_STANDIN", (L"offer=3.00;size=" + std::to_wstring(kImageSize) + L";" +
                                                       display + L";dir=" + work_)
                                                          .c_str());
    }
    ~CMakerPlayerWithUpdate() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPlayersKey);
        SetEnvironmentVariableW(L"QB_FENNIC_STANDIN_LOG", nullptr);
        SetEnvironmentVariableW(L"QB_FENNIC_STANDIN", nullptr);
    }
    CMakerPlayerWithUpdate(const CMakerPlayerWithUpdate&) = delete;
    CMakerPlayerWithUpdate& operator=(const CMakerPlayerWithUpdate&) = delete;

    // What the update components were asked.
    std::string Journal() const { return ReadFileText(JournalPath()); }
    // The vendor operations the player received, a line each.
    std::string Received() const { return ReadFileText(OperationsPath()); }
    size_t TimesReceived(const std::string& opcode) const {
        const std::string received = "\n" + Received();
        size_t count = 0;
        for (size_t at = received.find("\n" + opcode); at != std::string::npos; at = received.find("\n" + opcode, at + 1)) {
            ++count;
        }
        return count;
    }
    bool HoldsImage() const {
        std::vector<std::wstring> kept;
        EnumFilesRecursive(store_, &kept, true);
        for (const std::wstring& file : kept) {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) continue;
            if (data.nFileSizeHigh == 0 && data.nFileSizeLow == kImageSize) return true;
        }
        return false;
    }

private:
    std::wstring JournalPath() const { return work_ + L"journal.txt"; }
    std::wstring OperationsPath() const { return work_ + L"operations.txt"; }

    const std::wstring work_;
    const std::wstring store_;
};

// The installed checker finds a player of the maker through the installed firmware library, and the
// user cancels the firmware display at once: the update stops before its command, nothing of the
// image stays on the player, and the user is not told that the update failed.
TEST_F(InstalledProgramsTest, FirmwareCancelBeforeTheCommandLeavesThePlayerAsItWas) {
    CMakerPlayerWithUpdate player(L"InstalledFirmware", L"firmwareCancelMs=0", L"");
    CTestProcess checker;
    ASSERT_TRUE(checker.Start(Installed(L"UpdateChecker\\Ostrim.exe"), kFirmwareGroup));
    const bool ended = checker.Wait(kWaitMs);
    HWND box = OtherDialogOf(checker.Id(), nullptr);
    EXPECT_EQ(nullptr, box) << "the checker told the user something";
    EXPECT_TRUE(ended) << "the update checker did not end";

    const std::string calls = player.Journal();
    EXPECT_NE(std::string::npos, calls.find("ui.14 NW-T200_1b2c cancelled")) << calls;
    // The firmware library reached the player (its device information), and no update command came.
    EXPECT_NE(0u, player.TimesReceived("0x9401")) << player.Received();
    EXPECT_EQ(0u, player.TimesReceived("0x9402")) << player.Received();
    EXPECT_FALSE(player.HoldsImage()) << "the image stayed on the player";
}

// The user cancels the firmware display just as the player has received the update command (the
// simulated player sets the event the display waits for). The command cannot be taken back: the
// checker says that the update goes on, the player keeps the image while it installs it, and the
// outcome the user is told and the service is sent is the update's own, here a player that never
// restarts (the simulated one stays where it is).
TEST_F(InstalledProgramsTest, FirmwareCancelAfterTheCommandTellsTheUserTheUpdateGoesOn) {
    const std::wstring commandEvent = L"QbInstalledFirmwareCommand" + std::to_wstring(GetCurrentProcessId());
    CScopedHandle commandArrived(CreateEventW(nullptr, TRUE, FALSE, commandEvent.c_str()));
    ASSERT_TRUE(commandArrived.IsValid());
    CMakerPlayerWithUpdate player(L"InstalledFirmwareGoesOn", L"firmwareCancelOn=" + commandEvent, commandEvent);
    CTestProcess checker;
    ASSERT_TRUE(checker.Start(Installed(L"UpdateChecker\\Ostrim.exe"), kFirmwareGroup));

    HWND goesOn = WaitForProcessWindow(checker.Id(), L"#32770", InstalledText(kCheckerTexts, 102), kWaitMs);
    ASSERT_NE(nullptr, goesOn) << "the checker told the user nothing; journal: " << player.Journal();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(commandArrived.Get(), 0)) << "a message before the command";
    EXPECT_EQ(InstalledText(kCheckerTexts, 2007), WindowText(GetDlgItem(goesOn, 0xFFFF)));
    CWindowCapture picture;
    if (picture.Capture(goesOn)) picture.SavePng(ScreenshotPath(L"installed_firmware_update_goes_on"));
    // While the user reads that, the player installs the image it was given.
    EXPECT_TRUE(player.HoldsImage()) << "the image was deleted while the update ran";
    EXPECT_NE(std::string::npos, player.Journal().find("ui.14 NW-T200_1b2c cancelled")) << player.Journal();
    PostClick(GetDlgItem(goesOn, IDOK));

    // The update's own schedule: 5 s after the command, then five checks a second apart for the
    // player to leave.
    HWND outcome = nullptr;
    EXPECT_TRUE(WaitUntil(
        [&] {
            outcome = OtherDialogOf(checker.Id(), goesOn);
            return outcome != nullptr && WindowText(GetDlgItem(outcome, 0xFFFF)) == InstalledText(kCheckerTexts, 2005);
        },
        30000))
        << "the update's outcome was not shown";
    EXPECT_EQ(1u, player.TimesReceived("0x9402")) << player.Received();
    // The attempt is over: now the image goes.
    EXPECT_FALSE(player.HoldsImage()) << "the image stayed on the player after the update";
    if (outcome != nullptr) PostClick(GetDlgItem(outcome, IDOK));
    EXPECT_TRUE(checker.Wait(15000)) << "the update checker did not end";
    const std::string calls = player.Journal();
    EXPECT_NE(std::string::npos, calls.find("info.6 50 NW-T200_1b2c")) << calls;
    EXPECT_EQ(std::string::npos, calls.find("info.6 45 ")) << "reported as cancelled: " << calls;
}

TEST_F(InstalledProgramsTest, EverySettingChangedOnTheSheetIsStoredAndShownAgainAfterARestart) {
    // Car-audio features on, so the sheet has the cover-art choice; automatic start stored on, so
    // turning it off starts nothing; automatic update off (SetUp). Every other value has its default.
    const std::wstring uiMode = WriteUiMode("2");
    ASSERT_FALSE(uiMode.empty());
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AutoExec", 1);
    const wchar_t* defaults[] = {L"GNCoverArt",          L"MovieConvert", L"MovieConvertSize",
                                 L"MovieConvertCaution", L"AnalysisMode", L"AutoUpdatemode"};
    for (const wchar_t* name : defaults) RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name);
    // AutoUpdate is off (SetUp): the update choice is enabled by its box before it is clicked.
    struct Click {
        int tab;
        int control;
    };
    const Click clicks[] = {
        {0, IDC_QB_AUTO_EXEC},       {0, IDC_QB_COVER_ART_OFF},   {1, IDC_QB_MOVIE_SIZE_1},
        {1, IDC_QB_MOVIE_CONVERT},   {2, IDC_QB_ANALYSIS_MODE_0}, {2, IDC_QB_ANALYSIS_MODE_1},
        {3, IDC_QB_AUTO_UPDATE},     {3, IDC_QB_UPDATE_MODE_0},   {3, IDC_QB_UPDATE_MODE_1},
    };
    struct Stored {
        const wchar_t* name;
        DWORD value;
    };
    const Stored stored[] = {{L"AutoExec", 0},         {L"GNCoverArt", 0},   {L"MovieConvert", 0},
                             {L"MovieConvertSize", 1}, {L"MovieConvertCaution", 1}, {L"AnalysisMode", 1},
                             {L"AutoUpdate", 1},       {L"AutoUpdatemode", 1}};
    struct Shown {
        int tab;
        int control;
        bool checked;
    };
    const Shown shown[] = {
        {0, IDC_QB_AUTO_EXEC, false},      {0, IDC_QB_COVER_ART_ON, false},    {0, IDC_QB_COVER_ART_OFF, true},
        {1, IDC_QB_MOVIE_CONVERT, false},  {1, IDC_QB_MOVIE_SIZE_0, false},    {1, IDC_QB_MOVIE_SIZE_1, true},
        {2, IDC_QB_ANALYSIS_MODE_0, false}, {2, IDC_QB_ANALYSIS_MODE_1, true}, {2, IDC_QB_ANALYSIS_MODE_2, false},
        {3, IDC_QB_AUTO_UPDATE, true},     {3, IDC_QB_UPDATE_MODE_0, false},   {3, IDC_QB_UPDATE_MODE_1, true},
        {3, IDC_QB_UPDATE_MODE_2, false},
    };

    HWND sheet = StartQuillbayWithSettings();
    ASSERT_NE(nullptr, sheet) << "no settings sheet";
    for (const Click& click : clicks) {
        HWND control = GetDlgItem(ShowPage(sheet, click.tab), click.control);
        ASSERT_NE(nullptr, control) << click.control;
        // A user cannot click a disabled button (and a click sent to a disabled radio button
        // never returns in Wine).
        ASSERT_TRUE(IsWindowEnabled(control)) << click.control;
        DWORD_PTR ignored = 0;
        ASSERT_NE(0, SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, kWaitMs, &ignored))
            << "the program did not take the click on " << click.control;
    }
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindow(sheet) == FALSE; }, kWaitMs)) << "the sheet stayed open";
    CloseQuillbay();
    for (const Stored& value : stored) {
        EXPECT_EQ(value.value, ReadDword(HKEY_CURRENT_USER, kSettingsKey, value.name)) << value.name;
    }

    sheet = StartQuillbayWithSettings();
    ASSERT_NE(nullptr, sheet) << "no settings sheet after the restart";
    for (const Shown& control : shown) {
        HWND page = ShowPage(sheet, control.tab);
        EXPECT_EQ(control.checked, IsDlgButtonChecked(page, control.control) == BST_CHECKED) << control.control;
    }
    PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    CloseQuillbay();
    for (const Stored& value : stored) RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, value.name);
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

// A script that keeps calling into the program while the program is closed: the calls that come
// in after the exit began get an error, and the program still ends within the exit's 5 s (bound
// three times that) with its normal exit code and no fault. The race differs from run to run, so
// the close is repeated (QB_BUSY_CLOSES, default 2).
TEST_F(InstalledProgramsTest, ClosingWhileAScriptKeepsCallingEndsTheProgramCleanly) {
    const std::wstring folder = TempFolder(L"InstalledBusyClient");
    const std::wstring calling = folder + L"calling";
    wchar_t count[16] = {};
    const int closes = GetEnvironmentVariableW(L"QB_BUSY_CLOSES", count, 16) ? _wtoi(count) : 2;
    for (int close = 0; close < closes; ++close) {
        SCOPED_TRACE("close " + std::to_string(close + 1));
        CTestProcess client;
        ASSERT_TRUE(StartQuillbayWithScript(&client, L"busy_calls_client.js", {calling}, folder));
        ASSERT_TRUE(FileAppears(calling)) << "the client never got its calls going";

        PostMessageW(frame_, WM_CLOSE, 0, 0);
        DWORD exitCode = 1;
        ASSERT_TRUE(quillbay_.Wait(15000, &exitCode)) << "Quillbay still runs 15 s after it was closed";
        // A fault ends the program with its exception code, which Wine reports as "Unhandled".
        EXPECT_EQ(0u, exitCode) << "Quillbay ended with 0x" << std::hex << exitCode;

        ASSERT_TRUE(client.Wait(kWaitMs)) << "the client still calls a program that has ended";
        const std::string result = ReadFileText(folder + kClientOutput);
        EXPECT_NE(std::string::npos, result.find("calls failed after")) << result;
        DeleteFileW(calling.c_str());
    }
    DeleteFileW((folder + kClientOutput).c_str());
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
