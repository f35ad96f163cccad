#include "setup/manager/SetupCommonManager.h"

#include <process.h>

#include "library/device/QBTreeNode.h"
#include "library/pipeline/SharedStageSetup.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/UiThreadWait.h"
#include "platform/xp/OrdinalCompare.h"
#include "setup/manager/DeviceFormatMasks.h"
#include "setup/wizard/ISetupListener.h"
#include "setup/wizard/SetupCodes.h"

namespace {
const wchar_t kCarAudioFolderName[] = L"Tavrel_Automotive";
const wchar_t kCacheFolderName[] = L"HVX_Cache";
// The request kind of a working copy that goes back to the player it came from.
constexpr int32_t kRefreshRequestKind = 14;
// The user-interface mode that lets car-audio units be recognised.
constexpr int32_t kWizardUiMode = 1;
}  // namespace

CSetupCommonManager::CSetupCommonManager(ISetupListener* listener, const std::wstring& dataFolder)
    : listener_(listener), dataFolder_(dataFolder), dataInsert_(dataFolder) {
    SetRunLedger(runs_, {&contents_, &checker_, &dataInsert_, &transfer_}, {&cddb_, &analysis_});
    contents_.SetCoordinator(this);
    if (!dataFolder_.empty()) {
        contents_.SetDataFolder(dataFolder_);
        transfer_.SetDataFolder(dataFolder_);
    }
    transfer_.SetBuiltInCapabilityResource(kBuiltInCapabilityResourceId);
}

CSetupCommonManager::~CSetupCommonManager() {
    WaitForStop();
    if (stopThread_ != nullptr) CloseHandle(stopThread_);
    contents_.SetNext(nullptr);
    checker_.SetNext(nullptr);
    cddb_.SetNext(nullptr);
    analysis_.SetNext(nullptr);
    dataInsert_.SetNext(nullptr);
    transfer_.SetNext(nullptr);
    // Only the wizard's own work files go: the sub-folders of the data folder also hold the main
    // program's per-player sync selections.
    const std::wstring folder = DataFolder();
    DeleteCachedFiles(folder, false, false);
    // The cache folder is the wizard's alone, and a player unplugged before exit leaves no list
    // of what it holds.
    DeleteFolderContents(folder + kCacheFolderName, true);
    DeleteCachedFiles(folder + kCarAudioFolderName, true, true);
    StopAll();
    // Run started the device side on the thread that makes this manager: its players' COM set-up
    // there is undone here when that thread deletes it, as the frame does once the stop is done.
    // The current player stays named: Quillbay may be running beside the wizard with it.
    transfer_.EndDeviceWork();
}

std::wstring CSetupCommonManager::DataFolder() const {
    return dataFolder_.empty() ? GetUserDataFolder() : dataFolder_;
}

HRESULT CSetupCommonManager::CreateCDDBManager() { return AddLookupMember(cddb_, true); }

HRESULT CSetupCommonManager::Run() {
    HRESULT hr = CreateCDDBManager();
    if (SUCCEEDED(hr)) hr = analysis_.AddManager();
    analysis_.SetOption(true);
    if (FAILED(hr)) return hr;

    contents_.SetNext(&checker_);
    checker_.SetNext(&cddb_);
    cddb_.SetNext(&analysis_);
    analysis_.SetNext(&dataInsert_);
    dataInsert_.SetNext(&transfer_);

    SetTransferUiMode(transfer_, kWizardUiMode);
    transfer_.StartDeviceThread();
    transfer_.SetListener(this);

    if (FAILED(hr = transfer_.Start())) return hr;
    if (FAILED(hr = dataInsert_.Start())) return hr;
    analysis_.SetListener(this);
    if (FAILED(hr = analysis_.Start())) return hr;
    if (FAILED(hr = cddb_.Start())) return hr;
    if (FAILED(hr = checker_.Start())) return hr;
    contents_.SetListener(this);
    return contents_.Start();
}

HRESULT CSetupCommonManager::StopAll() {
    // A stop still resetting the stages would cross their stops.
    WaitForStop();
    HRESULT last = S_OK;
    ITNContentHandler* parts[] = {&contents_, &transfer_, &dataInsert_, &analysis_, &cddb_, &checker_};
    for (ITNContentHandler* part : parts) {
        const HRESULT hr = part->Stop();
        if (FAILED(hr)) last = hr;
    }
    return last;
}

void CSetupCommonManager::ResetDevices() {
    transfer_.MtpController()->SnapshotDevices();
    transfer_.MassStorageController()->SnapshotDevices();
    transfer_.ClearActiveController();
}

