#pragma once
// The wizard's setup manager that tells the test when it has been deleted.

#include <windows.h>

#include <string>

#include "setup/manager/SetupCommonManager.h"

// Sets its event once the manager it is a base of has been deleted whole (bases go in reverse).
class CDeletionSignal {
public:
    explicit CDeletionSignal(HANDLE deleted) : deleted_(deleted) {}
    ~CDeletionSignal() { SetEvent(deleted_); }

private:
    HANDLE deleted_;
};

class CObservedSetupManager : private CDeletionSignal, public CSetupCommonManager {
public:
    CObservedSetupManager(ISetupListener* listener, const std::wstring& dataFolder, HANDLE deleted)
        : CDeletionSignal(deleted), CSetupCommonManager(listener, dataFolder) {}
};
