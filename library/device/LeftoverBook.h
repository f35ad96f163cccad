#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/device/LeftoverList.h"
#include "library/device/LeftoverListView.h"
#include "library/util/ScopedWin.h"

// What replacements could not settle on players, for either controller: each entry is remembered
// under the player the write went to (its identity taken when the write started, whatever the
// controller has chosen since) and stored in the data folder's list. An entry the list cannot take
// now (another program holds it, it is full) stays here and is stored again at the player's next
// write or connection. At a connection every entry of that player, kept here or listed by any run
// of either program, goes to the controller to settle. The entries are the controller's fields;
// the rules that tell an object of ours from anything else are shared here.
class CLeftoverBook {
public:
    using Entry = CLeftoverList::Entry;
    // Settles one entry on the connected player: true when it is done with (acted on, found gone,
    // or not to be trusted), false to keep it for a later connection.
    using Settler = std::function<bool(const Entry& entry)>;

    // The list's layout: `fieldCount` fields per entry, of which lists of earlier versions carry at
    // least `oldestFieldCount`.
    CLeftoverBook(size_t fieldCount, size_t oldestFieldCount);
    // Stores what is still unstored: the program may end before the player comes back.
    ~CLeftoverBook();
    CLeftoverBook(const CLeftoverBook&) = delete;
    CLeftoverBook& operator=(const CLeftoverBook&) = delete;

    // The per-user data folder that holds the lists.
    void SetDataFolder(const std::wstring& folder);
    // Stores the entry in the player's list before the step it describes, so that a program that
    // ends during that step leaves it to the next connection; false when the list cannot take it
    // now, and the step is then not to be taken.
    bool Note(const std::wstring& playerId, const Entry& entry);
    // Takes a noted entry out of the player's list once its step is settled.
    void Forget(const std::wstring& playerId, const Entry& entry);
    // Remembers the entry for the player and stores it.
    void Remember(const std::wstring& playerId, const Entry& entry);
    // Stores the player's remembered entries that its list lacks; false while some stay unstored.
    bool Store(const std::wstring& playerId);
    // Stores every player's remembered entries that their lists lack, as the program closes; false
    // while some stay unstored.
    bool StoreAll();
    enum class Look {
        // The list is read whatever is known of it (a new connection to the player).
        kAlways,
        // Not at all while the last look found no list for the player, nothing was remembered
        // for it since and no program of the logon has changed its list since (each write).
        kUnlessKnownEmpty,
    };
    // Hands every entry of the player to `settle`, takes the settled ones out of its list and
    // stores what stays.
    void Settle(const std::wstring& playerId, const Settler& settle, Look look = Look::kAlways);

    // A count or a size as a field, and back; false for a field that is no such number.
    static std::wstring NumberField(uint64_t value);
    static bool ReadNumberField(const std::wstring& field, uint64_t* value);
    // Whether an object found where a copy of ours was left may be that copy: a name of our own
    // form and no more bytes than were sent to it (a cut copy may hold fewer).
    static bool MayBeOurCopy(const std::wstring& name, uint64_t size, uint64_t sentSize);

private:
    struct Remembered {
        std::wstring playerId;
        Entry entry;
        // Known to be in the data folder's list.
        bool listed = false;
    };

    CLeftoverList List();
    bool HasRememberedFor(const std::wstring& playerId);
    // The view of the player's list, made anew when another player's is held.
    std::shared_ptr<CLeftoverListView> View(const std::wstring& playerId);

    CCriticalSection lock_;
    std::shared_ptr<CLeftoverListView> view_;
    std::wstring dataFolder_;
    const size_t fieldCount_;
    const size_t oldestFieldCount_;
    std::vector<Remembered> entries_;
};
