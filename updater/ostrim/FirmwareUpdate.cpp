#include "updater/ostrim/FirmwareUpdate.h"

#include <objbase.h>
#include <process.h>

#include "library/util/UiThreadWait.h"
#include "updater/ostrim/FirmwareDisplay.h"
#include "updater/ostrim/GantrelLibrary.h"
#include "updater/ostrim/UpdateClock.h"

namespace {

constexpr DWORD kBeforeFirstCheckMs = 5000;
constexpr int kLeaveChecks = 5;
constexpr DWORD kLeaveCheckMs = 1000;
constexpr int kReturnChecks = 295;
constexpr DWORD kReturnCheckMs = 2000;
constexpr DWORD kProgressPassMs = 1000;
constexpr DWORD kFullBarMs = 50;
// The update thread ends by itself once the player is back, about ten minutes at the most after the
// command; a copy of the image that the player stalls is not waited for beyond this.
constexpr DWORD kUpdateJoinMs = 11 * 60 * 1000;
// After a cancel before the command the update thread ends at once, unless the player holds the copy
// of the image: the user is not kept waiting for that.
constexpr DWORD kCancelJoinMs = 1000;
// The progress thread leaves at its next pass once the update is done or the display is gone.
constexpr DWORD kProgressJoinMs = 30000;

enum Stage : LONG { kPreparing = 0, kCommitted = 1, kCancelled = 2 };
// Who deletes the image from the player: the main thread once the update thread has ended, or the
// update thread itself when the main thread stopped waiting for it.
enum ImageOwner : LONG { kUpdateRunning = 0, kUpdateEnded = 1, kLeftToUpdateThread = 2 };

}  // namespace

// What the two threads share with the main thread. Each thread holds a reference, so a thread that
// the main thread stopped waiting for still finds its run when it ends. The update thread calls the
// firmware library through the run's own binder, which keeps the library loaded as long as the run
// lives, and once it is cancelled touches nothing of the checker's but the run.
class CFirmwareUpdate::CRun : public IUpdateCommandGate {
public:
    CRun(const CGantrelLibrary& checkerGantrel, IFirmwareDisplay& display, IUpdateClock& clock,
         const DEVICE_INFO& player, const std::wstring& firmwareFile, ULONG totalSize)
        : gantrel(clock), display(display), clock(clock), player(player), firmwareFile(firmwareFile),
          totalSize(totalSize), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_displayGone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        checkerGantrel.ShareWith(gantrel);
    }
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    void AddRef() { InterlockedIncrement(&m_references); }
    void Release() {
        if (InterlockedDecrement(&m_references) == 0) delete this;
    }

    bool SettleAndCommit(DWORD settleMs) override {
        if (IsStopped()) return false;
        clock.SleepUnless(settleMs, m_stop);
        return InterlockedCompareExchange(&m_stage, kCommitted, kPreparing) == kPreparing;
    }
    // True when the update command will not go out; false when it has been sent already.
    bool CancelBeforeCommand() {
        const LONG stage = InterlockedCompareExchange(&m_stage, kCancelled, kPreparing);
        if (stage == kCommitted) return false;
        SetEvent(m_stop);
        return true;
    }
    // Nobody waits for the outcome any more: the waits end at their next look.
    void Abandon() {
        DisplayCancelled();
        SetEvent(m_stop);
    }
    bool Sleep(DWORD milliseconds) { return !IsStopped() && clock.SleepUnless(milliseconds, m_stop); }

    void Finish(HRESULT outcome) {
        // The progress thread reads the result as soon as it sees the flag.
        result = outcome;
        InterlockedExchange(&m_done, 1);
    }
    bool IsDone() const { return InterlockedCompareExchange(&m_done, 0, 0) != 0; }
    void DisplayCancelled() {
        InterlockedExchange(&m_displayCancelled, 1);
        SetEvent(m_displayGone);
    }
    bool IsDisplayCancelled() const { return InterlockedCompareExchange(&m_displayCancelled, 0, 0) != 0; }

    HRESULT WaitForPlayerRestart();
    // Waits between two progress passes, or less once the display is gone.
    void WaitForNextPass() { clock.SleepUnless(kProgressPassMs, m_displayGone); }

    // Called by the update thread as it ends: true when the image is left to it.
    bool UpdateEnded() {
        return InterlockedCompareExchange(&m_imageOwner, kUpdateEnded, kUpdateRunning) == kLeftToUpdateThread;
    }
    // Called by the main thread that stops waiting for a running update: false when the update has
    // ended meanwhile and the image is the main thread's again.
    bool LeaveImageToUpdateThread() {
        return InterlockedCompareExchange(&m_imageOwner, kLeftToUpdateThread, kUpdateRunning) == kUpdateRunning;
    }
    // Deleted after every attempt, whatever its outcome.
    void DeleteImage() {
        if (!gantrel.IsBound()) return;
        gantrel.Exports().deleteFirmwareBinary(player.vendorId, player.productId, player.serial,
                                               gantrel.targetPath.c_str());
        gantrel.targetPath.clear();
    }

    CGantrelLibrary gantrel;
    IFirmwareDisplay& display;
    IUpdateClock& clock;
    const DEVICE_INFO player;
    const std::wstring firmwareFile;
    const ULONG totalSize;
    volatile HRESULT result = S_OK;

