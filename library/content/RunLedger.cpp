/*
 * Every method holds the one lock, so the run number and the counts change together. Each counting
 * call drops its count, and returns false, for a run that has ended.
 */
#include "library/content/RunLedger.h"

uint32_t CRunLedger::EndRun() {
    CScopedLock lock(lock_);
    // The counts are zeroed before the number moves on, and the old number is returned.
    counts_ = Counts();
    return current_++;
}

bool CRunLedger::Announce(uint32_t run, int32_t count) {
    CScopedLock lock(lock_);
    if (HasEnded(run)) return false;
    counts_.announced += count;
    return true;
}

bool CRunLedger::Finish(uint32_t run) {
    CScopedLock lock(lock_);
    if (HasEnded(run)) return false;
    ++counts_.finished;
    return true;
}

bool CRunLedger::Open(uint32_t run) {
    CScopedLock lock(lock_);
    if (HasEnded(run)) return false;
    ++counts_.inWork;
    return true;
}

bool CRunLedger::Settle(uint32_t run, int32_t count) {
    CScopedLock lock(lock_);
    if (HasEnded(run)) return false;
    counts_.announced += count;
    // The in-work count never drops below zero, even for a Settle that had no Open.
    if (counts_.inWork > 0) --counts_.inWork;
    return true;
}

CRunLedger::Counts CRunLedger::Read() const {
    CScopedLock lock(lock_);
    return counts_;
}

CRunLedger::Counts CRunLedger::TakeIfOver(bool* taken) {
    CScopedLock lock(lock_);
    const Counts counts = counts_;
    *taken = counts.inWork == 0 &&
             (counts.finished == counts.announced || (counts.announced == 0 && counts.finished > 0));
    if (*taken) counts_ = Counts();
    return counts;
}
