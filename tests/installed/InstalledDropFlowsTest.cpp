// Flows through the installed Quillbay.exe, where its window and its coordinator work together: songs
// dropped onto the window with the project's drop tool (QbDropFiles.exe, beside this program), the
// window's dialogs opened and cancelled through its commands, syncs started from the window or by a
// script client, and what reaches the simulated MTP player. Each flow is a row of steps in the
// table at the end; a new flow is a new row.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "library/util/ScopedCom.h"
#include "library/util/ScopedWin.h"
#include "tests/installed/InstalledTestSupport.h"
#include "tests/support/HandleTally.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

// The window's commands and its cancel button, which shows while a run is under way.
const UINT kSettingsCommand = 101;
const UINT kDeleteMusicCommand = 110;
const UINT kSyncNowCommand = 119;
const UINT kMusicPresetCommand = 122;
// Takes the cancel button's place when a run leaves a report of songs that failed.
const int kErrorButton = 118;
const int kSettingsButton = 101;
const int kDeleteMusicButton = 110;
// The log dialog's text of the run's report.
const int kLogText = 1012;
// A message box's text.
const int kMessageBoxText = 0xFFFF;
const wchar_t kTexts[] = L"Resources\\QuillbayResource.dll";
// The size of each song dropped onto a full player, and a player that takes three of them.
const uint64_t kFillingSongBytes = 257ull << 10;
const DWORD kSmallPlayerMiB = 1;
// The simulated player of every other flow.
const DWORD kDefaultPlayerMiB = 2048;
// Long enough to keep its run going while the drop tool starts a second time.
const uint64_t kLargeSongBytes = 400ull << 20;
// The delete dialog's controls.
const int kDeleteTree = 1014;
const int kDeleteButton = 1007;
const int kDeleteClose = 1013;
const int kDeleteStatus = 1017;
// How long the player holds a write or a delete it is told to hold.
const DWORD kHeldWriteMs = 12000;
// Held well beyond the exit's bound, so that an exit that waited for the player could not pass.
const DWORD kHeldLongMs = 30000;
const DWORD kHeldDeleteMs = 8000;
// A write held until about a second after the window is closed: the player answers while the
// program ends.
const DWORD kHeldPastTheCloseMs = 6000;
const DWORD kAnswerAfterCloseMs = 1000;
// Let go while the program's exit, after a close, removes the car-audio work files it left (the
// flow leaves many there, so that this takes seconds): the delete returns after the exit has
// decided what it frees, before the process ends.
const DWORD kHeldThroughTheExitMs = 6500;
const int kLeftWorkFiles = 6000;
// A program that runs all day goes through many runs: after this many analysed runs it holds
// no more handles than after its first two, give or take a few that come and go.
const int kAnalysedRuns = 20;
const int kHandleSlack = 6;
// ... and within this while it looks for players (the check itself takes a fraction of it).
const DWORD kDeviceCheckAnswerMs = 1000;
// A window just shown paints within this, however busy the machine (a hang catcher).
const DWORD kPaintWaitMs = 5000;
// A run that has ended shows it at once; a window still busy after this stays so (a hang catcher).
const DWORD kIdleCatchMs = 30000;
// A listening script's calls each come back within milliseconds: one that has not ended this long
// after it was told to stop listening waits for a call that never returns (a hang catcher).
const DWORD kListenEndCatchMs = HangBoundMs(60000);
// The program gives up on an engine call after 15 s; the simulated engine lets go of a held call
// after two minutes by itself, so a run still going after this waits for the engine.
const DWORD kEngineBoundCatchMs = 60000;

enum class Act {
    kDrop,           // a song dropped onto the idle window is taken and reaches the player
    kDropDuringRun,  // a song dropped while a large one is under way reaches the player after it
    kDropLarge,      // a large song dropped onto the window starts a long run, left running
    kDialog,         // a command of the window opens a dialog, which is cancelled
    kSyncNow,        // the window's sync-now runs a sync that finds nothing new
    kScriptEnds,     // a script client's actions: each run ends once, and each cancel tells of an end
    kCancelHeldWrite,   // the window's Cancel during a song's write the player holds
    kCloseHeldWrite,    // the window closed during a song's write the player holds
    kCloseAsThePlayerLetsGo,  // the window closed while the player holds the first song's write and
                              // every other call, a second before it answers
    kCancelHeldDelete,  // the delete dialog's Cancel during a delete the player holds
    kCancelStall,    // a song dropped while the analysis engine holds a call is cancelled, then the
                     // window is closed: neither waits for the engine
    kAnalysedRuns,   // songs dropped one run after another, each analysed (every other run cancelled
                     // while the engine holds a buffer): the program's handles do not grow
    kHeldPush,       // a song dropped while the analysis engine holds its buffers, and no Cancel:
                     // the run ends within the engine's bound, the song lands and the run's report
                     // lists it as not analysed
    kCloseHeldDelete,   // the window closed during a delete the player holds
    kCloseDuringDialog,        // the window closed while a dialog its command opened shows
    kCloseDuringScriptDelete,  // the window closed while the delete dialog a script opened shows
    kDeviceChangeHeldWrite,    // a device notification during a song's write the player holds
    kResumeHeldWrite,          // a resume from standby during a song's write the player holds
    kUnplugHeldWrite,          // the player unplugged during a song's write it holds, then plugged in
    kSwapHeldWrite,            // a song dropped as the player is swapped for another, which gets the next
    kHeldStartCheck,           // the start's device check, whose listing the player holds
    kCloseHeldStartCheck,      // the window closed while the player holds the start's listing
    kClose,                    // the window closed: the program ends in time, without a fault
    kFillPlayer,     // six songs (and a file the player cannot play) dropped onto a player that
                     // takes three: the run stops on the full player, and once its message is
                     // closed the window has ended the run and offers its report
    kLongNames,      // songs with names of 200 and 255 characters dropped: the one whose place on
                     // the player is too long is reported as not added, not as a type
    kCancelITunesHold,  // the window's Cancel while iTunes stops answering in a dropped song's walk
    kCloseITunesHold,   // the window closed while iTunes stops answering in a dropped song's walk
    kDialogClosed,      // the user opens a dialog from the window (or finds the one a script opened)
                        // and closes it with its own button once it shows its contents
    kDialogClosedAtOnce,  // the user opens the delete dialog with the window's button and closes it
                          // as soon as it shows, without waiting for its tree
    kPressesFromAnotherProgram,  // from here on the flow presses the dialogs' buttons as another program
                                 // that drives them does: with a message sent to the button
    kScriptListens,     // a script client connects and listens while the flow's later steps run
    kScriptListenEnds,  // the listening client stops: each of its calls came back, and it ends
};

struct Step {
    Act act;
    UINT command = 0;              // kDialog, kDialogClosed, kCloseDuringDialog
    const wchar_t* script = L"";   // kScriptEnds: the client's actions (end_count_client.js); kScriptListens: "delete" or none
    int ends = 1;                  // kScriptEnds: the run ends the client is told of
};

struct Flow {
    const char* name;
    std::vector<Step> steps;
    // The player's first write ("write"), delete ("delete") or listing ("list") is held this long.
    const wchar_t* held = nullptr;
    DWORD heldMs = 0;
    // With a script the program analyses songs with the simulated engine, which holds the call the
    // script names until the flow ends (kCancelStall); without one the analysis is off.
    const wchar_t* engineScript = nullptr;
    // The held call holds the player: its other calls wait for it, as a real driver's do.
    bool heldHoldsPlayer = false;
    DWORD playerMiB = kDefaultPlayerMiB;
    // The iTunes stand-in serves a selection whose first track holds the call that asks for its
    // kind until the flow lets go (kCancelITunesHold, kCloseITunesHold).
    bool iTunesHold = false;
    // Car-audio work files the program finds left at its exit, which removes them.
    int leftWorkFiles = 0;
};

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\" + name;
}

