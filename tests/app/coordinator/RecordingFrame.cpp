/*
 * Creates a hidden message-only window on the constructing thread and routes what the coordinator
 * sends it. Messages WM_USER+1 to WM_USER+4 are recorded under the lock, and the run and
 * device-checked messages are handed to the coordinator set by SetCoordinator. Calls and messages
 * share that lock and are read back as copies.
 */
#include "tests/app/coordinator/RecordingFrame.h"

#include "app/coordinator/QBCommonManager.h"

namespace {
const wchar_t kClassName[] = L"QbCoordinatorTestFrame";
}  // namespace

CRecordingFrame::CRecordingFrame()
    : stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), runEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    // A message-only window gets its messages only on the creating thread, so a test must pump
    // that thread.
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
    // Set after creation, so messages sent during CreateWindowExW find no frame and go to
    // DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CRecordingFrame::~CRecordingFrame() {
    DestroyWindow(window_);
    CloseHandle(stopEvent_);
    CloseHandle(runEvent_);
}

LRESULT CALLBACK CRecordingFrame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CRecordingFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message >= WM_USER + 1 && message <= WM_USER + 4) {
        CScopedLock lock(self->lock_);
        self->messages_.push_back({message, wParam, lParam});
        return 1;
    }
    // Without a coordinator set, the run and device-checked messages fall through to
    // DefWindowProcW.
    if (self != nullptr && self->coordinator_ != nullptr) {
        if (message == IMainFrameView::kRunMessage) {
            self->coordinator_->OnRunMessage();
            return 0;
        }
        if (message == IMainFrameView::kDeviceCheckedMessage) {
            self->coordinator_->OnDeviceChecked();
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CRecordingFrame::Record(const std::wstring& call) {
    CScopedLock lock(lock_);
    calls_.push_back(call);
}

std::vector<std::wstring> CRecordingFrame::Calls() {
    CScopedLock lock(lock_);
    return calls_;
}

void CRecordingFrame::ClearCalls() {
    CScopedLock lock(lock_);
    calls_.clear();
}

std::vector<CRecordingFrame::Message> CRecordingFrame::Messages() {
    CScopedLock lock(lock_);
    return messages_;
}
