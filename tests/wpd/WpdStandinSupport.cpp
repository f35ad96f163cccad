#include "tests/wpd/WpdStandinSupport.h"

#include "library/util/FileSystem.h"
#include "library/util/ScopedCom.h"
#include "platform/wpd/PortableDevice.h"

#include <vector>



namespace {

// The cast goes through void* so the FARPROC from GetProcAddress can become any function-pointer
// type T; a missing export yields null, which every caller tests.
template <class T>
T Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// Transfer yields the resources interface, and GetStream opens the default resource read-only and
// reports its preferred chunk size; a zero size would leave no buffer to read into, so it counts
// as unreadable too.
std::string ReadObjectData(IPortableDeviceContent* content, const std::wstring& objectId) {
    CScopedComPtr<IPortableDeviceResources> resources;
    CScopedComPtr<IStream> stream;
    DWORD optimal = 0;
    if (FAILED(content->Transfer(resources.Receive())) ||
        FAILED(resources->GetStream(objectId.c_str(), WPD_RESOURCE_DEFAULT, STGM_READ, &optimal, stream.Receive())) ||
        optimal == 0) {
        return "<unreadable>";
    }
    std::string bytes;
    std::vector<char> buffer(optimal);
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer.data(), optimal, &read)) && read > 0) bytes.append(buffer.data(), read);
    return bytes;
}

// Nothing was loaded when Install never got as far as LoadLibraryW; reset_ can still be null when
// Install stopped at a missing export.
CWpdStandin::~CWpdStandin() {
    if (!module_) return;
    if (reset_) reset_();
    Unregister();
    FreeLibrary(module_);
}

HRESULT CWpdStandin::Install() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps everything up to and including the last backslash, so the module's name can be
    // appended directly.
    folder.erase(folder.rfind(L'\\') + 1);
    module_ = LoadLibraryW((folder + WPD_STANDIN_MODULE).c_str());
    if (!module_) return HRESULT_FROM_WIN32(GetLastError());
    attach_ = Resolve<WpdStandinAttachFn>(module_, "WpdStandinAttach");
    detach_ = Resolve<WpdStandinDetachFn>(module_, "WpdStandinDetach");
    reset_ = Resolve<WpdStandinResetFn>(module_, "WpdStandinReset");
    armFault_ = Resolve<WpdStandinArmFaultFn>(module_, "WpdStandinArmFault");
    setVendor_ = Resolve<WpdStandinSetVendorFn>(module_, "WpdStandinSetVendor");
    operations_ = Resolve<WpdStandinOperationsFn>(module_, "WpdStandinOperations");
    stall_ = Resolve<WpdStandinStallFn>(module_, "WpdStandinStall");
    heldCalls_ = Resolve<WpdStandinHeldCallsFn>(module_, "WpdStandinHeldCalls");
    stallHoldsPlayer_ = Resolve<WpdStandinStallHoldsPlayerFn>(module_, "WpdStandinStallHoldsPlayer");
    // Any missing export fails the install; the module stays loaded and unregistered until the
    // destructor frees it.
    if (!attach_ || !detach_ || !reset_ || !armFault_ || !setVendor_ || !operations_ || !stall_ || !heldCalls_ ||
        !stallHoldsPlayer_) {
        return E_NOINTERFACE;
    }
    // The module's state is reset before its classes are registered.
    reset_();
    return Register();
}

HRESULT CWpdStandin::Register() {
    auto registerServer = Resolve<HRESULT(WINAPI*)()>(module_, "DllRegisterServer");
    if (!registerServer) return E_NOINTERFACE;
    HRESULT hr = registerServer();
    // Only a successful registration is recorded, so Unregister undoes nothing that did not
    // happen.
    registered_ = SUCCEEDED(hr);
    return hr;
}

HRESULT CWpdStandin::Unregister() {
    if (!registered_) return S_FALSE;
    auto unregisterServer = Resolve<HRESULT(WINAPI*)()>(module_, "DllUnregisterServer");
    if (!unregisterServer) return E_NOINTERFACE;
    // The flag is cleared before the call, so a failing unregistration is not attempted again.
    registered_ = false;
    return unregisterServer();
}

HRESULT CWpdStandin::Attach(const std::wstring& id, const std::wstring& friendlyName, const std::wstring& folder,
                            uint64_t capacity, const std::wstring& protocol, const std::wstring& description) {
    // The export takes the manufacturer and storage description as fixed strings, and its order
    // differs from the wrapper's: description and protocol come before the folder.
    return attach_(id.c_str(), friendlyName.c_str(), L"Tavrel", description.c_str(), protocol.c_str(),
                   folder.c_str(), L"Internal Storage", capacity);
}

HRESULT CWpdStandin::Detach(const std::wstring& id) { return detach_(id.c_str()); }

HRESULT CWpdStandin::SetVendor(const std::wstring& id, const std::wstring& extensionDescription,
                               const std::vector<WORD>& opcodes, const std::vector<BYTE>& deviceInfo,
                               DWORD responseCode) {
    return setVendor_(id.c_str(), extensionDescription.c_str(), opcodes.data(), static_cast<DWORD>(opcodes.size()),
                      deviceInfo.data(), static_cast<DWORD>(deviceInfo.size()), responseCode);
}

// Two calls: a null buffer asks only for the number of entries, then a vector of that size is
// filled.
std::vector<std::array<DWORD, 3>> CWpdStandin::Operations(const std::wstring& id) {
    const DWORD count = operations_(id.c_str(), nullptr, 0);
    std::vector<std::array<DWORD, 3>> entries(count);
    if (count > 0) {
        // Each array in the vector is passed as one DWORD[3] row.
        operations_(id.c_str(), reinterpret_cast<DWORD(*)[3]>(entries.data()), count);
    }
    return entries;
}

void CWpdStandin::ArmFault(WpdStandinFault fault, LONG nthCall, HRESULT failure) {
    armFault_(fault, nthCall, failure);
}

void CWpdStandin::Stall(WpdStandinStalledCall call, LONG nthCall, DWORD milliseconds) {
    stall_(call, nthCall, milliseconds);
}

void CWpdStandin::StallHoldsPlayer(bool holdsPlayer) { stallHoldsPlayer_(holdsPlayer ? TRUE : FALSE); }

LONG CWpdStandin::HeldCalls() { return heldCalls_(); }

void CWpdStandin::Reset() { reset_(); }
