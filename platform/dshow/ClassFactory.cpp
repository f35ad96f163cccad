/*
 * Serves in-process COM classes from a table of CLSIDs and creation functions. DsGetClassObject
 * finds the matching entry and hands out a new CDsClassFactory, whose CreateInstance calls that
 * entry's function. CanUnloadNow lets the module go only when no LockServer lock, no factory and
 * no CDsUnknown::ActiveObjects count remains. Registration writes each class's CLSID key under
 * HKEY_CLASSES_ROOT, with an InprocServer32 path and the Both threading model; unregistration
 * deletes those trees and carries on past failures.
 */
#include "platform/dshow/ClassFactory.h"

#include <shlwapi.h>

#include <new>
#include <string>

#include "platform/dshow/DsUnknown.h"

namespace {
// LockServer(TRUE) calls minus LockServer(FALSE) calls, shared by every factory.
std::atomic<LONG> g_serverLocks{0};
// A factory a client holds keeps the server loaded as an object would.
std::atomic<LONG> g_liveFactories{0};

std::wstring ClsidKey(REFCLSID clsid) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

HRESULT SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
    const LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return HRESULT_FROM_WIN32(status);
}
}  // namespace

CDsClassFactory::CDsClassFactory(DsCreateInstance create) : create_(create) { ++g_liveFactories; }

CDsClassFactory::~CDsClassFactory() { --g_liveFactories; }

// Only IUnknown and IClassFactory are answered, and *object is null on every failure.
HRESULT STDMETHODCALLTYPE CDsClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CDsClassFactory::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE CDsClassFactory::Release() {
    // The new count is kept in a local because refs_ cannot be read after delete this.
    const LONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE CDsClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // An aggregating caller may only ask for the inner IUnknown.
    if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    // A null return counts as out of memory whatever hr holds; otherwise hr carries the
    // construction result.
    CDsUnknown* created = create_(outer, &hr);
    if (created == nullptr) return E_OUTOFMEMORY;
    // The temporary reference deletes an object whose construction failed.
    created->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = created->NonDelegatingQueryInterface(iid, object);
    created->NonDelegatingRelease();
    return hr;
}

HRESULT STDMETHODCALLTYPE CDsClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ++g_serverLocks;
    } else {
        --g_serverLocks;
    }
    return S_OK;
}

HRESULT CDsClassFactory::CanUnloadNow() {
    return g_serverLocks == 0 && g_liveFactories == 0 && CDsUnknown::ActiveObjects() == 0 ? S_OK : S_FALSE;
}

HRESULT RegisterInprocServer(REFCLSID clsid, const wchar_t* name, HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so it is refused like a failure.
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    const std::wstring key = ClsidKey(clsid);
    HKEY classKey = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &classKey, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    // Each step runs only if the ones before it succeeded; both keys are closed whatever the
    // result.
    HRESULT hr = SetStringValue(classKey, nullptr, name);
    HKEY serverKey = nullptr;
    if (SUCCEEDED(hr)) {
        status = RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
        hr = HRESULT_FROM_WIN32(status);
    }
    if (SUCCEEDED(hr)) hr = SetStringValue(serverKey, nullptr, path);
    if (SUCCEEDED(hr)) hr = SetStringValue(serverKey, L"ThreadingModel", L"Both");
    if (serverKey != nullptr) RegCloseKey(serverKey);
    RegCloseKey(classKey);
    return hr;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
    // SHDeleteKeyW, not RegDeleteTreeW: the filters run on XP, which lacks the latter.
    const LONG status = SHDeleteKeyW(HKEY_CLASSES_ROOT, ClsidKey(clsid).c_str());
    // A CLSID key that is already missing counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT DsGetClassObject(const DsServerClass* classes, size_t count, REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (!IsEqualCLSID(clsid, *classes[i].clsid)) continue;
        // Each request gets a new factory; after Release, only the reference that QueryInterface
        // added remains, or the factory is freed when the interface is refused.
        auto* factory = new (std::nothrow) CDsClassFactory(classes[i].create);
        if (factory == nullptr) return E_OUTOFMEMORY;
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DsRegisterServerClasses(const DsServerClass* classes, size_t count, HMODULE module) {
    for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = RegisterInprocServer(*classes[i].clsid, classes[i].name, module);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT DsUnregisterServerClasses(const DsServerClass* classes, size_t count) {
    HRESULT result = S_OK;
    for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = UnregisterInprocServer(*classes[i].clsid);
        // A later failure overwrites an earlier one, so the last failing HRESULT is returned,
        // while every class is still tried.
        if (FAILED(hr)) result = hr;
    }
    return result;
}
