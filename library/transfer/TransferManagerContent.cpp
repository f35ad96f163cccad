// The processing of contents: destination, the write to the player, result lists and reports.
#include "library/transfer/TransferManager.h"

#include <objbase.h>

#include <algorithm>

#include "library/capability/DevCapability.h"
#include "library/util/LeftBehindWork.h"

namespace {
// The Windows Media format and rights errors.
bool IsMediaFormatError(HRESULT hr) {
    const uint32_t code = static_cast<uint32_t>(hr);
    return code >= 0xC00D2710u && code <= 0xC00D2AF7u;
}

// The type of the companion file of a video.
constexpr uint32_t kCompanionFileType = 15;
}  // namespace

void CTransferManager::AddContent(CTNContent* content) {
    if (content == nullptr) return;
    // A record of a cancelled run is neither counted nor reported.
    if (IsOfEndedRun(content)) {
        delete content;
        return;
    }
    // The next stage may delete the record as soon as it has it.
    const uint32_t kind = content->kind;
    const uint32_t run = content->run;
    CTNContentHandler::AddContent(content);
    if (kind == CTNContent::kVideoCompanion) {
        UncountFromTotal();
    } else if (CRunLedger* runs = Ledger()) {
        // Its run ended meanwhile: the end has told of it already.
        if (!runs->Finish(run)) return;
    }
    if (listener_ == nullptr) return;
    // Asked here, on this thread, for the window, which asks no player.
    GetFreeSpace();
    if (!diskFull_) {
        if (IsAccepting()) listener_->OnContentProcessed(run);
    } else {
        listener_->OnDiskFull();
    }
}

std::wstring CTransferManager::BuildDestinationPath(const CTNContent* content) const {
    if (content == nullptr) return std::wstring();
    bool listsFeeds = false;
    {
        CScopedLock lock(deviceLock_);
        listsFeeds = capability_ != nullptr && capability_->HasAnyFeedFormat();
    }
    const std::wstring* folder = nullptr;
    switch (content->kind) {
        case CTNContent::kSong: folder = &folders_[kSoundFolder]; break;
        case CTNContent::kAudioEpisode:
            folder = listsFeeds ? &folders_[kFeedSoundFolder] : &folders_[kSoundFolder];
            break;
        case CTNContent::kPicture: folder = &folders_[kImageFolder]; break;
        case CTNContent::kVideo: folder = &folders_[kVideoFolder]; break;
        case CTNContent::kVideoEpisode:
            folder = listsFeeds ? &folders_[kFeedVideoFolder] : &folders_[kVideoFolder];
            break;
        case CTNContent::kVideoCompanion: folder = &folders_[kVideoFolder]; break;
        case CTNContent::kFeedFile: folder = &folders_[kFeedsFolder]; break;
        default: return std::wstring();
    }
    return *folder + content->PlayerRelativePath();
}

bool CTransferManager::ExistsOnDevice(const CTNContent* content, std::wstring* found) {
    if (activeType_ == kNoController) return false;
    std::wstring full;
    if (!active_->FileExists(BuildDestinationPath(content), &full)) return false;
    if (found != nullptr) *found = full;
    return true;
}

