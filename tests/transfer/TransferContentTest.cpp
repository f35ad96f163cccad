// Contents pushed into the transfer manager land at their destinations on a scripted player, and
// their outcomes in the right lists and reports.
#include "tests/transfer/TransferTestSupport.h"

#include <functional>

#include "library/content/TNContentHandler.h"
#include "library/util/FileSystem.h"

namespace {
// A file that cannot be read gives "<missing>", so a failed comparison shows that clearly rather
// than an empty string.
std::string Read(const std::wstring& path) {
    std::string bytes;
    return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

bool FileThere(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The end of a chain: keeps what reaches it.
class CCollector : public CTNContentHandler {
public:
    // Records each kind in arrival order, then lets the base handler take the content as usual.
    void AddContent(CTNContent* content) override {
        kinds.push_back(content->kind);
        CTNContentHandler::AddContent(content);
    }
    std::vector<uint32_t> kinds;
};
}  // namespace

TEST_F(TransferTest, EveryKindLandsInItsFolder) {
    SetUpPlayer(StandardCapability(/*feedFormat=*/true));
    struct Case {
        uint32_t kind;
        std::wstring relative;
        std::wstring expected;
    };
    // With feed formats on the player, both episode kinds and feed files go under FEEDS, and every
    // other kind under its own media folder.
    const Case cases[] = {
        {CTNContent::kSong, L"Artist\\Album\\a.mp3", L"MUSIC\\Artist\\Album\\a.mp3"},
        {CTNContent::kAudioEpisode, L"Show\\e.mp3", L"FEEDS\\AUDIO\\Show\\e.mp3"},
        {CTNContent::kPicture, L"p.jpg", L"PICS\\p.jpg"},
        {CTNContent::kVideo, L"v.mp4", L"MOVIES\\v.mp4"},
        {CTNContent::kVideoEpisode, L"Show\\v.mp4", L"FEEDS\\VIDEO\\Show\\v.mp4"},
        {CTNContent::kFeedFile, L"show.opml", L"FEEDS\\show.opml"},
    };
    for (const Case& c : cases) {
        auto content = Content(c.kind, c.relative, "bytes of " + std::to_string(c.kind));
        // The destination is checked before the push; each case's bytes are distinct, so a file
        // landing in the wrong place is caught.
        EXPECT_EQ(c.expected, manager_->BuildDestinationPath(content.get()));
        Push(std::move(content));
        EXPECT_EQ("bytes of " + std::to_string(c.kind), Read(mtp_.Full(c.expected))) << c.kind;
    }
    // One processed report per case, with nothing failed or listed.
    EXPECT_EQ(6, listener_.processed);
    EXPECT_TRUE(manager_->GetFailedList().empty());
    EXPECT_TRUE(manager_->GetUnlistedKind1List().empty());
    // Progress: (0, total) before the first block, then the bytes written.
    ASSERT_GE(listener_.progress.size(), 2u);
    // Progress pairs are (written, total): the first report is (0, total). Each file here is under
    // one block, so the second report has written equal to total.
    EXPECT_EQ(0u, listener_.progress[0].first);
    EXPECT_EQ(listener_.progress[1].second, listener_.progress[1].first);
}

TEST_F(TransferTest, AnM4aSongIsLookedForUnderTheMp4NameThePlayerHoldsItUnder) {
    SetUpPlayer(StandardCapability(/*feedFormat=*/true));
    struct Case {
        uint32_t kind;
        uint32_t fileType;
        std::wstring relative;
        std::wstring expected;
    };
    // Only a song with fileType 2 and an .m4a name changes; an .mp4 name, another kind or another
    // type keeps the name as given.
    const Case cases[] = {
        {CTNContent::kSong, 2, L"Artist\\a.m4a", L"MUSIC\\Artist\\a.mp4"},
        // Already renamed by the data-insert stage: stays as it is.
        {CTNContent::kSong, 2, L"Artist\\b.mp4", L"MUSIC\\Artist\\b.mp4"},
        // Only songs are rewritten; other kinds and types keep their names.
        {CTNContent::kAudioEpisode, 2, L"Show\\e.m4a", L"FEEDS\\AUDIO\\Show\\e.m4a"},
        {CTNContent::kSong, 0, L"Artist\\c.m4a", L"MUSIC\\Artist\\c.m4a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        auto content = Content(c.kind, c.relative);
        content->fileType = c.fileType;
        EXPECT_EQ(c.expected, manager_->BuildDestinationPath(content.get()));
        // The file is absent first, then created empty at the expected path without going through
        // the manager. ExistsOnDevice must then find it under the rewritten name.
        EXPECT_FALSE(manager_->ExistsOnDevice(content.get()));
        ASSERT_TRUE(CreateFolderTree(mtp_.Full(c.expected.substr(0, c.expected.rfind(L'\\')))));
        HANDLE file = CreateFileW(mtp_.Full(c.expected).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
        EXPECT_TRUE(manager_->ExistsOnDevice(content.get())) << "already on the player";
    }
}

// Without feed formats, audio episodes go to MUSIC and video episodes to MOVIES, and each is
// listed in the unlisted kind1 and kind4 lists until those are cleared.
TEST_F(TransferTest, EpisodesWithoutFeedFormatsGoToTheMediaFoldersAndAreListed) {
    SetUpPlayer(StandardCapability(/*feedFormat=*/false));
    Push(Content(CTNContent::kAudioEpisode, L"Show\\e.mp3"));
    Push(Content(CTNContent::kVideoEpisode, L"Show\\v.mp4"));
    EXPECT_TRUE(FileThere(mtp_.Full(L"MUSIC\\Show\\e.mp3")));
    EXPECT_TRUE(FileThere(mtp_.Full(L"MOVIES\\Show\\v.mp4")));
    EXPECT_EQ(std::vector<std::wstring>{L"MUSIC\\Show\\e.mp3"}, manager_->GetUnlistedKind1List());
    EXPECT_EQ(std::vector<std::wstring>{L"MOVIES\\Show\\v.mp4"}, manager_->GetUnlistedKind4List());
    manager_->ClearUnlistedKind1List();
    manager_->ClearUnlistedKind4List();
    EXPECT_TRUE(manager_->GetUnlistedKind1List().empty());
    EXPECT_TRUE(manager_->GetUnlistedKind4List().empty());
}

TEST_F(TransferTest, FailuresAreSortedIntoTheirLists) {
    SetUpPlayer(StandardCapability());
    // Keys match any destination that contains them. These scripted codes, together with E_FAIL,
    // decide the list each song lands in below.
    mtp_.writeResults[L"drm.wma"] = static_cast<HRESULT>(0xC00D2710);
    mtp_.writeResults[L"last.wma"] = static_cast<HRESULT>(0xC00D2AF7);
    mtp_.writeResults[L"outside.wma"] = static_cast<HRESULT>(0xC00D2AF8);
    mtp_.writeResults[L"broken.mp3"] = E_FAIL;
    mtp_.writeResults[L"flagged.mp3"] = E_FAIL;
    Push(Content(CTNContent::kSong, L"drm.wma"));
    Push(Content(CTNContent::kSong, L"last.wma"));
    Push(Content(CTNContent::kSong, L"outside.wma"));
    Push(Content(CTNContent::kSong, L"broken.mp3"));
    auto flagged = Content(CTNContent::kSong, L"flagged.mp3");
    flagged->unsupported = 1;
    Push(std::move(flagged));
    // A kind with no folder has no destination and never reaches the player.
    Push(Content(9, L"strange.bin"));

    // Two of the scripted codes go to the unsupported list, as does an E_FAIL write whose content
    // is flagged unsupported.
    EXPECT_EQ((std::vector<std::wstring>{L"MUSIC\\drm.wma", L"MUSIC\\last.wma", L"MUSIC\\flagged.mp3"}),
              manager_->GetUnsupportedList());
    // The other code and a plain E_FAIL go to the failed list. Kind 9 has no folder, so it adds an
    // empty destination without reaching the player.
    EXPECT_EQ((std::vector<std::wstring>{L"MUSIC\\outside.wma", L"MUSIC\\broken.mp3", L""}),
              manager_->GetFailedList());
    for (const std::wstring& write : mtp_.writes) EXPECT_FALSE(write.empty());
    // All six count as processed, failures and the folderless kind included.
    EXPECT_EQ(6, listener_.processed);
    manager_->ClearFailedList();
    manager_->ClearUnsupportedList();
    EXPECT_TRUE(manager_->GetFailedList().empty());
    EXPECT_TRUE(manager_->GetUnsupportedList().empty());
}

TEST_F(TransferTest, SyncResultsCarryTheirListKindAndAreReportedWithoutTheLock) {
    SetUpPlayer(StandardCapability());
    mtp_.writeResults[L"bad"] = E_FAIL;
    // syncKind 1 and 7 report list kind 0, and 2 and 3 report themselves. A failed write ("bad"
    // matches bad.mp4) is still reported.
    const struct {
        uint32_t syncKind;
        int listKind;
        std::wstring name;
    } cases[] = {{1, 0, L"a.mp3"}, {2, 2, L"b.mp4"}, {3, 3, L"c.mp3"}, {7, 0, L"d.mp3"}, {2, 2, L"bad.mp4"}};
    std::vector<std::pair<int, std::wstring>> expected;
    for (const auto& c : cases) {
        auto content = Content(CTNContent::kSong, c.name);
        content->syncKind = c.syncKind;
        expected.push_back({c.listKind, content->sourcePath});
        Push(std::move(content));
    }
    Push(Content(CTNContent::kSong, L"unsynced.mp3"));
    // The unsynced song adds no result, so results hold just the five cases, paired with their
    // source paths.
    EXPECT_EQ(expected, listener_.results);
}

TEST_F(TransferTest, DiskFullIsReportedForEveryLaterContentUntilReset) {
    SetUpPlayer(StandardCapability());
    mtp_.writeResults[L"full.mp3"] = CTransferManager::kDiskFull;
    Push(Content(CTNContent::kSong, L"first.mp3"));
    Push(Content(CTNContent::kSong, L"full.mp3"));
    Push(Content(CTNContent::kSong, L"after.mp3"));
    // Only first.mp3 counts as processed. The disk-full write and every later content are reported
    // as disk full instead, and neither lands in the failed list.
    EXPECT_EQ(1, listener_.processed);
    EXPECT_EQ(2, listener_.diskFull);
    EXPECT_TRUE(manager_->GetFailedList().empty());
    // Writing went on: the coordinator is the one that stops the run.
    EXPECT_TRUE(FileThere(mtp_.Full(L"MUSIC\\after.mp3")));

    // After Reset, disk full is cleared: the next song is processed and the disk-full count stays
    // at 2.
    manager_->Reset();
    Push(Content(CTNContent::kSong, L"next-run.mp3"));
    EXPECT_EQ(2, listener_.processed);
    EXPECT_EQ(2, listener_.diskFull);
}

TEST_F(TransferTest, VideoCompanionIsWrittenButNotCounted) {
    SetUpPlayer(StandardCapability());
    sources_.WriteFile(L"cover.thm", "thumbnail");
    auto video = Content(CTNContent::kVideo, L"clip.mp4", "video bytes");
    // The companion goes beside the video in MOVIES, under companionRelativePath.
    video->companionSourcePath = sources_.Join(L"cover.thm");
    video->companionRelativePath = L"clip.thm";
    Push(std::move(video));
    EXPECT_EQ("video bytes", Read(mtp_.Full(L"MOVIES\\clip.mp4")));
    EXPECT_EQ("thumbnail", Read(mtp_.Full(L"MOVIES\\clip.thm")));
    // The companion's source file is gone after the write.
    EXPECT_FALSE(FileThere(sources_.Join(L"cover.thm")));
    // The companion adds nothing to the total; only the video counts.
    EXPECT_EQ(1u, manager_->GetTotalCount());
    EXPECT_EQ(1, listener_.processed);

    // A companion record passing through counts by kind, not in the total.
    Push(Content(CTNContent::kVideoCompanion, L"loose.thm"));
    // A companion record on its own counts under its kind and leaves the total at 1.
    EXPECT_EQ(1u, manager_->GetKindCount(CTNContent::kVideoCompanion));
    EXPECT_EQ(1u, manager_->GetTotalCount());
}

TEST_F(TransferTest, SourceIsDeletedOnlyAfterASuccessfulWriteOrADeliberateSkip) {
    SetUpPlayer(StandardCapability());
    mtp_.writeResults[L"fails.mp3"] = E_FAIL;
    auto moved = Content(CTNContent::kSong, L"moved.mp3");
    // deleteSource together with replaceExisting: written and then moved.
    moved->deleteSource = 1;
    moved->replaceExisting = 1;
    const std::wstring movedSource = moved->sourcePath;
    auto failing = Content(CTNContent::kSong, L"fails.mp3");
    failing->deleteSource = 1;
    failing->replaceExisting = 1;
    const std::wstring failingSource = failing->sourcePath;
    auto skipped = Content(CTNContent::kSong, L"skipped.mp3");
    // deleteSource without replaceExisting: by the expectations below it is not written, yet its
    // source is deleted.
    skipped->deleteSource = 1;
    const std::wstring skippedSource = skipped->sourcePath;
    Push(std::move(moved));
    Push(std::move(failing));
    Push(std::move(skipped));
    EXPECT_TRUE(FileThere(mtp_.Full(L"MUSIC\\moved.mp3")));
    EXPECT_FALSE(FileThere(movedSource));
    // A failed write must keep the source, although deleteSource is set.
    EXPECT_TRUE(FileThere(failingSource)) << "the user's file went although the write failed";
    EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\skipped.mp3")));
    EXPECT_FALSE(FileThere(skippedSource));
}

TEST_F(TransferTest, WorkingCopyIsDeletedAfterTheWriteAndSkippedContentsPassUntouched) {
    SetUpPlayer(StandardCapability());
    // The last argument makes a working copy in tempPath, which the fake writes from in place of
    // sourcePath.
    auto content = Content(CTNContent::kSong, L"t.mp3", "converted", /*temp=*/true);
    const std::wstring temp = content->tempPath;
    Push(std::move(content));
    EXPECT_EQ("converted", Read(mtp_.Full(L"MUSIC\\t.mp3")));
    EXPECT_FALSE(FileThere(temp));

    auto skipped = Content(CTNContent::kSong, L"s.mp3");
    // A content with skip set passes without being written, yet still counts as processed.
    skipped->skip = 1;
    Push(std::move(skipped));
    EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\s.mp3")));

    Push(Content(CTNContent::kPlaylist, L"list"));
    // A playlist goes to WritePlaylist once, not through a file write; processed 3 counts the
    // song, the skipped song and the playlist.
    EXPECT_EQ(1, std::count(mtp_.calls.begin(), mtp_.calls.end(), L"WritePlaylist"));
    EXPECT_EQ(3, listener_.processed);
}

TEST_F(TransferTest, ChainEndingInTheManagerForwardsToTheNextStage) {
    SetUpPlayer(StandardCapability());
    CCollector after;
    // The manager passes each content on to the next handler after handling it, in the same order.
    manager_->SetNext(&after);
    Push(Content(CTNContent::kSong, L"one.mp3"));
    Push(Content(CTNContent::kPicture, L"two.jpg"));
    EXPECT_EQ((std::vector<uint32_t>{CTNContent::kSong, CTNContent::kPicture}), after.kinds);
    // Detaches the collector before it goes out of scope at the end of the test.
    manager_->SetNext(nullptr);
}

// A write the cancel cut off is left behind, not waited for: the reset re-opens at once, and the
// player full that the write finds when it returns at last stays with the run that ended.
TEST_F(TransferTest, ResetLeavesACutOffWriteBehindAndItsDiskFullToItsRun) {
    SetUpPlayer(StandardCapability());
    // Manual-reset events, initially unset. The scripted write signals started, then waits on hold
    // before returning disk full.
    CScopedHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle hold(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    mtp_.writeStarted = started.Get();
    mtp_.holdWrite = hold.Get();
    mtp_.writeResults[L"full.mp3"] = CTransferManager::kDiskFull;
    manager_->PostContent(Content(CTNContent::kSong, L"full.mp3").release());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.Get(), 10000));

    // The coordinator cancels and re-opens while the write that finds the player full still runs.
    manager_->CancelTransfer();
    // Reset runs on its own thread, so a Reset that waited for the held write would show as a 10 s
    // timeout and not as a hung test.
    HANDLE reset = CreateThread(
        nullptr, 0,
        [](void* manager) WINAPI -> DWORD {
            static_cast<CTransferManager*>(manager)->Reset();
            return 0;
        },
        manager_.get(), 0, nullptr);
    ASSERT_NE(nullptr, reset);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reset, 10000)) << "Reset waits for the write left behind";
    CloseHandle(reset);
    // The stage accepts again while the cut-off write is still held.
    EXPECT_TRUE(manager_->IsAccepting());
    // Lets the write return disk full. The expectations below check that this disk full stays with
    // the cancelled run: IsDiskFull is false and the next run reports none.
    SetEvent(hold.Get());
    ASSERT_TRUE(WaitUntilIdle(*manager_));
    // Cleared only after idle, so later writes do not wait.
    mtp_.holdWrite = nullptr;

    EXPECT_FALSE(manager_->IsDiskFull());
    Push(Content(CTNContent::kSong, L"next-run.mp3"));
    EXPECT_EQ(0, listener_.diskFull);
    EXPECT_TRUE(FileThere(mtp_.Full(L"MUSIC\\next-run.mp3")));
}

TEST_F(TransferTest, CancelStopsTheWriteKeepsNoPartialFileAndTheNextRunWorks) {
    SetUpPlayer(StandardCapability());
    CScopedHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle hold(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    mtp_.writeStarted = started.Get();
    mtp_.holdWrite = hold.Get();
    sources_.WriteFile(L"existing.mp3", "old");
    CreateFolderTree(mtp_.Full(L"MUSIC"));
    CopyFileW(sources_.Join(L"existing.mp3").c_str(), mtp_.Full(L"MUSIC\\existing.mp3").c_str(), FALSE);

    // 64 KiB is sixteen 4096-byte blocks, so the fake holds after the first block and the cancel
    // lands partway through the file. The stopped write's partial target is then deleted by the
    // fake.
    manager_->PostContent(Content(CTNContent::kSong, L"big.mp3", std::string(64 * 1024, 'x')).release());
    manager_->PostContent(Content(CTNContent::kSong, L"queued.mp3").release());
    // A song whose data-insert working copy was made before the cancel: the copy goes with the run.
    auto prepared = Content(CTNContent::kSong, L"prepared.mp3", std::string(64 * 1024, 'w'), /*temp=*/true);
    // The working copy is registered with the content, so the cancel that drops the content must
    // also remove the copy.
    const std::wstring workingCopy = prepared->tempPath;
    prepared->SetWorkingCopy(workingCopy);
    ASSERT_TRUE(FileThere(workingCopy));
    manager_->PostContent(prepared.release());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.Get(), 10000));
    manager_->CancelTransfer();
    SetEvent(hold.Get());
    WaitIdle();
    EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\big.mp3")));
    EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\queued.mp3")));
    EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\prepared.mp3")));
    EXPECT_FALSE(FileThere(workingCopy)) << "working copy left in the data folder";
    // The file already on the player is untouched by the cancel.
    EXPECT_EQ("old", Read(mtp_.Full(L"MUSIC\\existing.mp3")));
    // A cancelled write is not a failure; the cancel is expected to end in ClearPending on the
    // player.
    EXPECT_TRUE(manager_->GetFailedList().empty());
    EXPECT_NE(mtp_.calls.end(), std::find(mtp_.calls.begin(), mtp_.calls.end(), L"ClearPending"));

