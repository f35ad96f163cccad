#pragma once

#include <atomic>
#include <cstdint>

#include "library/util/ScopedWin.h"

// The runs of one content chain: the number of the current run and its counts: the items
// announced to it, the items of it that have finished, and the work opened for it that has not yet
// said what it announces (a drop being read, a sync scan, a count of a selection's tracks). Each
// record carries the number of the run it was announced to; ending a run moves the number on, and
// from then on every stage drops the run's records before it acts on them, and every count made
// for it is dropped here. Work a bounded wait gave up on may come back long after the end: what it
// yields then reaches neither the player, nor the counts, nor the run after.
//
// The number and the counts change together under one lock, so that an end never zeroes a count
// made for the run after it, and a count for a run that has ended never lands in the next one.
class CRunLedger {
public:
    struct Counts {
        int32_t announced = 0;
        int32_t finished = 0;
        int32_t inWork = 0;
    };

    CRunLedger() = default;
    CRunLedger(const CRunLedger&) = delete;
    CRunLedger& operator=(const CRunLedger&) = delete;

    // The run a record announced now belongs to.
    uint32_t Current() const { return current_; }
    bool HasEnded(uint32_t run) const { return run != current_; }
    // Ends the current run; returns the number of the run that ended. The next run counts from 0.
    uint32_t EndRun();

    // Each true when counted: false for a run that has ended.
    bool Announce(uint32_t run, int32_t count);
    bool Finish(uint32_t run);
    // Work of the run begins: the run is not over before the work settles.
    bool Open(uint32_t run);
    // The work opened for the run announces `count` items (perhaps none) and is no longer in work.
    bool Settle(uint32_t run, int32_t count);

    Counts Read() const;
    // The counts of the current run, zeroed when no work of it is left open and everything it
    // announced has finished, or items finished that no run announced (a stale count): the same
    // run number then counts what is announced to it later from 0. `taken` tells whether they were
    // zeroed.
    Counts TakeIfOver(bool* taken);

private:
    // Starts at 1: a record nobody stamped (0) belongs to no run.
    std::atomic<uint32_t> current_{1};
    Counts counts_;
    mutable CCriticalSection lock_;
};
