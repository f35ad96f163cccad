// Whole runs through the coordinator with every stage real: songs handed over as automation
// requests travel the chain and land on a simulated MTP player or on a removable-drive player.
// Only outside components are stand-ins (the portable-device player, the drives).
#include <algorithm>

#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RecordingFrame.h"
#include "tests/app/coordinator/RunDriver.h"
#include "tests/device/SimulatedDriveFacts.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/transfer/TransferTestSupport.h"

#include "library/device/MSCDeviceController.h"
#include "library/capability/CapabilityNamespace.h"
#include "library/media/decode/ITranscode2.h"
#include "library/media/decode/MediaTagObjects.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/Settings.h"
#include "standins/analysis/AnalysisEngineStandin.h"
#include "tests/support/ServerModule.h"

namespace {

std::wstring FromEnvironment(const wchar_t* name) {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 64);
    return length > 0 && length < 64 ? std::wstring(value, length) : std::wstring();
}

bool HasFileEndingWith(const std::vector<std::wstring>& files, const std::wstring& tail) {
    for (const std::wstring& file : files) {
        if (file.size() >= tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0) return true;
    }
    return false;
}

// The simulated analysis engine and the stand-in decoders, registered while the object lives.
class CRegisteredAnalysisEngine {
public:
    CRegisteredAnalysisEngine()
        : engine_(LoadBesideTestProgram(L"QbStandinAnalysis.dll")),
          decoders_(LoadBesideTestProgram(L"QbStandinDecoders.ax")) {
        registered_ = CallServerEntry(engine_, "DllRegisterServer") == S_OK &&
                      CallServerEntry(decoders_, "DllRegisterServer") == S_OK &&
                      SUCCEEDED(CreateTranscodeSingleModeEvent());
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", L"");
    }
    ~CRegisteredAnalysisEngine() {
        CloseTranscodeSingleModeEvent();
        CallServerEntry(engine_, "DllUnregisterServer");
        CallServerEntry(decoders_, "DllUnregisterServer");
    }
    bool IsRegistered() const { return registered_; }
    // What the engine made last was told.
    AnalysisStandinSession Session() const {
        typedef void(WINAPI * SessionEntry)(AnalysisStandinSession*);
        AnalysisStandinSession session{};
        FARPROC entry = engine_ != nullptr ? GetProcAddress(engine_, "AnalysisStandinGetSession") : nullptr;
        if (entry) reinterpret_cast<SessionEntry>(reinterpret_cast<void*>(entry))(&session);
        return session;
    }

private:
    HMODULE engine_;
    HMODULE decoders_;
    bool registered_ = false;
};

// How long a gibibyte song may take to reach its write to the player.
const ULONGLONG kLargeWriteStartMs = 600000;

// Waits until the transfer stage reports bytes of a write to the player: the song's earlier
// stages take seconds natively and minutes under i386 emulation on a loaded machine.
bool WaitForWriteUnderWay(CRunDriver& driver) {
    const ULONGLONG deadline = GetTickCount64() + kLargeWriteStartMs;
    while (GetTickCount64() < deadline) {
        for (const std::wstring& text : driver.events.Texts(IAutomationEvents::kProgress)) {
            if (text.rfind(L"3|", 0) == 0 && text.find(L"|0|") == std::wstring::npos) return true;
        }
        driver.events.WaitFor(IAutomationEvents::kProgress, driver.events.Count(IAutomationEvents::kProgress) + 1);
    }
    return false;
}

// The ASF file header object's identifier: how every converted movie begins.
const char kAsfHeaderGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";

class CoordinatorMtpEndToEndTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        capability_ = MusicCapability();
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\");
    }
    void TearDown() override {
        if (driver_) driver_->coordinator->Shutdown();
        driver_.reset();
        MtpControllerTest::TearDown();
    }
    void Connect(uint64_t capacity = 64ull << 20) {
        playerFolder_ = AttachPlayer(L"e2e", capacity);
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
        ASSERT_EQ(CTransferManager::kMtpController, driver_->coordinator->TransferStage().GetActiveControllerType());
    }
    std::vector<std::wstring> PlayerFiles() {
        std::vector<std::wstring> files;
        ListFiles(playerFolder_, L"", &files);
        return files;
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    std::unique_ptr<CRunDriver> driver_;
    std::wstring playerFolder_;
};

}  // namespace

