#include "library/device/LeftoverBook.h"

#include <algorithm>

#include "library/device/ReplacementName.h"

CLeftoverBook::CLeftoverBook(size_t fieldCount, size_t oldestFieldCount)
    : fieldCount_(fieldCount), oldestFieldCount_(oldestFieldCount) {}

CLeftoverBook::~CLeftoverBook() { StoreAll(); }

void CLeftoverBook::SetDataFolder(const std::wstring& folder) {
    CScopedLock lock(lock_);
    dataFolder_ = folder;
    if (!dataFolder_.empty() && dataFolder_.back() != L'\\') dataFolder_ += L'\\';
    view_.reset();
}

CLeftoverList CLeftoverBook::List() {
    CScopedLock lock(lock_);
    return CLeftoverList(dataFolder_, fieldCount_, oldestFieldCount_);
}

bool CLeftoverBook::Note(const std::wstring& playerId, const Entry& entry) {
    return View(playerId)->Update({entry}, {});
}

void CLeftoverBook::Forget(const std::wstring& playerId, const Entry& entry) {
    // A list that cannot be changed now keeps the entry, to be found settled at a later look.
    View(playerId)->Update({}, {entry});
}

void CLeftoverBook::Remember(const std::wstring& playerId, const Entry& entry) {
    {
        CScopedLock lock(lock_);
        entries_.push_back(Remembered{playerId, entry});
    }
    Store(playerId);
}

bool CLeftoverBook::Store(const std::wstring& playerId) {
    std::vector<Entry> unstored;
    {
        CScopedLock lock(lock_);
        for (const Remembered& remembered : entries_) {
            if (remembered.playerId == playerId && !remembered.listed) unstored.push_back(remembered.entry);
        }
    }
    if (unstored.empty()) return true;
    // Outside the lock: the list may wait for another program's change to it.
    if (!View(playerId)->Update(unstored, {})) return false;
    CScopedLock lock(lock_);
    for (Remembered& remembered : entries_) {
        if (remembered.playerId == playerId &&
            std::find(unstored.begin(), unstored.end(), remembered.entry) != unstored.end()) {
            remembered.listed = true;
        }
    }
    return true;
}

bool CLeftoverBook::StoreAll() {
    std::vector<std::wstring> players;
    {
        CScopedLock lock(lock_);
        for (const Remembered& remembered : entries_) {
            if (!remembered.listed && std::find(players.begin(), players.end(), remembered.playerId) == players.end()) {
                players.push_back(remembered.playerId);
            }
        }
    }
    bool stored = true;
    for (const std::wstring& player : players) stored = Store(player) && stored;
    return stored;
}

bool CLeftoverBook::HasRememberedFor(const std::wstring& playerId) {
    CScopedLock lock(lock_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Remembered& remembered) { return remembered.playerId == playerId; });
}

std::shared_ptr<CLeftoverListView> CLeftoverBook::View(const std::wstring& playerId) {
    CScopedLock lock(lock_);
    if (!view_ || view_->PlayerId() != playerId) view_ = std::make_shared<CLeftoverListView>(List(), playerId);
    return view_;
}

void CLeftoverBook::Settle(const std::wstring& playerId, const Settler& settle, Look look) {
    const std::shared_ptr<CLeftoverListView> view = View(playerId);
    // Read before the look: a change made during the look then shows at the next one.
    LONG count = 0;
    const bool watched = view->Count(&count);
    if (look == Look::kUnlessKnownEmpty && watched && !HasRememberedFor(playerId) && view->IsEmptyAt(count)) return;
    std::vector<Remembered> mine;
    {
        CScopedLock lock(lock_);
        auto others = std::stable_partition(entries_.begin(), entries_.end(), [&](const Remembered& remembered) {
            return remembered.playerId == playerId;
        });
        mine.assign(entries_.begin(), others);
        entries_.erase(entries_.begin(), others);
    }
    for (const Entry& entry : List().Read(playerId)) {
        auto known = std::find_if(mine.begin(), mine.end(),
                                  [&](const Remembered& remembered) { return remembered.entry == entry; });
        if (known == mine.end()) {
            mine.push_back(Remembered{playerId, entry, true});
        } else {
            known->listed = true;
        }
    }
    // Nothing known of the player and no list to drop.
    if (mine.empty() && GetFileAttributesW(List().PathFor(playerId).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (watched) view->LearnEmptyAt(count);
        return;
    }
    std::vector<Entry> settled;
    std::vector<Remembered> kept;
    for (const Remembered& remembered : mine) {
        if (!settle(remembered.entry)) {
            kept.push_back(remembered);
        } else if (remembered.listed) {
            settled.push_back(remembered.entry);
        }
    }
    // Only what this connection settled leaves the list: another program may have added to it
    // meanwhile. When the list cannot be changed now, a settled entry stays in it, to be found
    // gone at a later connection. A list that cannot be trusted goes here too.
    view->Update({}, settled);
    {
        CScopedLock lock(lock_);
        entries_.insert(entries_.end(), kept.begin(), kept.end());
    }
    Store(playerId);
}

std::wstring CLeftoverBook::NumberField(uint64_t value) { return std::to_wstring(value); }

bool CLeftoverBook::ReadNumberField(const std::wstring& field, uint64_t* value) {
    if (field.empty()) return false;
    uint64_t number = 0;
    for (wchar_t c : field) {
        if (c < L'0' || c > L'9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - L'0');
        // Written as a subtraction, so that a number too large for 64 bits cannot wrap around.
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    *value = number;
    return true;
}

bool CLeftoverBook::MayBeOurCopy(const std::wstring& name, uint64_t size, uint64_t sentSize) {
    return CReplacementName::IsOurs(name) && size <= sentSize;
}
