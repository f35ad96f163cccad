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
    for (auto work = record.ended.begin(); work != record.ended.end();) {
        if (WaitForSingleObject(*work, 0) != WAIT_OBJECT_0) return true;
        CloseHandle(*work);
        work = record.ended.erase(work);
    }
    return record.counted > 0;
}
