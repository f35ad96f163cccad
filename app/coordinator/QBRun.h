#pragma once
// The program's run, which the window's thread alone opens and ends: the ledger of its number and
// counts that every stage counts in, the stop of the stages on a helper thread, the one end that
// automation hears of, and what other threads ask of the window's thread for it.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "library/content/RunLedger.h"
#include "library/util/ScopedWin.h"

class CQBRun {
public:
    // What another thread asks of the window's thread, for the run it was made for.
    enum class AskKind {
        // An item of the run finished (written, refused or skipped).
        kItemFinished,
        // Work of the run (a drop being read, a sync scan, a count of a selection's tracks, an
        // iTunes enumeration) settled without anything more for the run.
        kFoundNothing,
        // The player is full: the run ends.
        kPlayerFull,
    };
    struct RunAsk {
        AskKind kind;
        uint32_t run;
    };
    enum class EndCheck {
        // Not everything announced has finished yet.
        kRunning,
        // Everything announced has finished: the counts were taken, the run is over.
        kEnded,
        // Items finished that no run announced: the counts were dropped, no run ended.
        kStale,
    };

    // stopStages empties every queue and ends every stage's item in work; it runs on the helper.
    explicit CQBRun(std::function<void()> stopStages);
    // Only once no helper is left behind (CLeftBehindWork).
    ~CQBRun();
    CQBRun(const CQBRun&) = delete;
    CQBRun& operator=(const CQBRun&) = delete;

    CRunLedger& Ledger() { return ledger_; }

    // Window's thread. A run opens: automation hears of its end once.
    void Open() { endTold_ = false; }
    // Window's thread. Ends the current run, so that whatever its stages give back is dropped
    // wherever it arrives, and stops the stages on a helper thread while this thread answers the
    // messages the stages' items in work send it. A stop that comes while an earlier one's helper
    // still works leaves its stop to that helper, which goes round again for it. True when the
    // stages stopped within the wait; otherwise the helper finishes alone, in the record of work
    // left behind.
    bool End();
    // How long End waits for the stages to stop before it leaves the rest to its helper.
    void SetStopWait(DWORD waitMs) { stopWaitMs_ = waitMs; }

    // Window's thread. Whether the run is over: no work of it is left open and everything it
    // announced has finished; the counts it read.
    EndCheck CheckEnd(CRunLedger::Counts* counts);
    // Window's thread. True the first time an end of the current run is told to automation.
    bool TellEnd() { return !endTold_.exchange(true); }
    // Window's thread. Whether an end of the current run was told already.
    bool EndTold() const { return endTold_; }

    // Window's thread: how it is told that asks wait (true when the message went). Asks made
    // before are told at once; once telling has stopped, none is.
    void StartTelling(std::function<bool()> tell);
    // Window's thread, at the exit: nothing is told any more, and no retry is left running.
    void StopTelling();
    // Any thread. Queues the ask and tells the window's thread, unless a message is on its way
    // already. A message that cannot be posted (a full queue) is tried again every
    // kTellRetryMs from a timer of the system's pool until one goes: no ask waits unseen.
    void Ask(AskKind kind, uint32_t run);
    // Window's thread. The asks made since the last take, in the order they were made.
    std::deque<RunAsk> TakeAsks();
    static constexpr DWORD kTellRetryMs = 50;

private:
    static unsigned __stdcall HelperEntry(void* self);
    static void CALLBACK RetryTell(void* self, BOOLEAN);
    void StopUntilCurrent();
    // Under askLock_.
    void TellLocked();

    CRunLedger ledger_;
    std::function<void()> stopStages_;
    // No run before the first opens.
    std::atomic<bool> endTold_{true};
    CCriticalSection askLock_;
    std::deque<RunAsk> asks_;
    std::function<bool()> tell_;
    // A message to the window's thread is on its way: it takes every ask queued before it does.
    bool told_ = false;
    // Runs from the first message that could not be posted until telling stops.
    HANDLE tellRetry_ = nullptr;
    // The helper's thread; busy until it has stopped the stages for the last End.
    HANDLE helper_ = nullptr;
    bool helperBusy_ = false;
    CCriticalSection helperLock_;
    // Every stage's reset honours a time-out of its own; this only catches one that does not.
    DWORD stopWaitMs_ = 10000;
};
