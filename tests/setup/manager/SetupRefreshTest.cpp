// The wizard end to end: the frame, the setup manager with its whole pipeline, the simulated MTP
// player and the simulated analysis engine. Registering, refreshing, deregistering, unplugging in
// the middle of a refresh, and what exit leaves behind.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <map>

#include "library/media/decode/ITranscode2.h"
#include "library/media/decode/MediaTagObjects.h"
#include "library/mood/MoodChannelExport.h"
#include "library/mood/MoodChannelListFile.h"
#include "library/mood/MoodClassification.h"
#include "library/util/FileSystem.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/ModuleFolder.h"
#include "library/util/Settings.h"
#include "setup/frame/MainFrame.h"
#include "setup/manager/SetupCommonManager.h"
#include "setup/screens/ScreenResources.h"
#include "setup/screens/SetupScreens.h"
#include "standins/analysis/AnalysisEngineStandin.h"
#include "tests/decode/DecodeTestSupport.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/setup/manager/ClickThroughToRefresh.h"
#include "tests/setup/manager/ObservedSetupManager.h"
#include "tests/setup/manager/RefreshScreens.h"
#include "tests/setup/manager/SetupStandinsTest.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"
#include "tests/util/ThreadOfItsOwn.h"
#include "tests/util/WindowProbe.h"

namespace {

constexpr DWORD kWaitMs = 120000;
constexpr int kSongs = 3;

bool PumpUntil(const std::function<bool()>& condition) { return PumpMessagesUntil(condition, kWaitMs); }

std::string ReadText(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
}

class SetupRefreshTest : public SetupStandinsTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_EQ(S_OK, CreateTranscodeSingleModeEvent());
        // Payloads with mood scores, as a full engine writes them: without them no song would get
        // a mood-table entry, and the mood list and tables would never be written.
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", L"mood=1");
        // The CD-lookup modules, where the build puts them beside the test program, would answer
        // every song with their fixed data block, which marks it analysed: the songs would never
        // reach the analysis, and what they were entered into would depend on what was built.
        SetEnvironmentVariableW(L"QB_CDDB_STANDIN", L"nomatch");
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring test = L"QbSetupRefreshTest." + std::wstring(name.begin(), name.end());
        dataFolder_ = data_.Path() + L"\\";
        parts_.screens = &screens_;
        parts_.ownMutexName = test + L".own";
        parts_.mainProgramMutexName = test + L".main";
        parts_.stringModulePath = GetModuleFolder() + L"setup_test_strings.dll";
        parts_.createManager = [this](ISetupListener& listener) -> std::unique_ptr<ISetupManager> {
            auto manager = std::make_unique<CSetupCommonManager>(&listener, dataFolder_);
            manager_ = manager.get();
            return manager;
        };
        parts_.reportError = [](HWND, const std::wstring& text) {
            ADD_FAILURE() << std::string(text.begin(), text.end());
        };
        std::string capability;
        ASSERT_TRUE(ReadWholeFile(L"Z:" QB_SETUP_TEST_CAPABILITY, &capability));
        capability_ = capability;
        ASSERT_TRUE(ReadWholeFile(FixturePath(L"tone-id3-lame.mp3"), &song_));