TEST_F(CoordinatorMtpEndToEndTest, SongsPassTheChainAndTheReportListsWhatWasRefused) {
    Connect();
    std::vector<std::wstring> paths = driver_->Songs(3);
    ASSERT_TRUE(driver_->sources.WriteFile(L"Album\\notes.txt", "not a song"));
    paths.push_back(driver_->sources.Join(L"Album\\notes.txt"));
    driver_->Run(paths);
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));

    for (int i = 1; i <= 3; ++i) {
        const std::wstring id = ObjectAt(L"MUSIC\\Album\\run" + std::to_wstring(i) + L".mp3");
        ASSERT_FALSE(id.empty()) << i;
        // The working copy carries the tags the data insert wrote.
        EXPECT_EQ("ID3", Data(id).substr(0, 3)) << i;
    }
    EXPECT_TRUE(ObjectAt(L"MUSIC\\Album\\notes.txt").empty());
    const std::wstring report = driver_->coordinator->GetRunReport();
    EXPECT_NE(std::wstring::npos, report.find(L"notes.txt\r\n")) << report;
    EXPECT_EQ(1, driver_->events.Count(IAutomationEvents::kTransferError));
    EXPECT_FALSE(driver_->coordinator->IsBusy());
    const std::vector<std::wstring> counts = driver_->events.Texts(IAutomationEvents::kUpdateFileNum);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(L"4|4", counts.back());
}

// A script sends a song, the song changes on the computer, and the script sends it again to be
// written even though the player holds it: the player ends with the changed song, alone under its
// name, and the run reports nothing.
TEST_F(CoordinatorMtpEndToEndTest, ARewriteRegardlessReplacesTheSongOnThePlayer) {
    Connect();
    const std::vector<std::wstring> song = driver_->Songs(1);
    driver_->Run(song);
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));
    const std::string first = Data(ObjectAt(L"MUSIC\\Album\\run1.mp3"));
    ASSERT_EQ("ID3", first.substr(0, 3));

    ASSERT_TRUE(CRunDriver::ChangeSong(song[0]));
    driver_->Run(song, 14);
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 2));
    EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
    const std::vector<std::wstring> left = Children(ObjectAt(L"MUSIC\\Album"));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(L"run1.mp3", Text(left[0], WPD_OBJECT_ORIGINAL_FILE_NAME));
    const std::string second = Data(left[0]);
    EXPECT_EQ("ID3", second.substr(0, 3));
    EXPECT_TRUE(first != second) << "the changed song is on the player";
    EXPECT_TRUE(PathExists(song[0])) << "a script's own file stays";
}

// What the main window's progress line is made of in a run of 30 songs: the count of songs accepted
// and the songs done, rising one by one; the player's byte reports come beside them and are not
// songs (the window only repaints on them).
TEST_F(CoordinatorMtpEndToEndTest, TheWindowCountsTheSongsOfARun) {
    CRecordingFrame frame;
    driver_->coordinator->SetMainFrame(&frame);
    frame.SetCoordinator(driver_->coordinator.get());
    // The coordinator outlives the test's frame: it lets go of it on every way out.
    struct FrameRelease {
        CQBCommonManager* coordinator;
        ~FrameRelease() { coordinator->SetMainFrame(nullptr); }
    } release{driver_->coordinator.get()};
    Connect();
    driver_->Run(driver_->Songs(30));
    ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, 1, 600000));
    int accepted = 0, done = 0, highest = 0, byteReports = 0;
    bool running = false, ended = false;
    for (const std::wstring& call : frame.Calls()) {
        if (call.rfind(L"accepted ", 0) == 0) accepted = std::stoi(call.substr(9));
        if (call.rfind(L"bytes ", 0) == 0) ++byteReports;
        if (call == L"progress 1") running = true;
        if (call == L"progress 0" && running) ended = true;
        if (!running || ended) continue;
        if (call.rfind(L"done ", 0) == 0) {
            const int next = std::stoi(call.substr(5));
            EXPECT_GE(next, done) << "the count of songs done went back";
            done = next;
        } else if (call == L"add done") {
            ++done;
        } else {
            continue;
        }
        highest = std::max(highest, done);
        if (highest == 30) {
            EXPECT_EQ(30, accepted);
        }
    }
    EXPECT_EQ(30, highest);
    EXPECT_GT(byteReports, 30);
}

