#include "platform/ui/UiDialog.h"

#include "platform/ui/UiApp.h"

namespace {

HWND OwnerOrMainWindow(HWND parent) {
    if (parent != nullptr) return parent;
    CUiApp* app = CUiApp::Current();
    CUiWnd* main = app != nullptr ? app->MainWnd() : nullptr;
    return main != nullptr ? main->Hwnd() : nullptr;
}

// Messages whose dialog-procedure answer is the result itself, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

}  // namespace

CUiDialog::CUiDialog(UINT templateId, HINSTANCE resourceModule)
    : templateId_(templateId), resourceModule_(resourceModule) {}

HINSTANCE CUiDialog::ResourceModule() const {
    return resourceModule_ != nullptr ? resourceModule_ : GetModuleHandleW(nullptr);
}

INT_PTR CUiDialog::DoModal(HWND parent) {
    // The loop is our own, not the platform's (DialogBoxParamW): Wine's drops the posted message
    // it has just taken when a message sent from another thread ended the dialog while it looked
    // at the queue. On a thread that serves COM such a message can be a client's call, which then
    // never returns.
    HWND owner = OwnerOrMainWindow(parent);
    if (owner != nullptr) owner = GetAncestor(owner, GA_ROOT);
    modal_ = true;
    ended_ = false;
    result_ = 0;
    disabledOwner_ = owner != nullptr && IsWindowEnabled(owner) ? owner : nullptr;
    if (disabledOwner_ != nullptr) EnableWindow(disabledOwner_, FALSE);
    const HWND dialog = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner, StaticDialogProc,
                                           reinterpret_cast<LPARAM>(this));
    if (dialog == nullptr) {
        GiveOwnerBack();
        modal_ = false;
        return -1;
    }
    RunModalLoop(dialog);
    GiveOwnerBack();
    if (IsWindow(dialog)) ::DestroyWindow(dialog);
    modal_ = false;
    return result_;
}

void CUiDialog::RunModalLoop(HWND dialog) {
    // Shown once the queue first runs empty, as the platform shows a modal dialog.
    bool shown = (GetWindowLongW(dialog, GWL_STYLE) & WS_VISIBLE) != 0;
    MSG message;
    while (!ended_ && IsWindow(dialog)) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!shown) {
                ShowWindow(dialog, SW_SHOWNORMAL);
                shown = true;
                continue;
            }
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == -1) return;
            if (got == 0) {
                // The thread's loop is to end too.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
        } else if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // Whatever ended the dialog while the queue was looked at, the message taken goes on.
        if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void CUiDialog::GiveOwnerBack() {
    if (disabledOwner_ == nullptr) return;
    EnableWindow(disabledOwner_, TRUE);
    disabledOwner_ = nullptr;
}

bool CUiDialog::Create(HWND parent) {
    modal_ = false;
    return CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), OwnerOrMainWindow(parent),
                              StaticDialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

void CUiDialog::EndDialog(INT_PTR result) {
    if (Hwnd() == nullptr) return;
    if (!modal_) {
        DestroyWindow();
        return;
    }
    result_ = result;
    ended_ = true;
    // As the platform ends a modal dialog: the owner takes input again before the dialog hides,
    // so that it is the window activated next. The loop is woken to see the end.
    GiveOwnerBack();
    SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    PostMessageW(Hwnd(), WM_NULL, 0, 0);
}

BOOL CUiDialog::UpdateData(BOOL saveAndValidate) {
    if (Hwnd() == nullptr) return FALSE;
    CUiDataExchange exchange(Hwnd(), saveAndValidate != FALSE);
    DoDataExchange(exchange);
    return TRUE;
}

BOOL CUiDialog::PreTranslateMessage(MSG* message) {
    // A modal dialog's own loop does its keyboard navigation.
    if (modal_ || Hwnd() == nullptr) return FALSE;
    return IsDialogMessageW(Hwnd(), message);
}

const CUiMessageMap& CUiDialog::GetMessageMap() const {
    static const CUiMessageMap map(&CUiWnd::GetMessageMap(), {
        UiOnCommand(IDOK, &CUiDialog::OnOKCommand),
        UiOnCommand(IDCANCEL, &CUiDialog::OnCancelCommand),
    });
    return map;
}

BOOL CUiDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CUiDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CUiDialog::OnCancel() { EndDialog(IDCANCEL); }

void CUiDialog::DoDataExchange(CUiDataExchange&) {}

LRESULT CUiDialog::DefaultProc(UINT, WPARAM, LPARAM) {
    defaultReached_ = true;
    return 0;
}

INT_PTR CUiDialog::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        try {
            return OnInitDialog();
        } catch (...) {
            return TRUE;
        }
    }
    HWND hwnd = Hwnd();
    // Handlers may run nested messages (a modal dialog of their own); each keeps its own mark.
    const bool outer = defaultReached_;
    defaultReached_ = false;
    const LRESULT result = Route(message, wParam, lParam);
    const bool unhandled = defaultReached_;
    defaultReached_ = outer;
    if (unhandled) return FALSE;
    if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK CUiDialog::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = static_cast<CUiDialog*>(FromHandle(hwnd));
    if (dialog == nullptr && message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CUiDialog*>(lParam);
        if (dialog != nullptr) dialog->Attach(hwnd);
    }
    if (dialog == nullptr) return FALSE;
    return dialog->HandleDialogMessage(message, wParam, lParam);
}