        frame_ = std::make_unique<CMainFrame>(parts_);
        ASSERT_TRUE(frame_->SetupScreens(false));
        ASSERT_TRUE(frame_->IsWaitingForDevice());
        // The players present before the test plugs its own.
        SettleDeviceWork();
    }

    void TearDown() override {
        if (frame_ && frame_->Hwnd() != nullptr) frame_->DestroyWindow();
        PumpThreadMessages();
        // As at the program's exit, the frame and its manager go only once no work the window's
        // end left behind can reach them.
        if (PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) {
            frame_.reset();
        } else {
            ADD_FAILURE() << "work the window's end left behind never returned";
            frame_.release();
        }
        CloseTranscodeSingleModeEvent();
        MtpControllerTest::TearDown();
    }

    // A player holding the capability document and kSongs songs in MUSIC\Album. Each song is the
    // fixture cut shorter by songCut_ (8 KiB) more than the one before, so each is analysed
    // differently and a song entered with another song's analysis shows.
    void PlugPlayer() {
        if (!player_) {
            player_ = std::make_unique<CScratchFolder>();
            player_->WriteFile(L"capability_00.xml", capability_);
            for (int n = 1; n <= kSongs; ++n) {
                originals_[SongPath(n)] = song_.substr(0, song_.size() - size_t(n - 1) * songCut_);
                player_->WriteFile(SongPath(n), originals_[SongPath(n)]);
            }
        }
        ASSERT_EQ(S_OK, standin_.Attach(kPlayerId, L"Sim player", player_->Path()));
        controller_.FindDevice();
    }

    static std::wstring SongPath(int n) { return L"MUSIC\\Album\\song" + std::to_wstring(n) + L".mp3"; }

    // What a song written back by the refresh holds on the player; a failure when the song
    // is the one the player held before.
    std::string AnalysedSong(const std::wstring& copy) {
        const std::wstring relative = copy.substr(manager_->Transfer().CacheFolder().size());
        SCOPED_TRACE(std::string(relative.begin(), relative.end()));
        const std::string bytes = Data(ObjectAt(relative));
        EXPECT_EQ(1u, originals_.count(relative)) << "a song of the player";
        EXPECT_NE(originals_[relative], bytes) << "the song on the player carries its analysis";
        return bytes;
    }

    // The channel and mood files in the player's car-audio folder, by their path below it.
    std::map<std::wstring, std::string> ChannelFilesOnPlayer() {
        std::map<std::wstring, std::string> files;
        for (const std::wstring folder : {L"HVC", L"HVM"}) {
            for (const std::wstring& id : Children(ObjectAt(L"Tavrel_Automotive\\" + folder))) {
                files[folder + L"\\" + Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME)] = Data(id);
            }
        }
        return files;
    }

    // The entries of a channel list file's bytes.
    static std::vector<std::wstring> ListEntries(const std::string& bytes) {
        CScratchFolder folder;
        std::vector<std::wstring> entries;
        EXPECT_TRUE(folder.WriteFile(L"list.ZEP", bytes));
        EXPECT_EQ(0, ReadChannelListFile(entries, folder.Join(L"list.ZEP")));
        return entries;
    }

    // The record count at the head of a mood table.
    static uint32_t MoodTableCount(const std::string& bytes) {
        if (bytes.size() < 4) return 0;
        const auto byte = [&bytes](size_t k) { return uint32_t(static_cast<unsigned char>(bytes[k])); };
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    }

    // The frame's device calls run on its device worker; their results come back as records.
    void SettleDeviceWork() { ASSERT_TRUE(PumpUntil([this] { return !frame_->IsDeviceWorkPending(); })); }

    void DeviceChange() {
        SendMessageW(frame_->Hwnd(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        PumpThreadMessages();
        SettleDeviceWork();
    }

    unsigned Shown() const { return frame_->CurrentScreen(); }

    bool IsHidden(const std::wstring& objectId) {
        CScopedComPtr<IPortableDeviceValues> values = Properties(objectId);
        BOOL hidden = FALSE;
        return values.Get() && SUCCEEDED(values->GetBoolValue(WPD_OBJECT_ISHIDDEN, &hidden)) && hidden;
    }

    void Register() {
        PlugPlayer();
        DeviceChange();
        ASSERT_EQ(SetupScreen::kRegConfirm, Shown());
        ASSERT_EQ(S_OK, manager_->ToggleDeviceRegistration());
    }

    void RunRefresh() {
        screens_.ResetCounts();
        screens_.progress.clear();
        manager_->SetSongsPresent(manager_->PlayerHoldsSongs());
        frame_->ShowScreen(SetupScreen::kRefreshProcessing);
        ASSERT_TRUE(manager_->StartRefreshThread());
        const bool finished = PumpUntil([&] { return screens_.Finished(); });
        std::string subtypes;
        for (const auto& record : screens_.progress) subtypes += std::to_string(record.subtype) + " ";
        ASSERT_TRUE(finished) << screens_.total << " songs, " << screens_.written << " written, "
                              << screens_.analysed << " analysed; records " << subtypes;
    }

    // The paths of the working copies in the order their mood-channel steps ended.
    std::vector<std::wstring> WrittenCopies() const {
        std::vector<std::wstring> copies;
        for (const auto& record : screens_.progress) {
            if (record.subtype == SetupProgress::kMoodStepDone) copies.push_back(record.text);
        }
        return copies;
    }

    static constexpr wchar_t kPlayerId[] = L"\\\\?\\simulated#setup#refresh";
    CScratchFolder data_;
    std::wstring dataFolder_;
    std::string song_;
    size_t songCut_ = 8192;
    std::map<std::wstring, std::string> originals_;
    std::unique_ptr<CScratchFolder> player_;
    CMainFrame::Parts parts_;
    CRefreshScreens screens_;
    CSetupCommonManager* manager_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(SetupRefreshTest, RegisterAndDeregisterAPlayerThenExitKeepsTheSyncLists) {
    Register();
    EXPECT_FALSE(manager_->AcceptsPodcasts()) << "the player lists no feed format";
    EXPECT_FALSE(manager_->Contents().AcceptsPodcasts());
    const std::wstring marker = ObjectAt(L"Carvell.dat");
    ASSERT_FALSE(marker.empty());
    EXPECT_TRUE(IsHidden(marker));
    EXPECT_FALSE(ObjectAt(L"Tavrel_Automotive\\HVM").empty() && ObjectAt(L"Tavrel_Automotive").empty());

    ASSERT_EQ(S_OK, manager_->ToggleDeviceRegistration());
    EXPECT_TRUE(ObjectAt(L"Carvell.dat").empty());
    EXPECT_TRUE(ObjectAt(L"Tavrel_Automotive").empty());
    EXPECT_TRUE(ObjectAt(L"Tavrel_Automotive\\HVM").empty());

    // Exit: the wizard's work files go (the cache folder whole, whatever it still holds); the main
    // program's sync selections in the per-player folder stay.
    ASSERT_TRUE(data_.WriteFile(L"HVX_Cache\\MUSIC\\Album\\left.mp3", "left behind"));
    ASSERT_TRUE(data_.WriteFile(L"0123.dat", "a working copy"));
    const std::wstring syncList = L"SIMPLAYER\\Music.txt";
    ASSERT_TRUE(data_.WriteFile(syncList, "C:\\Music\\a.mp3\r\n"));
    frame_->DestroyWindow();
    PumpThreadMessages();
    // Nothing was left behind: the exit deletes the manager, whose end deletes the work files.
    EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
    EXPECT_FALSE(FolderExists(dataFolder_ + L"HVX_Cache"));
    EXPECT_FALSE(PathExists(data_.Join(L"0123.dat")));
    EXPECT_EQ("C:\\Music\\a.mp3\r\n", ReadText(data_.Join(syncList)));
}

// A setup manager made, run and deleted on a thread of its own, as the frame does on its thread;
// then whether the thread's own COM set-up was all that was left on it.
struct ManagerThreadRun {
    std::wstring dataFolder;
    HRESULT run = E_FAIL;
    HRESULT setUpAfterEnd = E_FAIL;
    std::wstring playerAfterEnd;
};

DWORD WINAPI RunAndDeleteAManager(void* param) {
    auto* result = static_cast<ManagerThreadRun*>(param);
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK) return 1;
    {
        CSetupCommonManager manager(nullptr, result->dataFolder);
        result->run = manager.Run();
        SetCurrentDevId(L"Player the program beside the wizard uses");
    }
    result->playerAfterEnd = GetCurrentDevId();
    SetCurrentDevId(std::wstring());
    CoUninitialize();
    // S_OK starts a new apartment; S_FALSE joins one that the manager's set-ups kept alive.
    result->setUpAfterEnd = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoUninitialize();
    return 0;
}

// Run sets up the players' COM on the calling thread; deleting the manager there undoes it, so
// the thread's own last undo ends its apartment. The player stays named for a Quillbay running
// beside the wizard, whose per-player settings go by that name.
TEST_F(SetupRefreshTest, DeletingTheManagerUndoesThePlayersComSetUpOnItsThread) {
    CScratchFolder folder;
    ManagerThreadRun result;
    result.dataFolder = folder.Path() + L"\\";
    ASSERT_TRUE(RunOnThreadOfItsOwn(&RunAndDeleteAManager, &result));
    ASSERT_EQ(S_OK, result.run);
    EXPECT_EQ(S_OK, result.setUpAfterEnd);
    EXPECT_EQ(L"Player the program beside the wizard uses", result.playerAfterEnd);
}

// A player that lists a feed format takes podcasts: the contents manager learns it with the
// file-type masks when the frame takes the player.
TEST_F(SetupRefreshTest, APlayerWithAFeedFormatTellsTheContentsManagerItTakesPodcasts) {
    const std::string list = "<PlaybackCapabilities>";
    const size_t at = capability_.find(list);
    ASSERT_NE(std::string::npos, at);
    capability_.insert(at + list.size(),
                       "<Audio><Format comesfrom=\"rss\"><Extension>mp3</Extension>"
                       "<MIME-Type>audio/mp3</MIME-Type></Format></Audio>");
    Register();
    EXPECT_TRUE(manager_->AcceptsPodcasts());
    EXPECT_TRUE(manager_->Contents().AcceptsPodcasts());
}

// Every song of a refresh is analysed and replaces its own object on the player. A decoding graph
// kept past its song holds the single-decode token the next song's format check waits for, and a
// replacement handed a path instead of the object's id fails: either leaves songs unwritten.
TEST_F(SetupRefreshTest, RefreshAnalysesEverySongAndWritesItBackInPlace) {
    Register();
    RunRefresh();
    EXPECT_EQ(kSongs, screens_.total);
    EXPECT_EQ(kSongs, screens_.written);
    const std::vector<std::wstring> copies = WrittenCopies();
    ASSERT_EQ(size_t(kSongs), copies.size());
    // Each song went back in place of its previous object: one object per song, under its name.
    std::vector<std::wstring> names;
    for (const std::wstring& id : Children(ObjectAt(L"MUSIC\\Album"))) {
        names.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"song1.mp3", L"song2.mp3", L"song3.mp3"}), names);
    for (const std::wstring& copy : copies) {
        const std::string bytes = AnalysedSong(copy);
        CScratchFolder songs;
        ASSERT_TRUE(songs.WriteFile(L"song.mp3", bytes));
        CTNByteArray* payload = nullptr;
        EXPECT_EQ(0, ReadMoodData(&payload, songs.Join(L"song.mp3"), 0));
        ASSERT_NE(nullptr, payload);
        // The engine's analysis, with its mood scores, not a block from elsewhere.
        double features[kMoodFeatureCount];
        EXPECT_EQ(0, ComputeMoodFeatures(payload->data, payload->length, features));
        EXPECT_GE(features[1], 0.0);
        delete payload;
    }
}

