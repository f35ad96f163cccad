// The transfer manager on the simulated MTP player: the player is preferred, its own document
// read, and contents land as objects at their destinations.
#include <algorithm>

#include "library/util/LeftBehindWork.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/transfer/CarAudioTestSupport.h"
#include "tests/transfer/TransferTestSupport.h"
#include "tests/util/WindowProbe.h"

namespace {
class TransferMtpTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        capability_ = StandardCapability();
        CTransferManager::Controllers controllers{&controller_, &msc_, [] { return false; }};
        manager_ = std::make_unique<CTransferManager>(controllers);
        manager_->SetDataFolder(data_.Path() + L"\\");
        manager_->SetWaits(1, 300);
        manager_->SetListener(&events_);
    }
    void TearDown() override {
        if (manager_) manager_->Stop();
        manager_.reset();
        MtpControllerTest::TearDown();
    }
    std::unique_ptr<CTNContent> Make(uint32_t kind, uint32_t fileType, const std::wstring& relative,
                                     const std::string& bytes) {
        auto content = std::make_unique<CTNContent>(0, kind);
        const std::wstring name = L"src" + std::to_wstring(++counter_) + L".bin";
        sources_.WriteFile(name, bytes);
        content->sourcePath = sources_.Join(name);
        content->relativePath = relative;
        content->fileType = fileType;
        return content;
    }
    void Push(std::unique_ptr<CTNContent> content) {
        ASSERT_TRUE(PushAndWait(*manager_, std::move(content)));
    }

    // Waits (a minute at most) until the player has begun to hold a call armed after `held`.
    bool WaitHeld(LONG held) {
        for (int i = 0; i < 6000 && standin_.HeldCalls() <= held; ++i) Sleep(10);
        return standin_.HeldCalls() > held;
    }
    // Waits (a minute at most) until nothing the player held is left behind.
    bool WaitNothingLeftBehind() {
        for (int i = 0; i < 6000 && CLeftBehindWork::IsAnyLeft(); ++i) Sleep(10);
        return !CLeftBehindWork::IsAnyLeft();
    }

    CScratchRegistry registry_;
    CScratchFolder data_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    CRecordingTransferListener events_;
    std::unique_ptr<CTransferManager> manager_;
    int counter_ = 0;
};
}  // namespace

TEST_F(TransferMtpTest, ContentsLandAsObjectsOnTheMtpPlayer) {
    AttachPlayer(L"dev1");
    msc_.findResults = {CDeviceControllerBase::kDeviceFound};
    msc_.capability = StandardCapability();
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    EXPECT_TRUE(hasFile);
    ASSERT_EQ(CTransferManager::kMtpController, manager_->GetActiveControllerType());
    EXPECT_EQ(L"SONGS\\", manager_->GetMusicFolder());
    ASSERT_EQ(S_OK, manager_->Start());

    Push(Make(CTNContent::kSong, 0, L"Artist\\song.mp3", "song bytes"));
    Push(Make(CTNContent::kPicture, 0, L"photo.jpg", "jpeg bytes"));
    sources_.WriteFile(L"clip.thm", "thumb");
    auto video = Make(CTNContent::kVideo, 19, L"clip.mp4", "video bytes");
    video->companionSourcePath = sources_.Join(L"clip.thm");
    video->companionRelativePath = L"clip.thm";
    Push(std::move(video));
    // A video the player has no format for is refused by the controller: failed list.
    Push(Make(CTNContent::kVideo, 3, L"odd.xyz", "odd"));

    EXPECT_EQ("song bytes", Data(ObjectAt(L"SONGS\\Artist\\song.mp3")));
    EXPECT_EQ("jpeg bytes", Data(ObjectAt(L"PICS\\photo.jpg")));
    EXPECT_EQ("video bytes", Data(ObjectAt(L"MOVIES\\clip.mp4")));
    EXPECT_EQ("thumb", Data(ObjectAt(L"MOVIES\\clip.thm")));
    EXPECT_EQ(std::vector<std::wstring>{L"MOVIES\\odd.xyz"}, manager_->GetFailedList());
    EXPECT_EQ(4, events_.processed);
    EXPECT_FALSE(events_.progress.empty());
    EXPECT_TRUE(msc_.writes.empty());
}

