#include "setup/frame/MainFrame.h"

#include <dbt.h>

#include <cwchar>
#include <new>

#include "library/util/LeftBehindWork.h"
#include "library/util/ModuleFolder.h"
#include "platform/ui/UiControl.h"
#include "platform/ui/UiPlatformModal.h"
#include "setup/frame/SetupManagerShutdown.h"
#include "setup/wizard/SetupFrameLayout.h"
#include "setup/wizard/SetupMessages.h"

namespace {

// Registered before the application starts, like every registered message of the program.
const CUiRegisteredMessage g_internalMessage(CMainFrame::kInternalMessageName);

constexpr UINT kModelLineString = 149;
constexpr int kStringBufferChars = 512;
constexpr WORD kProgramIcon = 128;
// How long the window waits for the manager to stop at its end; the wizard ends within 5 s even
// when a stage is stuck in an outside component's call.
constexpr DWORD kManagerStopMs = 3500;
// How long the window's end waits for a device call; one the player holds longer is left behind.
constexpr DWORD kDeviceWorkStopMs = 3000;

}  // namespace

const wchar_t CMainFrame::kClassName[] = L"HalvixSetupFrame";
const wchar_t CMainFrame::kInternalMessageName[] = L"HalvixSetup MainFrame internal message string";

CMainFrame::CMainFrame(const Parts& parts)
    : parts_(parts), deviceWork_([this](uint32_t answered, uint32_t work) { RunDeviceWork(answered, work); }) {
    if (!RegisterFrameClass(kClassName, CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                            static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                            LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon)))) {
        ShowError(L"CMainFrame::CMainFrame() : Couldn't register class! (Already registered?)");
    }
    wchar_t title[64] = {};
    swprintf(title, 64, L"%ls %ls", L"Halvix Setup", L"");
    CreateArgs args;
    args.title = title;
    args.style = WS_OVERLAPPEDWINDOW;
    if (!Create(args)) ShowError(L"CMainFrame::CMainFrame() : CFrameWnd::Create() error.");
}

CMainFrame::~CMainFrame() {
    stoppedManager_.reset();
    // A frame whose window never existed, or whose end kept a manager, still holds what
    // SetupScreens took.
    if (ownMutex_ != nullptr) {
        ReleaseMutex(ownMutex_);
        CloseHandle(ownMutex_);
    }
    if (mainProgramMutex_ != nullptr) CloseHandle(mainProgramMutex_);
}

bool CMainFrame::EndAtExit(std::unique_ptr<CMainFrame> frame) {
    if (CLeftBehindWork::IsAnyLeft()) {
        frame.release();
        return true;
    }
    frame.reset();
    return false;
}

const CUiMessageMap& CMainFrame::GetMessageMap() const {
    static const CUiMessageMap map(&CUiFrameWnd::GetMessageMap(), {
        UiOnCreate(&CMainFrame::OnCreate),
        UiOnMessage(WM_DESTROY, &CMainFrame::OnDestroy),
        UiOnMessage(WM_SIZE, &CMainFrame::OnSize),
        UiOnMessage(WM_DEVICECHANGE, &CMainFrame::OnDeviceChange),
        UiOnRegisteredMessage(g_internalMessage, &CMainFrame::OnInternalMessage),
    });
    return map;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& create) {
    // A plain captioned window with a system menu: neither resizable nor minimisable.
    create.lpszClass = kClassName;
    create.style = WS_SYSMENU;
    create.x = 100;
    create.y = 100;
    create.cx = FrameLayout().frameWidth;
    create.cy = FrameLayout().frameHeight;
    return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCTW* create) { return CUiFrameWnd::OnCreate(create) == -1 ? -1 : 0; }

void CMainFrame::ShowError(const wchar_t* text) {
    if (parts_.reportError) {
        parts_.reportError(Hwnd(), text);
        return;
    }
    UiMessageBox(Hwnd(), text, parts_.appName, MB_OK);
}

