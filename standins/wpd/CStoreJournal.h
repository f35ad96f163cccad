#pragma once
// The objects a simulated player made itself (uploads and new folders), noted in a file of its
// store, so that a later process attaching the same folder finds them where they were: what was
// put on a player stays on it from one connection to the next. Objects imported from the folder's
// own files need no note. Each change is one appended line; a player that attaches reads the lines
// back and writes them anew under the ids it gave.

#include "platform/wpd/PortableDeviceApi.h"
#include "standins/wpd/ComObject.h"

#include <string>
#include <vector>

namespace standin {

struct JournalEntry {
    enum class Kind { Made, Changed, Deleted };
    Kind kind = Kind::Made;
    std::wstring key;          // the object's id in the process that wrote the line
    bool parentMade = false;   // the parent is a made object (parentKey) or the folder's own (parentPath)
    std::wstring parentKey;
    std::wstring parentPath;   // below the player's folder, "" for the storage
    bool container = false;
    std::wstring dataName;     // the data file's name in the store; empty without data
    ULONGLONG size = 0;
    CScopedComPtr<IPortableDeviceValues> properties;  // Made and Changed
};

class CStoreJournal {
public:
    // Every entry of the file, in order; lines cut short by a process that ended while writing
    // them are passed over.
    static std::vector<JournalEntry> Read(const std::wstring& path);
    static bool Append(const std::wstring& path, const JournalEntry& entry);
    // Replaces the file by one holding the entries (written beside it first); without entries the
    // file is removed.
    static bool Rewrite(const std::wstring& path, const std::vector<JournalEntry>& entries);
};

}  // namespace standin
