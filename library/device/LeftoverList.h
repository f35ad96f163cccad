#pragma once

#include <string>
#include <vector>

// What a replacement could not remove from a player, kept on this computer until the player's next
// connection: a program closed (or ended) before that connection must not leave the partial copies
// on the player for good. One small file per player in the per-user data folder, rewritten whole.
// What is read back is untrusted: a file that is too large, malformed or another player's counts as
// empty, and the controllers check every entry again before they act on it.
class CLeftoverList {
public:
    // One entry: the fields a controller needs to find its leftover again.
    using Entry = std::vector<std::wstring>;

    static constexpr size_t kMaxEntries = 64;
    static constexpr size_t kMaxFieldLength = 512;
    static constexpr unsigned kMaxFileSize = 64 * 1024;

    // `dataFolder` ends in a backslash; every entry has `fieldCount` fields. Lines of lists that
    // earlier versions wrote with fewer fields, but at least `oldestFieldCount`, are read with the
    // missing fields empty.
    CLeftoverList(const std::wstring& dataFolder, size_t fieldCount, size_t oldestFieldCount = 0);

    // The player's entries as last written; empty when there is no file or it cannot be trusted.
    std::vector<Entry> Read(const std::wstring& playerId) const;
    // Replaces the player's entries (no entries: no file). Entries with a field the file cannot
    // carry are left out, and only the first kMaxEntries that fit in kMaxFileSize are kept.
    bool Write(const std::wstring& playerId, const std::vector<Entry>& entries) const;
    // The player's file.
    std::wstring PathFor(const std::wstring& playerId) const;

private:
    bool IsWritable(const Entry& entry) const;

    std::wstring dataFolder_;
    size_t fieldCount_;
    size_t oldestFieldCount_;
};
