// Entry points of the simulated player's in-process server: the COM exports that register and
// create its classes under the platform's class identifiers, and the test controls.

#include "platform/wpd/PortableDeviceApi.h"
#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CallStall.h"
#include "standins/wpd/CStandinDevice.h"
#include "standins/wpd/CStandinKeyCollection.h"
#include "standins/wpd/CStandinManager.h"
#include "standins/wpd/CStandinPropVariantCollection.h"
#include "standins/wpd/CStandinValues.h"
#include "standins/wpd/WpdStandinControl.h"

#include <new>
#include <string>
#include <vector>

namespace standin {

// A single process-wide counter, made on first use. LockServer moves it by one each way, and
// DllCanUnloadNow lets the module go only while it reads zero.
std::atomic<long>& LiveObjectCount() {
    static std::atomic<long> count{0};
    return count;
}

// Copies the text with its terminator into COM task memory, so the caller frees it with
// CoTaskMemFree. For example, L"ab" takes 3 characters, 6 bytes. The result is null if the
// allocation fails.
LPWSTR TaskString(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy) CopyMemory(copy, text, bytes);
    return copy;
}

namespace {

// Set once when the process attaches; DllRegisterServer reads it to find the path it writes for
// each class.
HMODULE g_module = nullptr;

using CreateFn = HRESULT (*)(REFIID, void**);

struct ClassEntry {
    const CLSID* clsid;
    CreateFn create;
};

// DllGetClassObject, DllRegisterServer and DllUnregisterServer all walk this table, so a class
// listed here is served, registered and removed together.
const ClassEntry kClasses[] = {
    {&CLSID_PortableDeviceManager, &CStandinManager::Create},
    {&CLSID_PortableDevice, &CStandinDevice::Create},
    {&CLSID_PortableDeviceValues, &CStandinValues::Create},
    {&CLSID_PortableDeviceKeyCollection, &CStandinKeyCollection::Create},
    {&CLSID_PortableDevicePropVariantCollection, &CStandinPropVariantCollection::Create},
};

// DllGetClassObject makes a new factory on each call, bound to the create function of the one
// class that matched.
class CClassFactory final : public CComObject, public IClassFactory {
public:
    explicit CClassFactory(CreateFn create) : create_(create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *result = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    STANDIN_IUNKNOWN_REFCOUNT

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** result) override {
        // The out pointer is cleared before either check, so the aggregation refusal leaves it
        // null.
        if (!result) return E_POINTER;
        *result = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(iid, result);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ++LiveObjectCount() : --LiveObjectCount();
        return S_OK;
    }

private:
    CreateFn create_;
};

// The braced form of a GUID is 38 characters plus its terminator, which fits in 64. The result is
// relative to HKEY_CLASSES_ROOT, as "CLSID\{...}".
std::wstring ClassKey(const CLSID& clsid) {
    wchar_t text[64];
    StringFromGUID2(clsid, text, 64);
    return std::wstring(L"CLSID\\") + text;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // No thread attach or detach notifications; this DllMain acts only on process attach.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    for (const ClassEntry& entry : kClasses) {
        if (!IsEqualCLSID(clsid, *entry.clsid)) continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(entry.create);
        if (!factory) return E_OUTOFMEMORY;
        // QueryInterface gives the caller its own reference. The Release that follows drops the
        // one this function holds, so the caller's reference, if any, is what keeps the factory.
        HRESULT hr = factory->QueryInterface(iid, result);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return LiveObjectCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short, so registration stops before
    // writing anything.
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    for (const ClassEntry& entry : kClasses) {
        std::wstring key = ClassKey(*entry.clsid) + L"\\InprocServer32";
        HKEY server = nullptr;
        LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &server,
                                     nullptr);
        if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
        const wchar_t model[] = L"Both";
        // The size counts the terminating null: (length + 1) characters.
        error = RegSetValueExW(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                               (length + 1) * sizeof(wchar_t));
        if (error == ERROR_SUCCESS) {
            // "Both" lets COM load the classes into either kind of apartment.
            error = RegSetValueExW(server, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model),
                                   sizeof(model));
        }
        RegCloseKey(server);
        if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    HRESULT result = S_OK;
    for (const ClassEntry& entry : kClasses) {
        // Removes each class's whole key. A key already gone is not an error, so unregistering
        // twice succeeds. A failure does not stop the loop; the last failure is the one returned.
        LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(*entry.clsid).c_str());
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(error);
    }
    return result;
}

