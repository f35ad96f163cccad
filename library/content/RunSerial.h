#pragma once

#include <atomic>
#include <cstdint>

// Numbers the runs of one content chain. Each record carries the number of the run it was
// announced to; a cancel ends that run, and from then on every stage drops the run's records
// before it acts on them. Work a bounded wait gave up on may come back long after the cancel:
// what it yields then reaches neither the player, nor the counters, nor the run after.
class CRunSerial {
public:
    CRunSerial() = default;
    CRunSerial(const CRunSerial&) = delete;
    CRunSerial& operator=(const CRunSerial&) = delete;

    // The run a record announced now belongs to.
    uint32_t Current() const { return current_; }
    // Ends the current run; returns the number of the run that ended.
    uint32_t EndRun() { return current_++; }
    bool HasEnded(uint32_t run) const { return run != current_; }

private:
    // Starts at 1: a record nobody stamped (0) belongs to no run.
    std::atomic<uint32_t> current_{1};
};