private:
    ~CRun() override {
        CloseHandle(m_stop);
        CloseHandle(m_displayGone);
    }

    // A call that the player held may return long after the checker has gone on, clock and all:
    // once stopped, the update thread no longer looks at the clock.
    bool IsStopped() const { return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }

    HANDLE m_stop;
    HANDLE m_displayGone;
    volatile LONG m_imageOwner = kUpdateRunning;
    volatile LONG m_references = 1;
    mutable volatile LONG m_stage = kPreparing;
    mutable volatile LONG m_done = 0;
    mutable volatile LONG m_displayCancelled = 0;
};

CFirmwareUpdate::CFirmwareUpdate(CGantrelLibrary& gantrel, IFirmwareDisplay& display, IUpdateClock& clock)
    : m_gantrel(gantrel), m_display(display), m_clock(clock) {}

CFirmwareUpdate::~CFirmwareUpdate() {
    if (m_run != nullptr) m_run->Release();
}

double CFirmwareUpdate::ExpectedSeconds(ULONG totalSize) {
    return static_cast<double>(totalSize) / 1048576.0 * 3.0 + 180.0;
}

bool CFirmwareUpdate::IsDone() const { return m_run != nullptr && m_run->IsDone(); }

HRESULT CFirmwareUpdate::Result() const { return m_run != nullptr ? m_run->result : S_OK; }

HRESULT CFirmwareUpdate::UpdateTornelle(const DEVICE_INFO& player, const std::wstring& firmwareFile,
                                        ULONG totalSize) {
    if (m_run != nullptr) m_run->Release();
    m_run = new CRun(m_gantrel, m_display, m_clock, player, firmwareFile, totalSize);
    bool updateEnded = true;
    const HRESULT hr = StartFirmwareUpdate(&updateEnded);
    // An update thread still running may be inside the library with the image: it deletes the image
    // itself once the library gives it back.
    if (updateEnded || !m_run->LeaveImageToUpdateThread()) m_run->DeleteImage();
    return hr;
}

