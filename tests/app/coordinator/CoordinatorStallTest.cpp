// A simulated MTP player that holds a write: the main window's cancel, its device checks and the
// program's exit do not wait for it, the window's thread keeps answering, and the write left behind
// counts for nothing when it returns at last. Every stage real; the window is the tests' recording
// frame.
#include "tests/app/coordinator/RecordingFrame.h"
#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RunDriver.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/ServerModule.h"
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
// Long enough for a song to pass every stage before the transfer while the check is held.
constexpr DWORD kHeldCheckWithSongMs = 20000;
// A write held past the check that sees its player go, and past a check the next player holds.
constexpr DWORD kWriteHeldPastTheCheckMs = 20000;

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

class CoordinatorStallTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        capability_ = MusicCapability();
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\");
        driver_->coordinator->SetMainFrame(&frame_);
        frame_.SetCoordinator(driver_->coordinator.get());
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

// A second Cancel while the first one's helper still stops the stages held by the player leaves
// the stop to that helper; once the player lets go, the next run writes again.
TEST_F(CoordinatorStallTest, TwoCancelsDuringAHeldWriteLeaveTheStagesOpenForTheNextRun) {
    Connect();
    driver_->coordinator->SetCancelWait(100);
    HoldWriteAndCheck(kHoldMs);
    driver_->coordinator->OnCancel(0);
    driver_->coordinator->OnCancel(0);

    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
    ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    const std::vector<std::wstring> next = driver_->Songs(2);
    RunToEnd(next);
    EXPECT_EQ(2u, Landed(next).size());
}

// The player holds the device check that a resume asked for; the run's song reaches the transfer
// stage meanwhile and waits there for the check. A Cancel ends the run: once the player lets go of
// the check, the song is not written.
TEST_F(CoordinatorStallTest, ASongWaitingForAHeldCheckIsNotWrittenOnceItsRunWasCancelled) {
    Connect();
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallList, 1, kHeldCheckWithSongMs);
    const uint32_t check = driver_->coordinator->OnDeviceStateChanged(true);
    ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; }, kWaitMs)) << "the player held no check";
    const std::vector<std::wstring> cancelled = driver_->Songs(1);
    driver_->Run(cancelled);
    ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsBusy(); }, kWaitMs))
        << "the song never reached the transfer stage";

    driver_->coordinator->OnCancel(1);
    ASSERT_TRUE(PumpUntil([&] { return driver_->coordinator->DeviceChecksApplied() >= check; }, kWaitMs));
    ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    EXPECT_TRUE(Landed(cancelled).empty()) << testing::PrintToString(Landed(cancelled));

    const std::vector<std::wstring> next = driver_->Songs(1);
    RunToEnd(next);
    EXPECT_EQ(1u, Landed(next).size());
}

namespace {

// Sync lists whose appends the test can hold, as a list file on a slow disk holds them.
class CHeldSyncLists : public ISyncFileLists {
public:
    bool ReadSyncFileList(int kind, std::vector<std::wstring>* paths) override {
        return lists_.ReadSyncFileList(kind, paths);
    }
    bool AppendSyncFileListLine(int kind, const std::wstring& path) override {
        SetEvent(holding_.Get());
        WaitForSingleObject(release_.Get(), HangBoundMs(120000));
        return lists_.AppendSyncFileListLine(kind, path);
    }
    bool ResetSyncFileList(int kind) override { return lists_.ResetSyncFileList(kind); }
    void Hold() { ResetEvent(release_.Get()); }
    void Release() { SetEvent(release_.Get()); }
    bool WaitHolding(DWORD limitMs) { return PumpUntil([this] { return WaitForSingleObject(holding_.Get(), 0) == WAIT_OBJECT_0; }, limitMs); }

private:
    CMemorySyncFileLists lists_;
    CScopedHandle holding_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle release_{CreateEventW(nullptr, TRUE, TRUE, nullptr)};
};

}  // namespace

