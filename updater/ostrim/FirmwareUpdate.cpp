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
// The progress thread leaves at its next pass once the update is done or the display is gone.
constexpr DWORD kProgressJoinMs = 30000;

enum Stage : LONG { kPreparing = 0, kCommitted = 1, kCancelled = 2 };

}  // namespace

// What the two threads share with the main thread. Each thread holds a reference, so a thread that
// the main thread stopped waiting for still finds its run when it ends.
class CFirmwareUpdate::CRun : public IUpdateCommandGate {
public:
    CRun(CGantrelLibrary& gantrel, IFirmwareDisplay& display, IUpdateClock& clock, const DEVICE_INFO& player,
         const std::wstring& firmwareFile, ULONG totalSize)
        : gantrel(gantrel), display(display), clock(clock), player(player), firmwareFile(firmwareFile),
          totalSize(totalSize), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    void AddRef() { InterlockedIncrement(&m_references); }
    void Release() {
        if (InterlockedDecrement(&m_references) == 0) delete this;
    }

    bool SettleAndCommit(DWORD settleMs) override {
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
    bool Sleep(DWORD milliseconds) { return clock.SleepUnless(milliseconds, m_stop); }

    void Finish(HRESULT outcome) {
        // The progress thread reads the result as soon as it sees the flag.
        result = outcome;
        InterlockedExchange(&m_done, 1);
    }
    bool IsDone() const { return InterlockedCompareExchange(&m_done, 0, 0) != 0; }
    void DisplayCancelled() { InterlockedExchange(&m_displayCancelled, 1); }
    bool IsDisplayCancelled() const { return InterlockedCompareExchange(&m_displayCancelled, 0, 0) != 0; }

    HRESULT WaitForPlayerRestart();

    CGantrelLibrary& gantrel;
    IFirmwareDisplay& display;
    IUpdateClock& clock;
    const DEVICE_INFO player;
    const std::wstring firmwareFile;
    const ULONG totalSize;
    volatile HRESULT result = S_OK;

private:
    ~CRun() override { CloseHandle(m_stop); }

    HANDLE m_stop;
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
    // An update thread still running may be inside the library with the image: it stays on the player.
    if (updateEnded && m_gantrel.IsBound()) {
        m_gantrel.Exports().deleteFirmwareBinary(player.vendorId, player.productId, player.serial,
                                                 m_gantrel.targetPath.c_str());
        m_gantrel.targetPath.clear();
    }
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
    *updateEnded = JoinThread(updateThread, kUpdateJoinMs);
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
    if (SUCCEEDED(comHr)) CoUninitialize();
    run->Release();
    return static_cast<unsigned>(result);
}

unsigned __stdcall CFirmwareUpdate::FirmwareProgressThread(void* context) {
    auto* run = static_cast<CRun*>(context);
    const double expected = ExpectedSeconds(run->totalSize);
    for (unsigned pass = 0; !run->IsDone() && !run->IsDisplayCancelled(); ++pass) {
        run->clock.Sleep(kProgressPassMs);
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