// A script of the folder the runner names.
std::wstring TestScript(const wchar_t* name) {
    wchar_t scripts[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QB_INSTALLED_TEST_SCRIPTS", scripts, MAX_PATH);
    EXPECT_NE(L'\0', scripts[0]) << "QB_INSTALLED_TEST_SCRIPTS names no script folder";
    return std::wstring(scripts) + L"\\" + name;
}

std::wstring ReadSettingText(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return std::wstring();
    }
    return value;
}

uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) return UINT64_MAX;
    return (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
}

bool SameBytes(const std::wstring& left, const std::wstring& right) {
    if (FileSize(left) != FileSize(right)) return false;
    CScopedHandle a(CreateFileW(left.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    CScopedHandle b(CreateFileW(right.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!a.IsValid() || !b.IsValid()) return false;
    std::vector<char> first(1 << 20), second(1 << 20);
    for (;;) {
        DWORD readA = 0, readB = 0;
        if (!ReadFile(a.Get(), first.data(), 1 << 20, &readA, nullptr) ||
            !ReadFile(b.Get(), second.data(), 1 << 20, &readB, nullptr) || readA != readB) {
            return false;
        }
        if (readA == 0) return true;
        if (memcmp(first.data(), second.data(), readA) != 0) return false;
    }
}

bool MakeLargeSong(const std::wstring& path, uint64_t size) {
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    return file.IsValid() && SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

class InstalledDropFlowsTest : public ::testing::TestWithParam<Flow> {
protected:
    void SetUp() override {
        ASSERT_FALSE(Installed().empty()) << "QB_INSTALLED_TREE names no installed tree";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(BesideThisProgram(L"QbDropFiles.exe").c_str()));
        SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AutoUpdate", 0);
        // The program names the player it found; a name left by an earlier flow must not count.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"CurrentDevId");
        const std::wstring flow(GetParam().name, GetParam().name + strlen(GetParam().name));
        player_ = std::make_unique<CSimulatedPlayer>(false, (L"DropFlowPlayer" + flow).c_str(), GetParam().playerMiB);
        player_->Connect();
        if (GetParam().held != nullptr) {
            const std::wstring name = L"QuillbayTestHeld." + flow + L"." + std::to_wstring(GetCurrentProcessId());
            held_.Reset(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
            ASSERT_TRUE(held_.IsValid());
            player_->HoldFirst(GetParam().held, GetParam().heldMs, name, GetParam().heldHoldsPlayer);
        }
        sources_ = TempFolder((L"DropFlowSongs" + flow).c_str());
        UseEngine(flow, GetParam().engineScript);
        if (GetParam().iTunesHold) {
            ASSERT_NO_FATAL_FAILURE(UseHoldingITunes(flow));
        }

        ASSERT_TRUE(quillbay_.Start(Installed(L"Quillbay.exe"), L""));
        // The hold of the start's check begins before the window may show.
        if (HoldsStartCheck()) startHeldAt_ = WaitHeld();
        frame_ = WaitForProcessWindow(quillbay_.Id(), kFrameClass, L"Quillbay", kWaitMs);
        ASSERT_NE(nullptr, frame_) << "Quillbay shows no window";
        // A held listing holds the start's device check: the flow's own steps wait for it.
        if (!HoldsStartCheck()) {
            ASSERT_TRUE(WaitUntil([] { return !ReadSettingText(L"CurrentDevId").empty(); }, kWaitMs))
                << "Quillbay did not find the simulated player";
        }
        ASSERT_NO_FATAL_FAILURE(LeaveWorkFiles(GetParam().leftWorkFiles));
    }

    static bool HoldsStartCheck() { return GetParam().held != nullptr && wcscmp(GetParam().held, L"list") == 0; }

    static bool PlayerInUse() { return !ReadSettingText(L"CurrentDevId").empty(); }

    // Files of the kind the program's car-audio work leaves in the per-user data folder, in
    // folders of 100.
    static void LeaveWorkFiles(int count) {
        wchar_t appData[MAX_PATH] = {};
        GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
        const std::wstring work = std::wstring(appData) + L"\\Tavrel Corporation\\Quillbay\\Tavrel_Automotive\\";
        CreateDirectoryW(work.c_str(), nullptr);
        for (int i = 0; i < count; ++i) {
            const std::wstring folder = work + L"HV" + std::to_wstring(i / 100) + L"\\";
            if (i % 100 == 0) {
                ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
            }
            ASSERT_TRUE(WriteFileText(folder + L"MOOD" + std::to_wstring(i) + L".dat", "mood"));
        }
    }

    void TearDown() override {
        if (frame_ != nullptr && IsWindow(frame_)) PostMessageW(frame_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(quillbay_.Wait(kWaitMs)) << "Quillbay did not end";
        if (engineRelease_.IsValid()) SetEvent(engineRelease_.Get());
        // The stand-in server ends once its held call has returned and the flow lets go of it.
        if (iTunesRelease_.IsValid()) SetEvent(iTunesRelease_.Get());
        iTunesKeeper_.Reset();
    }

    // The iTunes library of the stand-in (registered by the runner): its current selection begins
    // with a track that holds the server until the flow lets go, then holds the song dropped.
    void UseHoldingITunes(const std::wstring& flow) {
        const std::wstring hold = L"QbDropFlowITunesHold" + flow;
        iTunesRelease_.Reset(CreateEventW(nullptr, TRUE, FALSE, hold.c_str()));
        iTunesHeld_.Reset(CreateEventW(nullptr, TRUE, FALSE, (hold + L".held").c_str()));
        ASSERT_TRUE(iTunesRelease_.IsValid() && iTunesHeld_.IsValid());
        iTunesSong_ = NextSong();
        const std::string song(iTunesSong_.begin(), iTunesSong_.end());
        const std::string name(hold.begin(), hold.end());
        const std::wstring library = sources_ + L"itunes-library.txt";
        ASSERT_TRUE(WriteFileText(library, "version\t7\t1\nselection\nhold\t" + name + "\t" + name + ".held\nfile\t" + song +
                                               "\tHeld\tTones\tTones\t0\n"));
        SetText(HKEY_LOCAL_MACHINE, L"Software\\Quillbay\\Standins\\iTunes", L"Library", library);
        ASSERT_TRUE(KeepITunesOpen()) << "no client of the iTunes stand-in could connect";
    }

    // The stand-in ends as its last client lets go, which iTunes does not, and the program connects
    // to it more than once for one drop: the flow keeps it open, as the user has it. A server
    // still ending (an earlier flow's) refuses for a moment: the flow tries again until one
    // answers a call.
    bool KeepITunesOpen() {
        apartment_ = std::make_unique<CScopedComApartment>();
        CLSID application = {};
        if (CLSIDFromProgID(L"iTunes.Application", &application) != S_OK) return false;
        const DWORD start = GetTickCount();
        for (;;) {
            CScopedComPtr<IDispatch> iTunes;
            UINT typeInfos = 0;
            if (SUCCEEDED(CoCreateInstance(application, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                           reinterpret_cast<void**>(iTunes.Receive()))) &&
                SUCCEEDED(iTunes->GetTypeInfoCount(&typeInfos))) {
                iTunesKeeper_ = std::move(iTunes);
                return true;
            }
            if (GetTickCount() - start >= kWaitMs) return false;
            Sleep(200);
        }
    }

    // Drags the song of the iTunes library onto the window as iTunes does (its file list with
    // iTunes' own format), and waits until the server holds the walk that looks for it.
    void DropFromStalledITunes() {
        CTestProcess drop;
        const std::wstring window = std::to_wstring(reinterpret_cast<UINT_PTR>(frame_));
        ASSERT_TRUE(drop.Start(BesideThisProgram(L"QbDropFiles.exe"),
                               L"--window " + window + L" --give-up 20 --offer iTunesObjectList \"" + iTunesSong_ + L"\""));
        DWORD exitCode = 99;
        ASSERT_TRUE(drop.Wait(kWaitMs, &exitCode));
        ASSERT_EQ(0u, exitCode) << "the window refused the drop from iTunes";
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(iTunesHeld_.Get(), kWaitMs)) << "iTunes never held the walk";
        ASSERT_TRUE(WaitUntil([&] { return Busy(); }, kWaitMs)) << "the window shows no run while iTunes holds the walk";
    }

    // The Cancel comes back within its bound while iTunes holds the walk for good; once iTunes
    // answers at last, nothing of the cancelled drop reaches the player.
    void CancelITunesHold() {
        ASSERT_NO_FATAL_FAILURE(DropFromStalledITunes());
        ASSERT_TRUE(PostClick(GetDlgItem(frame_, kCancelButton)));
        const AnsweredWait cancel = WaitAnswering(frame_, kCancelCatchMs, [&] { return !Busy(); });
        RecordProperty("CancelMs", static_cast<int>(cancel.tookMs));
        EXPECT_TRUE(cancel.done) << "the window was still busy " << cancel.tookMs << " ms after its Cancel";
        EXPECT_EQ(0, cancel.unanswered) << "the window's thread stopped answering during the cancel";
        RECT area = {};
        GetWindowRect(frame_, &area);
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_itunes_hold_cancelled")));
        SetEvent(iTunesRelease_.Get());
        Sleep(3000);
        EXPECT_LT(Received(iTunesSong_), 0) << "the song of the cancelled iTunes drop reached the player";
        EXPECT_FALSE(Busy()) << "the window shows a run again after iTunes answered";
    }

    void CloseITunesHold() {
        ASSERT_NO_FATAL_FAILURE(DropFromStalledITunes());
        ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
    }

    // The analysis setting and the simulated engine's script, which the program reads from its
    // environment.
    void UseEngine(const std::wstring& flow, const wchar_t* script) {
        if (script == nullptr) {
            SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AnalysisMode", 2);
            SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", nullptr);
            return;
        }
        const std::wstring hold = L"QbDropFlowEngineHold" + flow;
        engineRelease_.Reset(CreateEventW(nullptr, TRUE, FALSE, hold.c_str()));
        engineHeld_.Reset(CreateEventW(nullptr, TRUE, FALSE, (hold + L".held").c_str()));
        ASSERT_TRUE(engineRelease_.IsValid() && engineHeld_.IsValid());
        SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AnalysisMode", 1);
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", (std::wstring(script) + L";hold=" + hold).c_str());
    }

    // The index of the player's data file that holds the song's bytes, or -1 while none does.
    int Received(const std::wstring& song) {
        const std::wstring store = player_->Folder() + L".standin\\";
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((store + L"data*.dat").c_str(), &found);
        int index = -1;
        if (search == INVALID_HANDLE_VALUE) return index;
        do {
            if (SameBytes(song, store + found.cFileName)) index = _wtoi(found.cFileName + 4);
        } while (index < 0 && FindNextFileW(search, &found));
        FindClose(search);
        return index;
    }

    bool Busy() { return ShowsRun(frame_); }

    // A copy of one of the test songs, a different one for each drop of a flow, so that each
    // has a place of its own on the player.
    std::wstring NextSong() {
        static const wchar_t* const samples[] = {L"mediaprobe/tagged.mp3", L"tags/itunes10.mp3",
                                                 L"decode/tone-id3-lame.mp3"};
        const std::wstring song = sources_ + L"song" + std::to_wstring(++songs_) + L".mp3";
        EXPECT_TRUE(CopyFileW(TestData(samples[(songs_ - 1) % 3]).c_str(), song.c_str(), FALSE));
        return song;
    }

    // A song dropped onto the window, once the player holds its write (the flow's held call).
    std::wstring DropIntoHeldWrite() {
        const std::wstring song = NextSong();
        EXPECT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        if (!HasFailure()) WaitHeld();
        return song;
    }

    // Drags the songs onto the window with the drop tool; its exit code (0 taken, 1 refused).
    DWORD DropOnWindow(const std::vector<std::wstring>& songs) { return ::DropOnWindow(frame_, songs, kWaitMs); }

    DWORD DropOnWindow(const std::wstring& song) { return DropOnWindow(std::vector<std::wstring>{song}); }

    void Drop() {
        const std::wstring song = NextSong();
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        ASSERT_TRUE(WaitUntil([&] { return Received(song) >= 0; }, kWaitMs)) << "the song did not reach the player";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the run did not end";
    }

    std::wstring DropLarge() {
        const std::wstring large = sources_ + L"large.mp3";
        EXPECT_TRUE(MakeLargeSong(large, kLargeSongBytes));
        EXPECT_EQ(0u, DropOnWindow(large)) << "the window refused the large song";
        EXPECT_TRUE(Busy()) << "the window shows no run after the drop";
        return large;
    }

    void DropDuringRun() {
        const std::wstring large = DropLarge();
        ASSERT_FALSE(HasFailure());
        const std::wstring song = NextSong();
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused a drop during the run";
        // Otherwise the flow would show nothing: the drop must have come while the run went on.
        ASSERT_LT(Received(large), 0) << "the large song's run ended before the second drop";
        ASSERT_TRUE(WaitUntil([&] { return Received(song) >= 0 && Received(large) >= 0; }, kWaitMs))
            << "the songs did not both reach the player";
        EXPECT_GT(Received(song), Received(large)) << "the song dropped during the run was written first";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the run did not end";
    }

    void CancelStall() {
        const std::wstring song = sources_ + L"held.mp3";
        ASSERT_TRUE(CopyFileW(TestData(L"decode/tone-id3-lame.mp3").c_str(), song.c_str(), FALSE));
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(engineHeld_.Get(), kWaitMs)) << "the engine was never held";
        ASSERT_TRUE(Busy()) << "the window shows no run while the engine holds its song";

        ASSERT_TRUE(PostClick(GetDlgItem(frame_, kCancelButton)));
        // The window answers all along: a cancel that waited for the engine would freeze it.
        const AnsweredWait cancel = WaitAnswering(frame_, kCancelCatchMs, [&] { return !Busy(); });
        EXPECT_TRUE(cancel.done) << "the cancel waited for the engine (" << cancel.tookMs << " ms)";
        EXPECT_EQ(0, cancel.unanswered) << "the window did not answer during the cancel";
        CWindowCapture picture;
        if (picture.Capture(frame_)) {
            const std::string name = std::string("installed_drop_flow_") + GetParam().name + "_cancelled";
            picture.SavePng(ScreenshotPath(std::wstring(name.begin(), name.end())));
        }

        ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
        EXPECT_LT(Received(song), 0) << "the song the engine held reached the player";
    }

    // The names of the player's objects' data files in its store.
    std::vector<std::wstring> StoredNames() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((player_->Folder() + L".standin\\data*.dat").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    // The songs the player keeps in its store.
    int StoredCount() {
        WIN32_FIND_DATAW found = {};
        HANDLE search = FindFirstFileW((player_->Folder() + L".standin\\data*.dat").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        int count = 0;
        do {
            ++count;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

    // The program's handles once they no longer change: what a run left behind for good, not
    // what its last threads are still letting go of.
    HandleCounts SettledHandles() {
        auto total = [](const HandleCounts& tally) {
            int sum = 0;
            for (const auto& kind : tally) sum += kind.second;
            return sum;
        };
        HandleCounts tally = HandleTally(quillbay_.Id());
        int same = 0;
        const DWORD start = GetTickCount();
        while (same < 4 && GetTickCount() - start < 60000) {
            Sleep(500);
            HandleCounts now = HandleTally(quillbay_.Id());
            same = total(now) == total(tally) ? same + 1 : 0;
            tally.swap(now);
        }
        return tally;
    }

    // One run of a song that the engine analyses; a cancelled one is cancelled while the engine
    // holds the song's first buffer, and the engine lets go of it after the cancel.
    void AnalysedRun(bool cancelled) {
        const int stored = StoredCount();
        ResetEvent(engineHeld_.Get());
        if (cancelled) ResetEvent(engineRelease_.Get());
        const std::wstring song = NextSong();
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(engineHeld_.Get(), kWaitMs)) << "the engine was given no buffer";
        if (cancelled) {
            ASSERT_TRUE(PostClick(GetDlgItem(frame_, kCancelButton)));
            const AnsweredWait cancel = WaitAnswering(frame_, kCancelCatchMs, [&] { return !Busy(); });
            SetEvent(engineRelease_.Get());
            ASSERT_TRUE(cancel.done) << "the run did not end at the Cancel";
            return;
        }
        ASSERT_TRUE(WaitUntil([&] { return StoredCount() > stored && !Busy(); }, kWaitMs))
            << "the analysed song did not reach the player";
    }

    void AnalysedRuns() {
        // Buffers pass unless a run holds them.
        SetEvent(engineRelease_.Get());
        // A finished and a cancelled run first: what each sets up once (the song a cancel leaves
        // to its engine is kept until the next one) is there from then on.
        ASSERT_NO_FATAL_FAILURE(AnalysedRun(false));
        ASSERT_NO_FATAL_FAILURE(AnalysedRun(true));
        HandleCounts afterTwo = SettledHandles();
        ASSERT_GT(afterTwo[L"Thread"], 0) << "the program's handles cannot be listed";
        for (int run = 3; run <= kAnalysedRuns; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_NO_FATAL_FAILURE(AnalysedRun(run % 2 == 0));
        }
        HandleCounts afterAll = SettledHandles();
        // Each run builds one filter graph: what the platform's own graphs leave is not the program's.
        const HandleCounts perGraph = PlatformGraphLeftovers();
        const int grown = HandlesGrown(afterTwo, afterAll, perGraph, kAnalysedRuns - 2);
        const std::string account = "after two runs: " + TallyText(afterTwo) + "\nafter " + std::to_string(kAnalysedRuns) +
                                    ": " + TallyText(afterAll) + "\nleft by each of the platform's graphs: " + TallyText(perGraph);
        EXPECT_LE(grown, kHandleSlack) << account;
        std::cout << account << std::endl;
    }

    void HeldPush() {
        const int stored = StoredCount();
        const std::wstring song = NextSong();
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(engineHeld_.Get(), kWaitMs)) << "the engine was never held";
        const DWORD heldAt = GetTickCount();
        const AnsweredWait run = WaitAnswering(frame_, kEngineBoundCatchMs, [&] { return !Busy(); });
        RecordProperty("RunAfterHoldMs", static_cast<int>(GetTickCount() - heldAt));
        EXPECT_TRUE(run.done) << "the run still went on " << run.tookMs << " ms after the engine held its song";
        EXPECT_EQ(0, run.unanswered) << "the window did not answer while the engine held the song";
        EXPECT_GT(StoredCount(), stored) << "the song the engine held did not reach the player";
        ASSERT_FALSE(HasFailure());
        const std::wstring report = ReadReport(L"installed_drop_flow_held_push_report");
        EXPECT_NE(std::wstring::npos, report.find(InstalledText(kTexts, 181) + L"\r\n" + song))
            << "the report does not list the song the engine held as not analysed:\n"
            << std::string(report.begin(), report.end());
        SetEvent(engineRelease_.Get());
    }

    void Dialog(UINT command) {
        PostMessageW(frame_, WM_COMMAND, command, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "command " << command << " opened no dialog";
        CWindowCapture picture;
        if (picture.Capture(dialog)) picture.SavePng(ScreenshotPath(L"installed_drop_flow_dialog_" + std::to_wstring(command)));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs)) << "the dialog did not close";
    }

    // The sync selection as the sync selection dialog stores it: the music switch on and an own
    // list of one folder that holds nothing, so that a sync finds nothing to send.
    void ChooseEmptySyncFolder() {
        const std::wstring id = ReadSettingText(L"CurrentDevId");
        SetDword(HKEY_CURRENT_USER, kSettingsKey, (id + L"_SyncPresetMusic").c_str(), 3);
        SetDword(HKEY_CURRENT_USER, kSettingsKey, (id + L"_SyncMusic").c_str(), 1);
        const std::wstring empty = TempFolder(L"DropFlowEmptySyncFolder");
        wchar_t appData[MAX_PATH] = {};
        GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
        const std::wstring lists = std::wstring(appData) + L"\\Tavrel Corporation\\Quillbay\\" + id;
        CreateDirectoryW(lists.c_str(), nullptr);
        const std::string line(empty.begin(), empty.end());
        ASSERT_TRUE(WriteFileText(lists + L"\\SyncPathMusic.dat", line + "\r\n"));
    }

    void SyncNow() {
        ChooseEmptySyncFolder();
        DWORD_PTR ignored = 0;
        // The window turns busy while it handles the command; the sync's scan ends it.
        ASSERT_TRUE(SendMessageTimeoutW(frame_, WM_COMMAND, kSyncNowCommand, 0, SMTO_NORMAL, kWaitMs, &ignored));
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the sync did not end";
    }

    // A copy of a test song under the name given, grown with silence to `size` bytes where that is
    // larger; the name at its end keeps each copy's bytes its own.
    std::wstring SongNamed(const std::wstring& name, uint64_t size = 0) {
        const std::wstring song = sources_ + name;
        EXPECT_TRUE(CopyFileW(TestData(L"decode/tone-id3-lame.mp3").c_str(), song.c_str(), FALSE))
            << "no copy of the song named with " << name.size() << " characters";
        CScopedHandle file(CreateFileW(song.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        const std::string mark(name.begin(), name.end());
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(std::max(size, FileSize(song) + mark.size()) - mark.size());
        DWORD written = 0;
        EXPECT_TRUE(file.IsValid() && SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) &&
                    WriteFile(file.Get(), mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr) &&
                    SetEndOfFile(file.Get()));
        return song;
    }

    // Opens the run's report with the window's Error button and closes it again; its text.
    std::wstring ReadReport(const std::wstring& screenshot) {
        const HWND error = GetDlgItem(frame_, kErrorButton);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(error) != FALSE; }, kIdleCatchMs))
            << "the window offers no report of the run";
        if (!IsWindowVisible(error) || !PostClick(error)) return std::wstring();
        HWND dialog = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (dialog = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "the Error button opened no report";
        if (dialog == nullptr) return std::wstring();
        // An edit control of another process gives its text only when asked by message.
        const HWND text = GetDlgItem(dialog, kLogText);
        DWORD_PTR length = 0;
        EXPECT_TRUE(SendMessageTimeoutW(text, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kAnswerMs, &length));
        std::wstring report(length + 1, L'\0');
        DWORD_PTR copied = 0;
        EXPECT_TRUE(SendMessageTimeoutW(text, WM_GETTEXT, report.size(), reinterpret_cast<LPARAM>(&report[0]),
                                        SMTO_NORMAL, kAnswerMs, &copied));
        report.resize(std::min<size_t>(copied, length));
        CWindowCapture picture;
        if (picture.Capture(dialog)) picture.SavePng(ScreenshotPath(screenshot));
        Press(GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs)) << "the report did not close";
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(error); }, kWaitMs))
            << "the Error button still shows after the report was read";
        return report;
    }

    void FillPlayer() {
        // A file the player cannot play comes first: the run has a report to offer when it stops.
        const std::wstring notes = sources_ + L"notes.txt";
        ASSERT_TRUE(WriteFileText(notes, "liner notes\r\n"));
        std::vector<std::wstring> songs = {notes};
        for (int i = 1; i <= 6; ++i) {
            songs.push_back(SongNamed(L"filling" + std::to_wstring(i) + L".mp3", kFillingSongBytes));
        }
        ASSERT_EQ(0u, DropOnWindow(songs)) << "the window refused the songs";
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (box = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "the program did not say that the player is full";
        // The player's full while songs still come: the run is stopped (not ended by its last song).
        ASSERT_EQ(InstalledText(kTexts, 174), WindowText(GetDlgItem(box, kMessageBoxText)));
        CWindowCapture message;
        if (message.Capture(box)) message.SavePng(ScreenshotPath(L"installed_drop_flow_full_player_message"));
        Press(GetDlgItem(box, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kWaitMs)) << "the message did not close";

        // The run has ended: the window is idle, and its settings and delete buttons work again.
        EXPECT_TRUE(WaitUntil([&] { return !Busy(); }, kIdleCatchMs))
            << "the window still shows the run " << kIdleCatchMs << " ms after the message was closed";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame_, kSettingsButton))) << "Settings is disabled";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame_, kDeleteMusicButton))) << "the delete button is disabled";
        RECT area = {};
        GetWindowRect(frame_, &area);
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_full_player_ended")));
        ASSERT_FALSE(HasFailure());
        const std::wstring report = ReadReport(L"installed_drop_flow_full_player_report");
        EXPECT_NE(std::wstring::npos, report.find(InstalledText(kTexts, 180) + L"\r\n" + notes))
            << "the report does not name the file the player cannot play";
        PostClick(GetDlgItem(frame_, kSettingsButton));
        HWND settings = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (settings = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "Settings did not open";
        PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }, kWaitMs)) << "the settings did not close";
    }

    void LongNames() {
        // 200 characters fit the player's paths; 255 do not, though the PC and the player's
        // folders take such a name.
        const std::wstring fits = SongNamed(std::wstring(196, L'f') + L".mp3");
        const std::wstring tooLong = SongNamed(std::wstring(251, L'l') + L".mp3");
        ASSERT_EQ(0u, DropOnWindow({fits, tooLong})) << "the window refused the songs";
        ASSERT_TRUE(WaitUntil([&] { return Received(fits) >= 0; }, kWaitMs)) << "the song of 200 characters did not land";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the run did not end";
        const std::wstring report = ReadReport(L"installed_drop_flow_long_names_report");
        const size_t notAdded = report.find(InstalledText(kTexts, 179));
        EXPECT_NE(std::wstring::npos, notAdded) << "the report names no song that could not be added";
        const size_t listed = report.find(tooLong.substr(sources_.size()));
        EXPECT_NE(std::wstring::npos, listed) << "the report does not name the song of 255 characters";
        EXPECT_LT(notAdded, listed) << "the song of 255 characters is listed under another heading";
        EXPECT_EQ(std::wstring::npos, report.find(InstalledText(kTexts, 180))) << "a song is blamed on its type";
        EXPECT_LT(Received(tooLong), 0) << "the song of 255 characters reached the player";
    }

    void ScriptEnds(const wchar_t* actions, int ends) {
        ChooseEmptySyncFolder();
        const std::wstring result = sources_ + L"ends.txt";
        DeleteFileW(result.c_str());
        const std::wstring song = NextSong();
        CTestProcess client;
        ASSERT_TRUE(client.Start(SystemProgram(L"cscript.exe"), L"//nologo \"" + TestScript(L"end_count_client.js") + L"\" \"" +
                                                                    result + L"\" \"" + song + L"\" " + actions));
        ASSERT_TRUE(client.Wait(kWaitMs * 3)) << "the script client did not end";
        std::string said = ReadFileText(result);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        EXPECT_EQ("ended " + std::to_string(ends), said) << "the script's " << std::string(actions, actions + wcslen(actions));
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the window stayed busy";
    }

    // The user opens a dialog (the delete dialog with the window's button, others with their
    // command; none for 0, a dialog a script opened), waits until it shows what it is for (a
    // delete dialog its tree of the player's songs) and closes it with its own button.
    void DialogClosed(UINT command) {
        if (command == kDeleteMusicCommand) {
            ASSERT_TRUE(PostClick(GetDlgItem(frame_, kDeleteMusicButton)));
        } else if (command != 0) {
            PostMessageW(frame_, WM_COMMAND, command, 0);
        }
        const HWND dialog = WaitForDialog(L"installed_drop_flow_dialog_closed_" + std::to_wstring(command));
        ASSERT_FALSE(HasFailure());
        const HWND deleteClose = GetDlgItem(dialog, kDeleteClose);
        Press(deleteClose != nullptr ? deleteClose : GetDlgItem(dialog, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs)) << "the dialog did not close";
    }

    // Presses a button of the program's dialogs: posted, as a click comes, or sent and waited for
    // once the flow presses as another program.
    void Press(HWND button) {
        if (!pressesSent_) {
            EXPECT_TRUE(PostClick(button));
            return;
        }
        DWORD_PTR ignored = 0;
        EXPECT_NE(0, SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, kWaitMs, &ignored))
            << "the button did not take the press";
    }

    void DialogClosedAtOnce() {
        ASSERT_TRUE(PostClick(GetDlgItem(frame_, kDeleteMusicButton)));
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "the delete button opened no dialog";
        Press(GetDlgItem(dialog, kDeleteClose));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs)) << "the dialog did not close";
    }

    // A script client that connects (and with "delete" opens the delete dialog) and then listens,
    // making cheap calls, while the flow's later steps run.
    void ScriptListens(const wchar_t* opens) {
        listenReady_ = sources_ + L"listening.txt";
        listenStop_ = sources_ + L"stop-listening.txt";
        listenOutput_ = sources_ + L"listen-client.txt";
        DeleteFileW(listenReady_.c_str());
        DeleteFileW(listenStop_.c_str());
        listener_ = std::make_unique<CTestProcess>();
        ASSERT_TRUE(listener_->Start(SystemProgram(L"cscript.exe"),
                                     L"//nologo \"" + TestScript(L"listen_client.js") + L"\" \"" + listenReady_ + L"\" \"" +
                                         listenStop_ + L"\" " + opens,
                                     listenOutput_));
        ASSERT_TRUE(WaitUntil([&] { return GetFileAttributesW(listenReady_.c_str()) != INVALID_FILE_ATTRIBUTES; }, kWaitMs))
            << "the script client never listened";
    }

    // The listening client is told to stop: each of its calls comes back, so it ends.
    void ScriptListenEnds() {
        ASSERT_TRUE(listener_ != nullptr) << "no script client listens";
        ASSERT_TRUE(WriteFileText(listenStop_, "stop"));
        const DWORD stoppedAt = GetTickCount();
        const bool ended = listener_->Wait(kListenEndCatchMs);
        ASSERT_TRUE(ended) << "the script client still runs " << GetTickCount() - stoppedAt
                           << " ms after its listen ended: a call of it never came back";
        // Wine's console programs may print lines of their own before the client's last one.
        std::string said = ReadFileText(listenOutput_);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        const std::string last = said.substr(said.find_last_of('\n') == std::string::npos ? 0 : said.find_last_of('\n') + 1);
        EXPECT_EQ(0u, last.find("listened ")) << "the script client said: " << said;
    }

    // Waits until the player holds the call it was told to hold; the moment the hold began.
    DWORD WaitHeld() {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held_.Get(), kWaitMs)) << "the player never held its call";
        return GetTickCount();
    }

    // Once the player lets go of the held write, the song is not there: the run was cancelled
    // (the next song waits for the held write to return, but not for its end).
    void ExpectHeldSongNeverArrives(const std::wstring& song, DWORD heldAt) {
        const DWORD sinceHold = GetTickCount() - heldAt;
        if (sinceHold < kHeldWriteMs + 3000) Sleep(kHeldWriteMs + 3000 - sinceHold);
        EXPECT_LT(Received(song), 0) << "the cancelled song reached the player";
    }

    void CancelHeldWrite() {
        const std::wstring song = NextSong();
        ASSERT_EQ(0u, DropOnWindow(song)) << "the window refused the drop";
        const DWORD heldAt = WaitHeld();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(Busy()) << "the window shows no run while the player holds the write";
        ASSERT_TRUE(PostClick(GetDlgItem(frame_, kCancelButton)));
        const AnsweredWait cancel = WaitAnswering(frame_, kCancelCatchMs, [&] { return !Busy(); });
        EXPECT_TRUE(cancel.done) << "the window was still busy " << cancel.tookMs << " ms after its Cancel";
        EXPECT_EQ(0, cancel.unanswered) << "the window's thread stopped answering during the cancel";
        RECT area = {};
        GetWindowRect(frame_, &area);
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_held_write_cancelled")));
        ExpectHeldSongNeverArrives(song, heldAt);
        // The write's late return shows neither a run nor a failure of the cancelled song.
        EXPECT_FALSE(Busy()) << "the window shows a run again after the held write returned";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame_, kErrorButton))) << "the cancelled song is reported as failed";
    }

    // Closes the window: the program ends within the exit's bound, without a fault.
    void CloseExpectingCleanExit() {
        const DWORD closedAt = GetTickCount();
        PostMessageW(frame_, WM_CLOSE, 0, 0);
        DWORD exitCode = 1;
        const bool ended = quillbay_.Wait(kExitCatchMs, &exitCode);
        ASSERT_TRUE(ended) << "Quillbay still runs " << kExitCatchMs << " ms after it was closed";
        // The exit's time beside a dialog's is the floor that a held call's exit is measured against.
        RecordProperty("ExitMs", static_cast<int>(GetTickCount() - closedAt));
        frame_ = nullptr;
        // A fault ends the program with its exception code (0xC000001D for an illegal instruction).
        EXPECT_EQ(0u, exitCode) << "the program ended with 0x" << std::hex << exitCode;
    }

    // Waits for the dialog of the program to show, and for a delete dialog's tree of the player's
    // songs, which a thread of its own fills; a screenshot of it under the name given.
    HWND WaitForDialog(const std::wstring& screenshot) {
        HWND dialog = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (dialog = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "no dialog opened";
        const HWND tree = GetDlgItem(dialog, kDeleteTree);
        if (tree != nullptr) {
            EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 1; },
                                  kWaitMs))
                << "the dialog shows no tree of the player's songs";
        }
        CWindowCapture picture;
        if (dialog != nullptr && picture.Capture(dialog)) picture.SavePng(ScreenshotPath(screenshot));
        return dialog;
    }

    void CloseDuringDialog(UINT command) {
        PostMessageW(frame_, WM_COMMAND, command, 0);
        WaitForDialog(L"installed_drop_flow_close_under_dialog_" + std::to_wstring(command));
        ASSERT_FALSE(HasFailure());
        CloseExpectingCleanExit();
    }

    // As a script opens it, the delete dialog runs on a thread of its own with its own apartment.
    void CloseDuringScriptDelete() {
        CTestProcess client;
        ASSERT_TRUE(client.Start(SystemProgram(L"cscript.exe"), L"//nologo \"" + TestScript(L"open_delete_dialog.js") + L"\""));
        DWORD exitCode = 99;
        ASSERT_TRUE(client.Wait(kWaitMs, &exitCode)) << "the script client did not end";
        ASSERT_EQ(0u, exitCode) << "the script could not open the dialog";
        WaitForDialog(L"installed_drop_flow_close_under_script_delete_dialog");
        ASSERT_FALSE(HasFailure());
        CloseExpectingCleanExit();
    }

    // The window learns of a device change (or a resume from standby, after which the player in use
    // is read again) while the player holds a song's write, and with it every other call: it answers
    // every round trip within a second while it looks for players, until the player lets go. The
    // write then goes on (the player stayed), the song lands and the run ends without a failure.
    void DeviceChangeHeldWrite(UINT message, WPARAM event) {
        const std::wstring song = DropIntoHeldWrite();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(PostMessageW(frame_, message, event, 0));
        const AnsweredWait check =
            WaitAnswering(frame_, kWaitMs, [&] { return Received(song) >= 0; }, kDeviceCheckAnswerMs);
        EXPECT_TRUE(check.done) << "the held song did not reach the player";
        EXPECT_EQ(0, check.unanswered) << "the window did not answer within " << kDeviceCheckAnswerMs
                                       << " ms while the player held the write";
        EXPECT_GT(check.tookMs, kHeldWriteMs / 2) << "the player let go of the write too early to show a wait";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the run did not end";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame_, kErrorButton))) << "the held song is reported as failed";
        RECT area = {};
        GetWindowRect(frame_, &area);
        const std::string name = std::string("installed_drop_flow_") + GetParam().name + "_let_go";
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(std::wstring(name.begin(), name.end()))));
    }

    // The player goes while it holds a song's write: the window answers every round trip within a
    // second while the check waits for the write to return, then shows no player and no run. Plugged
    // in again, the player is found.
    void UnplugHeldWrite() {
        const std::wstring song = DropIntoHeldWrite();
        ASSERT_FALSE(HasFailure());
        player_->Disconnect();
        ASSERT_TRUE(PostMessageW(frame_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
        const AnsweredWait check =
            WaitAnswering(frame_, kWaitMs, [&] { return !PlayerInUse() && !Busy(); }, kDeviceCheckAnswerMs);
        EXPECT_TRUE(check.done) << "the window still shows the unplugged player or its run";
        EXPECT_EQ(0, check.unanswered) << "the window did not answer within " << kDeviceCheckAnswerMs
                                       << " ms while the check waited for the held write";
        EXPECT_GT(check.tookMs, kHeldWriteMs / 2) << "the player let go of the write too early to show a wait";
        RECT area = {};
        GetWindowRect(frame_, &area);
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_unplugged_during_held_write")));
        ExpectToldInTheReport(song, L"installed_drop_flow_unplugged_report");

        player_->Connect();
        ASSERT_TRUE(PostMessageW(frame_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
        ASSERT_TRUE(WaitUntil([] { return PlayerInUse(); }, kWaitMs)) << "the player plugged in again was not found";
    }

    // The song left unwritten is in the report the window offers: by name among the files that
    // could not be transferred, or in the sentence that tells how many did not reach the player.
    void ExpectToldInTheReport(const std::wstring& song, const wchar_t* screenshot) {
        const std::wstring report = ReadReport(screenshot);
        EXPECT_NE(std::wstring::npos, report.find(InstalledText(kTexts, 183))) << report;
        const std::wstring name = song.substr(song.find_last_of(L'\\') + 1);
        EXPECT_TRUE(report.find(name) != std::wstring::npos || report.find(L"did not reach the player") != std::wstring::npos)
            << report;
    }

    // A song dropped as the player is swapped for another: the first player holds its write, so it
    // is on neither when the check has seen the change. The run ends on the window, which offers
    // its report telling of the song, and the next drop reaches the new player.
    void SwapHeldWrite() {
        const std::wstring song = DropIntoHeldWrite();
        ASSERT_FALSE(HasFailure());
        player_->Disconnect();
        player_->Connect(L"swapped-in-player");
        ASSERT_TRUE(PostMessageW(frame_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the window still shows the swapped player's run";
        RECT area = {};
        GetWindowRect(frame_, &area);
        EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_swapped_during_held_write")));
        ExpectToldInTheReport(song, L"installed_drop_flow_swapped_report");
        // The first player's write comes back within its hold; nothing of it lands.
        Sleep(kHeldWriteMs);
        EXPECT_LT(Received(song), 0) << "the song of the swapped player's run reached a player";
    }

    // The window shows while the player holds the start's device check, answers every round trip
    // within a second until the player lets go, and then shows the player.
    void HeldStartCheck() {
        EXPECT_TRUE(IsWindowVisible(frame_)) << "the window does not show while the player holds the check";
        RECT area = {};
        GetWindowRect(frame_, &area);
        // A window just shown may not have painted yet on a busy machine; one that stays blank while
        // the player holds the check never paints.
        EXPECT_TRUE(WaitUntil([&] { return GrabScreenArea(area, ScreenshotPath(L"installed_drop_flow_start_check_held")); },
                              kPaintWaitMs))
            << "the window shows nothing while the player holds the check";
        const AnsweredWait check = WaitAnswering(frame_, kWaitMs, [] { return PlayerInUse(); }, kDeviceCheckAnswerMs);
        EXPECT_TRUE(check.done) << "the player was not found once it let go";
        EXPECT_EQ(0, check.unanswered) << "the window did not answer within " << kDeviceCheckAnswerMs
                                       << " ms while the player held the start's check";
        EXPECT_GT(check.tookMs, kHeldWriteMs / 2) << "the window came only once the player had let go";
    }

    // Closed while the player holds the start's check, the program ends within its bound, long
    // before the player lets go.
    void CloseHeldStartCheck() {
        ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
        EXPECT_LT(GetTickCount() - startHeldAt_, kHeldLongMs) << "the program ended only once the player let go";
    }

    // Songs dropped; the player holds the first one's write, and with it the contents stage's look
    // whether the next one is on it. The window is closed a second before the player answers: no
    // song's write begins after the close, so the player holds no object it did not hold then.
    void CloseAsThePlayerLetsGo() {
        const std::vector<std::wstring> songs = {NextSong(), NextSong(), NextSong()};
        ASSERT_EQ(0u, DropOnWindow(songs)) << "the window refused the songs";
        const DWORD heldAt = WaitHeld();
        ASSERT_FALSE(HasFailure());
        const DWORD closeAfterMs = GetParam().heldMs - kAnswerAfterCloseMs;
        const DWORD sinceHold = GetTickCount() - heldAt;
        if (sinceHold < closeAfterMs) Sleep(closeAfterMs - sinceHold);
        const std::vector<std::wstring> objects = StoredNames();
        ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
        const DWORD sinceHoldAtEnd = GetTickCount() - heldAt;
        RecordProperty("EndedAfterTheHoldMs", static_cast<int>(sinceHoldAtEnd) - static_cast<int>(GetParam().heldMs));
        // The held song's object, cut off, may be gone; none may have come.
        for (const std::wstring& object : StoredNames()) {
            EXPECT_NE(objects.end(), std::find(objects.begin(), objects.end(), object))
                << "the player got an object after the window was closed";
        }
        for (const std::wstring& song : songs) EXPECT_LT(Received(song), 0) << "a song reached the player after the close";
    }

    void CloseHeldWrite() {
        const std::wstring song = DropIntoHeldWrite();
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
        EXPECT_LT(Received(song), 0) << "the song reached the player though its write was cut off";
    }

    // Opens the delete dialog through the window's command, ticks every song and presses Delete;
    // returns once the player holds the delete and the dialog shows its run.
    void StartHeldDelete(HWND* dialog) {
        PostMessageW(frame_, WM_COMMAND, kDeleteMusicCommand, 0);
        ASSERT_TRUE(WaitUntil([&] { return (*dialog = OtherDialogOf(quillbay_.Id(), nullptr)) != nullptr; }, kWaitMs))
            << "the delete dialog did not open";
        const HWND tree = GetDlgItem(*dialog, kDeleteTree);
        const HWND button = GetDlgItem(*dialog, kDeleteButton);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(tree) && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 1; }, kWaitMs))
            << "the dialog shows no tree of the player's songs";
        // Ticking the root ticks every song, and the dialog's Delete can be pressed.
        ASSERT_TRUE(ClickTreeRootUntil(tree, [&] { return IsWindowEnabled(button) != FALSE; })) << "nothing was ticked";
        const std::wstring deleteText = WindowText(button);
        ASSERT_TRUE(PostClick(button));
        WaitHeld();
        ASSERT_FALSE(HasFailure());
        ASSERT_NE(deleteText, WindowText(button)) << "the dialog does not show its run";
    }

    // The delete dialog refuses a plain close while it deletes: the window's close ends it all the
    // same, and the program ends without a fault and without waiting for the player to let go.
    void CloseHeldDelete() {
        HWND dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartHeldDelete(&dialog));
        const DWORD closedAt = GetTickCount();
        PostMessageW(frame_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kCancelCatchMs))
            << "the delete dialog still shows " << kCancelCatchMs << " ms after the window was closed";
        DWORD exitCode = 1;
        const bool ended = quillbay_.Wait(kExitCatchMs, &exitCode);
        ASSERT_TRUE(ended) << "Quillbay still runs " << GetTickCount() - closedAt << " ms after it was closed";
        RecordProperty("ExitMs", static_cast<int>(GetTickCount() - closedAt));
        frame_ = nullptr;
        EXPECT_EQ(0u, exitCode) << "the program ended with 0x" << std::hex << exitCode;
    }

    void CancelHeldDelete() {
        HWND dialog = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartHeldDelete(&dialog));
        const HWND tree = GetDlgItem(dialog, kDeleteTree);
        const HWND button = GetDlgItem(dialog, kDeleteButton);
        const HWND close = GetDlgItem(dialog, kDeleteClose);
        const std::wstring cancelText = WindowText(button);
        const std::wstring deleting = WindowText(GetDlgItem(dialog, kDeleteStatus));

        ASSERT_TRUE(PostClick(button));
        const AnsweredWait cancel =
            WaitAnswering(dialog, kCancelCatchMs, [&] { return WindowText(button) != cancelText; });
        EXPECT_TRUE(cancel.done) << "the dialog still showed its Cancel " << cancel.tookMs << " ms after it was pressed";
        EXPECT_EQ(0, cancel.unanswered) << "the dialog's thread stopped answering during the cancel";
        EXPECT_TRUE(IsWindowEnabled(close)) << "the dialog cannot be closed after the cancel";
        EXPECT_NE(deleting, WindowText(GetDlgItem(dialog, kDeleteStatus))) << "the dialog still shows the run";
        CWindowCapture picture;
        if (picture.Capture(dialog)) picture.SavePng(ScreenshotPath(L"installed_drop_flow_held_delete_cancelled"));

        // Once the player lets go, the dialog shows its songs as they are: the held delete went
        // through in the end, and none is left ticked.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(tree) != FALSE; }, kWaitMs)) << "the tree never came back";
        EXPECT_EQ(1, SendMessageW(tree, TVM_GETCOUNT, 0, 0));
        EXPECT_FALSE(IsWindowEnabled(button));
        ASSERT_TRUE(PostClick(close));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs)) << "the dialog did not close";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }, kWaitMs)) << "the window stayed busy";
    }

    void Run(const Step& step) {
        switch (step.act) {
            case Act::kDrop: return Drop();
            case Act::kDropDuringRun: return DropDuringRun();
            case Act::kDropLarge: DropLarge(); return;
            case Act::kDialog: return Dialog(step.command);
            case Act::kSyncNow: return SyncNow();
            case Act::kScriptEnds: return ScriptEnds(step.script, step.ends);
            case Act::kCancelHeldWrite: return CancelHeldWrite();
            case Act::kCloseHeldWrite: return CloseHeldWrite();
            case Act::kCloseAsThePlayerLetsGo: return CloseAsThePlayerLetsGo();
            case Act::kCancelHeldDelete: return CancelHeldDelete();
            case Act::kCancelStall: return CancelStall();
            case Act::kAnalysedRuns: return AnalysedRuns();
            case Act::kHeldPush: return HeldPush();
            case Act::kCloseHeldDelete: return CloseHeldDelete();
            case Act::kCloseDuringDialog: return CloseDuringDialog(step.command);
            case Act::kCloseDuringScriptDelete: return CloseDuringScriptDelete();
            case Act::kDeviceChangeHeldWrite: return DeviceChangeHeldWrite(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
            case Act::kResumeHeldWrite: return DeviceChangeHeldWrite(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
            case Act::kUnplugHeldWrite: return UnplugHeldWrite();
            case Act::kSwapHeldWrite: return SwapHeldWrite();
            case Act::kHeldStartCheck: return HeldStartCheck();
            case Act::kCloseHeldStartCheck: return CloseHeldStartCheck();
            case Act::kClose: return CloseExpectingCleanExit();
            case Act::kFillPlayer: return FillPlayer();
            case Act::kLongNames: return LongNames();
            case Act::kCancelITunesHold: return CancelITunesHold();
            case Act::kCloseITunesHold: return CloseITunesHold();
            case Act::kDialogClosed: return DialogClosed(step.command);
            case Act::kDialogClosedAtOnce: return DialogClosedAtOnce();
            case Act::kPressesFromAnotherProgram: pressesSent_ = true; return;
            case Act::kScriptListens: return ScriptListens(step.script);
            case Act::kScriptListenEnds: return ScriptListenEnds();
        }
    }

    std::unique_ptr<CSimulatedPlayer> player_;
    std::wstring sources_;
    int songs_ = 0;
    CTestProcess quillbay_;
    HWND frame_ = nullptr;
    // Set by the player as it begins to hold the call the flow asks it to hold.
    CScopedHandle held_;
    // When the test saw the player begin to hold the start's check.
    DWORD startHeldAt_ = 0;
    CScopedHandle engineRelease_;
    CScopedHandle engineHeld_;
    CScopedHandle iTunesRelease_;
    CScopedHandle iTunesHeld_;
    // The test thread's apartment while the flow keeps iTunes open; it outlives the keeper.
    std::unique_ptr<CScopedComApartment> apartment_;
    CScopedComPtr<IDispatch> iTunesKeeper_;
    std::wstring iTunesSong_;
    bool pressesSent_ = false;
    std::unique_ptr<CTestProcess> listener_;
    std::wstring listenReady_;
    std::wstring listenStop_;
    std::wstring listenOutput_;
};

TEST_P(InstalledDropFlowsTest, Flow) {
    int number = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        ASSERT_NO_FATAL_FAILURE(Run(step));
    }
    // A flow that closed the program has shown its window already.
    if (frame_ == nullptr || !IsWindow(frame_)) return;
    RECT area = {};
    GetWindowRect(frame_, &area);
    const std::string name = std::string("installed_drop_flow_") + GetParam().name;
    EXPECT_TRUE(GrabScreenArea(area, ScreenshotPath(std::wstring(name.begin(), name.end()))));
}