    // Cleared before the next run, so its write does not wait on a hold that is never signalled
    // again.
    mtp_.holdWrite = nullptr;
    manager_->Reset();
    Push(Content(CTNContent::kSong, L"again.mp3", "again"));
    EXPECT_EQ("again", Read(mtp_.Full(L"MUSIC\\again.mp3")));
}

// The player changes while the stage is idle between two songs of a run: the run's next song,
// still on its way through the earlier stages, goes to neither player; the coordinator's cancel
// then opens the stage for the next run. Between runs a change of player closes nothing.
TEST_F(TransferTest, APlayerChangedBetweenTwoSongsOfARunGetsNoMoreOfThatRun) {
    // No SetUpPlayer here: each round scripts a find result for the player it wants found.
    ASSERT_EQ(S_OK, manager_->Start());
    mtp_.capability = StandardCapability();
    msc_.capability = StandardCapability();
    for (const bool runGoesOn : {true, false}) {
        SCOPED_TRACE(runGoesOn ? "during a run" : "between runs");
        const std::wstring prefix = runGoesOn ? L"during-" : L"between-";
        bool hasFile = false;
        // One found result for mtp. The later msc check finds mtp's queue empty, so msc becomes
        // the active controller.
        mtp_.findResults = {CDeviceControllerBase::kDeviceFound};
        ASSERT_EQ(CTransferManager::kStateFound, manager_->CheckDevice(&hasFile));
        Push(Content(CTNContent::kSong, prefix + L"first.mp3"));
        ASSERT_TRUE(FileThere(mtp_.Full(L"MUSIC\\" + prefix + L"first.mp3")));
        // The coordinator zeroes the counts as a run ends.
        if (!runGoesOn) manager_->ResetTotalCount();

        msc_.findResults = {CDeviceControllerBase::kDeviceFound};
        ASSERT_EQ(CTransferManager::kStateFound, manager_->CheckDevice(&hasFile));
        ASSERT_EQ(CTransferManager::kMscController, manager_->GetActiveControllerType());
        Push(Content(CTNContent::kSong, prefix + L"second.mp3"));
        // During a run the second song goes to neither player and the manager is cancelled.
        // Between runs it goes to msc and nothing is cancelled.
        EXPECT_FALSE(FileThere(mtp_.Full(L"MUSIC\\" + prefix + L"second.mp3")));
        EXPECT_EQ(!runGoesOn, FileThere(msc_.Full(L"MUSIC\\" + prefix + L"second.mp3")));
        EXPECT_EQ(runGoesOn, manager_->IsCancelled());

        // The cancel that follows such a check, then the next run.
        manager_->Reset();
        // Each round ends with both queues empty, so the final check finds no player and the next
        // round starts from none.
        manager_->ResetTotalCount();
        Push(Content(CTNContent::kSong, prefix + L"next-run.mp3"));
        EXPECT_TRUE(FileThere(msc_.Full(L"MUSIC\\" + prefix + L"next-run.mp3")));
        manager_->ResetTotalCount();
        ASSERT_EQ(CTransferManager::kStateNoPlayer, manager_->CheckDevice(&hasFile));
    }
}

