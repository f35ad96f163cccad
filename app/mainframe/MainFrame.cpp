/*
 * Runs the main window's life and message routing. PreCreateWindow styles and places the layered
 * window. OnCreate builds the coordinator, then the skin, buttons, texts, optional custom picture
 * and drop target; OnDestroy takes them down again and stops the coordinator. Every message passes
 * WindowProc, which counts running handlers, defers a close that arrives under a handler's modal
 * loop, and folds a handler's repaint requests into one paint at its end. HandleMessage routes
 * private and WM_USER messages before the message map built in GetMessageMap. The critical
 * sections and events made in the constructor are shared with the coordinator's threads and live
 * until the destructor.
 */
#include "app/mainframe/MainFrame.h"

#include <dbt.h>

#include <utility>

#include "app/dialogs/QBDeleteDlg.h"
#include "app/dialogs/QBMovieConvertCautionDlg.h"
#include "app/mainframe/MainFrameInternal.h"
#include "app/mainframe/PodcastCautionDlg.h"
#include "library/util/ModuleFolder.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"
#include "platform/ui/UiPlatformModal.h"

using namespace settings;

namespace {

// The window style keeps the low bits the framework's class expects beside the popup bits.
constexpr DWORD kFrameStyle = 0x800A0048;
constexpr wchar_t kDefaultLink[] = L"http://www.tavrel.example/quillbay/";

// The left and top edges may lie partly off screen, while the window must start at least 10 pixels
// inside the right and bottom edges. For example, on a 1920×1080 screen x may run from -185 to
// 1909 and y from -251 to 1069.
bool PositionOnScreen(int x, int y) {
    return x >= -185 && x < GetSystemMetrics(SM_CXSCREEN) - 10 && y >= -251 && y < GetSystemMetrics(SM_CYSCREEN) - 10;
}

// Asks each shown dialog of the thread (a dialog, a property sheet, a message box) to close. The
// delete dialog refuses a plain close while it deletes: it is given its own close request, which
// other dialogs ignore.
BOOL CALLBACK CloseShownDialog(HWND window, LPARAM) {
    // The buffer fits the standard dialog class name "#32770" and its terminator. Any longer class
    // name is cut short and fails the comparison.
    wchar_t className[8] = {};
    GetClassNameW(window, className, 8);
    if (!IsWindowVisible(window) || wcscmp(className, L"#32770") != 0) return TRUE;
    PostMessageW(window, CQBDeleteDlg::CloseMessage().Id(), 0, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

CMainFrame::CMainFrame() {
    // The stop event is manual-reset and starts unsignalled. The event handed out as RunEvent is
    // manual-reset and starts signalled, so the window begins idle.
    InitializeCriticalSection(&textLock_);
    InitializeCriticalSection(&stageLock_);
    InitializeCriticalSection(&queueLock_);
    InitializeCriticalSection(&dropLock_);
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    idleEvent_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

CMainFrame::~CMainFrame() {
    // Destroying the window here runs OnDestroy, which stops the coordinator while the members it
    // may touch still exist.
    if (Hwnd()) {
        DestroyWindow();
    }
    buttons_.clear();
    areas_.clear();
    skin_.clear();
    if (font_) {
        DeleteObject(font_);
    }
    // The events and locks go last, because the OnDestroy above still uses them.
    CloseHandle(stopEvent_);
    CloseHandle(idleEvent_);
    DeleteCriticalSection(&dropLock_);
    DeleteCriticalSection(&queueLock_);
    DeleteCriticalSection(&stageLock_);
    DeleteCriticalSection(&textLock_);
}

bool CMainFrame::CreateFrame(const std::wstring& title) {
    CreateArgs args;
    args.title = title;
    return Create(args);
}

const CUiMessageMap& CMainFrame::GetMessageMap() const {
    // Built on the first call and shared by every frame afterwards.
    static const CUiMessageMap map(&CUiFrameWnd::GetMessageMap(), {
        UiOnCreate(&CMainFrame::OnCreate),
        UiOnMessage(WM_SETFOCUS, &CMainFrame::OnSetFocus),
        UiOnMessage(WM_DEVICECHANGE, &CMainFrame::OnDeviceChange),
        UiOnMessage(WM_DESTROY, &CMainFrame::OnDestroy),
        UiOnMessage(WM_SYSCOMMAND, &CMainFrame::OnSysCommand),
        UiOnMessage(WM_ERASEBKGND, &CMainFrame::OnEraseBackground),
        UiOnMessage(WM_LBUTTONDOWN, &CMainFrame::OnLButtonDown),
        UiOnMessage(WM_LBUTTONUP, &CMainFrame::OnLButtonUp),
        UiOnMessage(WM_MOUSEMOVE, &CMainFrame::OnMouseMessage),
        UiOnMessage(WM_RBUTTONDOWN, &CMainFrame::OnRButtonDown),
        UiOnMessage(WM_ACTIVATEAPP, &CMainFrame::OnActivateApp),
        UiOnMessage(WM_SETCURSOR, &CMainFrame::OnSetCursor),
        UiOnTimer(&CMainFrame::OnTimer),
        UiOnMessage(WM_SIZE, &CMainFrame::OnSize),
        UiOnMessage(WM_EXITSIZEMOVE, &CMainFrame::OnExitSizeMove),
        UiOnMessage(WM_DRAWITEM, &CMainFrame::OnDrawItem),
        UiOnRegisteredMessage(CNButton::UpdateLayeredMessage(), &CMainFrame::OnButtonUpdate),
        UiOnCommand(kIdSettings, &CMainFrame::OnSettings),
        UiOnCommand(kIdMenuSettings, &CMainFrame::OnSettings),
        UiOnCommand(kIdCancel, &CMainFrame::OnCancel),
        UiOnCommand(kIdError, &CMainFrame::OnError),
        UiOnCommand(kIdExpand, &CMainFrame::OnExpand),
        UiOnCommand(kIdCollapse, &CMainFrame::OnCollapse),
        UiOnCommand(kIdHelp, &CMainFrame::OnHelp),
        UiOnCommand(kIdMinimise, &CMainFrame::OnMinimise),
        UiOnCommand(kIdClose, &CMainFrame::OnClose),
        UiOnCommand(kIdSyncNow, &CMainFrame::OnSyncNow),
        UiOnCommand(kIdPaste, &CMainFrame::OnPaste),
        UiOnCommand(kIdAbout, &CMainFrame::OnAbout),
        UiOnCommand(kIdExit, &CMainFrame::OnExit),
        // Delete and preset buttons share one handler; the entries above match first.
        UiOnMessage(WM_COMMAND, &CMainFrame::OnOtherCommand),
    });
    return map;
}

POINT CMainFrame::StartPosition() {
    int x = 0;
    int y = 0;
    // Falls back to (100, 100) when no position was saved or the saved one is off screen.
    if (!ReadWindowPos(&x, &y) || !PositionOnScreen(x, y)) {
        return {100, 100};
    }
    return {x, y};
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& create) {
    if (!CUiFrameWnd::PreCreateWindow(create)) {
        return FALSE;
    }
    // The borderless window takes no menu, so any menu the framework attached is destroyed.
    if (create.hMenu) {
        DestroyMenu(create.hMenu);
        create.hMenu = nullptr;
    }
    // The scale must be set before Px converts the layout sizes below.
    scale_ = CSkinScale(dpi ? dpi : CSkinScale::ScreenDpi());
    const POINT start = StartPosition();
    create.x = start.x;
    create.y = start.y;
    create.cx = Px(kCollapsedWidth);
    create.cy = Px(kHeight);
    create.style = static_cast<LONG>(kFrameStyle);
    // The layered style lets the skin be painted with per-pixel alpha; the client edge would draw
    // a border around it.
    create.dwExStyle = (create.dwExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_LAYERED;
    // The taskbar and the task switcher show the program's icon, the frame's resource.
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kFrameResourceId));
    if (!RegisterFrameClass(kClassName, 0, LoadCursorW(nullptr, IDC_ARROW), nullptr, icon)) {
        return FALSE;
    }
    create.lpszClass = kClassName;
    linkAddress_ = kDefaultLink;
    // A missing key yields the default link. Longer values are cut to 511 characters.
    if (!profileName.empty()) {
        wchar_t link[512] = {};
        GetPrivateProfileStringW(L"ProgramData", L"TNURL", kDefaultLink, link, 512, profileName.c_str());
        linkAddress_ = link;
    }
    return TRUE;
}

int CMainFrame::OnCreate(CREATESTRUCTW* create) {
    // Returning -1 makes window creation fail. That happens when the base fails, when no factory
    // is set, or when the factory returns no coordinator.
    if (CUiFrameWnd::OnCreate(create) == -1) {
        return -1;
    }
    if (!coordinatorFactory) {
        return -1;
    }
    MainFrameCoordinatorArgs args;
    args.frame = this;
    args.resourceModule = resourceModule;
    args.uiMode = uiMode;
    args.languageCode = languageCode;
    coordinator_ = coordinatorFactory(args);
    if (!coordinator_) {
        return -1;
    }
    // The message handlers reach the coordinator's listener through this pointer.
    listener_ = coordinator_->Listener();
    if (HMENU system = GetSystemMenu(Hwnd(), FALSE)) {
        // The window has a fixed size, so sizing and maximising are taken off its system menu.
        DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    coordinator_->Initialize();
    if (toolTip_.Create(Hwnd())) {
        SendMessageW(toolTip_.Hwnd(), TTM_SETMAXTIPWIDTH, 0, 512);
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    deviceNotification_ = RegisterDeviceNotificationW(Hwnd(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    HDC screen = ::GetDC(nullptr);
    // An 8-point font at the screen's DPI. At 96 DPI the height is -MulDiv(8, 96, 72) = -11; the
    // negative sign asks for that character height.
    font_ = CreateFontW(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                        L"Tahoma");
    ::ReleaseDC(nullptr, screen);
    LoadSkin();
    CreateButtons();
    DWORD topMost = 0;
    // Topmost applies only when the stored value is exactly 1.
    if (ReadSetting(kTopMost, &topMost) && topMost == 1) {
        topMost_ = true;
        ApplyTopMost();
    }
    CreateTextImages();
    CreateAreas();
    const std::wstring pictureFile = GetModuleFolder() + L"tkbgimage.png";
    // The optional picture beside the program is read whole, and only when it is under 16 MiB. It
    // counts only after a full read and a successful decode.
    if (FILE* file = _wfopen(pictureFile.c_str(), L"rb")) {
        fseek(file, 0, SEEK_END);
        const long size = ftell(file);
        fseek(file, 0, SEEK_SET);
        if (size > 0 && size < 16 * 1024 * 1024) {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
            if (fread(bytes.get(), 1, size, file) == static_cast<size_t>(size) &&
                SUCCEEDED(customPicture_.LoadFromMemory(bytes.get(), size))) {
                // Premultiplied so that Draw's AlphaBlend shows it correctly.
                customPicture_.PremultiplyAlpha();
                hasCustomPicture_ = true;
            }
        }
        fclose(file);
    }
    CFileDropTarget* dropTarget = new CFileDropTarget();
    dropTarget->SetListener(this);
    dropTarget->Register(Hwnd());
    {
        // The target is published under the lock and takes the permission already in dropAllowed_,
        // so a change made before creation is kept.
        CLock lock(dropLock_);
        dropTarget->SetEnabled(dropAllowed_);
        dropTarget_ = dropTarget;
    }
    // The window shows before the check has looked: it learns the result by message.
    coordinator_->OnDeviceStateChanged(false);
    // Set last, so repaints asked for earlier in creation draw nothing until every part exists.
    created_ = true;
    return 0;
}

void CMainFrame::OnDestroy() {
    KillTimer(kTimerAnimation);
    KillTimer(kTimerLookup);
    lookupIndicator_ = false;
    if (deviceNotification_) {
        UnregisterDeviceNotification(deviceNotification_);
        deviceNotification_ = nullptr;
    }
    // The coordinator's threads may still allow or forbid drops: they find the target gone.
    CFileDropTarget* dropTarget = nullptr;
    {
        CLock lock(dropLock_);
        // The pointer is cleared while the lock is held, so the coordinator's threads see no
        // target. Revoke and Release then run outside the lock.
        std::swap(dropTarget, dropTarget_);
    }
    if (dropTarget) {
        dropTarget->Revoke();
        dropTarget->Release();
    }
    // Cleared before the coordinator stops, so its late repaint requests draw nothing.
    created_ = false;
    devicePicture_.Destroy();
    if (coordinator_) {
        // The stop event is signalled before Shutdown so that work waiting on it can end.
        SetEvent(stopEvent_);
        coordinator_->Shutdown();
    }
    // Ends the thread's message loop once the window is gone.
    PostQuitMessage(0);
    coordinator_.reset();
    listener_ = nullptr;
    // What is still queued was meant for a window that is going away.
    CLock lock(queueLock_);
    queued_.clear();
}

LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM) {
    if (event == DBT_DEVNODES_CHANGED && coordinator_) {
        // A change to the device nodes stops current work and starts a fresh device check.
        SetEvent(stopEvent_);
        coordinator_->OnDeviceStateChanged(false);
    }
    return 0;
}

LRESULT CMainFrame::OnSysCommand(WPARAM command, LPARAM lParam) {
    // The system uses the low four bits of system-command codes, so the command is masked before
    // comparing. The exact value is also accepted.
    if ((command & 0xFFF0) == kIdAbout || command == kIdAbout) {
        OnAbout();
        return 0;
    }
    return DefaultProc(WM_SYSCOMMAND, command, lParam);
}

LRESULT CMainFrame::OnActivateApp(WPARAM active, LPARAM) {
    windowAlpha_ = active ? kActiveAlpha : kInactiveAlpha;
    DrawSkin();
    return 0;
}

LRESULT CMainFrame::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    if (linkEnabled && hoverLink_) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return DefaultProc(WM_SETCURSOR, wParam, lParam);
}

void CMainFrame::OnTimer(UINT_PTR timer) {
    if (timer == kTimerAnimation) {
        // Cycles through frames 0 to 7; frame 7 wraps to 0.
        animationFrame_ = (animationFrame_ + 1) % 8;
    } else if (timer == kTimerLookup) {
        // The lookup timer fires once: it clears the indicator and kills itself.
        lookupIndicator_ = false;
        KillTimer(kTimerLookup);
    }
    DrawSkin();
}

LRESULT CMainFrame::OnSize(WPARAM type, LPARAM lParam) {
    DefaultProc(WM_SIZE, type, lParam);
    // Only a restore, such as coming back from minimised, needs a repaint.
    if (type == SIZE_RESTORED) {
        DrawSkin();
    }
    return 0;
}

void CMainFrame::OnExitSizeMove() {
    RECT window = {};
    GetWindowRect(Hwnd(), &window);
    // Saved only when StartPosition would accept it. A negative edge is stored as its
    // two's-complement DWORD.
    if (PositionOnScreen(window.left, window.top)) {
        WriteSettingDword(kWinPosX, static_cast<DWORD>(window.left));
        WriteSettingDword(kWinPosY, static_cast<DWORD>(window.top));
    }
}

LRESULT CMainFrame::OnButtonUpdate(WPARAM, LPARAM) {
    hoverPin_ = false;
    DrawSkin();
    return 0;
}

LRESULT CMainFrame::OnDrawItem(WPARAM, LPARAM lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Owner-drawn buttons are looked up by control id. Unknown ids draw nothing, but TRUE is still
    // returned.
    auto found = buttons_.find(static_cast<int>(item->CtlID));
    if (found != buttons_.end()) {
        found->second->DrawItem(*item);
    }
    return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* message) {
    // F1 opens help from the frame and from any of its child windows.
    if (message->message == WM_KEYDOWN && message->wParam == VK_F1 &&
        (message->hwnd == Hwnd() || IsChild(Hwnd(), message->hwnd))) {
        OnHelp();
        return TRUE;
    }
    if (message->message == WM_MOUSEMOVE || message->message == WM_LBUTTONDOWN || message->message == WM_LBUTTONUP) {
        // The tooltip needs these mouse messages to know when to show and hide its tips.
        toolTip_.RelayEvent(message);
    }
    return CUiFrameWnd::PreTranslateMessage(message);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing is written to the player once the user has closed the window, also while its end
    // is still under way (the platform may take seconds to take a window off the screen) or waits
    // for a handler.
    if (message == WM_CLOSE && coordinator_) coordinator_->CloseWrites();
    // A close that comes while a handler of this window runs a modal loop (a dialog its command
    // opened, a message box) would end the coordinator under that handler: the dialogs are asked
    // to close, and the window closes once the handler has returned.
    if (message == WM_CLOSE && handlersRunning_ > 0) {
        closeAfterHandlers_ = true;
        EnumThreadWindows(GetCurrentThreadId(), &CloseShownDialog, 0);
        return 0;
    }
    // A handler's repaints come to one, at its end: a device check's result or a run's end asks
    // for many. One a handler asked for before a nested message (a message box it shows) comes
    // first, so that the window never shows a stale state under a modal loop.
    PaintIfDirty();
    // Nested modal loops re-enter here, raising the count above 1. For example, a command shows a
    // message box (count 1) and WM_CLOSE arrives inside it. The close is deferred and the dialogs
    // are asked to close. When the box returns the count falls to 0, and WM_CLOSE is posted again
    // to run normally.
    ++handlersRunning_;
    const LRESULT result = HandleMessage(message, wParam, lParam);
    --handlersRunning_;
    PaintIfDirty();
    if (handlersRunning_ == 0 && closeAfterHandlers_) {
        closeAfterHandlers_ = false;
        PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
    }
    return result;
}

void CMainFrame::PaintIfDirty() {
    if (!skinDirty_) return;
    // The flag is cleared first, so each request gives one paint.
    skinDirty_ = false;
    PaintSkin();
}

LRESULT CMainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // These messages never reach the message map.
    if ((message >= WM_USER + 1 && message <= WM_USER + 4) || message == WM_POWERBROADCAST) {
        return OnUserMessage(message, wParam, lParam);
    }
    if (message == kRunQueuedMessage) {
        RunQueued();
        return 0;
    }
    if (message == IMainFrameView::kDeviceCheckedMessage) {
        // After OnDestroy no coordinator exists, so these messages are then dropped.
        if (coordinator_) coordinator_->OnDeviceChecked();
        return 0;
    }
    if (message == IMainFrameView::kRunMessage) {
        if (coordinator_) coordinator_->OnRunMessage();
        return 0;
    }
    return CUiFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_USER + 1: {
        // The dialog writes the answer into the settings itself.
        CQBMovieConvertCautionDlg dialog(resourceModule);
        // The result is kept for MovieCautionResult and is also returned to the sender.
        movieCautionResult_ = dialog.DoModal(Hwnd());
        return movieCautionResult_;
    }
    case WM_USER + 2: {
        CPodcastCautionDlg dialog(resourceModule);
        return dialog.DoModal(Hwnd());
    }
    case WM_USER + 3:
        if (UiMessageBox(Hwnd(), LoadText(209), LoadText(139), 0x50044) == IDYES) {
            // Yes turns off the analysis mode, and the listener is told to reread the settings.
            WriteSettingDword(L"AnalysisMode", 0);
            if (listener_) {
                listener_->OnSettingsChanged();
            }
        }
        return 0;
    case WM_USER + 4:
        // wParam carries the text's resource id and lParam the message-box flags. The pressed
        // button's id goes back to the sender.
        return UiMessageBox(Hwnd(), LoadText(static_cast<UINT>(wParam)), LoadText(139), static_cast<UINT>(lParam));
    case WM_POWERBROADCAST:
        // Resuming from suspend starts a new device check. Every power broadcast gets TRUE.
        if (wParam == PBT_APMRESUMESUSPEND && coordinator_) coordinator_->OnDeviceStateChanged(true);
        return TRUE;
    default:
        return 0;
    }
}

std::wstring CMainFrame::IdleStatusText(UINT id) const {
    return HasPlayer() ? LoadText(id) : std::wstring();
}

std::wstring CMainFrame::LoadText(UINT id) const {
    // Text longer than 511 characters is cut. A missing id leaves the zeroed buffer, giving an
    // empty string.
    wchar_t buffer[512] = {};
    LoadStringW(resourceModule, id, buffer, 512);
    return buffer;
}
