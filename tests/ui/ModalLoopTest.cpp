// A window's thread runs its modal dialogs in loops of its own, and the platform's message boxes
// and folder browser through RunPlatformModal: a message posted to that thread while a dialog ends
// still reaches its window, however the dialog was ended, and a box hidden and shown again while it
// runs hands on every message and takes its buttons as before. A program whose window's thread serves
// COM (an out-of-process server's apartment) is handed each incoming call as such a posted
// message; one that a loop takes and drops is a call that never returns.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

#include "library/util/ScopedWin.h"
#include "platform/ui/UiDialog.h"
#include "platform/ui/UiPlatformModal.h"
#include "platform/ui/UiPropertySheet.h"
#include "tests/support/HangBound.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"
#include "tests/ui/DemoEventLog.h"
#include "tests/ui/DemoPage.h"
#include "tests/ui/DemoResources.h"

namespace {

const DWORD kWindowWaitMs = 20000;
const UINT kHoldMessage = WM_APP + 1;
const UINT kMarkMessage = WM_APP + 2;
const UINT kRunMessage = WM_APP + 3;
const wchar_t kMarksClass[] = L"QbModalLoopMarks";
const wchar_t kBoxCaption[] = L"Modal loop box";
const wchar_t kBrowserCaption[] = L"Modal loop folder browser";
const wchar_t kFirstBoxCaption[] = L"Modal loop first box";

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A message-only window of the dialog's thread: it counts the marks it is handed, and holds its
// thread inside a handler until the test lets go, so that the test can queue messages for the
// loop's next look at the queue. A loop can run in its handler of a message sent from another
// thread, as a program's warning box shown for a worker does.
struct Marks {
    CScopedHandle holding{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    LONG handed = 0;
    HWND window = nullptr;
    std::function<void()> run;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* marks = reinterpret_cast<Marks*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (marks != nullptr && message == kHoldMessage) {
            SetEvent(marks->holding.Get());
            WaitForSingleObject(marks->release.Get(), kWindowWaitMs);
            return 0;
        }
        if (marks != nullptr && message == kMarkMessage) {
            InterlockedIncrement(&marks->handed);
            return 0;
        }
        if (marks != nullptr && message == kRunMessage) {
            marks->run();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // A message-only window unless told otherwise.
    bool Create(DWORD style = 0, HWND parent = HWND_MESSAGE, const RECT& place = RECT{}) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kMarksClass;
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, kMarksClass, L"Modal loop owner", style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), this);
        return window != nullptr;
    }

    LONG Handed() { return InterlockedCompareExchange(&handed, 0, 0); }
};

INT_PTR CALLBACK PlatformDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

int CALLBACK NameBrowser(HWND browser, UINT message, LPARAM, LPARAM) {
    if (message == BFFM_INITIALIZED) SetWindowTextW(browser, kBrowserCaption);
    return 0;
}

INT_PTR BrowseForFolder() {
    BROWSEINFOW browse{};
    browse.lpszTitle = L"A folder browser on the window's thread.";
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    browse.lpfn = NameBrowser;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) return IDCANCEL;
    CoTaskMemFree(chosen);
    return IDOK;
}

enum class Loop {
    kOurDialog,
    kOurPropertySheet,
    kOurMessageBox,
    kOurFolderBrowser,
    kPlatformDialogBox,
    kPlatformMessageBox,
    kPlatformFolderBrowser
};
enum class Close { kPosted, kSent };

