#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CLeftoverListWatch;

// What a replacement could not remove from a player, kept on this computer until the player's next
// connection: a program closed (or ended) before that connection must not leave the partial copies
// on the player for good. One small file per player in the per-user data folder, replaced whole.
// Quillbay and the setup wizard may write to one player at once: each change is made under a
// named mutex per list, so that neither writes back a list without the other's entries.
// What is read back is untrusted: a file that is too large, malformed or another player's counts as
// empty, and the controllers check every entry again before they act on it.
class CLeftoverList {
public:
    // One entry: the fields a controller needs to find its leftover again.
    using Entry = std::vector<std::wstring>;

    static constexpr size_t kMaxEntries = 64;
    static constexpr size_t kMaxFieldLength = 512;
    static constexpr unsigned kMaxFileSize = 64 * 1024;
    // How long a change waits for another process's change to the same list: that takes a read
    // and a write of a small file, so a longer hold means the other process is stuck.
    static constexpr DWORD kLockWaitMs = 3000;

    // `dataFolder` ends in a backslash; every entry has `fieldCount` fields. Lines of lists that
    // earlier versions wrote with fewer fields, but at least `oldestFieldCount`, are read with the
    // missing fields empty.
    CLeftoverList(const std::wstring& dataFolder, size_t fieldCount, size_t oldestFieldCount = 0);

    // The player's entries as last written; empty when there is no file or it cannot be trusted.
    std::vector<Entry> Read(const std::wstring& playerId) const;
    // Replaces the player's entries (no entries: no file). False, with the file as it was, when the
    // file cannot carry them all: more than kMaxEntries, more than kMaxFileSize, or a field it
    // cannot hold.
    bool Write(const std::wstring& playerId, const std::vector<Entry>& entries) const;
    // Takes the `removed` entries out of the player's list as it is now and adds the `added` ones
    // it lacks, keeping every other entry, whoever wrote it; a file that cannot be trusted goes.
    // False when the list stays as it was: another process held it beyond kLockWaitMs, the list
    // would be too full to carry every entry, or it could not be written.
    bool Update(const std::wstring& playerId, const std::vector<Entry>& added, const std::vector<Entry>& removed) const;
    // Update's change for a caller that holds the list's mutex (TakeLock) and its count of changes
    // open: `known` (when given) is what the list holds now, so that it need not be read, and
    // `after` learns what the list holds once the change is done.
    bool ChangeLocked(const std::wstring& playerId, const std::vector<Entry>& added, const std::vector<Entry>& removed,
                      const std::vector<Entry>* known, CLeftoverListWatch& watch, std::vector<Entry>* after) const;
    // Waits at most kLockWaitMs for a list's mutex (named by LockNameFor); true when it is then
    // held. A holder that ended without letting go of it left the list whole, since the file is
    // only ever replaced in one step or made with one write: the mutex is then taken all the same.
    static bool TakeLock(HANDLE mutex);
    // The player's file.
    std::wstring PathFor(const std::wstring& playerId) const;
    // The name of the mutex that guards changes to the player's list.
    std::wstring LockNameFor(const std::wstring& playerId) const;
    // The name of the count of changes to the player's list (CLeftoverListWatch), which every
    // change made here counts up.
    std::wstring WatchNameFor(const std::wstring& playerId) const;
    // Sixteen hex digits that name a text where the text itself may not stand (a file or mutex name).
    static std::wstring HashText(const std::wstring& text);

private:
    bool IsWritable(const Entry& entry) const;
    // `missing`: the player has no file now, and one that holds the entries is made in place.
    bool WriteUnlocked(const std::wstring& playerId, const std::vector<Entry>& entries, bool missing) const;
    // WriteUnlocked, counted as a change whatever its outcome: a watcher then looks again.
    bool WriteAndCount(const std::wstring& playerId, const std::vector<Entry>& entries, bool missing,
                       CLeftoverListWatch& watch) const;

    std::wstring dataFolder_;
    size_t fieldCount_;
    size_t oldestFieldCount_;
};
