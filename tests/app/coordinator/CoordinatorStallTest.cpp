// A simulated MTP player that holds a write: the main window's cancel, its device checks and the
// program's exit do not wait for it, the window's thread keeps answering, and the write left behind
// counts for nothing when it returns at last. Every stage real; the window is the tests' recording
// frame.
#include "tests/app/coordinator/RecordingFrame.h"
#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RunDriver.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/ProcessWatch.h"
#include "tests/util/WindowProbe.h"

#include <algorithm>
#include <cstdlib>

#include "library/util/LeftBehindWork.h"
#include "library/util/Settings.h"

namespace {

// The hang catchers: three times the bounds (cancel 2 s, exit 5 s), for a loaded, emulated machine.
constexpr UINT kCancelCatchMs = 6000;
constexpr UINT kExitCatchMs = 15000;
// A Cancel while the player holds a write and, behind it, the check of the next song, waits for
// neither: one and a half times its 2 s bound catches one that waits for them.
constexpr UINT kLeftBehindCancelCatchMs = 3000;
// Long enough to outlast a Cancel and to start the next run behind it.
constexpr DWORD kHoldMs = 6000;
// Outlasts the write's and the check's stop time-outs together.
constexpr DWORD kLongHoldMs = 9000;
constexpr DWORD kWaitMs = 120000;
// A window's thread answers each round trip within this while a device check waits for a player.
constexpr UINT kCheckAnswerMs = 1000;
constexpr DWORD kHeldCheckMs = 8000;

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// The fewest threads the process ran in a few counts back to back: a thread that comes and goes
// meanwhile (Wine's own, a probe's) does not count.
int SteadyThreadCount() {
    int fewest = ThreadCountOf(GetCurrentProcessId());
    for (int sample = 0; sample < 3; ++sample) fewest = std::min(fewest, ThreadCountOf(GetCurrentProcessId()));
    return fewest;
}

class CoordinatorStallTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        capability_ = MusicCapability();
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\");
        driver_->coordinator->SetMainFrame(&frame_);
    }
    void TearDown() override {
        if (driver_) {
            // The write left behind returns into the coordinator: it goes only after that.
            EXPECT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
            driver_->coordinator->Shutdown();
            driver_->coordinator->SetMainFrame(nullptr);
        }
        driver_.reset();
        MtpControllerTest::TearDown();
    }
    void Connect() {
        playerFolder_ = AttachPlayer(L"stall");
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
    }
    // Starts a run of songs whose first write the player holds for `stallMs`, and waits until it
    // holds it.
    std::vector<std::wstring> RunIntoStall(DWORD stallMs) {
        const LONG held = standin_.HeldCalls();
        standin_.Stall(kWpdStallWrite, 1, stallMs);
        std::vector<std::wstring> paths = driver_->Songs(3);
        driver_->Run(paths);
        EXPECT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; }, kWaitMs));
        return paths;
    }
    // Drops the songs as a script does and waits for the run's end.
    void RunToEnd(const std::vector<std::wstring>& paths) {
        const int ends = driver_->events.Count(IAutomationEvents::kEnd);
        driver_->Run(paths);
        ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, ends + 1, kWaitMs));
    }
    // A run whose first write the player holds, holding every other call of its own as a driver
    // does, and a song dropped behind it whose check "is it on the player?" waits for that write.
    void HoldWriteAndCheck(DWORD holdMs) {
        standin_.StallHoldsPlayer(true);
        RunIntoStall(holdMs);
        driver_->Run(driver_->Songs(1));
        // Time for the contents stage to take the song and ask the player.
        PumpUntil([] { return false; }, 500);
    }
    // The songs of the run that are on the player, read through a connection of the test's own.
    std::vector<std::wstring> Landed(const std::vector<std::wstring>& paths) {
        std::vector<std::wstring> landed;
        for (const auto& object : PlayerObjects(L"stall")) {
            for (const std::wstring& path : paths) {
                const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
                const std::wstring& found = object.first;
                if (found.size() > name.size() && found.compare(found.size() - name.size(), name.size(), name) == 0 &&
                    found[found.size() - name.size() - 1] == L'\\') {
                    landed.push_back(found);
                }
            }
        }
        return landed;
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    CRecordingFrame frame_;
    std::unique_ptr<CRunDriver> driver_;
    std::wstring playerFolder_;
};

}  // namespace