// A sync scan has found a folder of songs and is held in the sync list of a file it does not
// sync when the user cancels; the Cancel gives up waiting for it. When the scan goes on at last,
// its songs belong to the cancelled run: they are announced to no later run, which ends with its
// own count, and none of them reaches the player.
TEST_F(CoordinatorStallTest, ASyncScanHeldPastACancelAnnouncesNothingToTheNextRun) {
    CScratchFolder sync;
    std::vector<std::wstring> scanned;
    for (int i = 0; i < 20; ++i) {
        const std::wstring name = L"synced" + std::to_wstring(i) + L".mp3";
        ASSERT_TRUE(CopyFileW(L"" QB_TEST_DATA_DIR L"/mediaprobe/tagged.mp3", sync.Join(name).c_str(), FALSE));
        scanned.push_back(sync.Join(name));
    }
    ASSERT_TRUE(sync.WriteFile(L"below\\clip.avi", "not synced with music"));
    CHeldSyncLists lists;
    COneMusicFolder folders(sync.Path());
    driver_->coordinator->SetSyncFileLists(&lists);
    driver_->coordinator->SetSyncFolderSource(&folders);
    Connect();
    ASSERT_TRUE(WriteSyncEnabled(0, true));

    lists.Hold();
    driver_->coordinator->OnStartSync();
    ASSERT_TRUE(lists.WaitHolding(kWaitMs)) << "the scan never reached the file it does not sync";
    driver_->coordinator->OnCancel(1);
    ASSERT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the Cancel waited for the held scan";
    lists.Release();
    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));

    const std::vector<std::wstring> next = driver_->Songs(2);
    RunToEnd(next);
    EXPECT_EQ(2u, Landed(next).size());
    EXPECT_EQ(L"2|2", driver_->events.Texts(IAutomationEvents::kUpdateFileNum).back());
    EXPECT_FALSE(driver_->coordinator->IsBusy());
    EXPECT_TRUE(Landed(scanned).empty()) << testing::PrintToString(Landed(scanned));
}

namespace {

// A run's player goes while it holds the run's first write: pulled, or swapped for another.
struct PlayerGoes {
    const char* name;
    // The player put in its place; none when it is only pulled.
    const wchar_t* next;
    int state;
};

class CoordinatorPlayerGoesTest : public CoordinatorStallTest, public ::testing::WithParamInterface<PlayerGoes> {};

// The run ended on the window: its last progress is idle, and the report's button is offered after it.
void ExpectTheWindowShowsNoRunButTheReport(const std::vector<std::wstring>& calls) {
    const auto lastProgress = std::find_if(calls.rbegin(), calls.rend(),
                                           [](const std::wstring& call) { return call.rfind(L"progress", 0) == 0; });
    ASSERT_NE(calls.rend(), lastProgress) << testing::PrintToString(calls);
    EXPECT_EQ(L"progress 0", *lastProgress) << testing::PrintToString(calls);
    EXPECT_NE(lastProgress.base(), calls.end());
    EXPECT_NE(calls.end(), std::find(lastProgress.base(), calls.end(), L"reset progress, error"))
        << testing::PrintToString(calls);
}

// Every song of the run is in the report: by name among the files that could not be transferred
// (a write the player failed), or in the count of those that did not reach it (which may count a
// failed write too, when the player went before that song had left the transfer stage).
void ExpectEverySongTold(const std::wstring& report, const std::vector<std::wstring>& songs) {
    const size_t at = report.find(L" file(s) did not reach the player");
    ASSERT_NE(std::wstring::npos, at) << report;
    const size_t line = report.rfind(L'\n', at);
    const int unwritten = std::stoi(report.substr(line == std::wstring::npos ? 0 : line + 1));
    EXPECT_NE(std::wstring::npos, report.find(L"Connect the player and send them again.\r\n")) << report;
    int named = 0;
    for (const std::wstring& song : songs) named += report.find(FileNameOf(song) + L"\r\n") != std::wstring::npos;
    EXPECT_LE(unwritten, static_cast<int>(songs.size())) << report;
    EXPECT_GE(unwritten + named, static_cast<int>(songs.size())) << report;
    EXPECT_NE(std::wstring::npos, report.find(L"Files that could not be transferred:\r\n")) << report;
}

}  // namespace

