/*
 * Keeps the most recently constructed application in a file-wide pointer and drives its life. Main
 * runs InitInstance, the message loop, ExitInstance and OLE's shut-down, in that order.
 */
#include "platform/ui/UiApp.h"

#include "platform/ui/UiCommandLineInfo.h"
#include "platform/ui/UiWnd.h"

namespace {
CUiApp* g_currentApp = nullptr;
}

CUiApp::CUiApp() { g_currentApp = this; }

CUiApp::~CUiApp() {
    // Cleared only while this object is still current, so destroying an older application leaves a
    // newer one current.
    if (g_currentApp == this) g_currentApp = nullptr;
}

CUiApp* CUiApp::Current() { return g_currentApp; }

BOOL CUiApp::InitInstance() { return TRUE; }

int CUiApp::ExitInstance() { return exitCode_; }

int CUiApp::Run() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 on failure.
        if (got == 0) {
            exitCode_ = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            exitCode_ = -1;
            break;
        }
        if (PreTranslateMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return exitCode_;
}

BOOL CUiApp::PreTranslateMessage(MSG* message) {
    // Walks from the target window up through its parents. The first window that handles the
    // message keeps it from being translated and dispatched.
    for (HWND hwnd = message->hwnd; hwnd != nullptr; hwnd = GetParent(hwnd)) {
        CUiWnd* window = CUiWnd::FromHandle(hwnd);
        if (window != nullptr && window->PreTranslateMessage(message)) return TRUE;
    }
    return FALSE;
}

int CUiApp::Main(HINSTANCE instance) {
    instance_ = instance;
    exitCode_ = 0;
    if (InitInstance()) {
        Run();
    } else if (mainWnd_ != nullptr) {
        mainWnd_->DestroyWindow();
        mainWnd_ = nullptr;
    }
    const int exitCode = ExitInstance();
    ole_.Uninitialize();
    if (endProcessAfterExit_) ExitProcess(static_cast<UINT>(exitCode));
    return exitCode;
}

void CUiApp::ParseCommandLine(CUiCommandLineInfo& info) const { info.ParseCommandLine(GetCommandLineW()); }

bool CUiApp::InitOle() { return ole_.Initialize(); }
