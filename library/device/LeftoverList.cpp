#include "library/device/LeftoverList.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "library/device/LeftoverListWatch.h"
#include "library/util/FileSystem.h"
#include "library/util/ScopedWin.h"
#include "library/util/TextConversion.h"

namespace {

const char kHeader[] = "Quillbay leftovers 1";
const wchar_t kFilePrefix[] = L"Leftovers ";
// Not among the suffixes of the work files that a clean-up of the data folder removes.
const wchar_t kFileSuffix[] = L".lst";
const wchar_t kNewSuffix[] = L".new";

// Player ids hold characters no file name may carry; the file is named by a hash of the id and
// holds the id itself, so that a hash shared by two players never mixes their entries.
uint64_t Fnv1a(const std::wstring& text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t c : text) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

bool HasControlCharacter(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c < L' ' || c == 0x7F) return true;
    }
    return false;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool SplitFields(const std::string& line, size_t count, size_t oldestCount, std::vector<std::wstring>* fields) {
    size_t start = 0;
    for (;;) {
        const size_t end = line.find('\t', start);
        std::wstring field;
        const std::string raw = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!Utf8ToWide(raw, &field) || field.size() > CLeftoverList::kMaxFieldLength || HasControlCharacter(field)) {
            return false;
        }
        fields->push_back(field);
        if (fields->size() > count) return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields->size() < oldestCount) return false;
    fields->resize(count);
    return true;
}

// Holds a list's mutex for one change.
class CListLock {
public:
    explicit CListLock(const std::wstring& name) : mutex_(CreateMutexW(nullptr, FALSE, name.c_str())) {
        held_ = mutex_.IsValid() && CLeftoverList::TakeLock(mutex_.Get());
    }
    ~CListLock() {
        if (held_) ReleaseMutex(mutex_.Get());
    }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;
    bool IsHeld() const { return held_; }

private:
    CScopedHandle mutex_;
    bool held_ = false;
};

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > CLeftoverList::kMaxFileSize) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes->empty() ||
           (ReadFile(file.Get(), &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) &&
            read == bytes->size());
}

}  // namespace

CLeftoverList::CLeftoverList(const std::wstring& dataFolder, size_t fieldCount, size_t oldestFieldCount)
    : dataFolder_(dataFolder), fieldCount_(fieldCount), oldestFieldCount_(std::min(fieldCount, oldestFieldCount)) {
    if (oldestFieldCount_ == 0) oldestFieldCount_ = fieldCount_;
    if (!dataFolder_.empty() && dataFolder_.back() != L'\\') dataFolder_ += L'\\';
}

std::wstring CLeftoverList::HashText(const std::wstring& text) {
    wchar_t hash[17];
    const uint64_t value = Fnv1a(text);
    wsprintfW(hash, L"%08X%08X", static_cast<unsigned>(value >> 32), static_cast<unsigned>(value));
    return hash;
}

std::wstring CLeftoverList::PathFor(const std::wstring& playerId) const {
    return dataFolder_ + kFilePrefix + HashText(playerId) + kFileSuffix;
}

namespace {

// One name per file, whatever case its path is written in; a name may hold no backslash beyond
// its namespace's.
std::wstring NameOfFile(const std::wstring& kind, std::wstring path) {
    if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return L"Local\\Quillbay leftover list " + kind + CLeftoverList::HashText(path);
}

}  // namespace

std::wstring CLeftoverList::LockNameFor(const std::wstring& playerId) const {
    return NameOfFile(L"", PathFor(playerId));
}

std::wstring CLeftoverList::WatchNameFor(const std::wstring& playerId) const {
    return NameOfFile(L"changes ", PathFor(playerId));
}

std::vector<CLeftoverList::Entry> CLeftoverList::Read(const std::wstring& playerId) const {
    std::vector<Entry> entries;
    if (dataFolder_.empty() || playerId.empty()) return entries;
    std::string bytes;
    if (!ReadWholeFile(PathFor(playerId), &bytes)) return entries;
    const std::vector<std::string> lines = SplitLines(bytes);
    std::wstring storedId;
    if (lines.size() < 2 || lines.size() - 2 > kMaxEntries || lines[0] != kHeader ||
        !Utf8ToWide(lines[1], &storedId) || storedId != playerId) {
        return entries;
    }
    for (size_t i = 2; i < lines.size(); ++i) {
        Entry entry;
        if (!SplitFields(lines[i], fieldCount_, oldestFieldCount_, &entry)) return std::vector<Entry>();
        entries.push_back(entry);
    }
    return entries;
}