// Holds the dialog's thread in a handler while a mark and a press of the dialog's Cancel are
// queued, so that its loop's next look at the queue finds both: the Cancel first when it was sent,
// since a look at the queue delivers the messages sent to the thread before it takes a posted one.
void QueueAMarkAndCancel(Marks& marks, HWND dialog, Close close) {
    ASSERT_TRUE(PostMessageW(marks.window, kHoldMessage, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(marks.holding.Get(), kWindowWaitMs)) << "the hold was not handed on";
    ASSERT_TRUE(PostMessageW(marks.window, kMarkMessage, 0, 0));
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    ASSERT_NE(nullptr, cancel);
    if (close == Close::kSent) {
        ASSERT_TRUE(SendNotifyMessageW(cancel, BM_CLICK, 0, 0));
    } else {
        ASSERT_TRUE(PostMessageW(cancel, BM_CLICK, 0, 0));
    }
    SetEvent(marks.release.Get());
}

struct Case {
    const char* name;
    Loop loop;
    Close close;
    // Marks the loop takes off the queue and never hands to their window.
    LONG lost;
    // Where the loss is Wine's: the count holds only there.
    bool wineOnly;
    // The loop runs inside a message sent to its thread from another thread.
    bool insideSent = false;
};

// Each modal loop, ended by a press of its Cancel button posted to it or sent to it from another
// thread while a mark waits in its thread's queue.
const Case kCases[] = {
    {"OurDialogPostedCancel", Loop::kOurDialog, Close::kPosted, 0, false},
    {"OurDialogSentCancel", Loop::kOurDialog, Close::kSent, 0, false},
    {"OurPropertySheetPostedCancel", Loop::kOurPropertySheet, Close::kPosted, 0, false},
    {"OurPropertySheetSentCancel", Loop::kOurPropertySheet, Close::kSent, 0, false},
    {"OurMessageBoxPostedCancel", Loop::kOurMessageBox, Close::kPosted, 0, false},
    {"OurMessageBoxSentCancel", Loop::kOurMessageBox, Close::kSent, 0, false},
    {"OurMessageBoxInASentMessagePostedCancel", Loop::kOurMessageBox, Close::kPosted, 0, false, true},
    {"OurMessageBoxInASentMessageSentCancel", Loop::kOurMessageBox, Close::kSent, 0, false, true},
    {"OurFolderBrowserPostedCancel", Loop::kOurFolderBrowser, Close::kPosted, 0, false},
    {"OurFolderBrowserSentCancel", Loop::kOurFolderBrowser, Close::kSent, 0, false},
    // The platform's own loops, as Wine 8 runs them: a dialog ended by a message sent from
    // another thread drops the posted message that the same look at the queue took.
    {"PlatformDialogBoxPostedCancel", Loop::kPlatformDialogBox, Close::kPosted, 0, false},
    {"PlatformDialogBoxSentCancel", Loop::kPlatformDialogBox, Close::kSent, 1, true},
    {"PlatformMessageBoxPostedCancel", Loop::kPlatformMessageBox, Close::kPosted, 0, false},
    {"PlatformMessageBoxSentCancel", Loop::kPlatformMessageBox, Close::kSent, 1, true},
    {"PlatformMessageBoxInASentMessageSentCancel", Loop::kPlatformMessageBox, Close::kSent, 1, true, true},
    {"PlatformFolderBrowserSentCancel", Loop::kPlatformFolderBrowser, Close::kSent, 1, true},
};

class ModalLoopTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
    }

    // The loop's dialog on the thread that runs it; its result once it has ended.
    INT_PTR RunLoop(Loop loop) {
        switch (loop) {
        case Loop::kOurDialog: {
            CUiDialog dialog(IDD_DEMO_OPTIONS);
            return dialog.DoModal(nullptr);
        }
        case Loop::kOurPropertySheet: {
            CDemoEventLog log;
            CUiPropertySheet sheet(L"Modal loop sheet");
            CDemoPage page(IDD_DEMO_PAGE_GENERAL, "General", log);
            sheet.AddPage(&page);
            return sheet.DoModal(nullptr);
        }
        case Loop::kOurMessageBox:
            return UiMessageBox(nullptr, L"A box on the window's thread.", kBoxCaption, MB_OKCANCEL);
        case Loop::kOurFolderBrowser:
            return RunPlatformModal(BrowseForFolder);
        case Loop::kPlatformFolderBrowser:
            return BrowseForFolder();
        case Loop::kPlatformDialogBox:
            return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DEMO_OPTIONS), nullptr,
                                   PlatformDialogProc, 0);
        case Loop::kPlatformMessageBox:
            return MessageBoxW(nullptr, L"A box on the window's thread.", kBoxCaption, MB_OKCANCEL);
        }
        return -1;
    }

    static HWND FindLoopWindow(DWORD threadId, Loop loop) {
        const wchar_t* title = loop == Loop::kOurPropertySheet                                          ? L"Modal loop sheet"
                               : loop == Loop::kOurMessageBox || loop == Loop::kPlatformMessageBox       ? kBoxCaption
                               : loop == Loop::kOurFolderBrowser || loop == Loop::kPlatformFolderBrowser ? kBrowserCaption
                                                                                                         : L"Options (template)";
        return WaitForThreadWindow(threadId, L"#32770", title, kWindowWaitMs);
    }
};

