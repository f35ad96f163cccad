/*
 * Implements IPortableDeviceResources for one player. The only resource is the default one, and it
 * can only be read, as a stream on the object's data file in the player's store. An object is
 * listed as having that resource only when the player gives it a data file. Writing, deleting and
 * making resources are not offered.
 */
#include "standins/wpd/CStandinResources.h"

#include "platform/wpd/PortableDevice.h"
#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CStandinKeyCollection.h"
#include "standins/wpd/CallStall.h"

#include <shlwapi.h>

namespace standin {

HRESULT CStandinResources::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPortableDeviceResources)) {
        *result = static_cast<IPortableDeviceResources*>(this);
        AddRef();
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

HRESULT CStandinResources::GetSupportedResources(LPCWSTR objectId, IPortableDeviceKeyCollection** keys) {
    if (!objectId || !keys) return E_POINTER;
    *keys = nullptr;
    CScopedComPtr<IPortableDeviceKeyCollection> result;
    HRESULT hr = CStandinKeyCollection::Create(IID_IPortableDeviceKeyCollection, reinterpret_cast<void**>(result.Receive()));
    if (FAILED(hr)) return hr;
    std::wstring path;
    // If the lookup fails (a folder, an object with properties only, or an unknown id), the answer
    // is an empty collection rather than an error.
    if (SUCCEEDED(CSimulatedPlayers::Instance().DataFile(device_, objectId, &path))) result->Add(WPD_RESOURCE_DEFAULT);
    *keys = result.Detach();
    return S_OK;
}

// Resources of the simulated player carry no attributes beyond their data.
HRESULT CStandinResources::GetResourceAttributes(LPCWSTR, REFPROPERTYKEY, IPortableDeviceValues**) {
    return E_NOTIMPL;
}

HRESULT CStandinResources::GetStream(LPCWSTR objectId, REFPROPERTYKEY key, DWORD mode, DWORD* optimalBufferSize,
                                     IStream** stream) {
    if (!objectId || !optimalBufferSize || !stream) return E_POINTER;
    *stream = nullptr;
    if (!IsSamePropertyKey(key, WPD_RESOURCE_DEFAULT)) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    // Data of an existing object is replaced by making a new object, never through its resource.
    if ((mode & (STGM_WRITE | STGM_READWRITE)) != 0) return STG_E_ACCESSDENIED;
    // Taken before the data file is looked up, so a held read sees the player as it is once
    // released.
    const CCallStall::CPass pass(CCallStall::kRead, device_);
    std::wstring path;
    HRESULT hr = CSimulatedPlayers::Instance().DataFile(device_, objectId, &path);
    if (FAILED(hr)) return hr;
    // The file is opened for reading only and shares every access. Passing FALSE means no file is
    // made, so a data file that has gone missing makes the call fail.
    hr = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                nullptr, stream);
    if (SUCCEEDED(hr)) *optimalBufferSize = kOptimalBufferSize;
    return hr;
}

HRESULT CStandinResources::Delete(LPCWSTR, IPortableDeviceKeyCollection*) { return E_NOTIMPL; }
HRESULT CStandinResources::Cancel() { return S_OK; }
HRESULT CStandinResources::CreateResource(IPortableDeviceValues*, IStream**, DWORD*, LPWSTR*) { return E_NOTIMPL; }

}  // namespace standin
