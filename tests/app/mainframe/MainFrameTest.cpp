#include "app/dialogs/SyncPresets.h"
#include "app/mainframe/MainFrame.h"
#include "app/mainframe/PodcastCautionDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "library/util/ModuleFolder.h"
#include "library/util/ScopedWin.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"
#include "platform/ui/UiGdiplusSession.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TableString.h"
#include "tests/support/TestProcess.h"
#include "tests/support/UiTestThread.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

constexpr DWORD kWait = 30000;
constexpr UINT kPlayerFullText = 174;

// The tooltip control of the window's thread.
HWND ToolTipWindow(HWND frame) {
    HWND tips = nullptr;
    EnumThreadWindows(
        GetWindowThreadProcessId(frame, nullptr),
        [](HWND window, LPARAM found) CALLBACK -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (_wcsicmp(name, TOOLTIPS_CLASSW) != 0) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tips));
    return tips;
}

// Saves the screen under the window as PNG; false when it is blank (all one colour).
bool GrabScreen(HWND hwnd, const std::wstring& path, int* width) {
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    *width = rect.right - rect.left;
    return GrabScreenArea(rect, path);
}

// Stands in for the coordinator: counts what the window asks of it.
class CFakeCoordinator : public IMainFrameCoordinator, public IMainFrameListener {
public:
    IMainFrameListener* Listener() override { return this; }
    HRESULT Initialize() override { ++initialized; return S_OK; }
    void Shutdown() override {
        ++shutdowns;
        if (modalDelete != nullptr && modalDelete->shows) modalDelete->shutdownUnderIt = true;
        if (closes != nullptr && closes->writesClosed == 0) closes->shutdownFirst = true;
    }
    // What the window's close asked, kept where the test reads it once the window (and with it
    // this coordinator) is gone.
    struct CloseRecord {
        std::atomic<int> writesClosed{0};
        std::atomic<bool> shutdownFirst{false}, closedUnderTheDialog{false};
    };
    void CloseWrites() override {
        if (closes == nullptr) return;
        ++closes->writesClosed;
        if (modalDelete != nullptr && modalDelete->shows) closes->closedUnderTheDialog = true;
    }
    CloseRecord* closes = nullptr;
    void OnDeviceStateChanged(bool playerMayHaveChanged) override {
        ++deviceChecks;
        if (playerMayHaveChanged) ++rereadChecks;
    }
    void OnDeviceChecked() override { ++checkResults; }
    void OnRunMessage() override {
        ++runMessages;
        if (onRunMessage) onRunMessage();
    }
    // What the coordinator does with a run's ask, on the window's thread.
    std::function<void()> onRunMessage;
    // Runs on the window's thread and, like a dialog that pumps nothing, holds it until released.
    void OpenSettingsSheet() override {
        ++settingsOpened;
        if (holdWindowThread) {
            SetEvent(holding);
            WaitForSingleObject(release, kWait);
        }
    }
    // A dialog the test follows, run on the window's thread as the coordinator runs its delete
    // dialog. It outlives this coordinator, which the window ends at its close.
    struct ModalDialog {
        HWND owner = nullptr;
        std::atomic<bool> shows{false}, shutdownUnderIt{false}, ended{false};
    };
    void OpenDeleteDialog(int kind) override {
        lastDeleteKind = kind;
        if (modalDelete == nullptr) return;
        ModalDialog* dialog = modalDelete;
        dialog->shows = true;
        MessageBoxW(dialog->owner, L"Delete", L"Quillbay", MB_OKCANCEL);
        dialog->shows = false;
        dialog->ended = true;
    }
    void OpenSyncSelectDialog(int) override {}
    void ShowLogDialog() override { ++logsShown; }
    // Reads the files of a drop while the drop lasts, as the coordinator does.
    void OnDrop(IDataObject* data) override {
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        if (data && SUCCEEDED(data->GetData(&format, &medium))) {
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                wchar_t path[MAX_PATH] = {};
                DragQueryFileW(drop, i, path, MAX_PATH);
                droppedFiles.push_back(path);
            }
            ReleaseStgMedium(&medium);
        }
        ++drops;
    }
    void OnCancel(int32_t) override { ++cancels; }
    void OnSettingsChanged() override {}
    void OnRefreshDevice() override { ++refreshes; }
    void OnStartSync() override {}

    std::atomic<int> initialized{0}, shutdowns{0}, deviceChecks{0}, rereadChecks{0}, checkResults{0}, runMessages{0},
        settingsOpened{0}, lastDeleteKind{-1}, drops{0}, cancels{0}, refreshes{0}, logsShown{0};
    std::atomic<bool> holdWindowThread{false};
    ModalDialog* modalDelete = nullptr;
    // Written on the window's thread before `drops` counts the drop.
    std::vector<std::wstring> droppedFiles;
    CScopedHandle holdingHandle{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle releaseHandle{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE holding = holdingHandle.Get();
    HANDLE release = releaseHandle.Get();
};

// The frame on a UI thread of its own, as the program runs it, with the fake coordinator.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSettingDword(settings::kTopMost, 0);
        ASSERT_TRUE(thread_.Start([this] {
            OleInitialize(nullptr);
            if (language_ != 0) {
                SetThreadUILanguage(language_);
                SetThreadLocale(MAKELCID(language_, SORT_DEFAULT));
            }
            {
                CMainFrame frame;
                frame.resourceModule = languageModule_ ? languageModule_ : GetModuleHandleW(nullptr);
                frame.dpi = dpi_;
                frame.profileName = profileName_;
                frame.coordinatorFactory = [this](const MainFrameCoordinatorArgs& args) {
                    EXPECT_EQ(frame_.load(), nullptr);
                    auto fake = std::make_unique<CFakeCoordinator>();
                    fake_ = fake.get();
                    (void)args;
                    return std::unique_ptr<IMainFrameCoordinator>(std::move(fake));
                };
                if (frame.CreateFrame(L"Quillbay")) {
                    ShowWindow(frame.Hwnd(), SW_SHOWNOACTIVATE);
                    frame.DrawSkin();
                    frame_ = &frame;
                    MSG message;
                    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                        if (!frame.PreTranslateMessage(&message)) {
                            TranslateMessage(&message);
                            DispatchMessageW(&message);
                        }
                    }
                }
                created_ = true;
                frame_ = nullptr;
            }
            OleUninitialize();
        }));
        ASSERT_TRUE(WaitUntil([this] { return frame_.load() != nullptr || created_.load(); }, kWait));
        ASSERT_NE(nullptr, frame_.load());
        hwnd_ = frame_.load()->Hwnd();
    }

    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) {
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        }
        EXPECT_TRUE(thread_.Join(kWait));
    }

    CMainFrame& Frame() { return *frame_.load(); }

    CUiGdiplusSession gdiplus_;

    // Wine 8 accepts SetWindowPos(HWND_TOPMOST) on a layered popup but leaves WS_EX_TOPMOST
    // clear, so the style is only checked on Windows.
    void ExpectTopMost(bool topMost) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll && GetProcAddress(ntdll, "wine_get_version")) {
            return;
        }
        EXPECT_EQ(topMost, (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    }

    void ShowPlayer() {
        IMainFrameView::DeviceView device;
        device.name = L"Tavrel T-200";
        device.totalBytes = 8ull * 1000 * 1000 * 1000;
        device.freeBytes = 3ull * 1000 * 1000 * 1000;
        Frame().ShowDevice(device);
        IMainFrameView::FreeSpace space;
        space.musicBytes = 3500ull * 1000 * 1000;
        space.movieBytes = 1000ull * 1000 * 1000;
        space.podcastBytes = 300ull * 1000 * 1000;
        space.otherFiles = 200ull * 1000 * 1000;
        space.freeBytes = device.freeBytes;
        space.totalBytes = device.totalBytes;
        Frame().UpdateFreeSpace(space);
        Flush();
    }

    // Waits until the window's thread has done what this thread queued for it.
    void Flush() { SendMessageW(hwnd_, CMainFrame::kRunQueuedMessage, 0, 0); }

    void Photograph(const wchar_t* name) {
        SendMessageW(hwnd_, WM_NULL, 0, 0);
        Frame().DrawSkin();
        // A layered window's contents live with the compositor, not in its DC: grab the screen.
        // The X server shows a new layered picture a little later: grab until it is there.
        EXPECT_TRUE(WaitUntil([&] { return GrabScreen(hwnd_, ScreenshotPath(name), &lastWidth_); }, kWait));
    }

    // The screen DPI the window is drawn for; 0 is the screen's own (96 in the test prefix).
    int dpi_ = 0;
    // The application's profile file; none unless a test sets one.
    std::wstring profileName_;
    // The texts the window shows, in the language of its thread; the test program's English ones
    // unless a test sets them.
    HMODULE languageModule_ = nullptr;
    LANGID language_ = 0;
    CUiTestThread thread_;
    std::atomic<CMainFrame*> frame_{nullptr};
    std::atomic<bool> created_{false};
    CFakeCoordinator* fake_ = nullptr;
    HWND hwnd_ = nullptr;
    int lastWidth_ = 0;
};

