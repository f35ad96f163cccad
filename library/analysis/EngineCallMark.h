#pragma once
// Marks a call into the engine as under way, from its start until it returns, in a tick count that
// others read to tell a call the engine holds from one that is merely under way.

#include <windows.h>

#include <atomic>

class CEngineCallMark {
public:
    explicit CEngineCallMark(std::atomic<DWORD>& since) : since_(since) {
        // 0 means no call, so the mark is odd; and it is never later than now, or an age read
        // within the same millisecond would wrap round to weeks.
        since_ = (GetTickCount() - 1) | 1;
    }
    ~CEngineCallMark() { since_ = 0; }
    CEngineCallMark(const CEngineCallMark&) = delete;
    CEngineCallMark& operator=(const CEngineCallMark&) = delete;

    // True while a call marked in `since` has been under way for longer than `ms`.
    static bool IsOlderThan(const std::atomic<DWORD>& since, DWORD ms) {
        const DWORD began = since;
        return began != 0 && GetTickCount() - began > ms;
    }

private:
    std::atomic<DWORD>& since_;
};