// A device check keeps its lock while the player holds its look for players, and a song that reached
// the stage meanwhile waits for it. Once the check is done, the song is written only while its run
// goes on and writes are open: after the run's end or the program's exit it starts no write.
TEST_F(TransferTest, ASongThatWaitedForACheckIsWrittenOnlyWhileItsRunGoesOnAndWritesAreOpen) {
    CRunLedger runs;
    manager_->SetRunLedger(&runs);
    SetUpPlayer(StandardCapability());
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool written;
    };
    // The exit comes last: writes never open again after it.
    const Case cases[] = {
        {"nothing happens meanwhile", [] {}, true},
        {"its run ends", [&runs] { runs.EndRun(); }, false},
        {"the program exits", [this] { manager_->CloseWrites(); }, false},
    };
    // Each round writes a new waitedN.mp3, so a file left by an earlier round cannot satisfy a
    // later expectation.
    int round = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::wstring name = L"waited" + std::to_wstring(++round) + L".mp3";
        CScopedHandle hold(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CScopedHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        mtp_.holdFind = hold.Get();
        mtp_.findEntered = entered.Get();
        // The check is held inside FindDevice and then keeps the current player.
        mtp_.findResults = {CDeviceControllerBase::kDeviceKept};
        // The check thread reads the manager through this object, which stays alive until the
        // thread is joined below.
        struct CCheck {
            CTransferManager* manager;
            static DWORD WINAPI Run(void* self) {
                bool hasFile = false;
                static_cast<CCheck*>(self)->manager->CheckDevice(&hasFile);
                return 0;
            }
        } check{manager_.get()};
        CScopedHandle checking(CreateThread(nullptr, 0, &CCheck::Run, &check, 0, nullptr));
        ASSERT_TRUE(checking.IsValid());
        // From here on, the check is inside the player and holds its lock.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered.Get(), 30000));
        std::unique_ptr<CTNContent> song = Content(CTNContent::kSong, name);
        // Tags the song with the run open at the time of posting.
        song->run = runs.Current();
        manager_->PostContent(song.release());
        // Waits until the song has reached the write stage, where it waits on the check's lock,
        // before anything happens meanwhile.
        const ULONGLONG deadline = GetTickCount64() + 30000;
        while (!manager_->IsBusy() && GetTickCount64() < deadline) Sleep(5);
        ASSERT_TRUE(manager_->IsBusy()) << "the song never reached its write";

        // The run ends or writes close while the song still waits; only then is the check
        // released.
        test.meanwhile();
        SetEvent(hold.Get());
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(checking.Get(), 30000));
        // Cleared after the check thread ends, so later finds do not wait.
        mtp_.holdFind = nullptr;
        WaitIdle();
        EXPECT_EQ(test.written, FileThere(mtp_.Full(L"MUSIC\\" + name)));
    }
    // Detaches the ledger before it goes out of scope.
    manager_->SetRunLedger(nullptr);
}

