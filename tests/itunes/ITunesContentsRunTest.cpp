// The contents manager's iTunes requests against the stand-in server: each run ends with every
// announced item gone down the chain or reported done, whatever the library holds or does.
#include "library/contents/FeedListFile.h"
#include "library/itunes/SushiController.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "library/util/TextConversion.h"
#include "tests/contents/ContentsTestSupport.h"
#include "tests/itunes/ITunesStandinServer.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Generous: every test may be running at once.
const DWORD kRunLimitMs = HangBoundMs(60000);

std::string Utf8(const std::wstring& text) {
    std::string converted;
    WideToUtf8(text, &converted);
    return converted;
}

const char kLibrary[] =
    "version\t7\t1\n"
    "playlist\tRoad trip\n"
    "file\tC:\\Music\\one.mp3\tOne\tArtist A\tAlbum A\t0\n"
    "url\tInternet radio\n"
    "file\tC:\\Music\\two.m4a\tTwo\tArtist B\tAlbum B\t1\n"
    "broken\tC:\\Music\\broken.mp3\n"
    "file\tC:\\Music\\three.mp3\tThree\tArtist C\tAlbum C\t0\n"
    "playlist\tElsewhere\n"
    "file\tC:\\Music\\four.mp3\tFour\tArtist D\tAlbum D\t0\n"
    "selection\n"
    "file\tC:\\Music\\sel1.mp3\tSel 1\tArtist S\tAlbum S\t1\n"
    "url\tPodcast page\n"
    "file\tC:\\Music\\sel2.mp3\tSel 2\tArtist S\tAlbum S\t1\n";

class ITunesContentsRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        wchar_t temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        server_.reset(
            new CITunesStandinServer(std::wstring(temp) + L"qb_itunes_run_test." + std::to_wstring(GetCurrentProcessId())));
        ASSERT_TRUE(server_->Register());
    }

    static void TearDownTestSuite() {
        keeper_.reset();
        server_.reset();
        CoUninitialize();
    }

    void SetUp() override {
        ASSERT_TRUE(server_->UseLibrary(kLibrary));
        // A client held for the suite keeps one server from ending between the manager's requests.
        if (!keeper_) keeper_ = ConnectToStandin(server_->Folder());
        ASSERT_TRUE(keeper_);
        // The manager makes its client as the coordinator has it do.
        fixture_.manager.SetITunesClientFactory(&CSushiController::Create);
    }

    void HandOverBesideAStalledRead(const std::function<void()>& handOver);

    // Ends the stalled server as a crash would; the suite's client goes with it. The stand-in ends
    // as its last client lets go, which iTunes does not: a client of a new server (the stalled one
    // withdrew its class) is connected first, so that one server outlives the manager's own
    // connections to it, a count and then a read, in the requests that follow.
    static void KillStalledServerKeepingANewOne() {
        std::unique_ptr<CSushiController> next = ConnectToStandin(server_->Folder());
        ASSERT_TRUE(next) << "no new server while the stalled one holds its read";
        ASSERT_TRUE(server_->KillStalledServer());
        keeper_ = std::move(next);
    }

    // Reads a one-track selection to its end: every record that earlier requests handed to the
    // item worker has been worked by then.
    void WaitForEarlierRecords() {
        const size_t before = fixture_.sink.Count();
        fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0);
        ASSERT_TRUE(WaitFor([&] { return fixture_.sink.Count() == before + 1; }, kRunLimitMs));
    }

    std::vector<std::wstring> ArrivedPaths() {
        std::vector<std::wstring> paths;
        for (const CContentSink::Arrival& arrival : fixture_.sink.Arrivals()) paths.push_back(arrival.sourcePath);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    static std::unique_ptr<CITunesStandinServer> server_;
    static std::unique_ptr<CSushiController> keeper_;
    ContentsFixture fixture_;
};

std::unique_ptr<CITunesStandinServer> ITunesContentsRunTest::server_;
std::unique_ptr<CSushiController> ITunesContentsRunTest::keeper_;

TEST_F(ITunesContentsRunTest, ANamedSelectionEndsTheRun) {
    fixture_.manager.AddTransferRequest(7, L"Road trip", 0);
    // Five tracks announced: three travel, the radio stream and the unreadable file are done.
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(5, kRunLimitMs));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Music\\one.mp3", L"C:\\Music\\three.mp3", L"C:\\Music\\two.m4a"}),
              ArrivedPaths());
    EXPECT_EQ(2, fixture_.coordinator.itemsDone.load());
    EXPECT_TRUE(fixture_.manager.GetReportListD().empty());
}