TEST_F(CoordinatorMtpEndToEndTest, MoodDataOfTheAnalysisTravelsInTheSongsTags) {
    CRegisteredAnalysisEngine engine;
    ASSERT_TRUE(engine.IsRegistered());
    ASSERT_TRUE(WriteSettingDword(L"AnalysisMode", 1));
    Connect();
    ASSERT_TRUE(driver_->coordinator->AnalysisModeOn());
    const std::wstring song = driver_->sources.Join(L"Album\\tone.mp3");
    CreateFolderTree(driver_->sources.Join(L"Album"));
    ASSERT_TRUE(CopyFileW((std::wstring(L"" QB_TEST_DATA_DIR) + L"/decode/tone-id3-lame.mp3").c_str(), song.c_str(), FALSE));
    driver_->Run({song});
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));

    const std::wstring id = ObjectAt(L"MUSIC\\Album\\tone.mp3");
    ASSERT_FALSE(id.empty()) << driver_->coordinator->GetRunReport();
    const std::string written = Data(id);
    // The engine's records are in the tags; its "GMMD" record is stripped on the way.
    EXPECT_NE(std::string::npos, written.find("STSA"));
    EXPECT_NE(std::string::npos, written.find("STBF"));
    EXPECT_EQ(std::string::npos, written.find("GMMD"));
    // Analysis progress reached automation: started and finished.
    const std::vector<std::wstring> progress = driver_->events.Texts(IAutomationEvents::kProgress);
    auto reported = [&progress](const std::wstring& start) {
        return std::any_of(progress.begin(), progress.end(),
                           [&start](const std::wstring& text) { return text.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(reported(L"0||0|"));
    EXPECT_TRUE(reported(L"0||100|"));
    EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
}

// A song whose payload the engine does not take still needs analysis; the CD lookup (its stand-in
// answers every song with a data block) brings mood data, which joins the payload the song
// already carries: the engine's merge puts the new block first.
TEST_F(CoordinatorMtpEndToEndTest, MoodDataOfTheLookupJoinsThePayloadTheSongCarries) {
    CRegisteredAnalysisEngine engine;
    ASSERT_TRUE(engine.IsRegistered());
    ASSERT_TRUE(WriteSettingDword(L"AnalysisMode", 1));
    // The lookup stage works where the car-audio features are installed.
    const std::wstring uiModeFile = GetCommonDataFolder() + L"TNUIMode.dat";
    ASSERT_TRUE(CreateFolderTree(GetCommonDataFolder()));
    HANDLE mode = CreateFileW(uiModeFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, mode);
    DWORD written = 0;
    WriteFile(mode, "1", 1, &written, nullptr);
    CloseHandle(mode);
    Connect();
    DeleteFileW(uiModeFile.c_str());
    const std::wstring song = driver_->sources.Join(L"Album\\carried.mp3");
    CreateFolderTree(driver_->sources.Join(L"Album"));
    ASSERT_TRUE(CopyFileW((std::wstring(L"" QB_TEST_DATA_DIR) + L"/mediaprobe/tagged.mp3").c_str(), song.c_str(), FALSE));
    CTNByteArray* carried = nullptr;
    ASSERT_EQ(0, ReadMoodData(&carried, song, 0));
    const std::string before(reinterpret_cast<const char*>(carried->data), carried->length);
    delete carried;
    driver_->Run({song});
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));

    const std::wstring id = ObjectAt(L"MUSIC\\Album\\carried.mp3");
    ASSERT_FALSE(id.empty()) << driver_->coordinator->GetRunReport();
    CScratchFolder copy;
    ASSERT_TRUE(copy.WriteFile(L"copy.mp3", Data(id)));
    CTNByteArray* payload = nullptr;
    ASSERT_EQ(0, ReadMoodData(&payload, copy.Join(L"copy.mp3"), 0));
    const std::string after(reinterpret_cast<const char*>(payload->data), payload->length);
    delete payload;
    const std::string lookupBlock("MOOD\0\0\0\4ddbb", 12);
    EXPECT_EQ(lookupBlock + before, after);
}

