// A delete chosen from one player's tree, pressed after a device check chose another player of the
// same model: two simulated MTP players that hold the same songs under the same object ids, the
// real coordinator, transfer stage, MTP controller and delete dialog, opened as the main window
// opens it and as a script does.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/coordinator/QBCommonManager.h"
#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBCoordinatorDialogs.h"
#include "app/dialogs/QBDeleteDlg.h"
#include "library/util/Settings.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/TableString.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"
#include "tests/transfer/FakeDeviceController.h"

namespace {

const DWORD kWaitMs = HangBoundMs(30000);
const wchar_t* const kSongs[] = {L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"};
const int kSongCount = 4;

class CNoLauncher : public IProgramLauncher {
public:
    INT_PTR Launch(const std::wstring&, const std::wstring&, int) override { return 42; }
};

// Posts the close message to a dialog still open as the test ends, so that no thread waits on it.
struct CDialogCloser {
    HWND dialog;
    ~CDialogCloser() {
        if (IsWindow(dialog)) PostMessageW(dialog, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
    }
};

class DeletePlayerChangeTest : public MtpControllerTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MtpControllerTest::SetUp());
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_NE(TestLanguageModule(), nullptr);
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        firstFolder_ = FilledPlayerFolder();
        secondFolder_ = FilledPlayerFolder();
        ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", firstFolder_));

        CTransferManager::Controllers controllers{&controller_, &msc_, [] { return false; }};
        CQBCommonManager::Options options;
        options.controllers = &controllers;
        options.dataFolder = data_.Path() + L"\\";
        coordinator_ = std::make_unique<CQBCommonManager>(std::move(options));
        coordinator_->SetLauncher(&launcher_);
        coordinator_->SetDialogs(&dialogs_);
        coordinator_->SetResourceModule(TestLanguageModule());
        coordinator_->TransferStage().SetWaits(1, 300);
        ASSERT_EQ(S_OK, coordinator_->Initialize());
        // Without a window the check's own thread applies its result.
        const uint32_t check = coordinator_->OnDeviceStateChanged();
        ASSERT_TRUE(WaitUntil([&] { return coordinator_->DeviceChecksApplied() >= check; }, kWaitMs));
        ASSERT_EQ(CTransferManager::kMtpController, coordinator_->TransferStage().GetActiveControllerType());
    }

    void TearDown() override {
        if (coordinator_) coordinator_->Shutdown();
        coordinator_.reset();
        MtpControllerTest::TearDown();
    }

    // A player's folder: its document and the songs, below MUSIC in the same order on both
    // players, so that each numbers them alike.
    std::wstring FilledPlayerFolder() {
        players_.push_back(std::make_unique<CScratchFolder>());
        const CScratchFolder& folder = *players_.back();
        EXPECT_TRUE(folder.WriteFile(L"capability_00.xml", MusicCapability()));
        for (const wchar_t* song : kSongs) EXPECT_TRUE(folder.WriteFile(std::wstring(L"MUSIC\\") + song, "song"));
        return folder.Path();
    }

    // The songs' object ids on an attached player.
    std::vector<std::wstring> SongIds(const std::wstring& device) {
        reader_.Reset();
        readerDevice_ = device;
        std::vector<std::wstring> ids;
        for (const wchar_t* song : kSongs) ids.push_back(ObjectAt(std::wstring(L"MUSIC\\") + song));
        return ids;
    }

    static int SongsOn(const std::wstring& device) {
        int songs = 0;
        for (const auto& object : PlayerObjects(device)) {
            const std::wstring& path = object.first;
            if (path.size() > 4 && path.compare(path.size() - 4, 4, L".mp3") == 0) ++songs;
        }
        return songs;
    }