TEST_F(MainFrameTest, CreatesLayeredPopupAndRunsTheFirstDeviceCheck) {
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(0x800A0048u, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)) & ~(WS_VISIBLE | WS_CLIPSIBLINGS));
    EXPECT_TRUE(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED);
    wchar_t className[64] = {};
    GetClassNameW(hwnd_, className, 64);
    EXPECT_STREQ(L"QUILLBAY_MAIN_FRAME", className);
    RECT window = {};
    GetWindowRect(hwnd_, &window);
    EXPECT_EQ(200, window.right - window.left);
    EXPECT_EQ(266, window.bottom - window.top);
    EXPECT_EQ(1, fake_->initialized.load());
    EXPECT_EQ(1, fake_->deviceChecks.load());
    EXPECT_GT(Frame().PaintCount(), 0);
    Photograph(L"mainframe_no_player");
}

TEST_F(MainFrameTest, CollapsedExpandedBusyAndProgressScreenshots) {
    ShowPlayer();
    const bool kinds[5] = {true, false, true, true, true};
    Frame().LayoutPanels(kinds);
    Flush();
    Photograph(L"mainframe_collapsed");
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    EXPECT_TRUE(Frame().IsExpanded());
    EXPECT_EQ(1, fake_->refreshes.load());
    RECT window = {};
    GetWindowRect(hwnd_, &window);
    EXPECT_EQ(532, window.right - window.left);
    Photograph(L"mainframe_expanded");
    EXPECT_EQ(532, lastWidth_);
    // The sync page: its tab, switch and sync-now labels and each kind's preset name from the
    // language module.
    Frame().SelectPage(1);
    Flush();
    const int presetKinds[3] = {0, 2, 3};
    for (int row = 0; row < 3; ++row) {
        wchar_t name[512] = {};
        LoadStringW(GetModuleHandleW(nullptr), GetSyncPresetName(GetEffectiveSyncPreset(presetKinds[row])), name, 512);
        EXPECT_NE(L"", Frame().PresetLabel(row)) << row;
        EXPECT_EQ(name, Frame().PresetLabel(row)) << row;
    }
    Photograph(L"mainframe_expanded_sync_page");
    Frame().SelectPage(0);
    Flush();

    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCollapse, 0);
    EXPECT_FALSE(Frame().IsExpanded());
    Frame().UpdateProgress(1);
    Flush();
    EXPECT_TRUE(Frame().IsBusy());
    EXPECT_TRUE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdCancel)));
    EXPECT_FALSE(IsWindowEnabled(Frame().ButtonWindow(CMainFrame::kIdSettings)));
    Frame().SetConversionText(L"Holiday.mp4", 40);
    Photograph(L"mainframe_busy");
    Frame().SetAcceptedCount(3);
    Frame().SetDoneCount(1);
    EXPECT_EQ(L"Transferring 2 of 3", Frame().StatusText());
    Frame().SetConversionText(L"", -1);
    Frame().SetAnalysisText(true);
    Photograph(L"mainframe_progress");

    Frame().UpdateProgress(0);
    Flush();
    EXPECT_FALSE(Frame().IsBusy());
    EXPECT_FALSE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdCancel)));
    EXPECT_TRUE(IsWindowEnabled(Frame().ButtonWindow(CMainFrame::kIdSettings)));
}

// The sync page as users see it, with the program's language module in English and Japanese: the
// tab, switch, preset and sync-now labels all come from the module. Every thread of the program
// looks its texts up in the user's language, so this thread, which plays the coordinator's, takes
// the language too.
class MainFrameSyncPagePicturesTest : public MainFrameTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override {
        languageModule_ = LoadLibraryW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str());
        ASSERT_NE(nullptr, languageModule_);
        language_ = GetParam();
        previousLanguage_ = GetThreadUILanguage();
        previousLocale_ = GetThreadLocale();
        SetThreadUILanguage(language_);
        SetThreadLocale(MAKELCID(language_, SORT_DEFAULT));
        MainFrameTest::SetUp();
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        SetThreadUILanguage(previousLanguage_);
        SetThreadLocale(previousLocale_);
        if (languageModule_) FreeLibrary(languageModule_);
    }
    // A text of the language module in the language of the picture.
    std::wstring ModuleText(UINT id) const { return ReadTableString(languageModule_, id, language_).text; }

    LANGID previousLanguage_ = 0;
    LCID previousLocale_ = 0;
};