TEST_F(TransferMtpTest, CancelStopsTheUploadAndTheNextRunWorks) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    Push(Make(CTNContent::kSong, 0, L"keep.mp3", "kept"));

    // The coordinator's cancel arrives while the upload runs.
    CScopedHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct Canceller : CTransferManager::IListener {
        CTransferManager* manager;
        HANDLE started;
        void OnContentProcessed(uint32_t) override {}
        void OnDeviceContents(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t) override {}
        void OnContentDeleted(int) override {}
        void OnDeleteFinished(int, CQBTreeNode* root) override { delete root; }
        void OnFolderTree(int, CQBTreeNode* root) override { delete root; }
        void OnDiskFull() override {}
        void OnWriteProgress(uint32_t written, uint32_t) override {
            if (written > 0 && WaitForSingleObject(started, 0) != WAIT_OBJECT_0) {
                manager->CancelTransfer();
                SetEvent(started);
            }
        }
        void OnContentResult(int, std::wstring) override {}
        void OnMoodChannelStep(const wchar_t*) override {}
        void OnMoodChannelDone(const wchar_t*) override {}
        void OnDeviceWarning() override {}
    } canceller;
    canceller.manager = manager_.get();
    canceller.started = started.Get();
    manager_->SetListener(&canceller);
    Push(Make(CTNContent::kSong, 0, L"big.mp3", std::string(2 << 20, 'b')));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.Get(), 0));
    EXPECT_EQ(L"", ObjectAt(L"SONGS\\big.mp3"));
    EXPECT_EQ("kept", Data(ObjectAt(L"SONGS\\keep.mp3")));
    EXPECT_TRUE(manager_->GetFailedList().empty());

    manager_->SetListener(&events_);
    manager_->Reset();
    Push(Make(CTNContent::kSong, 0, L"again.mp3", "again"));
    EXPECT_EQ("again", Data(ObjectAt(L"SONGS\\again.mp3")));
}

TEST_F(TransferMtpTest, CarAudioChannelFilesAreReplacedInPlaceOnTheMtpPlayer) {
    // The simulated player takes its folder's content when it is attached: the marker goes first.
    players_.push_back(std::make_unique<CScratchFolder>());
    players_.back()->WriteFile(L"capability_00.xml", capability_);
    players_.back()->WriteFile(L"Carvell.dat", "");
    ASSERT_EQ(S_OK, standin_.Attach(L"car1", L"Car unit", players_.back()->Path(), 64ull << 20));
    manager_->SetCarAudioAllowed(1);
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(CTransferManager::kMtpController, manager_->GetActiveControllerType());
    ASSERT_EQ(CTransferManager::kCarAudioUnit, manager_->GetMode());
    ASSERT_EQ(S_OK, manager_->Start());

    Push(Make(CTNContent::kSong, 0, L"a.mp3", SongWithMoodData(MoodClassPayload())));
    Push(Make(CTNContent::kSong, 0, L"b.mp3", "no mood data"));

    // Every channel file exists once, holding both tracks where both belong.
    const std::wstring channels = ObjectAt(L"Tavrel_Automotive\\HVC");
    ASSERT_FALSE(channels.empty());
    std::vector<std::wstring> names;
    for (const std::wstring& id : Children(channels)) names.push_back(Text(id, WPD_OBJECT_ORIGINAL_FILE_NAME));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"CID000.ZEP"));
    const std::string everyTrack = Data(ObjectAt(L"Tavrel_Automotive\\HVC\\CID005.ZEP"));
    EXPECT_NE(std::string::npos, everyTrack.find(ChannelEntryBytes(L"\\SONGS\\a.mp3")));
    EXPECT_NE(std::string::npos, everyTrack.find(ChannelEntryBytes(L"\\SONGS\\b.mp3")));
    std::string local;
    ASSERT_TRUE(ReadWholeFile(data_.Join(L"Tavrel_Automotive\\HVC\\CID005.ZEP"), &local));
    EXPECT_EQ(local, everyTrack);
}

TEST_F(TransferMtpTest, ShutdownDuringAGibibyteUploadEndsWithinTwoSeconds) {
    AttachPlayer(L"dev1", 4ull << 30);
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    CWriteStartedListener listener;
    manager_->SetListener(&listener);
    ASSERT_EQ(S_OK, manager_->Start());
    auto movie = Make(CTNContent::kSong, 0, L"movie.mp3", "");
    ASSERT_TRUE(MakeLargeFile(movie->sourcePath, 1ull << 30));
    manager_->PostContent(movie.release());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(listener.writing, 10000));

    // The quit: the coordinator stops the manager and destroys it.
    EXPECT_GT(2000u, Elapsed([&] {
        manager_->Stop();
        manager_.reset();
    }));
    EXPECT_EQ(L"", ObjectAt(L"SONGS\\movie.mp3"));
}

