// The setup wizard's part: examining a newly connected player, its car-audio registration, and
// the refresh that copies every song into the cache folder for the pipeline to analyse.
#include "library/transfer/TransferManager.h"

#include <objbase.h>
#include <process.h>

#include "library/device/QBTreeNode.h"
#include "library/mood/MoodChannelExport.h"
#include "library/util/FileSystem.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/Settings.h"
#include "library/util/UiThreadWait.h"

namespace {
const wchar_t kCarAudioFolderName[] = L"Tavrel_Automotive";
const wchar_t kCacheFolderName[] = L"HVX_Cache";
constexpr int kMaxTreeDepth = 64;

// The songs of a listed tree: its files. The controllers' own count includes the folders, which
// the refresh never hands back and so would never be finished.
int CountFiles(const CQBTreeNode* node, int depth) {
    if (node == nullptr || depth > kMaxTreeDepth) return 0;
    int files = 0;
    for (const CQBTreeNode* child : node->GetChildren()) {
        files += child->IsFile() ? 1 : CountFiles(child, depth + 1);
    }
    return files;
}

}  // namespace

std::wstring CTransferManager::CacheFolder() const { return DataFolder() + kCacheFolderName + L"\\"; }

bool CTransferManager::CheckConnectedDevice(std::wstring* modelName, uint64_t* capacity, bool* registered,
                                            bool* ownBrand) {
    std::wstring name;
    uint64_t bytes = 0;
    if (mtp_->CheckDeviceArrived(&name, &bytes)) {
        active_ = mtp_;
        activeType_ = kMtpController;
    } else if (massStorage_->CheckDeviceArrived(&name, &bytes)) {
        active_ = massStorage_;
        activeType_ = kMscController;
    } else {
        activeType_ = kNoController;
        return false;
    }
    if (modelName != nullptr) *modelName = name;
    if (capacity != nullptr) *capacity = bytes;

    std::wstring found;
    const bool isRegistered = active_->FileExists(CDeviceControllerBase::kCarAudioMarkerName, &found);
    const bool isOwnBrand = active_->FileExists(CDeviceControllerBase::kCapabilityFileName, &found);
    if (registered != nullptr) *registered = isRegistered;
    if (ownBrand != nullptr) *ownBrand = isOwnBrand;

    diskFull_ = false;
    for (std::wstring& folder : folders_) folder.clear();
    if (isRegistered) {
        mode_ = kCarAudioUnit;
        folders_[kCarAudioFolder] = kCarAudioFolderName;
        active_->CreateHiddenFolder(folders_[kCarAudioFolder]);
        CleanCarAudioWorkFiles();
        BeginMoodChannelExport(DataFolder());
    } else {
        mode_ = kOrdinaryPlayer;
        EndMoodChannelExport();
        CleanCarAudioWorkFiles();
    }
    DeleteCapability();

    // The player's own document first; one without audio formats gives way to the built-in one.
    const bool usable = ReadPlayerCapability(false) &&
                        (CapabilityListsAudio() || (LoadBuiltInCapability() && CapabilityListsAudio()));
    if (!usable) {
        DropPlayer();
        return false;
    }
    ConfigureFolders();
    return true;
}

HRESULT CTransferManager::ToggleDeviceRegistration() {
    if (activeType_ == kNoController) return E_POINTER;
    bool registeredNow = false;
    const HRESULT hr = active_->ToggleRegistration(&registeredNow);
    if (FAILED(hr)) return hr;
    if (registeredNow) {
        mode_ = kCarAudioUnit;
        folders_[kCarAudioFolder] = kCarAudioFolderName;
        BeginMoodChannelExport(DataFolder());
    } else {
        mode_ = kOrdinaryPlayer;
        folders_[kCarAudioFolder].clear();
        EndMoodChannelExport();
    }
    return hr;
}

bool CTransferManager::StartRefreshThread() {
    // A finished refresh leaves its ended threads behind; a new one starts from none, and never
    // beside an old one still in a stalled player's call.
    if (!WaitRefreshThreads()) return false;
    {
        CScopedLock lock(refreshLock_);
        refreshEnded_ = false;
    }
    refreshThread_ = StartThread(&CTransferManager::RefreshThreadProc);
    return refreshThread_ != nullptr;
}

bool CTransferManager::StartWriteThread() {
    CScopedLock lock(refreshLock_);
    // Without a listed tree the write would empty the player's mood files and copy nothing; a
    // refresh that has ended copies nothing more.
    if (refreshEnded_ || songTree_ == nullptr || writeThread_ != nullptr) return false;
    DWORD id = 0;
    writeThread_ = StartThread(&CTransferManager::WriteThreadProc, &id);
    if (writeThread_ != nullptr) writeThreadId_ = id;
    return writeThread_ != nullptr;
}

