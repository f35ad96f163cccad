#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/device/LeftoverList.h"
#include "library/device/LeftoverListWatch.h"
#include "library/util/ScopedWin.h"

// One program's standing view of a player's list of leftovers. A replacement changes the list
// twice (its note before the first rename, the note's removal once settled), and under Wine
// opening the list's mutex and count and reading the file afresh at each change cost a small song
// about as much again as its copy: the view keeps the mutex and the count open and remembers what
// the list held after its last change or look, so that a change reads the list only when it may
// have changed since.
// The list counts as unchanged while its count of changes is the one the view left and its file
// still has the size and time it had then (or is still missing): a list put back by hand counts no
// change, and is read. Any thread.
class CLeftoverListView {
public:
    using Entry = CLeftoverList::Entry;

    CLeftoverListView(const CLeftoverList& list, const std::wstring& playerId);
    CLeftoverListView(const CLeftoverListView&) = delete;
    CLeftoverListView& operator=(const CLeftoverListView&) = delete;

    const std::wstring& PlayerId() const { return playerId_; }
    // The list's count of changes; false when it cannot be read, and nothing is then known.
    bool Count(LONG* count) const;
    // Whether the last look or change found the list empty, and its count is still `count`.
    bool IsEmptyAt(LONG count);
    // A look found no list; `count` was read before it.
    void LearnEmptyAt(LONG count);
    // CLeftoverList::Update, through the mutex and count kept open.
    bool Update(const std::vector<Entry>& added, const std::vector<Entry>& removed);

private:
    struct Stamp {
        bool exists = false;
        uint64_t size = 0;
        uint64_t written = 0;
        bool operator==(const Stamp& other) const {
            return exists == other.exists && size == other.size && written == other.written;
        }
    };
    // The file as it is now (a missing file has a stamp too); false when that cannot be told.
    bool StampNow(Stamp* stamp) const;

    const CLeftoverList list_;
    const std::wstring playerId_;
    CScopedHandle mutex_;
    CLeftoverListWatch watch_;
    CCriticalSection lock_;
    // What the list held at count `changes_`, its file then as `stamp_`; nothing while !known_.
    bool known_ = false;
    LONG changes_ = 0;
    Stamp stamp_;
    std::vector<Entry> entries_;
};
