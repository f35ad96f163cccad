#pragma once
// The waits of the firmware update add up to about ten minutes; tests pass a faster clock.

#include <windows.h>

class IUpdateClock {
public:
    virtual ~IUpdateClock() = default;
    virtual void Sleep(DWORD milliseconds) = 0;
    // Waits like Sleep unless `stop` is signalled first; false when it was. A clock that cannot
    // wait on the handle looks at it before and after its sleep.
    virtual bool SleepUnless(DWORD milliseconds, HANDLE stop) {
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return false;
        Sleep(milliseconds);
        return WaitForSingleObject(stop, 0) != WAIT_OBJECT_0;
    }
};

class CSystemClock : public IUpdateClock {
public:
    void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
    bool SleepUnless(DWORD milliseconds, HANDLE stop) override {
        return WaitForSingleObject(stop, milliseconds) == WAIT_TIMEOUT;
    }
};