// The run ends on the window: its report says in words how many songs did not reach the player and
// what to do, the window shows no run but the report's button, and the next run lands.
TEST_P(CoordinatorPlayerGoesTest, TheSongsLeftUnwrittenAreToldInTheRunsReport) {
    const PlayerGoes& goes = GetParam();
    const HMODULE texts = LoadBesideTestProgram(L"Resources\\QuillbayResource.dll");
    ASSERT_NE(nullptr, texts);
    driver_->coordinator->SetResourceModule(texts);
    Connect();
    const std::vector<std::wstring> paths = RunIntoStall(kWriteHeldPastTheCheckMs);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(S_OK, standin_.Detach(L"stall"));
    if (goes.next != nullptr) AttachPlayer(goes.next);

    RunDeviceCheck(*driver_->coordinator);
    ASSERT_EQ(goes.state, driver_->coordinator->GetLastDeviceState());
    ExpectEverySongTold(driver_->coordinator->GetRunReport(), paths);
    ExpectTheWindowShowsNoRunButTheReport(frame_.Calls());
    EXPECT_FALSE(driver_->coordinator->IsBusy());
    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));

    const std::wstring next = goes.next != nullptr ? goes.next : L"stall";
    if (goes.next == nullptr) {
        AttachPlayer(L"stall");
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
    }
    const std::vector<std::wstring> songs = driver_->Songs(2);
    RunToEnd(songs);
    size_t landed = 0;
    for (const auto& object : PlayerObjects(next)) {
        for (const std::wstring& path : songs) landed += object.first.find(FileNameOf(path)) != std::wstring::npos;
        for (const std::wstring& path : paths) {
            EXPECT_EQ(std::wstring::npos, object.first.find(FileNameOf(path))) << "a song of the ended run landed";
        }
    }
    EXPECT_EQ(2u, landed);
}

INSTANTIATE_TEST_SUITE_P(
    Goes, CoordinatorPlayerGoesTest,
    ::testing::Values(PlayerGoes{"Unplugged", nullptr, CTransferManager::kStateNoPlayer},
                      PlayerGoes{"SwappedForAnother", L"other", CTransferManager::kStateChanged}),
    [](const ::testing::TestParamInfo<PlayerGoes>& info) { return std::string(info.param.name); });

// A script sends a song while the check that sees the player swapped waits for the new player. The
// check's result ends the run on the window, the song with it: the script hears of the end, and
// the report tells of the song. Sent again, it lands on the new player and its run ends.
TEST_F(CoordinatorStallTest, AScriptsSongDuringTheCheckThatEndsTheRunIsToldAndLandsWhenSentAgain) {
    const HMODULE texts = LoadBesideTestProgram(L"Resources\\QuillbayResource.dll");
    ASSERT_NE(nullptr, texts);
    driver_->coordinator->SetResourceModule(texts);
    Connect();
    std::vector<std::wstring> told = RunIntoStall(kWriteHeldPastTheCheckMs);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(S_OK, standin_.Detach(L"stall"));
    AttachPlayer(L"other");
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallList, 1, kHoldMs);
    const uint32_t check = driver_->coordinator->OnDeviceStateChanged();
    ASSERT_TRUE(PumpUntil([&] { return standin_.HeldCalls() > held; }, kWaitMs)) << "the check held no call";

    const int ends = driver_->events.Count(IAutomationEvents::kEnd);
    const std::vector<std::wstring> song = driver_->Songs(1);
    driver_->Run(song);
    ASSERT_TRUE(PumpUntil([&] { return driver_->coordinator->DeviceChecksApplied() >= check; }, kWaitMs));
    ASSERT_EQ(CTransferManager::kStateChanged, driver_->coordinator->GetLastDeviceState());
    EXPECT_EQ(ends + 1, driver_->events.Count(IAutomationEvents::kEnd));
    told.push_back(song[0]);
    ExpectEverySongTold(driver_->coordinator->GetRunReport(), told);
    ASSERT_TRUE(PumpUntil([this] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));

    RunToEnd(song);
    size_t landed = 0;
    for (const auto& object : PlayerObjects(L"other")) landed += object.first.find(FileNameOf(song[0])) != std::wstring::npos;
    EXPECT_EQ(1u, landed);
    EXPECT_EQ(L"1|1", driver_->events.Texts(IAutomationEvents::kUpdateFileNum).back());
}
