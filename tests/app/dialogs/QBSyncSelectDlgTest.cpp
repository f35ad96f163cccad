/*
 * Drives the folder-selection dialog from the test thread while its modal loop runs on a separate
 * UI thread. The tests check the preset combo box, the folder list view, and what OK or Cancel
 * leave in the stored list file and preset. ScriptedSyncSelectDlg replaces the folder browser with
 * a queue of scripted answers and records each start folder it is offered. A mutex guards that
 * queue because the dialog thread reads what the test thread writes. The fixture's Open runs
 * DoModal on the UI thread, finds the window by class and localized title, and caches the combo
 * and list handles, so every other helper needs Open to have succeeded first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/dialogs/DialogResources.h"
#include "app/dialogs/QBSyncSelectDlg.h"
#include "app/dialogs/SyncLists.h"
#include "library/util/FileSystem.h"
#include "library/util/Settings.h"
#include "platform/ui/UiLanguageModule.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/support/ControlTextFit.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowDriver.h"

using ::testing::ElementsAre;

namespace {

// Upper bound for every wait on the UI thread: window lookup, thread join and polled conditions. A
// failed wait fails the test instead of hanging it.
const DWORD kWaitMs = 30000;

// Stands in for the user at the folder browser: answers from a script.
class ScriptedSyncSelectDlg : public CQBSyncSelectDlg {
public:
    using CQBSyncSelectDlg::CQBSyncSelectDlg;
    using CQBSyncSelectDlg::BrowseResult;

    // Queues one answer, taken first-in first-out by BrowseForFolder. The folder defaults to empty
    // for results that carry no path, such as kNoFileSystemPath.
    void Script(BrowseResult result, const std::wstring& folder = L"") {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back({result, folder});
    }
    // Returns a copy made under the lock, so the test can inspect it while the dialog thread may
    // still append.
    std::vector<std::wstring> StartFolders() {
        std::lock_guard<std::mutex> lock(mutex_);
        return starts_;
    }

protected:
    // Runs on the dialog's thread: records the start folder it was offered, then hands back the
    // oldest scripted answer. An empty script reads as a cancelled browse and leaves *folder
    // untouched, so an unscripted click cannot block the dialog.
    BrowseResult BrowseForFolder(const std::wstring&, const std::wstring& startFolder, std::wstring* folder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        starts_.push_back(startFolder);
        if (answers_.empty()) return BrowseResult::kCancelled;
        const auto answer = answers_.front();
        answers_.pop_front();
        *folder = answer.second;
        return answer.first;
    }

private:
    // Guards both containers, which the test thread and the dialog thread touch concurrently.
    std::mutex mutex_;
    std::deque<std::pair<BrowseResult, std::wstring>> answers_;
    std::vector<std::wstring> starts_;
};

class SyncSelectDlgTest : public ::testing::Test {
protected:
    using Browse = ScriptedSyncSelectDlg::BrowseResult;

    // Registers the common control classes the combo box and list view need, then points every
    // preset source folder into one scratch root. None of them exists on disk until a test calls
    // Make, and which ones exist changes the presets the box offers.
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(player_.IsActive());
        ASSERT_FALSE(root_.Path().empty());
        sources_.iTunesMusic = root_.Join(L"iTunes Music");
        sources_.iTunesMediaMusic = root_.Join(L"iTunes Media\\Music");
        sources_.jukebox = root_.Join(L"Jukebox");
        sources_.myMusic = root_.Join(L"My Music");
        sources_.myVideos = root_.Join(L"My Videos");
        // Only index 1 of iTunesPodcasts is set; the other entries keep their default values.
        sources_.iTunesPodcasts[1] = root_.Join(L"iTunes Music Podcasts");
        sources_.myPodcasts = root_.Join(L"My Podcasts");
    }

    // Posting rather than sending lets a dialog that is still open close on its own thread. After
    // a test has pressed OK or Cancel, dialog_ is no longer a window and the join returns at once.
    void TearDown() override {
        if (IsWindow(dialog_)) PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(ui_.Join(kWaitMs));
    }

    void Make(const std::wstring& folder) const { ASSERT_TRUE(CreateFolderTree(folder)); }

    // Builds the dialog with C:\\Start as its first browse start folder and runs DoModal on the UI
    // thread under the requested language, keeping the return value in result_. The title is
    // loaded under that same language so the window lookup matches the translated caption. The
    // test thread is then set back to 0x0409 (US English) for later Text lookups. Returns false if
    // the thread cannot start or no such window appears in time.
    bool Open(int kind, LANGID language = 0x0409) {
        dlg_ = std::make_unique<ScriptedSyncSelectDlg>(TestLanguageModule(), L"C:\\Start", kind);
        dlg_->SetPresetFolders(sources_);
        if (!ui_.Start([this, language] {
                UseLanguage(language);
                result_ = dlg_->DoModal(nullptr);
            })) {
            return false;
        }
        std::wstring title;
        UseLanguage(language);
        CUiLanguageModule::LoadText(TestLanguageModule(), 139, title);
        UseLanguage(0x0409);
        dialog_ = WaitForThreadWindow(ui_.ThreadId(), L"#32770", title, kWaitMs);
        box_ = GetDlgItem(dialog_, IDC_QB_SYNC_PRESET);
        list_ = GetDlgItem(dialog_, IDC_QB_SYNC_FOLDERS);
        return dialog_ != nullptr;
    }

    // Item data of each combo entry in display order. The tests treat it as the preset number,
    // which can differ from the entry's index.
    std::vector<int> BoxPresets() const {
        std::vector<int> presets;
        const int count = static_cast<int>(SendMessageW(box_, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) presets.push_back(static_cast<int>(SendMessageW(box_, CB_GETITEMDATA, i, 0)));
        return presets;
    }
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        const int count = static_cast<int>(SendMessageW(box_, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // Each entry's text must fit in 256 wide characters including the terminator, because
            // CB_GETLBTEXT takes no buffer size.
            wchar_t text[256] = {};
            SendMessageW(box_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    int SelectedPreset() const {
        return static_cast<int>(SendMessageW(box_, CB_GETITEMDATA, SendMessageW(box_, CB_GETCURSEL, 0, 0), 0));
    }
    // Sets the selection, then sends the CBN_SELCHANGE notification a user's choice would produce,
    // because CB_SETCURSEL alone sends none. A preset that is not in the box changes nothing.
    void ChoosePreset(int preset) const {
        const std::vector<int> presets = BoxPresets();
        for (size_t i = 0; i < presets.size(); ++i) {
            if (presets[i] != preset) continue;
            SendMessageW(box_, CB_SETCURSEL, i, 0);
            SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_QB_SYNC_PRESET, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(box_));
        }
    }
    // Reads column 0 of each row (iSubItem stays 0), up to MAX_PATH characters.
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        const int count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[MAX_PATH] = {};
            LVITEMW item{};
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            SendMessageW(list_, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            rows.push_back(text);
        }
        return rows;
    }
    static std::wstring Text(UINT id) {
        std::wstring text;
        CUiLanguageModule::LoadText(TestLanguageModule(), id, text);
        return text;
    }
    static std::string ListBytes(int kind) {
        std::string bytes;
        ReadWholeFile(GetSyncPathListFile(kind), &bytes);
        return bytes;
    }
    // Posts the button so the test thread can go straight to the join while the dialog closes on
    // its own thread. Once joined, result_ holds DoModal's return value.
    INT_PTR Press(int button) {
        PostMessageW(dialog_, WM_COMMAND, button, 0);
        EXPECT_TRUE(ui_.Join(kWaitMs));
        return result_;
    }

    CScratchPlayer player_;
    CScratchFolder root_;
    CSyncPresetFolders sources_;
    std::unique_ptr<ScriptedSyncSelectDlg> dlg_;
    CUiTestThread ui_;
    HWND dialog_ = nullptr;
    HWND box_ = nullptr;
    HWND list_ = nullptr;
    // Starts at a value that is neither IDOK nor IDCANCEL until DoModal returns.
    INT_PTR result_ = -2;
};

}  // namespace

// With three source folders present, the box lists four entries in the order 0, 2, 1, 3. Entry 0
// is selected, its stored preset reads 0, and its row shows the iTunes Music folder. Choosing
// preset 1 switches the rows to the jukebox folder.
TEST_F(SyncSelectDlgTest, MusicPresetsAreListedInTheirOrderAndTheAutomaticOneIsResolved) {
    Make(sources_.iTunesMusic);
    Make(sources_.myMusic);
    Make(sources_.jukebox);
    ASSERT_TRUE(Open(0));
    EXPECT_THAT(BoxPresets(), ElementsAre(0, 2, 1, 3));
    EXPECT_THAT(BoxTexts(), ElementsAre(Text(210), Text(233), Text(212), Text(215)));
    EXPECT_EQ(SelectedPreset(), 0);
    EXPECT_EQ(ReadSyncPreset(0), 0u);
    EXPECT_THAT(Rows(), ElementsAre(sources_.iTunesMusic));
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 430);
    EXPECT_EQ(WindowText(GetDlgItem(dialog_, IDC_QB_SYNC_HEADING)), Text(218));
    ChoosePreset(1);
    EXPECT_THAT(Rows(), ElementsAre(sources_.jukebox));
    EXPECT_TRUE(Photograph(dialog_, L"sync_music_English"));
}

// With no podcast source folder created, only entry 10 appears, and it is selected.
TEST_F(SyncSelectDlgTest, PodcastBoxAlwaysListsTheOwnListAndPresetsOnlyWithFolders) {
    ASSERT_TRUE(Open(3));
    EXPECT_THAT(BoxPresets(), ElementsAre(10));
    EXPECT_EQ(SelectedPreset(), 10);
    EXPECT_EQ(WindowText(GetDlgItem(dialog_, IDC_QB_SYNC_HEADING)), Text(232));
    EXPECT_EQ(Press(IDCANCEL), IDCANCEL);
}

TEST_F(SyncSelectDlgTest, PodcastPresetsAppearWithTheirFolders) {
    Make(sources_.iTunesPodcasts[1]);
    Make(sources_.myPodcasts);
    ASSERT_TRUE(Open(3));
    EXPECT_THAT(BoxPresets(), ElementsAre(8, 9, 10));
    EXPECT_EQ(SelectedPreset(), 8);
}

// With only My Music present, preset 2 is selected first; the first Add switches the selection to
// 3 and starts the own list.
TEST_F(SyncSelectDlgTest, AddingBuildsTheOwnListWithoutDuplicatesAndOkWritesIt) {
    Make(sources_.myMusic);
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(SelectedPreset(), 2);
    dlg_->Script(Browse::kChosen, L"D:\\Songs");
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD));
    EXPECT_EQ(SelectedPreset(), 3);
    EXPECT_THAT(Rows(), ElementsAre(L"D:\\Songs"));
    // Other letter case, one trailing backslash more: the same folder.
    dlg_->Script(Browse::kChosen, L"d:\\SONGS\\");
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD));
    dlg_->Script(Browse::kChosen, L"E:\\Audio Books\\");
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD));
    dlg_->Script(Browse::kChosen, L"e:\\audio books");
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD));
    // Of four choices two are kept, each in the spelling first added. The third browse started at
    // D:\\Songs rather than the refused d:\\SONGS\\, so a dropped duplicate does not move the next
    // start folder.
    EXPECT_THAT(Rows(), ElementsAre(L"D:\\Songs", L"E:\\Audio Books\\"));
    // Each browse starts where the last chosen folder was.
    EXPECT_THAT(dlg_->StartFolders(),
                ElementsAre(L"C:\\Start", L"D:\\Songs", L"D:\\Songs", L"E:\\Audio Books\\"));
    EXPECT_TRUE(Photograph(dialog_, L"sync_own_list_English"));

    // OK writes the list as CRLF-terminated lines in insertion order and stores preset 3 for kind
    // 0.
    EXPECT_EQ(Press(IDOK), IDOK);
    EXPECT_EQ(ListBytes(0), "D:\\Songs\r\nE:\\Audio Books\\\r\n");
    EXPECT_EQ(ReadSyncPreset(0), 3u);
}

// The first answer has no file-system path, so the dialog shows a message box it owns; after that
// box is dismissed, the browser runs again and takes the second answer. PostClick is used because
// a sent click would not return to the test thread while the message box's modal loop runs.
TEST_F(SyncSelectDlgTest, AnItemWithoutAPathIsRefusedAndTheBrowserOpensAgain) {
    ASSERT_TRUE(Open(2));
    dlg_->Script(Browse::kNoFileSystemPath);
    dlg_->Script(Browse::kChosen, L"F:\\Films");
    ASSERT_TRUE(PostClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD)));
    HWND message = WaitForOwnedDialog(ui_.ThreadId(), kWaitMs);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(Photograph(message, L"sync_not_a_folder_English"));
    SendClick(GetDlgItem(message, IDOK));
    // The add finishes on the dialog thread after the box closes, so the rows are polled rather
    // than read at once.
    ASSERT_TRUE(WaitUntil([this] { return Rows().size() == 1; }, kWaitMs));
    EXPECT_THAT(Rows(), ElementsAre(L"F:\\Films"));
    EXPECT_EQ(SelectedPreset(), 6);
}

// Rows 0 and 2 are selected directly, and one Remove click drops both, leaving C:\\B. OK then
// rewrites the file with that line alone.
TEST_F(SyncSelectDlgTest, RemoveTakesTheSelectedFoldersOutOfTheOwnList) {
    ASSERT_TRUE(ReplaceSyncPathList(0, {L"C:\\A", L"C:\\B", L"C:\\C"}));
    ASSERT_TRUE(WriteSyncPreset(0, 3));
    ASSERT_TRUE(Open(0));
    EXPECT_THAT(Rows(), ElementsAre(L"C:\\A", L"C:\\B", L"C:\\C"));
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    SendMessageW(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_REMOVE));
    EXPECT_THAT(Rows(), ElementsAre(L"C:\\B"));
    EXPECT_EQ(Press(IDOK), IDOK);
    EXPECT_EQ(ListBytes(0), "C:\\B\r\n");
}

// Preset 6 with a one-line list shows that list. Switching to preset 5 shows the My Videos folder
// instead, and OK stores 5 while the list file still holds C:\\Kept.
TEST_F(SyncSelectDlgTest, ChoosingAPresetKeepsTheListFileAndCancelWritesNothing) {
    Make(sources_.myVideos);
    ASSERT_TRUE(ReplaceSyncPathList(2, {L"C:\\Kept"}));
    ASSERT_TRUE(WriteSyncPreset(2, 6));
    ASSERT_TRUE(Open(2));
    EXPECT_EQ(SelectedPreset(), 6);
    EXPECT_THAT(Rows(), ElementsAre(L"C:\\Kept"));
    ChoosePreset(5);
    EXPECT_THAT(Rows(), ElementsAre(sources_.myVideos));
    EXPECT_EQ(Press(IDOK), IDOK);
    EXPECT_EQ(ReadSyncPreset(2), 5u);
    EXPECT_EQ(ListBytes(2), "C:\\Kept\r\n");
}

// No list file existed before the dialog opened, and a folder added and then cancelled still
// leaves none.
TEST_F(SyncSelectDlgTest, CancelWritesNothing) {
    ASSERT_TRUE(WriteSyncPreset(0, 3));
    ASSERT_TRUE(Open(0));
    dlg_->Script(Browse::kChosen, L"D:\\New");
    SendClick(GetDlgItem(dialog_, IDC_QB_SYNC_ADD));
    EXPECT_EQ(Press(IDCANCEL), IDCANCEL);
    EXPECT_EQ(GetFileAttributesW(GetSyncPathListFile(0).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A read handle with no sharing makes the list unreadable while the dialog opens, so Add and
// Remove are disabled. OK still returns IDOK, and the file keeps its one line after the handle
// closes.
TEST_F(SyncSelectDlgTest, AnOwnListThatCannotBeReadIsNeverWrittenBack) {
    ASSERT_TRUE(ReplaceSyncPathList(0, {L"C:\\Precious"}));
    ASSERT_TRUE(WriteSyncPreset(0, 3));
    HANDLE lock = CreateFileW(GetSyncPathListFile(0).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Open(0));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, IDC_QB_SYNC_ADD)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, IDC_QB_SYNC_REMOVE)));
    EXPECT_EQ(Press(IDOK), IDOK);
    CloseHandle(lock);
    EXPECT_EQ(ListBytes(0), "C:\\Precious\r\n");
}

// A request for 200 by 150 is held at no less than 490 by 360. At 700 by 500 the list spans the
// client width minus 24 pixels.
TEST_F(SyncSelectDlgTest, TheDialogKeepsItsMinimumSize) {
    ASSERT_TRUE(Open(0));
    SetWindowPos(dialog_, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    RECT window{};
    GetWindowRect(dialog_, &window);
    EXPECT_GE(window.right - window.left, 490);
    EXPECT_GE(window.bottom - window.top, 360);
    SetWindowPos(dialog_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    RECT list{};
    GetClientRect(dialog_, &client);
    GetWindowRect(list_, &list);
    EXPECT_EQ(list.right - list.left, client.right - 24);
}

// One trailing backslash on either side and any letter case are ignored. Two trailing backslashes,
// or a different name, still count as different folders.
TEST(SyncSelectFolderCompareTest, CaseAndOneTrailingBackslashAreIgnored) {
    EXPECT_TRUE(CQBSyncSelectDlg::IsSameFolder(L"C:\\Music", L"c:\\MUSIC"));
    EXPECT_TRUE(CQBSyncSelectDlg::IsSameFolder(L"C:\\Music\\", L"C:\\Music"));
    EXPECT_TRUE(CQBSyncSelectDlg::IsSameFolder(L"C:\\Music\\", L"c:\\music\\"));
    EXPECT_FALSE(CQBSyncSelectDlg::IsSameFolder(L"C:\\Music\\\\", L"C:\\Music"));
    EXPECT_FALSE(CQBSyncSelectDlg::IsSameFolder(L"C:\\Music", L"C:\\Musik"));
}

class SyncSelectPicturesTest : public SyncSelectDlgTest, public ::testing::WithParamInterface<LANGID> {};

// For each language in kPictureLanguages, photographs the dialog with a two-line stored list, then
// again with preset 6 chosen. Every control text that TextsThatDoNotFit reports becomes a separate
// failure.
TEST_P(SyncSelectPicturesTest, TheDialogIsPhotographedAndEveryTextFits) {
    Make(sources_.myVideos);
    ASSERT_TRUE(ReplaceSyncPathList(2, {L"D:\\Films", L"E:\\Home videos"}));
    ASSERT_TRUE(Open(2, GetParam()));
    EXPECT_TRUE(Photograph(dialog_, std::wstring(L"sync_movie_") + LanguageName(GetParam())));
    ChoosePreset(6);
    EXPECT_TRUE(Photograph(dialog_, std::wstring(L"sync_movie_own_") + LanguageName(GetParam())));
    for (const std::wstring& misfit : TextsThatDoNotFit(dialog_)) ADD_FAILURE() << misfit;
}

INSTANTIATE_TEST_SUITE_P(Languages, SyncSelectPicturesTest, ::testing::ValuesIn(kPictureLanguages));