// A song that cannot be written back counts as failed, and the player keeps its previous file byte
// for byte, while the other songs carry their analysis.
TEST_F(SetupRefreshTest, ASongThatCannotBeWrittenBackIsReportedAndKeptAsItWas) {
    Register();
    // The refresh writes nothing to the player before the first song goes back.
    standin_.ArmFault(kWpdFaultCommit, 1, E_FAIL);
    RunRefresh();
    EXPECT_EQ(kSongs, screens_.total);
    EXPECT_EQ(kSongs, screens_.written);
    EXPECT_EQ(1, screens_.failed);
    int kept = 0;
    for (int n = 1; n <= kSongs; ++n) {
        SCOPED_TRACE(n);
        const std::string bytes = Data(ObjectAt(SongPath(n)));
        if (bytes == originals_[SongPath(n)]) ++kept;
        EXPECT_FALSE(ObjectAt(SongPath(n)).empty());
    }
    EXPECT_EQ(1, kept) << "exactly the failed song is as it was";
}

TEST_F(SetupRefreshTest, RegisterRefreshAndDeregisterAPlayer) {
    Register();
    const std::wstring marker = ObjectAt(L"Carvell.dat");
    ASSERT_FALSE(marker.empty());
    EXPECT_TRUE(IsHidden(marker));
    EXPECT_FALSE(ObjectAt(L"Tavrel_Automotive\\HVC").empty() && ObjectAt(L"Tavrel_Automotive").empty());

    RunRefresh();
    EXPECT_EQ(kSongs, screens_.total);
    EXPECT_EQ(kSongs, screens_.written);
    const std::vector<std::wstring> copies = WrittenCopies();
    ASSERT_EQ(size_t(kSongs), copies.size());
    for (int n = 1; n <= kSongs; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(ObjectAt(SongPath(n)).empty());
        EXPECT_TRUE(ObjectAt(L"MUSIC\\" + SongPath(n)).empty()) << "a song goes back where it came from";
    }
    std::vector<std::pair<std::wstring, std::string>> analysed;
    for (const std::wstring& copy : copies) {
        const std::wstring relative = copy.substr(manager_->Transfer().CacheFolder().size());
        analysed.emplace_back(L"\\" + relative, AnalysedSong(copy));
    }
    const std::map<std::wstring, std::string> onPlayer = ChannelFilesOnPlayer();

    // Deregistering removes the marker and the car-audio folder.
    ASSERT_EQ(S_OK, manager_->ToggleDeviceRegistration());
    EXPECT_TRUE(ObjectAt(L"Carvell.dat").empty());
    EXPECT_TRUE(ObjectAt(L"Tavrel_Automotive\\HVM\\MOOD.ZEP").empty());

    // Exit: the cache folder and the local car-audio work files go; the main program's sync
    // selections in the per-player folder stay.
    const std::wstring syncList = L"SIMPLAYER\\Music.txt";
    ASSERT_TRUE(data_.WriteFile(syncList, "C:\\Music\\a.mp3\r\n"));
    ASSERT_TRUE(FolderExists(dataFolder_ + L"HVX_Cache"));
    frame_->DestroyWindow();
    PumpThreadMessages();
    // Nothing was left behind: the exit deletes the manager, whose end deletes the work files.
    EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
    EXPECT_FALSE(FolderExists(dataFolder_ + L"HVX_Cache"));
    EXPECT_FALSE(FolderExists(dataFolder_ + L"Tavrel_Automotive\\HVM"));
    EXPECT_EQ("C:\\Music\\a.mp3\r\n", ReadText(data_.Join(syncList)));

    // The channel files the player got are those the mood library writes for the same songs, each
    // entered with the analysis data its copy on the player carries, in the order they went back.
    CScratchFolder reference;
    CScratchFolder songs;
    const std::wstring referenceFolder = reference.Join(L"Tavrel_Automotive\\");
    std::map<std::wstring, std::string> expected;
    ASSERT_EQ(0, BeginMoodChannelExport(reference.Path() + L"\\"));
    int n = 0;
    for (const auto& [track, bytes] : analysed) {
        const std::wstring local = L"song" + std::to_wstring(++n) + L".mp3";
        ASSERT_TRUE(songs.WriteFile(local, bytes));
        CTNByteArray* payload = nullptr;
        ASSERT_EQ(0, ReadMoodData(&payload, songs.Join(local), 0));
        ASSERT_NE(nullptr, payload);
        AssignTrackToMoodChannels(payload->data, payload->length, track);
        delete payload;
        std::vector<std::wstring> written;
        ASSERT_EQ(0, WriteMoodChannels(written));
        for (const std::wstring& file : written) expected[file.substr(referenceFolder.size())] = ReadText(file);
        ClearMoodChannelLists();
    }
    EndMoodChannelExport();
    std::wstring names;
    for (const auto& [file, bytes] : onPlayer) names += file + L" ";
    ASSERT_EQ(expected.size(), onPlayer.size()) << std::string(names.begin(), names.end());
    for (const auto& [file, bytes] : expected) {
        SCOPED_TRACE(std::string(file.begin(), file.end()));
        const auto found = onPlayer.find(file);
        ASSERT_NE(onPlayer.end(), found);
        EXPECT_EQ(bytes, found->second);
    }

    // Every song is in the every-track channel and in the mood list, and each mood table ranks
    // every song.
    std::vector<std::wstring> tracks;
    for (const auto& [track, bytes] : analysed) tracks.push_back(track);
    std::sort(tracks.begin(), tracks.end());
    for (const wchar_t* list : {L"HVC\\CID005.ZEP", L"HVM\\MOOD.ZEP"}) {
        SCOPED_TRACE(std::string(list, list + wcslen(list)));
        std::vector<std::wstring> entries = ListEntries(expected[list]);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(tracks, entries);
    }
    for (const wchar_t* table : {L"HVM\\MOOD00.dat", L"HVM\\MOOD01.dat", L"HVM\\MOOD02.dat", L"HVM\\MOOD03.dat"}) {
        EXPECT_EQ(uint32_t(kSongs), MoodTableCount(expected[table])) << std::string(table, table + wcslen(table));
    }
}

