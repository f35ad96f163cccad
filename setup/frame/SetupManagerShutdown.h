#pragma once
// The setup manager's end when the wizard's window goes. Stopping its refresh and its stages
// waits for whatever they wait for (a stalled player, a stalled engine call), so it runs off the
// window's thread, which waits a bounded time and answers sent messages meanwhile. A manager that
// has not stopped by then is left to that thread, which deletes it once the stop has ended: the
// stalled call's late return finds everything it touches still there.

#include <windows.h>

#include <memory>

#include "setup/wizard/ISetupManager.h"

// kKeep: work left behind (CLeftBehindWork) still reaches the manager, so the stop never deletes
// it; the caller keeps it once the stop has ended, and a stop left to its thread lets it go.
enum class ManagerAfterStop { kDelete, kKeep };

// Stops the refresh, deletes the working copies, stops every part and then deletes the manager
// unless told to keep it. True when the stop ended within timeoutMs (the manager is then deleted
// on the calling thread).
bool ShutDownSetupManager(std::unique_ptr<ISetupManager> manager, DWORD timeoutMs,
                          ManagerAfterStop after = ManagerAfterStop::kDelete);