TEST_P(MainFrameSyncPagePicturesTest, SyncPage) {
    ShowPlayer();
    const bool kinds[5] = {true, false, true, true, true};
    Frame().LayoutPanels(kinds);
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    Frame().SelectPage(1);
    Flush();
    for (int row = 0; row < 3; ++row) EXPECT_NE(L"", Frame().PresetLabel(row)) << row;
    // Set from this thread, as the coordinator's threads set it: in the user's language too.
    const std::wstring free = ModuleText(111);
    ASSERT_FALSE(free.empty());
    EXPECT_NE(std::wstring::npos, Frame().CapacityText().find(free + L"  /  ")) << Frame().CapacityText();
    const bool japanese = GetParam() == 0x0411;
    Photograph(japanese ? L"mainframe_sync_page_Japanese" : L"mainframe_sync_page_English");

    // The pointer rests on the music preset button, as a user's does: its tooltip shows the
    // language module's text.
    HWND preset = Frame().ButtonWindow(CMainFrame::kIdPresetMusic);
    ASSERT_TRUE(IsWindowEnabled(preset));
    RECT button = {};
    GetWindowRect(preset, &button);
    SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    HWND tips = ToolTipWindow(hwnd_);
    ASSERT_NE(nullptr, tips);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(tips) != FALSE; }, kWait)) << "no tooltip showed";
    const TableString expected = ReadTableString(languageModule_, 185, GetParam());
    wchar_t shown[512] = {};
    TTTOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpszText = shown;
    SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(expected.present);
    EXPECT_EQ(expected.text, shown);
    RECT frame = {}, tip = {}, both = {};
    GetWindowRect(hwnd_, &frame);
    GetWindowRect(tips, &tip);
    UnionRect(&both, &frame, &tip);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return GrabScreenArea(both, ScreenshotPath(japanese ? L"mainframe_preset_tooltip_Japanese"
                                                                : L"mainframe_preset_tooltip_English"));
        },
        kWait));
    SetCursorPos(0, 0);
}

// The second language (index 1) is Japanese: its picture is taken where a Japanese font is linked.
INSTANTIATE_TEST_SUITE_P(Languages, MainFrameSyncPagePicturesTest, ::testing::Values(LANGID(0x0409), LANGID(0x0411)));

// The window on a system whose locale is Japanese (run as mainframe_tests_japanese_locale, in a
// prefix of its own): the language module's texts come in Japanese without any thread language
// of the test's.
class MainFrameJapaneseLocaleTest : public MainFrameTest {
protected:
    void SetUp() override {
        languageModule_ = LoadLibraryW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str());
        ASSERT_NE(nullptr, languageModule_);
        MainFrameTest::SetUp();
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        if (languageModule_) FreeLibrary(languageModule_);
    }
};

bool SamePixels(const CImageEx& left, const CImageEx& right) {
    if (left.GetWidth() != right.GetWidth() || left.GetHeight() != right.GetHeight()) return false;
    for (int y = 0; y < left.GetHeight(); ++y) {
        if (memcmp(left.GetPixelAddress(0, y), right.GetPixelAddress(0, y), static_cast<size_t>(left.GetWidth()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// The letters beyond ASCII of a drawn text that look just like a letter no font has (the box of a
// missing letter): each is drawn once more in its place, with the same image fields.
std::wstring BoxedLetters(const CTextImageEx& shown) {
    // Unassigned in Unicode: no font draws it.
    constexpr wchar_t kNoFontsLetter = 0x0378;
    std::wstring boxed;
    const std::wstring text = shown.Text();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] < 0x80 || IS_SURROGATE_PAIR(text[at], at + 1 < text.size() ? text[at + 1] : 0)) continue;
        CTextImageEx missing;
        missing.Create(shown.GetWidth(), shown.GetHeight(), 32);
        missing.bold = shown.bold;
        missing.faceName = shown.faceName;
        missing.textColour = shown.textColour;
        missing.format = shown.format;
        missing.fontHeight = shown.fontHeight;
        std::wstring replaced = text;
        replaced[at] = kNoFontsLetter;
        missing.SetText(replaced);
        if (SamePixels(shown, missing)) boxed += text[at];
    }
    return boxed;
}

TEST_F(MainFrameJapaneseLocaleTest, StatusLineDrawsItsJapaneseLetters) {
    ASSERT_EQ(932u, GetACP()) << "the system's locale is not Japanese";
    ShowPlayer();
    const CTextImageEx* lines[] = {&Frame().StatusImage(), &Frame().FreeSpaceImage()};
    for (const CTextImageEx* line : lines) {
        SCOPED_TRACE(line == lines[0] ? "status" : "free space");
        const std::wstring text = line->Text();
        // The module's Japanese texts: the idle state, and the free space after its size.
        ASSERT_NE(text.end(), std::find_if(text.begin(), text.end(), [](wchar_t letter) { return letter >= 0x3000; }));
        EXPECT_EQ(L"", BoxedLetters(*line)) << "letters drawn as boxes";
    }
    Photograph(L"mainframe_Japanese_locale");
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    Photograph(L"mainframe_Japanese_locale_expanded");
}

TEST_F(MainFrameTest, ProgressLineCountsSongsNotTheBytesOfTheSongInWork) {
    ShowPlayer();
    Frame().UpdateProgress(1);
    Frame().SetAcceptedCount(30);
    // The player's controller reports the bytes of each song, and (0, 0) once it is written.
    struct Report {
        int done;
        uint32_t bytes, total;
        const wchar_t* line;
    };
    const Report reports[] = {
        {0, 0, 17544, L"Transferring 1 of 30"},        {0, 17544, 17544, L"Transferring 1 of 30"},
        {0, 0, 0, L"Transferring 1 of 30"},            {1, 262144, 1835009, L"Transferring 2 of 30"},
        {29, 1835009, 1835009, L"Transferring 30 of 30"}, {30, 0, 0, L"Transferring 30 of 30"},
    };
    for (const Report& report : reports) {
        SCOPED_TRACE(testing::Message() << report.done << " " << report.bytes << "/" << report.total);
        Frame().SetDoneCount(report.done);
        Frame().SetTransferProgress(report.bytes, report.total);
        EXPECT_EQ(report.line, Frame().StatusText());
    }
    // Nothing counted while a run goes on keeps the line; once idle it invites the next drop.
    Frame().SetAcceptedCount(0);
    EXPECT_EQ(L"Transferring 30 of 30", Frame().StatusText());
    Frame().UpdateProgress(0);
    Frame().SetDoneCount(0);
    Frame().SetAcceptedCount(0);
    EXPECT_EQ(L"Drop music, videos or podcasts here.", Frame().StatusText());
}

// How far the collapsed window's capacity bar is filled, in pixels from its left end, as the
// screen shows it: the bar's free part is one colour up to its rounded right end (the last few
// pixels), so fills up to 140 pixels can be told.
int CapacityBarFill(HWND hwnd) {
    RECT window = {};
    GetWindowRect(hwnd, &window);
    HDC screen = GetDC(nullptr);
    const int row = window.top + 214;
    const COLORREF track = GetPixel(screen, window.left + 14 + 140, row);
    int fill = 140;
    while (fill > 0 && GetPixel(screen, window.left + 14 + fill - 1, row) == track) --fill;
    ReleaseDC(nullptr, screen);
    return fill;
}

// A player's own picture is shown while it is connected; the next player without one shows the
// built-in picture of its model, never the previous player's.
TEST_F(MainFrameTest, APlayerWithoutAnIconShowsItsModelNotThePreviousPicture) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(9002), L"PNG");
    ASSERT_NE(nullptr, found);
    const uint8_t* png = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    IMainFrameView::DeviceView device;
    device.name = L"Own picture";
    device.totalBytes = 8ull * 1000 * 1000 * 1000;
    device.freeBytes = 2ull * 1000 * 1000 * 1000;
    device.icon = png;
    device.iconSize = SizeofResource(nullptr, found);
    device.modelId = L"0bda_1234";
    Frame().ShowDevice(device);
    Flush();
    EXPECT_TRUE(Frame().HasDevicePicture());

    device.name = L"Known model";
    device.icon = nullptr;
    device.iconSize = 0;
    device.modelId = L"0E8D_7101";
    Frame().ShowDevice(device);
    Flush();
    EXPECT_FALSE(Frame().HasDevicePicture());
    Photograph(L"mainframe_known_model_picture");
}