// Every refresh empties the player's car-audio folder and writes its channel files anew. A second
// refresh in one run of the wizard, straight after the first or after a refresh cancelled at its
// first song, leaves the same channel files on the player as the first: the empty mood-class lists
// included, which are written only where the mirror of that folder holds none.
class SetupSecondRefreshTest : public SetupRefreshTest, public ::testing::WithParamInterface<bool> {
protected:
    // A refresh that the manager stops as its first song has been copied; returns once the stop
    // has ended.
    void CancelledRefresh() {
        screens_.ResetCounts();
        bool cancelled = false;
        screens_.onWritten = [&](ISetupFrame&) {
            if (cancelled) return;
            cancelled = true;
            manager_->StopRefresh();
        };
        manager_->SetSongsPresent(manager_->PlayerHoldsSongs());
        frame_->ShowScreen(SetupScreen::kRefreshProcessing);
        ASSERT_TRUE(manager_->StartRefreshThread());
        ASSERT_TRUE(PumpUntil([&] { return cancelled && !manager_->IsStopping(); }));
        screens_.onWritten = nullptr;
    }
};

TEST_P(SetupSecondRefreshTest, LeavesTheChannelFilesOfTheFirst) {
    Register();
    RunRefresh();
    const std::map<std::wstring, std::string> first = ChannelFilesOnPlayer();
    // What the refresh is about: mood-class lists that no song entered, written empty.
    int emptyLists = 0;
    for (const auto& [file, bytes] : first) {
        if (file.rfind(L"HVC\\", 0) == 0 && ListEntries(bytes).empty()) ++emptyLists;
    }
    ASSERT_GT(emptyLists, 0) << "no empty mood-class list to keep";

    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(CancelledRefresh());
    }
    RunRefresh();
    EXPECT_EQ(kSongs, screens_.written);
    const std::map<std::wstring, std::string> second = ChannelFilesOnPlayer();

    std::wstring firstNames, secondNames;
    for (const auto& [file, bytes] : first) firstNames += file + L" ";
    for (const auto& [file, bytes] : second) secondNames += file + L" ";
    EXPECT_EQ(std::string(firstNames.begin(), firstNames.end()), std::string(secondNames.begin(), secondNames.end()));
    // The same songs in each list (the refresh takes them in an order of its own), and each mood
    // table ranks every song once.
    for (const auto& [file, bytes] : first) {
        SCOPED_TRACE(std::string(file.begin(), file.end()));
        const auto found = second.find(file);
        if (found == second.end()) continue;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, L".ZEP") == 0) {
            std::vector<std::wstring> before = ListEntries(bytes);
            std::vector<std::wstring> after = ListEntries(found->second);
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(before, after);
        } else {
            EXPECT_EQ(MoodTableCount(bytes), MoodTableCount(found->second));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, SetupSecondRefreshTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterACancelledRefresh" : "StraightAfterTheFirst");
                         });

