// Outside components that stall again and again under the installed Quillbay.exe: the analysis
// engine holding a call through twenty Cancels in a row, and a CD lookup that never answers in a
// run of a hundred songs. A stalled component is asked nothing more while its call is held, so
// neither threads nor the run's time pile up, and once the call returns the component is used
// again.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/util/ScopedWin.h"
#include "tests/installed/InstalledTestSupport.h"
#include "tests/support/ProcessWatch.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

namespace {

const int kHeldCancels = 20;
// Threads a held song may keep beside the program's own while the engine holds its call: the
// engine's thread left in the call, its tear-down and the decoder graph's threads.
const int kHeldThreadsAllowed = 12;
// What the program may hold beyond its count before the hold once the engine let go.
const int kThreadsBackWithin = 3;
// Handles: each held song kept about sixty. Wine counts the slots of the process's handle table,
// which grows and shrinks by halves, so the bound allows one doubling beside a held song's own.
long HandlesAllowed(long before) { return 2 * before + 100; }
const size_t kLookupSongs = 100;
// The run's hang catcher: the lookup's own bound is a minute, and each of the songs then takes
// moments; a stage that asked the lookup again for each song would need over an hour and a half.
const DWORD kLookupRunBoundMs = 15 * 60000;

// The files the simulated player received (its uploads keep their data as data<N>.dat).
std::vector<std::wstring> ReceivedFiles(const std::wstring& playerFolder) {
    std::vector<std::wstring> files;
    const std::wstring store = playerFolder + L".standin\\";
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((store + L"data*.dat").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        files.push_back(store + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

// Whether the file holds the bytes: the simulated engine's payload record, written into the tags of
// an analysed song.
bool FileHolds(const std::wstring& path, const std::string& bytes) {
    const std::string text = ReadFileText(path);
    return std::search(text.begin(), text.end(), bytes.begin(), bytes.end()) != text.end();
}

class InstalledStallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Installed().empty()) << "QB_INSTALLED_TREE names no installed tree";
        SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AutoUpdate", 0);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"CurrentDevId");
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = std::wstring(test->name(), test->name() + strlen(test->name()));
        name_.erase(std::remove_if(name_.begin(), name_.end(), [](wchar_t c) { return !iswalnum(c); }), name_.end());
        player_ = std::make_unique<CSimulatedPlayer>(false, (L"StallPlayer" + name_).c_str(), 2048);
        player_->Connect();
        sources_ = TempFolder((L"StallSongs" + name_).c_str());
    }

    void TearDown() override {
        if (frame_ != nullptr && IsWindow(frame_)) PostMessageW(frame_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(quillbay_.Wait(kWaitMs)) << "Quillbay did not end";
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", nullptr);
        SetEnvironmentVariableW(L"QB_CDDB_STANDIN", nullptr);
        if (!uiModeFile_.empty()) DeleteFileW(uiModeFile_.c_str());
    }

    // Starts Quillbay.exe from the folder and waits until its window shows and it found the player.
    void StartQuillbay(const std::wstring& programFolder) {
        ASSERT_TRUE(quillbay_.Start(programFolder + L"Quillbay.exe", L""));
        frame_ = WaitForProcessWindow(quillbay_.Id(), kFrameClass, L"Quillbay", kWaitMs);
        ASSERT_NE(nullptr, frame_) << "Quillbay shows no window";
        ASSERT_TRUE(WaitUntil([] {
            wchar_t value[MAX_PATH] = {};
            DWORD bytes = sizeof(value) - sizeof(wchar_t);
            return RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"CurrentDevId", RRF_RT_REG_SZ, nullptr, value,
                                &bytes) == ERROR_SUCCESS && value[0] != L'\0';
        }, kWaitMs)) << "Quillbay did not find the simulated player";
    }

    // A copy of the fixture under a name of its own, so that each song has a place of its own on
    // the player.
    std::wstring NewSong(const wchar_t* fixture) {
        const std::wstring song = sources_ + L"song" + std::to_wstring(++songs_) + L".mp3";
        EXPECT_TRUE(CopyFileW(TestData(fixture).c_str(), song.c_str(), FALSE));
        return song;
    }

    void Drop(const std::vector<std::wstring>& songs) {
        ASSERT_EQ(0u, DropOnWindow(frame_, songs, kWaitMs)) << "the window refused the drop";
    }

    int Threads() { return ThreadCountOf(quillbay_.Id()); }
    long Handles() { return HandleCountOf(quillbay_.Id()); }

    void CloseExpectingCleanExit() {
        PostMessageW(frame_, WM_CLOSE, 0, 0);
        DWORD exitCode = 1;
        ASSERT_TRUE(quillbay_.Wait(kExitCatchMs, &exitCode)) << "Quillbay still runs " << kExitCatchMs << " ms after it was closed";
        frame_ = nullptr;
        EXPECT_EQ(0u, exitCode) << "the program ended with 0x" << std::hex << exitCode;
    }

    void SavePicture(const std::wstring& name) {
        CWindowCapture picture;
        if (picture.Capture(frame_)) picture.SavePng(ScreenshotPath(L"installed_stalls_" + name));
    }

    std::wstring name_;
    std::unique_ptr<CSimulatedPlayer> player_;
    std::wstring sources_;
    int songs_ = 0;
    CTestProcess quillbay_;
    HWND frame_ = nullptr;
    std::wstring uiModeFile_;
};

struct EngineHold {
    const char* name;
    // The engine call the simulated engine holds (its holdAt=CALL).
    const wchar_t* call;
};

class InstalledEngineHoldTest : public InstalledStallsTest, public ::testing::WithParamInterface<EngineHold> {};

// The engine holds a song's call; the user cancels that run and nineteen more, each a song dropped
// and cancelled while the engine still holds the first call. No other call enters the engine (each
// would be held as the first is), the program's threads stay near their count before the hold,
// every Cancel comes back at once with the window answering, and once the engine lets go the
// threads and handles are back and the next song is analysed again.
TEST_P(InstalledEngineHoldTest, TwentyCancelsWhileTheEngineHoldsACall) {
    const std::wstring hold = L"QbStallsEngineHold" + name_ + std::to_wstring(GetCurrentProcessId());
    CScopedHandle release(CreateEventW(nullptr, TRUE, TRUE, hold.c_str()));
    CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, (hold + L".held").c_str()));
    ASSERT_TRUE(release.IsValid() && held.IsValid());
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AnalysisMode", 1);
    SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", (L"holdAt=" + std::wstring(GetParam().call) + L";hold=" + hold).c_str());
    ASSERT_NO_FATAL_FAILURE(StartQuillbay(Installed()));

    // A first song, analysed with the engine let go, brings up every stage's threads.
    Drop({NewSong(L"decode/tone-id3-lame.mp3")});
    ASSERT_TRUE(WaitUntil([&] { return ReceivedFiles(player_->Folder()).size() == 1; }, kWaitMs))
        << "the first song did not reach the player";
    ASSERT_TRUE(WaitUntil([&] { return !ShowsRun(frame_); }, kWaitMs)) << "the first run did not end";
    Sleep(2000);
    const int threadsBefore = Threads();
    const long handlesBefore = Handles();
    ResetEvent(release.Get());
    ResetEvent(held.Get());

    int threadsHeld = threadsBefore;
    long handlesHeld = handlesBefore;
    DWORD longestCancelMs = 0;
    for (int cancel = 0; cancel < kHeldCancels; ++cancel) {
        SCOPED_TRACE("Cancel " + std::to_string(cancel + 1));
        Drop({NewSong(L"decode/tone-id3-lame.mp3")});
        if (cancel == 0) {
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.Get(), kWaitMs)) << "the engine never held the call";
            ResetEvent(held.Get());
        }
        if (ShowsRun(frame_)) {
            ASSERT_TRUE(PostClick(GetDlgItem(frame_, kCancelButton)));
            const AnsweredWait wait = WaitAnswering(frame_, kCancelCatchMs, [&] { return !ShowsRun(frame_); });
            EXPECT_TRUE(wait.done) << "the window still shows the run " << wait.tookMs << " ms after its Cancel";
            EXPECT_EQ(0, wait.unanswered) << "the window did not answer during the Cancel";
            longestCancelMs = std::max(longestCancelMs, wait.tookMs);
        }
        threadsHeld = std::max(threadsHeld, Threads());
        handlesHeld = std::max(handlesHeld, Handles());
    }
    SavePicture(L"engine_held_" + name_);
    EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(held.Get(), 0)) << "another call entered the engine while it held one";
    EXPECT_LE(threadsHeld, threadsBefore + kHeldThreadsAllowed) << "threads piled up while the engine held its call";
    if (handlesBefore > 0) {
        EXPECT_LE(handlesHeld, HandlesAllowed(handlesBefore)) << "handles piled up while held";
    }
    printf("[ figures  ] %s: threads %d before the hold, at most %d during %d Cancels; handles %ld, at most %ld; "
           "longest Cancel %lu ms\n",
           GetParam().name, threadsBefore, threadsHeld, kHeldCancels, handlesBefore, handlesHeld, longestCancelMs);

    // The engine lets go: what the held song kept goes, and the next song is analysed.
    SetEvent(release.Get());
    EXPECT_TRUE(WaitUntil([&] { return Threads() <= threadsBefore + kThreadsBackWithin; }, kWaitMs))
        << Threads() << " threads after the engine let go, " << threadsBefore << " before the hold";
    if (handlesBefore > 0) {
        EXPECT_TRUE(WaitUntil([&] { return Handles() <= HandlesAllowed(handlesBefore); }, kWaitMs))
            << Handles() << " handles after the engine let go, " << handlesBefore << " before the hold";
    }
    printf("[ figures  ] %s: threads %d, handles %ld after the engine let go\n", GetParam().name, Threads(), Handles());
    const size_t received = ReceivedFiles(player_->Folder()).size();
    Drop({NewSong(L"decode/tone-id3-lame.mp3")});
    ASSERT_TRUE(WaitUntil([&] { return ReceivedFiles(player_->Folder()).size() > received && !ShowsRun(frame_); },
                          kWaitMs))
        << "the song after the hold did not reach the player";
    std::vector<std::wstring> files = ReceivedFiles(player_->Folder());
    const auto newest = std::max_element(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wtoi(a.c_str() + a.find_last_of(L'\\') + 5) < _wtoi(b.c_str() + b.find_last_of(L'\\') + 5);
    });
    EXPECT_TRUE(FileHolds(*newest, "STBF")) << "the song after the hold was not analysed";
    ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
}

