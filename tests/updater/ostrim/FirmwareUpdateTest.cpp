/*
 * Tests CFirmwareUpdate and CGantrelLibrary against the simulated gantrel reached through Sim().
 * The fixture builds a fast clock, a recording display, a library attached to a freshly reset
 * simulation and an update using all three; Run updates a 4 MiB image for a player reported at
 * version 1.00. Each test scripts the simulation's polls or copy, then checks the result, which
 * waits the clock was asked for, the progress passes and closes the display recorded, and that the
 * copied image was deleted exactly once. Cancels come from display events that end ShowAndWait.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "SimulatedGantrel.h"
#include "tests/support/WindowDriver.h"
#include "updater/ostrim/FirmwareDisplay.h"
#include "updater/ostrim/FirmwareUpdate.h"
#include "updater/ostrim/GantrelLibrary.h"
#include "updater/ostrim/UpdateClock.h"

namespace {

// A thousand times faster than the wall clock; keeps every wait it was asked for. With
// `holdSettle`, the wait before the update command lasts until the update is cancelled.
class CFastClock : public IUpdateClock {
public:
    // With holdSettle, the 10000 ms wait is counted and shortened as usual, then blocks until
    // `stop` is signalled (or 60 s pass); it returns false once stopped.
    bool SleepUnless(DWORD milliseconds, HANDLE stop) override {
        if (holdSettle && milliseconds == 10000) {
            Sleep(milliseconds);
            return WaitForSingleObject(stop, 60000) != WAIT_OBJECT_0;
        }
        return IUpdateClock::SleepUnless(milliseconds, stop);
    }
    bool holdSettle = false;
    // Each request is counted by its length and lasts a thousandth of it, at least 1 ms: 10000 ms
    // sleeps 10 ms, 50 ms sleeps 1 ms.
    void Sleep(DWORD milliseconds) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_waits[milliseconds];
        }
        ::Sleep(std::max<DWORD>(1, milliseconds / 1000));
    }
    int Waits(DWORD milliseconds) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] yields 0 for a length never requested.
        return m_waits[milliseconds];
    }

private:
    std::mutex m_mutex;
    std::map<DWORD, int> m_waits;
};

class CRecordingDisplay : public IFirmwareDisplay {
public:
    CRecordingDisplay() : m_closed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CRecordingDisplay() override { CloseHandle(m_closed); }
    long ShowAndWait() override {
        if (returnAtOnce) return result;
        // The user cancels once `cancelWhen` is set, as a display's own Cancel button would.
        HANDLE handles[] = {m_closed, cancelWhen};
        // The event is manual-reset, so a Close made before ShowAndWait still returns S_OK at
        // once; after 60 s without either event the result is E_ABORT.
        const DWORD waited = WaitForMultipleObjects(cancelWhen != nullptr ? 2 : 1, handles, FALSE, 60000);
        if (waited == WAIT_OBJECT_0 + 1) return kUpdateCancelled;
        return waited == WAIT_OBJECT_0 ? S_OK : E_ABORT;
    }
    void ShowProgress(int percent) override {
        // A display that draws on its own window hands each call to that window's thread.
        if (window != nullptr) SendMessageW(window, WM_NULL, 0, 0);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(percent);
        // Atomic so the simulation's callbacks can poll the count without taking the lock.
        shownCount = static_cast<int>(m_shown.size());
    }
    void Close() override {
        ++closeCount;
        SetEvent(m_closed);
    }
    void TellUpdateGoesOn() override {
        ++toldGoesOn;
        if (toldGoesOnEvent != nullptr) SetEvent(toldGoesOnEvent);
    }
    bool returnAtOnce = false;
    HRESULT result = S_OK;
    HANDLE cancelWhen = nullptr;
    HANDLE toldGoesOnEvent = nullptr;
    HWND window = nullptr;
    std::atomic<int> toldGoesOn{0};
    std::vector<int> Shown() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }
    std::atomic<int> shownCount{0};
    std::atomic<int> closeCount{0};

private:
    HANDLE m_closed;
    std::mutex m_mutex;
    std::vector<int> m_shown;
};

constexpr ULONG kFourMiB = 4 * 1048576;
const wchar_t kFirmwareFile[] = L"C:\\users\\Public\\Downloads\\TORNELLE_110.bin";

class FirmwareUpdateTest : public testing::Test {
protected:
    // Members are built in declaration order (clock, display, gantrel, update), so both references
    // are to constructed objects; Attach gives every test a freshly reset simulation.
    FirmwareUpdateTest() : gantrel(clock), update(gantrel, display, clock) { gantrel.Attach(ResetSimulatedGantrel()); }

    HRESULT Run() { return update.UpdateTornelle(SimulatedPlayer(L"1.00"), kFirmwareFile, kFourMiB); }

    void ExpectCopyDeleted() {
        // The copy goes to the image's file name at the player's root, and that same path is
        // deleted once.
        EXPECT_EQ(L"\\TORNELLE_110.bin", Sim().copiedTo);
        EXPECT_EQ(Sim().copiedTo, Sim().deleted);
        EXPECT_EQ(1, Sim().deleteCalls);
    }

    CFastClock clock;
    CRecordingDisplay display;
    CGantrelLibrary gantrel;
    CFirmwareUpdate update;
};

TEST(FirmwareProgressTest, FourMiBTakes192Seconds) {
    // An empty image still takes 180 s; 4 MiB adds 12 s.
    EXPECT_DOUBLE_EQ(192.0, CFirmwareUpdate::ExpectedSeconds(kFourMiB));
    EXPECT_DOUBLE_EQ(180.0, CFirmwareUpdate::ExpectedSeconds(0));
    // The size counts as unsigned: the largest value is about 4 GiB, not a negative size.
    EXPECT_GT(CFirmwareUpdate::ExpectedSeconds(0xFFFFFFFFu), 12000.0);
}

TEST_F(FirmwareUpdateTest, PlayerThatRestartsSucceedsAndTheBarEndsFull) {
    // The player is seen away once, then comes back only after the display has shown 250 passes,
    // well past the expected 192 s.
    Sim().returns = [this](int poll) {
        // Polls 0 and 1 report no return; poll 2 then blocks until 250 passes are shown, so the
        // bar outruns the expected 192 s before the player comes back.
        if (poll < 2) return false;
        while (display.shownCount < 250) ::Sleep(1);
        return true;
    };
    EXPECT_EQ(S_OK, Run());
    EXPECT_EQ(S_OK, update.Result());
    EXPECT_TRUE(update.IsDone());
    EXPECT_TRUE(Sim().commandSent);
    EXPECT_EQ(kFirmwareFile, Sim().copiedFrom);
    ExpectCopyDeleted();
    EXPECT_EQ(1, display.closeCount);
    EXPECT_EQ(1, clock.Waits(10000));
    EXPECT_EQ(1, clock.Waits(5000));
    EXPECT_EQ(1, clock.Waits(50));

    const std::vector<int> shown = display.Shown();
    ASSERT_GE(shown.size(), 251u);
    EXPECT_EQ(100, shown.back());
    // Pass p shows min(99, p * 100 / 192): pass 2 gives 200 / 192 = 1, pass 190 gives 98, pass 191
    // gives 99, and the bar holds at 99 until the final 100.
    for (size_t pass = 0; pass + 1 < shown.size(); ++pass) {
        const int expected = std::min<int>(99, static_cast<int>(pass * 100 / 192));
        ASSERT_EQ(expected, shown[pass]) << "pass " << pass;
    }
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2}), std::vector<int>(shown.begin(), shown.begin() + 5));
    EXPECT_EQ(99, shown[191]);
    EXPECT_EQ(98, shown[190]);
}

TEST_F(FirmwareUpdateTest, PlayerThatNeverLeavesFailsAfterFiveChecks) {
    // The player is never reported away, so the update gives up after five polls and never reaches
    // the 2000 ms polls.
    Sim().leaveAfterPolls = INT_MAX;
    EXPECT_EQ(kPlayerDidNotRestart, Run());
    EXPECT_EQ(5, Sim().pollsAfterCommand);
    EXPECT_EQ(1, clock.Waits(10000));
    EXPECT_EQ(1, clock.Waits(5000));
    EXPECT_EQ(0, clock.Waits(2000));
    ExpectCopyDeleted();
    // A failed update closes the display without a full bar.
    EXPECT_EQ(1, display.closeCount);
    const std::vector<int> shown = display.Shown();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 100) == shown.end());
}

TEST_F(FirmwareUpdateTest, PlayerThatNeverReturnsFailsAfter295Checks) {
    Sim().returns = [](int) { return false; };
    EXPECT_EQ(kPlayerDidNotRestart, Run());
    // One poll, then 295 more, each after a 2000 ms wait.
    EXPECT_EQ(1 + 295, Sim().pollsAfterCommand);
    EXPECT_EQ(295, clock.Waits(2000));
    ExpectCopyDeleted();
    EXPECT_EQ(1, display.closeCount);
}

// The display may come back before the update ends; the outcome is still the update's own.
TEST_F(FirmwareUpdateTest, ResultIsReadOnlyAfterTheUpdateEnds) {
    // Closing first sets the manual-reset event, so ShowAndWait returns S_OK at once; the count is
    // reset so only the update's own Close is seen.
    display.Close();
    display.closeCount = 0;
    Sim().leaveAfterPolls = INT_MAX;
    EXPECT_EQ(kPlayerDidNotRestart, Run());
    EXPECT_EQ(5, Sim().pollsAfterCommand);
    ExpectCopyDeleted();
    EXPECT_EQ(1, display.closeCount);
}

TEST_F(FirmwareUpdateTest, CancelBeforeTheCommandStopsTheUpdateAndRemovesTheImage) {
    // The update stays in its 10000 ms wait until cancelled, and the display reports the cancel at
    // once.
    clock.holdSettle = true;
    display.returnAtOnce = true;
    display.result = kUpdateCancelled;
    EXPECT_EQ(kUpdateCancelled, Run());
    EXPECT_FALSE(Sim().commandSent);
    ExpectCopyDeleted();
    EXPECT_EQ(0, display.toldGoesOn);
    // The display the user cancelled is closed already and fed no more.
    EXPECT_EQ(0, display.closeCount);
}

// The player holds the copy of the image. A cancel then returns without waiting for the copy, and
// the image is deleted once, by the update thread, only when the copy has returned.
TEST_F(FirmwareUpdateTest, CancelDuringAHeldCopyReturnsAtOnceAndTheImageGoesWhenTheCopyReturns) {
    HANDLE copyHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE copyReturns = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The copy signals that it is held, then blocks for up to 60 s until released.
    Sim().duringCopy = [&] {
        SetEvent(copyHeld);
        WaitForSingleObject(copyReturns, 60000);
    };
    display.cancelWhen = copyHeld;
    const DWORD start = GetTickCount();
    EXPECT_EQ(kUpdateCancelled, Run());
    // Within 2 s; the bound only catches a wait for the copy.
    EXPECT_LT(GetTickCount() - start, 6000u);
    EXPECT_EQ(0, Sim().deleteCalls) << "deleted while the copy was still being written";

    SetEvent(copyReturns);
    // The deletion happens on the update thread after Run has returned, so the test polls for it.
    EXPECT_TRUE(WaitUntil([] { return Sim().deleteCalls != 0; }, 30000));
    EXPECT_EQ(1, Sim().deleteCalls);
    EXPECT_EQ(Sim().copiedTo, Sim().deleted);
    EXPECT_FALSE(Sim().commandSent);
    EXPECT_EQ(0, display.toldGoesOn);
    CloseHandle(copyHeld);
    CloseHandle(copyReturns);
}

TEST_F(FirmwareUpdateTest, CancelAfterTheCommandTellsTheUpdateGoesOnAndKeepsItsOutcome) {
    const struct {
        const char* name;
        bool playerReturns;
        HRESULT expected;
    } cases[] = {{"restarts", true, S_OK}, {"never returns", false, kPlayerDidNotRestart}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset simulation and zeroed display counts.
        gantrel.Attach(ResetSimulatedGantrel());
        HANDLE commandSent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE told = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        display.cancelWhen = commandSent;
        display.toldGoesOnEvent = told;
        display.toldGoesOn = 0;
        display.closeCount = 0;
        // The player leaves after the command and stays away until the user has been told; then it
        // returns (or never does).
        Sim().returns = [&](int poll) {
            if (poll < 2) return false;
            // Setting commandSent makes the display report a cancel while the update is past its
            // command.
            SetEvent(commandSent);
            WaitForSingleObject(told, 60000);
            return c.playerReturns;
        };
        EXPECT_EQ(c.expected, Run());
        EXPECT_TRUE(Sim().commandSent);
        EXPECT_EQ(1, display.toldGoesOn);
        // The display the user cancelled is not closed by the update.
        EXPECT_EQ(0, display.closeCount);
        // The image goes only once the update has ended.
        ExpectCopyDeleted();
        CloseHandle(commandSent);
        CloseHandle(told);
    }
}

TEST_F(FirmwareUpdateTest, ADisplayFailureDoesNotReplaceTheUpdatesOutcome) {
    display.returnAtOnce = true;
    // The display fails at once, yet Run still returns the update's S_OK.
    display.result = E_ABORT;
    Sim().returns = [](int poll) { return poll >= 2; };
    EXPECT_EQ(S_OK, Run());
    EXPECT_TRUE(Sim().commandSent);
    EXPECT_EQ(0, display.toldGoesOn);
    ExpectCopyDeleted();
}

// A display that hands its progress calls to its own window, on the thread that waits for the
// update, is still answered once the display has returned.
TEST_F(FirmwareUpdateTest, ProgressHandedToTheWaitingThreadsWindowDoesNotHoldTheUpdate) {
    struct Context {
        CFirmwareUpdate& update;
        CRecordingDisplay& display;
        // E_PENDING shows an update that never returned.
        HRESULT result = E_PENDING;
    } context{update, display};
    Sim().returns = [](int poll) { return poll >= 3; };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) WINAPI -> DWORD {
            auto* context = static_cast<Context*>(parameter);
            CFirmwareUpdate& update = context->update;
            CRecordingDisplay& display = context->display;
            // The message-only window belongs to this thread, so ShowProgress calls block in
            // SendMessageW until this thread handles sent messages; the 120 s wait below fails if
            // the update waits for its progress thread without doing so.
            display.window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            display.returnAtOnce = true;
            context->result = update.UpdateTornelle(SimulatedPlayer(L"1.00"), kFirmwareFile, kFourMiB);
            DestroyWindow(display.window);
            return 0;
        },
        &context, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 120000)) << "the update waits for its progress thread";
    CloseHandle(thread);
    EXPECT_EQ(S_OK, context.result);
    EXPECT_GT(display.shownCount, 0);
    EXPECT_EQ(1, display.closeCount);
}

TEST_F(FirmwareUpdateTest, TwoPlayersDuringTheWaitCountAsLeft) {
    // Two players seen while the player is away still count as its having left.
    Sim().playersWhileAway = 2;
    Sim().returns = [](int poll) { return poll >= 4; };
    EXPECT_EQ(S_OK, Run());
    EXPECT_EQ(4, Sim().pollsAfterCommand);
    EXPECT_EQ(100, display.Shown().back());
}

TEST_F(FirmwareUpdateTest, CopyFailuresStopBeforeTheCommand) {
    const struct {
        HRESULT copyResult;
        HRESULT expected;
    } cases[] = {{1, kNoPlayer}, {E_ACCESSDENIED, E_ACCESSDENIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.copyResult);
        gantrel.Attach(ResetSimulatedGantrel());
        display.closeCount = 0;
        Sim().copyResult = c.copyResult;
        EXPECT_EQ(c.expected, Run());
        EXPECT_FALSE(Sim().commandSent);
        // The image is deleted even when its copy failed.
        EXPECT_EQ(1, Sim().deleteCalls);
        EXPECT_EQ(1, display.closeCount);
    }
}

TEST(GantrelLibraryTest, WithoutTheLibraryEveryCallIsEHandle) {
    CFastClock clock;
    CGantrelLibrary gantrel(clock);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), gantrel.Load(L"QbMissingGantrel.dll"));
    EXPECT_FALSE(gantrel.IsBound());
    DEVICE_INFO info;
    // Preset so the check below shows `info` is zeroed on failure.
    info.vendorId = 7;
    EXPECT_EQ(E_HANDLE, gantrel.GetSinglePlayerInfo(&info));
    EXPECT_EQ(0u, info.vendorId);
    EXPECT_EQ(E_HANDLE, gantrel.UpdateFirmware(1, 2, L"S", kFirmwareFile));
    EXPECT_EQ(E_HANDLE, gantrel.CheckSamePlayer(SimulatedPlayer(L"1.00")));

    // The firmware update then fails at once and closes its display without a full bar.
    CRecordingDisplay display;
    CFirmwareUpdate update(gantrel, display, clock);
    EXPECT_EQ(E_HANDLE, update.UpdateTornelle(SimulatedPlayer(L"1.00"), kFirmwareFile, kFourMiB));
    EXPECT_EQ(1, display.closeCount);
    const std::vector<int> shown = display.Shown();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 100) == shown.end());
}

TEST(GantrelLibraryTest, TheBuiltLibraryBindsEveryExport) {
    CFastClock clock;
    CGantrelLibrary gantrel(clock);
    EXPECT_EQ(S_OK, gantrel.Load());
    EXPECT_TRUE(gantrel.IsBound());
}

TEST(GantrelLibraryTest, SinglePlayerInfo) {
    CFastClock clock;
    CGantrelLibrary gantrel(clock);
    const struct {
        int players;
        HRESULT getDevices;
        HRESULT expected;
    } cases[] = {{1, S_OK, S_OK}, {0, S_OK, kNoPlayer}, {2, S_OK, kSeveralPlayers}, {1, E_UNEXPECTED, E_UNEXPECTED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players");
        gantrel.Attach(ResetSimulatedGantrel());
        Sim().playersBeforeCommand = c.players;
        Sim().getDevicesResult = c.getDevices;
        DEVICE_INFO info;
        EXPECT_EQ(c.expected, gantrel.GetSinglePlayerInfo(&info));
        // Only a single listed player fills `info` and matches the stored player; CheckSamePlayer
        // gives 0 for the same player and 1 otherwise.
        EXPECT_EQ(c.expected == S_OK ? 0x054Cu : 0u, info.vendorId);
        EXPECT_EQ(c.expected == S_OK ? 0 : 1, gantrel.CheckSamePlayer(SimulatedPlayer(L"1.00")));
    }
}

TEST(GantrelLibraryTest, CheckSamePlayerComparesIdentityNotVersion) {
    CFastClock clock;
    CGantrelLibrary gantrel(clock);
    gantrel.Attach(ResetSimulatedGantrel());
    DEVICE_INFO stored = SimulatedPlayer(L"0.99");
    // A different version is still the same player.
    EXPECT_EQ(0, gantrel.CheckSamePlayer(stored));
    // Changing the serial's last character makes it another player.
    stored.serial[31] = L'2';
    EXPECT_EQ(1, gantrel.CheckSamePlayer(stored));
    stored = SimulatedPlayer(L"1.00");
    stored.productId = 1;
    EXPECT_EQ(1, gantrel.CheckSamePlayer(stored));
    gantrel.Unload();
    // Once unloaded, calls return E_HANDLE again.
    EXPECT_EQ(E_HANDLE, gantrel.CheckSamePlayer(stored));
}

TEST(GantrelLibraryTest, UpdateFirmwareNeedsAFile) {
    CFastClock clock;
    CGantrelLibrary gantrel(clock);
    gantrel.Attach(ResetSimulatedGantrel());
    // Null and empty paths are both rejected before any command is sent.
    EXPECT_EQ(E_INVALIDARG, gantrel.UpdateFirmware(1, 2, L"S", nullptr));
    EXPECT_EQ(E_INVALIDARG, gantrel.UpdateFirmware(1, 2, L"S", L""));
    EXPECT_FALSE(Sim().commandSent);
}

}  // namespace