TEST_F(MainFrameTest, CollapsedCapacityBarAgreesWithTheFreeSpaceText) {
    // A player just found: its capacity and free space are known, its contents not yet counted.
    IMainFrameView::DeviceView device;
    device.name = L"Tavrel T-200";
    device.totalBytes = 8ull * 1000 * 1000 * 1000;
    device.freeBytes = 2ull * 1000 * 1000 * 1000;
    Frame().ShowDevice(device);
    Flush();
    // 6 of 8 GB in use: 109.5 of the bar's 146 pixels.
    EXPECT_TRUE(WaitUntil([this] { return std::abs(CapacityBarFill(hwnd_) - 110) <= 1; }, kWait))
        << CapacityBarFill(hwnd_);
    Photograph(L"mainframe_capacity_before_count");
    // Counted: 3.5 GB of music and 1 GB of videos; a run then writes 1 GB more.
    IMainFrameView::FreeSpace space;
    space.musicBytes = 3500ull * 1000 * 1000;
    space.movieBytes = 1000ull * 1000 * 1000;
    space.freeBytes = device.freeBytes;
    space.totalBytes = device.totalBytes;
    Frame().UpdateFreeSpace(space);
    Frame().RefreshStatusText(1ull * 1000 * 1000 * 1000);
    // 7 of 8 GB: 127.75 pixels.
    EXPECT_TRUE(WaitUntil([this] { return std::abs(CapacityBarFill(hwnd_) - 128) <= 1; }, kWait))
        << CapacityBarFill(hwnd_);
    Photograph(L"mainframe_capacity_after_run");
}

// The text the tooltip control holds for one of the window's controls.
std::wstring ToolTipText(HWND frame, HWND tool) {
    HWND tips = ToolTipWindow(frame);
    if (!tips) return L"(no tooltip control)";
    wchar_t text[512] = {};
    TTTOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = frame;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.uFlags = TTF_IDISHWND;
    info.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
    return text;
}

TEST_F(MainFrameTest, DeletePageNamesEachButtonAndShowsTheSizeOfItsKind) {
    ShowPlayer();
    const bool kinds[5] = {true, true, true, true, true};
    Frame().LayoutPanels(kinds);
    Flush();
    const wchar_t* const tips[5] = {L"Delete music", L"Delete pictures", L"Delete videos", L"Delete podcasts",
                                    L"Delete playlists"};
    const int ids[5] = {110, 111, 112, 113, 120};
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_EQ(tips[kind], ToolTipText(hwnd_, Frame().ButtonWindow(ids[kind]))) << kind;
    }
    EXPECT_EQ(L"Help", ToolTipText(hwnd_, Frame().ButtonWindow(CMainFrame::kIdHelp)));
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    // Each kind's name and size beside its button, in the colours of the capacity bar.
    Photograph(L"mainframe_delete_page");
}

TEST_F(MainFrameTest, FOneAndTheHelpButtonOpenTheHelpFile) {
    auto helpWindow = [this] {
        HWND found = nullptr;
        EnumThreadWindows(
            GetWindowThreadProcessId(hwnd_, nullptr),
            [](HWND window, LPARAM result) CALLBACK -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (!IsWindowVisible(window) || wcscmp(name, L"HH Parent") != 0) return TRUE;
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    for (bool key : {true, false}) {
        SCOPED_TRACE(key ? "F1" : "help button");
        if (key) {
            // Through the window's message loop, where the key is turned into the help command.
            PostMessageW(Frame().ButtonWindow(CMainFrame::kIdHelp), WM_KEYDOWN, VK_F1, 0);
        } else {
            PostMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdHelp, 0);
        }
        HWND help = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (help = helpWindow()) != nullptr; }, kWait));
        if (key) {
            RECT rect = {};
            GetWindowRect(help, &rect);
            // The viewer fills its panes a little after it shows: grab until they are there.
            EXPECT_TRUE(WaitUntil([&] { return GrabScreenArea(rect, ScreenshotPath(L"mainframe_help")); }, kWait));
        }
        PostMessageW(help, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(help); }, kWait));
    }
}

// The same window on a 120-DPI screen: a quarter larger, drawn from the skin set for that DPI, with
// the pointer's positions mapped back to the layout.
class MainFrameAt120DpiTest : public MainFrameTest {
protected:
    MainFrameAt120DpiTest() { dpi_ = 120; }

    SIZE WindowSize(HWND hwnd) {
        RECT rect = {};
        GetWindowRect(hwnd, &rect);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
};

// The web link comes from the application's profile file, never from a "Quillbay.ini" that the
// Windows folder might hold.
class MainFrameProfileTest : public MainFrameTest {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
        profileName_ = std::wstring(folder) + L"qb-mainframe-profile.ini";
        ASSERT_TRUE(WritePrivateProfileStringW(L"ProgramData", L"TNURL", L"https://link.example/quillbay/",
                                               profileName_.c_str()));
        MainFrameTest::SetUp();
    }
    void TearDown() override {
        MainFrameTest::TearDown();
        DeleteFileW(profileName_.c_str());
    }
};

TEST_F(MainFrameProfileTest, TheLinkIsTheProfilesTnurl) {
    EXPECT_EQ(L"https://link.example/quillbay/", Frame().LinkAddress());
}

