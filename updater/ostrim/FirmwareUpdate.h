#pragma once
// The player's firmware update: one thread copies the file, sends the update command and waits
// for the player to restart; another feeds the modal display the main thread waits in.

#include <windows.h>

#include <string>

#include "firmware/Gantrel.h"

class CGantrelLibrary;
class IFirmwareDisplay;
class IUpdateClock;

constexpr HRESULT kPlayerDidNotRestart = static_cast<HRESULT>(0x80041211);

class CFirmwareUpdate {
public:
    CFirmwareUpdate(CGantrelLibrary& gantrel, IFirmwareDisplay& display, IUpdateClock& clock);
    ~CFirmwareUpdate();
    CFirmwareUpdate(const CFirmwareUpdate&) = delete;
    CFirmwareUpdate& operator=(const CFirmwareUpdate&) = delete;

    // Updates `player` with the downloaded file; the copy on the player is deleted after the
    // attempt, whatever the outcome. A cancel on the display before the update command stops the
    // update (kUpdateCancelled) within a second or so, even while the player holds the copy: the
    // update thread then deletes the copy itself once the player gives the call back. After the
    // command, the user is told that the update goes on, and the outcome is the update's own.
    HRESULT UpdateTornelle(const DEVICE_INFO& player, const std::wstring& firmwareFile, ULONG totalSize);

    static unsigned __stdcall FirmwareUpdateThread(void* run);
    static unsigned __stdcall FirmwareProgressThread(void* run);

    // Seconds the progress display expects the update to take for an update of `totalSize` bytes.
    static double ExpectedSeconds(ULONG totalSize);

    bool IsDone() const;
    HRESULT Result() const;

private:
    class CRun;

    // The update's outcome; `updateEnded` is false when its thread was left running.
    HRESULT StartFirmwareUpdate(bool* updateEnded);
    // Waits for the thread, answering sent messages, until `timeoutMs`, and closes its handle. A
    // thread that has not ended by then ends on its own: it shares nothing with this object but its
    // reference to the run.
    static bool JoinThread(HANDLE thread, DWORD timeoutMs);

    CGantrelLibrary& m_gantrel;
    IFirmwareDisplay& m_display;
    IUpdateClock& m_clock;
    CRun* m_run = nullptr;
};
