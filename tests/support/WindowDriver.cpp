/*
 * Finds windows through one enumeration callback, waits on conditions by polling, and clicks
 * buttons. FindThreadWindow and FindProcessWindow fill a FindRequest and hand it to MatchWindow.
 * They differ in two ways: EnumThreadWindows or EnumWindows supplies the windows, and only the
 * process finder sets a process filter. The Wait variants call those finders every 10 ms through
 * WaitUntil until one returns a handle. PumpMessagesUntil runs this thread's message loop before
 * each check, so windows owned by the test thread keep answering while it waits.
 */
#include "tests/support/WindowDriver.h"

namespace {

// Passed to MatchWindow through the LPARAM. found stays null until a window matches, and title
// must outlive the enumeration because only its address is stored.
struct FindRequest {
    const wchar_t* className;
    const std::wstring* title;
    HWND found;
    DWORD processId;  // 0: any process
};

// Returning FALSE stops the enumeration at the first match. found therefore holds the first
// visible window, in enumeration order, whose process, class and exact title all fit.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM context) {
    auto* request = reinterpret_cast<FindRequest*>(context);
    if (!IsWindowVisible(hwnd)) return TRUE;
    if (request->processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner != request->processId) return TRUE;
    }
    if (request->className != nullptr) {
        wchar_t className[256] = {};
        GetClassNameW(hwnd, className, 256);
        if (wcscmp(className, request->className) != 0) return TRUE;
    }
    // The title must match exactly, case included; WindowText reads at most 511 characters.
    if (WindowText(hwnd) != *request->title) return TRUE;
    request->found = hwnd;
    return FALSE;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        // The condition is tested before the clock, so a timeout of 0 still checks it once. The
        // unsigned subtraction stays correct when GetTickCount wraps.
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(10);
    }
}

void PumpThreadMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PumpMessagesUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    return WaitUntil([&] {
        PumpThreadMessages();
        return condition();
    }, timeoutMs);
}

HWND FindThreadWindow(DWORD threadId, const wchar_t* className, const std::wstring& title) {
    FindRequest request{className, &title, nullptr, 0};
    EnumThreadWindows(threadId, MatchWindow, reinterpret_cast<LPARAM>(&request));
    return request.found;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className, const std::wstring& title) {
    FindRequest request{className, &title, nullptr, processId};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&request));
    return request.found;
}

HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, const std::wstring& title, DWORD timeoutMs) {
    HWND found = nullptr;
    // The lambda stores each result in found, which carries the handle out of WaitUntil; on
    // timeout it is still null.
    WaitUntil([&] { return (found = FindProcessWindow(processId, className, title)) != nullptr; }, timeoutMs);
    return found;
}

HWND WaitForThreadWindow(DWORD threadId, const wchar_t* className, const std::wstring& title, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindThreadWindow(threadId, className, title)) != nullptr; }, timeoutMs);
    return found;
}

// PostMessage returns at once; false for a null handle or a failed post.
bool PostClick(HWND button) { return button != nullptr && PostMessageW(button, BM_CLICK, 0, 0) != FALSE; }

void SendClick(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}