void CTransferManager::ProcessContent(CTNContent* content) {
    if (!IsAccepting() || content == nullptr || IsOfEndedRun(content) || content->skip) {
        if (content != nullptr && content->skip && IsAccepting() && listener_ != nullptr) {
            listener_->OnContentFinished(S_OK);
        }
        ForwardCurrent();
        return;
    }
    if (content->kind == CTNContent::kPlaylist) {
        if (activeType_ != kNoController) active_->WritePlaylist(content);
        if (listener_ != nullptr) listener_->OnContentFinished(S_OK);
        ForwardCurrent();
        return;
    }
    // Written on this thread, which lives in COM for the MTP write: a worker handed each content
    // and waited for costs two thread wake-ups per file, a quarter more time over a full player.
    WriteTarget target;
    HRESULT hr = CDeviceControllerBase::kWriteStopped;
    bool started = false;
    for (bool retry = true; retry && BeginWrite(content, &target);) {
        started = true;
        hr = EndWrite(target, WriteToPlayer(content, target), &retry);
    }
    // A write its run's cancel cut off lists and reports nothing: that run has ended.
    if (!started || IsOfEndedRun(content)) {
        ForwardCurrent();
        return;
    }
    const std::wstring& destination = target.destination;

    if (hr == kDiskFull) {
        diskFullRun_ = content->run;
        diskFull_ = true;
    } else if (FAILED(hr)) {
        {
            CScopedLock lock(resultLock_);
            if (IsMediaFormatError(hr) || content->unsupported) {
                unsupportedList_.push_back(destination);
            } else {
                failedList_.push_back(destination);
            }
        }
        // Outside the lock: the coordinator forwards this to the window, whose thread may be
        // reading the lists right then.
        NotifyContentResult(content);
    } else if (hr == S_OK) {
        if (content->kind == CTNContent::kAudioEpisode || content->kind == CTNContent::kVideoEpisode) {
            bool listsFeeds = true;
            {
                CScopedLock lock(deviceLock_);
                if (capability_ != nullptr) listsFeeds = capability_->HasAnyFeedFormat();
            }
            if (!listsFeeds) {
                CScopedLock lock(resultLock_);
                (content->kind == CTNContent::kAudioEpisode ? unlistedKind1List_ : unlistedKind4List_)
                    .push_back(destination);
            }
        }
        NotifyContentResult(content);
        MeasureDepth(content, destination);
    }
    if (!content->tempPath.empty()) DeleteFileW(content->tempPath.c_str());
    if (listener_ != nullptr) listener_->OnContentFinished(hr);
    ForwardCurrent();
}

void CTransferManager::MeasureDepth(const CTNContent* content, const std::wstring& destination) {
    if (tooDeep_) return;
    int32_t limit = depthLimits_[kFixedDepth];
    switch (content->kind) {
        case CTNContent::kSong:
        case CTNContent::kAudioEpisode: limit = depthLimits_[kSoundDepth]; break;
        case CTNContent::kPicture: limit = depthLimits_[kImageDepth]; break;
        case CTNContent::kVideo:
        case CTNContent::kVideoEpisode: limit = depthLimits_[kVideoDepth]; break;
        default: break;
    }
    const long depth = static_cast<long>(std::count(destination.begin(), destination.end(), L'\\')) - 1;
    if (depth > limit) tooDeep_ = true;
}

void CTransferManager::NotifyContentResult(const CTNContent* content) {
    if (content->syncKind == 0 || listener_ == nullptr) return;
    int listKind = 0;
    if (content->syncKind == 2) listKind = 2;
    if (content->syncKind == 3) listKind = 3;
    listener_->OnContentResult(listKind, content->sourcePath);
}

bool CTransferManager::BeginWrite(const CTNContent* content, WriteTarget* target) {
    CScopedLock check(checkLock_);
    CScopedLock lock(playerLock_);
    // Looked at after the locks: a device check may have held them for as long as its player held
    // a call, and the run or the program may have ended meanwhile.
    if (!IsAccepting() || writesClosed_ || IsOfEndedRun(content)) return false;
    target->controller = ActiveController();
    target->destination = BuildDestinationPath(content);
    target->companionDestination.clear();
    if (content->kind == CTNContent::kVideo && !content->companionRelativePath.empty()) {
        CTNContent companion(1, CTNContent::kVideoCompanion);
        companion.relativePath = content->companionRelativePath;
        target->companionDestination = BuildDestinationPath(&companion);
    }
    target->mode = mode_;
    target->cutOffCount = cutOffCount_;
    target->pauseCount = pauseCount_;
    writeCutOffCount_ = cutOffCount_;
    writeInProgress_ = true;
    return true;
}

HRESULT CTransferManager::EndWrite(const WriteTarget& target, HRESULT hr, bool* retry) {
    CScopedLock lock(playerLock_);
    writeInProgress_ = false;
    if (target.cutOffCount != cutOffCount_) CLeftBehindWork::Leave();
    *retry = false;
    // Asked for by a Reset that came while this write was in work, and not taken back by a later
    // stop.
    if (resumeWritesAfterWrite_) {
        resumeWritesAfterWrite_ = false;
        OpenWrites();
    }
    if (target.cutOffCount != cutOffCount_) return CDeviceControllerBase::kWriteStopped;
    // Stopped only because a device check looked for players meanwhile, and the player stayed.
    *retry = hr == CDeviceControllerBase::kWriteStopped && target.pauseCount != pauseCount_ && IsAccepting();
    return hr;
}

