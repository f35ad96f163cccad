#include "app/main/CQBFrameCoordinator.h"

#include "app/main/FileVersion.h"

CQBFrameCoordinator::CQBFrameCoordinator(const MainFrameCoordinatorArgs& args, const Parts& parts)
    : coordinator_(std::make_unique<CQBCommonManager>()) {
    coordinator_->SetMainFrame(args.frame);
    coordinator_->SetResourceModule(args.resourceModule);
    coordinator_->SetAutomationEvents(parts.events);
    coordinator_->SetStartedByAutomation(parts.startedByAutomation);
    coordinator_->SetDialogs(parts.dialogs);
    coordinator_->SetSyncFileLists(parts.syncLists);
    coordinator_->SetSyncFolderSource(parts.syncFolders);
    coordinator_->SetFileVersion(GetFileVersionString());
}

CQBFrameCoordinator::~CQBFrameCoordinator() {
    // The program ends right after the window: a write stalled in the player is not waited for,
    // and what it returns into is left to the process's end rather than freed under it.
    if (coordinator_->IsWorkLeftBehind()) coordinator_.release();
}

void CQBFrameCoordinator::MarkActiveDeviceModified() {
    // After a resume the player may have been changed elsewhere: the next check reads it again.
    if (CDeviceControllerBase* active = coordinator_->TransferStage().ActiveController()) active->SetModified();
}
