// The whole wizard (its frame and own screens, the setup manager, the simulated MTP player) with a
// player that holds a call as a real driver does: one call at a time, the others waiting behind
// it. The window's thread answers every round trip within a second while the player holds the
// start's look at the players, the check at a device change or the registration's write; the
// screen the player's answer leads to follows once it comes, and closing the window during a
// hold ends it within the exit's bound, leaving the held call to the record of work left behind.
// While that record holds anything, the exit keeps the frame and the manager.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>

#include "library/media/decode/ITranscode2.h"
#include "library/util/FileSystem.h"
#include "library/util/LeftBehindWork.h"
#include "setup/frame/MainFrame.h"
#include "setup/manager/SetupCommonManager.h"
#include "setup/screens/ScreenResources.h"
#include "setup/screens/SetupScreens.h"
#include "setup/wizard/SetupMessages.h"
#include "tests/decode/DecodeTestSupport.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/setup/manager/ClickThroughToRefresh.h"
#include "tests/setup/manager/ObservedSetupManager.h"
#include "tests/setup/manager/SetupStandinsTest.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"
#include "tests/util/WindowProbe.h"

namespace {

constexpr DWORD kWaitMs = 120000;
// Each round trip to the window is answered within this while the player holds a call.
constexpr UINT kAnswerMs = 1000;
// How long the player holds the call: well past a round trip's limit.
constexpr DWORD kHoldMs = 8000;
// The window's end waits 3 s for a held device call and 3.5 s for the manager; three times the
// wizard's 5 s catches a wait for the held call itself on a loaded, emulated machine.
constexpr UINT kExitCatchMs = 15000;
// The window's end answers sent messages while it waits; a round trip within three times the
// 2 s a Cancel may take shows it never waits without answering.
constexpr UINT kCloseAnswerMs = 6000;
// The song a refresh takes from the player and writes back.
const wchar_t kSongOnPlayer[] = L"MUSIC\\Album\\song.mp3";
const wchar_t kArrivingPlayer[] = L"\\\\?\\usb#vid_hold&pid_0001#arriving";
const wchar_t kPresentPlayer[] = L"\\\\?\\usb#vid_hold&pid_0002#present";

bool PumpUntil(const std::function<bool()>& condition) { return PumpMessagesUntil(condition, kWaitMs); }

// The wizard's own screens, with hooks that see each refresh record, and the answer to the look
// for songs that starts a refresh, before they do.
class CHookedScreens : public CSetupScreens {
public:
    void OnProgress(ISetupFrame& frame, const CPROCMessage& message) override {
        if (beforeProgress) beforeProgress(message);
        CSetupScreens::OnProgress(frame, message);
    }
    void OnSongsLooked(ISetupFrame& frame, unsigned screen, bool songsPresent) override {
        if (beforeSongsLooked) beforeSongsLooked();
        CSetupScreens::OnSongsLooked(frame, screen, songsPresent);
    }

