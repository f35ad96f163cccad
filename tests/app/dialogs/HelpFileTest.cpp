// The help file opens through hhctrl.ocx at its first page and at a topic; a file that is missing
// is said in a message box, never passed over in silence.
#include "app/dialogs/HelpFile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "library/util/ModuleFolder.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

constexpr DWORD kWait = 30000;

// The first visible help window of the thread, whatever its title.
HWND FindHelpWindow(DWORD threadId) {
    struct Search {
        DWORD threadId;
        HWND found;
    } search{threadId, nullptr};
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM context) CALLBACK -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (!IsWindowVisible(window) || wcscmp(name, L"HH Parent") != 0) return TRUE;
            reinterpret_cast<Search*>(context)->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a visible child of the help window of that class answers to the count message; 0 before the
// viewer has made and filled it.
LRESULT ChildCount(HWND help, const wchar_t* className, UINT countMessage) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        help,
        [](HWND window, LPARAM context) CALLBACK -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(context);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (wcscmp(name, wanted->className) != 0 || !IsWindowVisible(window)) return TRUE;
            wanted->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? SendMessageW(search.found, countMessage, 0, 0) : 0;
}

// Opens the topic on a thread of its own, photographs the help window from the screen, then
// closes it.
void ShowAndPhotograph(const std::wstring& topic, const std::wstring& name) {
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool opened = false;
    CUiTestThread ui;
    ASSERT_TRUE(ui.Start([&] {
        opened = CHelpFile(GetLanguageFolder(), TestLanguageModule()).ShowTopic(nullptr, topic, nullptr);
        SetEvent(shown);
        while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        // Closed as the user closes it, so that the viewer lets go of the file.
        if (HWND help = FindHelpWindow(GetCurrentThreadId())) SendMessageW(help, WM_CLOSE, 0, 0);
    }));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(shown, kWait));
    EXPECT_TRUE(opened);
    HWND help = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (help = FindHelpWindow(ui.ThreadId())) != nullptr; }, kWait));
    // Wine's viewer shows the contents tree; the pages need its HTML engine, which the test prefix
    // leaves out.
    if (help) {
        SetWindowPos(help, HWND_TOP, 40, 40, 760, 520, SWP_SHOWWINDOW);
        RECT rect = {};
        GetWindowRect(help, &rect);
        // The viewer fills its contents tree and toolbar a little after it shows: the picture
        // waits for them.
        EXPECT_TRUE(WaitUntil([&] { return ChildCount(help, L"SysTreeView32", TVM_GETCOUNT) > 0; }, kWait))
            << "no contents tree";
        EXPECT_TRUE(WaitUntil([&] { return ChildCount(help, L"ToolbarWindow32", TB_BUTTONCOUNT) > 0; }, kWait))
            << "no toolbar";
        RedrawWindow(help, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(WaitUntil([&] { return GrabScreenArea(rect, ScreenshotPath(name)); }, kWait));
    }
    SetEvent(done);
    EXPECT_TRUE(ui.Join(kWait));
    CloseHandle(shown);
    CloseHandle(done);
}

TEST(HelpFileTest, TheBuiltHelpFileIsInEveryLanguageFolder) {
    for (const wchar_t* folder : {L"ENU", L"DEU", L"FRA", L"ITA", L"JPN", L"KOR", L"PTB", L"RUS", L"CHS", L"CHT",
                                  L"ESP", L"PTG"}) {
        const std::wstring path = GetModuleFolder() + L"Resources\\" + folder + L"\\" + CHelpFile::kFileName;
        WIN32_FILE_ATTRIBUTE_DATA facts = {};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) << folder;
        // A compiled help file begins with "ITSF".
        FILE* file = _wfopen(path.c_str(), L"rb");
        ASSERT_NE(nullptr, file) << folder;
        char magic[4] = {};
        EXPECT_EQ(4u, fread(magic, 1, 4, file));
        fclose(file);
        EXPECT_EQ(0, memcmp(magic, "ITSF", 4)) << folder;
    }
}

TEST(HelpFileTest, OpensTheFirstPageAndTheSettingsTopic) {
    ShowAndPhotograph(std::wstring(), L"help_first_page");
    ShowAndPhotograph(L"htm/T0050Settings.htm#set001", L"help_settings_topic");
}

TEST(HelpFileTest, AMissingFileIsSaidInAMessageBox) {
    CUiTestThread ui;
    bool opened = true;
    ASSERT_TRUE(ui.Start([&] {
        opened = CHelpFile(L"C:\\no such folder\\", TestLanguageModule()).ShowTopic(nullptr, std::wstring(), nullptr);
    }));
    HWND box = WaitForThreadWindow(ui.ThreadId(), L"#32770", L"Quillbay", kWait);
    ASSERT_NE(nullptr, box);
    std::wstring shown;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        shown += WindowText(child) + L"\n";
    }
    EXPECT_NE(std::wstring::npos, shown.find(L"C:\\no such folder\\Quillbay Help.chm")) << shown;
    EXPECT_NE(std::wstring::npos, shown.find(L"could not be opened")) << shown;
    EXPECT_TRUE(Photograph(box, L"help_missing"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ui.Join(kWait));
    EXPECT_FALSE(opened);
}

}  // namespace
