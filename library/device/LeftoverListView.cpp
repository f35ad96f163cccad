/*
 * Keeps one program's standing view of a player's leftover list so that a change can skip reading
 * the file. Update takes the list's mutex, compares the shared change count and the file's stamp
 * with what it recorded after its last change, and passes the remembered entries to
 * CLeftoverList::ChangeLocked only when both still match. LearnEmptyAt and IsEmptyAt let a caller
 * record and test an empty list by count alone. lock_ guards the remembered state between threads;
 * the mutex orders changes between programs.
 */
#include "library/device/LeftoverListView.h"

CLeftoverListView::CLeftoverListView(const CLeftoverList& list, const std::wstring& playerId)
    : list_(list),
      playerId_(playerId),
      mutex_(CreateMutexW(nullptr, FALSE, list.LockNameFor(playerId).c_str())),
      watch_(list.WatchNameFor(playerId)) {}

bool CLeftoverListView::Count(LONG* count) const {
    if (!watch_.IsValid()) return false;
    *count = watch_.Count();
    return true;
}

bool CLeftoverListView::IsEmptyAt(LONG count) {
    CScopedLock lock(lock_);
    // Unlike Update, this test leaves the file stamp out: the count alone decides.
    return known_ && entries_.empty() && changes_ == count;
}

void CLeftoverListView::LearnEmptyAt(LONG count) {
    CScopedLock lock(lock_);
    known_ = true;
    changes_ = count;
    // A default Stamp has exists false, which is what StampNow reports for a missing file, so a
    // later Update still matches while the file stays absent.
    stamp_ = Stamp();
    entries_.clear();
}

bool CLeftoverListView::Update(const std::vector<Entry>& added, const std::vector<Entry>& removed) {
    if (!mutex_.IsValid() || !CLeftoverList::TakeLock(mutex_.Get())) return false;
    // Every program changes the list only while it holds the mutex, and counts the change.
    LONG count = 0;
    Stamp stamp;
    // Both the count and the stamp are read while the mutex is held, so no other program's change
    // can fall between this read and the change below.
    bool unchanged = Count(&count) && StampNow(&stamp);
    std::vector<Entry> known;
    {
        CScopedLock lock(lock_);
        unchanged = unchanged && known_ && changes_ == count && stamp_ == stamp;
        if (unchanged) known = entries_;
    }
    std::vector<Entry> after;
    // ChangeLocked counts its own write through watch_, so the count read next already includes
    // it.
    const bool changed = list_.ChangeLocked(playerId_, added, removed, unchanged ? &known : nullptr, watch_, &after);
    {
        CScopedLock lock(lock_);
        // On failure, or when the count or stamp cannot be read, nothing is remembered and the
        // next Update reads the file.
        known_ = changed && Count(&changes_) && StampNow(&stamp_);
        if (known_) entries_ = std::move(after);
    }
    ReleaseMutex(mutex_.Get());
    return changed;
}

bool CLeftoverListView::StampNow(Stamp* stamp) const {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(list_.PathFor(playerId_).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        *stamp = Stamp();
        // A missing file or folder is a known state and yields the empty stamp; any other error
        // leaves the file unknown.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    stamp->exists = true;
    stamp->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Last write time as one 64-bit FILETIME value, compared whole.
    stamp->written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
    return true;
}