TEST_P(ModalLoopTest, AMessagePostedAsTheDialogEndsReachesItsWindow) {
    const Case& test = GetParam();
    Marks marks;
    CScopedHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    INT_PTR result = -2;
    CUiTestThread ui;
    CUiTestThread sender;
    ASSERT_TRUE(ui.Start([&] {
        // The folder browser's shell objects need an apartment; the other loops do not mind one.
        CoInitialize(nullptr);
        if (!marks.Create()) return;
        marks.run = [&] {
            result = RunLoop(test.loop);
            PostMessageW(marks.window, WM_NULL, 0, 0);
        };
        SetEvent(created.Get());
        if (test.insideSent) {
            MSG message;
            while (result == -2 && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        } else {
            marks.run();
        }
        // A mark the loop left in the queue is handed out here: only one it took counts as lost.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        DestroyWindow(marks.window);
        CoUninitialize();
    }));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created.Get(), kWindowWaitMs));
    if (test.insideSent) {
        ASSERT_TRUE(sender.Start([&] { SendMessageW(marks.window, kRunMessage, 0, 0); }));
    }
    const HWND dialog = FindLoopWindow(ui.ThreadId(), test.loop);
    ASSERT_NE(nullptr, dialog) << "the dialog did not show";

    ASSERT_NO_FATAL_FAILURE(QueueAMarkAndCancel(marks, dialog, test.close));
    ASSERT_TRUE(ui.Join(kWindowWaitMs)) << "the dialog did not end";
    if (test.insideSent) {
        ASSERT_TRUE(sender.Join(kWindowWaitMs));
    }

    EXPECT_EQ(IDCANCEL, result);
    if (test.wineOnly && !RunningUnderWine()) return;
    EXPECT_EQ(1 - test.lost, marks.handed) << "marks handed to their window";
}