TEST_F(TransferMtpTest, APlayerThatFillsUpIsReportedAsDiskFullOnceAndTheRunStops) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    // The coordinator cancels the run on the first disk-full report.
    struct Coordinator : CRecordingTransferListener {
        CTransferManager* manager = nullptr;
        void OnDiskFull() override {
            CRecordingTransferListener::OnDiskFull();
            manager->CancelTransfer();
        }
    } coordinator;
    coordinator.manager = manager_.get();
    manager_->SetListener(&coordinator);
    ASSERT_EQ(S_OK, manager_->Start());
    // The player's storage says "full" the way many devices do, through the stream.
    standin_.ArmFault(kWpdFaultWrite, 1, STG_E_MEDIUMFULL);
    manager_->PostContent(Make(CTNContent::kSong, 0, L"first.mp3", "first").release());
    manager_->PostContent(Make(CTNContent::kSong, 0, L"second.mp3", "second").release());
    ASSERT_TRUE(WaitUntilIdle(*manager_));

    EXPECT_EQ(1, coordinator.diskFull);
    EXPECT_EQ(0, coordinator.processed);
    EXPECT_TRUE(manager_->GetFailedList().empty()) << "no file fails one by one";
    EXPECT_EQ(L"", ObjectAt(L"SONGS\\first.mp3"));
    EXPECT_EQ(L"", ObjectAt(L"SONGS\\second.mp3"));
    manager_->SetListener(&events_);
}

// The hang catcher of a cancel: three times its bound of 2 s, for a loaded, emulated machine.
constexpr UINT kCancelCatchMs = 6000;

// The player holds the write that replaces a song for 10 s: the cancel and the re-opening come
// back at once, the write left behind stops when the player lets go, the song it was to replace
// keeps its name and bytes, nothing counts it as written, and the next write goes through.
TEST_F(TransferMtpTest, ACancelLeavesAHeldWriteBehindAndThePreviousSongKeepsItsName) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    Push(Make(CTNContent::kSong, 0, L"song.mp3", "previous song"));

    auto replacing = Make(CTNContent::kSong, 0, L"song.mp3", std::string(600 << 10, 'n'));
    replacing->replaceExisting = 1;
    replacing->syncKind = 1;
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallWrite, 1, 10000);
    manager_->PostContent(replacing.release());
    ASSERT_TRUE(WaitHeld(held));

    CProbedWindow window;
    const ProbedRun cancel = RunProbed(window.Handle(), kCancelCatchMs, [this] {
        manager_->CancelTransfer();
        manager_->Reset();
    });
    EXPECT_LT(cancel.tookMs, kCancelCatchMs);
    EXPECT_EQ(0, cancel.unanswered);
    EXPECT_TRUE(manager_->IsWriteLeftBehind());

    ASSERT_TRUE(WaitNothingLeftBehind());
    EXPECT_EQ("previous song", Data(ObjectAt(L"SONGS\\song.mp3")));
    EXPECT_TRUE(events_.results.empty());
    EXPECT_TRUE(manager_->GetFailedList().empty());
    Push(Make(CTNContent::kSong, 0, L"after.mp3", "after"));
    EXPECT_EQ("after", Data(ObjectAt(L"SONGS\\after.mp3")));
}

// The player holds a write for 10 s and, as a real driver does, every other call to it meanwhile.
// A device check then (the window's, on a device notification) comes back at once with its thread
// answering, whether nothing changed or another player came: it opens neither the player in use
// nor waits for the write to probe the other. The write goes on once the player lets go, the song
// lands whole and the next write goes through.
TEST_F(TransferMtpTest, ADeviceCheckDoesNotWaitForAWriteThePlayerHolds) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    const struct {
        const char* name;
        const wchar_t* arriving;
        int state;
    } kCases[] = {
        {"nothing changed", nullptr, CTransferManager::kStateKept},
        {"another player came", L"dev2", CTransferManager::kStateKeptOthersPresent},
    };
    int songs = 0;
    for (const auto& check : kCases) {
        SCOPED_TRACE(check.name);
        const std::wstring name = L"held" + std::to_wstring(++songs) + L".mp3";
        const std::string bytes(600 << 10, static_cast<char>('a' + songs));
        const LONG held = standin_.HeldCalls();
        standin_.StallHoldsPlayer(true);
        standin_.Stall(kWpdStallWrite, 1, 10000);
        manager_->PostContent(Make(CTNContent::kSong, 0, name, bytes).release());
        ASSERT_TRUE(WaitHeld(held));
        if (check.arriving != nullptr) AttachPlayer(check.arriving);

        CProbedWindow window;
        int state = -1;
        const ProbedRun run = RunProbed(window.Handle(), kCancelCatchMs, [&] { state = manager_->CheckDevice(&hasFile); });
        EXPECT_LT(run.tookMs, kCancelCatchMs) << "the device check waited for the held write";
        EXPECT_EQ(0, run.unanswered);
        EXPECT_EQ(check.state, state);
        EXPECT_EQ(CTransferManager::kMtpController, manager_->GetActiveControllerType());

        ASSERT_TRUE(WaitUntilIdle(*manager_));
        EXPECT_EQ(bytes, Data(ObjectAt(L"SONGS\\" + name)));
        EXPECT_TRUE(manager_->GetFailedList().empty());
    }
    Push(Make(CTNContent::kSong, 0, L"after.mp3", "after"));
    EXPECT_EQ("after", Data(ObjectAt(L"SONGS\\after.mp3")));
}

