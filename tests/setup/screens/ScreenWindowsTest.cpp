/*
 * Tests the setup screens as real Win32 windows. Each screen must register its controls and turn
 * visibility changes and button clicks into events. Every control must hold its whole text in its
 * place in each listed language, and the progress bar and pictures must reach the screen as drawn.
 * ScreenSet builds a frame window sized by one language's layout, has CSetupScreens create every
 * screen into it and gives them to a fake frame. The fake frame queues what the screens post, and
 * Drain works that queue off with the screens object, so tests drain or Show after each event
 * before they read controls or take a picture.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/screens/FormatHResultText.h"
#include "setup/screens/ScreenBase.h"
#include "setup/screens/ScreenResources.h"
#include "setup/screens/ScreenView.h"
#include "setup/screens/SetupScreens.h"
#include "setup/wizard/SetupCodes.h"
#include "setup/wizard/SetupFrameLayout.h"
#include "setup/wizard/SetupMessages.h"
#include "tests/setup/screens/FakeSetupFrame.h"
#include "tests/setup/screens/FakeSetupManager.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

// Registered anew by every ScreenSet; a repeat registration in the same process fails but leaves
// the first one in place, so CreateWindowExW still finds the class.
const wchar_t kFrameClass[] = L"HalvixScreenWindowsTestFrame";

// The frame needs no behaviour of its own: the screens are its children and do their own painting
// and input.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Names longer than 63 characters come back cut short; the class names compared here are far
// shorter.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// The size the text takes in the control's font: wrapped to the width for a static, on one line
// for a button. A word too long for the width makes the result wider than the width.
SIZE TextExtent(HWND control, const std::wstring& text, int width, bool wrap) {
    // Measuring through the control's own DC with its own font gives the same wrapping and line
    // height the control uses when it paints.
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // The bottom of zero is only a start: DT_CALCRECT makes DrawTextW grow the rectangle to the
    // height of the text as it wraps within the width.
    RECT bounds = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
    // The old object goes back before the DC is released, so the control's font is not left
    // selected in a released DC.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// The wizard's window for one language: a frame of that language's size, the fifteen screens
// made by the transitions' factory, and the fake frame that switches between them.
class ScreenSet {
public:
    // The members are built in declaration order: layout_ first, so the screens get the computed
    // layout, and manager_ before frame_, so the pointer the frame keeps is to a constructed
    // manager.
    explicit ScreenSet(LANGID language)
        : layout_(ComputeFrameLayout(language, 96, 96)), screens_(layout_), frame_(&manager_) {
        // The screens load their texts at creation, so the thread's language has to be set before
        // any of them exists.
        SetThreadUILanguage(language);
        SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
        // Loads the common control classes, among them the progress bar that the refresh screen
        // creates.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = FrameProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = kFrameClass;
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, kFrameClass, L"Halvix Setup ", WS_CAPTION | WS_SYSMENU, 100, 100,
                                  layout_.frameWidth, layout_.frameHeight, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        // The fake frame is built again now that the window exists, so it knows the window the
        // screens live in.
        frame_ = CFakeSetupFrame(&manager_, window_);
        // The screens are created in index order, so frame_.screens[n] is screen n and View can
        // index it directly; each gets kFirstPaneId plus its index as its control id.
        for (unsigned screen = 0; screen < SetupScreen::kCount; ++screen) {
            frame_.screens.push_back(
                screens_.CreateScreen(screen, window_, SetupScreen::kFirstPaneId + screen, frame_));
        }
        // The wizard starts on the init screen, as in the real frame.
        frame_.SetCurrent(SetupScreen::kInit);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        // Handles the creation and show messages now, so the first test step sees a painted
        // window.
        PumpThreadMessages();
    }
    ~ScreenSet() {
        // The screen objects go before the frame window that is their parent.
        frame_.screens.clear();
        if (window_ != nullptr) DestroyWindow(window_);
        PumpThreadMessages();
        // Puts the thread back on the English id, so a later ScreenSet or test does not start in
        // the last measured language.
        SetThreadUILanguage(0x0409);
        SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT));
    }

    // False when the frame window could not be made or any screen index gave no object; the tests
    // assert this before they touch a view.
    bool Created() const {
        if (window_ == nullptr) return false;
        for (const auto& screen : frame_.screens) {
            if (!screen) return false;
        }
        return true;
    }
    // Expects each screen object the factory makes to be a CScreenView.
    CScreenView& View(unsigned screen) { return static_cast<CScreenView&>(*frame_.screens[screen]); }
    HWND Window() const { return window_; }
    CFakeSetupFrame& Frame() { return frame_; }
    CFakeSetupManager& Manager() { return manager_; }
    CSetupScreens& Screens() { return screens_; }
    const SetupFrameLayout& Layout() const { return layout_; }

    // Makes the screen current through the fake frame, drains what that posts, then forces an
    // immediate repaint of the frame and all its children, so a capture taken next shows the
    // screen as it stands.
    void Show(unsigned screen) {
        frame_.ShowScreen(screen);
        frame_.Drain(screens_);
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpThreadMessages();
    }

private:
    // Declared before screens_, which is built from it.
    SetupFrameLayout layout_;
    CSetupScreens screens_;
    CFakeSetupManager manager_;
    CFakeSetupFrame frame_;
    HWND window_ = nullptr;
};

// Every visible control of the screen lies inside the client area the layout gives, holds its
// whole text, and overlaps neither another control nor the picture.
void ExpectTidyLayout(CScreenView& view, const SetupFrameLayout& layout) {
    const SIZE client = ScreenClientSize(layout);
    std::vector<RECT> placed;
    const RECT image = view.ImageRect();
    // Screens without a picture give an empty rectangle and skip the picture's checks.
    if (!IsRectEmpty(&image)) {
        EXPECT_LE(image.right, client.cx);
        EXPECT_LE(image.bottom, client.cy);
        placed.push_back(image);
    }
    for (HWND child = GetWindow(view.Hwnd(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT rect;
        GetWindowRect(child, &rect);
        // Turns the child's screen coordinates into the view's client coordinates, the ones the
        // client size and the picture rectangle use.
        MapWindowPoints(nullptr, view.Hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        const std::wstring text = WindowText(child);
        // Names each failure by control id and text, so a failing language points at the control.
        SCOPED_TRACE(testing::Message() << "control " << GetDlgCtrlID(child) << " \"" << testing::PrintToString(text)
                                        << "\"");
        EXPECT_GE(rect.left, 0);
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.right, client.cx);
        EXPECT_LE(rect.bottom, client.cy);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        const std::wstring kind = ClassOf(child);
        if (kind == L"Static" && !text.empty()) {
            const SIZE extent = TextExtent(child, text, width, true);
            // A word wider than the static makes the wrapped extent wider than the control.
            EXPECT_LE(extent.cx, width) << "a word runs past the edge";
            EXPECT_LE(extent.cy, height) << "lines cut off at the bottom";
        } else if (kind == L"Button") {
            const SIZE extent = TextExtent(child, text, width, false);
            // Keeps 8 pixels between the caption and the button's width for the button's border
            // and margin.
            EXPECT_LE(extent.cx + 8, width) << "caption wider than its button";
            EXPECT_LE(extent.cy, height);
        }
        for (const RECT& other : placed) {
            RECT overlap;
            // IntersectRect returns false for rectangles that only touch, so controls may share an
            // edge.
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &other))
                << "overlaps (" << other.left << "," << other.top << ")-(" << other.right << "," << other.bottom << ")";
        }
        placed.push_back(rect);
    }
}

// A language id and the file tag for its screenshots; a null tag means the screens are measured
// but not photographed.
struct LanguageCase {
    LANGID id;
    const wchar_t* tag;
};

// File name endings for the screenshots, indexed by screen number.
const wchar_t* const kScreenNames[] = {
    L"00_init",         L"01_dual_activation", L"02_quillbay_running", L"03_reg_confirm",  L"04_reg_complete",
    L"05_user_confirm", L"06_end",             L"07_refresh_confirm",  L"08_refresh",      L"09_no_music",
    L"10_artwork",      L"11_unreg_confirm",   L"12_unreg_complete",   L"13_cancel",       L"14_error",
};

// What the refresh screen's picture lacks, or empty when it shows the bar filled to its position
// (97 of every 100 steps) and the Cancel button: a bar pixel short of the position has the fill
// colour of the bar's start, which differs from the background below the bar, and the one at the
// bar's end has not; the button's face differs from the background beside it.
std::string MissingFromRefreshPicture(const CWindowCapture& capture, HWND window, HWND bar, HWND cancel) {
    RECT barRect;
    GetWindowRect(bar, &barRect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&barRect), 2);
    const int middle = (barRect.top + barRect.bottom) / 2;
    // The position over the range, 77776 of 80000, scaled to the bar's width: for a bar 200 pixels
    // wide, 200 * 77776 / 80000 is 194.44, so the fill ends 194 pixels in. The 64-bit product
    // keeps wide bars from overflowing.
    const int filledTo = barRect.left + static_cast<int>((barRect.right - barRect.left) * 77776LL / 80000);
    const uint32_t fill = capture.Pixel(barRect.left + 4, middle);
    // Compares a pixel 4 inside the bar's start with one 4 below the bar.
    if (fill == capture.Pixel(barRect.left + 4, barRect.bottom + 4)) return "the bar shows no fill";
    // Six pixels short of the computed end, so rounding or the bar's border does not land the
    // sample outside the fill.
    if (fill != capture.Pixel(filledTo - 6, middle)) return "the bar is not filled to its position";
    // Three pixels inside the right end: for the 200-pixel bar that is 197 pixels in, past the
    // fill's end at 194.
    if (fill == capture.Pixel(barRect.right - 3, middle)) return "the bar is filled past its position";
    RECT button;
    GetWindowRect(cancel, &button);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
    // A pixel 4 inside the button's corner against one 4 to its left: equal colours mean no button
    // face was drawn.
    if (capture.Pixel(button.left + 4, button.top + 4) == capture.Pixel(button.left - 4, button.top + 4)) {
        return "no Cancel button";
    }
    return std::string();
}

}  // namespace

// Creates every screen under a hidden popup parent with the default layout, without the ScreenSet
// frame, to check what each screen reports on creation.
TEST(ScreenWindowsTest, EveryScreenRegistersTheControlsTheFrameKeeps) {
    CFakeSetupFrame frame;
    SetupFrameLayout layout;
    CSetupScreens screens(layout);
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    std::vector<std::unique_ptr<CUiWnd>> views;
    for (unsigned screen = 0; screen < SetupScreen::kCount; ++screen) {
        views.push_back(screens.CreateScreen(screen, parent, SetupScreen::kFirstPaneId + screen, frame));
        ASSERT_TRUE(views.back()) << "screen " << screen;
        EXPECT_EQ(GetDlgCtrlID(views.back()->Hwnd()), static_cast<int>(SetupScreen::kFirstPaneId + screen));
        EXPECT_FALSE(IsWindowVisible(views.back()->Hwnd())) << "screens start hidden";
    }
    // An index one past the last screen gives no screen.
    EXPECT_EQ(screens.CreateScreen(SetupScreen::kCount, parent, 0, frame), nullptr);

    // Each screen posts one message on creation, in creation order, so queue entry n belongs to
    // screen n.
    ASSERT_EQ(frame.Queue().size(), static_cast<size_t>(SetupScreen::kCount));
    for (unsigned screen = 0; screen < SetupScreen::kCount; ++screen) {
        SCOPED_TRACE(screen);
        const auto* message = dynamic_cast<const CUIMessage*>(frame.Queue()[screen].get());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->screen, screen);
        EXPECT_EQ(message->event, SetupEvent::kControlsRegistered);
        EXPECT_EQ(message->error, 0);
        // Only these four screens hand the frame a first control to keep, and only the refresh
        // screen a second one.
        const bool keepsFirst = screen == SetupScreen::kRegConfirm || screen == SetupScreen::kUserConfirm ||
                                screen == SetupScreen::kRefreshProcessing || screen == SetupScreen::kError;
        EXPECT_EQ(message->control1 != nullptr, keepsFirst);
        EXPECT_EQ(message->control2 != nullptr, screen == SetupScreen::kRefreshProcessing);
    }
    const auto* refresh = dynamic_cast<const CUIMessage*>(frame.Queue()[SetupScreen::kRefreshProcessing].get());
    // The refresh screen's first kept control is its progress bar, the one the frame moves.
    EXPECT_EQ(ClassOf(refresh->control1->Hwnd()), PROGRESS_CLASSW);
    // The screen objects are released before their parent window is destroyed.
    views.clear();
    DestroyWindow(parent);
}

TEST(ScreenWindowsTest, ButtonsAndVisibilityBecomeEventsOfTheirScreen) {
    ScreenSet set(0x0409);
    ASSERT_TRUE(set.Created());
    // Drops the creation messages so each screen's queue below holds only its own events.
    set.Frame().ClearQueue();
    using namespace SetupEvent;
    // The events each screen's buttons post, in left-to-right order; the init screen has no
    // button.
    const std::map<unsigned, std::vector<int>> buttons = {
        {SetupScreen::kInit, {}},
        {SetupScreen::kDualActivation, {kOk}},
        {SetupScreen::kQuillbayRunning, {kOk}},
        {SetupScreen::kRegConfirm, {kOk, SetupEvent::kCancel}},
        {SetupScreen::kRegComplete, {kOk}},
        {SetupScreen::kUserConfirm, {kOk, SetupEvent::kCancel}},
        {SetupScreen::kEnd, {kOk}},
        {SetupScreen::kRefreshConfirm, {kYes, kNo}},
        {SetupScreen::kRefreshProcessing, {SetupEvent::kCancel}},
        {SetupScreen::kRefreshNoMusic, {kOk}},
        {SetupScreen::kArtworkConfirm, {kYes, kNo}},
        {SetupScreen::kUnregConfirm, {kRefresh, kDeregister, SetupEvent::kCancel}},
        {SetupScreen::kUnregComplete, {kOk}},
        {SetupScreen::kCancel, {kOk}},
        {SetupScreen::kError, {kOk}},
    };
    for (const auto& [screen, events] : buttons) {
        SCOPED_TRACE(screen);
        HWND view = set.View(screen).Hwnd();
        // Hides the view first and then clears the queue, so a screen that was showing does not
        // leave its hide event in the queue.
        ShowWindow(view, SW_HIDE);
        set.Frame().ClearQueue();
        // One show and one hide give the kShown and kHidden events expected first.
        ShowWindow(view, SW_SHOW);
        ShowWindow(view, SW_HIDE);
        std::vector<int> posted;
        // Left to right, as the buttons stand.
        int lastLeft = -1;
        // Buttons take up to three consecutive ids starting at 1011; the first missing id ends the
        // row. A lastLeft of -1 lets the first button stand at any left edge from 0.
        for (int slot = 0; slot < 3; ++slot) {
            HWND button = GetDlgItem(view, 1011 + slot);
            if (button == nullptr) break;
            RECT rect;
            GetWindowRect(button, &rect);
            EXPECT_GT(rect.left, lastLeft);
            lastLeft = rect.left;
            SendClick(button);
        }
        for (const auto& record : set.Frame().Queue()) {
            const auto* message = dynamic_cast<const CUIMessage*>(record.get());
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->screen, screen);
            // Clicks carry no control; only the registration messages do.
            EXPECT_EQ(message->control1, nullptr);
            EXPECT_EQ(message->error, 0);
            posted.push_back(message->event);
        }
        std::vector<int> expected = {kShown, kHidden};
        expected.insert(expected.end(), events.begin(), events.end());
        EXPECT_EQ(posted, expected);
        set.Frame().ClearQueue();
    }
}

TEST(ScreenWindowsTest, EveryScreenShowsItsWholeTextInEveryLanguage) {
    // Photographed in English, Japanese and German (the longest texts); the others are measured.
    const LanguageCase languages[] = {
        {0x0409, L"en"},   {0x0411, L"ja"},   {0x0407, L"de"},   {0x0404, nullptr},
        {0x040C, nullptr}, {0x0410, nullptr}, {0x0412, nullptr}, {0x0416, nullptr},
        {0x0419, nullptr}, {0x0804, nullptr}, {0x0816, nullptr}, {0x0C0A, nullptr},
    };
    // Each language gets a fresh ScreenSet, so its texts are loaded in that language and its frame
    // has that language's size.
    for (const LanguageCase& language : languages) {
        SCOPED_TRACE(testing::Message() << "language " << std::hex << language.id);
        ScreenSet set(language.id);
        ASSERT_TRUE(set.Created());
        // Works off the creation messages first, so the frame state's kept controls are set before
        // they are used below.
        set.Frame().Drain(set.Screens());
        SetupFrameState& state = set.Frame().State();
        // What the frame puts on screen before it shows these screens.
        ASSERT_NE(state.modelText, nullptr);
        // Appends a long model name to the label the screen gave, as the frame does when a player
        // arrives.
        state.modelText->SetText(state.modelText->GetText() + L"TORNELLE NW-A306 (64 GB)");
        ASSERT_NE(state.errorTextControl, nullptr);
        // An access-denied error gives the error screen a real message to lay out.
        state.errorTextControl->SetText(FormatHResultText(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)));
        for (unsigned screen = 0; screen < SetupScreen::kCount; ++screen) {
            SCOPED_TRACE(screen);
            // The user confirmation is reached with ownBrand set, by an OK on the registration
            // question passed through the frame.
            if (screen == SetupScreen::kUserConfirm) {
                state.ownBrand = true;
                set.Frame().SetCurrent(SetupScreen::kRegConfirm);
                set.Frame().OnUIEvent(nullptr, nullptr, SetupScreen::kRegConfirm, SetupEvent::kOk, 0);
            }
            if (screen == SetupScreen::kRefreshProcessing) {
                set.Frame().SetCurrent(SetupScreen::kRefreshProcessing);
                // A list of 40000 songs gives the bar its range of 80000, two steps for each song.
                set.Frame().OnProcEvent(40000, 0, SetupProgress::kKind, SetupProgress::kListReady, nullptr, 0);
                set.Frame().Drain(set.Screens());
                // Far into a long refresh, for the widest counter: five digits on both sides.
                state.songsWritten = 38888;
                state.songsAnalysed = 38887;
                set.Frame().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kTransferred, nullptr, 0);
            }
            // Works off what the events above posted before the screen is shown.
            set.Frame().Drain(set.Screens());
            set.Show(screen);
            ASSERT_EQ(set.Frame().CurrentScreen(), screen);
            ExpectTidyLayout(set.View(screen), set.Layout());
            HWND bar = GetDlgItem(set.View(screen).Hwnd(), IDC_SCREEN_PROGRESS);
            HWND cancel = GetDlgItem(set.View(screen).Hwnd(), IDC_SCREEN_BUTTON1);
            if (screen == SetupScreen::kRefreshProcessing) {
                // Each of the 40000 songs counts twice: 38888 written, 38887 analysed and the one
                // just transferred.
                EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 80000);
                EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 77776);
                EXPECT_TRUE(IsWindowVisible(cancel));
            }
            // Untagged languages are only measured, so the capture and its file are skipped.
            if (language.tag == nullptr) continue;
            CWindowCapture capture;
            ASSERT_TRUE(capture.Capture(set.Window()));
            if (screen == SetupScreen::kRefreshProcessing) {
                // The screen may show the bar and the button a moment after the texts: the
                // picture is taken again for a few seconds at most.
                for (int attempt = 0;
                     attempt < 30 && !MissingFromRefreshPicture(capture, set.Window(), bar, cancel).empty();
                     ++attempt) {
                    Sleep(100);
                    PumpThreadMessages();
                    ASSERT_TRUE(capture.Capture(set.Window()));
                }
                EXPECT_EQ(MissingFromRefreshPicture(capture, set.Window(), bar, cancel), "");
            }
            // For German and the refresh screen the file is named screen_de_08_refresh.
            EXPECT_TRUE(capture.SavePng(ScreenshotPath(std::wstring(L"screen_") + language.tag + L"_" +
                                                       kScreenNames[screen])));
            EXPECT_FALSE(capture.LooksBlank());
        }
    }
}

// A refresh of 40000 songs driven through the fake frame on the test's thread; pictures are taken
// half-way and at the end.
TEST(ScreenWindowsTest, ARefreshOfFortyThousandSongsFillsTheBarOnScreen) {
    ScreenSet set(0x0409);
    ASSERT_TRUE(set.Created());
    set.Frame().Drain(set.Screens());
    set.Frame().SetCurrent(SetupScreen::kRefreshProcessing);
    set.Show(SetupScreen::kRefreshProcessing);
    // The bar is looked up by its raw id 1004; ASSERT_NE stops the test if no such child exists.
    HWND bar = GetDlgItem(set.View(SetupScreen::kRefreshProcessing).Hwnd(), 1004);
    ASSERT_NE(bar, nullptr);
    constexpr int kSongs = 40000;
    set.Frame().OnProcEvent(kSongs, 0, SetupProgress::kKind, SetupProgress::kListReady, nullptr, 0);
    set.Frame().Drain(set.Screens());
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 2 * kSongs);
    // The frame stays hidden while the songs come through: repainting every step under Xvfb
    // would take minutes. It is shown for the pictures.
    ShowWindow(set.Window(), SW_HIDE);
    // Each song posts two events, a mood step with its name and an item done, so the bar moves two
    // steps per song and ends at 80000.
    for (int song = 0; song < kSongs; ++song) {
        set.Frame().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kMoodStepDone, L"song", 0);
        set.Frame().OnProcEvent(0, 0, SetupProgress::kKind, SetupProgress::kItemDone, nullptr, 0);
        set.Frame().Drain(set.Screens());
        // Half-way, at song 20000, the frame is shown and photographed, then hidden again for the
        // remaining songs.
        if (song == kSongs / 2) {
            ShowWindow(set.Window(), SW_SHOWNOACTIVATE);
            set.Show(SetupScreen::kRefreshProcessing);
            CWindowCapture capture;
            ASSERT_TRUE(capture.Capture(set.Window()));
            EXPECT_TRUE(capture.SavePng(ScreenshotPath(L"refresh_40000_half")));
            ShowWindow(set.Window(), SW_HIDE);
        }
    }
    ShowWindow(set.Window(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 2 * kSongs);
    // The last step of the refresh moves the frame on to the end screen.
    EXPECT_EQ(set.Frame().CurrentScreen(), SetupScreen::kEnd);
    // The finished bar, shown once more for the picture.
    set.Show(SetupScreen::kRefreshProcessing);
    RECT barRect;
    GetWindowRect(bar, &barRect);
    MapWindowPoints(nullptr, set.Window(), reinterpret_cast<POINT*>(&barRect), 2);
    const int middle = (barRect.top + barRect.bottom) / 2;
    // The bar's end is drawn: its right-most inner pixels carry the bar colour, not the background.
    // On a loaded machine the screen may show the bar's last paint a moment late: the picture is
    // taken again for a few seconds at most.
    CWindowCapture capture;
    // Fifty tries 100 ms apart: at most about five seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        PumpThreadMessages();
        ASSERT_TRUE(capture.Capture(set.Window()));
        // A pixel 4 inside the bar's right end against one 4 outside it; a difference means the
        // end has been painted.
        if (capture.Pixel(barRect.right - 4, middle) != capture.Pixel(barRect.right + 4, middle)) break;
        Sleep(100);
    }
    EXPECT_TRUE(capture.SavePng(ScreenshotPath(L"refresh_40000_done")));
    EXPECT_NE(capture.Pixel(barRect.right - 4, middle), capture.Pixel(barRect.right + 4, middle));
    // The end has the same colour as the start, so the whole bar is one fill.
    EXPECT_EQ(capture.Pixel(barRect.right - 4, middle), capture.Pixel(barRect.left + 4, middle));
}

// The end screen's picture is drawn over the white screen through its alpha channel; the test
// reads the blended pixels back from a capture.
TEST(ScreenWindowsTest, PicturesAreBlendedOverTheScreenByTheirAlpha) {
    ScreenSet set(0x0409);
    ASSERT_TRUE(set.Created());
    set.Frame().Drain(set.Screens());
    set.Show(SetupScreen::kEnd);
    const RECT image = set.View(SetupScreen::kEnd).ImageRect();
    ASSERT_FALSE(IsRectEmpty(&image));
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(set.Window()));
    // The screen's origin within the frame's client area.
    POINT origin{0, 0};
    MapWindowPoints(set.View(SetupScreen::kEnd).Hwnd(), set.Window(), &origin, 1);
    // Offsets are from the picture's top left corner, so pixel(0, 0) is its first pixel on the
    // captured frame.
    const auto pixel = [&](int x, int y) { return capture.Pixel(origin.x + image.left + x, origin.y + image.top + y); };
    // A transparent corner shows the white screen; the check mark's circle, drawn in green at
    // 235 of 255, shows a little white through.
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);
    // A point on the check mark's circle, 22 below a row 45 into the picture, 100 across.
    const uint32_t circle = pixel(100, 45 + 22);
    const int red = (circle >> 16) & 0xFF, green = (circle >> 8) & 0xFF, blue = circle & 0xFF;
    // Alpha blending over white: each channel is colour * 235 / 255 plus 255 * 20 / 255. For red,
    // 46 * 235 / 255 is 42 in integer division, plus 20 gives 62. Green gives 147 + 20 = 167 and
    // blue 61 + 20 = 81, each with 6 of tolerance for rounding.
    EXPECT_NEAR(red, 46 * 235 / 255 + 20, 6);
    EXPECT_NEAR(green, 160 * 235 / 255 + 20, 6);
    EXPECT_NEAR(blue, 67 * 235 / 255 + 20, 6);
}
