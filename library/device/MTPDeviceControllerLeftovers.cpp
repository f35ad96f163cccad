// Replacements that did not settle while their write ran, and their settling then or at the
// player's next connection.

#include "library/device/LeftoverBook.h"
#include "library/device/MTPDeviceController.h"
#include "library/device/ReplacementName.h"
#include "library/device/WpdContentAccess.h"
#include "library/util/DestinationName.h"
#include "platform/wpd/PortableDevice.h"

#include <algorithm>
#include <cstring>

HRESULT CMTPDeviceController::NoteReplacement(CWpdContentAccess& access, Leftover* replacement) {
    if (replacement->keeperId.empty()) return E_FAIL;
    // Read while the player surely is there: a cable pulled at the next command leaves no way to.
    access.ReadString(replacement->keeperId, WPD_OBJECT_PERSISTENT_UNIQUE_ID, &replacement->keeperPersistentId);
    // The name the previous copy may step aside to is chosen now, so that the note holds it.
    do {
        replacement->asideName = CReplacementName::Next();
    } while (replacement->asideName == replacement->keeperName);
    return leftovers_.Note(replacement->deviceId, AsEntry(*replacement)) ? S_OK : E_FAIL;
}

HRESULT CMTPDeviceController::TakeSongName(CWpdContentAccess& access, Leftover* replacement) {
    // Both copies carry the name for a moment; the previous one goes once the new one has it.
    HRESULT hr = access.Rename(replacement->keeperId, replacement->songName);
    if (FAILED(hr)) {
        // A player that keeps names unique in a folder: the previous copy steps aside first, to a
        // name of ours, for as short a time as two renames take.
        hr = access.Rename(replacement->objectId, replacement->asideName);
        if (SUCCEEDED(hr)) hr = access.Rename(replacement->keeperId, replacement->songName);
        if (FAILED(hr)) return hr;
    }
    return DeleteAndLook(access, replacement->objectId);
}

HRESULT CMTPDeviceController::DeleteAndLook(CWpdContentAccess& access, const std::wstring& objectId) {
    const HRESULT answer = access.Delete(objectId);
    // Some players answer done and keep the object, others do the delete and lose the answer: it
    // counts only when the player says the object is not there. A look it does not answer (busy,
    // timed out, gone) leaves the delete not known, and so not done.
    std::wstring parent;
    HRESULT looked = S_OK;
    access.ReadString(objectId, WPD_OBJECT_PARENT_ID, &parent, &looked);
    if (CWpdContentAccess::SaysNotThere(looked)) return S_OK;
    if (FAILED(answer)) return answer;
    return FAILED(looked) ? looked : E_FAIL;
}

void CMTPDeviceController::DescribePrevious(CWpdContentAccess& access, Leftover* replacement) {
    uint64_t size = 0;
    access.ReadString(replacement->objectId, WPD_OBJECT_ORIGINAL_FILE_NAME, &replacement->name);
    access.ReadString(replacement->parentId, WPD_OBJECT_PERSISTENT_UNIQUE_ID, &replacement->parentPersistentId);
    access.ReadString(replacement->objectId, WPD_OBJECT_PERSISTENT_UNIQUE_ID, &replacement->objectPersistentId);
    if (access.ReadUInt64(replacement->objectId, WPD_OBJECT_SIZE, &size)) {
        replacement->objectSize = CLeftoverBook::NumberField(size);
    }
    replacement->objectDate = DateField(access, replacement->objectId);
}

std::wstring CMTPDeviceController::DateField(CWpdContentAccess& access, const std::wstring& objectId,
                                             HRESULT* answer) {
    DATE date = 0;
    if (!access.ReadDate(objectId, WPD_OBJECT_DATE_MODIFIED, &date, answer)) return std::wstring();
    // The date's exact bits: a date read back later is the same or another one.
    uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(date), "a date is eight bytes");
    std::memcpy(&bits, &date, sizeof(bits));
    return CLeftoverBook::NumberField(bits);
}