// The player holds the run's first write for 10 s; the main window's Cancel comes back at once.
TEST_F(CoordinatorStallTest, CancelDoesNotWaitForAWriteThePlayerHolds) {
    Connect();
    const std::vector<std::wstring> paths = RunIntoStall(10000);

    const ProbedRun cancel =
        RunProbed(frame_.Window(), kCancelCatchMs, [this] { driver_->coordinator->OnCancel(1); });
    EXPECT_LT(cancel.tookMs, kCancelCatchMs);
    EXPECT_GT(cancel.answered, 0);
    EXPECT_EQ(0, cancel.unanswered) << "the window's thread did not answer; longest round trip " << cancel.longestMs;
    EXPECT_FALSE(driver_->coordinator->IsBusy());
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    // When the player lets go, the write left behind stops there: no song of the cancelled run
    // is on the player, and the next run writes again.
    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    EXPECT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    EXPECT_TRUE(Landed(paths).empty()) << testing::PrintToString(Landed(paths));
    const int ends = driver_->events.Count(IAutomationEvents::kEnd);
    const std::vector<std::wstring> next = driver_->Songs(2);
    driver_->Run(next);
    ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, ends + 1, kWaitMs));
    EXPECT_EQ(2u, Landed(next).size());
}

// The exit during a write the player holds for 20 s ends within its bound; the write comes back
// into a coordinator that is still there and finishes nothing.
TEST_F(CoordinatorStallTest, ExitDoesNotWaitForAWriteThePlayerHolds) {
    Connect();
    const std::vector<std::wstring> paths = RunIntoStall(20000);

    const ProbedRun quit = RunProbed(frame_.Window(), kCancelCatchMs, [this] { driver_->coordinator->Shutdown(); });
    EXPECT_LT(quit.tookMs, kExitCatchMs);
    EXPECT_EQ(0, quit.unanswered) << "the window's thread did not answer; longest round trip " << quit.longestMs;
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    EXPECT_TRUE(Landed(paths).empty()) << testing::PrintToString(Landed(paths));
}

// The program frees its window right after the exit, while the write the player holds may still
// be under way: when that write comes back at last, the coordinator no longer reaches the window.
TEST_F(CoordinatorStallTest, AWriteLeftBehindAtTheExitNeverReachesTheWindowAgain) {
    Connect();
    RunIntoStall(3000);
    driver_->coordinator->Shutdown();
    ASSERT_TRUE(CLeftBehindWork::IsAnyLeft());
    const long touched = frame_.Touches();

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    EXPECT_EQ(touched, frame_.Touches()) << testing::PrintToString(frame_.Calls());
}

// The player holds the listing that checks whether a song of the run is on it already: the contents
// stage's worker is inside that call when the program exits. The exit does not wait for the player,
// and the worker is in the record, so that the coordinator (with the controller the worker is in)
// stays until the player has answered; then the worker leaves the record and nothing of the run
// lands.
TEST_F(CoordinatorStallTest, ExitDuringAHeldExistenceCheckLeavesTheContentsWorkerInTheRecord) {
    Connect();
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallList, 1, 10000);
    const std::vector<std::wstring> paths = driver_->Songs(1);
    driver_->Run(paths);
    ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; }, kWaitMs)) << "the player held no listing";

    const ProbedRun quit = RunProbed(frame_.Window(), kExitCatchMs, [this] { driver_->coordinator->Shutdown(); });
    EXPECT_LT(quit.tookMs, kExitCatchMs);
    EXPECT_EQ(0, quit.unanswered) << "the window's thread did not answer; longest round trip " << quit.longestMs;
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the worker inside the held listing is not in the record";

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    EXPECT_TRUE(Landed(paths).empty()) << testing::PrintToString(Landed(paths));
}

namespace {

// A device check that a player holds, and what the check finds once the player lets go.
struct HeldCheck {
    const char* name;
    WpdStandinStalledCall held;
    // The player is unplugged while it holds the write.
    bool unplugged;
    // The check comes after a resume from standby: the player in use is read again.
    bool afterResume;
    int state;
};

class CoordinatorHeldCheckTest : public CoordinatorStallTest, public ::testing::WithParamInterface<HeldCheck> {};

}  // namespace

