#pragma once
// The modal firmware-update display of the user-interface component, as the firmware threads
// drive it: the main thread waits in it while the progress thread feeds and finally closes it.

class IFirmwareDisplay {
public:
    virtual ~IFirmwareDisplay() = default;
    // Shows the display and returns once it is closed; a failure is the component's HRESULT
    // (0x80042202 when the user cancelled).
    virtual long ShowAndWait() = 0;
    virtual void ShowProgress(int percent) = 0;
    virtual void Close() = 0;
    // The user cancelled after the player was sent the update command: the update goes on, and the
    // player must stay connected until it has restarted.
    virtual void TellUpdateGoesOn() = 0;
};
