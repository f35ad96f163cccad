// What other threads ask of the window's thread for a run, through the real coordinator and the
// simulated MTP player: work the window opened counts in its run until it has said what it
// announces, and no ask waits unseen when its message cannot be posted. The window is the tests'
// recording frame.
#include "tests/app/coordinator/CoordinatorTestSupport.h"
#include "tests/app/coordinator/RecordingFrame.h"
#include "tests/app/coordinator/RunDriver.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/tools/dropfiles/FileDropData.h"

#include <algorithm>
#include <atomic>

#include "library/contents/ITunesLibraryClient.h"
#include "library/contents/SyncFolderSource.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/Settings.h"

namespace {

constexpr DWORD kWaitMs = 120000;

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// An iTunes library whose connection the test holds, as a busy iTunes holds it; it knows no
// selection.
class CHeldITunesClient : public IITunesLibraryClient {
public:
    CHeldITunesClient(HANDLE holding, HANDLE release) : holding_(holding), release_(release) {}
    bool Connect() override {
        SetEvent(holding_);
        return WaitForSingleObject(release_, HangBoundMs(kWaitMs)) == WAIT_OBJECT_0;
    }
    void Release() override {}
    bool Enumerate(const std::vector<std::wstring>&, const ItemSink&, const std::wstring&) override { return false; }
    int32_t CountTracks(const std::wstring&) override { return 0; }
    bool ReadTracks(const std::wstring&, const ItemSink&) override { return false; }
    int32_t CountPodcasts() override { return 0; }
    bool ReadPodcasts(int32_t, const ItemSink&) override { return false; }
    void Cancel() override {}
    void ClearCancel() override {}

private:
    HANDLE holding_;
    HANDLE release_;
};

// The window's queue as a full one answers: the run's messages cannot be posted while posts are
// refused.
std::atomic<int> postsToRefuse{0};
std::atomic<int> postsRefused{0};

BOOL WINAPI PostUnlessRefused(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == IMainFrameView::kRunMessage && postsToRefuse > 0) {
        --postsToRefuse;
        ++postsRefused;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return PostMessageW(window, message, wParam, lParam);
}

bool RunMessageWaiting() {
    MSG message;
    return PeekMessageW(&message, nullptr, IMainFrameView::kRunMessage, IMainFrameView::kRunMessage, PM_NOREMOVE) != 0;
}

class CoordinatorRunAskTest : public MtpControllerTest {
protected:
    void SetUp() override {
        MtpControllerTest::SetUp();
        ASSERT_TRUE(registry_.IsActive());
        ASSERT_TRUE(WriteSettingDword(L"AutoUpdate", 0));
        capability_ = MusicCapability();
        postsToRefuse = 0;
        postsRefused = 0;
        driver_ = std::make_unique<CRunDriver>(&controller_, &msc_, data_.Path() + L"\\", &PostUnlessRefused);
        driver_->coordinator->SetMainFrame(&frame_);
        frame_.SetCoordinator(driver_->coordinator.get());
    }
    void TearDown() override {
        if (driver_) {
            EXPECT_TRUE(PumpUntil([] { return !CLeftBehindWork::IsAnyLeft(); }, kWaitMs));
            driver_->coordinator->Shutdown();
            driver_->coordinator->SetMainFrame(nullptr);
        }
        driver_.reset();
        MtpControllerTest::TearDown();
    }
    void Connect() {
        AttachPlayer(L"asks");
        ASSERT_EQ(S_OK, driver_->coordinator->Initialize());
        RunDeviceCheck(*driver_->coordinator);
        ASSERT_EQ(CTransferManager::kStateFound, driver_->coordinator->GetLastDeviceState());
    }
    size_t Landed(const std::vector<std::wstring>& paths) {
        size_t landed = 0;
        for (const auto& object : PlayerObjects(L"asks")) {
            for (const std::wstring& path : paths) {
                const std::wstring name = FileNameOf(path);
                const std::wstring& found = object.first;
                landed += found.size() > name.size() &&
                          found.compare(found.size() - name.size(), name.size(), name) == 0 &&
                          found[found.size() - name.size() - 1] == L'\\';
            }
        }
        return landed;
    }
    int Ends() { return driver_->events.Count(IAutomationEvents::kEnd); }