    std::function<void(const CPROCMessage&)> beforeProgress;
    std::function<void()> beforeSongsLooked;
};

class SetupHeldPlayerTest : public SetupStandinsTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_EQ(S_OK, CreateTranscodeSingleModeEvent());
        SetEnvironmentVariableW(L"QB_CDDB_STANDIN", L"nomatch");
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", L"mood=1");
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        SetThreadUILanguage(0x0409);
        std::string capability;
        ASSERT_TRUE(ReadWholeFile(L"Z:" QB_SETUP_TEST_CAPABILITY, &capability));
        capability_ = capability;
        standin_.StallHoldsPlayer(true);

        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring test = L"QbSetupHeldPlayerTest." + std::wstring(name.begin(), name.end());
        dataFolder_ = data_.Path() + L"\\";
        parts_.screens = &screens_;
        parts_.ownMutexName = test + L".own";
        parts_.mainProgramMutexName = test + L".main";
        deleted_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_NE(nullptr, deleted_.Get());
        parts_.createManager = [this](ISetupListener& listener) -> std::unique_ptr<ISetupManager> {
            return std::make_unique<CObservedSetupManager>(&listener, dataFolder_, deleted_.Get());
        };
        parts_.reportError = [](HWND, const std::wstring& text) {
            ADD_FAILURE() << std::string(text.begin(), text.end());
        };
        frame_ = std::make_unique<CMainFrame>(parts_);
        ASSERT_NE(nullptr, frame_->Hwnd());
    }

    void TearDown() override {
        if (frame_ && frame_->Hwnd() != nullptr) frame_->DestroyWindow();
        PumpThreadMessages();
        // A held call left behind returns into the frame and its manager: as at the program's
        // exit, they go only after it.
        if (PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) {
            frame_.reset();
        } else {
            ADD_FAILURE() << "work the window's end left behind never returned";
            frame_.release();
        }
        CloseTranscodeSingleModeEvent();
        MtpControllerTest::TearDown();
    }

    // A player with the capability document and, when given, a song for a refresh.
    void Plug(const wchar_t* id, const std::string& song = std::string()) {
        players_.push_back(std::make_unique<CScratchFolder>());
        players_.back()->WriteFile(L"capability_00.xml", capability_);
        if (!song.empty()) players_.back()->WriteFile(kSongOnPlayer, song);
        ASSERT_EQ(S_OK, standin_.Attach(id, L"Held player", players_.back()->Path()));
    }

    // The start: the frame's screens, the manager, the look at the players present now.
    void StartWizard() {
        ASSERT_TRUE(frame_->SetupScreens(false));
        ShowWindow(frame_->Hwnd(), SW_SHOWNOACTIVATE);
        ASSERT_TRUE(PumpUntil([this] { return !frame_->IsDeviceWorkPending(); }));
    }

    // Holds the player's next folder listing.
    void HoldNextListing(DWORD holdMs) { standin_.Stall(kWpdStallList, 1, holdMs); }

    // A player holding the song arrives, is registered, and its refresh starts with the last
    // click; the refresh screen shows.
    void StartRefreshOfOneSong(const std::string& song) {
        ASSERT_NO_FATAL_FAILURE(StartWizard());
        ASSERT_NO_FATAL_FAILURE(Plug(kArrivingPlayer, song));
        DeviceChange();
        ASSERT_TRUE(PumpUntil([this] { return Shown() != SetupScreen::kInit; }));
        ASSERT_NO_FATAL_FAILURE(ClickThroughToRefresh(*frame_, kWaitMs));
    }

    // The working copies the cache folder holds.
    std::vector<std::wstring> CachedCopies() const {
        std::vector<std::wstring> files;
        EnumFilesRecursive(dataFolder_ + L"HVX_Cache", &files, true);
        return files;
    }

    void DeviceChange() { SendMessageW(frame_->Hwnd(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); }

    unsigned Shown() const { return frame_->CurrentScreen(); }

    HWND Button(unsigned screen, int slot) const {
        return GetDlgItem(frame_->Screen(screen)->Hwnd(), IDC_SCREEN_BUTTON1 + slot);
    }

    void Photograph(const wchar_t* name) {
        // A screen's buttons may come a moment after its texts.
        PumpMessagesUntil([] { return false; }, 1000);
        RedrawWindow(frame_->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpThreadMessages();
        CWindowCapture capture;
        ASSERT_TRUE(capture.Capture(frame_->Hwnd()));
        EXPECT_TRUE(capture.SavePng(ScreenshotPath(name)));
        EXPECT_FALSE(capture.LooksBlank());
    }

    // The player is marked as a car-audio unit, as another program sees it now.
    bool MarkerOnPlayer() {
        controller_.FindDevice();
        std::wstring marker;
        return controller_.FileExists(CDeviceControllerBase::kCarAudioMarkerName, &marker);
    }

    static void ExpectAnsweredThroughout(const ProbedRun& run) {
        EXPECT_EQ(0, run.unanswered) << "the window's thread did not answer; longest round trip " << run.longestMs;
        EXPECT_GT(run.answered, 0);
        EXPECT_GT(run.tookMs, kHoldMs / 2) << "the player let go too early to show a wait";
    }

    std::wstring dataFolder_;
    CScopedHandle deleted_;
    CMainFrame::Parts parts_;
    CHookedScreens screens_;
    std::unique_ptr<CMainFrame> frame_;
};

// A player present at the start holds the look at it: the window shows and answers meanwhile, the
// wizard waits on its first screen, and only a player plugged in later counts as arrived.
TEST_F(SetupHeldPlayerTest, TheWindowAnswersWhileThePlayerHoldsTheStartsLook) {
    Plug(kPresentPlayer);
    const LONG held = standin_.HeldCalls();
    HoldNextListing(kHoldMs);
    const ProbedRun start = RunProbed(frame_->Hwnd(), kAnswerMs, [this] { StartWizard(); });
    ExpectAnsweredThroughout(start);
    EXPECT_GT(standin_.HeldCalls(), held) << "the player held no listing";
    EXPECT_EQ(SetupScreen::kInit, Shown());
    EXPECT_TRUE(frame_->IsWaitingForDevice());

    DeviceChange();
    ASSERT_TRUE(PumpUntil([this] { return !frame_->IsDeviceWorkPending(); }));
    EXPECT_EQ(SetupScreen::kInit, Shown()) << "the player present at the start counted as arrived";
    Plug(kArrivingPlayer);
    DeviceChange();
    ASSERT_TRUE(PumpUntil([this] { return Shown() == SetupScreen::kRegConfirm; }));
}

// The arriving player holds the check of it, then a registration's write, then the look into its
// music folder before a refresh, each past several round trips: the window answers throughout,
// draws its screen, and the screen the answer leads to follows once it comes. A second press
// while the write is held starts no second toggle, which would take the registration off again.
TEST_F(SetupHeldPlayerTest, TheWindowAnswersWhileThePlayerHoldsEachStepBeforeARefresh) {
    StartWizard();
    Plug(kArrivingPlayer);
    HoldNextListing(kHoldMs);
    bool photographed = false;
    const ProbedRun check = RunProbed(frame_->Hwnd(), kAnswerMs, [&] {
        DeviceChange();
        // The first screen, drawn while the player holds the check.
        Photograph(L"setup_held_check");
        photographed = true;
        ASSERT_TRUE(PumpUntil([this] { return Shown() != SetupScreen::kInit; }));
    });
    ExpectAnsweredThroughout(check);
    EXPECT_TRUE(photographed);
    // The player carries the maker's capability document: the caution comes before the write.
    ASSERT_EQ(SetupScreen::kRegConfirm, Shown());
    ASSERT_TRUE(PostClick(Button(SetupScreen::kRegConfirm, 0)));
    ASSERT_TRUE(PumpUntil([this] { return Shown() == SetupScreen::kUserConfirm; }));

    HoldNextListing(kHoldMs);
    const ProbedRun toggle = RunProbed(frame_->Hwnd(), kAnswerMs, [&] {
        ASSERT_TRUE(PostClick(Button(SetupScreen::kUserConfirm, 0)));
        PumpMessagesUntil([] { return false; }, 1000);
        ASSERT_EQ(SetupScreen::kUserConfirm, Shown());
        ASSERT_TRUE(PostClick(Button(SetupScreen::kUserConfirm, 0)));
        ASSERT_TRUE(PumpUntil([this] { return Shown() != SetupScreen::kUserConfirm; }));
    });
    ExpectAnsweredThroughout(toggle);
    EXPECT_EQ(SetupScreen::kRegComplete, Shown());
    ASSERT_TRUE(PumpUntil([this] { return !frame_->IsDeviceWorkPending(); }));
    EXPECT_TRUE(MarkerOnPlayer()) << "a second toggle took the registration off";
    Photograph(L"setup_held_registration_complete");

    ASSERT_TRUE(PostClick(Button(SetupScreen::kRegComplete, 0)));
    ASSERT_TRUE(PumpUntil([this] { return Shown() == SetupScreen::kRefreshConfirm; }));
    ASSERT_TRUE(PostClick(Button(SetupScreen::kRefreshConfirm, 0)));
    ASSERT_TRUE(PumpUntil([this] { return Shown() == SetupScreen::kArtworkConfirm; }));
    HoldNextListing(kHoldMs);
    const ProbedRun look = RunProbed(frame_->Hwnd(), kAnswerMs, [&] {
        ASSERT_TRUE(PostClick(Button(SetupScreen::kArtworkConfirm, 1)));
        ASSERT_TRUE(PumpUntil([this] { return Shown() != SetupScreen::kArtworkConfirm; }));
    });
    ExpectAnsweredThroughout(look);
    // The player holds no music folder.
    EXPECT_EQ(SetupScreen::kRefreshNoMusic, Shown());
}

// The window is closed while the player holds the check of an arriving player, longer than the
// exit waits: the window goes within the exit's bound, answering meanwhile, the held call is in
// the record of work left behind, and its answer, when it comes, shows no screen.
TEST_F(SetupHeldPlayerTest, ClosingWhileThePlayerHoldsTheCheckLeavesItBehind) {
    StartWizard();
    Plug(kArrivingPlayer);
    const LONG held = standin_.HeldCalls();
    HoldNextListing(2 * kHoldMs);
    DeviceChange();
    ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; })) << "the player held no listing";

    const ProbedRun close = RunProbed(frame_->Hwnd(), kCloseAnswerMs, [this] { frame_->DestroyWindow(); });
    EXPECT_EQ(0, close.unanswered) << "the window's thread did not answer; longest round trip " << close.longestMs;
    EXPECT_LT(close.tookMs, kExitCatchMs) << "the window's end waited for the held call";
    EXPECT_FALSE(IsWindow(frame_->Hwnd()));
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the call the player holds is not in the record";

    ASSERT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); }));
    PumpThreadMessages();
    EXPECT_EQ(SetupScreen::kInit, Shown()) << "the answer of a check given up was applied";
}