bool CSetupCommonManager::IsDeviceConnected() {
    CDeviceControllerBase* active = transfer_.ActiveController();
    return active != nullptr && active->CheckDeviceStillPresent();
}

bool CSetupCommonManager::CheckConnectedDevice(std::wstring* modelName, uint64_t* capacity, bool* registered,
                                               bool* ownBrand) {
    return transfer_.CheckConnectedDevice(modelName, capacity, registered, ownBrand);
}

void CSetupCommonManager::TakeDevice() {
    DeviceFormatMasks masks;
    transfer_.WithCapability([&masks](const CTNDevCapability& capability) {
        masks = ReadDeviceFormatMasks(capability);
    });
    contents_.SetFileTypeMasks(masks.ordinary, masks.feed);
    contents_.SetPodcastSupport(masks.podcast);
    audioFormats_ = masks.audio;
    imageFormats_ = masks.image;
    videoFormats_ = masks.video;
    podcasts_ = masks.podcast;
}

HRESULT CSetupCommonManager::ToggleDeviceRegistration() { return transfer_.ToggleDeviceRegistration(); }

void CSetupCommonManager::SetArtworkLookup(bool lookup) { cddb_.SetOptionB(lookup); }

bool CSetupCommonManager::PlayerHoldsSongs() {
    CDeviceControllerBase* active = transfer_.ActiveController();
    // The controller answers whether the music folder is empty.
    return active != nullptr && !active->CheckFolder1();
}

bool CSetupCommonManager::StartRefreshThread() {
    if (!songsPresent_) return false;
    {
        // The last refresh's stop still joins its threads and resets the stages.
        CScopedLock lock(stopLock_);
        if (stopping_) return false;
    }
    if (CDeviceControllerBase* active = transfer_.ActiveController()) active->BeginTreeOperation();
    refreshRunning_ = transfer_.StartRefreshThread();
    return refreshRunning_;
}

void CSetupCommonManager::StartWriteThread() {
    if (refreshRunning_) transfer_.StartWriteThread();
}

void CSetupCommonManager::AddAnalysedFile(const std::wstring& cachePath) {
    // The contents manager strips this many characters to get the song's place in the player's
    // music folder. A controller that keeps the music folder's own name in the cache path (the
    // MTP one does) would otherwise have every song written back one music folder deeper.
    const std::wstring cache = transfer_.CacheFolder();
    size_t prefix = cache.size();
    const std::wstring musicFolder = transfer_.GetMusicFolder();
    if (!musicFolder.empty() && cachePath.size() > prefix + musicFolder.size() &&
        EqualsOrdinalIgnoringCase(cachePath.c_str() + prefix, static_cast<int>(musicFolder.size()),
                                  musicFolder.c_str(), static_cast<int>(musicFolder.size()))) {
        prefix += musicFolder.size();
    }
    contents_.AddTransferRequest(kRefreshRequestKind, cachePath, static_cast<int32_t>(prefix));
}

void CSetupCommonManager::StopRefresh() {
    // Whatever the refresh's stages give back after this belongs to a run that has ended.
    runs_.EndRun();
    // The refresh's own threads hand over and report nothing they get back from the player now.
    transfer_.EndRefresh();
    refreshRunning_ = false;
    if (CDeviceControllerBase* active = transfer_.ActiveController()) {
        active->AbortTreeOperation();
        active->Cancel();
        active->SetTransferring(false);
    }
    {
        CScopedLock lock(stopLock_);
        // The stop under way covers this one: no refresh started since.
        if (stopping_) return;
        if (stopThread_ != nullptr) CloseHandle(stopThread_);
        stopping_ = true;
        // A stalled engine call holds its stage's reset for the stop time-out: the window's
        // thread would answer nothing meanwhile.
        stopThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &StopThreadProc, this, 0, nullptr));
        if (stopThread_ != nullptr) return;
    }
    FinishStop();
}

unsigned __stdcall CSetupCommonManager::StopThreadProc(void* manager) {
    static_cast<CSetupCommonManager*>(manager)->FinishStop();
    return 0;
}

void CSetupCommonManager::FinishStop() {
    // A refresh thread the player holds past the join is left behind: it joins the record of work
    // left behind, which keeps this manager at the exit until it has returned.
    transfer_.WaitRefreshThreads();

    contents_.Cancel();
    checker_.Cancel();
    analysis_.CancelAll();
    cddb_.CancelAll();
    dataInsert_.Cancel();
    transfer_.Cancel();
    transfer_.CancelTransfer();

    contents_.Reset();
    cddb_.Reset();
    analysis_.Reset();
    dataInsert_.Reset();
    transfer_.Reset();
    checker_.Reset();

    analysis_.WaitAllAccepting();
    cddb_.WaitAllAccepting();

    contents_.ResetTotalCount();
    checker_.ResetTotalCount();
    cddb_.ResetTotalCounts();
    analysis_.ResetTotalCounts();
    dataInsert_.ResetTotalCount();
    transfer_.ResetTotalCount();

    CScopedLock lock(stopLock_);
    if (deleteCacheAfterStop_) transfer_.DeleteCacheFiles();
    deleteCacheAfterStop_ = false;
    stopping_ = false;
}

