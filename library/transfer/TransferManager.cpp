#include "library/transfer/TransferManager.h"

#include <process.h>

#include "library/capability/DevCapability.h"
#include "library/device/QBTreeNode.h"
#include "library/transfer/CarAudioMoodStep.h"
#include "library/util/DataFolders.h"
#include "library/util/LeftBehindWork.h"

CTransferManager::CTransferManager() {
    mtp_ = &ownMtp_;
    massStorage_ = &ownMassStorage_;
    takeCarAudioWarning_ = [this]() {
        const bool warned = ownMassStorage_.GetCarAudioWarning();
        ownMassStorage_.ClearCarAudioWarning();
        return warned;
    };
    InitializeMembers();
}

CTransferManager::CTransferManager(const Controllers& controllers) {
    mtp_ = controllers.mtp;
    massStorage_ = controllers.massStorage;
    takeCarAudioWarning_ = controllers.takeCarAudioWarning;
    InitializeMembers();
}

void CTransferManager::InitializeMembers() {
    stepEvent_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    carAudioStep_.reset(new CCarAudioMoodStep());
    songWrittenHook_ = carAudioStep_.get();
    mtp_->SetListener(this);
    massStorage_->SetListener(this);
    active_ = mtp_;
    // A cancel waits this long for the write in work to stop; a player that holds the write longer
    // keeps it, and the write is left behind (it counts as not sent when it returns).
    stopTimeout_ = 1000;
}

CTransferManager::~CTransferManager() {
    if (refreshThread_ != nullptr || writeThread_ != nullptr) {
        EndRefresh();
        AbortTreeOperations();
        active_->Cancel();
    }
    // The threads use this object to their end. The owner deletes it only once nothing is left
    // behind (CLeftBehindWork): a refresh thread a stop gave up on has ended or is about to.
    JoinRefreshThreads(INFINITE);
    StopWrites();
    CRunnableTNContentHandler::Stop();
    Stop();
    StopTreeOrDeleteThread();
    // The owner deletes this object only once nothing is left behind (CLeftBehindWork): here
    // a thread left behind has ended or is about to.
    AnyThreadLeftBehind(INFINITE);
    mtp_->SetListener(nullptr);
    massStorage_->SetListener(nullptr);
    if (stepEvent_ != nullptr) CloseHandle(stepEvent_);
}

void CTransferManager::SetWaits(DWORD capabilityPollMs, DWORD stepWaitMs) {
    capabilityPollMs_ = capabilityPollMs;
    stepWaitMs_ = stepWaitMs;
}

std::wstring CTransferManager::DataFolder() const {
    return dataFolder_.empty() ? GetUserDataFolder() : dataFolder_;
}

HRESULT CTransferManager::Stop() {
    // Quitting does not wait for the rest of a large file.
    StopWrites();
    DeleteCapability();
    StopDeviceThread();
    return S_OK;
}

void CTransferManager::Reset() {
    bool writeLeftBehind = false;
    {
        CScopedLock lock(playerLock_);
        writeLeftBehind = writeInProgress_ && writeCutOffCount_ != cutOffCount_;
        // A disk-full error belongs to the run that ends (a write that returns later was cut off
        // and sets nothing). A write still in work opens the flags itself once it has returned:
        // opened now, a write stalled in the player would go on for the next run when it returns.
        diskFull_ = false;
        if (writeInProgress_) {
            resumeWritesAfterWrite_ = true;
        } else {
            OpenWrites();
        }
    }
    // Waits for the content in work at most the stop time-out, then leaves it behind. A write
    // the cancel cut off is in the record already and is not waited for: the player may hold it
    // for as long as it likes, and its song, of the run that ended, is dropped when it returns.
    ResetWithin(writeLeftBehind ? 0 : StopTimeout());
}

void CTransferManager::CutOffRun() {
    Cancel();
    // The write in work is given up at its first cut-off; EndWrite takes it out of the record.
    if (writeInProgress_ && writeCutOffCount_ == cutOffCount_) CLeftBehindWork::Join();
    ++cutOffCount_;
    resumeWritesAfterWrite_ = false;
}

void CTransferManager::StopWrites() {
    CScopedLock lock(playerLock_);
    CutOffRun();
    mtp_->SetTransferring(false);
    massStorage_->SetTransferring(false);
}

bool CTransferManager::IsWriteLeftBehind() {
    CScopedLock lock(playerLock_);
    return writeInProgress_ && writeCutOffCount_ != cutOffCount_;
}

void CTransferManager::OnThreadStart() {
    handlerThreadId_ = GetCurrentThreadId();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void CTransferManager::OnThreadEnd() {
    CoUninitialize();
}

HANDLE CTransferManager::StartThread(unsigned(__stdcall* entry)(void*), DWORD* id) {
    unsigned started = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, this, 0, &started));
    if (id != nullptr) *id = started;
    return thread;
}

