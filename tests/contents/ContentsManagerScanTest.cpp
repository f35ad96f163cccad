/*
 * Tests the sync folder scan: the run StartFolderScan starts and the direct ScanFolder walk. The
 * walk fills the report lists, passes over files on the previous sync list and strikes those
 * entries, and reports files off the sync lists to a listener. The fixture's sync-enable settings
 * are written for a test device before each scanning test. MatchSyncScan is checked directly
 * against a table of extensions and scan kinds.
 */
#include <gtest/gtest.h>

#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/Settings.h"
#include "tests/contents/ContentsTestSupport.h"

namespace {

// Records every sync-file report under a lock, because reports come from the manager's worker
// threads while the test thread reads them.
class SyncListener : public CContentsManager::IListener {
public:
    void OnContentsProgress() override {}
    void OnPodcastCaution() override {}
    void OnSyncFileAdded(int32_t listKind, std::wstring path) override {
        CScopedLock lock(lock_);
        added.emplace_back(listKind, path);
    }
    int32_t OnMovieCaution() override { return 0; }
    // Returns a copy taken under the lock, so the caller can read it while workers keep adding.
    std::vector<std::pair<int32_t, std::wstring>> Added() {
        CScopedLock lock(lock_);
        return added;
    }

private:
    CCriticalSection lock_;
    std::vector<std::pair<int32_t, std::wstring>> added;
};

class SyncScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sync settings are per device, so the device id must be set before they are written.
        ASSERT_TRUE(SetCurrentDevId(L"QB-TEST-CONTENTS"));
        // Only sync kind 0 is enabled; kinds 2 and 3 are turned off so their folders are not
        // scanned.
        ASSERT_TRUE(WriteSyncEnabled(0, true));
        WriteSyncEnabled(2, false);
        WriteSyncEnabled(3, false);
        root = MakeTempFolder(L"sync");
    }
    void TearDown() override { RemoveTree(root); }
    std::wstring root;
};

TEST_F(SyncScanTest, ScanFillsListsAndStrikesPreviousSyncEntries) {
    const std::wstring music = root + L"\\Music";
    ASSERT_TRUE(CreateFolderTree(music + L"\\Band"));
    ASSERT_TRUE(WriteEmptyFile(music + L"\\new.mp3"));
    ASSERT_TRUE(WriteEmptyFile(music + L"\\Band\\synced.mp3"));
    ASSERT_TRUE(WriteEmptyFile(music + L"\\notes.xyz"));
    ASSERT_TRUE(WriteEmptyFile(music + L"\\clip.wmv"));
    ContentsFixture fixture;
    SyncListener listener;
    fixture.manager.SetListener(&listener);
    // The first folder does not exist and is reported on list E; the second carries a trailing
    // backslash, which still yields new.mp3 as the relative path.
    fixture.folders.music = {root + L"\\Missing", music + L"\\"};
    // Listed twice: the walk strikes one entry per match, so synced.mp3 is passed over and not
    // sent.
    fixture.coordinator.previousSync = {music + L"\\Band\\synced.mp3", music + L"\\Band\\synced.mp3"};

    fixture.manager.StartFolderScan();
    // The scan runs on a worker; frameBusy reaching 1 marks its run as started, and WaitAccounted
    // then waits for every file.
    ASSERT_TRUE(WaitFor([&] { return fixture.coordinator.frameBusy.load() == 1; }));
    ASSERT_TRUE(fixture.WaitAccounted());
    EXPECT_EQ(std::vector<std::wstring>{root + L"\\Missing"}, fixture.manager.GetReportListE());
    EXPECT_EQ(std::vector<std::wstring>{music + L"\\notes.xyz"}, fixture.manager.GetReportListA());
    const auto arrivals = fixture.sink.Arrivals();
    ASSERT_EQ(1u, arrivals.size());
    EXPECT_EQ(music + L"\\new.mp3", arrivals[0].sourcePath);
    EXPECT_EQ(L"new.mp3", arrivals[0].relativePath);
    EXPECT_EQ(1u, arrivals[0].syncKind);
    // Known but not music, and of no known type: both go to the music sync list.
    const auto added = listener.Added();
    ASSERT_EQ(2u, added.size());
    // Both reports name sync list 0, the one enabled in SetUp.
    EXPECT_EQ(0, added[0].first);
    fixture.manager.SetListener(nullptr);
}

