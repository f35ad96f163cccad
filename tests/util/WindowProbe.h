#pragma once
// Proof that a window's thread answers while it works: a thread of its own sends the window
// WM_NULL again and again and keeps the round trips.

#include <windows.h>

#include <functional>

// What a piece of work on a window's thread did to the window: how long it took, and the probe's
// round trips meanwhile (one that has not come back within the limit counts as unanswered).
struct ProbedRun {
    ULONGLONG tookMs = 0;
    int answered = 0;
    int unanswered = 0;
    ULONGLONG longestMs = 0;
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