// The player holds the delete of the last selected song for 8 s: the dialog's cancel comes back
// at once with its thread answering, and the delete thread, left behind, reports no progress for
// the delete the cancel gave up on; it still hands the dialog the tree as the player holds it once
// the player lets go, unless a dialog opened since has asked for a tree of its own. The earlier
// selected songs stay.
TEST_F(TransferMtpTest, ACancelledDeleteDoesNotWaitForADeleteThePlayerHolds) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "a dialog opened since" : "the same dialog");
        const std::wstring prefix = reopened ? L"second-" : L"first-";
        std::vector<std::unique_ptr<CQBTreeNode>> nodes;
        std::vector<CQBTreeNode*> selection;
        for (const wchar_t* name : {L"a.mp3", L"b.mp3", L"c.mp3"}) {
            Push(Make(CTNContent::kSong, 0, prefix + name, "song"));
            const std::wstring id = ObjectAt(L"SONGS\\" + prefix + name);
            ASSERT_FALSE(id.empty()) << testing::PrintToString(name);
            nodes.push_back(CQBTreeNode::NewFile({id}, {prefix + name}, 1));
            selection.push_back(nodes.back().get());
        }
        ResetEvent(events_.deleteFinished);
        ResetEvent(events_.treeReported);
        events_.deletedReports = 0;
        const LONG held = standin_.HeldCalls();
        standin_.Stall(kWpdStallDelete, 1, 8000);
        ASSERT_TRUE(manager_->StartDeleteThread(selection, manager_->PlayerSelection()));
        ASSERT_TRUE(WaitHeld(held));

        CProbedWindow window;
        const ProbedRun cancel = RunProbed(window.Handle(), kCancelCatchMs, [this] { manager_->StopDeleteThread(); });
        EXPECT_LT(cancel.tookMs, kCancelCatchMs);
        EXPECT_EQ(0, cancel.unanswered);
        EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());
        if (reopened) {
            manager_->StartFolderTreeThread(0);
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events_.treeReported, 60000));
        }

        ASSERT_TRUE(WaitNothingLeftBehind());
        EXPECT_EQ(0, events_.deletedReports.load());
        EXPECT_EQ(L"", ObjectAt(L"SONGS\\" + prefix + L"c.mp3"));
        EXPECT_NE(L"", ObjectAt(L"SONGS\\" + prefix + L"a.mp3"));
        EXPECT_NE(L"", ObjectAt(L"SONGS\\" + prefix + L"b.mp3"));
        if (reopened) {
            EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(events_.deleteFinished, 0));
        } else {
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events_.deleteFinished, 60000));
            EXPECT_NE(nullptr, events_.deleteTree);
        }
    }
}

