// The device check: a player comes or goes. The check asks the players on the check's thread and
// gathers what it found; the window's thread learns it by message and does what follows for the
// run, on the window and for automation.
#include "app/coordinator/QBCommonManager.h"

#include "app/coordinator/QBCommonManagerInternal.h"
#include "app/coordinator/RunReport.h"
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
    const uint32_t request = deviceCheckWorker_.Request(wishes);
    if (request != 0) latestWindowCheck_ = request;
    return request;
}

void CQBCommonManager::RunDeviceCheck(uint32_t answered, uint32_t wishes) {
    // After a resume the player may have been changed elsewhere: the check reads it again.
    if ((wishes & kCheckRereadPlayer) != 0) {
        if (CDeviceControllerBase* active = transfer_.ActiveController()) active->SetModified();
    }
    DeviceCheck check;
    check.answered = answered;
    check.forWindow = (wishes & kCheckForWindow) != 0;
    check.forInvoke = (wishes & kCheckForInvoke) != 0;
    check.runWasOn = IsBusy();
    // The check itself stops the transfer stage's writes when the player changes or goes: the
    // songs meant for the last player never reach the next one. The run ends on the window.
    bool hasCapabilityFile = false;
    check.state = transfer_.CheckDevice(&hasCapabilityFile);
    // A check the exit gave up on leaves the program as it is when the player lets go of it.
    if (deviceCheckWorker_.IsStopped()) return;
    check.writesStopped = transfer_.IsCancelled();
    check.carAudio = transfer_.GetMode() == CTransferManager::kCarAudioUnit;
    check.playerWasThere = lastCheckFoundPlayer_;
    lastCheckFoundPlayer_ = check.state != CTransferManager::kStateNoPlayer;
    check.playerLeft = check.state == CTransferManager::kStateNoPlayer ||
                       check.state == CTransferManager::kStateChanged ||
                       (PlayerInUse(check.state) && (check.runWasOn || check.writesStopped));
    if (check.playerLeft) {
        // The work on the last player ends here, where waiting for a player holds no window.
        transfer_.AbortEnumeration();
        transfer_.StopFolderTreeThread();
        transfer_.StopDeleteThread();
        transfer_.DeleteCachedDeviceIcon();
    }
    if (Connected(check.state) && !deviceCheckWorker_.IsStopped()) ReadPlayerFacts(&check);
    // A sync preset not resolved yet for this player (or for none) is resolved here: that looks
    // through the PC's media folders, which the window's thread would wait for as it shows the
    // presets. Once stored, they read at once.
    if (dialogs_ != nullptr && check.forWindow && !deviceCheckWorker_.IsStopped()) {
        for (int kind : {0, 2, 3}) dialogs_->GetEffectiveSyncPreset(kind);
    }
    const HWND window = window_;
    const bool delivered = deviceCheckWorker_.Deliver([&] {
        CScopedLock lock(deviceCheckLock_);
        deviceChecksDone_.push_back(std::move(check));
        if (window != nullptr) ::PostMessageW(window, IMainFrameView::kDeviceCheckedMessage, 0, 0);
    });
    // Without a window there is no window's thread to keep free.
    if (delivered && window == nullptr) OnDeviceChecked();
}

void CQBCommonManager::ReadPlayerFacts(DeviceCheck* check) {
    IMainFrameView::DeviceView& view = check->view;
    view.volumeName = transfer_.GetVolumeInfo();
    view.name = view.volumeName;
    check->freeKiB = FreeSpaceKib();
    if (!PlayerInUse(check->state)) return;
    unsigned iconSize = 0;
    if (uint8_t* icon = transfer_.LoadDeviceIcon(&iconSize)) {
        check->icon.assign(icon, icon + iconSize);
        delete[] icon;
    }
    view.freeBytes = transfer_.GetFreeSpace();
    view.totalBytes = transfer_.GetTotalSpace();
    // The vendor and product part of the player's identity.
    view.modelId = GetCurrentDevId().substr(0, 9);
    transfer_.GetFolderStates(&check->musicEmpty, &check->movieEmpty, &check->podcastEmpty);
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
    if (deviceCheckWorker_.IsStopped() || closing_) return;
    ApplyDeviceCheck(check);
    deviceChecksApplied_ = check.answered;
}

void CQBCommonManager::ApplyDeviceCheck(const DeviceCheck& check) {
    // What the check did to the run is never dropped: a stopped transfer stage opens again only as
    // its run ends.
    if (check.playerLeft) {
        EndRunForPlayer(check);
    } else if (check.forInvoke && check.writesStopped) {
        CancelRun(false);
    }
    if (check.forInvoke) DescribeCheckedDevice(check);
    // A result that a later device change follows shows nothing: the check after it will.
    if (check.forWindow && check.answered >= latestWindowCheck_) ShowCheckedDevice(check);
    if (check.forWindow) lastDeviceState_ = check.state;
}

void CQBCommonManager::EndRunForPlayer(const DeviceCheck& check) {
    if (frame_ != nullptr) SetEvent(frame_->StopEvent());
    // The dialogs' threads close them; their work on the player was stopped by the check.
    CloseOpenDialogs(false);
    const CRunLedger::Counts counts = run_.Ledger().Read();
    bool reported = false;
    if (!run_.EndTold() || check.runWasOn || IsBusy()) {
        // No song ends unseen: what had not reached the player, announced or still being read, is
        // told in the run's report.
        const int32_t unwritten = counts.announced - counts.finished;
        if (unwritten > 0) {
            unwrittenNote_ = {InsertText(LoadResourceText(resourceModule_, 294), std::to_wstring(unwritten)),
                              LoadResourceText(resourceModule_, 296)};
        } else if (counts.announced == 0 && !run_.EndTold()) {
            unwrittenNote_ = {LoadResourceText(resourceModule_, 295), LoadResourceText(resourceModule_, 296)};
        }
        reported = CancelRun(true);
    } else if (check.playerWasThere) {
        CancelRun(false);
    } else {
        // No player before this check either, and no run: there is no end to tell. The checks
        // of the start and of a script's Invoke land after a script may have begun to listen.
        StopRun(false);
    }
    if (frame_ != nullptr) {
        // Every stage has stopped: the window, which left its controls alone while the stop was
        // pending, shows no run any more.
        ResetEvent(frame_->StopEvent());
        ShowRunEnded(reported);
    }
}

void CQBCommonManager::DescribeCheckedDevice(const DeviceCheck& check) {
    const bool connected = Connected(check.state);
    DescribeDevice(check.state, 0, connected ? check.view.volumeName : std::wstring(), connected ? check.freeKiB : 0);
    RaiseUIMode(check.carAudio, false);
    if (PlayerInUse(check.state)) ApplyMovieConvertSetting();
}

void CQBCommonManager::ShowCheckedDevice(const DeviceCheck& check) {
    const int state = check.state;
    if (PlayerInUse(state)) {
        // The window stopped its controls at the device change; the check it waited for is done.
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
}
