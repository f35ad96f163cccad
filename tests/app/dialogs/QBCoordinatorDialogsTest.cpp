// The dialogs as the coordinator runs them: each on a thread of its own, over a coordinator that
// has not been started (no player) and a launcher that records instead of starting programs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/coordinator/QBCommonManager.h"
#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBCoordinatorDialogs.h"
#include "app/dialogs/QBDeleteDlg.h"
#include "platform/ui/UiLanguageModule.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"

namespace {

// A bound against hangs rather than an expected duration: each wait below returns as soon as its
// condition holds.
const DWORD kWaitMs = 30000;

// Records the programs the coordinator would start.
class CRecordingLauncher : public IProgramLauncher {
public:
    // Records each call in order and returns a fixed nonzero value; the window-show argument is
    // ignored.
    INT_PTR Launch(const std::wstring& program, const std::wstring& parameters, int) override {
        launches.push_back({program, parameters});
        return 42;
    }
    struct Launched {
        std::wstring program;
        std::wstring parameters;
    };
    std::vector<Launched> launches;
};

// EnumThreadWindows visits top-level windows only, so for a property sheet this finds the sheet
// frame, not a page.
BOOL CALLBACK FindShownDialog(HWND hwnd, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(hwnd, className, 16);
    if (IsWindowVisible(hwnd) && wcscmp(className, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The log dialog of this process, on whichever thread shows it.
BOOL CALLBACK FindShownLogDialog(HWND hwnd, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    // EnumWindows covers the whole desktop. The process check keeps other programs' windows out,
    // and the log text control picks the log dialog from among this process's dialogs.
    if (process != GetCurrentProcessId() || GetDlgItem(hwnd, IDC_QB_LOG_TEXT) == nullptr) return TRUE;
    return FindShownDialog(hwnd, found);
}

class CoordinatorDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the common-control classes that the sheet's tabs and the delete dialog's tree
        // need, before any dialog is created.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        // Members are initialised in declaration order, so player_'s scratch registry and
        // identifier are in place before coordinator_ and dialogs_ are built.
        ASSERT_TRUE(player_.IsActive());
        ASSERT_NE(TestLanguageModule(), nullptr);
        // With the recording launcher set, Update Now records a launch instead of starting a
        // program.
        coordinator_.SetLauncher(&launcher_);
    }

    void TearDown() override {
        // Cancels a dialog that a failed assertion left open, so the join below can finish.
        if (IsWindow(window_)) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
        // A dialog the coordinator shows on a thread of its own leaves the test's thread unstarted.
        if (ui_.ThreadId() != 0) {
            EXPECT_TRUE(ui_.Join(kWaitMs));
        }
    }

    // Runs body on the dialog thread in English and waits for its dialog (or sheet) to show.
    bool Run(std::function<void()> body) {
        if (!ui_.Start([body] {
                // UseLanguage runs on the dialog thread itself because the UI language is a
                // per-thread setting.
                UseLanguage(0x0409);
                body();
            })) {
            return false;
        }
        WaitUntil(
            [this] {
                // The callback writes window_ only on a match, so it stays null until the dialog
                // shows; the first visible #32770 window of the thread is taken.
                EnumThreadWindows(ui_.ThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&window_));
                return window_ != nullptr;
            },
            kWaitMs);
        return window_ != nullptr;
    }

    CScratchPlayer player_;
    CRecordingLauncher launcher_;
    CQBCommonManager coordinator_;
    CQBCoordinatorDialogs dialogs_{TestLanguageModule(), nullptr};
    CUiTestThread ui_;
    HWND window_ = nullptr;
};

}  // namespace

