#pragma once
// The coordinator as the main window creates it: the program's CQBCommonManager, joined to the
// automation event thread, the language module, the dialogs, the sync list files and the chosen
// sync folders, behind the operations the window calls.

#include <memory>

#include "app/coordinator/QBCommonManager.h"
#include "app/mainframe/MainFrameCoordinator.h"

class CQBFrameCoordinator final : public IMainFrameCoordinator {
public:
    // What the program hands the coordinator besides the window's own arguments. None is owned;
    // each must outlive the coordinator.
    struct Parts {
        IAutomationEvents* events = nullptr;
        bool startedByAutomation = false;
        // Null: the coordinator opens none of its dialogs.
        ICoordinatorDialogs* dialogs = nullptr;
        // Null: the sync lists are kept in memory.
        ISyncFileLists* syncLists = nullptr;
        // Null: sync runs scan no folders.
        ISyncFolderSource* syncFolders = nullptr;
        // Where the coordinator goes, shut down, when the window ends: the program's exit decides
        // whether it may be destroyed. Null: it is destroyed with this object.
        std::unique_ptr<CQBCommonManager>* retired = nullptr;
    };

    CQBFrameCoordinator(const MainFrameCoordinatorArgs& args, const Parts& parts);
    ~CQBFrameCoordinator() override;

    CQBCommonManager& Coordinator() { return *coordinator_; }

    IMainFrameListener* Listener() override { return coordinator_.get(); }
    HRESULT Initialize() override { return coordinator_->Initialize(); }
    void Shutdown() override { coordinator_->Shutdown(); }
    void CloseWrites() override { coordinator_->CloseWrites(); }
    void OnDeviceStateChanged(bool playerMayHaveChanged) override {
        coordinator_->OnDeviceStateChanged(playerMayHaveChanged);
    }
    void OnDeviceChecked() override { coordinator_->OnDeviceChecked(); }
    void OnRunMessage() override { coordinator_->OnRunMessage(); }
    void OpenSettingsSheet() override { coordinator_->OpenSettingsSheet(false); }
    void OpenDeleteDialog(int kind) override { coordinator_->OpenDeleteDialogNow(kind); }
    void OpenSyncSelectDialog(int kind) override { coordinator_->OpenSyncSelectDialog(kind); }
    void ShowLogDialog() override { coordinator_->ShowLogDialog(); }

private:
    std::unique_ptr<CQBCommonManager> coordinator_;
    std::unique_ptr<CQBCommonManager>* retired_;
};
