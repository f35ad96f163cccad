// Cancelling a running delete as the main window's delete buttons run it: the real dialog on the
// window's thread, the coordinator and its real transfer stage, a scripted player whose deletes
// take a moment each. The delete thread reports each deleted file to the dialog with messages sent
// to the window's thread, which is the thread that cancels.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <memory>
#include <random>
#include <string>

#include "app/coordinator/QBCommonManager.h"
#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBCoordinatorDialogs.h"
#include "app/dialogs/QBDeleteDlg.h"
#include "library/util/Settings.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"
#include "tests/transfer/FakeDeviceController.h"

namespace {

// A hang catcher: on a loaded machine under emulation one round of the hundred below has taken
// ten seconds.
const DWORD kWaitMs = HangBoundMs(30000);
// A hang catcher, not a speed check: the window's thread answers a message within this.
const DWORD kAnswerMs = 10000;
const int kFiles = 20;

class CNoLauncher : public IProgramLauncher {
public:
    INT_PTR Launch(const std::wstring&, const std::wstring&, int) override { return 42; }
};

// True when the window's thread handled a message sent to it in time.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &result) != 0;
}

class DeleteCancelTest : public ::testing::Test {
protected:
    DeleteCancelTest() {
        CTransferManager::Controllers controllers{&player_, &otherPlayer_, [] { return false; }};
        CQBCommonManager::Options options;
        options.controllers = &controllers;
        options.dataFolder = data_.Path() + L"\\";
        coordinator_ = std::make_unique<CQBCommonManager>(std::move(options));
    }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_NE(TestLanguageModule(), nullptr);
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        coordinator_->SetLauncher(&launcher_);
        coordinator_->SetDialogs(&dialogs_);
        coordinator_->SetResourceModule(TestLanguageModule());
        coordinator_->TransferStage().SetWaits(1, 300);
        player_.capability = MusicCapability();
        player_.findResults = {CDeviceControllerBase::kDeviceFound};
        player_.deleteMs = 2;
        ASSERT_EQ(S_OK, coordinator_->Initialize());
        // Without a window the check's own thread applies its result.
        const uint32_t check = coordinator_->OnDeviceStateChanged();
        ASSERT_TRUE(WaitUntil([&] { return coordinator_->DeviceChecksApplied() >= check; }, kWaitMs))
            << "the device check did not come back";
        ASSERT_NE(coordinator_->TransferStage().GetActiveControllerType(), CTransferManager::kNoController);
    }

    void TearDown() override {
        coordinator_->Shutdown();
        coordinator_.reset();
        CoUninitialize();
    }

    // The player holds the round's files alone, so the round's tree is told from the last one.
    void FillPlayer(int round) {
        WIN32_FIND_DATAW entry{};
        HANDLE find = FindFirstFileW((playerRoot_.Path() + L"\\*.mp3").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((playerRoot_.Path() + L"\\" + entry.cFileName).c_str());
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        for (int i = 0; i < kFiles; ++i) {
            const std::wstring path = playerRoot_.Path() + L"\\" + RoundPrefix(round) + std::to_wstring(i) + L".mp3";
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            CloseHandle(file);
        }
    }
    static std::wstring RoundPrefix(int round) { return L"round" + std::to_wstring(round) + L"-"; }

    int FilesOnPlayer() const {
        int count = 0;
        WIN32_FIND_DATAW entry{};
        HANDLE find = FindFirstFileW((playerRoot_.Path() + L"\\*.mp3").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return 0;
        do {
            ++count;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        return count;
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder playerRoot_;
    CScratchFolder otherRoot_;
    CFakeDeviceController player_{playerRoot_.Path() + L"\\"};
    CFakeDeviceController otherPlayer_{otherRoot_.Path() + L"\\"};
    // Opens the delete dialog on the thread given, as the main window's delete buttons do.
    HWND OpenDeleteDialogOn(CUiTestThread& ui) {
        const bool started = ui.Start([this] {
            UseLanguage(0x0409);
            coordinator_->OpenDeleteDialogNow(0);
        });
        return started ? WaitForThreadWindow(ui.ThreadId(), L"#32770", L"Quillbay", kWaitMs) : nullptr;
    }

    CNoLauncher launcher_;
    CQBCoordinatorDialogs dialogs_{TestLanguageModule(), nullptr};
    std::unique_ptr<CQBCommonManager> coordinator_;
};

}  // namespace

TEST_F(DeleteCancelTest, CancelAtAnyMomentLeavesTheWindowAnsweringAndTheTreeRight) {
    FillPlayer(0);
    CUiTestThread ui;
    const HWND dialog = OpenDeleteDialogOn(ui);
    ASSERT_NE(dialog, nullptr);
    // A failed check must not leave the dialog holding the thread the test joins.
    struct CCloser {
        HWND dialog;
        ~CCloser() {
            if (IsWindow(dialog)) PostMessageW(dialog, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
        }
    } closer{dialog};
    const HWND tree = GetDlgItem(dialog, IDC_QB_DELETE_TREE);
    const HWND button = GetDlgItem(dialog, IDC_QB_DELETE_BUTTON);
    const LPARAM click = reinterpret_cast<LPARAM>(button);
    std::mt19937 random(46);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // The player is filled again and the tree built again, as opening the dialog does.
            FillPlayer(round);
            coordinator_->TransferStage().StartFolderTreeThread(0);
        }
        HTREEITEM root = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                const auto first = reinterpret_cast<HTREEITEM>(SendMessageW(
                    tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
                return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) == kFiles + 1 &&
                       TreeItemText(tree, first).rfind(RoundPrefix(round), 0) == 0;
            },
            kWaitMs))
            << SendMessageW(tree, TVM_GETCOUNT, 0, 0) << " items";
        ASSERT_TRUE(ClickTreeItem(tree, root, kWaitMs));

        // Delete, then Cancel on the same button a random moment later (before, during or after
        // the run), both as the window's own clicks come.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_BUTTON, BN_CLICKED), click);
        Sleep(std::uniform_int_distribution<DWORD>(0, 60)(random));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_BUTTON, BN_CLICKED), click);

        // The dialog comes back ready with the player's tree as it now is, answering throughout.
        bool answering = true;
        ASSERT_TRUE(WaitUntil(
            [&] {
                answering = answering && Answers(dialog);
                return !answering || (WindowText(button) == L"Delete" && IsWindowEnabled(tree) &&
                                      SendMessageW(tree, TVM_GETCOUNT, 0, 0) == FilesOnPlayer() + 1);
            },
            kWaitMs));
        ASSERT_TRUE(answering) << "the window's thread stopped answering";
    }
    EXPECT_TRUE(Photograph(dialog, L"delete_after_cancel"));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE)));
    ASSERT_TRUE(ui.Join(kWaitMs));
}

