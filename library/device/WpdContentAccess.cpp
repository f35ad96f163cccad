/*
 * Wraps one portable device's content and property interfaces for reading properties, walking,
 * finding, creating, renaming and deleting objects, and opening their data. The constructor
 * fetches both interfaces once and keeps any failure in status_, and every later call checks
 * status_ before it touches the device. Calls into the device are made under the shared device
 * lock. The key, id and value collections are reused across calls: each is cleared before use,
 * taken from the reusables given at construction, or created through CWpdClassCache when absent.
 */
#include "library/device/WpdContentAccess.h"

#include "library/device/WpdClassCache.h"
#include "platform/wpd/PortableDevice.h"
#include "platform/xp/OrdinalCompare.h"

namespace {

// Takes a reference of its own for the scoped pointer, so the caller's reference to the reusable
// stays with the caller; a null object stays null.
template <class T>
CScopedComPtr<T> Kept(T* object) {
    if (object) object->AddRef();
    return CScopedComPtr<T>(object);
}

}  // namespace

CWpdContentAccess::CWpdContentAccess(IPortableDevice* device, CCriticalSection& deviceLock,
                                     const Reusables& reusables)
    : deviceLock_(deviceLock),
      readKeys_(Kept(reusables.readKeys)),
      ids_(Kept(reusables.ids)),
      changes_(Kept(reusables.changes)) {
    if (!device) return;
    CScopedLock lock(deviceLock_);
    // Properties is asked for only once Content has succeeded. Either failure is kept in status_
    // and returned by later calls.
    status_ = device->Content(content_.Receive());
    if (SUCCEEDED(status_)) status_ = content_->Properties(properties_.Receive());
}

HRESULT CWpdContentAccess::ReadValues(const std::wstring& objectId, REFPROPERTYKEY key,
                                      CScopedComPtr<IPortableDeviceValues>* values) {
    if (FAILED(status_)) return status_;
    HRESULT hr = S_OK;
    CScopedLock lock(deviceLock_);
    // Each read asks for exactly one key. The collection is cleared when it already exists, and
    // made once and then kept when it does not.
    if (!readKeys_.Get()) {
        hr = CWpdClassCache::Create(CLSID_PortableDeviceKeyCollection, IID_IPortableDeviceKeyCollection,
                                    reinterpret_cast<void**>(readKeys_.Receive()));
    } else {
        hr = readKeys_->Clear();
    }
    if (SUCCEEDED(hr)) hr = readKeys_->Add(key);
    if (FAILED(hr)) return hr;
    return properties_->GetValues(objectId.c_str(), readKeys_.Get(), values->Receive());
}

// Leaves ids_ holding only this one text. Its callers already hold the device lock, since Delete
// and FindByPersistentId share the collection.
HRESULT CWpdContentAccess::OneText(const std::wstring& text) {
    HRESULT hr = S_OK;
    if (!ids_.Get()) {
        hr = CWpdClassCache::Create(CLSID_PortableDevicePropVariantCollection, IID_IPortableDevicePropVariantCollection,
                                    reinterpret_cast<void**>(ids_.Receive()));
    } else {
        hr = ids_->Clear();
    }
    if (FAILED(hr)) return hr;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    // The text is only borrowed for the Add, so no PropVariantClear follows. The const_cast is
    // needed because the PROPVARIANT field is not const.
    value.pwszVal = const_cast<LPWSTR>(text.c_str());
    return ids_->Add(&value);  // the collection keeps its own copy
}

// Either way, changes_ ends up empty: a reused collection is cleared, and a missing one is
// created.
HRESULT CWpdContentAccess::EmptyChanges() {
    if (changes_.Get()) return changes_->Clear();
    return CWpdClassCache::Create(CLSID_PortableDeviceValues, IID_IPortableDeviceValues,
                                  reinterpret_cast<void**>(changes_.Receive()));
}

