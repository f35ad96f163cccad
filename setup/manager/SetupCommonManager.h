#pragma once
// The wizard's counterpart of the main program's coordinator: owns the pipeline (contents
// manager, mood-data checker, CD lookup, analysis, data insert, transfer), examines a newly
// connected player, toggles its car-audio registration and runs the refresh of the songs already
// on it. Everything it learns goes to the frame as queued records through ISetupListener.

#include <atomic>
#include <string>

#include "library/analysis/AnalysisManager.h"
#include "library/analysis/AnalysisManagerGroup.h"
#include "library/analysis/VexalChecker.h"
#include "library/cdlookup/CDDBManagerGroup.h"
#include "library/content/RunLedger.h"
#include "library/contents/ContentsManager.h"
#include "library/contents/QBCommonManagerBase.h"
#include "library/datainsert/DataInsertManager.h"
#include "library/transfer/TransferManager.h"
#include "setup/wizard/ISetupManager.h"

class ISetupListener;

class CSetupCommonManager : public CContentsManager::IListener,
                            public CAnalysisManager::IListener,
                            public CTransferManager::IListener,
                            public CQBCommonManagerBase,
                            public ISetupManager {
public:
    // The resource id of the built-in capability document in the wizard.
    static constexpr int kBuiltInCapabilityResourceId = 130;

    // dataFolder: the per-user data folder (with a trailing backslash); the program's own unless
    // given.
    explicit CSetupCommonManager(ISetupListener* listener, const std::wstring& dataFolder = std::wstring());
    ~CSetupCommonManager() override;
    CSetupCommonManager(const CSetupCommonManager&) = delete;
    CSetupCommonManager& operator=(const CSetupCommonManager&) = delete;

    HRESULT CreateCDDBManager();
    CTransferManager& Transfer() { return transfer_; }
    CContentsManager& Contents() { return contents_; }
    bool PlaysAudio() const { return audioFormats_; }
    bool PlaysImages() const { return imageFormats_; }
    bool PlaysVideo() const { return videoFormats_; }
    bool AcceptsPodcasts() const { return podcasts_; }

    // ISetupManager
    HRESULT Run() override;
    HRESULT StopAll() override;
    void ResetDevices() override;
    bool IsDeviceConnected() override;
    bool CheckConnectedDevice(std::wstring* modelName, uint64_t* capacity, bool* registered,
                              bool* ownBrand) override;
    void TakeDevice() override;
    HRESULT ToggleDeviceRegistration() override;
    void SetArtworkLookup(bool lookup) override;
    bool PlayerHoldsSongs() override;
    void SetSongsPresent(bool present) override { songsPresent_ = present; }
    bool StartRefreshThread() override;
    void StartWriteThread() override;
    void AddAnalysedFile(const std::wstring& cachePath) override;
    bool IsRefreshRunning() override { return refreshRunning_; }
    // Ends the refresh at once; the joins and the stages' resets, which wait for whatever may
    // stall (a player, an engine call), go on off the caller's thread.
    void StopRefresh() override;
    // Once a stop under way has ended, on its thread.
    void DeleteCacheFiles() override;
    void DetachListener() override;
    // From StopRefresh until its joins, resets and any cache deletion asked meanwhile are done.
    bool IsStopping();

    // CContentsManager::IListener
    void OnContentsProgress() override {}
    void OnPodcastCaution() override {}
    void OnSyncFileAdded(int32_t, std::wstring) override {}
    int32_t OnMovieCaution() override { return 0; }

    // CAnalysisManager::IListener: the analysis's own progress is not shown.
    void OnAnalysisProgress(int, int, int, bool) override {}

    // CTransferManager::IListener
    void OnContentProcessed(uint32_t run) override;
    void OnDeviceContents(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t) override {}
    void OnContentDeleted(int) override {}
    void OnDeleteFinished(int, CQBTreeNode* root) override;
    void OnFolderTree(int, CQBTreeNode* root) override;
    void OnDiskFull() override;
    void OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) override;
    void OnContentResult(int, std::wstring) override {}
    void OnMoodChannelStep(const wchar_t* path) override;
    void OnMoodChannelDone(const wchar_t* path) override;
    void OnDeviceWarning() override {}
    void OnSongCount(int count) override;
    void OnContentFinished(HRESULT result) override;

    // CQBCommonManagerBase
    void NotifyItemDone(uint32_t run) override;
    bool DeviceRequest(CTNContent* content, std::wstring* existingPath) override;
    bool IsBusy() override;
    bool GetSyncSwitch(int) override { return true; }
    bool FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                const std::wstring& extension, int type, int index, int filter) override;
    bool FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                   const std::wstring& extension, int type, int filter) override;
    int32_t GetFrameLayout(const std::wstring&, int32_t*, int32_t*) override { return 0; }

private:
    static unsigned __stdcall StopThreadProc(void* manager);
    // The stop's waiting part: the refresh threads' joins, the stages emptied and reset, the
    // counters zeroed; then the cache deletion asked meanwhile.
    void FinishStop();
    // Waits, answering sent messages, until the stop under way has ended.
    void WaitForStop();
    void Progress(int value, int value2, int subtype, const wchar_t* text = nullptr);
    std::wstring DataFolder() const;

    CCriticalSection listenerLock_;
    ISetupListener* listener_;
    CCriticalSection stopLock_;
    HANDLE stopThread_ = nullptr;
    bool stopping_ = false;
    bool deleteCacheAfterStop_ = false;
    std::atomic<bool> moodStepRunning_{false};
    std::atomic<bool> songsPresent_{false};
    std::atomic<bool> refreshRunning_{false};
    std::wstring dataFolder_;
    // Before the stages, which hold it.
    CRunLedger runs_;
    CContentsManager contents_;
    CAnalysisManagerGroup analysis_;
    CDataInsertManager dataInsert_;
    CTransferManager transfer_;
    CCDDBManagerGroup cddb_;
    CVexalChecker checker_;
    bool audioFormats_ = false;
    bool imageFormats_ = false;
    bool videoFormats_ = false;
    bool podcasts_ = false;
};
