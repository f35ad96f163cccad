// The setup manager without a player: what it refuses and what it leaves alone.
#include "setup/manager/SetupCommonManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/capability/DefaultCapabilityXml.h"
#include "setup/wizard/ISetupListener.h"
#include "setup/wizard/SetupCodes.h"
#include "tests/util/UtilTestSupport.h"

namespace {

// Keeps the progress records the manager sends: subtype and text.
class CProgressRecorder : public ISetupListener {
public:
    void OnThreadEvent(int, int, int) override {}
    void OnUIEvent(CUiControl*, CUiControl*, unsigned, int, int) override {}
    void OnProcEvent(int, int, int, int subtype, const wchar_t* text, int) override {
        records.emplace_back(subtype, text ? text : L"<null>");
    }

    std::vector<std::pair<int, std::wstring>> records;
};

TEST(SetupCommonManagerTest, WithoutAPlayerNothingIsToggledListedOrWritten) {
    CSetupCommonManager manager(nullptr, std::wstring());
    EXPECT_EQ(E_POINTER, manager.ToggleDeviceRegistration());
    EXPECT_FALSE(manager.PlayerHoldsSongs());
    EXPECT_FALSE(manager.IsDeviceConnected());
    // No songs present: no refresh starts.
    EXPECT_FALSE(manager.StartRefreshThread());
    EXPECT_FALSE(manager.IsRefreshRunning());
    // A write thread without a listed tree would empty the player's mood files: none starts.
    EXPECT_FALSE(manager.Transfer().StartWriteThread());
    manager.StartWriteThread();
    manager.StopRefresh();
    manager.DeleteCacheFiles();
    std::vector<std::pair<std::wstring, std::wstring>> list{{L"a", L"b"}};
    manager.Transfer().CopyDeviceList(&list);
    EXPECT_TRUE(list.empty());
}

TEST(SetupCommonManagerTest, TheWizardKeepsItsBuiltInCapabilityUnderItsOwnId) {
    DWORD size = 0;
    EXPECT_EQ(S_OK, LoadDefaultCapabilityXml(nullptr, &size, CSetupCommonManager::kBuiltInCapabilityResourceId));
    EXPECT_GT(size, 100u);
    DWORD mainProgramSize = 0;
    EXPECT_EQ(S_OK, LoadDefaultCapabilityXml(nullptr, &mainProgramSize));
    EXPECT_EQ(mainProgramSize, size) << "one document under both ids";
}

// Each song counts once the transfer has finished with it, as written back or as failed; a song
// whose copy from the player never reached the cache counts as failed and goes nowhere.
TEST(SetupCommonManagerTest, SongsThatCouldNotBeCopiedOrWrittenBackAreReportedAsFailed) {
    CScratchFolder cache;
    ASSERT_TRUE(cache.WriteFile(L"copied.mp3", "song"));
    CProgressRecorder listener;
    CSetupCommonManager manager(&listener, cache.Path() + L"\\");
    CTransferManager::IListener& transfer = manager;
    transfer.OnContentProcessed(0);
    EXPECT_TRUE(listener.records.empty()) << "a song reaching the transfer's queue is not finished yet";
    transfer.OnContentFinished(S_OK);
    transfer.OnContentFinished(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    transfer.OnContentFinished(E_FAIL);
    const std::wstring copied = cache.Join(L"copied.mp3");
    transfer.OnMoodChannelDone(copied.c_str());
    transfer.OnMoodChannelDone(cache.Join(L"missing.mp3").c_str());
    const std::vector<std::pair<int, std::wstring>> expected = {
        {SetupProgress::kTransferred, L"<null>"},   {SetupProgress::kSongFailed, L"<null>"},
        {SetupProgress::kSongFailed, L"<null>"},    {SetupProgress::kMoodStepDone, copied},
        {SetupProgress::kMoodStepDone, L"<null>"},  {SetupProgress::kSongFailed, L"<null>"},
    };
    EXPECT_EQ(expected, listener.records);
}

}  // namespace