TEST_F(ITunesContentsRunTest, AnITunesFileDropEndsTheRun) {
    struct Case {
        const char* name;
        std::vector<std::wstring> dropped;
        std::vector<std::wstring> arrived;
    };
    const Case cases[] = {
        {"all in the selection", {L"C:\\Music\\sel2.mp3", L"C:\\Music\\sel1.mp3"},
         {L"C:\\Music\\sel1.mp3", L"C:\\Music\\sel2.mp3"}},
        {"one in the library, one nowhere",
         {L"C:\\Music\\sel1.mp3", L"C:\\Music\\four.mp3", L"C:\\Music\\missing.mp3"},
         {L"C:\\Music\\four.mp3", L"C:\\Music\\sel1.mp3"}},
    };
    int32_t announced = 0;
    int arrived = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const std::wstring& path : test.dropped) fixture_.manager.AddTransferRequest(3, path, 9);
        fixture_.manager.AddTransferRequest(4, L"", 0);
        announced += static_cast<int32_t>(test.dropped.size());
        arrived += static_cast<int>(test.arrived.size());
        ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(announced, kRunLimitMs));
        ASSERT_TRUE(WaitFor([&] { return int(fixture_.sink.Count()) == arrived; }, kRunLimitMs))
            << fixture_.sink.Count() << " arrived, " << fixture_.coordinator.itemsDone.load() << " done, list A "
            << fixture_.manager.GetReportListA().size() << ", list B " << fixture_.manager.GetReportListB().size();
    }
    const std::vector<std::wstring> expected = {L"C:\\Music\\four.mp3", L"C:\\Music\\sel1.mp3", L"C:\\Music\\sel1.mp3",
                                                L"C:\\Music\\sel2.mp3"};
    EXPECT_EQ(expected, ArrivedPaths());
    // Only the missing path was done. The enumerations' items asked for the end-of-run check
    // themselves, so their end markers asked for none.
    EXPECT_EQ(1, fixture_.coordinator.itemsDone.load());
    WaitForEarlierRecords();
    EXPECT_EQ(0, fixture_.coordinator.finishedChecks.load());
}

TEST_F(ITunesContentsRunTest, APodcastDropEndsTheRun) {
    // The podcast drop counts the selection once (three entries) and its feed file; the podcast
    // step hands on the two file tracks.
    fixture_.manager.AddTransferRequest(5, L"C:\\Feeds\\missing.pcast", 9);
    fixture_.manager.AddTransferRequest(6, L"", 9);
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(4, kRunLimitMs));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Music\\sel1.mp3", L"C:\\Music\\sel2.mp3"}), ArrivedPaths());
    EXPECT_EQ(2, fixture_.coordinator.itemsDone.load());
    WaitForEarlierRecords();
    EXPECT_EQ(0, fixture_.coordinator.finishedChecks.load());
}

