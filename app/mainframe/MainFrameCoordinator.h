#pragma once
// What the main window asks of the coordinator beyond its listener: the dialogs it opens, the
// device check, and the coordinator's start and stop. The program adapts the real coordinator to
// this; tests put a fake behind it.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/coordinator/MainFrameListener.h"
#include "app/coordinator/MainFrameView.h"

class IMainFrameCoordinator {
public:
    virtual ~IMainFrameCoordinator() = default;

    virtual IMainFrameListener* Listener() = 0;
    virtual HRESULT Initialize() = 0;
    virtual void Shutdown() = 0;
    // The window is being closed: no write to the player starts from here on. Called as the close
    // comes, before the window's end (which may take seconds) and before any Shutdown.
    virtual void CloseWrites() = 0;
    // Asks for a device check, which runs off the window's thread; after a resume the player in
    // use is read again. The window answers the check's IMainFrameView::kDeviceCheckedMessage with
    // OnDeviceChecked.
    virtual void OnDeviceStateChanged(bool playerMayHaveChanged) = 0;
    virtual void OnDeviceChecked() = 0;
    // The window answers IMainFrameView::kRunMessage, posted when another thread asks something of
    // the run, with OnRunMessage.
    virtual void OnRunMessage() = 0;
    virtual void OpenSettingsSheet() = 0;
    virtual void OpenDeleteDialog(int kind) = 0;
    virtual void OpenSyncSelectDialog(int kind) = 0;
    virtual void ShowLogDialog() = 0;
};

// What the window hands the coordinator it creates.
struct MainFrameCoordinatorArgs {
    IMainFrameView* frame = nullptr;
    HMODULE resourceModule = nullptr;
    int uiMode = 0;
    std::wstring languageCode;
};

using MainFrameCoordinatorFactory =
    std::function<std::unique_ptr<IMainFrameCoordinator>(const MainFrameCoordinatorArgs&)>;