bool CSetupCommonManager::IsStopping() {
    CScopedLock lock(stopLock_);
    return stopping_;
}

void CSetupCommonManager::WaitForStop() {
    HANDLE thread = nullptr;
    {
        CScopedLock lock(stopLock_);
        if (!stopping_ || stopThread_ == nullptr) return;
        thread = stopThread_;
    }
    // Only StopRefresh replaces the handle, and never while a stop is under way.
    WaitPumpingSentMessages(thread);
}

void CSetupCommonManager::DeleteCacheFiles() {
    CScopedLock lock(stopLock_);
    // The refresh's threads may still be writing working copies until the stop has joined them.
    if (stopping_) {
        deleteCacheAfterStop_ = true;
        return;
    }
    transfer_.DeleteCacheFiles();
}

void CSetupCommonManager::DetachListener() {
    CScopedLock lock(listenerLock_);
    listener_ = nullptr;
}

bool CSetupCommonManager::IsBusy() {
    return contents_.QueuedCount() != 0 || checker_.GetTotalCount() != 0 || cddb_.GetTotalCount() != 0 ||
           analysis_.GetTotalCount() != 0 || dataInsert_.GetTotalCount() != 0 || transfer_.GetTotalCount() != 0;
}

bool CSetupCommonManager::DeviceRequest(CTNContent* content, std::wstring* existingPath) {
    // The write replaces the object this names, so it must be the controller's own name for it
    // (an object id on MTP players), not the path it was looked up by.
    return transfer_.ExistsOnDevice(content, existingPath);
}

bool CSetupCommonManager::FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                                 const std::wstring& extension, int type, int index, int filter) {
    bool found = false;
    transfer_.WithCapability([&](const CTNDevCapability& capability) {
        found = capability.GetPlaybackCapability(record, extension, type, index, filter) == 0;
    });
    return found;
}

bool CSetupCommonManager::FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                                    const std::wstring& extension, int type, int filter) {
    bool found = false;
    transfer_.WithCapability([&](const CTNDevCapability& capability) {
        found = capability.GetPlaybackCapabilityFor(record, extension, type, filter) == 0;
    });
    return found;
}

void CSetupCommonManager::Progress(int value, int value2, int subtype, const wchar_t* text) {
    CScopedLock lock(listenerLock_);
    if (listener_ != nullptr) listener_->OnProcEvent(value, value2, SetupProgress::kKind, subtype, text, 0);
}

// A song counts once the transfer has written it back, not when it reaches the transfer's queue.
void CSetupCommonManager::OnContentProcessed(uint32_t) {}

void CSetupCommonManager::OnContentFinished(HRESULT result) {
    Progress(0, 0, SUCCEEDED(result) ? SetupProgress::kTransferred : SetupProgress::kSongFailed);
}

void CSetupCommonManager::OnDeleteFinished(int, CQBTreeNode* root) { delete root; }

void CSetupCommonManager::OnFolderTree(int, CQBTreeNode* root) { delete root; }

void CSetupCommonManager::OnDiskFull() { Progress(0, 0, SetupProgress::kDiskFull); }

void CSetupCommonManager::OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) {
    Progress(static_cast<int>(bytesWritten), static_cast<int>(bytesTotal),
             moodStepRunning_ ? SetupProgress::kMoodStepWrite : SetupProgress::kWrite);
}

void CSetupCommonManager::OnMoodChannelStep(const wchar_t* path) {
    moodStepRunning_ = true;
    Progress(0, 0, SetupProgress::kMoodStepBegin, path);
}

void CSetupCommonManager::OnMoodChannelDone(const wchar_t* path) {
    moodStepRunning_ = false;
    // A song whose working copy did not reach the cache cannot go through the pipeline.
    const bool copied = path != nullptr && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    Progress(0, 0, SetupProgress::kMoodStepDone, copied ? path : nullptr);
    if (!copied) Progress(0, 0, SetupProgress::kSongFailed);
}

void CSetupCommonManager::OnSongCount(int count) { Progress(count, 0, SetupProgress::kListReady); }

void CSetupCommonManager::NotifyItemDone(uint32_t) { Progress(0, 0, SetupProgress::kItemDone); }

