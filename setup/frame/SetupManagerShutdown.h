#pragma once
// The setup manager's stop when the wizard's window goes. Stopping its refresh and its stages
// waits for whatever they wait for (a stalled player, a stalled engine call), so it runs off the
// window's thread, which waits a bounded time and answers sent messages meanwhile. A stop still
// under way then is left to its thread, which joins the record of work left behind
// (CLeftBehindWork). The manager is never deleted here: what the stop left behind (that thread, a
// stage's worker inside a held call, a write the player holds) may still reach it, so its owner
// deletes it only once the record is empty.

#include <windows.h>

#include "setup/wizard/ISetupManager.h"

// Stops the refresh, deletes the working copies and stops every part, waiting at most timeoutMs.
void ShutDownSetupManager(ISetupManager& manager, DWORD timeoutMs);
