// The stage's stop (the program's exit stops it before it frees anything) while a worker is inside
// a call that does not return: a player's existence check of a song, or the sync scan's look for
// its folders. The stop comes back within its bound, and the thread is in the program's record of
// work left behind until it has returned, so that the exit keeps whatever it reaches. The stage
// then starts again with workers of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/contents/SyncFolderSource.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/ScopedWin.h"
#include "library/util/Settings.h"
#include "tests/contents/ContentsTestSupport.h"

namespace {

// Hang catchers: the stop's own bound is a few seconds.
constexpr DWORD kStopCatchMs = 20000;
constexpr DWORD kReturnMs = 30000;

enum class Route {
    kPathRequest,     // a script's path: the request worker asks the player
    kPodcastRequest,  // an iTunes podcast's path: the request worker asks with the client's lock held
    kITunesItem,      // a track iTunes handed on: the item worker asks
    kSyncScan,        // the sync scan asks for its folders
};

struct HeldCheck {
    const char* name;
    Route route;
};

class ContentsManagerStopTest : public ::testing::TestWithParam<HeldCheck> {};

// Sync folders whose look-up holds the scan.
class CHoldingSyncFolders : public ISyncFolderSource {
public:
    std::vector<std::wstring> GetSyncFolders(int) override {
        if (hold) hold();
        return {};
    }
    std::function<void()> hold;
};

void StartRoute(ContentsFixture& fixture, Route route, CTestDataObject* drop) {
    switch (route) {
        case Route::kPathRequest:
            fixture.manager.AddTransferRequest(2, L"", 1);
            fixture.manager.AddTransferRequest(1, L"C:\\music\\held.mp3", 9);
            return;
        case Route::kPodcastRequest:
            fixture.manager.AddTransferRequest(5, L"C:\\Podcasts\\held.mp3", 12);
            return;
        case Route::kITunesItem:
            fixture.client->library = {L"C:\\iTunes\\held.m4a"};
            drop->SetMarker(L"iTunesObjectList");
            drop->SetText(L"Held");
            drop->SetFiles({L"C:\\iTunes\\held.m4a"});
            fixture.manager.HandleDrop(drop);
            return;
        case Route::kSyncScan:
            fixture.manager.StartFolderScan();
            return;
    }
}

}  // namespace

TEST_P(ContentsManagerStopTest, AThreadInAHeldCallIsLeftBehindInTheRecord) {
    // Work an earlier test left behind has returned by now.
    ASSERT_TRUE(WaitFor([] { return !CLeftBehindWork::IsAnyLeft(); }, kReturnMs));
    ContentsFixture fixture;
    CScopedHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(holding.IsValid() && release.IsValid());
    std::atomic<bool> first{true};
    const HANDLE held = holding.Get();
    const HANDLE letGo = release.Get();
    const auto hold = [&first, held, letGo] {
        if (!first.exchange(false)) return;
        SetEvent(held);
        WaitForSingleObject(letGo, kReturnMs);
    };
    CHoldingSyncFolders folders;
    if (GetParam().route == Route::kSyncScan) {
        ASSERT_TRUE(SetCurrentDevId(L"QB-TEST-CONTENTS"));
        ASSERT_TRUE(WriteSyncEnabled(0, true));
        folders.hold = hold;
        fixture.manager.SetSyncFolderSource(&folders);
    } else {
        fixture.coordinator.onDeviceRequest = hold;
    }
    CTestDataObject drop;
    StartRoute(fixture, GetParam().route, &drop);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holding.Get(), kReturnMs)) << "nothing was held";

    const DWORD stoppedAt = GetTickCount();
    fixture.manager.Stop();
    const DWORD stopMs = GetTickCount() - stoppedAt;
    EXPECT_LT(stopMs, kStopCatchMs) << "the stop waited for the held call";
    EXPECT_TRUE(CLeftBehindWork::IsAnyLeft()) << "the thread inside the held call is not in the record";

    SetEvent(release.Get());
    EXPECT_TRUE(WaitFor([] { return !CLeftBehindWork::IsAnyLeft(); }, kReturnMs))
        << "the held thread did not leave the record as it returned";

    // Started again, the stage works with new workers: a script's path reaches the chain's end.
    fixture.runs.EndRun();
    ASSERT_EQ(S_OK, fixture.manager.Start());
    fixture.manager.AddTransferRequest(2, L"", 1);
    fixture.manager.AddTransferRequest(1, L"C:\\music\\after.mp3", 9);
    const auto arrived = [&fixture](const std::wstring& path) {
        for (const CContentSink::Arrival& arrival : fixture.sink.Arrivals()) {
            if (arrival.sourcePath == path) return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return arrived(L"C:\\music\\after.mp3"); }, kReturnMs)) << "the started stage took nothing";
}

const HeldCheck kHeldChecks[] = {
    {"PathRequest", Route::kPathRequest},
    {"PodcastRequestUnderTheClientLock", Route::kPodcastRequest},
    {"ITunesItem", Route::kITunesItem},
    {"SyncScan", Route::kSyncScan},
};

INSTANTIATE_TEST_SUITE_P(Contents, ContentsManagerStopTest, ::testing::ValuesIn(kHeldChecks),
                         [](const ::testing::TestParamInfo<HeldCheck>& info) { return std::string(info.param.name); });
