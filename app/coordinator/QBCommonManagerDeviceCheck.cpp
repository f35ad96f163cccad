// The device check: a player comes or goes. The check and everything that asks a player runs on
// the check's thread; the window learns the result by message and does what follows on its own.
#include "app/coordinator/QBCommonManager.h"

#include "app/coordinator/QBCommonManagerInternal.h"
#include "library/util/Settings.h"

using namespace coordinator;

namespace {

bool PlayerInUse(int state) {
    return state == CTransferManager::kStateFound || state == CTransferManager::kStateChanged;
}

bool Connected(int state) { return PlayerInUse(state) || state == CTransferManager::kStateKept; }

}  // namespace

uint32_t CQBCommonManager::OnDeviceStateChanged(bool playerMayHaveChanged) {
    uint32_t wishes = kCheckForWindow;
    if (playerMayHaveChanged) wishes |= kCheckRereadPlayer;
    return deviceCheckWorker_.Request(wishes);
}

void CQBCommonManager::RunDeviceCheck(uint32_t answered, uint32_t wishes) {
    // After a resume the player may have been changed elsewhere: the check reads it again.
    if ((wishes & kCheckRereadPlayer) != 0) {
        if (CDeviceControllerBase* active = transfer_.ActiveController()) active->SetModified();
    }
    DeviceCheck check;
    check.answered = answered;
    check.forWindow = (wishes & kCheckForWindow) != 0;
    const bool runWasOn = IsBusy();
    // The check itself stops the transfer of a run when the player changes (the songs meant for
    // the last player never reach the next one); the rest of the run is cancelled here.
    bool hasCapabilityFile = false;
    check.state = transfer_.CheckDevice(&hasCapabilityFile);
    // A check the exit gave up on leaves the program as it is when the player lets go of it.
    if (deviceCheckWorker_.IsStopped()) return;
    check.carAudio = transfer_.GetMode() == CTransferManager::kCarAudioUnit;

    if (check.forWindow && PlayerInUse(check.state)) {
        // A player found while none was in use may follow one that went in the same check.
        if (check.state == CTransferManager::kStateChanged || runWasOn || transfer_.IsCancelled()) {
            if (frame_ != nullptr) SetEvent(frame_->StopEvent());
            OnCancel(0);
            CloseOpenDialogs();
            transfer_.AbortEnumeration();
            transfer_.StopFolderTreeThread();
            transfer_.StopDeleteThread();
            transfer_.DeleteCachedDeviceIcon();
        }
        ReadPlayerFacts(&check);
    } else if (check.forWindow && check.state == CTransferManager::kStateNoPlayer) {
        if (frame_ != nullptr) SetEvent(frame_->StopEvent());
        CancelRun(false);
        CloseOpenDialogs();
        transfer_.AbortEnumeration();
        transfer_.StopFolderTreeThread();
        transfer_.StopDeleteThread();
        transfer_.DeleteCachedDeviceIcon();
    }

    if ((wishes & kCheckForInvoke) != 0) {
        // A change of player stops the transfer of a run in work: the rest of the run goes too.
        if (transfer_.IsCancelled()) CancelRun(false);
        const bool connected = Connected(check.state);
        DescribeDevice(check.state, 0, connected ? transfer_.GetVolumeInfo() : std::wstring(),
                       connected ? FreeSpaceKib() : 0);
        RaiseUIMode(check.carAudio, false);
        if (PlayerInUse(check.state)) ApplyMovieConvertSetting();
    }
    if (!check.forWindow) {
        deviceChecksApplied_ = answered;
        return;
    }
    const HWND window = frame_ != nullptr ? frame_->Window() : nullptr;
    const bool delivered = deviceCheckWorker_.Deliver([&] {
        CScopedLock lock(deviceCheckLock_);
        deviceChecksDone_.push_back(std::move(check));
        if (window != nullptr) ::PostMessageW(window, IMainFrameView::kDeviceCheckedMessage, 0, 0);
    });
    // Without a window there is no window's thread to keep free.
    if (delivered && window == nullptr) OnDeviceChecked();
}

void CQBCommonManager::ReadPlayerFacts(DeviceCheck* check) {
    unsigned iconSize = 0;
    if (uint8_t* icon = transfer_.LoadDeviceIcon(&iconSize)) {
        check->icon.assign(icon, icon + iconSize);
        delete[] icon;
    }
    IMainFrameView::DeviceView& view = check->view;
    view.volumeName = transfer_.GetVolumeInfo();
    view.name = view.volumeName;
    view.freeBytes = transfer_.GetFreeSpace();
    view.totalBytes = transfer_.GetTotalSpace();
    // The vendor and product part of the player's identity.
    view.modelId = GetCurrentDevId().substr(0, 9);
    transfer_.GetFolderStates(&check->musicEmpty, &check->movieEmpty, &check->podcastEmpty);
    check->freeKiB = FreeSpaceKib();
}

void CQBCommonManager::OnDeviceChecked() {
    DeviceCheck check;
    {
        CScopedLock lock(deviceCheckLock_);
        if (deviceChecksDone_.empty()) return;
        check = std::move(deviceChecksDone_.front());
        deviceChecksDone_.pop_front();
    }
    // A result that arrives after the shut-down finds the window going.
    if (deviceCheckWorker_.IsStopped()) return;
    ApplyDeviceCheck(check);
    deviceChecksApplied_ = check.answered;
}

void CQBCommonManager::ApplyDeviceCheck(const DeviceCheck& check) {
    const int state = check.state;
    if (PlayerInUse(state)) {
        // A stop the check made has been undone by its cancel already.
        if (frame_ != nullptr) ResetEvent(frame_->StopEvent());
        ApplyMovieConvertSetting();
        if (frame_ != nullptr) {
            IMainFrameView::DeviceView view = check.view;
            view.icon = check.icon.empty() ? nullptr : check.icon.data();
            view.iconSize = static_cast<unsigned>(check.icon.size());
            frame_->ShowDevice(view);
        }
        RaiseUIMode(check.carAudio, true);
        if (frame_ != nullptr) frame_->SetCarAudioFlag(check.carAudio);
        BuildFileTypeTable();
        ApplyAnalysisMode();

        DescribeDevice(state, 0, check.view.volumeName, check.freeKiB);
        if (check.musicEmpty) ClearSyncFileList(0);
        if (check.movieEmpty) ClearSyncFileList(2);
        if (check.podcastEmpty) ClearSyncFileList(3);

        if (ReadSyncAutoexec()) {
            OnStartSync();
        } else if (frame_ != nullptr && !startedByAutomation_) {
            frame_->RefreshProgressChild();
        }
        CheckAutoUpdate();
    } else if (state == CTransferManager::kStateNoPlayer) {
        if (frame_ != nullptr) frame_->ClearDevice();
        ApplyAnalysisMode();
        contents_.SetMovieCautionFlag(false);
        DescribeDevice(state, 0, std::wstring(), 0);
    } else if (state == CTransferManager::kStateKeptOthersPresent) {
        if (frame_ != nullptr) ResetEvent(frame_->StopEvent());
        SendToFrame(kMessageBoxMessage, 109, kWarningBoxFlags);
    } else if (frame_ != nullptr) {
        ResetEvent(frame_->StopEvent());
    }
    lastDeviceState_ = state;
}