TEST_F(ITunesContentsRunTest, AnITunesPodcastDropCountsThePodcastsOnceAndEndsTheRun) {
    // As iTunes drags a subscription: its object list, its podcast marker and the file.
    const std::wstring folder = MakeTempFolder(L"itunes_podcast_drop");
    const std::wstring data = folder + L"\\data\\";
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    const std::wstring subscription = folder + L"\\Tones.pcast";
    const std::string pcast =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pcast><channel>"
        "<link rel=\"feed\" type=\"application/rss+xml\" href=\"http://example.com/tones.xml\"/>"
        "<title>Tones</title></channel></pcast>";
    HANDLE file = CreateFileW(subscription.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, pcast.data(), DWORD(pcast.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(pcast.size(), size_t(written));
    fixture_.manager.SetDataFolder(data);
    CTestDataObject drop;
    drop.SetMarker(L"iTunesObjectList");
    drop.SetMarker(L"iTunesObjectSpec");
    drop.SetFiles({subscription});

    // Each step announces the selection's three entries and its subscription: the feed list and
    // the two file tracks travel, the stream is done. A drop ends its batch, so a script's batch
    // after it counts the selection again, and so does the drop after that.
    struct Step {
        const char* name;
        std::function<void()> send;
        int feedLists;
        int done;
    };
    const Step steps[] = {
        {"a podcast drop", [&] { EXPECT_EQ(1, fixture_.manager.HandleDrop(&drop)); }, 1, 1},
        {"a script's podcasts after it",
         [&] {
             fixture_.manager.AddTransferRequest(5, L"C:\\Feeds\\missing.pcast", 9);
             fixture_.manager.AddTransferRequest(6, L"", 9);
         },
         0, 2},
        {"a second podcast drop", [&] { EXPECT_EQ(1, fixture_.manager.HandleDrop(&drop)); }, 1, 1},
    };
    const std::wstring feedList = data + FeedListFileName(L"http://example.com/tones.xml");
    int32_t announced = 0;
    int done = 0;
    std::vector<std::wstring> arrived;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.send();
        announced += 4;
        done += step.done;
        for (int i = 0; i < step.feedLists; ++i) arrived.push_back(feedList);
        arrived.push_back(L"C:\\Music\\sel1.mp3");
        arrived.push_back(L"C:\\Music\\sel2.mp3");
        std::sort(arrived.begin(), arrived.end());
        ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(announced, kRunLimitMs))
            << fixture_.manager.GetAnnouncedCount() << " announced, " << fixture_.sink.Count() << " arrived, "
            << fixture_.coordinator.itemsDone.load() << " done";
        EXPECT_EQ(arrived, ArrivedPaths());
        EXPECT_EQ(done, fixture_.coordinator.itemsDone.load());
    }
    // Each step's last item ended it: no end-of-run check came behind, which would end it again.
    WaitForEarlierRecords();
    EXPECT_EQ(0, fixture_.coordinator.finishedChecks.load());
    RemoveTree(folder);
}

TEST_F(ITunesContentsRunTest, ThePodcastStepOfAnEmptySelectionFinishesNothingItDidNotAnnounce) {
    ASSERT_TRUE(server_->UseLibrary("version\t7\t1\nselection\n"));
    fixture_.manager.AddTransferRequest(6, L"", 0);
    ASSERT_TRUE(WaitFor([&] { return fixture_.coordinator.finishedChecks.load() == 1; }, kRunLimitMs));
    EXPECT_EQ(0, fixture_.manager.GetAnnouncedCount());
    EXPECT_EQ(0, fixture_.coordinator.itemsDone.load());
}

// Holds the request worker in its progress report once the selection is counted and announced.
class CHoldingListener : public CContentsManager::IListener {
public:
    CHoldingListener(CContentsManager& manager, int32_t announced) : manager_(manager), announced_(announced) {}
    ~CHoldingListener() override {
        CloseHandle(entered);
        CloseHandle(gate);
    }
    void OnContentsProgress() override {
        if (manager_.GetAnnouncedCount() != announced_) return;
        SetEvent(entered);
        WaitForSingleObject(gate, kRunLimitMs);
    }
    void OnPodcastCaution() override {}
    void OnSyncFileAdded(int32_t, std::wstring) override {}
    int32_t OnMovieCaution() override { return 0; }

    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);

private:
    CContentsManager& manager_;
    const int32_t announced_;
};

TEST_F(ITunesContentsRunTest, ASelectionGoneBeforeItIsReadGoesToListD) {
    // The selection is counted and announced; then the library loses it before it is read.
    CHoldingListener listener(fixture_.manager, 1);
    fixture_.manager.SetListener(&listener);
    fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(listener.entered, kRunLimitMs));
    ASSERT_TRUE(server_->UseLibrary("version\t7\t1\nplaylist\tRoad trip\n"));
    SetEvent(listener.gate);
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(1, kRunLimitMs));
    EXPECT_EQ(std::vector<std::wstring>{L"Elsewhere"}, fixture_.manager.GetReportListD());
    EXPECT_EQ(1, fixture_.coordinator.itemsDone.load());
    fixture_.manager.SetListener(nullptr);
}

