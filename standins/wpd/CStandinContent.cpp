/*
 * Implements IPortableDeviceContent for one opened player, named by device_, by passing each call
 * on to the CSimulatedPlayers instance that the whole process shares. Listing, deleting and
 * persistent-id lookup ask that instance directly. Properties and Transfer hand out new objects
 * bound to the same player. An upload with data only opens a CStandinUploadStream, which makes the
 * object when the stream is committed. Listing and deleting pass through CCallStall points, so a
 * test can hold the call there; moving and copying are not offered.
 */
#include "standins/wpd/CStandinContent.h"

#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CallStall.h"
#include "standins/wpd/CStandinObjectEnum.h"
#include "standins/wpd/CStandinProperties.h"
#include "standins/wpd/CStandinPropVariantCollection.h"
#include "standins/wpd/CStandinResources.h"
#include "standins/wpd/CStandinUploadStream.h"

#include <new>

namespace standin {

HRESULT CStandinContent::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPortableDeviceContent)) {
        *result = static_cast<IPortableDeviceContent*>(this);
        AddRef();
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

HRESULT CStandinContent::EnumObjects(DWORD, LPCWSTR parentId, IPortableDeviceValues*,
                                     IEnumPortableDeviceObjectIDs** enumerator) {
    if (!parentId || !enumerator) return E_POINTER;
    *enumerator = nullptr;
    // The pass is a local that lasts until the function returns, and it is taken before the
    // children are read.
    const CCallStall::CPass pass(CCallStall::kList, device_);
    std::vector<std::wstring> ids;
    HRESULT hr = CSimulatedPlayers::Instance().Children(device_, parentId, &ids);
    // A failed lookup returns here, so *enumerator stays null and no enumerator is made.
    if (FAILED(hr)) return hr;
    CStandinObjectEnum* result = new (std::nothrow) CStandinObjectEnum(std::move(ids));
    if (!result) return E_OUTOFMEMORY;
    *enumerator = result;
    return S_OK;
}

HRESULT CStandinContent::Properties(IPortableDeviceProperties** properties) {
    if (!properties) return E_POINTER;
    *properties = new (std::nothrow) CStandinProperties(device_);
    return *properties ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStandinContent::Transfer(IPortableDeviceResources** resources) {
    if (!resources) return E_POINTER;
    *resources = new (std::nothrow) CStandinResources(device_);
    return *resources ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStandinContent::CreateObjectWithPropertiesOnly(IPortableDeviceValues* values, LPWSTR* objectId) {
    if (!values) return E_POINTER;
    std::wstring id;
    // An empty data file with size 0 asks for an object without data.
    HRESULT hr = CSimulatedPlayers::Instance().CreateObject(device_, values, std::wstring(), 0, &id);
    if (FAILED(hr)) return hr;
    // The id is optional, and the object exists either way; if copying the id out fails, the call
    // answers E_OUTOFMEMORY although the object was made.
    if (objectId) {
        *objectId = TaskString(id.c_str());
        if (!*objectId) return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CStandinContent::CreateObjectWithPropertiesAndData(IPortableDeviceValues* values, IStream** data,
                                                           DWORD* optimalWriteBufferSize, LPWSTR* cookie) {
    if (!values || !data || !optimalWriteBufferSize) return E_POINTER;
    *data = nullptr;
    if (cookie) *cookie = nullptr;
    // Nothing is made yet: the stream checks the size and the parent now and makes the object only
    // at Commit. The cookie is always answered null.
    HRESULT hr = CStandinUploadStream::Create(device_, values, data);
    if (SUCCEEDED(hr)) *optimalWriteBufferSize = CStandinResources::kOptimalBufferSize;
    return hr;
}

HRESULT CStandinContent::Delete(DWORD options, IPortableDevicePropVariantCollection* objectIds,
                                IPortableDevicePropVariantCollection** results) {
    if (!objectIds) return E_POINTER;
    const CCallStall::CPass pass(CCallStall::kDelete, device_);
    CScopedComPtr<IPortableDevicePropVariantCollection> outcome;
    // The outcome collection is made only when the caller asks for results; if making it fails,
    // the call returns before anything is deleted.
    if (results) {
        *results = nullptr;
        HRESULT hr = CStandinPropVariantCollection::Create(IID_IPortableDevicePropVariantCollection,
                                                           reinterpret_cast<void**>(outcome.Receive()));
        if (FAILED(hr)) return hr;
    }
    DWORD count = 0;
    objectIds->GetCount(&count);
    HRESULT overall = S_OK;
    for (DWORD i = 0; i < count; ++i) {
        PROPVARIANT id;
        PropVariantInit(&id);
        HRESULT hr = objectIds->GetAt(i, &id);
        if (SUCCEEDED(hr)) {
            // Only a non-null string id is deleted, and it is deleted recursively only for exactly
            // PORTABLE_DEVICE_DELETE_WITH_RECURSION. Any other entry answers E_INVALIDARG for
            // itself, and the loop goes on with the next id.
            hr = id.vt == VT_LPWSTR && id.pwszVal
                     ? CSimulatedPlayers::Instance().Delete(device_, id.pwszVal,
                                                            options == PORTABLE_DEVICE_DELETE_WITH_RECURSION)
                     : E_INVALIDARG;
        }
        PropVariantClear(&id);
        // Each id's code is appended in order, failures included, so entry i of the results
        // answers entry i of objectIds.
        if (outcome.Get()) {
            PROPVARIANT code;
            PropVariantInit(&code);
            code.vt = VT_ERROR;
            code.scode = hr;
            outcome->Add(&code);
        }
        // One id: its own answer; several: S_FALSE when any of them failed.
        if (FAILED(hr)) overall = count == 1 ? hr : S_FALSE;
    }
    {
        // The work is done: held before the answer.
        const CCallStall::CPass answered(CCallStall::kDeleted, device_);
    }
    // The results reach the caller only after the kDeleted point, so a caller held there has no
    // outcome yet.
    if (results) *results = outcome.Detach();
    return overall;
}

// Each persistent id gives this session's object id, or an empty id when no object carries it.
HRESULT CStandinContent::GetObjectIDsFromPersistentUniqueIDs(IPortableDevicePropVariantCollection* uniqueIds,
                                                             IPortableDevicePropVariantCollection** objectIds) {
    if (!uniqueIds || !objectIds) return E_POINTER;
    *objectIds = nullptr;
    CScopedComPtr<IPortableDevicePropVariantCollection> found;
    HRESULT hr = CStandinPropVariantCollection::Create(IID_IPortableDevicePropVariantCollection,
                                                       reinterpret_cast<void**>(found.Receive()));
    DWORD count = 0;
    if (SUCCEEDED(hr)) hr = uniqueIds->GetCount(&count);
    // A failure to make the collection or to count the ids skips the loop. Unlike Delete, one bad
    // id here stops the whole call.
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        PROPVARIANT unique;
        PropVariantInit(&unique);
        hr = uniqueIds->GetAt(i, &unique);
        std::wstring id;
        if (SUCCEEDED(hr)) {
            hr = unique.vt == VT_LPWSTR && unique.pwszVal
                     ? CSimulatedPlayers::Instance().ObjectIdOf(device_, unique.pwszVal, &id)
                     : E_INVALIDARG;
        }
        PropVariantClear(&unique);
        if (FAILED(hr)) break;
        PROPVARIANT answer;
        PropVariantInit(&answer);
        answer.vt = VT_LPWSTR;
        // The answer borrows id's buffer, so it is not cleared; PropVariantClear would try to free
        // memory the string owns.
        answer.pwszVal = const_cast<LPWSTR>(id.c_str());
        hr = found->Add(&answer);
    }
    // On any failure the partial collection is dropped and *objectIds stays null.
    if (FAILED(hr)) return hr;
    *objectIds = found.Detach();
    return S_OK;
}

// Moves and copies are beyond what the simulated player offers.
HRESULT CStandinContent::Cancel() { return S_OK; }
HRESULT CStandinContent::Move(IPortableDevicePropVariantCollection*, LPCWSTR, IPortableDevicePropVariantCollection**) {
    return E_NOTIMPL;
}
HRESULT CStandinContent::Copy(IPortableDevicePropVariantCollection*, LPCWSTR, IPortableDevicePropVariantCollection**) {
    return E_NOTIMPL;
}

}  // namespace standin
