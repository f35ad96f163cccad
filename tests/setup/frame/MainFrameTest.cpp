// The wizard's frame with placeholder screens and a scripted manager, on the test thread: the
// frame's records are handled by pumping its messages here.
#include "setup/frame/MainFrame.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <algorithm>
#include <set>
#include <thread>

#include "library/util/LeftBehindWork.h"
#include "library/util/ModuleFolder.h"
#include "library/util/ScopedWin.h"
#include "platform/ui/UiStatic.h"
#include "setup/wizard/SetupFrameLayout.h"
#include "tests/setup/frame/FakeSetupManager.h"
#include "tests/setup/frame/RecordingScreens.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

// Upper bound for every PumpUntil wait: 30 seconds.
constexpr DWORD kWaitMs = 30000;

bool PumpUntil(const std::function<bool()>& condition) { return PumpMessagesUntil(condition, kWaitMs); }

// A mutex that another instance would hold, named for the test.
class CHeldMutex {
public:
    // Created already owned, so the name exists for as long as this object keeps the handle open.
    explicit CHeldMutex(const std::wstring& name) : handle_(CreateMutexW(nullptr, TRUE, name.c_str())) {}
    ~CHeldMutex() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }

private:
    HANDLE handle_;
};

bool MutexExists(const std::wstring& name) {
    // The probe handle is closed at once, so probing never keeps a mutex alive by itself.
    HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (probe == nullptr) return false;
    CloseHandle(probe);
    return true;
}