TEST_F(MainFrameTest, WithoutAProfileTheLinkIsTheMakersPage) {
    EXPECT_EQ(L"http://www.tavrel.example/quillbay/", Frame().LinkAddress());
}

TEST_F(MainFrameAt120DpiTest, DrawsTheLargeSkinAndMapsThePointerToTheLayout) {
    EXPECT_EQ(250, WindowSize(hwnd_).cx);
    EXPECT_EQ(333, WindowSize(hwnd_).cy);
    EXPECT_EQ(20, WindowSize(Frame().ButtonWindow(CMainFrame::kIdClose)).cx);
    Photograph(L"mainframe_120dpi_no_player");
    ShowPlayer();
    const bool kinds[5] = {true, false, true, true, true};
    Frame().LayoutPanels(kinds);
    Flush();

    // The drop area, rows 29 to 181 of the layout, is rows 37 to 227 here.
    EXPECT_EQ(1, Frame().OnDragEnter(62, 125));
    EXPECT_EQ(1, Frame().OnDragOver(249, 227));
    EXPECT_EQ(0, Frame().OnDragOver(62, 228));
    EXPECT_EQ(0, Frame().OnDragOver(62, 36));
    Frame().OnDragLeave();
    Photograph(L"mainframe_120dpi_collapsed");

    // The pin, columns 114 to 130 of the layout, is under x = 158 here.
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(158, 20));
    EXPECT_TRUE(Frame().IsTopMost());
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(158, 20));
    EXPECT_FALSE(Frame().IsTopMost());

    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    EXPECT_EQ(665, WindowSize(hwnd_).cx);
    HWND deleteMusic = Frame().ButtonWindow(CMainFrame::kIdDeleteMusic);
    RECT frame = {}, button = {};
    GetWindowRect(hwnd_, &frame);
    GetWindowRect(deleteMusic, &button);
    EXPECT_EQ(250, button.left - frame.left);
    EXPECT_EQ(134, button.top - frame.top);
    EXPECT_EQ(33, button.right - button.left);
    EXPECT_EQ(30, button.bottom - button.top);
    Photograph(L"mainframe_120dpi_expanded");
    EXPECT_EQ(665, lastWidth_);
    Frame().SelectPage(1);
    Photograph(L"mainframe_120dpi_sync_page");

    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCollapse, 0);
    EXPECT_EQ(250, WindowSize(hwnd_).cx);
    Frame().UpdateProgress(1);
    Flush();
    Frame().SetAcceptedCount(3);
    Frame().SetDoneCount(1);
    Frame().SetConversionText(L"Holiday.mp4", 40);
    Photograph(L"mainframe_120dpi_progress");
    Frame().UpdateProgress(0);
    Flush();
}

TEST_F(MainFrameTest, CallsFromAWorkerNeverWaitForTheWindowsThread) {
    ShowPlayer();
    // The window's thread is held by a dialog that pumps nothing.
    fake_->holdWindowThread = true;
    PostMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdSettings, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fake_->holding, kWait));
    CUiTestThread worker;
    ASSERT_TRUE(worker.Start([this] {
        Frame().UpdateProgress(1);
        Frame().SetTransferProgress(0, 2);
        Frame().SetConversionText(L"Holiday.mp4", 10);
        Frame().StartLookupTimer();
        const bool kinds[5] = {true, false, true, false, false};
        Frame().LayoutPanels(kinds);
        Frame().UpdateProgress(0);
        Frame().ResetProgress(true);
        Frame().ClearDevice();
        Frame().UpdateProgress(1);
    }));
    const bool returned = worker.Join(kWait);
    SetEvent(fake_->release);
    EXPECT_TRUE(returned) << "a call from the worker waited for the window's thread";
    EXPECT_TRUE(worker.Join(kWait));
    // Once free, the window's thread applies the calls in their order: busy again at the end.
    Flush();
    EXPECT_TRUE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdCancel)));
    EXPECT_FALSE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdError)));
    EXPECT_FALSE(Frame().IsErrorPending());
    EXPECT_FALSE(IsWindowEnabled(Frame().ButtonWindow(CMainFrame::kIdSettings)));
    EXPECT_EQ(0, Frame().DeviceState());
    // The animation's timer belongs to the window: its own ticks step the frames.
    EXPECT_TRUE(WaitUntil([this] { return Frame().AnimationFrame() != 0; }, kWait));
}

// A close while a dialog of the window's command shows closes the dialog first: the coordinator
// ends only after the command has returned, never under the dialog.
TEST_F(MainFrameTest, CloseDuringADialogOfACommandWaitsForTheDialog) {
    CFakeCoordinator::ModalDialog dialog;
    dialog.owner = hwnd_;
    fake_->modalDelete = &dialog;
    PostMessageW(hwnd_, WM_COMMAND, 110, 0);
    ASSERT_TRUE(WaitUntil([&] { return dialog.shows.load(); }, kWait));
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(thread_.Join(kWait)) << "the window's thread did not end";
    EXPECT_TRUE(dialog.ended) << "the dialog was not closed";
    EXPECT_FALSE(dialog.shutdownUnderIt) << "the coordinator was ended while the dialog showed";
}

// The close stops the coordinator's writes as it comes, before anything else of the window's end,
// also while a dialog of a command still shows and the end itself waits for the dialog.
TEST_F(MainFrameTest, TheCloseStopsWritesAsItComes) {
    CFakeCoordinator::CloseRecord closes;
    fake_->closes = &closes;
    CFakeCoordinator::ModalDialog dialog;
    dialog.owner = hwnd_;
    fake_->modalDelete = &dialog;
    PostMessageW(hwnd_, WM_COMMAND, 110, 0);
    ASSERT_TRUE(WaitUntil([&] { return dialog.shows.load(); }, kWait));
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(thread_.Join(kWait)) << "the window's thread did not end";
    EXPECT_TRUE(closes.closedUnderTheDialog) << "the writes were not closed while the dialog showed";
    EXPECT_FALSE(closes.shutdownFirst) << "the coordinator was shut down before its writes were closed";
    EXPECT_GE(closes.writesClosed.load(), 1);
}