    // The dialog lists the first player's songs and every one is ticked; the second player takes
    // the first one's place and the transfer stage's check chooses it (the window closes the
    // dialog only once it has applied the check); then Delete is pressed, and the test waits
    // until the dialog no longer deletes: a delete that went ahead hands back its tree at its end.
    void PressDeleteAfterThePlayerChanged(HWND dialog) {
        const HWND tree = GetDlgItem(dialog, IDC_QB_DELETE_TREE);
        ASSERT_TRUE(WaitUntil(
            [&] { return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) == kSongCount + 1; },
            kWaitMs))
            << SendMessageW(tree, TVM_GETCOUNT, 0, 0) << " items";
        const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        ASSERT_TRUE(ClickTreeItem(tree, root, kWaitMs));
        const std::vector<std::wstring> listedIds = SongIds(L"dev1");

        ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));
        ASSERT_EQ(S_OK, standin_.Attach(L"dev2", L"Player", secondFolder_));
        bool hasFile = false;
        const int state = coordinator_->TransferStage().CheckDevice(&hasFile);
        ASSERT_TRUE(state == CTransferManager::kStateFound || state == CTransferManager::kStateChanged) << state;
        ASSERT_EQ(listedIds, SongIds(L"dev2")) << "the second player numbers its songs alike";

        const HWND button = GetDlgItem(dialog, IDC_QB_DELETE_BUTTON);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        const HWND close = GetDlgItem(dialog, IDC_QB_DELETE_CLOSE);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(close) != FALSE; }, kWaitMs)) << "the dialog still deletes";
    }

    // No song went on either player, and the dialog shows no tree but says why, in its language.
    void ExpectNothingDeletedAndTheUserTold(HWND dialog, const std::wstring& picture) {
        EXPECT_EQ(kSongCount, SongsOn(L"dev2"));
        ASSERT_EQ(S_OK, standin_.Attach(L"dev1", L"Player", firstFolder_));
        EXPECT_EQ(kSongCount, SongsOn(L"dev1"));
        ASSERT_EQ(S_OK, standin_.Detach(L"dev1"));

        EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog, IDC_QB_DELETE_TREE), TVM_GETCOUNT, 0, 0));
        const HWND message = GetDlgItem(dialog, IDC_QB_DELETE_MESSAGE);
        EXPECT_TRUE(IsWindowVisible(message));
        bool told = false;
        for (LANGID language : kQuillbayModuleLanguages) {
            const TableString sentence = ReadTableString(TestLanguageModule(), 297, language);
            told = told || (sentence.present && WindowText(message) == sentence.text);
        }
        EXPECT_TRUE(told) << "the message line reads " << testing::PrintToString(WindowText(message));
        EXPECT_TRUE(Photograph(dialog, picture));
    }

    CScratchRegistry registry_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    std::wstring firstFolder_;
    std::wstring secondFolder_;
    CNoLauncher launcher_;
    CQBCoordinatorDialogs dialogs_{TestLanguageModule(), nullptr};
    std::unique_ptr<CQBCommonManager> coordinator_;
};

}  // namespace

// The main window's delete dialog; closed and opened again it lists the player now in use, and
// its delete goes ahead there.
TEST_F(DeletePlayerChangeTest, TheWindowsDeleteFromTheLastPlayersTreeDeletesNothingAndSaysWhy) {
    CUiTestThread ui;
    ASSERT_TRUE(ui.Start([this] {
        UseLanguage(0x0409);
        coordinator_->OpenDeleteDialogNow(0);
    }));
    const HWND dialog = WaitForThreadWindow(ui.ThreadId(), L"#32770", L"Quillbay", kWaitMs);
    ASSERT_NE(dialog, nullptr);
    CDialogCloser closer{dialog};
    ASSERT_NO_FATAL_FAILURE(PressDeleteAfterThePlayerChanged(dialog));
    ExpectNothingDeletedAndTheUserTold(dialog, L"delete_player_changed_window");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE)));
    ASSERT_TRUE(ui.Join(kWaitMs));

    CUiTestThread again;
    ASSERT_TRUE(again.Start([this] {
        UseLanguage(0x0409);
        coordinator_->OpenDeleteDialogNow(0);
    }));
    const HWND next = WaitForThreadWindow(again.ThreadId(), L"#32770", L"Quillbay", kWaitMs);
    ASSERT_NE(next, nullptr);
    CDialogCloser nextCloser{next};
    const HWND tree = GetDlgItem(next, IDC_QB_DELETE_TREE);
    ASSERT_TRUE(WaitUntil(
        [&] { return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) == kSongCount + 1; }, kWaitMs));
    const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_TRUE(ClickTreeItem(tree, root, kWaitMs));
    SendMessageW(next, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(next, IDC_QB_DELETE_BUTTON)));
    ASSERT_TRUE(WaitUntil(
        [&] { return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 1; }, kWaitMs))
        << SendMessageW(tree, TVM_GETCOUNT, 0, 0) << " items";
    EXPECT_EQ(0, SongsOn(L"dev2"));
    PostMessageW(next, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(next, IDC_QB_DELETE_CLOSE)));
    ASSERT_TRUE(again.Join(kWaitMs));
}

// The dialog a script opens through automation, on the coordinator's own dialog thread.
TEST_F(DeletePlayerChangeTest, AScriptsDeleteFromTheLastPlayersTreeDeletesNothingAndSaysWhy) {
    coordinator_->OpenDeleteDialog(1);
    const HWND dialog = WaitForProcessWindow(GetCurrentProcessId(), L"#32770", L"Quillbay", kWaitMs);
    ASSERT_NE(dialog, nullptr);
    CDialogCloser closer{dialog};
    ASSERT_NO_FATAL_FAILURE(PressDeleteAfterThePlayerChanged(dialog));
    ExpectNothingDeletedAndTheUserTold(dialog, L"delete_player_changed_script");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QB_DELETE_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QB_DELETE_CLOSE)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs));
}