void CTransferManager::DeleteCapability() {
    CScopedLock lock(deviceLock_);
    delete capability_;
    capability_ = nullptr;
}

uint64_t CTransferManager::GetFreeSpace() {
    if (activeType_ == kNoController) return 0;
    // The player may hold a write that was left behind for as long as it stalls, and with it every
    // other call: the window's thread must not wait for it.
    if (GetCurrentThreadId() != handlerThreadId_ && IsWriteLeftBehind()) return lastFreeSpace_;
    lastFreeSpace_ = active_->GetFreeSpace();
    return lastFreeSpace_;
}

uint64_t CTransferManager::GetTotalSpace() {
    return activeType_ != kNoController ? active_->GetTotalSpace() : 0;
}

std::wstring CTransferManager::GetVolumeInfo() {
    return activeType_ != kNoController ? active_->GetVolumeLabel() : std::wstring();
}

bool CTransferManager::HasFeedPlayback(bool* hasFeeds) {
    CScopedLock lock(deviceLock_);
    if (capability_ == nullptr || hasFeeds == nullptr) return false;
    *hasFeeds = capability_->HasAnyFeedFormat();
    return true;
}

bool CTransferManager::GetCapabilityExtensions(std::vector<std::wstring>& extensions, int type,
                                               int feedFilter) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && capability_->GetExtensions(extensions, type, feedFilter) == 0;
}

bool CTransferManager::HasCapability() {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr;
}

bool CTransferManager::IsCapabilityExtensionPlayable(const std::wstring& extension, int type, int filter) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && capability_->IsExtensionPlayable(extension, type, filter);
}

bool CTransferManager::GetCapabilityBool(int property, bool defaultValue) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr ? capability_->GetPropertyBool(property, defaultValue) : defaultValue;
}

bool CTransferManager::FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                              const std::wstring& extension, int type, int index, int filter) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && capability_->GetPlaybackCapability(record, extension, type, index, filter) == 0;
}

bool CTransferManager::FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                                 const std::wstring& extension, int type, int filter) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && capability_->GetPlaybackCapabilityFor(record, extension, type, filter) == 0;
}

void CTransferManager::GetFolderStates(bool* musicEmpty, bool* movieEmpty, bool* podcastEmpty) {
    *musicEmpty = *movieEmpty = *podcastEmpty = false;
    if (activeType_ != kNoController) active_->GetFolderStates(musicEmpty, movieEmpty, podcastEmpty);
}

bool CTransferManager::GetCapabilityFolder(std::wstring* folder, int folderType) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && folder != nullptr &&
           capability_->GetFolderPath(*folder, folderType) == 0;
}

bool CTransferManager::GetCapabilityDepth(int* depth, int folderType) {
    CScopedLock lock(deviceLock_);
    return capability_ != nullptr && depth != nullptr &&
           capability_->GetFolderDepth(*depth, folderType) == 0;
}

void CTransferManager::OnContentsEnumerated(uint64_t folder0, uint64_t folder1, uint64_t folder2,
                                            uint64_t folder3, uint64_t folder4Files,
                                            uint64_t freeBytes, uint64_t capacity) {
    if (listener_ != nullptr) {
        listener_->OnDeviceContents(folder0, folder1, folder2, folder3, folder4Files, freeBytes,
                                    capacity);
    }
}

void CTransferManager::OnFolderTree(CQBTreeNode* root) {
    // A tree thread that a stop left behind reports to a dialog that is gone.
    if (listener_ == nullptr || IsThisThreadLeftBehind()) return;
    if (root != nullptr) root->SetListing(treeListing_);
    reportedTree_ = root;
    listener_->OnFolderTree(root != nullptr ? 0 : -1, root);
}

void CTransferManager::OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) {
    if (listener_ == nullptr) return;
    {
        CScopedLock lock(refreshLock_);
        // The refresh's copy of a song into the cache: a refresh that has ended reports nothing.
        if (GetCurrentThreadId() == writeThreadId_) {
            if (!refreshEnded_) listener_->OnWriteProgress(bytesWritten, bytesTotal);
            return;
        }
    }
    // A write left behind reports into a run (or a window) that is gone.
    if (!IsWriteLeftBehind()) listener_->OnWriteProgress(bytesWritten, bytesTotal);
}

void CTransferManager::OnMoodChannelStep(const wchar_t* localDestination) {
    CScopedLock lock(refreshLock_);
    if (listener_ != nullptr && !refreshEnded_) listener_->OnMoodChannelStep(localDestination);
}

void CTransferManager::OnMoodChannelDone(const wchar_t* localDestination) {
    {
        CScopedLock lock(refreshLock_);
        if (!refreshEnded_) {
            if (listener_ != nullptr) listener_->OnMoodChannelDone(localDestination);
            return;
        }
    }
    // A copy the player let finish after the refresh ended: nothing takes it into the pipeline,
    // and the stop's deletion of the cache may have passed.
    if (localDestination != nullptr) DeleteFileW(localDestination);
}
