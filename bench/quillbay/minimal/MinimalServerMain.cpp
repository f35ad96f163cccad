// A minimal local server to compare Quillbay's automation calls with: one object with one method
// answering a constant text, its IDispatch served from its type library as Quillbay's objects are,
// on an apartment-threaded main thread, registered with a ProgID, an AppID and its type library.
//   QbBenchMinimalServer.exe -RegServer | -UnregServer | -Embedding

#include <windows.h>

#include <new>

#include "MinimalServer.h"
#include "platform/com/CLocalServer.h"
#include "platform/com/CServerObject.h"
#include "platform/com/CTypeLibDispatch.h"
#include "platform/com/InterfaceTable.h"

namespace {

// Only the registration in kRegistration uses this AppID, which groups the server's one class.
const GUID kAppId = {0x3e8a61d4, 0x5b27, 0x4c90, {0xa1, 0xf3, 0x6d, 0x2c, 0x84, 0xb5, 0xe9, 0x04}};

// A function-local static, so the type information is built once, on the first call, and every
// CMinimalObject then shares it: the type library at version 1.0 and the IQbBenchMinimal
// interface.
CTypeInfoCache& MinimalTypeInfo() {
    static CTypeInfoCache typeInfo(LIBID_QbBenchMinimalServerLib, 1, 0, IID_IQbBenchMinimal);
    return typeInfo;
}

class CMinimalObject final : public CServerObject, public CTypeLibDispatch<IQbBenchMinimal> {
public:
    // The class factory's creation function: it refuses aggregation, and Release after
    // QueryInterface gives up the factory's own hold, so the caller holds the object only through
    // a successful query.
    static HRESULT Create(IUnknown* outer, REFIID iid, void** result) {
        *result = nullptr;
        // The result was cleared above, so every failure hands back null.
        if (outer) return CLASS_E_NOAGGREGATION;
        CMinimalObject* created = new (std::nothrow) CMinimalObject;
        if (!created) return E_OUTOFMEMORY;
        const HRESULT hr = created->QueryInterface(iid, result);
        created->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        // IID_IDispatch is answered with the IQbBenchMinimal pointer because that interface's
        // dispatch calls are served from the type library through CTypeLibDispatch.
        static const InterfaceEntry<CMinimalObject> kInterfaces[] = {
            {&IID_IQbBenchMinimal, [](CMinimalObject* self) -> IUnknown* { return static_cast<IQbBenchMinimal*>(self); }},
            {&IID_IDispatch, [](CMinimalObject* self) -> IUnknown* { return static_cast<IQbBenchMinimal*>(self); }},
        };
        return QueryInterfaceFromTable(this, kInterfaces, iid, result);
    }
    QB_SERVER_OBJECT_REFCOUNT

    HRESULT STDMETHODCALLTYPE GetVersion(BSTR* version) override {
        if (!version) return E_POINTER;
        *version = SysAllocString(L"1.0.0.0");
        // A null string from SysAllocString can only mean the allocation failed.
        return *version ? S_OK : E_OUTOFMEMORY;
    }

private:
    // The constructor is private, so objects come only from Create, on the heap.
    CMinimalObject() : CTypeLibDispatch<IQbBenchMinimal>(MinimalTypeInfo()) {}
    ~CMinimalObject() override = default;
};

// Registered with a versioned and a version-independent ProgID and a description.
const ServerClassInfo kRegisteredClasses[] = {
    {&CLSID_QbBenchMinimal, L"QuillbayBench.Minimal.1", L"QuillbayBench.Minimal", L"Quillbay benchmark minimal server"},
};

const ClassEntry kClassObjects[] = {
    {&CLSID_QbBenchMinimal, &CMinimalObject::Create},
};

// The count 1 must match the number of entries in kRegisteredClasses.
const ServerInfo kRegistration = {ServerInfo::Kind::LocalServer, &kAppId, L"Quillbay benchmark minimal server",
                                  nullptr, kRegisteredClasses, 1, true};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    // The temporary CLocalServer is destroyed at the end of this statement, before CoUninitialize,
    // and Run's status becomes the exit code.
    const int status = CLocalServer(kRegistration, kClassObjects, 1).Run();
    CoUninitialize();
    return status;
}