TEST_F(ITunesContentsRunTest, AServerKilledInTheMiddleOfAReadEndsTheRun) {
    ASSERT_TRUE(server_->UseLibrary(std::string(kLibrary) + "playlist\tDoomed\n" +
                                    "file\tC:\\Music\\d1.mp3\tD 1\tArtist D\tAlbum D\t0\n"
                                    "url\tInternet radio\n"
                                    "stall\t" + Utf8(server_->StallEventName()) + "\n" +
                                    "file\tC:\\Music\\d2.mp3\tD 2\tArtist D\tAlbum D\t0\n"
                                    "file\tC:\\Music\\d3.mp3\tD 3\tArtist D\tAlbum D\t0\n"));
    const DWORD start = GetTickCount();
    fixture_.manager.AddTransferRequest(7, L"Doomed", 0);
    ASSERT_TRUE(server_->WaitStalled(kRunLimitMs));
    ASSERT_NO_FATAL_FAILURE(KillStalledServerKeepingANewOne());
    // Every track is accounted for: the one read before the server died travels, the rest are
    // done (the stream, the stalled track and the two it took with it).
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(5, kRunLimitMs));
    EXPECT_LT(GetTickCount() - start, 2 * kRunLimitMs);
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\Music\\d1.mp3"}, ArrivedPaths());
    EXPECT_EQ(4, fixture_.coordinator.itemsDone.load());
    // A new request reaches a new server.
    fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0);
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(6, kRunLimitMs));
    EXPECT_EQ(2u, fixture_.sink.Count());
}

}  // namespace

namespace {

TEST_F(ITunesContentsRunTest, AResetDuringASlowReadHandsOnOnlyItsPlaceholders) {
    // Each track takes a second to reach: the walk is still early when the run is cancelled.
    std::string library = "version\t7\t1\ndelay\t1000\nplaylist\tSlow\nurl\tInternet radio\n";
    for (int i = 0; i < 30; ++i) {
        library += "file\tC:\\Music\\slow" + std::to_string(i) + ".mp3\tSlow\tArtist\tAlbum\t0\n";
    }
    ASSERT_TRUE(server_->UseLibrary(library));
    fixture_.manager.AddTransferRequest(7, L"Slow", 0);
    ASSERT_TRUE(WaitFor([&] { return fixture_.manager.GetAnnouncedCount() == 31; }, kRunLimitMs));
    // The stream's placeholder is done while the walk goes on.
    ASSERT_TRUE(WaitFor([&] { return fixture_.coordinator.itemsDone.load() == 1; }, kRunLimitMs));
    const DWORD start = GetTickCount();
    fixture_.manager.Cancel();
    fixture_.manager.Reset();
    EXPECT_LT(GetTickCount() - start, 20000u);
    // None of the tracks read before the cancel went on.
    EXPECT_EQ(0u, fixture_.sink.Count());
    EXPECT_EQ(1, fixture_.coordinator.itemsDone.load());
}

}  // namespace

namespace {

TEST_F(ITunesContentsRunTest, ACancelDuringTheFirstWalkOfADropEndsEveryLaterWalk) {
    // The dropped path is nowhere: the drop's enumeration walks the selection, then the whole
    // library, each track taking a moment. Walked to the end, the library alone takes 30 s.
    std::string library = "version\t7\t1\ndelay\t300\nselection\n";
    for (int i = 0; i < 100; ++i) {
        library += "file\tC:\\Music\\walk" + std::to_string(i) + ".mp3\tWalk\tArtist\tAlbum\t0\n";
        if (i == 4) library += "playlist\tRest\n";
    }
    ASSERT_TRUE(server_->UseLibrary(library));
    fixture_.manager.AddTransferRequest(3, L"C:\\Music\\missing.mp3", 9);
    fixture_.manager.AddTransferRequest(4, L"", 0);
    // Well into the selection's walk.
    Sleep(600);
    const DWORD start = GetTickCount();
    fixture_.manager.Cancel();
    fixture_.manager.Reset();
    EXPECT_LT(GetTickCount() - start, 20000u);
    EXPECT_EQ(0u, fixture_.sink.Count());
    // The next request walks again.
    ASSERT_TRUE(server_->UseLibrary(kLibrary));
    fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0);
    ASSERT_TRUE(WaitFor([&] { return fixture_.sink.Count() == 1; }, kRunLimitMs));
}

}  // namespace

