#include "tests/util/WindowProbe.h"

CWindowProbe::CWindowProbe(HWND window, UINT limitMs) : window_(window), limitMs_(limitMs) {
    thread_ = CreateThread(nullptr, 0, &CWindowProbe::Entry, this, 0, nullptr);
}

CWindowProbe::~CWindowProbe() { Stop(); }

void CWindowProbe::Stop() {
    if (thread_ == nullptr) return;
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

DWORD WINAPI CWindowProbe::Entry(void* self) {
    static_cast<CWindowProbe*>(self)->Run();
    return 0;
}

void CWindowProbe::Run() {
    while (!stop_) {
        const ULONGLONG start = GetTickCount64();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, limitMs_, &result)) {
            ++answered_;
        } else {
            ++unanswered_;
        }
        const ULONGLONG took = GetTickCount64() - start;
        if (took > longest_) longest_ = took;
        Sleep(50);
    }
}

CProbedWindow::CProbedWindow()
    : window_(CreateWindowExW(0, L"STATIC", L"probed", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}

CProbedWindow::~CProbedWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}