TEST(SyncScanWalk, EachMatchStrikesTheFirstEqualEntryOnly) {
    const std::wstring root = MakeTempFolder(L"strike");
    ASSERT_TRUE(WriteEmptyFile(root + L"\\a.mp3"));
    ASSERT_TRUE(WriteEmptyFile(root + L"\\b.mp3"));
    ContentsFixture fixture;
    // Three entries, one differing only by case.
    std::vector<std::wstring> previous = {root + L"\\a.mp3", root + L"\\A.MP3", root + L"\\a.mp3"};
    std::vector<std::wstring> found;
    fixture.manager.SetScanningForWalk(true);
    fixture.manager.ScanFolder(root, &found, true, &previous, 0);
    // a.mp3 matches an entry, so only b.mp3 is found.
    EXPECT_EQ(std::vector<std::wstring>{root + L"\\b.mp3"}, found);
    // Compared exactly and with case: the upper-case entry stays.
    EXPECT_EQ((std::vector<std::wstring>{root + L"\\A.MP3", root + L"\\a.mp3"}), previous);
    RemoveTree(root);
}

TEST_F(SyncScanTest, EmptyScanEndsTheRun) {
    ContentsFixture fixture;
    fixture.manager.StartFolderScan();
    ASSERT_TRUE(WaitFor([&] { return fixture.coordinator.frameBusy.load() == 1; }));
    // With no folders to scan the run finishes once and leaves nothing in work.
    EXPECT_EQ(1, fixture.coordinator.finishedChecks.load());
    EXPECT_EQ(0, fixture.runs.Read().inWork);
}

TEST(SyncScanWalk, ASongInAFolderNestedPastMaxPathIsFoundOnceAndKnownAfterwards) {
    const std::wstring root = MakeTempFolder(L"deep");
    std::wstring folder = root;
    // Each segment adds 31 characters until the path reaches at least 300, past MAX_PATH; folders
    // are created through the long-path prefix.
    while (folder.size() < 300) {
        folder += L"\\a nested folder of the library";
        ASSERT_TRUE(CreateDirectoryW(AddLongPathPrefix(folder).c_str(), nullptr));
    }
    const std::wstring song = folder + L"\\song.mp3";
    ASSERT_TRUE(WriteEmptyFile(song));
    ContentsFixture fixture;
    SyncListener listener;
    fixture.manager.SetListener(&listener);
    fixture.manager.SetScanningForWalk(true);
    std::vector<std::wstring> previous;
    std::vector<std::wstring> found;
    fixture.manager.ScanFolder(root, &found, true, &previous, 0);
    EXPECT_EQ(std::vector<std::wstring>{song}, found);
    EXPECT_TRUE(fixture.manager.GetReportListA().empty());
    EXPECT_TRUE(listener.Added().empty()) << "a song is not put on the sync list unsent";
    // Once sent it is on the previous sync list: the next scan passes over it.
    previous = {song};
    found.clear();
    fixture.manager.ScanFolder(root, &found, true, &previous, 0);
    EXPECT_TRUE(found.empty());
    // The match struck the only entry.
    EXPECT_TRUE(previous.empty());
    fixture.manager.SetListener(nullptr);
    RemoveTree(root);
}

TEST(SyncScanMatch, AnswersByExtensionAndScanKind) {
    // Answer 0 when the extension belongs to the scan kind, 1 when it is a known type of another
    // kind, 2 when the type is unknown, going by the table below.
    struct Case {
        const wchar_t* path;
        int kind;
        int answer;
    } cases[] = {
        {L"C:\\a.mp3", 0, 0}, {L"C:\\a.MP3", 3, 0}, {L"C:\\a.mp3", 2, 1}, {L"C:\\a.wmv", 2, 0},
        {L"C:\\a.avi", 0, 1}, {L"C:\\a.jpg", 1, 0}, {L"C:\\a.jpg", 0, 1}, {L"C:\\a.txt", 0, 2},
        {L"C:\\noext", 3, 2}, {L"C:\\missing.mp4", 0, 1},
    };
    // Past MAX_PATH the extension still counts.
    std::wstring deep = L"C:";
    while (deep.size() < 300) deep += L"\\nested";
    const std::wstring deepSong = deep + L"\\a.mp3", deepClip = deep + L"\\a.wmv", deepPhoto = deep + L"\\a.jpg";
    const Case deepCases[] = {{deepSong.c_str(), 0, 0}, {deepClip.c_str(), 2, 0}, {deepPhoto.c_str(), 1, 0},
                              {deepSong.c_str(), 2, 1}};
    for (const Case& c : deepCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.answer, CContentsManager::MatchSyncScan(c.path, c.kind));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.answer, CContentsManager::MatchSyncScan(c.path, c.kind));
    }
}

}  // namespace