const Step kDrop{Act::kDrop};

const Flow kFlows[] = {
    {"SettingsCancelled", {kDrop, {Act::kDialog, kSettingsCommand}, kDrop}},
    {"DeleteDialogClosed", {kDrop, {Act::kDialog, kDeleteMusicCommand}, kDrop}},
    {"SyncSelectionCancelled", {kDrop, {Act::kDialog, kMusicPresetCommand}, kDrop}},
    {"SyncWithNothingNew", {kDrop, {Act::kSyncNow}, kDrop}},
    {"DropDuringATransfer", {{Act::kDropDuringRun}}},
    {"ScriptSyncWithNothingNew", {{Act::kScriptEnds, 0, L"sync"}, kDrop}},
    {"ScriptSyncWithNothingNewThenCancel", {{Act::kScriptEnds, 0, L"sync cancel", 2}, kDrop}},
    {"ScriptCancelOfARunWithNothingLeft", {{Act::kScriptEnds, 0, L"send cancel", 2}, kDrop}},
    {"ScriptCancelDuringALargeWrite", {{Act::kDropLarge}, {Act::kScriptEnds, 0, L"cancel"}, kDrop}},
    {"CancelDuringAHeldWrite", {{Act::kCancelHeldWrite}, kDrop}, L"write", kHeldWriteMs},
    {"CloseDuringAHeldWrite", {{Act::kCloseHeldWrite}}, L"write", kHeldLongMs},
    {"CloseAsThePlayerLetsGoOfAWrite", {{Act::kCloseAsThePlayerLetsGo}}, L"write", kHeldPastTheCloseMs, nullptr, true},
    {"DeviceChangeDuringAHeldWrite", {{Act::kDeviceChangeHeldWrite}, kDrop, {Act::kClose}}, L"write", kHeldWriteMs,
     nullptr, true},
    {"ResumeDuringAHeldWrite", {{Act::kResumeHeldWrite}, kDrop, {Act::kClose}}, L"write", kHeldWriteMs, nullptr, true},
    {"UnplugDuringAHeldWrite", {{Act::kUnplugHeldWrite}, kDrop, {Act::kClose}}, L"write", kHeldWriteMs, nullptr, true},
    {"DropAsThePlayerIsSwapped", {{Act::kSwapHeldWrite}, kDrop, {Act::kClose}}, L"write", kHeldWriteMs},
    {"HeldListingAtTheStart", {{Act::kHeldStartCheck}, kDrop, {Act::kClose}}, L"list", kHeldWriteMs, nullptr, true},
    {"CloseDuringAHeldListingAtTheStart", {{Act::kCloseHeldStartCheck}}, L"list", kHeldLongMs, nullptr, true},
    {"CancelOfAHeldDelete", {kDrop, {Act::kCancelHeldDelete}, kDrop}, L"delete", kHeldDeleteMs},
    {"CancelWhileTheEngineHoldsABuffer", {{Act::kCancelStall}}, nullptr, 0, L"holdAt=push"},
    {"CancelWhileTheEngineInitializes", {{Act::kCancelStall}}, nullptr, 0, L"holdAt=initialize"},
    {"AnalysedRunsKeepNoHandles", {{Act::kAnalysedRuns}}, nullptr, 0, L"holdAt=push"},
    {"TheEngineHoldsABufferWithoutACancel", {{Act::kHeldPush}}, nullptr, 0, L"holdAt=push"},
    {"CloseDuringAHeldDelete", {kDrop, {Act::kCloseHeldDelete}}, L"delete", kHeldLongMs},
    {"CloseDuringADeleteHeldThroughTheExit", {kDrop, {Act::kCloseHeldDelete}}, L"delete", kHeldThroughTheExitMs,
     nullptr, false, kDefaultPlayerMiB, false, kLeftWorkFiles},
    {"CloseUnderTheDeleteDialog", {kDrop, {Act::kCloseDuringDialog, kDeleteMusicCommand}}},
    {"CloseUnderTheScriptsDeleteDialog", {kDrop, {Act::kCloseDuringScriptDelete}}},
    {"CloseUnderTheSyncSelection", {{Act::kCloseDuringDialog, kMusicPresetCommand}}},
    {"CloseUnderTheSettings", {{Act::kCloseDuringDialog, kSettingsCommand}}},
    {"FullPlayer", {{Act::kFillPlayer}, kDrop}, nullptr, 0, nullptr, false, kSmallPlayerMiB},
    {"LongNames", {{Act::kLongNames}, kDrop}},
    {"CancelWhileITunesHoldsItsWalk", {{Act::kCancelITunesHold}, kDrop}, nullptr, 0, nullptr, false, kDefaultPlayerMiB,
     true},
    {"CloseWhileITunesHoldsItsWalk", {{Act::kCloseITunesHold}}, nullptr, 0, nullptr, false, kDefaultPlayerMiB, true},
    {"ScriptListensThroughTheDeleteDialog",
     {{Act::kScriptListens}, kDrop, {Act::kDialogClosed, kDeleteMusicCommand}, kDrop, {Act::kScriptListenEnds}}},
    // The user reads the run's report in the log dialog.
    {"ScriptListensThroughTheLogDialog", {{Act::kScriptListens}, {Act::kLongNames}, kDrop, {Act::kScriptListenEnds}}},
    {"ScriptListensThroughTheDeleteDialogItOpened",
     {kDrop, {Act::kScriptListens, 0, L"delete"}, {Act::kDialogClosed}, kDrop, {Act::kScriptListenEnds}}},
    // A press sent from another program ends the dialog while the window's thread looks at its
    // queue, where the script's next call waits: the call must still be served.
    {"ScriptListensThroughTheDeleteDialogClosedFromAnotherProgram",
     {{Act::kScriptListens}, kDrop, {Act::kPressesFromAnotherProgram}, {Act::kDialogClosed, kDeleteMusicCommand}, kDrop,
      {Act::kScriptListenEnds}}},
    {"ScriptListensThroughTheDeleteDialogClosedAtOnceFromAnotherProgram",
     {{Act::kScriptListens}, {Act::kPressesFromAnotherProgram}, {Act::kDialogClosedAtOnce}, kDrop,
      {Act::kScriptListenEnds}}},
    {"ScriptListensThroughTheLogDialogClosedFromAnotherProgram",
     {{Act::kScriptListens}, {Act::kPressesFromAnotherProgram}, {Act::kLongNames}, kDrop, {Act::kScriptListenEnds}}},
    // The player-full message is a platform message box, shown while a worker waits for it.
    {"ScriptListensThroughTheFullPlayerMessageClosedFromAnotherProgram",
     {{Act::kScriptListens}, {Act::kPressesFromAnotherProgram}, {Act::kFillPlayer}, kDrop, {Act::kScriptListenEnds}},
     nullptr, 0, nullptr, false, kSmallPlayerMiB},
};

INSTANTIATE_TEST_SUITE_P(Installed, InstalledDropFlowsTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) { return std::string(info.param.name); });

}  // namespace