TEST_F(CoordinatorMtpEndToEndTest, CancelMidRunStopsEveryStageAndTheNextRunWorks) {
    Connect();
    driver_->Run(driver_->Songs(40));
    // Cancel once the first song has reached the player.
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kProgress, 1));
    driver_->coordinator->CancelRun(true);
    EXPECT_FALSE(driver_->coordinator->IsBusy());
    const size_t landed = PlayerFiles().size();
    EXPECT_LT(landed, 40u + 1);  // the capability document is among them
    // Nothing of the cancelled run arrives later.
    Sleep(0);
    EXPECT_TRUE(driver_->coordinator->TransferStage().IsIdle());
    EXPECT_TRUE(driver_->coordinator->ContentsStage().IsIdle());
    EXPECT_EQ(landed, PlayerFiles().size());

    const int endsBefore = driver_->events.Count(IAutomationEvents::kEnd);
    driver_->Run(driver_->Songs(2));
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, endsBefore + 1));
    EXPECT_FALSE(ObjectAt(L"MUSIC\\Album\\run41.mp3").empty());
    EXPECT_FALSE(ObjectAt(L"MUSIC\\Album\\run42.mp3").empty());
}

// An analysis engine that stalls (its PushBuffer, its Initialize or its GetResult blocks, or each
// buffer event waits long) holds neither a run's cancel (2 s) nor the exit (5 s); the bounds here
// are three times those, for a loaded machine under emulation. The song left behind reaches neither
// the player nor the run's report. The engine is asked nothing more until the stalled call has
// returned; then the next run's song is analysed and sent.
TEST_F(CoordinatorMtpEndToEndTest, AStalledAnalysisEngineHoldsNeitherTheCancelNorTheExit) {
    CRegisteredAnalysisEngine engine;
    ASSERT_TRUE(engine.IsRegistered());
    ASSERT_TRUE(WriteSettingDword(L"AnalysisMode", 1));
    Connect();
    ASSERT_TRUE(driver_->coordinator->AnalysisModeOn());
    CreateFolderTree(driver_->sources.Join(L"Album"));
    const std::wstring tone = std::wstring(L"" QB_TEST_DATA_DIR) + L"/decode/tone-id3-lame.mp3";
    int runs = 0;
    // Runs a song into the stall the engine's script makes; false when the engine never stalled.
    auto runIntoStall = [&](const wchar_t* stall) {
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", stall);
        const std::wstring song = driver_->sources.Join(L"Album\\stalled" + std::to_wstring(++runs) + L".mp3");
        EXPECT_TRUE(CopyFileW(tone.c_str(), song.c_str(), FALSE));
        const LONG stallsBefore = engine.Session().stallsEntered;
        driver_->Run({song});
        const ULONGLONG deadline = GetTickCount64() + 120000;
        while (engine.Session().stallsEntered == stallsBefore && GetTickCount64() < deadline) Sleep(10);
        return engine.Session().stallsEntered > stallsBefore;
    };
    for (const wchar_t* stall :
         {L"pushStallMs=20000", L"stallMs=20000", L"stall=initialize:20000", L"stall=result:20000"}) {
        SCOPED_TRACE(testing::Message() << "engine script " << std::string(stall, stall + wcslen(stall)));
        ASSERT_TRUE(runIntoStall(stall)) << "the song's engine never stalled";
        const ULONGLONG start = GetTickCount64();
        driver_->coordinator->CancelRun(true);
        EXPECT_LT(GetTickCount64() - start, 6000u) << "the cancel waited for the engine";
        EXPECT_FALSE(driver_->coordinator->IsBusy());
        EXPECT_TRUE(ObjectAt(L"MUSIC\\Album\\stalled" + std::to_wstring(runs) + L".mp3").empty());
        EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
        // The stalled call returns, and the song left behind lets its engine go.
        const ULONGLONG deadline = GetTickCount64() + 120000;
        while (engine.Session().liveEngines > 0 && GetTickCount64() < deadline) Sleep(20);
        ASSERT_EQ(0, engine.Session().liveEngines) << "the stalled song never let its engine go";
    }

    SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", L"");
    const std::wstring song = driver_->sources.Join(L"Album\\after.mp3");
    ASSERT_TRUE(CopyFileW(tone.c_str(), song.c_str(), FALSE));
    const int endsBefore = driver_->events.Count(IAutomationEvents::kEnd);
    driver_->Run({song});
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, endsBefore + 1));
    const std::wstring id = ObjectAt(L"MUSIC\\Album\\after.mp3");
    ASSERT_FALSE(id.empty()) << driver_->coordinator->GetRunReport();
    EXPECT_NE(std::string::npos, Data(id).find("STBF")) << "the song after the stalls was not analysed";

    // The exit during a stalled call does not wait for it.
    ASSERT_TRUE(runIntoStall(L"pushStallMs=20000")) << "the song's engine never stalled";
    const ULONGLONG start = GetTickCount64();
    driver_->coordinator->Shutdown();
    EXPECT_LT(GetTickCount64() - start, 15000u) << "the exit waited for the engine";
}