void CTransferManager::EndRefresh() {
    CScopedLock lock(refreshLock_);
    refreshEnded_ = true;
}

bool CTransferManager::IsRefreshEnded() {
    CScopedLock lock(refreshLock_);
    return refreshEnded_;
}

unsigned __stdcall CTransferManager::RefreshThreadProc(void* transferManager) {
    auto* self = static_cast<CTransferManager*>(transferManager);
    if (self == nullptr || self->activeType_ == kNoController) return 1;
    CDeviceControllerBase* controller = self->active_;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int nodes = 0;
    CQBTreeNode* tree = controller->BuildFolderTree(0, &nodes, false);
    const int songs = CountFiles(tree, 0);
    {
        // The player may have held the listing past the refresh's end: the stop has aborted its
        // tree operation (a later refresh may have begun its own), no write thread is to take the
        // tree, and the frame is not to hear of it.
        CScopedLock lock(self->refreshLock_);
        if (!self->refreshEnded_) {
            controller->EndTreeOperation();
            self->songTree_ = tree;
            tree = nullptr;
            if (self->listener_ != nullptr) self->listener_->OnSongCount(songs);
        }
    }
    delete tree;
    CoUninitialize();
    return 0;
}

unsigned __stdcall CTransferManager::WriteThreadProc(void* transferManager) {
    auto* self = static_cast<CTransferManager*>(transferManager);
    if (self == nullptr) return 1;
    CQBTreeNode* tree = self->songTree_;
    unsigned code = 1;
    if (self->activeType_ != kNoController && tree != nullptr) {
        CDeviceControllerBase* controller = self->active_;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        controller->ResetCancel();
        // A stop that came since the start has set the cancel this reset cleared: its refresh
        // empties nothing on the player. A stop from now on cancels after the reset.
        if (!self->IsRefreshEnded()) {
            // The rebuild empties the player's car-audio folder; its mirror here empties with it,
            // or the export would take the lists an earlier refresh left in the mirror for lists
            // the player still holds, and never write the empty mood-class lists to the player
            // again.
            self->CleanCarAudioWorkFiles();
            controller->RebuildMoodCache(tree);
        }
        controller->Abort();
        CoUninitialize();
        code = 0;
    }
    self->songTree_ = nullptr;
    delete tree;
    CScopedLock lock(self->refreshLock_);
    // Its id may go to another thread now, whose progress is not the refresh's.
    self->writeThreadId_ = 0;
    return code;
}

bool CTransferManager::WaitRefreshThreads() {
    // Bounded by the stop time-out, so a player that stalls cannot freeze the wizard (a start's
    // join runs on the window's thread).
    return JoinRefreshThreads(stopTimeout_);
}

bool CTransferManager::JoinRefreshThreads(DWORD timeoutMs) {
    const bool refreshEnded = JoinRefreshThread(&refreshThread_, &refreshThreadLeftBehind_, timeoutMs);
    const bool writeEnded = JoinRefreshThread(&writeThread_, &writeThreadLeftBehind_, timeoutMs);
    if (!refreshEnded || !writeEnded) return false;
    // A tree the refresh thread listed that no write thread took.
    CQBTreeNode* left = songTree_;
    songTree_ = nullptr;
    delete left;
    return true;
}

bool CTransferManager::JoinRefreshThread(HANDLE* thread, bool* leftBehind, DWORD timeoutMs) {
    if (*thread == nullptr) return true;
    if (WaitPumpingSentMessages(*thread, timeoutMs)) {
        CloseHandle(*thread);
        *thread = nullptr;
        *leftBehind = false;
        return true;
    }
    // Still inside a call the player holds: the refresh is given up, and the thread, kept for a
    // later join, hands nothing over when it returns. Until then this object must stay.
    if (!*leftBehind) {
        EndRefresh();
        CLeftBehindWork::Join(*thread);
        *leftBehind = true;
    }
    return false;
}

void CTransferManager::CopyDeviceList(std::vector<std::pair<std::wstring, std::wstring>>* list) {
    if (list == nullptr) return;
    *list = activeType_ != kNoController ? active_->MoodCopyPairs()
                                         : std::vector<std::pair<std::wstring, std::wstring>>();
}

void CTransferManager::DeleteCacheFiles() {
    if (activeType_ == kNoController) return;
    // A write thread left in a player's call may yet fill the controller's list; its working
    // copies lie in the cache folder, which goes whole, and one it finishes later it deletes.
    if (writeThread_ == nullptr || WaitForSingleObject(writeThread_, 0) == WAIT_OBJECT_0) {
        std::vector<std::pair<std::wstring, std::wstring>> cached;
        CopyDeviceList(&cached);
        for (const auto& song : cached) DeleteFileW(song.second.c_str());
    }
    DeleteFolderContents(CacheFolder(), true);
}
