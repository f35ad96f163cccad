#include "platform/ui/UiPlatformModal.h"

#include <commctrl.h>

#include <cwchar>

namespace {

const UINT_PTR kSubclassId = 1;
const wchar_t kDialogClass[] = L"#32770";
const wchar_t kEndedProperty[] = L"QbPlatformModalEnded";

// The hooks of the outermost RunPlatformModal of this thread (nested calls share them), and how
// many of its dialogs have ended and still exist.
struct ThreadHooks {
    HHOOK creation;
    HHOOK taking;
    int endedDialogs;
};
thread_local ThreadHooks t_hooks = {nullptr, nullptr, 0};

// A modal dialog hides as it ends, on the platform as in our own loop; nothing else hides a top
// level dialog of a message box or the folder browser.
LRESULT CALLBACK WatchDialogEnd(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_WINDOWPOSCHANGED && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) != 0 &&
        GetPropW(hwnd, kEndedProperty) == nullptr) {
        SetPropW(hwnd, kEndedProperty, hwnd);
        ++t_hooks.endedDialogs;
    }
    if (message == WM_NCDESTROY) {
        if (RemovePropW(hwnd, kEndedProperty) != nullptr) --t_hooks.endedDialogs;
        RemoveWindowSubclass(hwnd, WatchDialogEnd, kSubclassId);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WatchDialogCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const HWND created = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* creation = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        wchar_t className[8] = {};
        if ((creation->style & WS_CHILD) == 0 && GetClassNameW(created, className, 8) > 0 &&
            wcscmp(className, kDialogClass) == 0) {
            SetWindowSubclass(created, WatchDialogEnd, kSubclassId, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sees each message the thread takes off its queue before the loop that asked for it does.
LRESULT CALLBACK HandOnAfterAnEnd(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE && t_hooks.endedDialogs > 0) {
        MSG* taken = reinterpret_cast<MSG*>(lParam);
        if (taken->message != WM_NULL && taken->message != WM_QUIT) {
            const BOOL postedAgain = taken->hwnd != nullptr
                                         ? PostMessageW(taken->hwnd, taken->message, taken->wParam, taken->lParam)
                                         : PostThreadMessageW(GetCurrentThreadId(), taken->message, taken->wParam,
                                                              taken->lParam);
            if (postedAgain) {
                taken->hwnd = nullptr;
                taken->message = WM_NULL;
                taken->wParam = 0;
                taken->lParam = 0;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall) {
    const bool outermost = t_hooks.creation == nullptr;
    if (outermost) {
        t_hooks.creation = SetWindowsHookExW(WH_CBT, WatchDialogCreation, nullptr, GetCurrentThreadId());
        t_hooks.taking = SetWindowsHookExW(WH_GETMESSAGE, HandOnAfterAnEnd, nullptr, GetCurrentThreadId());
    }
    const INT_PTR result = modalCall();
    if (outermost) {
        if (t_hooks.taking != nullptr) UnhookWindowsHookEx(t_hooks.taking);
        if (t_hooks.creation != nullptr) UnhookWindowsHookEx(t_hooks.creation);
        t_hooks = {nullptr, nullptr, 0};
    }
    return result;
}

int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    return static_cast<int>(
        RunPlatformModal([&] { return static_cast<INT_PTR>(MessageBoxW(owner, text.c_str(), caption.c_str(), flags)); }));
}