INSTANTIATE_TEST_SUITE_P(Loops, ModalLoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A mark posted to the window reaches it within the time a loop that hands on messages needs.
bool MarkHandedOn(Marks& marks) {
    const LONG before = marks.Handed();
    return PostMessageW(marks.window, kMarkMessage, 0, 0) &&
           WaitUntil([&] { return marks.Handed() > before; }, HangBoundMs(5000));
}

// Ends the dialogs a failing test leaves running (a loop that hands no posted message on still
// delivers a sent one), so that their thread can be joined.
class EndDialogsOnExit {
public:
    EndDialogsOnExit(CUiTestThread& ui, Marks& marks) : ui_(ui), marks_(marks) {}
    EndDialogsOnExit(const EndDialogsOnExit&) = delete;
    EndDialogsOnExit& operator=(const EndDialogsOnExit&) = delete;
    ~EndDialogsOnExit() {
        SetEvent(marks_.release.Get());
        for (int round = 0; round < 20 && !ui_.Join(500); ++round) {
            EnumThreadWindows(
                ui_.ThreadId(),
                [](HWND window, LPARAM) CALLBACK -> BOOL {
                    wchar_t className[8] = {};
                    DWORD_PTR answer = 0;
                    if (GetClassNameW(window, className, 8) > 0 && wcscmp(className, L"#32770") == 0) {
                        SendMessageTimeoutW(window, WM_COMMAND, IDCANCEL, 0, SMTO_NORMAL, 2000, &answer);
                    }
                    return TRUE;
                },
                0);
        }
    }

private:
    CUiTestThread& ui_;
    Marks& marks_;
};

// How a box that shows is taken off the screen and back while its loop runs.
enum class Hide { kBoxItself, kWithItsOwner };

struct HideCase {
    const char* name;
    Hide hide;
    Close close;
};

const HideCase kHideCases[] = {
    {"BoxHiddenAndShownPostedCancel", Hide::kBoxItself, Close::kPosted},
    {"BoxHiddenAndShownSentCancel", Hide::kBoxItself, Close::kSent},
    {"OwnerMinimizedAndRestoredPostedCancel", Hide::kWithItsOwner, Close::kPosted},
    {"OwnerMinimizedAndRestoredSentCancel", Hide::kWithItsOwner, Close::kSent},
};

class HiddenBoxTest : public ::testing::TestWithParam<HideCase> {
protected:
    // Windows hides a window's owned windows as it minimizes it and shows them as it restores
    // it; under Wine without a window manager they stay shown, and ShowOwnedPopups does what
    // Windows does.
    static void ShowBox(Hide hide, HWND owner, HWND box, bool shown) {
        if (hide == Hide::kBoxItself) {
            ShowWindow(box, shown ? SW_SHOW : SW_HIDE);
            return;
        }
        ShowWindow(owner, shown ? SW_RESTORE : SW_MINIMIZE);
        if ((IsWindowVisible(box) != FALSE) != shown) ShowOwnedPopups(owner, shown ? TRUE : FALSE);
    }
};

// A box hidden and shown again while it runs (as Windows does to the boxes of a program minimized
// and restored) keeps handing on what is posted to its thread and takes its buttons.
TEST_P(HiddenBoxTest, APressEndsItAndAPostedMessageIsHandedOn) {
    const HideCase& test = GetParam();
    Marks owner;
    CScopedHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    INT_PTR result = -2;
    CUiTestThread ui;
    ASSERT_TRUE(ui.Start([&] {
        if (!owner.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{80, 80, 480, 380})) return;
        SetEvent(created.Get());
        result = UiMessageBox(owner.window, L"A box its owner's thread runs.", kBoxCaption, MB_OKCANCEL);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        DestroyWindow(owner.window);
    }));
    EndDialogsOnExit endDialogs(ui, owner);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created.Get(), kWindowWaitMs));
    const HWND box = WaitForThreadWindow(ui.ThreadId(), L"#32770", kBoxCaption, kWindowWaitMs);
    ASSERT_NE(nullptr, box) << "the box did not show";

    ShowBox(test.hide, owner.window, box, false);
    ASSERT_FALSE(IsWindowVisible(box)) << "the box was not hidden";
    EXPECT_TRUE(MarkHandedOn(owner)) << "a message posted while the box is hidden";
    ShowBox(test.hide, owner.window, box, true);
    ASSERT_TRUE(IsWindowVisible(box)) << "the box was not shown again";
    EXPECT_TRUE(MarkHandedOn(owner)) << "a message posted once the box shows again";

    CWindowCapture shot;
    ASSERT_TRUE(shot.Capture(box));
    EXPECT_TRUE(shot.SavePng(ScreenshotPath(L"HiddenBox_" + std::wstring(test.name, test.name + std::strlen(test.name)))));
    EXPECT_FALSE(shot.LooksBlank());

    ASSERT_NO_FATAL_FAILURE(QueueAMarkAndCancel(owner, box, test.close));
    ASSERT_TRUE(ui.Join(kWindowWaitMs)) << "the box did not end";
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(3, owner.Handed()) << "marks handed to their window";
}