TEST_F(CoordinatorDialogsTest, TheSheetForAutomationHidesAboutLocksAnalysisAndChecksForUpdatesByHand) {
    ICoordinatorDialogs::SettingsSheetArgs args;
    args.forAutomation = true;
    args.carAudioUnit = true;
    args.carAudioInstalled = true;
    // Starts at -2 so the final check fails unless RunSettingsSheet returned and stored IDCANCEL.
    std::atomic<INT_PTR> result{-2};
    ASSERT_TRUE(Run([&] { result = dialogs_.RunSettingsSheet(&coordinator_, args); }));
    EXPECT_EQ(WindowText(window_), L"Quillbay Settings");
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(window_, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 5);
    // Switches the sheet to the tab and then asks for the current page, because a page window
    // exists only once its tab has been selected.
    auto page = [this](int tab) {
        SendMessageW(window_, PSM_SETCURSEL, tab, 0);
        return reinterpret_cast<HWND>(SendMessageW(window_, PSM_GETCURRENTPAGEHWND, 0, 0));
    };
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page(0), IDC_QB_ABOUT)));
    HWND analysis = page(2);
    EXPECT_EQ(SendDlgItemMessageW(analysis, IDC_QB_ANALYSIS_MODE_1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(analysis, IDC_QB_ANALYSIS_MODE_1)));
    HWND update = page(3);
    // Sent rather than posted, so the handler and its launch have finished on the dialog thread
    // before launches is read below.
    SendMessageW(update, WM_COMMAND, MAKEWPARAM(IDC_QB_UPDATE_NOW, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(update, IDC_QB_UPDATE_NOW)));
    ASSERT_EQ(launcher_.launches.size(), 1u);
    EXPECT_THAT(launcher_.launches[0].program, ::testing::EndsWith(L"Ostrim.exe"));
    EXPECT_THAT(launcher_.launches[0].parameters, ::testing::StartsWith(L"/M MANUAL "));
    // Posted, so the sheet's own message loop handles the press; the join then waits for
    // RunSettingsSheet to return.
    PostMessageW(window_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(ui_.Join(kWaitMs));
    EXPECT_EQ(result.load(), IDCANCEL);
}

TEST_F(CoordinatorDialogsTest, TheDeleteDialogShowsATreeThatCameFirstAndLetsItsWindowBeClosed) {
    auto root = CQBTreeNode::NewFolder({L"\\Music"}, {L"Music"});
    auto file = CQBTreeNode::NewFile({L"\\Music\\Song.mp3"}, {L"Song.mp3"}, 1000);
    root->AddChild(file);
    // The coordinator starts the tree before it opens the dialog: the tree may come first.
    dialogs_.OnFolderTree(root.release());
    // volatile because the dialog thread writes the window handle into slot while the test thread
    // reads it.
    HWND volatile slot = nullptr;
    std::atomic<int> deleted{-1};
    ASSERT_TRUE(Run([&] { deleted = dialogs_.RunDeleteDialog(&coordinator_, 0, &slot) ? 1 : 0; }));
    EXPECT_EQ(slot, window_);
    HWND tree = GetDlgItem(window_, IDC_QB_DELETE_TREE);
    // The root plus one file gives a count of 2; the wait allows for the tree reaching the control
    // on the dialog thread.
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 2; }, kWaitMs));
    // A second tree replaces it while the dialog is open.
    auto next = CQBTreeNode::NewFolder({L"\\Music"}, {L"Music"});
    dialogs_.OnFolderTree(next.release());
    // The replacing tree is a lone folder, so the count drops from 2 to 1.
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(tree, TVM_GETCOUNT, 0, 0) == 1; }, kWaitMs));
    // The coordinator closes it when the player goes away.
    PostMessageW(slot, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
    ASSERT_TRUE(ui_.Join(kWaitMs));
    // The dialog was closed without a delete, so RunDeleteDialog returned false and deleted became
    // 0. slot is cleared as the dialog ends.
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(CoordinatorDialogsTest, AnEmptyKindsAnswerThatCameFirstIsShown) {
    // A null tree sent before the dialog opens is the empty answer; for the playlist kind it shows
    // as "No playlist."
    dialogs_.OnFolderTree(nullptr);
    HWND volatile slot = nullptr;
    ASSERT_TRUE(Run([&] { dialogs_.RunDeleteDialog(&coordinator_, CQBDeleteDlg::kPlaylistKind, &slot); }));
    EXPECT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(window_, IDC_QB_DELETE_MESSAGE)) == L"No playlist."; },
                          kWaitMs))
        << WindowText(GetDlgItem(window_, IDC_QB_DELETE_MESSAGE));
    PostMessageW(slot, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
    ASSERT_TRUE(ui_.Join(kWaitMs));
}

