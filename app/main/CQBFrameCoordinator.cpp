#include "app/main/CQBFrameCoordinator.h"

#include "app/main/FileVersion.h"

CQBFrameCoordinator::CQBFrameCoordinator(const MainFrameCoordinatorArgs& args, const Parts& parts)
    : coordinator_(std::make_unique<CQBCommonManager>()), retired_(parts.retired) {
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
    // The program ends right after the window, and work a stop left behind (a write the player
    // holds, a call into a stalled component) may still return into the coordinator: whether it
    // can go is the exit's question. The window's object goes before it is asked: the coordinator
    // (its destructor's shut-down included) no longer reaches it.
    coordinator_->SetMainFrame(nullptr);
    if (retired_ != nullptr) *retired_ = std::move(coordinator_);
}