TEST_F(CoordinatorMtpEndToEndTest, QuittingDuringALargeWriteEndsQuicklyAndLeavesNoPartialFile) {
    Connect(4ull << 30);
    const std::wstring big = driver_->sources.Join(L"big.mp3");
    ASSERT_TRUE(MakeLargeFile(big, 1ull << 30));
    driver_->Run({big});
    ASSERT_TRUE(WaitForWriteUnderWay(*driver_));
    const ULONGLONG start = GetTickCount64();
    driver_->coordinator->Shutdown();
    EXPECT_LT(GetTickCount64() - start, 2000u);
    EXPECT_TRUE(ObjectAt(L"big.mp3").empty());
    // Nothing of the gibibyte stays on the player's storage, not even as an unnamed object.
    for (const std::wstring& file : PlayerFiles()) {
        WIN32_FILE_ATTRIBUTE_DATA facts = {};
        ASSERT_TRUE(GetFileAttributesExW((playerFolder_ + L"\\" + file).c_str(), GetFileExInfoStandard, &facts));
        EXPECT_EQ(0u, facts.nFileSizeHigh) << file;
        EXPECT_LT(facts.nFileSizeLow, 1u << 20) << file;
    }
}

TEST_F(CoordinatorMtpEndToEndTest, InitAndShutdownOrderWithRealStages) {
    Connect();
    driver_->coordinator->Shutdown();
    const std::vector<std::wstring>& log = driver_->coordinator->LifecycleLog();
    ASSERT_EQ(17u, log.size());
    EXPECT_EQ(L"start transfer", log[1]);
    EXPECT_EQ(L"start contents", log[7]);
    EXPECT_EQ(L"stop contents", log[9]);
    EXPECT_EQ(L"stop movie conversion", log[15]);
}

