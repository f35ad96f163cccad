/*
 * Implements IPortableDevice for the simulated players. Create makes an instance and hands out the
 * interface asked for. Open binds it to one attached player id, kept in device_. Content,
 * SendCommand and GetPnPDeviceID need that id, and Close clears it so the same object can be
 * opened again. Vendor commands go to vendor_ with the bound id. Events and capabilities are not
 * offered.
 */
#include "standins/wpd/CStandinDevice.h"

#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CStandinContent.h"
#include "standins/wpd/CallStall.h"

#include <new>

namespace standin {

HRESULT CStandinDevice::Create(REFIID iid, void** result) {
    CStandinDevice* device = new (std::nothrow) CStandinDevice();
    if (!device) return E_OUTOFMEMORY;
    HRESULT hr = device->QueryInterface(iid, result);
    device->Release();
    return hr;
}

HRESULT CStandinDevice::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPortableDevice)) {
        *result = static_cast<IPortableDevice*>(this);
        AddRef();
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

HRESULT CStandinDevice::Open(LPCWSTR deviceId, IPortableDeviceValues*) {
    if (!deviceId) return E_POINTER;
    // Each object holds at most one open player; opening another first needs Close.
    if (!device_.empty()) return E_WPD_DEVICE_ALREADY_OPENED;
    // The wait comes before the fault and attachment checks, so a test holding Open can attach or
    // detach the player before it is looked at. An armed Open fault is counted and answered even
    // for a player that is not attached.
    CCallStall::Instance().WaitForPlayer(deviceId);
    HRESULT failure = S_OK;
    if (CSimulatedPlayers::Instance().TakeFault(Fault::Open, &failure)) return failure;
    // On this failure device_ stays empty, so Open can be called again.
    if (!CSimulatedPlayers::Instance().IsAttached(deviceId)) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    device_ = deviceId;
    return S_OK;
}

// Of the driver commands the simulated player answers only vendor operations; everything else the
// client reaches through Content.
HRESULT CStandinDevice::SendCommand(DWORD, IPortableDeviceValues* parameters, IPortableDeviceValues** results) {
    if (results) *results = nullptr;
    if (device_.empty()) return E_WPD_DEVICE_NOT_OPEN;
    // Attachment is not checked again here; the wait comes before the operation reaches vendor_.
    CCallStall::Instance().WaitForPlayer(device_);
    return vendor_.Execute(device_, parameters, results);
}

HRESULT CStandinDevice::Content(IPortableDeviceContent** content) {
    if (!content) return E_POINTER;
    *content = nullptr;
    if (device_.empty()) return E_WPD_DEVICE_NOT_OPEN;
    *content = new (std::nothrow) CStandinContent(device_);
    return *content ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStandinDevice::Capabilities(IPortableDeviceCapabilities** capabilities) {
    if (capabilities) *capabilities = nullptr;
    return E_NOTIMPL;
}

HRESULT CStandinDevice::Cancel() { return S_OK; }

HRESULT CStandinDevice::Close() {
    device_.clear();
    return S_OK;
}

HRESULT CStandinDevice::Advise(DWORD, IPortableDeviceEventCallback*, IPortableDeviceValues*, LPWSTR* cookie) {
    if (cookie) *cookie = nullptr;
    return E_NOTIMPL;
}

HRESULT CStandinDevice::Unadvise(LPCWSTR) { return E_NOTIMPL; }

HRESULT CStandinDevice::GetPnPDeviceID(LPWSTR* deviceId) {
    if (!deviceId) return E_POINTER;
    *deviceId = nullptr;
    if (device_.empty()) return E_WPD_DEVICE_NOT_OPEN;
    *deviceId = TaskString(device_.c_str());
    return *deviceId ? S_OK : E_OUTOFMEMORY;
}

}  // namespace standin