// Songs that already carry mood data the engine does not take: the CD lookup answers each with its
// data block, which joins the payload the song carries, as in Quillbay (the engine's merge puts
// the new block first). Without the merge the lookup's block is dropped and the song goes back
// with its old payload alone.
class SetupLookupTest : public SetupRefreshTest {
protected:
    void SetUp() override {
        SetupRefreshTest::SetUp();
        SetEnvironmentVariableW(L"QB_CDDB_STANDIN", L"match");
        ASSERT_TRUE(ReadWholeFile(L"Z:" QB_TEST_DATA_DIR L"/mediaprobe/tagged.mp3", &song_));
        songCut_ = 0;
    }
};

TEST_F(SetupLookupTest, TheLookupsMoodDataJoinsThePayloadEachSongCarries) {
    CScratchFolder fixture;
    ASSERT_TRUE(fixture.WriteFile(L"carried.mp3", song_));
    CTNByteArray* carried = nullptr;
    ASSERT_EQ(0, ReadMoodData(&carried, fixture.Join(L"carried.mp3"), 0));
    ASSERT_NE(nullptr, carried);
    const std::string before(reinterpret_cast<const char*>(carried->data), carried->length);
    delete carried;
    ASSERT_FALSE(before.empty());

    Register();
    RunRefresh();
    EXPECT_EQ(0, screens_.failed);
    const std::vector<std::wstring> copies = WrittenCopies();
    ASSERT_EQ(size_t(kSongs), copies.size());
    const std::string lookupBlock("MOOD\0\0\0\4ddbb", 12);
    for (const std::wstring& copy : copies) {
        CScratchFolder songs;
        ASSERT_TRUE(songs.WriteFile(L"song.mp3", AnalysedSong(copy)));
        CTNByteArray* payload = nullptr;
        ASSERT_EQ(0, ReadMoodData(&payload, songs.Join(L"song.mp3"), 0));
        ASSERT_NE(nullptr, payload);
        EXPECT_EQ(lookupBlock + before, std::string(reinterpret_cast<const char*>(payload->data), payload->length));
        delete payload;
    }
}