// The same runs on a removable drive shown to the real mass-storage controller as a USB player
// (run_with_drives.sh maps the drives).
class DriveCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring letters = FromEnvironment(L"QB_DEVICE_TEST_DRIVES");
        if (letters.empty()) GTEST_SKIP() << "no removable test drives (run through run_with_drives.sh)";
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        comEntered_ = true;
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        letter_ = letters[letters.size() - 1];
        root_ = std::wstring(1, letter_) + L":\\";
        DeleteFolderTree(root_ + L"MUSIC");
        driver_ = std::make_unique<CRunDriver>(&mtp_, &msc_, data_.Path() + L"\\");
    }
    void TearDown() override {
        if (driver_) driver_->coordinator->Shutdown();
        driver_.reset();
        if (letter_ != 0) {
            DeleteFolderTree(root_ + L"MUSIC");
            DeleteFileW((root_ + L"capability_00.xml").c_str());
        }
        if (comEntered_) CoUninitialize();
    }
    void Connect() {
        std::string capability = MusicCapability();
        HANDLE file = CreateFileW((root_ + L"capability_00.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, capability.data(), static_cast<DWORD>(capability.size()), &written, nullptr);
        CloseHandle(file);
        facts_.AddUsbDrive(letter_, L"0a0b_0c0d_E2E");
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
        ASSERT_EQ(CTransferManager::kMscController, driver_->coordinator->TransferStage().GetActiveControllerType());
    }
    static void DeleteFolderTree(const std::wstring& folder) {
        std::vector<std::wstring> files;
        ListFiles(folder, L"", &files);
        for (const std::wstring& file : files) DeleteFileW((folder + L"\\" + file).c_str());
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder mtpRoot_;
    CFakeDeviceController mtp_{mtpRoot_.Path() + L"\\"};
    CSimulatedDriveFacts facts_;
    CMSCDeviceController msc_{facts_};
    std::unique_ptr<CRunDriver> driver_;
    wchar_t letter_ = 0;
    std::wstring root_;
    bool comEntered_ = false;
};

TEST_F(DriveCoordinatorTest, SongsLandOnTheDrivePlayer) {
    Connect();
    driver_->Run(driver_->Songs(3));
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));
    std::vector<std::wstring> files;
    ListFiles(root_ + L"MUSIC", L"", &files);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(HasFileEndingWith(files, L"run" + std::to_wstring(i) + L".mp3")) << testing::PrintToString(files);
    }
    EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
}

TEST_F(DriveCoordinatorTest, ARewriteRegardlessReplacesTheSongOnThePlayer) {
    Connect();
    const std::vector<std::wstring> song = driver_->Songs(1);
    driver_->Run(song);
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 1));
    const std::wstring onPlayer = root_ + L"MUSIC\\Album\\run1.mp3";
    std::string first, second;
    ASSERT_TRUE(ReadWholeFile(onPlayer, &first));

    ASSERT_TRUE(CRunDriver::ChangeSong(song[0]));
    driver_->Run(song, 14);
    ASSERT_TRUE(driver_->events.WaitFor(IAutomationEvents::kEnd, 2));
    EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
    std::vector<std::wstring> files;
    ListFiles(root_ + L"MUSIC\\Album", L"", &files);
    EXPECT_EQ(std::vector<std::wstring>{L"run1.mp3"}, files);
    ASSERT_TRUE(ReadWholeFile(onPlayer, &second));
    EXPECT_EQ("ID3", second.substr(0, 3));
    EXPECT_TRUE(first != second) << "the changed song is on the player";
    EXPECT_TRUE(PathExists(song[0])) << "a script's own file stays";
}