bool CLeftoverList::IsWritable(const Entry& entry) const {
    if (entry.size() != fieldCount_) return false;
    for (const std::wstring& field : entry) {
        if (field.size() > kMaxFieldLength || HasControlCharacter(field)) return false;
    }
    return true;
}

bool CLeftoverList::Write(const std::wstring& playerId, const std::vector<Entry>& entries) const {
    const CListLock lock(LockNameFor(playerId));
    CLeftoverListWatch watch(WatchNameFor(playerId));
    return lock.IsHeld() && WriteAndCount(playerId, entries, false, watch);
}

bool CLeftoverList::WriteAndCount(const std::wstring& playerId, const std::vector<Entry>& entries, bool missing,
                                  CLeftoverListWatch& watch) const {
    const bool written = WriteUnlocked(playerId, entries, missing);
    watch.CountChange();
    return written;
}

bool CLeftoverList::TakeLock(HANDLE mutex) {
    const DWORD waited = WaitForSingleObject(mutex, kLockWaitMs);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

bool CLeftoverList::Update(const std::wstring& playerId, const std::vector<Entry>& added,
                           const std::vector<Entry>& removed) const {
    const CListLock lock(LockNameFor(playerId));
    if (!lock.IsHeld()) return false;
    CLeftoverListWatch watch(WatchNameFor(playerId));
    std::vector<Entry> after;
    return ChangeLocked(playerId, added, removed, nullptr, watch, &after);
}

bool CLeftoverList::ChangeLocked(const std::wstring& playerId, const std::vector<Entry>& added,
                                 const std::vector<Entry>& removed, const std::vector<Entry>* known,
                                 CLeftoverListWatch& watch, std::vector<Entry>* after) const {
    std::vector<Entry> entries = known ? *known : Read(playerId);
    // A list known to be empty has no file. A file that holds no entry to trust is replaced, or
    // removed when nothing is added.
    const bool missing =
        entries.empty() && (known || GetFileAttributesW(PathFor(playerId).c_str()) == INVALID_FILE_ATTRIBUTES);
    bool changed = entries.empty() && !missing;
    const size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) {
                                     return std::find(removed.begin(), removed.end(), entry) != removed.end();
                                 }),
                  entries.end());
    changed = changed || entries.size() != before;
    for (const Entry& entry : added) {
        if (std::find(entries.begin(), entries.end(), entry) != entries.end()) continue;
        entries.push_back(entry);
        changed = true;
    }
    if (changed && !WriteAndCount(playerId, entries, missing, watch)) return false;
    *after = std::move(entries);
    return true;
}

bool CLeftoverList::WriteUnlocked(const std::wstring& playerId, const std::vector<Entry>& entries,
                                  bool missing) const {
    if (dataFolder_.empty() || playerId.empty() || playerId.size() > kMaxFieldLength ||
        HasControlCharacter(playerId)) {
        return false;
    }
    const std::wstring path = PathFor(playerId);
    std::string text = std::string(kHeader) + "\n";
    std::string field;
    if (!WideToUtf8(playerId, &field)) return false;
    text += field;
    // An entry left out would be taken for stored: a list that cannot carry every entry stays as it
    // was, and the writer keeps its entries to store later.
    if (entries.size() > kMaxEntries) return false;
    for (const Entry& entry : entries) {
        if (!IsWritable(entry)) return false;
        std::string line;
        for (size_t i = 0; i < entry.size(); ++i) {
            if (!WideToUtf8(entry[i], &field)) return false;
            line += (i == 0 ? "" : "\t") + field;
        }
        if (line.size() >= kMaxFileSize - text.size()) return false;
        text += "\n" + line;
    }
    if (entries.empty()) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!CreateFolderTree(dataFolder_)) return false;

    // A new file that replaces the list only once whole: a list cut short could name a copy that
    // was never left. Where there is no list, the file is made in place with one write: it holds
    // what was meant or, until that write has been made, nothing (a rename is the dearest step of a
    // change under Wine, and a replacement makes a list twice a song).
    const std::wstring target = missing ? path : path + kNewSuffix;
    {
        CScopedHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, missing ? CREATE_NEW : CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) return false;
        DWORD written = 0;
        if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size()) {
            file.Reset();
            DeleteFileW(target.c_str());
            return false;
        }
    }
    if (missing) return true;
    if (MoveFileExW(target.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileW(target.c_str());
    return false;
}