class MainFrameTest : public ::testing::Test {
protected:
    // Mutex names carry the test's name, so one test never sees another's. For example,
    // StartsWaitingOnTheFirstScreenWithARunningManager uses
    // "QbSetupFrameTest.StartsWaitingOnTheFirstScreenWithARunningManager.own" and ".main".
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring test = L"QbSetupFrameTest." + std::wstring(name.begin(), name.end());
        parts_.screens = &screens_;
        parts_.ownMutexName = test + L".own";
        parts_.mainProgramMutexName = test + L".main";
        parts_.stringModulePath = GetModuleFolder() + L"setup_test_strings.dll";
        // The frame owns each manager it makes, but every one shares script_, so answers and the
        // call log stay with the fixture.
        parts_.createManager = [this](ISetupListener&) -> std::unique_ptr<ISetupManager> {
            return std::make_unique<CFakeSetupManager>(script_);
        };
        // Error texts are collected for the assertions instead of being shown.
        parts_.reportError = [this](HWND, const std::wstring& text) { errors_.push_back(text); };
        // The layout is applied to frames created afterwards; tests that loop over sizes set their
        // own before each frame.
        SetFrameLayout(ComputeFrameLayout(0x0409, 96, 96));
    }
    void TearDown() override {
        // A frame not destroyed by the test is destroyed here, and its pending messages are
        // handled before it is deleted.
        if (frame_ && frame_->Hwnd() != nullptr) frame_->DestroyWindow();
        PumpThreadMessages();
        frame_.reset();
    }

    CMainFrame& Start(bool checkMainProgram = true, bool expected = true) {
        // Each call replaces frame_, so a test that calls Start again must have destroyed the
        // previous frame first.
        frame_ = std::make_unique<CMainFrame>(parts_);
        EXPECT_NE(nullptr, frame_->Hwnd());
        EXPECT_EQ(expected, frame_->SetupScreens(checkMainProgram));
        PumpThreadMessages();
        SettleDeviceWork();
        return *frame_;
    }

    // The manager's device calls run on the frame's device worker; their results come back as
    // records.
    void SettleDeviceWork() {
        // Fails after kWaitMs if the worker is still busy.
        EXPECT_TRUE(PumpUntil([this] { return !frame_->IsDeviceWorkPending(); }));
    }

    // The screen whose window is shown, by its placeholder name ("Screen n"); the frame itself
    // stays hidden in most tests.
    std::wstring VisibleScreen() {
        // The texts of all visible screens are concatenated. Two visible screens therefore produce
        // joined text that matches no single name, and no visible screen gives an empty string.
        std::wstring shown;
        for (unsigned n = 0; n < SetupScreen::kCount; ++n) {
            CUiWnd* screen = frame_->Screen(n);
            if (screen != nullptr && (GetWindowLongW(screen->Hwnd(), GWL_STYLE) & WS_VISIBLE) != 0) shown += WindowText(screen->Hwnd());
        }
        return shown;
    }

    void DeviceChange() {
        // Sent synchronously, then queued records are handled and the device worker is allowed to
        // finish, so the effects can be asserted straight away.
        SendMessageW(frame_->Hwnd(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        PumpThreadMessages();
        SettleDeviceWork();
    }

    size_t Count(const std::string& call) const { return std::count(script_.log.begin(), script_.log.end(), call); }

    CMainFrame::Parts parts_;
    CRecordingScreens screens_;
    // script_ is declared before frame_, so frame_ is destroyed first. The manager's destructor
    // can then still write to script_.log.
    FakeManagerScript script_;
    std::vector<std::wstring> errors_;
    std::unique_ptr<CMainFrame> frame_;
};

// Frames here are built directly, without SetupScreens, and checked for their position at 100,100,
// the layout's size and a fixed caption with no sizing, minimizing or maximizing.
TEST_F(MainFrameTest, WindowIsAPlainCaptionedFrameAtOneHundredOneHundred) {
    const SetupFrameLayout sizes[] = {ComputeFrameLayout(0x0411, 96, 96), ComputeFrameLayout(0x0C0A, 120, 120)};
    for (const SetupFrameLayout& layout : sizes) {
        SetFrameLayout(layout);
        CMainFrame frame(parts_);
        ASSERT_NE(nullptr, frame.Hwnd());
        RECT rect{};
        GetWindowRect(frame.Hwnd(), &rect);
        EXPECT_EQ(100, rect.left);
        EXPECT_EQ(100, rect.top);
        EXPECT_EQ(layout.frameWidth, rect.right - rect.left);
        EXPECT_EQ(layout.frameHeight, rect.bottom - rect.top);
        const LONG style = GetWindowLongW(frame.Hwnd(), GWL_STYLE);
        EXPECT_NE(0, style & WS_SYSMENU);
        EXPECT_EQ(0, style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD));
        EXPECT_EQ(L"Halvix Setup ", WindowText(frame.Hwnd()));
        frame.DestroyWindow();
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(MainFrameTest, StartsWaitingOnTheFirstScreenWithARunningManager) {
    Start();
    EXPECT_EQ(L"Screen 0", VisibleScreen());
    EXPECT_TRUE(frame_->IsWaitingForDevice());
    // A running manager is made to run first and then to reset its devices, with nothing else
    // logged.
    EXPECT_EQ((std::vector<std::string>{"Run", "ResetDevices"}), script_.log);
    // While it runs the wizard holds both names: a second wizard and the main program see them.
    EXPECT_TRUE(MutexExists(parts_.ownMutexName));
    EXPECT_TRUE(MutexExists(parts_.mainProgramMutexName));
    EXPECT_TRUE(errors_.empty());
    // The visible screen carries the first pane's id.
    EXPECT_EQ(LONG_PTR(SetupScreen::kFirstPaneId), GetWindowLongPtrW(frame_->Screen(0)->Hwnd(), GWLP_ID));
}

// When blocked, the frame makes no manager, is not waiting and never checks for a device. A
// running wizard wins over a running main program. Passing false for checkMainProgram leaves the
// main program's mutex unprobed.
TEST_F(MainFrameTest, RunningInstancesBlockTheWizardOnScreenOneOrTwo) {
    const struct {
        bool wizardRuns;
        bool mainProgramRuns;
        bool checkMainProgram;
        const wchar_t* screen;
        bool managerMade;
    } cases[] = {
        {true, false, true, L"Screen 1", false},
        // The wizard check comes first.
        {true, true, true, L"Screen 1", false},
        {false, true, true, L"Screen 2", false},
        // Started by the main program itself: its mutex is not probed.
        {false, true, false, L"Screen 0", true},
        {false, false, false, L"Screen 0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wizardRuns << c.mainProgramRuns << c.checkMainProgram);
        script_.log.clear();
        {
            // Held mutexes live only in this block and are released together with the frame before
            // the frame's own mutex is checked.
            std::unique_ptr<CHeldMutex> wizard, mainProgram;
            if (c.wizardRuns) wizard = std::make_unique<CHeldMutex>(parts_.ownMutexName);
            if (c.mainProgramRuns) mainProgram = std::make_unique<CHeldMutex>(parts_.mainProgramMutexName);
            Start(c.checkMainProgram);
            EXPECT_EQ(c.screen, VisibleScreen());
            EXPECT_EQ(c.managerMade, frame_->Manager() != nullptr);
            EXPECT_EQ(c.managerMade, frame_->IsWaitingForDevice());
            // Blocked, the frame reacts to no device change.
            script_.deviceArrives = true;
            DeviceChange();
            // Only a frame with a manager checks for the device after a change.
            EXPECT_EQ(c.managerMade ? 1u : 0u, Count("CheckConnectedDevice"));
            script_.deviceArrives = false;
            frame_->DestroyWindow();
            PumpThreadMessages();
            frame_.reset();
        }
        // With the frame gone, the wizard's own mutex no longer exists.
        EXPECT_FALSE(MutexExists(parts_.ownMutexName));
    }
}

TEST_F(MainFrameTest, ADeviceThatArrivesIsTakenAndLeadsToRegistrationOrDeregistration) {
    Start();
    DeviceChange();
    EXPECT_EQ(L"Screen 0", VisibleScreen()) << "no player yet: the wizard keeps waiting";
    EXPECT_TRUE(frame_->IsWaitingForDevice());
    EXPECT_EQ(0u, Count("TakeDevice"));

    CUiStatic modelLine;
    // The line is a child of screen 3, and the frame writes the "Model:" text into it.
    ASSERT_TRUE(modelLine.Create(L"", WS_CHILD, RECT{0, 0, 200, 20}, frame_->Screen(3)->Hwnd()));
    frame_->State().modelText = &modelLine;
    // The name is the player's: format characters in it are shown, never interpreted.
    script_.deviceArrives = true;
    script_.modelName = L"Player %s %n %d";
    DeviceChange();
    EXPECT_EQ(L"Screen 3", VisibleScreen());
    EXPECT_EQ(1u, Count("TakeDevice"));
    EXPECT_FALSE(frame_->IsWaitingForDevice());
    EXPECT_TRUE(frame_->IsDeviceTaken());
    EXPECT_EQ(L"Model: Player %s %n %d", modelLine.GetText());
    EXPECT_EQ(L"Player %s %n %d", frame_->State().modelName);

    // Taken and still connected: later changes do nothing.
    DeviceChange();
    EXPECT_EQ(L"Screen 3", VisibleScreen());
    // Two checks in all, both made before the device was taken, so the later change adds none.
    EXPECT_EQ(1u, Count("CheckConnectedDevice") - 1);
    EXPECT_EQ(1u, Count("TakeDevice"));
}

TEST_F(MainFrameTest, ARegisteredDeviceLeadsToTheDeregisterOrRefreshScreen) {
    Start();
    script_.deviceArrives = true;
    script_.registered = true;
    DeviceChange();
    // A device that reports itself registered goes to screen 11, and the state records it.
    EXPECT_EQ(L"Screen 11", VisibleScreen());
    EXPECT_TRUE(frame_->State().registered);
}

// Runs once on screen 3 and once on screen 8. The log is cleared just before the unplug, so only
// the unplug's calls are compared; only on screen 8 are the refresh stopped and the cache deleted,
// and both happen after the connection check.
TEST_F(MainFrameTest, UnpluggingTheTakenDeviceAbortsAndStopsARefreshFirst) {
    for (unsigned screen : {3u, 8u}) {
        SCOPED_TRACE(screen);
        script_.log.clear();
        Start();
        script_.deviceArrives = true;
        script_.stillConnected = true;
        DeviceChange();
        frame_->ShowScreen(screen);
        script_.stillConnected = false;
        script_.log.clear();
        DeviceChange();
        EXPECT_EQ(L"Screen 13", VisibleScreen());
        const std::vector<std::string> expected =
            screen == 8 ? std::vector<std::string>{"IsDeviceConnected", "StopRefresh", "DeleteCacheFiles"}
                        : std::vector<std::string>{"IsDeviceConnected"};
        EXPECT_EQ(expected, script_.log);
        frame_->DestroyWindow();
        PumpThreadMessages();
        frame_.reset();
    }
}

TEST_F(MainFrameTest, OnlyTheDevNodesChangedEventCountsAsADeviceChange) {
    Start();
    // Arrival, removal, configuration change and a zero event all leave the manager unasked.
    const WPARAM ignored[] = {DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, DBT_CONFIGCHANGED, 0};
    for (WPARAM event : ignored) SendMessageW(frame_->Hwnd(), WM_DEVICECHANGE, event, 0);
    PumpThreadMessages();
    EXPECT_EQ(0u, Count("CheckConnectedDevice"));
    DeviceChange();
    EXPECT_EQ(1u, Count("CheckConnectedDevice"));
}

// Four threads each post 250 records carrying values t*250+i, so every value is unique and
// value/250 names its thread. For example, 637 comes from thread 2 as its 137th record. The checks
// require each record to be handled once, with its own text, and in rising order within each
// thread.
TEST_F(MainFrameTest, RecordsFromManyThreadsAreEachHandledOnceInTheirThreadsOrder) {
    Start();
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::wstring text = L"song " + std::to_wstring(t * kEach + i);
                frame_->OnProcEvent(t * kEach + i, 0, 3, 6, text.c_str(), 0);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(PumpUntil([&] { return screens_.progress.size() == size_t(kThreads * kEach); }));
    std::set<int> seen;
    // -1 lies below every value, so each thread's first record passes the order check.
    int last[kThreads] = {-1, -1, -1, -1};
    for (const auto& record : screens_.progress) {
        EXPECT_TRUE(seen.insert(record.value).second);
        EXPECT_EQ(L"song " + std::to_wstring(record.value), record.text);
        const int thread = record.value / kEach;
        EXPECT_LT(last[thread], record.value);
        last[thread] = record.value;
    }
    // A notification without a record finds the queue empty and does nothing.
    frame_->OnQueuedMessage();
    EXPECT_EQ(size_t(kThreads * kEach), screens_.progress.size());

    // One UI event and one progress record with a null text; the null arrives as an empty text.
    frame_->OnUIEvent(nullptr, nullptr, 4, 4, 1);
    frame_->OnProcEvent(1, 2, 3, 0, nullptr, 0);
    PumpThreadMessages();
    ASSERT_EQ(1u, screens_.events.size());
    EXPECT_EQ(4u, screens_.events[0].screen);
    EXPECT_EQ(1, screens_.events[0].error);
    EXPECT_TRUE(screens_.progress.back().text.empty());
}

// The window's end stops the manager; the program's exit, with no work left behind, then deletes
// it with the frame, and only then lets the wizard's mutex go: the manager's end deletes work files
// in the data folder the main program shares.
TEST_F(MainFrameTest, ClosingStopsTheRefreshAndDeletesTheCacheBeforeTheManagerGoes) {
    // The hook records whether the wizard's mutex still exists at the moment the manager is
    // destroyed.
    Start();
    bool mutexAtManagersEnd = false;
    script_.whenDestroyed = [&] { mutexAtManagersEnd = MutexExists(parts_.ownMutexName); };
    // Queued, never handled: the frame is gone before its notification arrives.
    frame_->OnProcEvent(7, 0, 3, 1, nullptr, 0);
    script_.log.clear();
    frame_->DestroyWindow();
    PumpThreadMessages();
    // The window's end stops the manager but does not delete it; no "destroyed" entry is logged
    // yet.
    EXPECT_EQ((std::vector<std::string>{"DetachListener", "StopRefresh", "DeleteCacheFiles", "StopAll"}), script_.log);
    EXPECT_TRUE(screens_.progress.empty());
    for (unsigned n = 0; n < SetupScreen::kCount; ++n) EXPECT_EQ(nullptr, frame_->Screen(n)->Hwnd());

    // EndAtExit deletes the manager only when no work is left behind.
    ASSERT_FALSE(CLeftBehindWork::IsAnyLeft());
    // false means the frame was not kept: it and the manager are deleted here.
    EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
    EXPECT_EQ((std::vector<std::string>{"DetachListener", "StopRefresh", "DeleteCacheFiles", "StopAll", "destroyed"}),
              script_.log);
    EXPECT_TRUE(mutexAtManagersEnd) << "the main program could start before the manager's end";
    EXPECT_FALSE(MutexExists(parts_.ownMutexName));
}

// A manager whose stop hangs (a stage stuck in an outside component's call) does not hold the
// window's end: the frame cuts the manager's reports, waits a bounded time and goes, leaving the
// stop to the record of work left behind. The exit then keeps the manager, which that stop still
// uses; an exit after the stop has returned deletes it. The bound here only catches a frame that
// waited for the stop.
TEST_F(MainFrameTest, ClosingLeavesAManagerWhoseStopHangsToTheRecordAndTheExitKeepsIt) {
    // Manual-reset events, both unset at first. StopAll blocks on release for up to a minute.
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle destroyed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    script_.stopAllRelease = release.Get();
    script_.destroyed = destroyed.Get();
    Start();
    script_.log.clear();
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
    const DWORD start = GetTickCount();
    frame_->DestroyWindow();
    // Well under StopAll's one-minute wait, so only a frame that waited for the stop fails.
    EXPECT_LT(GetTickCount() - start, 15000u);
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the stop under way is not in the record";
    // Kept as a raw pointer because a kept frame stays alive after EndAtExit, and the test hands
    // it back later.
    CMainFrame* const frame = frame_.get();
    const bool kept = CMainFrame::EndAtExit(std::move(frame_));
    EXPECT_TRUE(kept);

    SetEvent(release.Get());
    ASSERT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) << "the stop never left the record";
    // The stop finishing does not delete the manager; deletion waits for the second EndAtExit.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(destroyed.Get(), 0)) << "the manager went with its stop";
    EXPECT_EQ((std::vector<std::string>{"DetachListener", "StopRefresh", "DeleteCacheFiles", "StopAll"}), script_.log);
    // The pointer is handed back only if the frame was kept; otherwise it was already deleted.
    if (kept) {
        EXPECT_FALSE(CMainFrame::EndAtExit(std::unique_ptr<CMainFrame>(frame)));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(destroyed.Get(), 0));
}

// Three start-up failures in sequence. SetUp is run again to restore parts_, but it resets neither
// script_ nor errors_, so those are changed or cleared by hand.
TEST_F(MainFrameTest, StartUpFailuresAreReportedWithTheirOwnTexts) {
    parts_.stringModulePath = GetModuleFolder() + L"no_such_module.dll";
    // SetupScreens is expected to fail when the string module cannot be loaded.
    Start(true, false);
    EXPECT_EQ(std::vector<std::wstring>{L"ResourceDLL load error."}, errors_);
    frame_->DestroyWindow();
    frame_.reset();
    errors_.clear();

    SetUp();
    // A factory that returns no manager leaves the frame on screen 0 and not waiting.
    parts_.createManager = [](ISetupListener&) { return std::unique_ptr<ISetupManager>(); };
    Start();
    EXPECT_EQ(std::vector<std::wstring>{L"CSetupCommonManager create failed"}, errors_);
    EXPECT_EQ(L"Screen 0", VisibleScreen());
    EXPECT_FALSE(frame_->IsWaitingForDevice());
    frame_->DestroyWindow();
    frame_.reset();
    errors_.clear();

    SetUp();
    script_.runResult = E_FAIL;
    script_.log.clear();
    Start();
    EXPECT_EQ(std::vector<std::wstring>{L"CSetupCommonManager run failed."}, errors_);
    EXPECT_FALSE(frame_->IsWaitingForDevice());
    script_.deviceArrives = true;
    DeviceChange();
    EXPECT_EQ(L"Screen 0", VisibleScreen());
    // After a failed Run the frame neither resets devices nor checks for one on a device change.
    EXPECT_EQ(std::vector<std::string>{"Run"}, script_.log);
}

TEST_F(MainFrameTest, ShowScreenSwapsPaneIdsAndRestoresTheForegroundLockTimeout) {
    Start();
    DWORD original = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &original, 0));
    const DWORD users = 123456;
    // A value that differs from the system's, so the test can show ShowScreen leaves the setting
    // as it found it.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(UINT_PTR(users)), 0);

    // The shown screen takes kFirstPaneId, and the screen it replaces takes the id it had. For
    // example, showing 7 gives screen 7 kFirstPaneId and screen 0 kFirstPaneId+7.
    EXPECT_EQ(frame_->Screen(7), frame_->ShowScreen(7));
    EXPECT_EQ(L"Screen 7", VisibleScreen());
    EXPECT_EQ(LONG_PTR(SetupScreen::kFirstPaneId), GetWindowLongPtrW(frame_->Screen(7)->Hwnd(), GWLP_ID));
    EXPECT_EQ(LONG_PTR(SetupScreen::kFirstPaneId + 7), GetWindowLongPtrW(frame_->Screen(0)->Hwnd(), GWLP_ID));
    // The same screen again changes nothing.
    EXPECT_EQ(frame_->Screen(7), frame_->ShowScreen(7));
    EXPECT_EQ(LONG_PTR(SetupScreen::kFirstPaneId), GetWindowLongPtrW(frame_->Screen(7)->Hwnd(), GWLP_ID));
    // An index out of range returns null and keeps screen 7 current.
    EXPECT_EQ(nullptr, frame_->ShowScreen(SetupScreen::kCount));
    EXPECT_EQ(7u, frame_->CurrentScreen());

    DWORD after = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &after, 0);
    EXPECT_EQ(users, after);
    // The system's original value is put back whether or not the checks passed.
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(UINT_PTR(original)), 0);
}