// A car-audio unit carries no document, only its marker: the coordinator's controllers take it for
// a player when the installed UI mode allows car-audio units, and not otherwise.
TEST_F(DriveCoordinatorTest, ACarAudioUnitIsFoundByItsMarkerOnlyInCarAudioMode) {
    const std::wstring uiModeFile = GetCommonDataFolder() + L"TNUIMode.dat";
    ASSERT_TRUE(CreateFolderTree(GetCommonDataFolder()));
    const std::wstring marker = root_ + L"Carvell.dat";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    facts_.AddUsbDrive(letter_, L"0a0b_0c0d_CAR");
    const struct {
        const char* mode;
        int state;
    } cases[] = {{"0", CTransferManager::kStateNoPlayer}, {"1", CTransferManager::kStateFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HANDLE mode = CreateFileW(uiModeFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, mode);
        DWORD written = 0;
        WriteFile(mode, c.mode, 1, &written, nullptr);
        CloseHandle(mode);
        // The mode is read as the coordinator starts.
        driver_ = std::make_unique<CRunDriver>(&mtp_, &msc_, data_.Path() + L"\\");
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        EXPECT_EQ(c.state, driver_->coordinator->GetLastDeviceState());
        if (c.state == CTransferManager::kStateFound) {
            EXPECT_EQ(CTransferManager::kCarAudioUnit, driver_->coordinator->TransferStage().GetMode());
        }
        driver_->coordinator->Shutdown();
        // Unplugged and plugged again, so the next coordinator finds the unit afresh.
        facts_.Hide(letter_);
        msc_.FindDevice();
        facts_.Show(letter_);
    }
    DeleteFileW(uiModeFile.c_str());
    DeleteFileW(marker.c_str());
}

TEST_F(DriveCoordinatorTest, QuittingDuringALargeWriteLeavesNoPartialFile) {
    Connect();
    const std::wstring big = driver_->sources.Join(L"big.mp3");
    ASSERT_TRUE(MakeLargeFile(big, 1ull << 30));
    driver_->Run({big});
    ASSERT_TRUE(WaitForWriteUnderWay(*driver_));
    const ULONGLONG start = GetTickCount64();
    driver_->coordinator->Shutdown();
    EXPECT_LT(GetTickCount64() - start, 2000u);
    std::vector<std::wstring> files;
    ListFiles(root_ + L"MUSIC", L"", &files);
    EXPECT_FALSE(HasFileEndingWith(files, L"big.mp3")) << testing::PrintToString(files);
}

namespace {

// The conversion renders through the platform's filters, which read the display's set-up from
// the machine hive: only the user's hive (the settings) is redirected here.
class CoordinatorConversionEndToEndTest : public MtpControllerTest {
protected:
    void SetUp() override {
        if (FromEnvironment(L"QB_E2E_MOVIE").empty())
            GTEST_SKIP() << "no movie to convert (run through converted_video.sh)";
        HKEY software = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &software));
        software_.reset(software);
        keys_ = std::make_unique<CScratchKeyTree>(software);
        ASSERT_TRUE(keys_->IsValid());
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, keys_->User()));
        redirected_ = true;
        MtpControllerTest::SetUp();
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\");
    }
    void TearDown() override {
        if (driver_) driver_->coordinator->Shutdown();
        driver_.reset();
        if (redirected_) MtpControllerTest::TearDown();
        if (redirected_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        keys_.reset();
        software_.reset();
    }
    std::vector<std::wstring> PlayerFiles() {
        std::vector<std::wstring> files;
        ListFiles(playerFolder_, L"", &files);
        return files;
    }
    // Sends the movie named by QB_E2E_MOVIE, as Movies\clip.avi, to a player that plays MP3 and
    // Windows Media video only, and waits for the run's end; the source path.
    std::wstring SendMovie() {
        capability_ =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Devices xmlns=\"" QB_CAPABILITY_NAMESPACE_URI
            "\"><Device><PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format></Audio>"
            "<Video><Format><Extension>wmv</Extension></Format></Video></PlaybackCapabilities>"
            "<FileSystem><Path content-type=\"sound\" depth=\"7\"><Target>\\MUSIC\\</Target></Path>"
            "<Path content-type=\"video\" depth=\"7\"><Target>\\VIDEO\\</Target></Path></FileSystem></Device></Devices>";
        // The converter writes into the per-user data folder, as the program's start-up makes it.
        EXPECT_TRUE(CreateUserDataFolder());
        // The main window answers the conversion question with yes.
        driver_->coordinator->SetMainFrame(&frame_);
        frame_.SetCoordinator(driver_->coordinator.get());
        playerFolder_ = AttachPlayer(L"e2e-movie");
        EXPECT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        EXPECT_EQ(CTransferManager::kMtpController, driver_->coordinator->TransferStage().GetActiveControllerType());
        const std::wstring source = driver_->sources.Join(L"Movies\\clip.avi");
        CreateFolderTree(driver_->sources.Join(L"Movies"));
        EXPECT_TRUE(CopyFileW(FromEnvironment(L"QB_E2E_MOVIE").c_str(), source.c_str(), FALSE));
        driver_->Run({source});
        EXPECT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, 1, 600000));
        return source;
    }

    struct KeyCloser {
        void operator()(HKEY key) const { RegCloseKey(key); }
    };
    std::unique_ptr<std::remove_pointer<HKEY>::type, KeyCloser> software_;
    std::unique_ptr<CScratchKeyTree> keys_;
    bool redirected_ = false;
    CRecordingFrame frame_;
    CScratchFolder data_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    std::unique_ptr<CRunDriver> driver_;
    std::wstring playerFolder_;
};

}  // namespace