// Unplugging the player in the middle of a refresh ends it: the error screen, the threads and the
// pipeline stopped, the cache folder gone.
class SetupUnplugTest : public SetupRefreshTest {
protected:
    void UnplugDuringRefresh() {
        Register();
        bool unplugged = false;
        screens_.onWritten = [&](ISetupFrame& frame) {
            if (unplugged) return;
            unplugged = true;
            ASSERT_EQ(S_OK, standin_.Detach(kPlayerId));
            SendMessageW(frame.FrameWindow(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        };
        screens_.ResetCounts();
        manager_->SetSongsPresent(manager_->PlayerHoldsSongs());
        frame_->ShowScreen(SetupScreen::kRefreshProcessing);
        ASSERT_TRUE(manager_->StartRefreshThread());
        ASSERT_TRUE(PumpUntil([&] { return Shown() == SetupScreen::kCancel; }));
        screens_.onWritten = nullptr;
        EXPECT_TRUE(unplugged);
        EXPECT_FALSE(manager_->IsRefreshRunning());
        // The joins and the stages' resets go on off the window's thread.
        ASSERT_TRUE(PumpUntil([&] { return !manager_->IsStopping(); }));
        EXPECT_FALSE(FolderExists(dataFolder_ + L"HVX_Cache"));
        // Records still queued from the aborted refresh change nothing.
        const int analysedAtAbort = screens_.analysed;
        PumpThreadMessages();
        EXPECT_EQ(analysedAtAbort, screens_.analysed);
    }
};

TEST_F(SetupUnplugTest, UnpluggingDuringARefreshAbortsIt) { UnplugDuringRefresh(); }

// Plugged in again, the player is examined anew and a refresh runs to its end: every song goes
// back analysed, and the every-track channel, the mood list and a mood table name every song once,
// nothing the aborted refresh left behind twice.
TEST_F(SetupUnplugTest, ARefreshAfterReplugCompletes) {
    UnplugDuringRefresh();
    PlugPlayer();
    std::wstring model;
    uint64_t capacity = 0;
    bool registered = false, ownBrand = false;
    ASSERT_TRUE(manager_->CheckConnectedDevice(&model, &capacity, &registered, &ownBrand));
    EXPECT_TRUE(registered);
    EXPECT_TRUE(ownBrand);
    manager_->TakeDevice();
    RunRefresh();
    EXPECT_EQ(kSongs, screens_.total);
    EXPECT_EQ(kSongs, screens_.written);
    const std::vector<std::wstring> copies = WrittenCopies();
    ASSERT_EQ(size_t(kSongs), copies.size());
    std::vector<std::wstring> tracks;
    for (const std::wstring& copy : copies) {
        AnalysedSong(copy);
        tracks.push_back(L"\\" + copy.substr(manager_->Transfer().CacheFolder().size()));
    }
    std::sort(tracks.begin(), tracks.end());
    std::map<std::wstring, std::string> onPlayer = ChannelFilesOnPlayer();
    for (const wchar_t* list : {L"HVC\\CID005.ZEP", L"HVM\\MOOD.ZEP"}) {
        SCOPED_TRACE(std::string(list, list + wcslen(list)));
        std::vector<std::wstring> entries = ListEntries(onPlayer[list]);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(tracks, entries);
    }
    EXPECT_EQ(uint32_t(kSongs), MoodTableCount(onPlayer[L"HVM\\MOOD00.dat"]));
}

// The whole wizard (its own screens, the manager, the simulated player) with an analysis engine
// whose calls stall until the test lets them go. Cancel and exit must not wait for the stalled
// call: the window keeps answering, Cancel shows the abort screen within 2 s and the wizard
// ends within 5 s (the bounds here are three times those, for a loaded machine under
// emulation); the call, once it returns, finds the manager still there, and nothing of the
// cancelled refresh reaches the player.
class SetupStalledEngineTest : public SetupRefreshTest {
protected:
    void SetUp() override {
        SetupRefreshTest::SetUp();
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        SetThreadUILanguage(0x0409);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring holdName = L"QbSetupStalledEngine." + std::wstring(name.begin(), name.end());
        hold_.Reset(CreateEventW(nullptr, TRUE, FALSE, holdName.c_str()));
        deleted_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(hold_.Get() && deleted_.Get());
        holdName_ = holdName;
        HoldAt(L"push");

        // The frame again, with the wizard's own screens and the program's string module.
        frame_->DestroyWindow();
        PumpThreadMessages();
        frame_.reset();
        parts_.screens = &wizardScreens_;
        parts_.stringModulePath.clear();
        parts_.createManager = [this](ISetupListener& listener) -> std::unique_ptr<ISetupManager> {
            auto manager = std::make_unique<CObservedSetupManager>(&listener, dataFolder_, deleted_.Get());
            manager_ = manager.get();
            return manager;
        };
        frame_ = std::make_unique<CMainFrame>(parts_);
        ASSERT_TRUE(frame_->SetupScreens(false));
        SettleDeviceWork();
        ShowWindow(frame_->Hwnd(), SW_SHOWNOACTIVATE);
    }

    void TearDown() override {
        // Whatever happened, the stalled call returns and the manager is gone before the player.
        SetEvent(hold_.Get());
        SetupRefreshTest::TearDown();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted_.Get(), 0));
    }

