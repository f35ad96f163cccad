/*
 * Implements the COM objects of the CD lookup: a control object, a file-identifying object, a link
 * object that fetches by identifier, the match both return, an options object and a class factory.
 * CreateFactory hands out a factory for a class id, and its CreateInstance builds the object
 * through CreateObject and queries it for the asked interface. Every lookup records itself through
 * Append, reads the scripted mode from the environment on each check, and fails with E_UNEXPECTED
 * while g_peerModule is null. Each object counts itself into one shared live count that
 * LiveObjects reports.
 */
#include "standins/cdlookup/CddbStandinObjects.h"

#include <oleauto.h>

#include <cwchar>
#include <new>
#include <string>

#include "standins/cdlookup/CddbStandinScript.h"

namespace cddb_standin {
namespace {

// Objects alive across every class here: raised in each constructor and lowered in each
// destructor, so a test can see that all references were released.
LONG g_liveObjects = 0;

// Reference counting and QueryInterface for an object of one interface.
template <typename Interface>
class CObject : public Interface {
public:
    // iid_ is the one interface, besides IUnknown, that QueryInterface answers for this object.
    explicit CObject(REFIID iid) : iid_(iid) { InterlockedIncrement(&g_liveObjects); }
    virtual ~CObject() { InterlockedDecrement(&g_liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        // Any other interface gets E_NOINTERFACE with the out pointer set to null.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        // references_ starts at 1, so the creator owns the first reference; the object deletes
        // itself when the count reaches 0, and the return uses the local left because the members
        // are gone by then.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

private:
    const IID iid_;
    LONG references_ = 1;
};

// A null BSTR becomes an empty string, so comparisons and concatenations never touch a null
// pointer.
std::wstring Text(BSTR value) { return value == nullptr ? std::wstring() : std::wstring(value); }

// Size-query protocol: length always receives the full size; a null buffer only asks for it; a
// smaller buffer copies nothing. Example: size 12, capacity 8 gives length 12 and E_INVALIDARG.
HRESULT CopyOut(const BYTE* bytes, ULONG size, BYTE* buffer, ULONG capacity, ULONG* length) {
    if (length == nullptr) return E_POINTER;
    *length = size;
    if (buffer == nullptr) return S_OK;
    if (capacity < size) return E_INVALIDARG;
    memcpy(buffer, bytes, size);
    return S_OK;
}

class CMatch : public CObject<ICddbMatch> {
public:
    explicit CMatch(const std::wstring& identifier) : CObject(IID_ICddbMatch), identifier_(identifier) {}
    HRESULT STDMETHODCALLTYPE GetIdentifier(BSTR* identifier) override {
        if (identifier == nullptr) return E_POINTER;
        *identifier = SysAllocString(identifier_.c_str());
        return *identifier != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataItem(BSTR name, long kind, BYTE* buffer, ULONG capacity,
                                          ULONG* length) override {
        // Only that one name with the binary kind carries data; anything else answers S_FALSE with
        // length 0, meaning nothing there rather than an error.
        if (Text(name) != L"ravelinvexal" || kind != kCddbDataItemBinary) {
            if (length != nullptr) *length = 0;
            return S_FALSE;
        }
        return CopyOut(kDataBlock, kDataBlockSize, buffer, capacity, length);
    }
    HRESULT STDMETHODCALLTYPE GetCoverArt(BYTE* buffer, ULONG capacity, ULONG* length) override {
        if (IsMode(L"nocover")) {
            if (length != nullptr) *length = 0;
            return S_FALSE;
        }
        return CopyOut(kCoverPicture, kCoverPictureSize, buffer, capacity, length);
    }

private:
    std::wstring identifier_;
};

class COptions : public CObject<ICddbOptions> {
public:
    COptions() : CObject(IID_ICddbOptions) {}
    HRESULT STDMETHODCALLTYPE SetProxyServer(BSTR host) override {
        host_ = Text(host);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProxyServerPort(long port) override {
        port_ = port;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLocalCachePath(BSTR path) override {
        path_ = Text(path);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLocalCacheTimeout(long value) override {
        timeout_ = value;
        return S_OK;
    }
    std::wstring Describe() const {
        // With nothing set this gives "|-2||0".
        return host_ + L"|" + std::to_wstring(port_) + L"|" + path_ + L"|" + std::to_wstring(timeout_);
    }

private:
    std::wstring host_;
    // Stays -2 until SetProxyServerPort is called, and Describe shows it as is.
    long port_ = -2;
    std::wstring path_;
    long timeout_ = 0;
};

class CControl : public CObject<ICddbControl> {
public:
    CControl() : CObject(IID_ICddbControl) {}
    HRESULT STDMETHODCALLTYPE SetClientInfo(BSTR clientId, BSTR clientTag, BSTR version, BSTR extra) override {
        // Recorded before the mode is checked, so the registration is reported even when
        // noregister refuses it.
        Report(L"QB_CDDB_STANDIN_CLIENT", Text(clientId) + L"|" + Text(clientTag) + L"|" + Text(version) + L"|" +
                                              Text(extra));
        return IsMode(L"noregister") ? E_ACCESSDENIED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(ICddbOptions** options) override {
        if (options == nullptr) return E_POINTER;
        *options = new (std::nothrow) COptions();
        return *options != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE SetOptions(ICddbOptions* options) override {
        if (options == nullptr) return E_POINTER;
        Report(L"QB_CDDB_STANDIN_OPTIONS", static_cast<COptions*>(options)->Describe());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Startup(long, long) override {
        // The real control module cannot work without its UI module's handle.
        return g_peerModule != nullptr ? S_OK : E_UNEXPECTED;
    }
    HRESULT STDMETHODCALLTYPE Shutdown() override { return S_OK; }
};

class CMusicId : public CObject<ICddbMusicId> {
public:
    CMusicId() : CObject(IID_ICddbMusicId) {}
    HRESULT STDMETHODCALLTYPE IdentifyFile(BSTR path, long* matchCount, ICddbMatch** best) override {
        if (matchCount == nullptr || best == nullptr) return E_POINTER;
        *best = nullptr;
        *matchCount = 0;
        // Recorded before any check, so lookups that fail still appear in QB_CDDB_STANDIN_CALLS;
        // the out values were cleared first, so every failure leaves null and 0.
        Append(L"QB_CDDB_STANDIN_CALLS", L"identify:" + Text(path) + L";");
        if (g_peerModule == nullptr) return E_UNEXPECTED;
        if (IsMode(L"slow")) Sleep(300);
        // With hold=NAME none of the mode checks below match, so once released the lookup ends in
        // a match.
        HoldWhenScripted();
        if (IsMode(L"fail")) return E_FAIL;
        if (IsMode(L"crash")) return RPC_E_SERVERFAULT;
        if (IsMode(L"nomatch")) return S_FALSE;
        *matchCount = IsMode(L"several") ? 3 : 1;
        *best = new (std::nothrow) CMatch(kMatchIdentifier);
        return *best != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

class CLink : public CObject<ICddbLink> {
public:
    CLink() : CObject(IID_ICddbLink) {}
    HRESULT STDMETHODCALLTYPE FetchByIdentifier(BSTR identifier, ICddbMatch** match) override {
        if (match == nullptr) return E_POINTER;
        *match = nullptr;
        Append(L"QB_CDDB_STANDIN_CALLS", L"fetch:" + Text(identifier) + L";");
        if (g_peerModule == nullptr) return E_UNEXPECTED;
        HoldWhenScripted();
        if (IsMode(L"fail")) return E_FAIL;
        if (IsMode(L"crash")) return RPC_E_SERVERFAULT;
        if (IsMode(L"nomatch")) return S_FALSE;
        *match = new (std::nothrow) CMatch(Text(identifier));
        return *match != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

class CFactory : public CObject<IClassFactory> {
public:
    explicit CFactory(REFCLSID classId) : CObject(IID_IClassFactory), classId_(classId) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // An unknown class id yields null here and is reported as E_OUTOFMEMORY.
        IUnknown* created = CreateObject(classId_);
        if (created == nullptr) return E_OUTOFMEMORY;
        const HRESULT hr = created->QueryInterface(riid, object);
        // Drops the creation reference: on success the caller holds the only one, and when
        // QueryInterface fails the object deletes itself.
        created->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    const CLSID classId_;
};

}  // namespace

// Three class ids are known; any other gives null. A created object carries one reference owned by
// the caller.
IUnknown* CreateObject(REFCLSID classId) {
    if (IsEqualCLSID(classId, CLSID_CddbControl)) return new (std::nothrow) CControl();
    if (IsEqualCLSID(classId, CLSID_CddbMusicId)) return new (std::nothrow) CMusicId();
    if (IsEqualCLSID(classId, CLSID_CddbLink)) return new (std::nothrow) CLink();
    return nullptr;
}

// Accepts any class id; an unknown one fails only when CreateInstance is called.
IClassFactory* CreateFactory(REFCLSID classId) { return new (std::nothrow) CFactory(classId); }

LONG LiveObjects() { return g_liveObjects; }

}  // namespace cddb_standin