bool CMainFrame::SetupScreens(bool checkMainProgram) {
    ownMutex_ = CreateMutexW(nullptr, TRUE, parts_.ownMutexName.c_str());
    const bool otherWizard = GetLastError() == ERROR_ALREADY_EXISTS;

    bool mainProgramRuns = false;
    if (checkMainProgram) {
        // Held for the wizard's life, so the main program cannot start as a first instance.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, parts_.mainProgramMutexName.c_str());
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            mainProgramRuns = true;
            if (mutex != nullptr) CloseHandle(mutex);
        } else {
            mainProgramMutex_ = mutex;
        }
    }

    const std::wstring modulePath = parts_.stringModulePath.empty()
                                        ? GetModuleFolder() + L"Resources\\HalvixSetupResource.dll"
                                        : parts_.stringModulePath;
    stringModule_ = LoadLibraryW(modulePath.c_str());
    if (stringModule_ == nullptr) {
        ShowError(L"ResourceDLL load error.");
        return false;
    }

    for (unsigned n = 0; n < SetupScreen::kCount; ++n) {
        if (parts_.screens != nullptr) {
            screens_[n] = parts_.screens->CreateScreen(n, Hwnd(), SetupScreen::kFirstPaneId + n, *this);
        }
        if (!screens_[n]) {
            ShowError(L"View create failed.");
            return false;
        }
    }
    current_ = SetupScreen::kInit;
    LayOutScreen(screens_[current_].get());
    ShowWindow(screens_[current_]->Hwnd(), SW_SHOW);

    // The wizard check comes first: a second wizard says so even while the main program runs.
    if (otherWizard) {
        ShowScreen(SetupScreen::kDualActivation);
        return true;
    }
    if (mainProgramRuns) {
        ShowScreen(SetupScreen::kQuillbayRunning);
        return true;
    }
    InvalidateRect(screens_[current_]->Hwnd(), nullptr, TRUE);

    if (parts_.createManager) manager_ = parts_.createManager(*this);
    if (!manager_) {
        ShowError(L"CSetupCommonManager create failed");
        return true;
    }
    if (FAILED(manager_->Run())) {
        ShowError(L"CSetupCommonManager run failed.");
        return true;
    }
    waiting_ = true;
    deviceManager_ = manager_.get();
    RequestDeviceWork(kSnapshotPlayers);
    return true;
}

void CMainFrame::Queue(CThreadMessage* message) {
    if (message == nullptr) return;
    if (FAILED(queue_.Push(message))) {
        delete message;
        return;
    }
    PostMessageW(Hwnd(), g_internalMessage.Id(), kQueuedMessage, 0);
}

void CMainFrame::OnThreadEvent(int type, int param1, int param2) {
    Queue(new (std::nothrow) CThreadEventMessage(type, param1, param2));
}

void CMainFrame::OnUIEvent(CUiControl* control1, CUiControl* control2, unsigned screen, int event, int error) {
    Queue(new (std::nothrow) CUIMessage(control1, control2, screen, event, error));
}

void CMainFrame::OnProcEvent(int value, int value2, int kind, int subtype, const wchar_t* text, int error) {
    // Copying the text may throw; the record is then dropped like one that cannot be allocated.
    CPROCMessage* message = nullptr;
    try {
        message = new (std::nothrow) CPROCMessage(value, value2, kind, subtype, text, error);
    } catch (...) {
        message = nullptr;
    }
    Queue(message);
}

LRESULT CMainFrame::OnInternalMessage(WPARAM wParam, LPARAM) {
    if (wParam == kQueuedMessage) OnQueuedMessage();
    return 0;
}

void CMainFrame::OnQueuedMessage() {
    CThreadMessage* message = nullptr;
    if (FAILED(queue_.Pop(&message)) || message == nullptr) return;
    std::unique_ptr<CThreadMessage> owned(message);
    switch (message->id) {
    case SetupMessageType::kUIMessage:
        if (auto* record = dynamic_cast<CUIMessage*>(message); record != nullptr && parts_.screens != nullptr) {
            parts_.screens->OnScreenEvent(*this, *record);
        }
        break;
    case SetupMessageType::kProcMessage:
        if (auto* record = dynamic_cast<CPROCMessage*>(message); record != nullptr && parts_.screens != nullptr) {
            parts_.screens->OnProgress(*this, *record);
        }
        break;
    case SetupMessageType::kDeviceChange:
        OnDeviceChanged();
        break;
    case SetupMessageType::kDeviceWorkDone:
        if (auto* record = dynamic_cast<CDeviceWorkMessage*>(message)) OnDeviceWorkDone(record->result);
        break;
    default:
        break;
    }
}

LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM) {
    if (event == DBT_DEVNODES_CHANGED) OnThreadEvent(SetupMessageType::kDeviceChange, 0, 0);
    return 0;
}

std::wstring CMainFrame::LoadResString(UINT id) const {
    wchar_t buffer[kStringBufferChars] = {};
    if (stringModule_ == nullptr || ::LoadStringW(stringModule_, id, buffer, kStringBufferChars) <= 0) return L"";
    return buffer;
}

bool CMainFrame::RequestDeviceWork(uint32_t work) {
    const uint32_t asked = deviceWork_.Request(work);
    if (asked == 0) return false;
    deviceWorkAsked_ = asked;
    return true;
}

void CMainFrame::RunDeviceWork(uint32_t answered, uint32_t work) {
    ISetupManager& manager = *deviceManager_;
    DeviceWorkResult result;
    result.answered = answered;
    if ((work & kSnapshotPlayers) != 0) manager.ResetDevices();
    if ((work & kToggleRegistration) != 0) {
        result.toggled = true;
        result.toggleResult = manager.ToggleDeviceRegistration();
    }
    if ((work & kLookForSongs) != 0) {
        result.songsLooked = true;
        result.songsPresent = manager.PlayerHoldsSongs();
    }
    if ((work & kCheckPlayers) != 0 && !workerTookPlayer_) {
        result.arrivalChecked = true;
        result.found =
            manager.CheckConnectedDevice(&result.modelName, &result.capacity, &result.registered, &result.ownBrand);
        if (result.found) manager.TakeDevice();
        workerTookPlayer_ = result.found;
    } else if ((work & kCheckPlayers) != 0) {
        result.presenceChecked = true;
        result.stillConnected = manager.IsDeviceConnected();
    }
    // Nothing once the window has gone: a run its end gave up on delivers nothing.
    deviceWork_.Deliver([&] {
        CDeviceWorkMessage* message = nullptr;
        try {
            message = new (std::nothrow) CDeviceWorkMessage(std::move(result));
        } catch (...) {
            message = nullptr;
        }
        Queue(message);
    });
}

void CMainFrame::OnDeviceChanged() {
    if (manager_ && (waiting_ || deviceTaken_)) RequestDeviceWork(kCheckPlayers);
}

bool CMainFrame::StartRegistrationToggle(unsigned screen) { return StartScreenWork(screen, kToggleRegistration); }

bool CMainFrame::StartSongsLook(unsigned screen) { return StartScreenWork(screen, kLookForSongs); }

bool CMainFrame::StartScreenWork(unsigned screen, DeviceWork work) {
    if (screenWorkUnderWay_) return false;
    if (!RequestDeviceWork(work)) {
        // Without a worker the answer is the one a player that cannot be reached gives.
        if (parts_.screens == nullptr) return true;
        if (work == kToggleRegistration) parts_.screens->OnRegistrationToggled(*this, screen, E_UNEXPECTED);
        if (work == kLookForSongs) parts_.screens->OnSongsLooked(*this, screen, false);
        return true;
    }
    screenWorkUnderWay_ = true;
    screenWorkScreen_ = screen;
    return true;
}

void CMainFrame::OnDeviceWorkDone(const DeviceWorkResult& result) {
    if (result.answered > deviceWorkApplied_) deviceWorkApplied_ = result.answered;
    if (result.toggled || result.songsLooked) screenWorkUnderWay_ = false;
    if (result.toggled && parts_.screens != nullptr) {
        parts_.screens->OnRegistrationToggled(*this, screenWorkScreen_, result.toggleResult);
    }
    if (result.songsLooked && parts_.screens != nullptr) {
        parts_.screens->OnSongsLooked(*this, screenWorkScreen_, result.songsPresent);
    }
    if (result.arrivalChecked) ApplyArrival(result);
    if (result.presenceChecked && !waiting_ && deviceTaken_ && !result.stillConnected) {
        if (current_ == SetupScreen::kRefreshProcessing) StopRefresh();
        ShowScreen(SetupScreen::kCancel);
    }
}