const EngineHold kEngineHolds[] = {
    // Held inside the song's start, on the engine's own thread of the stage.
    {"Initialize", L"initialize"},
    // Held while fed, on the decoder's streaming thread.
    {"Push", L"push"},
};

INSTANTIATE_TEST_SUITE_P(Installed, InstalledEngineHoldTest, ::testing::ValuesIn(kEngineHolds),
                         [](const ::testing::TestParamInfo<EngineHold>& info) { return std::string(info.param.name); });

// The CD lookup asks a network that takes the request and never answers. A run of a hundred songs
// without cover pictures ends within minutes with every song on the player: the first lookup is
// given up after its bound and left behind, and while it is, the songs after it pass as without
// the lookup. The lookup modules lie beside the program, as where the car-audio features are
// installed; the exit does not wait for the lookup left behind.
TEST_F(InstalledStallsTest, ALookupThatNeverAnswersHoldsARunOfAHundredSongsForMinutesAtMost) {
    // The installed program with the lookup stand-ins beside it.
    const std::wstring program = TempFolder(L"StallsLookupProgram");
    CreateDirectoryW((program + L"Resources").c_str(), nullptr);
    for (const wchar_t* file : {L"Quillbay.exe", L"Resources\\QuillbayResource.dll"}) {
        ASSERT_TRUE(CopyFileW(Installed(file).c_str(), (program + file).c_str(), FALSE)) << "cannot copy " << file;
    }
    for (const wchar_t* module : {L"CDDBControlTavrel.dll", L"CDDBUITavrel.dll", L"CDDBMusicIDTavrel.dll",
                                  L"CDDBLinkTavrel.dll"}) {
        ASSERT_TRUE(CopyFileW(BesideThisProgram(module).c_str(), (program + module).c_str(), FALSE)) << "cannot copy " << module;
    }
    uiModeFile_ = WriteUiMode("1");
    ASSERT_FALSE(uiModeFile_.empty());
    // Without analysis only cover pictures are looked up; the songs carry none.
    SetDword(HKEY_CURRENT_USER, kSettingsKey, L"AnalysisMode", 2);
    const std::wstring begun = L"QbStallsLookupBegun" + std::to_wstring(GetCurrentProcessId());
    CScopedHandle lookups(CreateSemaphoreW(nullptr, 0, 1000, begun.c_str()));
    ASSERT_TRUE(lookups.IsValid());
    SetEnvironmentVariableW(L"QB_CDDB_STANDIN", (L"noanswer=" + begun).c_str());
    ASSERT_NO_FATAL_FAILURE(StartQuillbay(program));
    const int threadsBefore = Threads();

    std::vector<std::wstring> songs;
    for (size_t i = 0; i < kLookupSongs; ++i) songs.push_back(NewSong(L"mediaprobe/plain.mp3"));
    const DWORD start = GetTickCount();
    Drop(songs);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lookups.Get(), kWaitMs)) << "no lookup was made";
    int threadsDuring = Threads();
    const bool ended = WaitUntil([&] {
        threadsDuring = std::max(threadsDuring, Threads());
        return ReceivedFiles(player_->Folder()).size() >= kLookupSongs && !ShowsRun(frame_);
    }, kLookupRunBoundMs);
    const DWORD tookMs = GetTickCount() - start;
    EXPECT_TRUE(ended) << ReceivedFiles(player_->Folder()).size() << " songs on the player after " << tookMs << " ms";
    EXPECT_EQ(kLookupSongs, ReceivedFiles(player_->Folder()).size());
    int lookupsBegun = 1;
    while (WaitForSingleObject(lookups.Get(), 0) == WAIT_OBJECT_0) ++lookupsBegun;
    EXPECT_EQ(1, lookupsBegun) << "the lookup was asked again while a lookup was left in it";
    printf("[ figures  ] a run of %zu songs with a lookup that never answers: %lu ms; lookups begun %d; threads "
           "%d before, at most %d during\n",
           kLookupSongs, tookMs, lookupsBegun, threadsBefore, threadsDuring);
    SavePicture(L"lookup_never_answers");
    ASSERT_NO_FATAL_FAILURE(CloseExpectingCleanExit());
}

}  // namespace
