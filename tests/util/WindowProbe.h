#pragma once
// Proof that a window's thread answers while it works: a thread of its own sends the window
// WM_NULL again and again and keeps the round trips.

#include <windows.h>

#include <atomic>
#include <functional>

// What a piece of work on a window's thread did to the window: how long it took, and the probe's
// round trips meanwhile (one that has not come back within the limit counts as unanswered).
struct ProbedRun {
    ULONGLONG tookMs = 0;
    int answered = 0;
    int unanswered = 0;
    ULONGLONG longestMs = 0;
};

// Sends the window WM_NULL from a thread of its own, from construction until Stop, each round
// trip given limitMs. A window that is gone answers nothing and is not counted as unanswered, so
// a probe may outlive the window it watches.
class CWindowProbe {
public:
    CWindowProbe(HWND window, UINT limitMs);
    ~CWindowProbe();
    CWindowProbe(const CWindowProbe&) = delete;
    CWindowProbe& operator=(const CWindowProbe&) = delete;

    void Stop();
    int Unanswered() const { return unanswered_; }
    // The round trips so far (`tookMs` is left alone).
    void Report(ProbedRun* run) const;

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

// Runs the work on this thread, which owns the window, while a probe sends the window WM_NULL;
// this thread then answers its messages a little longer before the probe stops.
ProbedRun RunProbed(HWND window, UINT limitMs, const std::function<void()>& work);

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