// What the player holds as the window is closed during the refresh of one song: nothing (the
// refresh has ended), the contents stage's look whether the song is on the player (its worker
// inside the folder's listing), or the write of the analysed song back to the player. The hold
// begins once the refresh's own threads have copied the song, so what the window's end leaves
// behind is the pipeline's work, not the refresh's.
struct HeldAtClose {
    const char* name;
    bool holds;
    WpdStandinStalledCall call;
};

const HeldAtClose kHeldAtClose[] = {
    {"Nothing", false, kWpdStallList},
    {"ContentsWorkersListing", true, kWpdStallList},
    {"WriteBack", true, kWpdStallWrite},
};

class SetupCloseDuringRefreshTest : public SetupHeldPlayerTest, public ::testing::WithParamInterface<HeldAtClose> {};

// The window closes within the exit's bound, answering meanwhile. With work left behind in the
// held call, the exit keeps the frame and the manager (the program then ends its process without
// destroying them): the call returns into a manager that is still there, and only then may an
// exit delete it. With nothing left, the exit deletes the manager at once. Nothing of the refresh
// given up reaches the player.
TEST_P(SetupCloseDuringRefreshTest, TheExitKeepsTheManagerWhileWorkLeftBehindCanReachIt) {
    const HeldAtClose& held = GetParam();
    std::string song;
    ASSERT_TRUE(ReadWholeFile(FixturePath(L"tone-id3-lame.mp3"), &song));
    const LONG heldBefore = standin_.HeldCalls();
    bool armed = false;
    screens_.beforeProgress = [&](const CPROCMessage& message) {
        if (!held.holds || armed || message.subtype != SetupProgress::kMoodStepDone) return;
        armed = true;
        standin_.Stall(held.call, 1, 2 * kHoldMs);
    };
    ASSERT_NO_FATAL_FAILURE(StartRefreshOfOneSong(song));
    if (held.holds) {
        ASSERT_EQ(SetupScreen::kRefreshProcessing, Shown());
        ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > heldBefore; })) << "the player held no call";
    } else {
        ASSERT_TRUE(PumpUntil([this] { return Shown() != SetupScreen::kRefreshProcessing; }));
        ASSERT_EQ(SetupScreen::kEnd, Shown());
    }
    Photograph((L"setup_close_during_refresh_" + std::wstring(held.name, held.name + strlen(held.name))).c_str());

    const ProbedRun close = RunProbed(frame_->Hwnd(), kCloseAnswerMs, [this] { frame_->DestroyWindow(); });
    EXPECT_EQ(0, close.unanswered) << "the window's thread did not answer; longest round trip " << close.longestMs;
    EXPECT_LT(close.tookMs, kExitCatchMs) << "the window's end waited for the held call";
    CMainFrame* const frame = frame_.get();
    const bool kept = CMainFrame::EndAtExit(std::move(frame_));
    EXPECT_EQ(held.holds, kept) << "what the exit kept";
    if (!held.holds) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted_.Get(), 0)) << "a close with nothing left kept the manager";
        return;
    }
    if (kept) frame_.reset(frame);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleted_.Get(), 0)) << "the manager went while the player held the call";

    ASSERT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) << "the held call never returned";
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleted_.Get(), 0)) << "the manager went before the held call returned";
    EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted_.Get(), 0));
    controller_.FindDevice();
    EXPECT_EQ(song, Data(ObjectAt(kSongOnPlayer))) << "the refresh given up wrote the song back";
}