    // The engine call that stalls: the push of the first song's audio, or another the stand-in
    // names (its creation, Initialize, SetAudioFormat, GetResult).
    void HoldAt(const wchar_t* call) {
        SetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN",
                                (L"mood=1;hold=" + holdName_ + L";holdAt=" + call).c_str());
    }

    static LONG HeldCalls() {
        typedef void(WINAPI * SessionEntry)(AnalysisStandinSession*);
        FARPROC entry = GetProcAddress(engine_, "AnalysisStandinGetSession");
        if (!entry) return 0;
        AnalysisStandinSession session{};
        reinterpret_cast<SessionEntry>(reinterpret_cast<void*>(entry))(&session);
        return session.heldCalls;
    }

    HWND Button(unsigned screen, int slot) {
        return GetDlgItem(frame_->Screen(screen)->Hwnd(), IDC_SCREEN_BUTTON1 + slot);
    }

    // Through the screens' buttons from the player's arrival to the refresh screen, then until
    // the engine holds the call of the first song.
    void StartRefreshAndStallTheEngine() {
        const LONG heldBefore = HeldCalls();
        PlugPlayer();
        DeviceChange();
        ASSERT_EQ(SetupScreen::kRegConfirm, Shown());
        ASSERT_NO_FATAL_FAILURE(ClickThroughToRefresh(*frame_, kWaitMs));
        ASSERT_EQ(SetupScreen::kRefreshProcessing, Shown());
        ASSERT_TRUE(PumpUntil([&] { return HeldCalls() > heldBefore; })) << "the engine was never held";
    }

    // Ends the wizard while the engine call stalls (by Finish on the abort screen, or by closing
    // the window during the refresh); then lets the call return and waits for the manager's end.
    void EndWhileStalled(CWindowProbe& probe) {
        const HWND window = frame_->Hwnd();
        const DWORD start = GetTickCount();
        if (Shown() == SetupScreen::kCancel) {
            ASSERT_TRUE(PostClick(Button(SetupScreen::kCancel, 0)));
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
        } else {
            frame_->DestroyWindow();
        }
        EXPECT_LT(GetTickCount() - start, 15000u) << "the wizard waited for the stalled call to end";
        probe.Stop();
        EXPECT_EQ(0, probe.Unanswered());
        // The exit keeps the frame and the manager while the engine holds the call.
        CMainFrame* const frame = frame_.get();
        const bool kept = CMainFrame::EndAtExit(std::move(frame_));
        EXPECT_TRUE(kept) << "the exit destroyed the manager while the engine held its call";
        if (kept) frame_.reset(frame);

        SetEvent(hold_.Get());
        ASSERT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); })) << "the held call never returned";
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deleted_.Get(), 0)) << "the manager went before the exit";
        EXPECT_FALSE(CMainFrame::EndAtExit(std::move(frame_)));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deleted_.Get(), 0));
        EXPECT_FALSE(FolderExists(dataFolder_ + L"HVX_Cache"));
        for (int n = 1; n <= kSongs; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(originals_[SongPath(n)], Data(ObjectAt(SongPath(n)))) << "a song of the cancelled refresh";
        }
    }

    // Cancel on the refresh screen while the engine is held, the abort screen it brings, then the
    // wizard's end.
    void CancelWhileStalled(const wchar_t* screenshot) {
        StartRefreshAndStallTheEngine();
        CWindowProbe probe(frame_->Hwnd(), 6000);
        const DWORD start = GetTickCount();
        ASSERT_TRUE(PostClick(Button(SetupScreen::kRefreshProcessing, 0)));
        ASSERT_TRUE(PumpUntil([&] { return Shown() == SetupScreen::kCancel; }));
        EXPECT_LT(GetTickCount() - start, 6000u) << "Cancel waited for the stalled call";
        EXPECT_FALSE(manager_->IsRefreshRunning());
        // The analysis stage lets the stalled song go, so the stop ends behind the abort screen
        // while the engine call is still held; the window keeps answering and the abort screen is
        // drawn.
        WaitUntil([] {
            PumpThreadMessages();
            return false;
        }, 1000);
        CWindowCapture capture;
        ASSERT_TRUE(capture.Capture(frame_->Hwnd()));
        EXPECT_TRUE(capture.SavePng(ScreenshotPath(screenshot)));
        EXPECT_FALSE(capture.LooksBlank());
        EndWhileStalled(probe);
    }

    CSetupScreens wizardScreens_;
    std::wstring holdName_;
    CScopedHandle hold_;
    CScopedHandle deleted_;
};

TEST_F(SetupStalledEngineTest, CancelAnswersAtOnceAndTheWizardEndsWithoutWaitingForTheCall) {
    CancelWhileStalled(L"setup_cancel_while_the_engine_stalls");
}

TEST_F(SetupStalledEngineTest, CancelDuringTheEnginesInitializationAnswersAtOnce) {
    HoldAt(L"initialize");
    CancelWhileStalled(L"setup_cancel_while_the_engine_initializes");
}

TEST_F(SetupStalledEngineTest, ClosingTheWindowDuringTheRefreshEndsWithoutWaitingForTheCall) {
    StartRefreshAndStallTheEngine();
    CWindowProbe probe(frame_->Hwnd(), 6000);
    EndWhileStalled(probe);
}

}  // namespace