HRESULT CMTPDeviceController::PlaceOf(CWpdContentAccess& access, const std::wstring& objectId,
                                      const std::wstring& parentId, const std::vector<std::wstring>& names,
                                      uint64_t size, const std::wstring& date, bool needsDate, std::wstring* place) {
    place->clear();
    if (objectId.empty()) return S_FALSE;
    std::wstring name, parent;
    uint64_t actualSize = 0;
    HRESULT answer = S_OK;
    // An object the player says is not there stands nowhere; one that does not answer may stand
    // anywhere.
    auto unanswered = [&] { return FAILED(answer) && !CWpdContentAccess::SaysNotThere(answer) ? answer : S_FALSE; };
    if (!access.ReadString(objectId, WPD_OBJECT_ORIGINAL_FILE_NAME, &name, &answer)) return unanswered();
    if (name.empty() || std::find(names.begin(), names.end(), name) == names.end()) return S_FALSE;
    if (!access.ReadString(objectId, WPD_OBJECT_PARENT_ID, &parent, &answer)) return unanswered();
    if (parent != parentId) return S_FALSE;
    if (!access.ReadUInt64(objectId, WPD_OBJECT_SIZE, &actualSize, &answer)) return unanswered();
    if (CReplacementName::IsOurs(name)) {
        if (!CLeftoverBook::MayBeOurCopy(name, actualSize, size)) return S_FALSE;
        *place = name;
        return S_OK;
    }
    // Under a name a user's object may carry, the object counts as it was at the write only.
    if (actualSize != size) return S_FALSE;
    if (date.empty()) {
        if (needsDate) return S_FALSE;
    } else {
        const std::wstring actualDate = DateField(access, objectId, &answer);
        if (FAILED(answer)) return unanswered();
        if (actualDate != date) return S_FALSE;
    }
    *place = name;
    return S_OK;
}

bool CMTPDeviceController::SettleReplacement(CWpdContentAccess& access, const Leftover& replacement,
                                             SettleMoment moment, bool* newCopyIsSong) {
    if (newCopyIsSong) *newCopyIsSong = false;
    const Leftover& r = replacement;
    uint64_t previousSize = 0, keeperSize = 0;
    // Read from a file, or a write's own: only names of ours for the copies sent and stepped
    // aside, plain names for the song's, and the sizes the objects had.
    if (!CLeftoverBook::ReadNumberField(r.objectSize, &previousSize) ||
        !CLeftoverBook::ReadNumberField(r.keeperSize, &keeperSize) || !CReplacementName::IsOurs(r.keeperName) ||
        (!r.asideName.empty() && !CReplacementName::IsOurs(r.asideName)) ||
        !CDestinationName::IsSafeComponent(r.songName) || !CDestinationName::IsSafeComponent(r.name)) {
        return true;
    }
    // What the player does not answer is not known: the entry then stays for a later look.
    HRESULT answer = S_OK;
    std::wstring parent = r.parentId;
    std::wstring folderParent;
    const bool folderFound =
        (r.parentPersistentId.empty() || access.FindByPersistentId(r.parentPersistentId, &parent, &answer)) &&
        (access.ReadString(parent, WPD_OBJECT_PARENT_ID, &folderParent, &answer) || SUCCEEDED(answer));
    if (!folderFound) {
        // On a player just opened a folder it says is not there is gone; otherwise the player may
        // be (pulled and put back unseen).
        return moment == SettleMoment::kAtConnection && CWpdContentAccess::SaysNotThere(answer);
    }
    // One walk over the folder: the new copy by its name of ours, where no id tells it, and
    // whether the previous copy's own name is free. A child that does not answer may carry either.
    std::wstring keeperByName;
    bool nameTaken = false;
    const bool listed = access.ForEachChild(parent, 10, [&](const std::wstring& id) {
        std::wstring name;
        if (!access.ReadString(id, WPD_OBJECT_ORIGINAL_FILE_NAME, &name, &answer)) {
            return SUCCEEDED(answer) || CWpdContentAccess::SaysNotThere(answer);
        }
        if (name == r.keeperName && keeperByName.empty()) keeperByName = id;
        if (name == r.name) nameTaken = true;
        return true;
    });
    if (!listed) return false;
    std::wstring keeper = r.keeperId;
    std::wstring previous = r.objectId;
    if (!r.keeperPersistentId.empty() && !access.FindByPersistentId(r.keeperPersistentId, &keeper, &answer)) {
        if (!CWpdContentAccess::SaysNotThere(answer)) return false;
        keeper.clear();
    }
    if (keeper.empty()) keeper = keeperByName;
    if (!r.objectPersistentId.empty() && !access.FindByPersistentId(r.objectPersistentId, &previous, &answer)) {
        if (!CWpdContentAccess::SaysNotThere(answer)) return false;
        previous.clear();
    }
    // Ids that name one object for both copies name neither.
    if (keeper == previous) return true;
    // The new copy is never deleted under the song's name: its size tells it well enough.
    std::wstring keeperAt;
    if (FAILED(PlaceOf(access, keeper, parent, {r.keeperName, r.songName}, keeperSize, L"", false, &keeperAt))) {
        return false;
    }
    // An entry read back names the previous copy under a plain name only as the song's own copy (a
    // forged one would delete another song), and it counts only by a date the player gives: ids of
    // another connection may name a user's file of the same size put in its place (a player that
    // makes persistent ids of paths). Where nothing tells the two apart, both stay. The write's own
    // replacement has ids it read on this connection.
    const bool duringWrite = moment == SettleMoment::kDuringWrite;
    std::vector<std::wstring> previousNames{r.asideName};
    if (duringWrite || r.name == r.songName) previousNames.push_back(r.name);
    const bool needsDate = !duringWrite;
    std::wstring previousAt;
    if (FAILED(PlaceOf(access, previous, parent, previousNames, previousSize, r.objectDate, needsDate, &previousAt))) {
        return false;
    }
    HRESULT hr = S_OK;
    if (!keeperAt.empty() && keeperAt == r.songName) {
        // The new copy is the song.
        if (!previousAt.empty()) hr = DeleteAndLook(access, previous);
        if (newCopyIsSong) *newCopyIsSong = SUCCEEDED(hr);
    } else {
        // The previous copy is the song, and gets its own name back when it stepped aside.
        if (!keeperAt.empty()) hr = DeleteAndLook(access, keeper);
        if (SUCCEEDED(hr) && !previousAt.empty() && previousAt != r.name && !nameTaken) {
            hr = access.Rename(previous, r.name);
        }
    }
    return SUCCEEDED(hr);
}