HRESULT CTransferManager::WriteToPlayer(CTNContent* content, const WriteTarget& target) {
    CDeviceControllerBase* controller = target.controller;
    if (controller == nullptr) return E_FAIL;
    const std::wstring& destination = target.destination;
    // A deliberate skip: the source is only to be removed, the player keeps its copy.
    const bool skipWrite = content->deleteSource && !content->replaceExisting;
    HRESULT hr = S_OK;
    if (!skipWrite) {
        // A content without a destination would reach the player as a nameless file or object.
        hr = destination.empty() ? E_FAIL : controller->WriteContent(destination, content);
    }

    if (hr == S_OK && !skipWrite && content->kind == CTNContent::kVideo &&
        !content->companionSourcePath.empty() && !content->companionRelativePath.empty()) {
        CTNContent companion(1, CTNContent::kVideoCompanion);
        companion.sourcePath = content->companionSourcePath;
        companion.tempPath = content->companionSourcePath;
        companion.relativePath = content->companionRelativePath;
        companion.fileType = kCompanionFileType;
        controller->WriteContent(target.companionDestination, &companion);
        DeleteFileW(content->companionSourcePath.c_str());
    }
    if (hr == S_OK && target.mode == kCarAudioUnit && songWrittenHook_ != nullptr &&
        (content->kind == CTNContent::kSong || content->kind == CTNContent::kAudioEpisode) &&
        (content->fileType <= 2 || content->fileType == 4)) {
        songWrittenHook_->OnCarAudioSongWritten(content, destination, controller, DataFolder());
    }
    // The user's file goes only once the player holds it (or was deliberately left as it is).
    if (content->deleteSource && hr == S_OK) DeleteFileW(content->sourcePath.c_str());
    return hr;
}

void CTransferManager::CloseWrites() {
    writesClosed_ = true;
    // The write in work stops at its next block; the controllers' flags have locks of their own,
    // never held in a player's call.
    mtp_->SetTransferring(false);
    massStorage_->SetTransferring(false);
}

void CTransferManager::OpenWrites() {
    if (writesClosed_) return;
    mtp_->SetTransferring(true);
    massStorage_->SetTransferring(true);
    // The exit closes them without the player lock this runs under: one that came meanwhile
    // finds them open again, or this sees it and closes them itself.
    if (writesClosed_) {
        mtp_->SetTransferring(false);
        massStorage_->SetTransferring(false);
    }
}

void CTransferManager::CancelTransfer() {
    CScopedLock lock(playerLock_);
    CutOffRun();
    // The flag stays cleared until Reset: a write that had not started yet when the cancel came
    // is stopped as well as the one in work.
    if (activeType_ != kNoController) {
        active_->SetTransferring(false);
        active_->ClearPending();
    }
}

std::vector<std::wstring> CTransferManager::GetFailedList() {
    CScopedLock lock(resultLock_);
    return failedList_;
}

void CTransferManager::ClearFailedList() {
    CScopedLock lock(resultLock_);
    failedList_.clear();
}

std::vector<std::wstring> CTransferManager::GetUnsupportedList() {
    CScopedLock lock(resultLock_);
    return unsupportedList_;
}

void CTransferManager::ClearUnsupportedList() {
    CScopedLock lock(resultLock_);
    unsupportedList_.clear();
}

std::vector<std::wstring> CTransferManager::GetUnlistedKind1List() {
    CScopedLock lock(resultLock_);
    return unlistedKind1List_;
}

void CTransferManager::ClearUnlistedKind1List() {
    CScopedLock lock(resultLock_);
    unlistedKind1List_.clear();
}

std::vector<std::wstring> CTransferManager::GetUnlistedKind4List() {
    CScopedLock lock(resultLock_);
    return unlistedKind4List_;
}

void CTransferManager::ClearUnlistedKind4List() {
    CScopedLock lock(resultLock_);
    unlistedKind4List_.clear();
}
