#pragma once
// Work done on a thread of its own whenever it is asked for. A request that comes while a run is
// in work asks for one more run after it, however often it comes: requests never pile up threads
// or runs. The stop waits for a run in work at most a bound; a run it gives up on is left to
// CLeftBehindWork and delivers nothing afterwards (Deliver refuses once the worker has stopped).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

class CCoalescedWorker {
public:
    // The run gets the number of the latest request it answers and what the requests it answers
    // asked for (their wishes, or-ed). Its thread has COM initialised in a single-threaded
    // apartment for its whole life.
    using Run = std::function<void(uint32_t answered, uint32_t wishes)>;

    explicit CCoalescedWorker(Run run);
    // A worker not stopped yet is stopped without a bound.
    ~CCoalescedWorker();
    CCoalescedWorker(const CCoalescedWorker&) = delete;
    CCoalescedWorker& operator=(const CCoalescedWorker&) = delete;

    // The number of this request (from 1 up); 0 once the worker has stopped or when its thread
    // cannot start.
    uint32_t Request(uint32_t wishes = 1);
    // Runs `deliver` unless the worker has stopped; a stop waits until it has returned.
    bool Deliver(const std::function<void()>& deliver);
    bool IsStopped() const;
    // No run starts after this. Waits for a run in work at most timeoutMs, answering messages
    // sent to this thread meanwhile; false when the run was left behind. Later calls only tell
    // the first one's answer.
    bool Stop(DWORD timeoutMs);

private:
    struct State;
    static unsigned __stdcall ThreadEntry(void* state);

    std::shared_ptr<State> state_;
};