void CMTPDeviceController::Remember(const Leftover& leftover) { leftovers_.Remember(leftover.deviceId, AsEntry(leftover)); }

CLeftoverBook::Entry CMTPDeviceController::AsEntry(const Leftover& leftover) {
    // The first eight fields in the order lists of earlier versions had them.
    return {leftover.parentId,           leftover.objectId,           leftover.name,
            leftover.keeperId,           leftover.songName,           leftover.parentPersistentId,
            leftover.objectPersistentId, leftover.keeperPersistentId, leftover.objectSize,
            leftover.objectDate,         leftover.keeperName,         leftover.keeperSize,
            leftover.asideName};
}

CMTPDeviceController::Leftover CMTPDeviceController::FromEntry(const std::wstring& deviceId,
                                                               const CLeftoverBook::Entry& entry) {
    Leftover leftover{deviceId, entry[0], entry[1], entry[2], entry[3], entry[4]};
    leftover.parentPersistentId = entry[5];
    leftover.objectPersistentId = entry[6];
    leftover.keeperPersistentId = entry[7];
    leftover.objectSize = entry[8];
    leftover.objectDate = entry[9];
    leftover.keeperName = entry[10];
    leftover.keeperSize = entry[11];
    leftover.asideName = entry[12];
    return leftover;
}

void CMTPDeviceController::SettleLeftovers(CWpdContentAccess& access, const std::wstring& deviceId,
                                           SettleMoment moment) {
    // Before a write the list is read only when this connection cannot know it is still empty.
    const CLeftoverBook::Look look =
        moment == SettleMoment::kBeforeWrite ? CLeftoverBook::Look::kUnlessKnownEmpty : CLeftoverBook::Look::kAlways;
    leftovers_.Settle(
        deviceId,
        [&](const CLeftoverBook::Entry& entry) { return SettleReplacement(access, FromEntry(deviceId, entry), moment); },
        look);
}
