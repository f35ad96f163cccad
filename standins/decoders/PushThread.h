#pragma once
// The thread a stand-in pushes its samples from: the pushing loop polls StopRequested between
// samples, and Stop waits until the loop has returned.

#include <windows.h>

class CPushThread {
public:
    CPushThread() = default;
    CPushThread(const CPushThread&) = delete;
    CPushThread& operator=(const CPushThread&) = delete;
    ~CPushThread() { Stop(); }

    bool IsRunning() const { return thread_ != nullptr; }
    // Runs loop(context) on a new thread; E_OUTOFMEMORY when none can be made.
    HRESULT Start(void (*loop)(void* context), void* context);
    void Stop();
    bool StopRequested() const { return stopRequested_; }

private:
    static unsigned __stdcall Entry(void* self);

    void (*loop_)(void* context) = nullptr;
    void* context_ = nullptr;
    HANDLE thread_ = nullptr;
    volatile bool stopRequested_ = false;
};