extern "C" HRESULT WINAPI WpdStandinAttach(LPCWSTR id, LPCWSTR friendlyName, LPCWSTR manufacturer,
                                           LPCWSTR description, LPCWSTR protocol, LPCWSTR folder,
                                           LPCWSTR storageName, ULONGLONG capacity) {
    // Every string is required, even where an empty one would do.
    if (!id || !friendlyName || !manufacturer || !description || !protocol || !folder || !storageName) {
        return E_POINTER;
    }
    SimDeviceConfig config{id, friendlyName, manufacturer, description, protocol, folder, storageName, capacity};
    return CSimulatedPlayers::Instance().Attach(config);
}

extern "C" HRESULT WINAPI WpdStandinDetach(LPCWSTR id) {
    if (!id) return E_POINTER;
    return CSimulatedPlayers::Instance().Detach(id);
}

extern "C" void WINAPI WpdStandinReset() {
    CSimulatedPlayers::Instance().Reset();
    CCallStall::Instance().Reset();
}

extern "C" void WINAPI WpdStandinStall(int call, LONG nthCall, DWORD milliseconds) {
    // Only values from kWpdStallWrite to kWpdStallDeleted are armed; any other value is ignored
    // without an answer.
    if (call < kWpdStallWrite || call > kWpdStallDeleted) return;
    CCallStall::Instance().Arm(static_cast<CCallStall::Call>(call), nthCall, milliseconds);
}

extern "C" void WINAPI WpdStandinStallHoldsPlayer(BOOL holdsPlayer) {
    CCallStall::Instance().SetHoldsPlayer(holdsPlayer != FALSE);
}

extern "C" LONG WINAPI WpdStandinHeldCalls() { return CCallStall::Instance().HeldCount(); }

extern "C" void WINAPI WpdStandinArmFault(int fault, LONG nthCall, HRESULT failure) {
    // Only values from kWpdFaultOpen to kWpdFaultLookAfterDelete are passed on; anything else is
    // dropped.
    if (fault < kWpdFaultOpen || fault > kWpdFaultLookAfterDelete) return;
    CSimulatedPlayers::Instance().ArmFault(static_cast<Fault>(fault), nthCall, failure);
}

extern "C" HRESULT WINAPI WpdStandinSetVendor(LPCWSTR id, LPCWSTR extensionDescription, const WORD* opcodes,
                                              DWORD opcodeCount, const BYTE* deviceInfo, DWORD deviceInfoSize,
                                              DWORD responseCode) {
    // An array may be null only when its count is zero, since assign would otherwise read through
    // it.
    if (!id || !extensionDescription || (!opcodes && opcodeCount) || (!deviceInfo && deviceInfoSize)) {
        return E_POINTER;
    }
    SimVendorConfig vendor;
    vendor.extensionDescription = extensionDescription;
    vendor.opcodes.assign(opcodes, opcodes + opcodeCount);
    vendor.deviceInfo.assign(deviceInfo, deviceInfo + deviceInfoSize);
    vendor.responseCode = responseCode;
    return CSimulatedPlayers::Instance().SetVendor(id, vendor);
}

// Each row takes the opcode and the first two parameters. The total is returned even when it
// exceeds capacity, so a call with null entries or capacity 0 learns the size. For example, 5
// operations with capacity 3 fill 3 rows and return 5.
extern "C" DWORD WINAPI WpdStandinOperations(LPCWSTR id, DWORD (*entries)[3], DWORD capacity) {
    if (!id) return 0;
    std::vector<SimOperation> operations = CSimulatedPlayers::Instance().Operations(id);
    for (DWORD i = 0; entries && i < capacity && i < operations.size(); ++i) {
        const SimOperation& operation = operations[i];
        entries[i][0] = operation.opcode;
        // A missing parameter reads as 0, so a row cannot tell "absent" from a parameter that was
        // 0.
        entries[i][1] = operation.params.size() > 0 ? operation.params[0] : 0;
        entries[i][2] = operation.params.size() > 1 ? operation.params[1] : 0;
    }
    return static_cast<DWORD>(operations.size());
}