TEST_F(MainFrameTest, RunWithErrorsOffersItsReportThroughTheErrorButton) {
    ShowPlayer();
    HWND error = Frame().ButtonWindow(CMainFrame::kIdError);
    HWND cancel = Frame().ButtonWindow(CMainFrame::kIdCancel);
    Frame().UpdateProgress(1);
    Frame().UpdateProgress(0);
    Frame().ResetProgress(true);
    Flush();
    EXPECT_TRUE(Frame().IsErrorPending());
    EXPECT_TRUE(IsWindowVisible(error));
    EXPECT_FALSE(IsWindowVisible(cancel));
    EXPECT_EQ(L"Ready.", Frame().StatusText());
    Photograph(L"mainframe_error");

    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdError, 0);
    EXPECT_EQ(1, fake_->logsShown.load());
    EXPECT_FALSE(IsWindowVisible(error));
    EXPECT_FALSE(Frame().IsErrorPending());

    // While the error shows, the cancel command opens the log too and cancels nothing.
    Frame().ResetProgress(true);
    Flush();
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCancel, 0);
    EXPECT_EQ(2, fake_->logsShown.load());
    EXPECT_EQ(0, fake_->cancels.load());

    // The next run takes the error away unseen; a reset without error does not bring it back.
    Frame().ResetProgress(true);
    Frame().UpdateProgress(1);
    Flush();
    EXPECT_FALSE(IsWindowVisible(error));
    EXPECT_FALSE(Frame().IsErrorPending());
    EXPECT_TRUE(IsWindowVisible(cancel));
    Frame().UpdateProgress(0);
    Frame().ResetProgress(false);
    Flush();
    EXPECT_FALSE(IsWindowVisible(error));
    EXPECT_FALSE(IsWindowVisible(cancel));

    // A reset while a stop is pending leaves the window alone.
    SetEvent(Frame().StopEvent());
    Frame().ResetProgress(true);
    Flush();
    EXPECT_FALSE(IsWindowVisible(error));
    EXPECT_EQ(2, fake_->logsShown.load());
}

TEST_F(MainFrameTest, DiskFullMessageTakesItsTextFromTheLanguageModule) {
    ShowPlayer();
    // The coordinator's worker waits in SendMessageW while the user reads the box.
    CUiTestThread worker;
    ASSERT_TRUE(worker.Start([this] { SendMessageW(hwnd_, WM_USER + 4, kPlayerFullText, MB_OK | MB_ICONWARNING); }));
    HWND box = WaitForThreadWindow(GetWindowThreadProcessId(hwnd_, nullptr), L"#32770", L"Quillbay", kWait);
    ASSERT_NE(nullptr, box);
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(box));
    EXPECT_FALSE(capture.LooksBlank());
    EXPECT_TRUE(capture.SavePng(ScreenshotPath(L"mainframe_disk_full")));
    bool textFound = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        textFound |= WindowText(child) == L"The player is full. The transfer was stopped.";
    }
    EXPECT_TRUE(textFound);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(worker.Join(kWait));
}

TEST_F(MainFrameTest, PodcastCautionShowsTheLanguageTextsAndRemembersTheTick) {
    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "ticked" : "not ticked");
        WriteSettingDword(settings::kPodcastCaution, 0);
        // The coordinator's worker waits in SendMessageW while the user reads the caution.
        CUiTestThread worker;
        ASSERT_TRUE(worker.Start([this] { SendMessageW(hwnd_, WM_USER + 2, 0, 0); }));
        HWND dialog = WaitForThreadWindow(GetWindowThreadProcessId(hwnd_, nullptr), L"#32770", L"Quillbay", kWait);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(L"Podcast episodes stay on the player until you delete them. New episodes are added each time you "
                  L"transfer.",
                  WindowText(GetDlgItem(dialog, CPodcastCautionDlg::kMessageId)));
        EXPECT_EQ(L"Do not show this message again", WindowText(GetDlgItem(dialog, CPodcastCautionDlg::kDontShowId)));
        if (tick) {
            SendMessageW(GetDlgItem(dialog, CPodcastCautionDlg::kDontShowId), BM_SETCHECK, BST_CHECKED, 0);
            CWindowCapture capture;
            ASSERT_TRUE(capture.Capture(dialog));
            EXPECT_FALSE(capture.LooksBlank());
            EXPECT_TRUE(capture.SavePng(ScreenshotPath(L"mainframe_podcast_caution")));
        }
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(worker.Join(kWait));
        DWORD value = 7;
        ASSERT_TRUE(ReadSetting(settings::kPodcastCaution, &value));
        EXPECT_EQ(tick ? 1u : 0u, value);
    }
}

TEST_F(MainFrameTest, MovieCautionAnswerGoesToTheSettingsAndBackToTheCoordinator) {
    struct Case {
        int button;
        DWORD convert;
    };
    for (const Case& c : {Case{IDOK, 1}, Case{IDCANCEL, 0}}) {
        SCOPED_TRACE(c.button);
        WriteSettingDword(settings::kMovieConvert, 7);
        LRESULT answer = -1;
        CUiTestThread worker;
        ASSERT_TRUE(worker.Start([this, &answer] { answer = SendMessageW(hwnd_, WM_USER + 1, 0, 0); }));
        HWND dialog = WaitForThreadWindow(GetWindowThreadProcessId(hwnd_, nullptr), L"#32770", L"Quillbay", kWait);
        ASSERT_NE(nullptr, dialog);
        // The texts come from the language module.
        EXPECT_EQ(L"Videos are converted for the player before they are transferred. This can take a while.",
                  WindowText(GetDlgItem(dialog, 1012)));
        EXPECT_EQ(L"Convert", WindowText(GetDlgItem(dialog, IDOK)));
        if (c.button == IDOK) {
            // The dialog has painted once it has answered a message after its first ones.
            SendMessageW(dialog, WM_NULL, 0, 0);
            CWindowCapture capture;
            ASSERT_TRUE(capture.Capture(dialog));
            EXPECT_FALSE(capture.LooksBlank());
            EXPECT_TRUE(capture.SavePng(ScreenshotPath(L"mainframe_movie_caution")));
        }
        PostMessageW(dialog, WM_COMMAND, c.button, 0);
        ASSERT_TRUE(worker.Join(kWait));
        EXPECT_EQ(c.button, answer);
        EXPECT_EQ(c.button, Frame().MovieCautionResult());
        DWORD convert = 7;
        ASSERT_TRUE(ReadSetting(settings::kMovieConvert, &convert));
        EXPECT_EQ(c.convert, convert);
    }
}

TEST_F(MainFrameTest, CancelStopsTheRunThenTellsTheCoordinator) {
    ShowPlayer();
    Frame().UpdateProgress(1);
    Flush();
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCancel, 0);
    EXPECT_EQ(1, fake_->cancels.load());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Frame().StopEvent(), 0));
    // With the stop pending, the idle switch only repaints and leaves the controls alone.
    Frame().UpdateProgress(0);
    Flush();
    EXPECT_FALSE(IsWindowEnabled(Frame().ButtonWindow(CMainFrame::kIdSettings)));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Frame().RunEvent(), 0));
}