void CMainFrame::ApplyArrival(const DeviceWorkResult& result) {
    // A player found after the user left the first screen (Cancel) changes nothing.
    if (!waiting_ || current_ != SetupScreen::kInit) return;
    deviceTaken_ = result.found;
    if (!result.found) return;
    waiting_ = false;
    state_.modelName = result.modelName;
    state_.deviceCapacity = result.capacity;
    state_.registered = result.registered;
    state_.ownBrand = result.ownBrand;
    if (state_.registered) {
        ShowScreen(SetupScreen::kUnregConfirm);
        return;
    }
    // The model name is the player's: it goes in as an argument, never as the format.
    const std::wstring format = LoadResString(kModelLineString);
    std::wstring line;
    const size_t at = format.find(L"%s");
    line = at == std::wstring::npos ? format : format.substr(0, at) + state_.modelName + format.substr(at + 2);
    if (line.size() >= kStringBufferChars) line.resize(kStringBufferChars - 1);
    if (state_.modelText != nullptr) state_.modelText->SetText(line);
    ShowScreen(SetupScreen::kRegConfirm);
}

void CMainFrame::StopRefresh() {
    if (!manager_) return;
    manager_->StopRefresh();
    manager_->DeleteCacheFiles();
}

void CMainFrame::LayOutScreen(CUiWnd* screen) {
    if (screen == nullptr || screen->Hwnd() == nullptr || Hwnd() == nullptr) return;
    RECT client{};
    GetClientRect(Hwnd(), &client);
    MoveWindow(screen->Hwnd(), 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
}

void CMainFrame::OnSize() {
    if (current_ < SetupScreen::kCount) LayOutScreen(screens_[current_].get());
}

CUiWnd* CMainFrame::ShowScreen(unsigned screen) {
    if (screen >= SetupScreen::kCount || !screens_[screen]) return nullptr;
    if (screen == current_) return screens_[screen].get();
    CUiWnd* previous = screens_[current_].get();
    CUiWnd* next = screens_[screen].get();
    current_ = screen;

    // The visible screen always carries the first pane's id.
    if (previous != nullptr && previous->Hwnd() != nullptr && next->Hwnd() != nullptr) {
        const LONG_PTR previousId = GetWindowLongPtrW(previous->Hwnd(), GWLP_ID);
        const LONG_PTR nextId = GetWindowLongPtrW(next->Hwnd(), GWLP_ID);
        SetWindowLongPtrW(previous->Hwnd(), GWLP_ID, nextId);
        SetWindowLongPtrW(next->Hwnd(), GWLP_ID, previousId);
    }
    ShowWindow(next->Hwnd(), SW_SHOW);
    LayOutScreen(next);
    InvalidateRect(next->Hwnd(), nullptr, TRUE);
    if (previous != nullptr && previous->Hwnd() != nullptr) ShowWindow(previous->Hwnd(), SW_HIDE);

    // Bringing the frame forward needs the foreground lock lifted; the user's own timeout is put
    // back afterwards.
    SetActiveWindow(Hwnd());
    DWORD lockTimeout = 0;
    const bool haveTimeout = SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0) != FALSE;
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    SetActiveWindow(Hwnd());
    SetForegroundWindow(Hwnd());
    if (haveTimeout) {
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                              reinterpret_cast<void*>(static_cast<UINT_PTR>(lockTimeout)), 0);
    }
    return next;
}

void CMainFrame::OnDestroy() {
    // What the window's end gives up on (a device call or a stage's work inside a call the player
    // or the engine holds, the manager's stop itself) joins the record of work left behind and may
    // still reach this frame and the manager: the manager is stopped but kept, and the program's
    // exit destroys neither while anything is left.
    deviceWork_.Stop(kDeviceWorkStopMs);
    queue_.Clear();
    if (manager_) {
        // The frame is gone before a manager left to stop on its own could report again.
        manager_->DetachListener();
        ShutDownSetupManager(*manager_, kManagerStopMs);
        stoppedManager_ = std::move(manager_);
    }
    for (std::unique_ptr<CUiWnd>& screen : screens_) {
        if (screen && screen->Hwnd() != nullptr) screen->DestroyWindow();
    }
    // The manager's end deletes the wizard's work files from the data folder the main program
    // shares, and the main program refuses to start while this mutex exists: with a manager, the
    // mutex goes after it, with the frame.
    if (ownMutex_ != nullptr && !stoppedManager_) {
        ReleaseMutex(ownMutex_);
        CloseHandle(ownMutex_);
        ownMutex_ = nullptr;
    }
}