HRESULT CFirmwareUpdate::StartFirmwareUpdate(bool* updateEnded) {
    m_run->AddRef();
    HANDLE updateThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, FirmwareUpdateThread, m_run, 0, nullptr));
    if (updateThread == nullptr) {
        m_run->Release();
        return E_OUTOFMEMORY;
    }
    m_run->AddRef();
    HANDLE progressThread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, FirmwareProgressThread, m_run, 0, nullptr));
    if (progressThread == nullptr) {
        m_run->Release();
        // Without the progress thread nobody closes the display: wait for the update instead.
        *updateEnded = JoinThread(updateThread, kUpdateJoinMs);
        return E_OUTOFMEMORY;
    }
    HRESULT outcome = S_OK;
    const HRESULT shown = m_display.ShowAndWait();
    if (FAILED(shown) && !m_run->IsDone()) {
        // A closed display is fed no more. A cancel stops the update unless the player already has
        // the command, which cannot be taken back.
        m_run->DisplayCancelled();
        if (shown == kUpdateCancelled) {
            if (m_run->CancelBeforeCommand()) {
                outcome = kUpdateCancelled;
            } else {
                m_display.TellUpdateGoesOn();
            }
        }
    }
    *updateEnded = JoinThread(updateThread, outcome == kUpdateCancelled ? kCancelJoinMs : kUpdateJoinMs);
    if (!*updateEnded) {
        m_run->Abandon();
        if (SUCCEEDED(outcome)) outcome = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    JoinThread(progressThread, kProgressJoinMs);
    // Otherwise the outcome is the update's own, read once its thread has ended.
    return outcome != S_OK ? outcome : m_run->result;
}

bool CFirmwareUpdate::JoinThread(HANDLE thread, DWORD timeoutMs) {
    const bool ended = WaitPumpingSentMessages(thread, timeoutMs);
    CloseHandle(thread);
    return ended;
}

HRESULT CFirmwareUpdate::CRun::WaitForPlayerRestart() {
    HRESULT hr = gantrel.UpdateFirmware(player.vendorId, player.productId, player.serial, firmwareFile.c_str(), this);
    if (FAILED(hr)) return hr;
    if (!Sleep(kBeforeFirstCheckMs)) return kPlayerDidNotRestart;
    bool left = false;
    for (int check = 0; check < kLeaveChecks && !left; ++check) {
        if (!Sleep(kLeaveCheckMs)) return kPlayerDidNotRestart;
        hr = gantrel.CheckSamePlayer(player);
        if (FAILED(hr)) return hr;
        left = hr == 1;
    }
    if (!left) return kPlayerDidNotRestart;
    for (int check = 0; check < kReturnChecks; ++check) {
        if (!Sleep(kReturnCheckMs)) return kPlayerDidNotRestart;
        hr = gantrel.CheckSamePlayer(player);
        if (FAILED(hr)) return hr;
        if (hr == 0) return S_OK;
    }
    return kPlayerDidNotRestart;
}

unsigned __stdcall CFirmwareUpdate::FirmwareUpdateThread(void* context) {
    auto* run = static_cast<CRun*>(context);
    const HRESULT comHr = CoInitialize(nullptr);
    const HRESULT result = run->WaitForPlayerRestart();
    run->Finish(result);
    if (run->UpdateEnded()) run->DeleteImage();
    if (SUCCEEDED(comHr)) CoUninitialize();
    run->Release();
    return static_cast<unsigned>(result);
}

unsigned __stdcall CFirmwareUpdate::FirmwareProgressThread(void* context) {
    auto* run = static_cast<CRun*>(context);
    const double expected = ExpectedSeconds(run->totalSize);
    for (unsigned pass = 0; !run->IsDone() && !run->IsDisplayCancelled(); ++pass) {
        run->WaitForNextPass();
        if (run->IsDisplayCancelled()) break;
        const double percent = pass * 100.0 / expected;
        run->display.ShowProgress(percent >= 99.0 ? 99 : static_cast<int>(percent));
    }
    // A display the user cancelled is closed already.
    if (!run->IsDisplayCancelled()) {
        if (SUCCEEDED(run->result)) {
            run->display.ShowProgress(100);
            run->clock.Sleep(kFullBarMs);
        }
        run->display.Close();
    }
    run->Release();
    return 0;
}
