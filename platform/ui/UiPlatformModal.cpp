#include "platform/ui/UiPlatformModal.h"

#include <commctrl.h>

#include <cwchar>

namespace {

const UINT_PTR kSubclassId = 1;
const wchar_t kDialogClass[] = L"#32770";

// The hook of the outermost RunPlatformModal of this thread; nested calls share it.
thread_local HHOOK t_creationHook = nullptr;

bool EndsADialog(UINT message, WPARAM wParam) {
    return message == WM_CLOSE || (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED);
}

LRESULT CALLBACK DeferEndsSentFromOtherThreads(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR) {
    if (EndsADialog(message, wParam) && InSendMessageEx(nullptr) != ISMEX_NOSEND) {
        PostMessageW(hwnd, message, wParam, lParam);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, DeferEndsSentFromOtherThreads, kSubclassId);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WatchDialogCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const HWND created = reinterpret_cast<HWND>(wParam);
        wchar_t className[8] = {};
        if (GetClassNameW(created, className, 8) > 0 && wcscmp(className, kDialogClass) == 0) {
            SetWindowSubclass(created, DeferEndsSentFromOtherThreads, kSubclassId, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall) {
    HHOOK hook = nullptr;
    if (t_creationHook == nullptr) {
        hook = SetWindowsHookExW(WH_CBT, WatchDialogCreation, nullptr, GetCurrentThreadId());
        t_creationHook = hook;
    }
    const INT_PTR result = modalCall();
    if (hook != nullptr) {
        UnhookWindowsHookEx(hook);
        t_creationHook = nullptr;
    }
    return result;
}

int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    return static_cast<int>(
        RunPlatformModal([&] { return static_cast<INT_PTR>(MessageBoxW(owner, text.c_str(), caption.c_str(), flags)); }));
}