namespace {

// The request worker waits in a call to a stalled server, holding the iTunes client, while the
// window's thread hands over a second selection ("Elsewhere", one track) in its own way.
void ITunesContentsRunTest::HandOverBesideAStalledRead(const std::function<void()>& handOver) {
    ASSERT_TRUE(server_->UseLibrary(std::string(kLibrary) + "playlist\tStalling\n" +
                                    "file\tC:\\Music\\s1.mp3\tS 1\tArtist S\tAlbum S\t0\n"
                                    "stall\t" + Utf8(server_->StallEventName()) + "\n" +
                                    "file\tC:\\Music\\s2.mp3\tS 2\tArtist S\tAlbum S\t0\n"));
    fixture_.manager.AddTransferRequest(7, L"Stalling", 0);
    ASSERT_TRUE(server_->WaitStalled(kRunLimitMs));
    CWindowThread windowThread;
    windowThread.Run(handOver);
    // A hang catcher: the window's thread must answer long before this.
    const DWORD answerBoundMs = 3000;
    const bool answering = windowThread.AnswersUntil([&] { return windowThread.WorkDone(); }, answerBoundMs, kRunLimitMs);
    RecordProperty("SlowestAnswerMs", int(windowThread.SlowestAnswerMs()));
    // Whatever happened, the stalled read is ended so the run can finish.
    ASSERT_NO_FATAL_FAILURE(KillStalledServerKeepingANewOne());
    EXPECT_TRUE(answering) << "the window's thread left a message unanswered for " << answerBoundMs << " ms";
    // Three tracks of the stalled read, then the second selection's one.
    ASSERT_TRUE(fixture_.WaitAnnouncedAndAccounted(4, kRunLimitMs));
    const std::vector<std::wstring> arrived = ArrivedPaths();
    EXPECT_NE(arrived.end(), std::find(arrived.begin(), arrived.end(), L"C:\\Music\\four.mp3"));
}

TEST_F(ITunesContentsRunTest, AnITunesDropDuringAStalledReadLeavesTheWindowThreadAnswering) {
    CTestDataObject selection;
    selection.SetMarker(L"iTunesObjectList");
    selection.SetText(L"Elsewhere");
    int32_t answer = -1;
    HandOverBesideAStalledRead([&] { answer = fixture_.manager.HandleDrop(&selection); });
    EXPECT_EQ(1, answer);
}

TEST_F(ITunesContentsRunTest, AScriptsSelectionDuringAStalledReadLeavesTheWindowThreadAnswering) {
    HandOverBesideAStalledRead([&] { fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0); });
}

}  // namespace

namespace {

// The server stops answering in the middle of a named selection's read, and answers only when the
// test lets it (a stand-in that never did would hold the cancel for good): the cancel comes back
// within a moment, the selection is reported as not read, the call left behind joins the
// program's record until it returns, its late records go nowhere, and a request made meanwhile
// waits for it and reads.
TEST_F(ITunesContentsRunTest, ACancelDoesNotWaitForAServerThatStopsAnswering) {
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
    const std::wstring releaseName = L"QbITunesHoldRelease." + suffix;
    const std::wstring heldName = L"QbITunesHeld." + suffix;
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, heldName.c_str()));
    ASSERT_TRUE(release.IsValid() && held.IsValid());
    ASSERT_TRUE(server_->UseLibrary(std::string(kLibrary) + "playlist\tHeld\n" +
                                    "file\tC:\\Music\\h1.mp3\tH 1\tArtist H\tAlbum H\t0\n"
                                    "hold\t" + Utf8(releaseName) + "\t" + Utf8(heldName) + "\n" +
                                    "file\tC:\\Music\\h2.mp3\tH 2\tArtist H\tAlbum H\t0\n"));
    fixture_.manager.AddTransferRequest(7, L"Held", 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.Get(), kRunLimitMs)) << "the server never held the read";

    const DWORD start = GetTickCount();
    fixture_.manager.Cancel();
    fixture_.manager.Reset();
    const DWORD tookMs = GetTickCount() - start;
    RecordProperty("CancelMs", static_cast<int>(tookMs));
    // The hold lasts until the test lets go: a cancel that waited for the server never comes back
    // within this (the bound is 2 s; room is left for a loaded, emulated machine).
    EXPECT_LT(tookMs, 3000u) << "the cancel waited for the server";
    EXPECT_EQ(std::vector<std::wstring>{L"Held"}, fixture_.manager.GetReportListD());
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft());

    // The next request comes while the call is still held: it waits for it, then reads.
    fixture_.manager.AddTransferRequest(7, L"Elsewhere", 0);
    Sleep(2000);
    EXPECT_EQ(0u, fixture_.sink.Count());
    SetEvent(release.Get());
    ASSERT_TRUE(WaitFor([] { return !CLeftBehindWork::IsAnyLeft(); }, kRunLimitMs)) << "the held call never returned";
    ASSERT_TRUE(WaitFor([&] { return fixture_.sink.Count() == 1; }, kRunLimitMs))
        << "the request made during the hold was not read";
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\Music\\four.mp3"}, ArrivedPaths());
}

}  // namespace