bool CWpdContentAccess::SaysNotThere(HRESULT answer) {
    // The portable-device API answers an object id that names nothing with ERROR_NOT_FOUND
    // (E_ELEMENT_NOT_FOUND), as its documentation of the delete states; drivers that see objects
    // as files answer ERROR_FILE_NOT_FOUND, and so does the simulated player. A busy or timed-out
    // player, one gone from the bus, or a refusal answer otherwise.
    return answer == HRESULT_FROM_WIN32(ERROR_NOT_FOUND) || answer == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

namespace {

// Reads the one value; `answer` (when given) gets the player's answer for the object.
template <class Take>
bool ReadOne(HRESULT read, HRESULT* answer, Take take) {
    // The answer reflects only the read of the object, not the value's type. A value of another
    // type gives S_OK and false.
    if (answer) *answer = FAILED(read) ? read : S_OK;
    return SUCCEEDED(read) && take();
}

}  // namespace

bool CWpdContentAccess::ReadString(const std::wstring& objectId, REFPROPERTYKEY key, std::wstring* value,
                                   HRESULT* answer) {
    CScopedComPtr<IPortableDeviceValues> values;
    return ReadOne(ReadValues(objectId, key, &values), answer, [&] {
        LPWSTR text = nullptr;
        // A null text counts as no value. Otherwise the text is copied and then freed with
        // CoTaskMemFree.
        if (FAILED(values->GetStringValue(key, &text)) || !text) return false;
        value->assign(text);
        CoTaskMemFree(text);
        return true;
    });
}

// Has no answer parameter, so a missing object and a missing or wrongly typed value look the same
// to the caller.
bool CWpdContentAccess::ReadGuid(const std::wstring& objectId, REFPROPERTYKEY key, GUID* value) {
    CScopedComPtr<IPortableDeviceValues> values;
    if (FAILED(ReadValues(objectId, key, &values))) return false;
    return SUCCEEDED(values->GetGuidValue(key, value));
}

bool CWpdContentAccess::ReadUInt64(const std::wstring& objectId, REFPROPERTYKEY key, uint64_t* value,
                                   HRESULT* answer) {
    CScopedComPtr<IPortableDeviceValues> values;
    return ReadOne(ReadValues(objectId, key, &values), answer, [&] {
        ULONGLONG number = 0;
        if (FAILED(values->GetUnsignedLargeIntegerValue(key, &number))) return false;
        *value = number;
        return true;
    });
}

bool CWpdContentAccess::ReadDate(const std::wstring& objectId, REFPROPERTYKEY key, DATE* value, HRESULT* answer) {
    CScopedComPtr<IPortableDeviceValues> values;
    return ReadOne(ReadValues(objectId, key, &values), answer, [&] {
        PROPVARIANT read;
        PropVariantInit(&read);
        if (FAILED(values->GetValue(key, &read))) return false;
        // Only a VT_DATE value is taken. A value of any other type is still cleared and reported
        // as no value.
        const bool isDate = read.vt == VT_DATE;
        if (isDate) *value = read.date;
        PropVariantClear(&read);
        return isDate;
    });
}

bool CWpdContentAccess::ForEachChild(const std::wstring& parentId, ULONG batch,
                                     const std::function<bool(const std::wstring&)>& visit) {
    // An empty parent id is refused before any enumeration starts.
    if (FAILED(status_) || parentId.empty()) return false;
    CScopedComPtr<IEnumPortableDeviceObjectIDs> children;
    {
        CScopedLock lock(deviceLock_);
        if (FAILED(content_->EnumObjects(0, parentId.c_str(), nullptr, children.Receive()))) return false;
    }
    // Ids arrive in batches of at most the array's 10 entries. For example, a batch of 25 is cut
    // to 10 per Next call.
    LPWSTR ids[10] = {};
    if (batch > 10) batch = 10;
    for (;;) {
        ULONG fetched = 0;
        HRESULT hr;
        {
            CScopedLock lock(deviceLock_);
            // Only Next holds the device lock, so visit runs outside it and can read from the
            // device itself.
            hr = children->Next(batch, ids, &fetched);
        }
        if (FAILED(hr)) return false;
        bool keepGoing = true;
        for (ULONG i = 0; i < fetched; ++i) {
            // Each id is freed as soon as it has been used, also when the walk stops here.
            std::wstring id = ids[i];
            CoTaskMemFree(ids[i]);
            // Once a visit has answered false, the rest of the batch is freed without being
            // visited.
            if (keepGoing) keepGoing = visit(id);
        }
        // A visit that stopped the walk makes it return false, just as a failed Next does.
        if (!keepGoing) return false;
        // S_FALSE marks the last, possibly short batch, and an empty batch also ends the walk.
        // Both return true.
        if (hr != S_OK || fetched == 0) return true;
    }
}

bool CWpdContentAccess::FindChild(const std::wstring& parentId, const std::wstring& name, bool ignoreCase,
                                  std::wstring* childId) {
    bool found = false;
    // Reads children ten at a time and stops at the first name that matches. A child whose
    // original file name cannot be read is skipped.
    ForEachChild(parentId, 10, [&](const std::wstring& id) {
        std::wstring childName;
        if (!ReadString(id, WPD_OBJECT_ORIGINAL_FILE_NAME, &childName)) return true;
        bool same = ignoreCase ? EqualsOrdinalIgnoringCase(childName.c_str(), -1, name.c_str(), -1)
                               : childName == name;
        if (!same) return true;
        *childId = id;
        found = true;
        return false;
    });
    // The walk's own result is dropped, so a failed enumeration and a missing child both give
    // false.
    return found;
}

HRESULT CWpdContentAccess::CreateFolder(const std::wstring& parentId, const std::wstring& name,
                                        std::wstring* folderId) {
    if (FAILED(status_)) return status_;
    CScopedLock lock(deviceLock_);
    // The changes collection is emptied first, so no value from an earlier create or rename rides
    // along.
    HRESULT hr = EmptyChanges();
    if (SUCCEEDED(hr)) hr = changes_->SetStringValue(WPD_OBJECT_PARENT_ID, parentId.c_str());
    if (SUCCEEDED(hr)) hr = changes_->SetStringValue(WPD_OBJECT_NAME, name.c_str());
    // The name and the original file name get the same text, and the folder is marked as not
    // hidden.
    if (SUCCEEDED(hr)) hr = changes_->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, name.c_str());
    if (SUCCEEDED(hr)) hr = changes_->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FOLDER);
    if (SUCCEEDED(hr)) hr = changes_->SetBoolValue(WPD_OBJECT_ISHIDDEN, FALSE);
    if (FAILED(hr)) return hr;
    LPWSTR id = nullptr;
    hr = content_->CreateObjectWithPropertiesOnly(changes_.Get(), &id);
    // The new id is copied out only on success. The returned text is freed in every case,
    // including when it is null.
    if (SUCCEEDED(hr) && id) folderId->assign(id);
    CoTaskMemFree(id);
    return hr;
}

