#include "app/coordinator/QBRun.h"

#include <process.h>

#include "library/util/LeftBehindWork.h"
#include "library/util/UiThreadWait.h"

CQBRun::CQBRun(std::function<void()> stopStages) : stopStages_(std::move(stopStages)) {}

CQBRun::~CQBRun() {
    StopTelling();
    if (helper_ != nullptr) CloseHandle(helper_);
}

unsigned __stdcall CQBRun::HelperEntry(void* self) {
    static_cast<CQBRun*>(self)->StopUntilCurrent();
    return 0;
}

void CQBRun::StopUntilCurrent() {
    for (;;) {
        const uint32_t stoppedFor = ledger_.Current();
        stopStages_();
        // An End that came meanwhile left its stop to this helper: the stages go round again for
        // it, so they are never opened under a later End that is still closing them.
        CScopedLock lock(helperLock_);
        if (ledger_.Current() == stoppedFor) {
            helperBusy_ = false;
            return;
        }
    }
}

bool CQBRun::End() {
    ledger_.EndRun();
    bool helperRuns = false;
    {
        CScopedLock lock(helperLock_);
        // One helper at a time: one still stopping the stages for an earlier End (given up on
        // then) stops them again for this one.
        helperRuns = helperBusy_;
        if (!helperRuns) {
            if (helper_ != nullptr) CloseHandle(helper_);
            // The stages' items in work may be waiting in SendMessageW for the window's thread,
            // which is this one: the stages are stopped from a helper while this thread answers.
            helper_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CQBRun::HelperEntry, this, 0, nullptr));
            helperBusy_ = helperRuns = helper_ != nullptr;
        }
    }
    if (!helperRuns) {
        stopStages_();
        return true;
    }
    if (WaitPumpingSentMessages(helper_, stopWaitMs_)) return true;
    CLeftBehindWork::Join(helper_);
    return false;
}

CQBRun::EndCheck CQBRun::CheckEnd(CRunLedger::Counts* counts) {
    bool taken = false;
    *counts = ledger_.TakeIfOver(&taken);
    if (!taken) return EndCheck::kRunning;
    if (counts->finished > counts->announced) return EndCheck::kStale;
    return EndCheck::kEnded;
}

void CQBRun::StartTelling(std::function<bool()> tell) {
    CScopedLock lock(askLock_);
    tell_ = std::move(tell);
    if (!asks_.empty()) TellLocked();
}

void CQBRun::StopTelling() {
    HANDLE retry = nullptr;
    {
        CScopedLock lock(askLock_);
        tell_ = nullptr;
        retry = tellRetry_;
        tellRetry_ = nullptr;
    }
    // Waits for a retry under way, which only posts.
    if (retry != nullptr) DeleteTimerQueueTimer(nullptr, retry, INVALID_HANDLE_VALUE);
}

void CQBRun::Ask(AskKind kind, uint32_t run) {
    CScopedLock lock(askLock_);
    asks_.push_back(RunAsk{kind, run});
    TellLocked();
}

std::deque<CQBRun::RunAsk> CQBRun::TakeAsks() {
    CScopedLock lock(askLock_);
    std::deque<RunAsk> taken;
    taken.swap(asks_);
    // Asks made from here on need a message of their own.
    told_ = false;
    return taken;
}

void CQBRun::TellLocked() {
    if (told_ || !tell_) return;
    told_ = tell_();
    if (told_ || tellRetry_ != nullptr) return;
    if (!CreateTimerQueueTimer(&tellRetry_, nullptr, &CQBRun::RetryTell, this, kTellRetryMs, kTellRetryMs,
                               WT_EXECUTEDEFAULT)) {
        // Without the timer the next ask tries again.
        tellRetry_ = nullptr;
    }
}

void CALLBACK CQBRun::RetryTell(void* self, BOOLEAN) {
    CQBRun* run = static_cast<CQBRun*>(self);
    CScopedLock lock(run->askLock_);
    if (!run->asks_.empty()) run->TellLocked();
}