// A delete thread left behind whose held delete returns before a dialog opened since starts its
// tree gets to build the player's tree itself, and the reopened dialog's tree thread waits for the
// player meanwhile. The earlier thread, ending its tree, ends only its own: the reopened dialog
// still gets the tree of the songs that stay.
TEST_F(TransferMtpTest, AReopenedDeleteDialogKeepsItsTreeWhileAnEarlierDeleteThreadEnds) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    for (const wchar_t* name : {L"kept1.mp3", L"kept2.mp3", L"gone.mp3"}) {
        Push(Make(CTNContent::kSong, 0, name, "song"));
    }
    std::unique_ptr<CQBTreeNode> gone = CQBTreeNode::NewFile({ObjectAt(L"SONGS\\gone.mp3")}, {L"gone.mp3"}, 1);
    ASSERT_FALSE(gone->GetPath().empty());

    // The delete is held past the dialog's close, then the listing of the tree its thread builds.
    LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallDelete, 1, 2000);
    ASSERT_TRUE(manager_->StartDeleteThread({gone.get()}, manager_->PlayerSelection()));
    ASSERT_TRUE(WaitHeld(held));
    held = standin_.HeldCalls();
    standin_.Stall(kWpdStallList, 1, 3000);
    manager_->StopDeleteThread();
    ASSERT_TRUE(CLeftBehindWork::IsAnyLeft());
    ASSERT_TRUE(WaitHeld(held)) << "the thread left behind did not go on to its tree";

    ResetEvent(events_.treeReported);
    manager_->StartFolderTreeThread(0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events_.deleteFinished, 60000));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events_.treeReported, 30000))
        << "the reopened dialog's tree was ended by the earlier delete thread";
    ASSERT_FALSE(events_.trees.empty());
    ASSERT_NE(nullptr, events_.trees.back());
    EXPECT_EQ(2u, events_.trees.back()->GetChildCount());
    EXPECT_EQ(0, events_.treeStatuses.back());
    ASSERT_TRUE(WaitNothingLeftBehind());
}

// The player holds the listing the enumeration begins with for 8 s: the exit's shutdown and stop
// come back at once with their thread answering, the device thread is left behind (the process is
// told to end rather than free what it may reach), and once the player lets go the thread ends
// without reporting the contents of a run the exit abandoned.
TEST_F(TransferMtpTest, TheExitDoesNotWaitForAnEnumerationThePlayerHolds) {
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    manager_->StartDeviceThread();
    const LONG held = standin_.HeldCalls();
    standin_.Stall(kWpdStallList, 1, 8000);
    manager_->RequestEnumeration();
    ASSERT_TRUE(WaitHeld(held));

    CProbedWindow window;
    const ProbedRun exit = RunProbed(window.Handle(), kCancelCatchMs, [this] {
        manager_->ShutdownDevices();
        manager_->Stop();
    });
    EXPECT_LT(exit.tookMs, kCancelCatchMs);
    EXPECT_EQ(0, exit.unanswered);
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    ASSERT_TRUE(WaitNothingLeftBehind());
    EXPECT_TRUE(events_.contents.empty());
}

// Replacements through the transfer manager on a player that answers other than it shows: one
// whose delete of the previous copy the player refuses once and does when asked again is written,
// with its playlist; one whose delete the player answers done and keeps is a failed write, and
// the next write clears the previous copy it left.
TEST_F(TransferMtpTest, AReplacementIsDoneWhenThePlayerShowsItDoneWhateverItAnswers) {
    using FolderContents = std::vector<std::pair<std::wstring, std::string>>;
    AttachPlayer(L"dev1");
    bool hasFile = false;
    ASSERT_EQ(1, manager_->CheckDevice(&hasFile));
    ASSERT_EQ(S_OK, manager_->Start());
    Push(Make(CTNContent::kSong, 0, L"song.mp3", "previous"));
    const std::wstring songs = ObjectAt(L"SONGS");

    auto retried = Make(CTNContent::kSong, 0, L"song.mp3", "retried");
    retried->replaceExisting = 1;
    retried->playlistKey = L"mix";
    retried->playlistName = L"Mix";
    retried->playlistMemberCount = 1;
    standin_.ArmFault(kWpdFaultDeleteRefused, 1, E_ACCESSDENIED);
    Push(std::move(retried));
    standin_.ArmFault(kWpdFaultDeleteRefused, 0);
    EXPECT_TRUE(manager_->GetFailedList().empty());
    EXPECT_EQ((FolderContents{{L"song.mp3", "retried"}}), Contents(songs));
    EXPECT_FALSE(ObjectAt(L"Playlists\\Mix.pla").empty()) << "the playlist step ran";

    auto kept = Make(CTNContent::kSong, 0, L"song.mp3", "kept beside");
    kept->replaceExisting = 1;
    standin_.ArmFault(kWpdFaultDeleteKept, 1);
    Push(std::move(kept));
    standin_.ArmFault(kWpdFaultDeleteKept, 0);
    EXPECT_EQ(std::vector<std::wstring>{L"SONGS\\song.mp3"}, manager_->GetFailedList());
    EXPECT_EQ((FolderContents{{L"song.mp3", "kept beside"}, {L"song.mp3", "retried"}}), Contents(songs));
    Push(Make(CTNContent::kSong, 0, L"other.mp3", "another song"));
    EXPECT_EQ((FolderContents{{L"other.mp3", "another song"}, {L"song.mp3", "kept beside"}}), Contents(songs));
}