// The exit stops the write in work at its next block, and the stops that follow it (the cancel's
// reset of the stages) never let the players write again.
TEST_F(TransferTest, TheExitKeepsThePlayersWritesStopped) {
    SetUpPlayer(StandardCapability());
    // Closing writes stops both players' transfers, and the Reset that follows must not turn them
    // back on.
    manager_->CloseWrites();
    EXPECT_FALSE(mtp_.IsTransferring()) << "the write in work goes on after the exit";
    EXPECT_FALSE(msc_.IsTransferring());
    manager_->Reset();
    EXPECT_FALSE(mtp_.IsTransferring()) << "the reset after the exit let the player write again";
    EXPECT_FALSE(msc_.IsTransferring());
}

TEST_F(TransferTest, TooDeepDestinationIsNoticed) {
    SetUpPlayer(StandardCapability());
    Push(Content(CTNContent::kSong, L"a\\b.mp3"));
    EXPECT_FALSE(manager_->IsTooDeep());
    // The sound folder allows a depth of 3; "MUSIC\a\b\c\d\e.mp3" is 4 deep.
    Push(Content(CTNContent::kSong, L"a\\b\\c\\d.mp3"));
    EXPECT_FALSE(manager_->IsTooDeep());
    Push(Content(CTNContent::kSong, L"a\\b\\c\\d\\e.mp3"));
    EXPECT_TRUE(manager_->IsTooDeep());
}

// Started without SetUpPlayer, so no player is active: nothing is written, free space is 0 and the
// volume info is empty.
TEST_F(TransferTest, NothingIsWrittenWithoutAPlayer) {
    ASSERT_EQ(S_OK, manager_->Start());
    Push(Content(CTNContent::kSong, L"a.mp3"));
    EXPECT_TRUE(mtp_.writes.empty());
    EXPECT_TRUE(msc_.writes.empty());
    EXPECT_EQ(0u, manager_->GetFreeSpace());
    EXPECT_EQ(L"", manager_->GetVolumeInfo());
}
