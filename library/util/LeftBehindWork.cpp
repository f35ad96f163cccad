#include "library/util/LeftBehindWork.h"

#include <mutex>
#include <vector>

namespace {

struct Record {
    std::mutex lock;
    // Handles of work that says by itself when it has returned.
    std::vector<HANDLE> ended;
    // Work that leaves through Leave.
    long counted = 0;
};

Record& TheRecord() {
    static Record record;
    return record;
}

// Lets go of the work that has returned, so that the record holds handles only of work still
// under way, however many stops a long-running program makes. The caller holds the lock.
void DropEnded(Record& record) {
    for (auto work = record.ended.begin(); work != record.ended.end();) {
        if (WaitForSingleObject(*work, 0) == WAIT_OBJECT_0) {
            CloseHandle(*work);
            work = record.ended.erase(work);
        } else {
            ++work;
        }
    }
}

}  // namespace

void CLeftBehindWork::Join(HANDLE ended) {
    HANDLE own = nullptr;
    if (ended == nullptr ||
        !DuplicateHandle(GetCurrentProcess(), ended, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0)) {
        // Without a handle to watch, the work stays in the record for good: the exit must not
        // free what it may still reach.
        Join();
        return;
    }
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    DropEnded(record);
    record.ended.push_back(own);
}

void CLeftBehindWork::Join() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    ++record.counted;
}

void CLeftBehindWork::Leave() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    if (record.counted > 0) --record.counted;
}

bool CLeftBehindWork::IsAnyLeft() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    DropEnded(record);
    return !record.ended.empty() || record.counted > 0;
}
