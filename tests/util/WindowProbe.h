#pragma once
// Proof that a window's thread answers while it waits: a thread of its own sends the window
// WM_NULL again and again and keeps the round trips.

#include <windows.h>

#include <atomic>

class CWindowProbe {
public:
    // A round trip that has not come back within limitMs counts as unanswered.
    CWindowProbe(HWND window, UINT limitMs);
    ~CWindowProbe();
    CWindowProbe(const CWindowProbe&) = delete;
    CWindowProbe& operator=(const CWindowProbe&) = delete;

    // Ends the probing; the counts hold from then on.
    void Stop();
    int Answered() const { return answered_; }
    int Unanswered() const { return unanswered_; }
    ULONGLONG LongestMs() const { return longest_; }

private:
    static DWORD WINAPI Entry(void* self);
    void Run();

    HWND window_;
    UINT limitMs_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> unanswered_{0};
    std::atomic<ULONGLONG> longest_{0};
};

// A message-only window of the calling thread, for a probe to send to; destroyed with the object.
class CProbedWindow {
public:
    CProbedWindow();
    ~CProbedWindow();
    CProbedWindow(const CProbedWindow&) = delete;
    CProbedWindow& operator=(const CProbedWindow&) = delete;
    HWND Handle() const { return window_; }

private:
    HWND window_;
};
