#include "tests/util/WindowProbe.h"

#include "library/util/UiThreadWait.h"

CWindowProbe::CWindowProbe(HWND window, UINT limitMs) : window_(window), limitMs_(limitMs) {
    thread_ = CreateThread(nullptr, 0, &CWindowProbe::Entry, this, 0, nullptr);
}

CWindowProbe::~CWindowProbe() { Stop(); }

void CWindowProbe::Stop() {
    if (thread_ == nullptr) return;
    stop_ = true;
    // The probe's last round trip ends within its limit; one sent to a window of this thread is
    // answered here (not counted unanswered because the thread stopped answering to wait for it).
    WaitPumpingSentMessages(thread_);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void CWindowProbe::Report(ProbedRun* run) const {
    run->answered = answered_;
    run->unanswered = unanswered_;
    run->longestMs = longest_;
}

DWORD WINAPI CWindowProbe::Entry(void* self) {
    static_cast<CWindowProbe*>(self)->Run();
    return 0;
}

void CWindowProbe::Run() {
    while (!stop_) {
        const ULONGLONG start = GetTickCount64();
        DWORD_PTR result = 0;
        SetLastError(0);
        if (SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, limitMs_, &result)) {
            ++answered_;
        } else if (GetLastError() == ERROR_TIMEOUT || IsWindow(window_)) {
            ++unanswered_;
        }
        const ULONGLONG took = GetTickCount64() - start;
        if (took > longest_) longest_ = took;
        Sleep(50);
    }
}

ProbedRun RunProbed(HWND window, UINT limitMs, const std::function<void()>& work) {
    ProbedRun run;
    CWindowProbe probe(window, limitMs);
    const ULONGLONG start = GetTickCount64();
    work();
    run.tookMs = GetTickCount64() - start;
    // A round trip sent while the work ended still gets its answer.
    const ULONGLONG pumpUntil = GetTickCount64() + 300;
    while (GetTickCount64() < pumpUntil) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    probe.Stop();
    probe.Report(&run);
    return run;
}

CProbedWindow::CProbedWindow()
    : window_(CreateWindowExW(0, L"STATIC", L"probed", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}

CProbedWindow::~CProbedWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}