TEST_F(MainFrameTest, CancelDuringAWorkersBusyIdleSwitchKeepsTheWindowAnswering) {
    ShowPlayer();
    Frame().UpdateProgress(1);
    Flush();
    // A worker is in the middle of a switch (the run event is down until it ends).
    HANDLE idle = Frame().RunEvent();
    ResetEvent(idle);
    PostMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCancel, 0);
    ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(Frame().StopEvent(), 0) == WAIT_OBJECT_0; }, kWait));
    // The window's thread answers while the cancel waits for the switch (a hang catcher, not a
    // speed check).
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutW(hwnd_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    SetEvent(idle);
    EXPECT_TRUE(WaitUntil([&] { return fake_->cancels.load() == 1; }, kWait));
    // A switch that never ends holds the cancel only for a while.
    ResetEvent(idle);
    PostMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdCancel, 0);
    EXPECT_TRUE(WaitUntil([&] { return fake_->cancels.load() == 2; }, kWait));
    SetEvent(idle);
}

TEST_F(MainFrameTest, ButtonHoverTakesTheCaptureAndAsksForARepaint) {
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    HWND close = Frame().ButtonWindow(CMainFrame::kIdClose);
    ASSERT_NE(nullptr, close);
    RECT rect = {};
    GetWindowRect(close, &rect);
    EXPECT_EQ(16, rect.right - rect.left);
    const int paints = Frame().PaintCount();
    SendMessageW(close, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(WaitUntil([&] { return Frame().PaintCount() > paints; }, kWait));
    SendMessageW(hwnd_, WM_NULL, 0, 0);
    Photograph(L"mainframe_close_hover");
    SendMessageW(close, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));
    // A press on a tab also starts the system's window drag, which waits for a real button: select
    // the page directly.
    ShowPlayer();
    SendMessageW(hwnd_, WM_NULL, 0, 0);
    Frame().SelectPage(1);
    EXPECT_TRUE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdSyncNow)));
    EXPECT_FALSE(IsWindowVisible(Frame().ButtonWindow(CMainFrame::kIdDeleteMusic)));
    Photograph(L"mainframe_sync_page");
}

TEST_F(MainFrameTest, PinTogglesTopMostSettingAndZOrder) {
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(120, 15));
    DWORD topMost = 7;
    ASSERT_TRUE(ReadSetting(settings::kTopMost, &topMost));
    EXPECT_EQ(1u, topMost);
    ExpectTopMost(true);
    Photograph(L"mainframe_pinned");
    SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(120, 15));
    ASSERT_TRUE(ReadSetting(settings::kTopMost, &topMost));
    EXPECT_EQ(0u, topMost);
    ExpectTopMost(false);
}