HRESULT CWpdContentAccess::Rename(const std::wstring& objectId, const std::wstring& newName) {
    if (FAILED(status_)) return status_;
    CScopedLock lock(deviceLock_);
    HRESULT hr = EmptyChanges();
    // Only the original file name changes; WPD_OBJECT_NAME keeps its old value.
    if (SUCCEEDED(hr)) hr = changes_->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, newName.c_str());
    if (FAILED(hr)) return hr;
    CScopedComPtr<IPortableDeviceValues> results;
    hr = properties_->SetValues(objectId.c_str(), changes_.Get(), results.Receive());
    // A player that refuses the one value answers through the results, not the call.
    HRESULT refused = S_OK;
    if (SUCCEEDED(hr) && results.Get() &&
        SUCCEEDED(results->GetErrorValue(WPD_OBJECT_ORIGINAL_FILE_NAME, &refused)) && FAILED(refused)) {
        return refused;
    }
    return hr;
}

bool CWpdContentAccess::FindByPersistentId(const std::wstring& persistentId, std::wstring* objectId,
                                           HRESULT* answer) {
    // answer is preset, so the early return for an empty id reports E_INVALIDARG, or the stored
    // status failure when that comes first.
    if (answer) *answer = FAILED(status_) ? status_ : E_INVALIDARG;
    if (FAILED(status_) || persistentId.empty()) return false;
    CScopedComPtr<IPortableDevicePropVariantCollection> found;
    HRESULT hr = S_OK;
    {
        CScopedLock lock(deviceLock_);
        hr = OneText(persistentId);
        if (SUCCEEDED(hr)) hr = content_->GetObjectIDsFromPersistentUniqueIDs(ids_.Get(), found.Receive());
    }
    DWORD count = 0;
    PROPVARIANT id;
    PropVariantInit(&id);
    // Anything but exactly one result gives E_UNEXPECTED, e.g. a count of 0 or a failed GetCount.
    // A failure of the lookup call itself passes its own code.
    if (FAILED(hr) || !found.Get() || FAILED(found->GetCount(&count)) || count != 1 || FAILED(found->GetAt(0, &id))) {
        if (answer) *answer = FAILED(hr) ? hr : E_UNEXPECTED;
        return false;
    }
    // A device that knows no such object answers an empty id.
    const bool known = id.vt == VT_LPWSTR && id.pwszVal && *id.pwszVal;
    if (known) objectId->assign(id.pwszVal);
    PropVariantClear(&id);
    // An unknown object maps to ERROR_NOT_FOUND, which SaysNotThere counts as not there.
    if (answer) *answer = known ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return known;
}

HRESULT CWpdContentAccess::Delete(const std::wstring& objectId) {
    if (FAILED(status_)) return status_;
    CScopedLock lock(deviceLock_);
    const HRESULT hr = OneText(objectId);
    if (FAILED(hr)) return hr;
    // With no recursion, a folder that still has children is not removed together with them. No
    // per-object results are asked for.
    return content_->Delete(PORTABLE_DEVICE_DELETE_NO_RECURSION, ids_.Get(), nullptr);
}

HRESULT CWpdContentAccess::OpenData(const std::wstring& objectId, IStream** stream, DWORD* optimalBufferSize) {
    if (FAILED(status_)) return status_;
    // resources is declared before the lock, so it is released only after the lock has been let
    // go.
    CScopedComPtr<IPortableDeviceResources> resources;
    CScopedLock lock(deviceLock_);
    HRESULT hr = content_->Transfer(resources.Receive());
    if (FAILED(hr)) return hr;
    // Opens the default resource for reading only. The stream and the device's preferred buffer
    // size go back to the caller.
    return resources->GetStream(objectId.c_str(), WPD_RESOURCE_DEFAULT, STGM_READ, optimalBufferSize, stream);
}