INSTANTIATE_TEST_SUITE_P(Held, SetupCloseDuringRefreshTest, ::testing::ValuesIn(kHeldAtClose),
                         [](const ::testing::TestParamInfo<HeldAtClose>& info) { return std::string(info.param.name); });

// The player holds a call of the refresh's own threads as the refresh ends: the refresh thread's
// listing of the music folder, or the write thread's copy of the song into the cache (the opening
// of its data). The refresh ends as the window closes, or at Cancel.
struct HeldRefreshThread {
    const char* name;
    bool writeThread;
    bool closes;
};

const HeldRefreshThread kHeldRefreshThreads[] = {
    {"ListingAtClose", false, true},
    {"CopyAtClose", true, true},
    {"ListingAtCancel", false, false},
    {"CopyAtCancel", true, false},
};

class SetupRefreshThreadHeldTest : public SetupHeldPlayerTest,
                                   public ::testing::WithParamInterface<HeldRefreshThread> {};

// The window's thread answers throughout, and the stop waits for the held thread only its bound:
// the thread joins the record of work left behind, which keeps the manager at the exit, and leaves
// it once the player lets go. What the thread then gets back from the player (the listed songs, a
// copy in the cache) reaches neither the frame nor the pipeline, and the song on the player stays
// as it was.
TEST_P(SetupRefreshThreadHeldTest, TheHeldThreadIsLeftBehindAndHandsNothingOver) {
    const HeldRefreshThread& held = GetParam();
    std::string song;
    ASSERT_TRUE(ReadWholeFile(FixturePath(L"tone-id3-lame.mp3"), &song));
    const LONG heldBefore = standin_.HeldCalls();
    // Each hold is armed just before its thread starts: the thread's first call of the kind is held.
    if (!held.writeThread) screens_.beforeSongsLooked = [this] { standin_.Stall(kWpdStallList, 1, 2 * kHoldMs); };
    int recordsAfterCancel = 0;
    screens_.beforeProgress = [&](const CPROCMessage& message) {
        if (Shown() == SetupScreen::kCancel) ++recordsAfterCancel;
        if (held.writeThread && message.subtype == SetupProgress::kListReady) standin_.Stall(kWpdStallRead, 1, 2 * kHoldMs);
    };
    ASSERT_NO_FATAL_FAILURE(StartRefreshOfOneSong(song));
    ASSERT_EQ(SetupScreen::kRefreshProcessing, Shown());
    ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > heldBefore; })) << "the player held no call";
    Photograph((L"setup_refresh_thread_held_" + std::wstring(held.name, held.name + strlen(held.name))).c_str());
    auto* manager = static_cast<CSetupCommonManager*>(frame_->Manager());

    const ProbedRun end = RunProbed(frame_->Hwnd(), kCloseAnswerMs, [&] {
        if (held.closes) {
            frame_->DestroyWindow();
            return;
        }
        ASSERT_TRUE(PostClick(Button(SetupScreen::kRefreshProcessing, 0)));
        ASSERT_TRUE(PumpUntil([&] { return Shown() == SetupScreen::kCancel; }));
        ASSERT_TRUE(PumpUntil([&] { return !manager->IsStopping(); }));
    });
    EXPECT_EQ(0, end.unanswered) << "the window's thread did not answer; longest round trip " << end.longestMs;
    EXPECT_LT(end.tookMs, kExitCatchMs) << "the refresh's end waited for the held call";
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the thread the player holds is not in the record";
    CMainFrame* const frame = frame_.get();
    if (held.closes) {
        const bool kept = CMainFrame::EndAtExit(std::move(frame_));
        EXPECT_TRUE(kept) << "the exit let the manager go while the player held the refresh's call";
        if (kept) frame_.reset(frame);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleted_.Get(), 0)) << "the manager went while the player held the call";
    }

    ASSERT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) << "the held call never returned";
    if (!held.closes) {
        // Once the refresh's threads have ended, what they queued as they returned is handled.
        ASSERT_TRUE(PumpUntil([manager] { return manager->Transfer().WaitRefreshThreads(); }));
        PumpThreadMessages();
        EXPECT_EQ(0, recordsAfterCancel) << "the refresh reported after it was stopped";
    }
    EXPECT_TRUE(CachedCopies().empty()) << "a working copy of the refresh given up stayed in the cache";
    if (held.closes) {
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleted_.Get(), 0)) << "the manager went before the held call returned";
        EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted_.Get(), 0));
    }
    controller_.FindDevice();
    EXPECT_EQ(song, Data(ObjectAt(kSongOnPlayer))) << "the refresh given up wrote the song back";
}

INSTANTIATE_TEST_SUITE_P(Held, SetupRefreshThreadHeldTest, ::testing::ValuesIn(kHeldRefreshThreads),
                         [](const ::testing::TestParamInfo<HeldRefreshThread>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
