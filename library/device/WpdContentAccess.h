#pragma once

#include "library/util/ScopedWin.h"
#include "library/util/ScopedCom.h"
#include "platform/wpd/PortableDeviceApi.h"

#include <cstdint>
#include <functional>
#include <string>

// The object look-ups of one open portable-device connection, each WPD call made under the
// controller's device lock and released between calls, so other threads' calls interleave.
class CWpdContentAccess {
public:
    // The objects the calls fill anew for each call instead of making their own: the key
    // collection of the reads, the one id of a delete or a persistent-id look-up, and the values of
    // a rename or a new folder. Each is only touched under the device lock, so accesses on several
    // threads sharing that lock may share them; what is not given is made at its first use and
    // kept for the access's later calls (making one costs Wine a look in the registry).
    struct Reusables {
        IPortableDeviceKeyCollection* readKeys;
        IPortableDevicePropVariantCollection* ids;
        IPortableDeviceValues* changes;
    };

    CWpdContentAccess(IPortableDevice* device, CCriticalSection& deviceLock, const Reusables& reusables = Reusables());

    // S_OK when the connection gave its content and property interfaces.
    HRESULT Status() const { return status_; }
    IPortableDeviceContent* Content() const { return content_.Get(); }

    // Each read gives, where asked, the player's answer for the object: S_OK when the object
    // answered (with or without a value under the key), else the failure the player gave.
    bool ReadString(const std::wstring& objectId, REFPROPERTYKEY key, std::wstring* value, HRESULT* answer = nullptr);
    bool ReadGuid(const std::wstring& objectId, REFPROPERTYKEY key, GUID* value);
    bool ReadUInt64(const std::wstring& objectId, REFPROPERTYKEY key, uint64_t* value, HRESULT* answer = nullptr);
    bool ReadDate(const std::wstring& objectId, REFPROPERTYKEY key, DATE* value, HRESULT* answer = nullptr);
    // Whether a failed call that named an object says the object is not on the player. Any other
    // failure (the player busy, timed out, gone or refusing) says nothing of it.
    static bool SaysNotThere(HRESULT answer);

    // Calls `visit` with each child id, fetched `batch` at a time; `visit` returns false to stop.
    // False when the children could not be listed or the walk was stopped.
    bool ForEachChild(const std::wstring& parentId, ULONG batch, const std::function<bool(const std::wstring&)>& visit);
    // The first child whose original file name is `name` (exactly, or ignoring case).
    bool FindChild(const std::wstring& parentId, const std::wstring& name, bool ignoreCase, std::wstring* childId);
    // This connection's id of the object that carries the persistent id; false when none does, or
    // when the player did not say (`answer` then tells which, as for the reads).
    // Object ids may change from one connection to the next, persistent ids do not.
    bool FindByPersistentId(const std::wstring& persistentId, std::wstring* objectId, HRESULT* answer = nullptr);
    // An ordinary (not hidden) folder object; gives its id.
    HRESULT CreateFolder(const std::wstring& parentId, const std::wstring& name, std::wstring* folderId);
    HRESULT Rename(const std::wstring& objectId, const std::wstring& newName);
    HRESULT Delete(const std::wstring& objectId);
    // A read stream of the object's data and the block size the device suggests for it.
    HRESULT OpenData(const std::wstring& objectId, IStream** stream, DWORD* optimalBufferSize);

private:
    HRESULT ReadValues(const std::wstring& objectId, REFPROPERTYKEY key, CScopedComPtr<IPortableDeviceValues>* values);
    // The id collection holding only `text`, and the emptied change values; under the device lock.
    HRESULT OneText(const std::wstring& text);
    HRESULT EmptyChanges();

    CCriticalSection& deviceLock_;
    // Refilled for each call (a walk over a folder reads a name per child).
    CScopedComPtr<IPortableDeviceKeyCollection> readKeys_;
    CScopedComPtr<IPortableDevicePropVariantCollection> ids_;
    CScopedComPtr<IPortableDeviceValues> changes_;
    CScopedComPtr<IPortableDeviceContent> content_;
    CScopedComPtr<IPortableDeviceProperties> properties_;
    HRESULT status_ = E_FAIL;
};