static BOOL CALLBACK CountDialogs(HWND window, LPARAM count) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0) {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

TEST_F(DeleteCancelTest, ASecondDeleteDialogIsRefusedWhileOneIsOpen) {
    FillPlayer(0);
    CUiTestThread ui;
    const HWND dialog = OpenDeleteDialogOn(ui);
    ASSERT_NE(dialog, nullptr);
    const HWND tree = GetDlgItem(dialog, IDC_QB_DELETE_TREE);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(tree, TVM_GETCOUNT, 0, 0) == kFiles + 1; }, kWaitMs));
    // A script asks for one, and the main window's button is pressed again on another thread.
    coordinator_->OpenDeleteDialog(1);
    CUiTestThread second;
    ASSERT_TRUE(second.Start([this] { coordinator_->OpenDeleteDialogNow(2); }));
    EXPECT_TRUE(second.Join(kWaitMs)) << "the second open returns at once";
    Sleep(500);
    int dialogs = 0;
    EnumWindows(CountDialogs, reinterpret_cast<LPARAM>(&dialogs));
    EXPECT_EQ(1, dialogs);
    EXPECT_TRUE(Photograph(dialog, L"delete_second_refused"));
    // The first keeps its tree and closes as ever.
    EXPECT_EQ(kFiles + 1, SendMessageW(tree, TVM_GETCOUNT, 0, 0));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE)));
    ASSERT_TRUE(ui.Join(kWaitMs));
    // Once it has closed a new one opens.
    CUiTestThread third;
    const HWND next = OpenDeleteDialogOn(third);
    ASSERT_NE(next, nullptr);
    PostMessageW(next, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
    ASSERT_TRUE(third.Join(kWaitMs));
}

TEST_F(DeleteCancelTest, ShutDownClosesASettingsSheetThatAutomationOpened) {
    coordinator_->OpenSettingDialog();
    HWND sheet = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM found) CALLBACK -> BOOL {
                    int one = 0;
                    CountDialogs(window, reinterpret_cast<LPARAM>(&one));
                    if (one == 0) return TRUE;
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&sheet));
            return sheet != nullptr;
        },
        kWaitMs));
    // Once its thread has painted it.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(sheet, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &answer);
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(Photograph(sheet, L"settings_for_automation"));
    // Nobody closes it; the shut-down must, or the program never ends.
    coordinator_->Shutdown();
    EXPECT_FALSE(IsWindow(sheet));
}