    CScratchRegistry registry_;
    CScratchFolder mscRoot_;
    CFakeDeviceController msc_{mscRoot_.Path() + L"\\"};
    CRecordingFrame frame_;
    std::unique_ptr<CRunDriver> driver_;
};

}  // namespace

// A script's selection is being counted (iTunes holds the count) and a folder dropped behind it
// waits to be read when a sync with nothing new starts and ends: neither is counted yet, but both
// are work of the run. The run goes on, on the window and for the listening script, until the
// dropped song has landed; then the script hears exactly one end.
TEST_F(CoordinatorRunAskTest, ASyncThatFindsNothingLeavesTheRunOfADropStillBeingRead) {
    CScopedHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    driver_->coordinator->ContentsStage().SetITunesClientFactory([&](const std::wstring&) {
        return std::unique_ptr<IITunesLibraryClient>(new CHeldITunesClient(holding.Get(), release.Get()));
    });
    CScratchFolder synced;
    COneMusicFolder folders(synced.Path());
    driver_->coordinator->SetSyncFolderSource(&folders);
    Connect();
    ASSERT_TRUE(WriteSyncEnabled(0, true));
    const std::vector<std::wstring> dropped = driver_->Songs(1);
    frame_.ClearCalls();

    int32_t result = 0;
    driver_->coordinator->Transfer(CBstrHolder(L"A selection"), 7, 0, &result);
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(holding.Get(), 0) == WAIT_OBJECT_0; }, kWaitMs))
        << "the count never reached iTunes";
    CFileDropData* drop = new CFileDropData({driver_->sources.Join(L"Album")}, {});
    driver_->coordinator->OnDrop(drop);
    drop->Release();
    driver_->coordinator->OnStartSync();
    // The scan asks as it ends, before it lets the window's controls go again.
    ASSERT_TRUE(PumpUntil([this] {
        const std::vector<std::wstring> calls = frame_.Calls();
        return std::find(calls.begin(), calls.end(), L"busy 1") != calls.end();
    }, kWaitMs)) << "the sync scan never ended";
    ASSERT_TRUE(PumpUntil([] { return !RunMessageWaiting(); }, kWaitMs));

    EXPECT_EQ(0, Ends()) << "the run ended while its drop was still to be read";
    std::vector<std::wstring> calls = frame_.Calls();
    EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), L"progress 0")) << testing::PrintToString(calls);
    EXPECT_TRUE(driver_->coordinator->IsBusy());

    SetEvent(release.Get());
    ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, 1, kWaitMs));
    EXPECT_EQ(1u, Landed(dropped)) << "the script heard the end before the song was on the player";
    ASSERT_TRUE(PumpUntil([this] { return driver_->coordinator->TransferStage().IsIdle(); }, kWaitMs));
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(1, Ends());
    calls = frame_.Calls();
    const auto lastProgress = std::find_if(calls.rbegin(), calls.rend(),
                                           [](const std::wstring& call) { return call.rfind(L"progress", 0) == 0; });
    ASSERT_NE(calls.rend(), lastProgress);
    EXPECT_EQ(L"progress 0", *lastProgress);
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), L"progress 0")) << testing::PrintToString(calls);
    EXPECT_FALSE(driver_->coordinator->IsBusy());
}

// Every message that would tell the window's thread of the run's asks is refused for a while, as a
// full queue refuses it: the asks wait, are told once a post goes through, and the run ends with
// its songs on the player.
TEST_F(CoordinatorRunAskTest, AnAskWhoseMessageCannotBePostedStillEndsItsRun) {
    Connect();
    const std::vector<std::wstring> songs = driver_->Songs(2);
    postsToRefuse = 3;
    driver_->Run(songs);
    ASSERT_TRUE(WaitPumping(driver_->events, IAutomationEvents::kEnd, 1, kWaitMs))
        << postsRefused.load() << " posts refused, " << postsToRefuse.load() << " still to refuse";
    EXPECT_EQ(3, postsRefused.load());
    EXPECT_EQ(2u, Landed(songs));
    EXPECT_EQ(L"2|2", driver_->events.Texts(IAutomationEvents::kUpdateFileNum).back());
    EXPECT_FALSE(driver_->coordinator->IsBusy());
}