// The check waits for the player, the window's thread does not: it answers every round trip within
// a second throughout, and learns the check's result once the player lets go. The next run then
// reaches the player.
TEST_P(CoordinatorHeldCheckTest, TheWindowAnswersWhileTheCheckWaitsForThePlayer) {
    const HeldCheck& held = GetParam();
    standin_.StallHoldsPlayer(true);
    std::vector<std::wstring> paths;
    if (held.held == kWpdStallList) {
        // The first device check of the program's start lists the player's folders.
        playerFolder_ = AttachPlayer(L"stall");
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        standin_.Stall(kWpdStallList, 1, kHeldCheckMs);
    } else {
        Connect();
        paths = RunIntoStall(kHeldCheckMs);
        ASSERT_FALSE(HasFailure());
        if (held.unplugged) {
            ASSERT_EQ(S_OK, standin_.Detach(L"stall"));
        }
    }

    const ProbedRun check = RunProbed(frame_.Window(), kCheckAnswerMs,
                                      [&] { RunDeviceCheck(*driver_->coordinator, held.afterResume); });
    EXPECT_EQ(0, check.unanswered) << "the window's thread did not answer; longest round trip " << check.longestMs;
    EXPECT_GT(check.answered, 0);
    EXPECT_GT(check.tookMs, kHeldCheckMs / 2) << "the player let go too early to show a wait";
    EXPECT_EQ(held.state, driver_->coordinator->GetLastDeviceState());

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    if (held.unplugged) {
        AttachPlayer(L"stall");
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
        EXPECT_TRUE(Landed(paths).empty()) << testing::PrintToString(Landed(paths));
    } else if (!paths.empty()) {
        // The player stayed: the held write went on, and its run with it.
        ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, 1, kWaitMs));
        EXPECT_EQ(paths.size(), Landed(paths).size());
    }
    const int ends = driver_->events.Count(IAutomationEvents::kEnd);
    const std::vector<std::wstring> next = driver_->Songs(2);
    driver_->Run(next);
    ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, ends + 1, kWaitMs));
    EXPECT_EQ(2u, Landed(next).size());
}

INSTANTIATE_TEST_SUITE_P(
    Held, CoordinatorHeldCheckTest,
    ::testing::Values(HeldCheck{"UnpluggedDuringAHeldWrite", kWpdStallWrite, true, false, CTransferManager::kStateNoPlayer},
                      HeldCheck{"ResumeDuringAHeldWrite", kWpdStallWrite, false, true, CTransferManager::kStateKept},
                      HeldCheck{"FirstListingHeldAtTheStart", kWpdStallList, false, false, CTransferManager::kStateFound}),
    [](const ::testing::TestParamInfo<HeldCheck>& info) { return std::string(info.param.name); });

// The exit comes while a check waits for an unplugged player's held write: it ends within its
// bound, and the check, given up, touches nothing when the player lets go of it at last.
TEST_F(CoordinatorStallTest, TheExitLeavesACheckThePlayerHoldsBehind) {
    standin_.StallHoldsPlayer(true);
    Connect();
    RunIntoStall(20000);
    ASSERT_EQ(S_OK, standin_.Detach(L"stall"));
    ASSERT_NE(0u, driver_->coordinator->OnDeviceStateChanged());
    // Time for the check to reach the player that holds the write.
    PumpUntil([] { return false; }, 1000);

    const ProbedRun quit = RunProbed(frame_.Window(), kCancelCatchMs, [this] { driver_->coordinator->Shutdown(); });
    EXPECT_LT(quit.tookMs, kExitCatchMs);
    EXPECT_EQ(0, quit.unanswered) << "the window's thread did not answer; longest round trip " << quit.longestMs;
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
    const long touched = frame_.Touches();
    const int state = driver_->coordinator->GetLastDeviceState();

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    EXPECT_EQ(touched, frame_.Touches()) << testing::PrintToString(frame_.Calls());
    EXPECT_EQ(state, driver_->coordinator->GetLastDeviceState());
}