TEST_F(MainFrameTest, MoveEndingOffScreenKeepsTheSavedPosition) {
    SetWindowPos(hwnd_, nullptr, 240, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(hwnd_, WM_EXITSIZEMOVE, 0, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(ReadWindowPos(&x, &y));
    EXPECT_EQ(240, x);
    EXPECT_EQ(130, y);
    for (POINT off : {POINT{GetSystemMetrics(SM_CXSCREEN) - 10, 50}, POINT{-186, 50}, POINT{50, -252}}) {
        SetWindowPos(hwnd_, nullptr, off.x, off.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(hwnd_, WM_EXITSIZEMOVE, 0, 0);
        ASSERT_TRUE(ReadWindowPos(&x, &y));
        EXPECT_EQ(240, x);
        EXPECT_EQ(130, y);
    }
}

TEST(MainFramePositionTest, SavedPositionIsUsedOnlyWhenOnScreen) {
    struct Case {
        int x, y, expectedX, expectedY;
    };
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const Case cases[] = {
        {-185, 40, -185, 40}, {-186, 40, 100, 100}, {40, -251, 40, -251}, {40, -252, 100, 100},
        {width - 11, 40, width - 11, 40}, {width - 10, 40, 100, 100}, {40, height - 10, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        WriteSettingDword(settings::kWinPosX, static_cast<DWORD>(c.x));
        WriteSettingDword(settings::kWinPosY, static_cast<DWORD>(c.y));
        const POINT start = CMainFrame::StartPosition();
        EXPECT_EQ(c.expectedX, start.x);
        EXPECT_EQ(c.expectedY, start.y);
    }
}

TEST_F(MainFrameTest, DeviceChangesAndResumeAskForTheDeviceCheckAndItsResultsReachTheCoordinator) {
    const int before = fake_->deviceChecks;
    SendMessageW(hwnd_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(before, fake_->deviceChecks.load());
    EXPECT_EQ(0, SendMessageW(hwnd_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    EXPECT_EQ(before + 1, fake_->deviceChecks.load());
    EXPECT_EQ(0, fake_->rereadChecks.load());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(Frame().StopEvent(), 0));
    SendMessageW(hwnd_, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(1, fake_->rereadChecks.load());
    EXPECT_EQ(before + 2, fake_->deviceChecks.load());
    SendMessageW(hwnd_, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(before + 2, fake_->deviceChecks.load());
    // The check's result comes back as a message, answered on the window's thread.
    EXPECT_EQ(0, fake_->checkResults.load());
    SendMessageW(hwnd_, IMainFrameView::kDeviceCheckedMessage, 0, 0);
    EXPECT_EQ(1, fake_->checkResults.load());
    // So do the run's asks of other threads.
    EXPECT_EQ(0, fake_->runMessages.load());
    SendMessageW(hwnd_, IMainFrameView::kRunMessage, 0, 0);
    EXPECT_EQ(1, fake_->runMessages.load());
    EXPECT_EQ(1, fake_->checkResults.load());
}

// A handler that changes much of what the window shows (a run's end, a device check's result)
// repaints it once, as it ends.
TEST_F(MainFrameTest, TheRepaintsOneHandlerAsksForComeToOne) {
    ShowPlayer();
    fake_->onRunMessage = [this] {
        Frame().UpdateProgress(0);
        Frame().ResetProgress(false);
        Frame().RefreshStatusText(2ull * 1000 * 1000 * 1000);
        Frame().SetDoneCount(0);
        Frame().SetAcceptedCount(0);
    };
    const int before = Frame().PaintCount();
    SendMessageW(hwnd_, IMainFrameView::kRunMessage, 0, 0);
    EXPECT_EQ(before + 1, Frame().PaintCount());
    Photograph(L"mainframe_run_ended_in_one_paint");
}

// A drop while no player is known is refused, and the status line says why; a player found
// afterwards takes the line back.
TEST_F(MainFrameTest, ADropRefusedWithoutAPlayerSaysWhyOnTheStatusLine) {
    EXPECT_EQ(0, Frame().OnDragEnter(50, 100));
    Frame().OnDragLeave();
    EXPECT_EQ(L"No player is connected.", Frame().StatusText());
    EXPECT_EQ(0, fake_->drops.load());
    Photograph(L"mainframe_drop_without_player");
    ShowPlayer();
    EXPECT_EQ(L"Ready.", Frame().StatusText());
    // With a player a drag that leaves says nothing of players.
    Frame().OnDragLeave();
    EXPECT_EQ(L"Ready.", Frame().StatusText());
}

// With no player known the status line invites no drop: neither while the start's device check
// has not answered yet, nor once a player has gone, whatever the end of its run told the window.
TEST_F(MainFrameTest, TheStatusLineInvitesNoDropWithoutAPlayer) {
    EXPECT_EQ(L"", Frame().StatusText()) << "before the start's check has found a player";
    ShowPlayer();
    EXPECT_EQ(L"Ready.", Frame().StatusText());
    Frame().UpdateProgress(1);
    Frame().SetAcceptedCount(2);
    Frame().SetDoneCount(1);
    Flush();
    // The player is unplugged: the run ends on the window, then the window learns there is no player.
    Frame().UpdateProgress(0);
    Frame().ResetProgress(true);
    Frame().SetDoneCount(0);
    Frame().SetAcceptedCount(0);
    Frame().ClearDevice();
    Flush();
    EXPECT_EQ(L"", Frame().StatusText()) << "after the player was unplugged";
    Photograph(L"mainframe_player_unplugged");
    // A later run's end (a cancel told without a player) says nothing of drops either.
    Frame().ResetProgress(false);
    Frame().SetDoneCount(0);
    EXPECT_EQ(L"", Frame().StatusText()) << "after a run's end without a player";
    ShowPlayer();
    Frame().SetDoneCount(0);
    EXPECT_EQ(L"Drop music, videos or podcasts here.", Frame().StatusText());
}

TEST_F(MainFrameTest, DropsAreAllowedWithAReadyPlayerUnlessTheCoordinatorHoldsThemOff) {
    EXPECT_EQ(0, Frame().OnDragEnter(50, 100));
    ShowPlayer();
    EXPECT_EQ(1, Frame().OnDragEnter(50, 100));
    EXPECT_TRUE(Frame().IsDropHighlighted());
    Photograph(L"mainframe_drop_highlight");
    EXPECT_EQ(0, Frame().OnDragOver(50, 20));
    EXPECT_FALSE(Frame().IsDropHighlighted());
    EXPECT_EQ(1, Frame().OnDragOver(200, 181));
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdExpand, 0);
    EXPECT_EQ(0, Frame().OnDragOver(190, 100));
    EXPECT_EQ(1, Frame().OnDragOver(186, 100));
    Frame().OnFileDrop(nullptr);
    EXPECT_EQ(1, fake_->drops.load());
    EXPECT_FALSE(Frame().IsDropHighlighted());
    // A drop during a run joins it; the coordinator holds drops off (0) while a dialog or a sync
    // scan runs and lets them in again (1) afterwards; without a player nothing is taken.
    struct Step {
        const char* what;
        std::function<void()> act;
        int accepted;
    };
    const Step steps[] = {
        {"run under way", [&] { Frame().UpdateProgress(1); }, 1},
        {"dialog opened during the run", [&] { Frame().SetBusyFlags(0); }, 0},
        {"dialog closed", [&] { Frame().SetBusyFlags(1); }, 1},
        {"run ended", [&] { Frame().UpdateProgress(0); }, 1},
        {"dialog opened", [&] { Frame().SetBusyFlags(0); }, 0},
        {"dialog closed", [&] { Frame().SetBusyFlags(1); }, 1},
        {"player gone", [&] { Frame().ClearDevice(); }, 0},
        {"a dialog closed without a player", [&] { Frame().SetBusyFlags(1); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Flush();
        EXPECT_EQ(step.accepted, Frame().OnDragEnter(50, 100));
    }
}

// The drop tool drags files from a process of its own through OLE, as the shell does.
TEST_F(MainFrameTest, FilesDraggedFromAnotherProgramReachTheCoordinator) {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring tool = module;
    tool = tool.substr(0, tool.find_last_of(L"\\/") + 1) + L"QbDropFiles.exe";
    wchar_t song[MAX_PATH] = {};
    GetFullPathNameW(L"" QB_TEST_DATA_DIR L"/mediaprobe/tagged.mp3", MAX_PATH, song, nullptr);
    // Nothing may cover the drop area while the pointer is on it: other tests' windows open near
    // the top left or in the middle of the screen, so the window goes to the bottom right.
    SetWindowPos(hwnd_, HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - 240, GetSystemMetrics(SM_CYSCREEN) - 300, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
    const std::wstring window = std::to_wstring(reinterpret_cast<UINT_PTR>(hwnd_));
    struct Case {
        bool player;
        DWORD exitCode;
        int drops;
    };
    // Without a player the window refuses; with one it takes the song.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        SCOPED_TRACE(c.player ? "player" : "no player");
        if (c.player) {
            ShowPlayer();
        }
        CTestProcess drop;
        const std::wstring shot = ScreenshotPath(L"mainframe_dropped");
        ASSERT_TRUE(drop.Start(tool, L"--window " + window + L" --give-up 3 --shot \"" + shot + L"\" \"" + song + L"\""));
        DWORD exitCode = 99;
        ASSERT_TRUE(drop.Wait(kWait * 2, &exitCode));
        EXPECT_EQ(c.exitCode, exitCode);
        Flush();
        EXPECT_EQ(c.drops, fake_->drops.load());
    }
    ASSERT_EQ(1u, fake_->droppedFiles.size());
    EXPECT_EQ(0, _wcsicmp(song, fake_->droppedFiles[0].c_str())) << fake_->droppedFiles[0];
    EXPECT_FALSE(Frame().IsDropHighlighted());
}

TEST_F(MainFrameTest, TimersActivationAndButtons) {
    // Busy starts the animation at its first frame; once idle again its timer is gone, so only the
    // ticks sent here step it through the eight frames in turn.
    Frame().UpdateProgress(1);
    EXPECT_EQ(0, Frame().AnimationFrame());
    Frame().UpdateProgress(0);
    Flush();
    const int idleStart = Frame().AnimationFrame();
    for (int step = 1; step <= 8; ++step) {
        SendMessageW(hwnd_, WM_TIMER, CMainFrame::kTimerAnimation, 0);
        EXPECT_EQ((idleStart + step) % 8, Frame().AnimationFrame());
    }
    SendMessageW(hwnd_, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(229, Frame().WindowAlpha());
    SendMessageW(hwnd_, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(255, Frame().WindowAlpha());
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdSettings, 0);
    EXPECT_EQ(1, fake_->settingsOpened.load());
    // Minimise acts on the frame even when another window is in the foreground.
    SendMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdMinimise, 0);
    EXPECT_TRUE(IsIconic(hwnd_));
    ShowWindow(hwnd_, SW_RESTORE);
    PostMessageW(hwnd_, WM_COMMAND, CMainFrame::kIdClose, 0);
    EXPECT_TRUE(WaitUntil([this] { return !IsWindow(hwnd_); }, kWait));
}

}  // namespace