INSTANTIATE_TEST_SUITE_P(Hides, HiddenBoxTest, ::testing::ValuesIn(kHideCases),
                         [](const ::testing::TestParamInfo<HideCase>& info) { return std::string(info.param.name); });

// What becomes, after a box's call, of a dialog created on the thread while the box ran.
enum class Afterwards { kHidden, kDestroyed };

struct AfterwardsCase {
    const char* name;
    Afterwards afterwards;
    // Hidden already while the first box ran.
    bool hiddenDuringTheCall;
};

const AfterwardsCase kAfterwardsCases[] = {
    {"DialogHiddenAfterTheCall", Afterwards::kHidden, false},
    {"DialogHiddenDuringTheCallDestroyedAfterIt", Afterwards::kDestroyed, true},
};

class BoxAfterACallTest : public ::testing::TestWithParam<AfterwardsCase> {};

// Nothing a box's call watched outlasts the call: what its dialogs do afterwards leaves the next
// box handing on every message and taking its buttons.
TEST_P(BoxAfterACallTest, TheNextBoxTakesAPressAndHandsOnMessages) {
    const AfterwardsCase& test = GetParam();
    Marks marks;
    CScopedHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HWND dialog = nullptr;
    INT_PTR first = -2;
    INT_PTR second = -2;
    CUiTestThread ui;
    ASSERT_TRUE(ui.Start([&] {
        if (!marks.Create()) return;
        // Run while the first box shows: a dialog of the window's own, shown as a handler may show one.
        marks.run = [&] {
            dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DEMO_OPTIONS), nullptr,
                                        PlatformDialogProc, 0);
            ShowWindow(dialog, SW_SHOWNOACTIVATE);
            if (test.hiddenDuringTheCall) ShowWindow(dialog, SW_HIDE);
        };
        SetEvent(created.Get());
        first = UiMessageBox(nullptr, L"The first box.", kFirstBoxCaption, MB_OKCANCEL);
        if (test.afterwards == Afterwards::kHidden) {
            ShowWindow(dialog, SW_HIDE);
        } else {
            DestroyWindow(dialog);
        }
        second = UiMessageBox(nullptr, L"The next box.", kBoxCaption, MB_OKCANCEL);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (IsWindow(dialog)) DestroyWindow(dialog);
        DestroyWindow(marks.window);
    }));
    EndDialogsOnExit endDialogs(ui, marks);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created.Get(), kWindowWaitMs));
    const HWND firstBox = WaitForThreadWindow(ui.ThreadId(), L"#32770", kFirstBoxCaption, kWindowWaitMs);
    ASSERT_NE(nullptr, firstBox) << "the first box did not show";
    SendMessageW(marks.window, kRunMessage, 0, 0);
    ASSERT_NE(nullptr, dialog) << "the dialog was not created";
    // Sent, so that it ends the box however its loop treats posted messages.
    SendClick(GetDlgItem(firstBox, IDCANCEL));

    const HWND box = WaitForThreadWindow(ui.ThreadId(), L"#32770", kBoxCaption, kWindowWaitMs);
    ASSERT_NE(nullptr, box) << "the next box did not show";
    EXPECT_TRUE(MarkHandedOn(marks)) << "a message posted while the next box shows";
    ASSERT_NO_FATAL_FAILURE(QueueAMarkAndCancel(marks, box, Close::kSent));
    ASSERT_TRUE(ui.Join(kWindowWaitMs)) << "the next box did not end";
    EXPECT_EQ(IDCANCEL, first);
    EXPECT_EQ(IDCANCEL, second);
    EXPECT_EQ(2, marks.Handed()) << "marks handed to their window";
}

INSTANTIATE_TEST_SUITE_P(Afterwards, BoxAfterACallTest, ::testing::ValuesIn(kAfterwardsCases),
                         [](const ::testing::TestParamInfo<AfterwardsCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