// The player holds the check "is this song on the player?" past a Cancel, which gives up waiting
// for it. When the player answers at last, the song belongs to a run that has ended: whether the
// answer is no (the song would be written) or yes (it would be listed as there already and counted
// done), nothing of it reaches the player, the next run's count or the next run's report.
TEST_F(CoordinatorStallTest, ASongCancelledDuringAHeldExistenceCheckTouchesNoLaterRun) {
    struct Case {
        const char* name;
        bool onPlayerBefore;
    };
    const Case cases[] = {{"not on the player", false}, {"on the player already", true}};
    Connect();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::vector<std::wstring> cancelled = driver_->Songs(1);
        if (each.onPlayerBefore) RunToEnd(cancelled);
        const size_t landedBefore = Landed(cancelled).size();

        const LONG held = standin_.HeldCalls();
        standin_.Stall(kWpdStallList, 1, kHoldMs);
        driver_->Run(cancelled);
        ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; }, kWaitMs));
        const ProbedRun cancel =
            RunProbed(frame_.Window(), kCancelCatchMs, [this] { driver_->coordinator->OnCancel(1); });
        EXPECT_EQ(0, cancel.unanswered) << "longest round trip " << cancel.longestMs;

        // Started while the player still holds the check; it ends with its own song written.
        const std::vector<std::wstring> next = driver_->Songs(1);
        RunToEnd(next);
        EXPECT_EQ(1u, Landed(next).size()) << "the run ended before its song was on the player";
        EXPECT_EQ(std::wstring::npos, driver_->coordinator->GetRunReport().find(FileNameOf(cancelled[0])))
            << testing::PrintToString(driver_->coordinator->GetRunReport());
        EXPECT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
        EXPECT_EQ(landedBefore, Landed(cancelled).size()) << testing::PrintToString(Landed(cancelled));
        EXPECT_FALSE(driver_->coordinator->IsBusy());
    }
}

// Cancels while the player holds a write and the next song's check behind it: neither is waited
// for, the window answers throughout, and the next run writes again. QB_CANCEL_ROUNDS sets how many
// Cancels (3 unless set); each one's time is printed.
TEST_F(CoordinatorStallTest, CancelsWithAWriteLeftBehindComeBackPromptly) {
    const char* roundsText = std::getenv("QB_CANCEL_ROUNDS");
    const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 3;
    Connect();
    ULONGLONG longest = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        HoldWriteAndCheck(kLongHoldMs);
        const ProbedRun cancel =
            RunProbed(frame_.Window(), kLeftBehindCancelCatchMs, [this] { driver_->coordinator->OnCancel(1); });
        std::printf("cancel %d: %llu ms, longest round trip %llu ms\n", round + 1, cancel.tookMs, cancel.longestMs);
        longest = std::max(longest, cancel.tookMs);
        EXPECT_LT(cancel.tookMs, kLeftBehindCancelCatchMs);
        EXPECT_EQ(0, cancel.unanswered) << "longest round trip " << cancel.longestMs;
        EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
        ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
        ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    }
    std::printf("longest cancel of %d: %llu ms\n", rounds, longest);
    standin_.StallHoldsPlayer(false);
    const std::vector<std::wstring> next = driver_->Songs(2);
    RunToEnd(next);
    EXPECT_EQ(2u, Landed(next).size());
}

// A Cancel that gave up waiting for its helper (the contents stage still waits for the check the
// player holds) leaves the helper to finish alone: the run started right after the Cancel keeps
// its count and ends with its songs on the player.
TEST_F(CoordinatorStallTest, ACancelHelperLeftToFinishAloneTouchesNoLaterRun) {
    Connect();
    driver_->coordinator->SetCancelWait(100);
    HoldWriteAndCheck(kHoldMs);
    driver_->coordinator->OnCancel(0);
    const std::vector<std::wstring> next = driver_->Songs(2);
    RunToEnd(next);
    EXPECT_EQ(2u, Landed(next).size());
    EXPECT_FALSE(driver_->coordinator->IsBusy());
}

// A second Cancel while the first one's helper still stops the stages leaves the stop to that
// helper instead of starting another on the same stages; the next run writes again.
TEST_F(CoordinatorStallTest, ASecondCancelStartsNoSecondHelper) {
    Connect();
    driver_->coordinator->SetCancelWait(100);
    HoldWriteAndCheck(kHoldMs);
    driver_->coordinator->OnCancel(0);
    const int threads = SteadyThreadCount();
    driver_->coordinator->OnCancel(0);
    EXPECT_LE(SteadyThreadCount(), threads) << "a second helper stops the same stages";

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    const std::vector<std::wstring> next = driver_->Songs(2);
    RunToEnd(next);
    EXPECT_EQ(2u, Landed(next).size());
}