// A movie the player cannot play, in a run the user agreed to convert: the conversion stage
// writes it as Windows Media, and the player gets the converted file under the movie's name with
// the ".wmv" ending. Needs the conversion filters and the Windows Media stand-in beside the
// program, which converted_video.sh sets up; the script then reads the kept copy with ffprobe.
TEST_F(CoordinatorConversionEndToEndTest, AMovieIsConvertedOnTheWayToThePlayer) {
    const std::wstring keep = FromEnvironment(L"QB_E2E_KEEP");
    SendMovie();
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(1u, frame_.Messages().size());
    EXPECT_EQ(L"", driver_->coordinator->GetRunReport());
    // The conversion reported its start and its end.
    const std::vector<std::wstring> progress = driver_->events.Texts(IAutomationEvents::kProgress);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](const std::wstring& text) { return text.rfind(L"2|clip.avi|100|", 0) == 0; }))
        << testing::PrintToString(progress) << testing::PrintToString(driver_->events.Texts(IAutomationEvents::kUpdateFileNum));
    EXPECT_TRUE(ObjectAt(L"VIDEO\\Movies\\clip.avi").empty());
    const std::wstring id = ObjectAt(L"VIDEO\\Movies\\clip.wmv");
    ASSERT_FALSE(id.empty()) << testing::PrintToString(PlayerFiles());
    const std::string written = Data(id);
    ASSERT_GT(written.size(), 16u);
    EXPECT_EQ(std::string(kAsfHeaderGuid, 16), written.substr(0, 16));
    if (!keep.empty()) {
        HANDLE file = CreateFileW((keep + L"\\clip.wmv").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD wrote = 0;
        EXPECT_TRUE(WriteFile(file, written.data(), DWORD(written.size()), &wrote, nullptr));
        CloseHandle(file);
    }
    driver_->coordinator->Shutdown();
}

// A movie with AC-3 sound on a PC whose AC-3 decoding yields silence (the reference beside the
// program, which converted_video.sh makes silent, decodes to zeros): the conversion refuses the
// movie, the player gets neither the movie nor a converted copy, and the run report lists it under
// the videos that could not be converted.
TEST_F(CoordinatorConversionEndToEndTest, AnAc3MovieIsRefusedWhenTheReferenceDecodesSilent) {
    const HMODULE texts = LoadBesideTestProgram(L"Resources\\QuillbayResource.dll");
    ASSERT_NE(nullptr, texts);
    driver_->coordinator->SetResourceModule(texts);
    const std::wstring source = SendMovie();
    ASSERT_FALSE(HasFailure());

    EXPECT_TRUE(ObjectAt(L"VIDEO\\Movies\\clip.avi").empty()) << testing::PrintToString(PlayerFiles());
    EXPECT_TRUE(ObjectAt(L"VIDEO\\Movies\\clip.wmv").empty()) << testing::PrintToString(PlayerFiles());
    const std::wstring report = driver_->coordinator->GetRunReport();
    EXPECT_NE(std::wstring::npos, report.find(L"Videos that could not be converted:\r\n" + source + L"\r\n")) << report;
    driver_->coordinator->Shutdown();
}

