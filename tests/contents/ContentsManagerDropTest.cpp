/*
 * Drives the contents manager's drop handling with test data objects and checks what each drop
 * turns into. That covers one request per file, relative paths built from each dropped item's own
 * folder, report lists for files already on the player or for unreadable iTunes selections, and
 * the counts that settle a run. Most tests wait, through WaitAnnouncedAndAccounted, until every
 * announced item has arrived in the sink or been reported done to the coordinator. The
 * window-thread tests run HandleDrop on a thread that owns a window. They check that the thread
 * keeps answering messages while a worker is held or sends to it, and that arrival order follows
 * request order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/contents/DragSource.h"
#include "library/util/FileSystem.h"
#include "tests/contents/ContentsTestSupport.h"

namespace {

TEST(ContentsManagerDrop, DroppedFolderGivesOneRequestPerFileWithTheFolderPrefix) {
    const std::wstring root = MakeTempFolder(L"folderdrop");
    const std::wstring album = root + L"\\Album";
    ASSERT_TRUE(CreateFolderTree(album + L"\\Disc 2"));
    ASSERT_TRUE(WriteEmptyFile(album + L"\\01.mp3"));
    ASSERT_TRUE(WriteEmptyFile(album + L"\\02.mp3"));
    ASSERT_TRUE(WriteEmptyFile(album + L"\\Disc 2\\01.mp3"));
    ASSERT_TRUE(WriteEmptyFile(root + L"\\single.mp3"));
    {
        ContentsFixture fixture;
        // Marking 02.mp3 as already on the player makes it leave the run as done and go to report
        // list B instead of the sink, so 4 announced = 3 arrived + 1 done.
        fixture.coordinator.onPlayer.insert(album + L"\\02.mp3");
        CTestDataObject data;
        data.SetFiles({album, root + L"\\single.mp3"});
        // HandleDrop answers 1 for a drop it takes on. The folder is walked later, so the test
        // waits for the counts instead of reading them at once.
        EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(4));
        EXPECT_EQ(4, fixture.manager.GetAnnouncedCount());
        EXPECT_EQ(1, fixture.coordinator.itemsDone.load());
        std::set<std::wstring> relative;
        for (const auto& arrival : fixture.sink.Arrivals()) relative.insert(arrival.relativePath);
        // Album and single.mp3 share root as their parent, so the folder's files keep the "Album"
        // prefix and the loose file keeps just its name.
        EXPECT_EQ((std::set<std::wstring>{L"Album\\01.mp3", L"Album\\Disc 2\\01.mp3", L"single.mp3"}), relative);
        EXPECT_EQ(std::vector<std::wstring>{album + L"\\02.mp3"}, fixture.manager.GetReportListB());
    }
    // The tree is removed only after the fixture's scope has ended and the manager has stopped.
    RemoveTree(root);
}

// Whether the run is over is the coordinator's to decide, busy or not: it is asked, for the run.
TEST(ContentsManagerDrop, NoDataObjectReturnsZeroAndAsksForTheEndCheckOfItsRun) {
    ContentsFixture fixture;
    fixture.coordinator.busy = true;
    // Even with no data object and a busy coordinator, HandleDrop returns 0 and asks for exactly
    // one end check, for the current run.
    EXPECT_EQ(0, fixture.manager.HandleDrop(nullptr));
    EXPECT_EQ(1, fixture.coordinator.finishedChecks.load());
    EXPECT_EQ(fixture.runs.Current(), fixture.coordinator.checkedRun.load());
    // inWork is 0, so the empty drop opened no work that could keep the run from being taken.
    EXPECT_EQ(0, fixture.runs.Read().inWork);
}

TEST(ContentsManagerDrop, DropWhileCancelledReturnsOneAndPostsNothing) {
    ContentsFixture fixture;
    // HandleDrop still answers 1 for a drop after Cancel, but nothing is announced or forwarded.
    fixture.manager.Cancel();
    CTestDataObject data;
    data.SetFiles({L"C:\\music\\a.mp3"});
    EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
    // The pause gives a worker time to act before the test checks that the counts stayed at zero.
    Sleep(100);
    EXPECT_EQ(0, fixture.manager.GetAnnouncedCount());
    EXPECT_EQ(0u, fixture.sink.Count());
}

TEST(ContentsManagerDrop, ITunesTextAndFilesStoresTheListNameBeforeTheFileRequests) {
    ContentsFixture fixture;
    // Only a and b are in the scripted library, so gone.m4a is announced but reported done rather
    // than forwarded: 3 announced = 2 arrived + 1 done.
    fixture.client->library = {L"C:\\iTunes\\a.m4a", L"C:\\iTunes\\b.m4a"};
    CTestDataObject data;
    data.SetMarker(L"iTunesObjectList");
    data.SetText(L"Road Trip");
    data.SetFiles({L"C:\\iTunes\\a.m4a", L"C:\\iTunes\\b.m4a", L"C:\\iTunes\\gone.m4a"});
    EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(3));
    // One kind-4 request: one enumeration with the stored name and all three parked paths.
    ASSERT_EQ(1u, fixture.client->enumeratedNames.size());
    EXPECT_EQ(L"Road Trip", fixture.client->enumeratedNames[0]);
    EXPECT_EQ(3u, fixture.client->enumeratedPaths[0].size());
    EXPECT_EQ(3, fixture.manager.GetAnnouncedCount());
    EXPECT_EQ(2u, fixture.sink.Count());
    // The path iTunes did not know leaves the run as done.
    EXPECT_EQ(1, fixture.coordinator.itemsDone.load());
}

TEST(ContentsManagerDrop, FailedITunesConnectReportsEveryAnnouncedItemDone) {
    ContentsFixture fixture;
    // When connecting fails, both announced items are counted done and no enumeration is made.
    fixture.client->connects = false;
    CTestDataObject data;
    data.SetMarker(L"iTunesObjectList");
    data.SetFiles({L"C:\\iTunes\\a.m4a", L"C:\\iTunes\\b.m4a"});
    fixture.manager.HandleDrop(&data);
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(2));
    EXPECT_EQ(2, fixture.coordinator.itemsDone.load());
    EXPECT_TRUE(fixture.client->enumeratedNames.empty());
}

TEST(ContentsManagerDrop, ITunesSelectionByListNameBlock) {
    struct Case {
        const char* name;
        std::string block;
        int32_t tracks;  // announced; 0 when the drop must queue nothing
    };
    std::wstring named = L"??Party";  // two leading characters the library does not know
    // Each block opens with 12 header bytes of 0x01, followed by the name in UTF-16. withName
    // carries its terminator ((size+1)*2 bytes), while unterminated holds exactly the 10 bytes of
    // "Party" and ends with the block. Once its first two characters are skipped, the name is
    // "Party", which matches the scripted 3-track selection.
    std::string withName(12, '\x01');
    withName.append(reinterpret_cast<const char*>(named.c_str()), (named.size() + 1) * 2);
    std::string unterminated(12, '\x01');
    unterminated.append(reinterpret_cast<const char*>(L"Party"), 10);
    const Case cases[] = {
        {"name 12 bytes in, shortened by two", withName, 3},
        {"no terminator: bounded by the block", unterminated, 3},
        {"block of exactly 12 bytes", std::string(12, '\x01'), 0},
        {"block shorter than the header", std::string(5, '\x01'), 0},
    };
    // Each case gets a fresh fixture in which Party has 3 readable tracks. A block with nothing
    // after its header, 12 bytes or fewer, still answers 1 but announces nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentsFixture fixture;
        fixture.client->selections = {{L"Party", 3}};
        fixture.client->readable = {{L"Party", 3}};
        CTestDataObject data;
        data.SetMarker(L"iTunesObjectList");
        data.SetBytes(L"iTunesObjectListName", c.block.data(), c.block.size());
        EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(c.tracks));
        EXPECT_EQ(c.tracks, fixture.manager.GetAnnouncedCount());
        EXPECT_EQ(size_t(c.tracks), fixture.sink.Count());
    }
}

TEST(ContentsManagerDrop, UnreadableSelectionGoesToListDAndEveryTrackIsDone) {
    ContentsFixture fixture;
    // Broken has 4 tracks and none are readable, while Half has 2 of its 4 readable. That gives 8
    // announced = 2 arrived + 6 done, and only Broken goes to list D.
    fixture.client->selections = {{L"Broken", 4}, {L"Half", 4}};
    fixture.client->readable = {{L"Half", 2}};
    for (const wchar_t* name : {L"Broken", L"Half"}) {
        CTestDataObject data;
        data.SetMarker(L"iTunesObjectList");
        data.SetText(name);
        EXPECT_EQ(1, fixture.manager.HandleDrop(&data));
    }
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(8));
    EXPECT_EQ(8, fixture.manager.GetAnnouncedCount());
    EXPECT_EQ(2u, fixture.sink.Count());
    EXPECT_EQ(6, fixture.coordinator.itemsDone.load());
    EXPECT_EQ(std::vector<std::wstring>{L"Broken"}, fixture.manager.GetReportListD());
}

TEST(ContentsManagerDrop, DragSourceKindFollowsTheFormatsInOrder) {
    CTestDataObject other, own, edit, both;
    own.SetMarker(L"TavrelPelmInternalDropSource");
    edit.SetMarker(L"TavrelPelmEditContent");
    both.SetMarker(L"TavrelPelmEditContent");
    both.SetMarker(L"iTunesObjectList");
    // Edit alone gives 2 while edit plus iTunes gives 1, so the iTunes marker is checked ahead of
    // the others. No marker, or a null object, gives 0.
    EXPECT_EQ(0, GetDragSourceKind(&other));
    EXPECT_EQ(2, GetDragSourceKind(&own));
    EXPECT_EQ(2, GetDragSourceKind(&edit));
    EXPECT_EQ(1, GetDragSourceKind(&both));
    EXPECT_EQ(0, GetDragSourceKind(nullptr));
}

TEST(ContentsManagerDrop, EachDroppedItemKeepsItsOwnFolderPrefix) {
    ContentsFixture fixture;
    CTestDataObject data;
    data.SetMarker(L"TavrelPelmInternalDropSource");
    // Pictures: songs of our own drops are placed by their tags instead.
    data.SetFiles({L"C:\\a\\x.jpg", L"D:\\b\\c\\y.jpg"});
    fixture.manager.HandleDrop(&data);
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(2));
    // Each item keeps its own folder prefix, even when the items come from different folders.
    std::set<std::wstring> relative;
    for (const auto& arrival : fixture.sink.Arrivals()) relative.insert(arrival.relativePath);
    // Each prefix is cut from its own item's folder: C:\a and D:\b\c give x.jpg and y.jpg, not
    // paths relative to one shared folder.
    EXPECT_EQ((std::set<std::wstring>{L"x.jpg", L"y.jpg"}), relative);
}

// Hang catchers only: the window's thread must answer long before these.
const DWORD kAnswerBoundMs = 3000;
// The long bound covers both the 20,000-file run and the time a worker is held. Passing it means a
// hang, not mere slowness.
const DWORD kDropLimitMs = 300000;

TEST(ContentsManagerDropOnWindowThread, AFolderOfTwentyThousandFilesLeavesTheWindowAnsweringAndArrivesInOrder) {
    const std::wstring root = MakeTempFolder(L"bigdrop");
    const std::wstring big = root + L"\\Big";
    // Pictures: their check reads nothing from the file, so 20,000 of them go through quickly.
    for (int folder = 0; folder < 20; ++folder) {
        const std::wstring below = big + L"\\" + std::to_wstring(folder);
        ASSERT_TRUE(CreateFolderTree(below));
        for (int file = 0; file < 1000; ++file) {
            ASSERT_TRUE(WriteEmptyFile(below + L"\\" + std::to_wstring(file) + L".jpg"));
        }
    }
    for (const wchar_t* name : {L"\\first.jpg", L"\\after.jpg", L"\\later.jpg"}) {
        ASSERT_TRUE(WriteEmptyFile(root + name));
    }
    // A script's file first, then the walk's own order, the file dropped with the folder, and the
    // next drop.
    std::vector<std::wstring> expected = {root + L"\\first.jpg"};
    std::vector<std::wstring> walked;
    // The folder's part of the expected order comes from EnumFilesRecursive itself, so the test
    // checks that requests keep the walk's order without spelling that order out.
    EnumFilesRecursive(big, &walked, false);
    ASSERT_EQ(20000u, walked.size());
    expected.insert(expected.end(), walked.begin(), walked.end());
    expected.push_back(root + L"\\after.jpg");
    expected.push_back(root + L"\\later.jpg");
    {
        ContentsFixture fixture;
        HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> first{true};
        fixture.coordinator.onDeviceRequest = [&] {
            // exchange lets only the first device request park; every later one passes straight
            // through.
            if (!first.exchange(false)) return;
            SetEvent(holding);
            WaitForSingleObject(release, kDropLimitMs);
        };
        // The script's file holds the request worker while the folder is dropped.
        fixture.manager.AddTransferRequest(2, L"", 1);
        // The prefix length root.size()+1 skips root and its backslash, so first.jpg's relative
        // path is just "first.jpg". This request is the one that parks the worker.
        fixture.manager.AddTransferRequest(1, root + L"\\first.jpg", int32_t(root.size() + 1));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holding, kDropLimitMs));

        CWindowThread windowThread;
        CTestDataObject folderDrop, laterDrop;
        folderDrop.SetFiles({big, root + L"\\after.jpg"});
        laterDrop.SetFiles({root + L"\\later.jpg"});
        // Both answers start at -1, so a HandleDrop that never ran shows up as a wrong answer
        // rather than 0.
        int32_t answers[2] = {-1, -1};
        windowThread.Run([&] {
            answers[0] = fixture.manager.HandleDrop(&folderDrop);
            answers[1] = fixture.manager.HandleDrop(&laterDrop);
        });
        EXPECT_TRUE(windowThread.AnswersUntil([&] { return windowThread.WorkDone(); }, kAnswerBoundMs, kDropLimitMs))
            << "the window's thread left a message unanswered for " << kAnswerBoundMs << " ms";
        // The drops only handed their paths over: the folder waits for the worker to walk it.
        EXPECT_EQ(1, fixture.manager.GetAnnouncedCount());
        // Releasing the held request lets the worker go on to the folder and then to the later
        // drop, in the order they were queued.
        SetEvent(release);
        EXPECT_TRUE(windowThread.AnswersUntil([&] { return fixture.sink.Count() >= expected.size(); }, kAnswerBoundMs,
                                              kDropLimitMs))
            << "the window's thread left a message unanswered for " << kAnswerBoundMs << " ms";
        RecordProperty("SlowestAnswerMs", int(windowThread.SlowestAnswerMs()));
        // expected holds 20,003 paths (first.jpg, 20,000 walked files, after.jpg and later.jpg),
        // and all of them must be announced and accounted.
        ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(int32_t(expected.size()), kDropLimitMs))
            << fixture.manager.GetAnnouncedCount() << " announced, " << fixture.sink.Count() << " arrived, "
            << fixture.coordinator.itemsDone.load() << " done";
        EXPECT_EQ(1, answers[0]);
        EXPECT_EQ(1, answers[1]);
        std::vector<std::wstring> arrived;
        for (const auto& arrival : fixture.sink.Arrivals()) arrived.push_back(arrival.sourcePath);
        EXPECT_TRUE(arrived == expected) << "the files arrived out of order";
        // Every file keeps the dropped folder's own name and structure on the player.
        size_t misplaced = 0;
        for (const auto& arrival : fixture.sink.Arrivals()) {
            // The relative path must equal the source path with root and its backslash removed, so
            // root\Big\3\7.jpg gives Big\3\7.jpg and keeps the dropped folder's name.
            misplaced += arrival.relativePath != arrival.sourcePath.substr(root.size() + 1);
        }
        EXPECT_EQ(0u, misplaced);
        // The callback captures the events by reference, so it is cleared before they are closed.
        fixture.coordinator.onDeviceRequest = nullptr;
        CloseHandle(holding);
        CloseHandle(release);
    }
    RemoveTree(root);
}

TEST(ContentsManagerDropOnWindowThread, AnITunesDropWhileAPodcastRequestSendsToTheWindowThreadEnds) {
    ContentsFixture fixture;
    fixture.client->selections = {{L"Mix", 2}};
    fixture.client->readable = {{L"Mix", 2}};
    CWindowThread windowThread;
    CTestDataObject selection;
    selection.SetMarker(L"iTunesObjectList");
    selection.SetText(L"Mix");
    std::atomic<bool> sent{false};
    std::atomic<bool> answered{false};
    // The podcast request holds the iTunes client while it asks the window's thread (as the
    // coordinator's questions do); the drop comes in on that thread meanwhile.
    fixture.coordinator.onDeviceRequest = [&] {
        // sent flips once, so only the first device request, the podcast's, runs this scenario.
        if (sent.exchange(true)) return;
        windowThread.Run([&] { fixture.manager.HandleDrop(&selection); });
        // Waiting for WorkStarted makes sure HandleDrop has begun on the window's thread before
        // the worker sends to it.
        WaitForSingleObject(windowThread.WorkStarted(), kDropLimitMs);
        DWORD_PTR result = 0;
        // SendMessageTimeoutW returns nonzero only if the window's thread handled WM_NULL within
        // 10 seconds while the drop was under way.
        answered = SendMessageTimeoutW(windowThread.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
    };
    fixture.manager.AddTransferRequest(5, L"C:\\Podcasts\\episode.mp3", 12);
    // Three are accounted: the podcast request plus the selection's 2 tracks, all reaching the
    // sink.
    ASSERT_TRUE(fixture.WaitAnnouncedAndAccounted(3, kDropLimitMs));
    EXPECT_TRUE(answered) << "the worker's message to the window's thread went unanswered";
    EXPECT_TRUE(windowThread.WorkDone());
    EXPECT_EQ(3u, fixture.sink.Count());
    // The callback captures this test's locals by reference, so it is cleared before they go out
    // of scope.
    fixture.coordinator.onDeviceRequest = nullptr;
}

}  // namespace