TEST_F(CoordinatorDialogsTest, TheSyncSelectionNamesThePresetsOfTheThreeKindsOnOK) {
    HWND volatile slot = nullptr;
    std::wstring presets;
    std::atomic<INT_PTR> result{-2};
    ASSERT_TRUE(Run([&] { result = dialogs_.RunSyncSelectDialog(&coordinator_, 0, &slot, &presets); }));
    EXPECT_EQ(slot, window_);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window_, IDOK)));
    ASSERT_TRUE(ui_.Join(kWaitMs));
    EXPECT_EQ(result.load(), IDOK);
    EXPECT_EQ(slot, nullptr);
    // One name per kind, each the text of the kind's stored preset.
    std::wstring expected;
    // For each of kinds 0, 2 and 3, the name id comes from GetEffectiveSyncPreset and then
    // GetSyncPresetName. A negative id stops the test, and the loaded text must appear in the
    // presets string that the dialog filled.
    for (int kind : {0, 2, 3}) {
        std::wstring name;
        const int id = dialogs_.GetSyncPresetName(dialogs_.GetEffectiveSyncPreset(kind));
        ASSERT_GE(id, 0) << kind;
        CUiLanguageModule::LoadText(TestLanguageModule(), static_cast<UINT>(id), name);
        EXPECT_FALSE(name.empty()) << kind;
        EXPECT_THAT(presets, ::testing::HasSubstr(name)) << kind;
    }
}

// A run whose file could not be added leaves its report, which the log dialog shows with the
// heading, the path and the closing text each on a line of its own.
TEST_F(CoordinatorDialogsTest, TheLogDialogShowsARunsReportLineByLine) {
    // Unlike the other tests, this one initialises the coordinator so that a real transfer run can
    // leave a report; the Shutdown at the end matches it.
    coordinator_.SetResourceModule(TestLanguageModule());
    coordinator_.SetDialogs(&dialogs_);
    ASSERT_EQ(S_OK, coordinator_.Initialize());
    const std::wstring song = L"C:\\nowhere\\Harbour Lights.mp3";
    BSTR none = SysAllocString(L"");
    BSTR path = SysAllocString(song.c_str());
    int32_t result = 0;
    coordinator_.Transfer(none, 2, 1, &result);
    // The second call names a file that does not exist, so it cannot be added, and that failure is
    // what the report lists.
    coordinator_.Transfer(path, 1, 3, &result);
    SysFreeString(none);
    SysFreeString(path);
    // The report is written asynchronously, so it is polled until it is non-empty.
    ASSERT_TRUE(WaitUntil([this] { return !coordinator_.GetRunReport().empty(); }, kWaitMs)) << "the run left no report";
    const std::wstring report = coordinator_.GetRunReport();
    // The coordinator shows the log on a thread of its own: the call returns at once.
    coordinator_.OpenLogFile();
    ASSERT_TRUE(WaitUntil(
        [this] {
            // EnumWindows rather than EnumThreadWindows, since the thread that shows the log is
            // not known here.
            EnumWindows(FindShownLogDialog, reinterpret_cast<LPARAM>(&window_));
            return window_ != nullptr;
        },
        kWaitMs))
        << "no log dialog";
    const std::wstring shown = WindowText(GetDlgItem(window_, IDC_QB_LOG_TEXT));
    EXPECT_EQ(report, shown);
    std::vector<std::wstring> lines;
    // Splits on CRLF and requires every line, the last included, to end with one. For example,
    // "A:\r\nB\r\nC\r\n" gives three lines.
    for (size_t start = 0; start < shown.size();) {
        const size_t end = shown.find(L"\r\n", start);
        ASSERT_NE(std::wstring::npos, end) << "the report's last line has no line break";
        lines.push_back(shown.substr(start, end - start));
        start = end + 2;
    }
    std::wstring closing;
    // String 184 is the text expected as the report's third and last line.
    CUiLanguageModule::LoadText(TestLanguageModule(), 184, closing);
    ASSERT_EQ(3u, lines.size()) << shown.c_str();
    EXPECT_EQ(L':', lines[0].back()) << "the heading: " << lines[0].c_str();
    EXPECT_EQ(song, lines[1]);
    EXPECT_EQ(closing, lines[2]);
    EXPECT_TRUE(Photograph(window_, L"log_run_report"));
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window_, IDOK)));
    EXPECT_TRUE(WaitUntil([this] { return !IsWindow(window_); }, kWaitMs));
    // Closing the log with OK empties the run report.
    EXPECT_EQ(L"", coordinator_.GetRunReport());
    coordinator_.Shutdown();
}

TEST_F(CoordinatorDialogsTest, TheLogDialogShowsTheReport) {
    const std::wstring report = L"Transferred: 3\r\nFailed: 0";
    // RunLogDialog blocks on the dialog thread, so Run's wait finds its window before the text is
    // compared.
    ASSERT_TRUE(Run([&] { dialogs_.RunLogDialog(report); }));
    EXPECT_EQ(WindowText(GetDlgItem(window_, IDC_QB_LOG_TEXT)), report);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window_, IDOK)));
    ASSERT_TRUE(ui_.Join(kWaitMs));
}
