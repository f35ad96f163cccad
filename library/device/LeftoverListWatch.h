#pragma once

#include <windows.h>

#include <string>

#include "library/util/ScopedWin.h"

// Tells, without a look at the disk, whether a player's list of leftovers may have changed since a
// look at it: every change a program of the logon makes to the list counts up a number kept in
// memory that the programs share, named after the list. Read before a look, an unchanged count
// says the list is still as that look found it. The count lives as long as a watch of it is open,
// which is as long as anyone relies on it.
class CLeftoverListWatch {
public:
    explicit CLeftoverListWatch(const std::wstring& name);
    ~CLeftoverListWatch();
    CLeftoverListWatch(const CLeftoverListWatch&) = delete;
    CLeftoverListWatch& operator=(const CLeftoverListWatch&) = delete;

    // False when the shared count could not be opened: nothing may then be taken as unchanged.
    bool IsValid() const { return count_ != nullptr; }
    LONG Count() const;
    void CountChange();

private:
    CScopedHandle mapping_;
    volatile LONG* count_ = nullptr;
};
