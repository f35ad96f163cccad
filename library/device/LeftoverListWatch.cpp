/*
 * Keeps the shared change count in a named page-file mapping one LONG wide; a second open of the
 * same name reaches the same memory. Interlocked calls read and raise the count. If the mapping
 * fails, Count returns 0 and CountChange does nothing.
 */
#include "library/device/LeftoverListWatch.h"

CLeftoverListWatch::CLeftoverListWatch(const std::wstring& name)
    : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name.c_str())) {
    if (!mapping_.IsValid()) return;
    // A new mapping of the system's paging file starts zeroed.
    count_ = static_cast<volatile LONG*>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
}

CLeftoverListWatch::~CLeftoverListWatch() {
    if (count_) UnmapViewOfFile(const_cast<LONG*>(count_));
}

LONG CLeftoverListWatch::Count() const {
    // A compare-exchange of 0 with 0 returns the current value without changing it.
    return count_ ? InterlockedCompareExchange(count_, 0, 0) : 0;
}

void CLeftoverListWatch::CountChange() {
    if (count_) InterlockedIncrement(count_);
}