// For each layout, the frame is shown and captured, checked not to be blank, saved under the
// layout's name, and checked that screen 0 fills its client area.
TEST_F(MainFrameTest, ScreenshotsOfTheFrameAtEachSize) {
    const struct {
        const wchar_t* name;
        SetupFrameLayout layout;
    } sizes[] = {
        {L"setup_frame_500x300", ComputeFrameLayout(0x0409, 96, 96)},
        {L"setup_frame_460x285", ComputeFrameLayout(0x0809, 96, 96)},
        {L"setup_frame_440x260", ComputeFrameLayout(0x0411, 96, 96)},
        {L"setup_frame_575x356_120dpi", ComputeFrameLayout(0x0C0A, 120, 120)},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        SetFrameLayout(size.layout);
        Start();
        // Frames stay hidden in the other tests, so this one is shown and painted before the
        // capture.
        ShowWindow(frame_->Hwnd(), SW_SHOW);
        UpdateWindow(frame_->Hwnd());
        PumpThreadMessages();
        CWindowCapture capture;
        ASSERT_TRUE(capture.Capture(frame_->Hwnd()));
        EXPECT_FALSE(capture.LooksBlank());
        EXPECT_TRUE(capture.SavePng(ScreenshotPath(size.name)));
        RECT client{};
        GetClientRect(frame_->Hwnd(), &client);
        RECT screen{};
        GetWindowRect(frame_->Screen(0)->Hwnd(), &screen);
        EXPECT_EQ(client.right, screen.right - screen.left) << "the screen fills the client area";
        EXPECT_EQ(client.bottom, screen.bottom - screen.top);
        frame_->DestroyWindow();
        PumpThreadMessages();
        frame_.reset();
    }
}

}  // namespace
