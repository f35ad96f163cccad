#include "platform/ui/UiPlatformModal.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

const wchar_t kDialogClass[] = L"#32770";
const wchar_t kCarrierClass[] = L"QbPlatformModalCarrier";
// The carrier window's one message; its wParam names the held message.
const UINT kCarryMessage = WM_APP;

struct HeldMessage {
    UINT_PTR id;
    MSG message;
};

// One RunPlatformModal call: the top-level dialogs created while it runs and not yet destroyed,
// and the messages taken off the queue while one of them was hidden that no loop has handed on yet.
// It lives on the call's stack, so nothing of it outlasts the call.
struct CallWatch {
    CallWatch* outer;
    std::vector<HWND> dialogs;
    std::vector<HeldMessage> held;
};

// The hooks and the carrier window of the thread's outermost call (nested calls share them), and
// the call running innermost, whose dialogs the loops now running belong to.
struct ThreadWatch {
    HHOOK creation;
    HHOOK taking;
    HWND carrier;
    CallWatch* innermost;
    UINT_PTR lastHeld;
};
thread_local ThreadWatch t_watch = {nullptr, nullptr, nullptr, nullptr, 0};

bool Watches(const CallWatch& call, HWND window) {
    return std::find(call.dialogs.begin(), call.dialogs.end(), window) != call.dialogs.end();
}

// A modal dialog hides as it ends, so a dialog that has ended is hidden until it is gone; a hidden
// one may also still run (hidden with its minimized owner, or by a program).
bool AnyDialogHidden(const CallWatch& call) {
    return std::any_of(call.dialogs.begin(), call.dialogs.end(),
                       [](HWND dialog) { return IsWindow(dialog) && !IsWindowVisible(dialog); });
}

void PostAgain(const MSG& message) {
    if (message.hwnd != nullptr) {
        PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
    } else {
        PostThreadMessageW(GetCurrentThreadId(), message.message, message.wParam, message.lParam);
    }
}

// The loop that was handed a carrier ended without dispatching it: its messages go back to the
// queue, after any posted since.
void PostHeldAgain(CallWatch& call) {
    std::vector<HeldMessage> held;
    held.swap(call.held);
    for (const HeldMessage& entry : held) PostAgain(entry.message);
}

// What the dialog's loop would have done with the message had it been handed it: a message for one
// of the call's dialogs goes to that dialog's keyboard handling first.
void HandOn(const CallWatch& call, MSG message) {
    const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && Watches(call, root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

LRESULT CALLBACK CarrierProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kCarryMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
    for (CallWatch* call = t_watch.innermost; call != nullptr; call = call->outer) {
        const auto entry = std::find_if(call->held.begin(), call->held.end(),
                                        [wParam](const HeldMessage& held) { return held.id == wParam; });
        if (entry == call->held.end()) continue;
        const MSG held = entry->message;
        call->held.erase(entry);
        HandOn(*call, held);
        return 0;
    }
    return 0;
}

HWND CreateCarrier() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CarrierProc), &module);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CarrierProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kCarrierClass;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, kCarrierClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
}

LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
    CallWatch* innermost = t_watch.innermost;
    if (code == HCBT_CREATEWND && innermost != nullptr) {
        const HWND created = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* creation = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        wchar_t className[8] = {};
        if ((creation->style & WS_CHILD) == 0 && GetClassNameW(created, className, 8) > 0 &&
            wcscmp(className, kDialogClass) == 0) {
            innermost->dialogs.push_back(created);
        }
    }
    if (code == HCBT_DESTROYWND) {
        const HWND destroyed = reinterpret_cast<HWND>(wParam);
        for (CallWatch* call = innermost; call != nullptr; call = call->outer) {
            const auto dialog = std::find(call->dialogs.begin(), call->dialogs.end(), destroyed);
            if (dialog == call->dialogs.end()) continue;
            call->dialogs.erase(dialog);
            PostHeldAgain(*call);
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sees each message the thread takes off its queue before the loop that asked for it does. While
// a dialog of the call is hidden, the loop is handed a carrier in the message's place: a loop that
// goes on dispatches the carrier, which hands the message on as the loop would have; a loop that
// has ended drops it, and the dialog's destruction posts the message again.
LRESULT CALLBACK HoldWhileADialogIsHidden(int code, WPARAM wParam, LPARAM lParam) {
    CallWatch* innermost = t_watch.innermost;
    if (code == HC_ACTION && wParam == PM_REMOVE && innermost != nullptr) {
        MSG* taken = reinterpret_cast<MSG*>(lParam);
        if (taken->message != WM_NULL && taken->message != WM_QUIT && taken->hwnd != t_watch.carrier &&
            AnyDialogHidden(*innermost)) {
            const UINT_PTR id = ++t_watch.lastHeld;
            innermost->held.push_back({id, *taken});
            taken->hwnd = t_watch.carrier;
            taken->message = kCarryMessage;
            taken->wParam = id;
            taken->lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opens a call's watch: the thread's hooks and carrier when it is the outermost call. Closing it
// posts again what the call still holds and, for the outermost call, removes them.
class CallScope {
public:
    CallScope() : call_{t_watch.innermost, {}, {}} {
        if (call_.outer == nullptr) {
            t_watch.carrier = CreateCarrier();
            if (t_watch.carrier != nullptr) {
                t_watch.creation = SetWindowsHookExW(WH_CBT, WatchDialogs, nullptr, GetCurrentThreadId());
                t_watch.taking =
                    SetWindowsHookExW(WH_GETMESSAGE, HoldWhileADialogIsHidden, nullptr, GetCurrentThreadId());
            }
        }
        t_watch.innermost = &call_;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope() {
        t_watch.innermost = call_.outer;
        PostHeldAgain(call_);
        if (call_.outer != nullptr) return;
        if (t_watch.taking != nullptr) UnhookWindowsHookEx(t_watch.taking);
        if (t_watch.creation != nullptr) UnhookWindowsHookEx(t_watch.creation);
        if (t_watch.carrier != nullptr) DestroyWindow(t_watch.carrier);
        t_watch = {nullptr, nullptr, nullptr, nullptr, 0};
    }

private:
    CallWatch call_;
};

}  // namespace

INT_PTR RunPlatformModal(const std::function<INT_PTR()>& modalCall) {
    CallScope scope;
    return modalCall();
}

int UiMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    return static_cast<int>(
        RunPlatformModal([&] { return static_cast<INT_PTR>(MessageBoxW(owner, text.c_str(), caption.c_str(), flags)); }));
}
