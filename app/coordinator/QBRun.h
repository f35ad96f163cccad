#pragma once
// The program's run, which the window's thread alone opens and ends: the ledger of its number and
// counts that every stage counts in, the stop of the stages on a helper thread, the one end that
// automation hears of, and what other threads ask of the window's thread for it.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "library/content/RunLedger.h"
#include "library/util/ScopedWin.h"

class CQBRun {
public:
    // What other threads ask of the window's thread; asks made before it looks are taken together.
    enum Ask : uint32_t {
        // The player is full: the run ends.
        kAskDiskFull = 1,
        // A scan or a count found nothing: automation hears of the end of a run that announced
        // nothing, and the window goes back to idle, unless new work has come meanwhile.
        kAskEmptyEnd = 2,
        // A drop yielded nothing: the window goes back to idle unless new work has come meanwhile.
        kAskIdle = 4,
        // An item of the run finished: the run ends once everything it announced has.
        kAskEndCheck = 8,
        // As kAskEndCheck, and a run that announced nothing ends too.
        kAskEndCheckEmpty = 16,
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

    // Window's thread. Whether everything the run announced has finished; the counts it read.
    EndCheck CheckEnd(bool itemFinished, CRunLedger::Counts* counts);
    // Window's thread. True the first time an end of the current run is told to automation.
    bool TellEnd() { return !endTold_.exchange(true); }
    // Window's thread. Whether an end of the current run was told already.
    bool EndTold() const { return endTold_; }

    // Any thread. Adds the asks; true when none was waiting, so the window's thread must be told.
    bool Ask(uint32_t asks);
    // Window's thread. The asks made since the last take.
    uint32_t TakeAsks() { return asks_.exchange(0); }

private:
    static unsigned __stdcall HelperEntry(void* self);
    void StopUntilCurrent();

    CRunLedger ledger_;
    std::function<void()> stopStages_;
    // No run before the first opens.
    std::atomic<bool> endTold_{true};
    std::atomic<uint32_t> asks_{0};
    // The helper's thread; busy until it has stopped the stages for the last End.
    HANDLE helper_ = nullptr;
    bool helperBusy_ = false;
    CCriticalSection helperLock_;
    // Every stage's reset honours a time-out of its own; this only catches one that does not.
    DWORD stopWaitMs_ = 10000;
};
