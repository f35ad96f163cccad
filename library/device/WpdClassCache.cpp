/*
 * Lets a thread keep the class factories of the COM classes it creates, so repeated creations of
 * one class skip the class lookup. The first cache constructed on a thread registers itself in a
 * TLS slot, and Create goes through it until that cache is destroyed. On a thread without an open
 * cache, or for a new class once every entry is taken, Create falls back to CoCreateInstance.
 */
#include "library/device/WpdClassCache.h"

namespace {

// The thread's open cache, in a system TLS slot rather than a thread_local: the runtime's emulated
// thread-local storage leaves handles behind each time a library that uses it is unloaded.
struct OpenCacheSlot {
    OpenCacheSlot() : index(TlsAlloc()) {}
    ~OpenCacheSlot() {
        if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    }
    CWpdClassCache* Get() const {
        return index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<CWpdClassCache*>(TlsGetValue(index));
    }
    void Set(CWpdClassCache* cache) const {
        if (index != TLS_OUT_OF_INDEXES) TlsSetValue(index, cache);
    }

    const DWORD index;
};

const OpenCacheSlot g_openCache;

}  // namespace

CWpdClassCache::CWpdClassCache() {
    // A cache made while another is open on the thread stays inactive. Create keeps using the
    // outer one, and this one never clears the slot.
    if (g_openCache.index == TLS_OUT_OF_INDEXES || g_openCache.Get()) return;
    g_openCache.Set(this);
    active_ = true;
}

CWpdClassCache::~CWpdClassCache() {
    // Each cached factory holds the reference that CoGetClassObject gave, and that reference is
    // released here.
    for (int i = 0; i < count_; ++i) entries_[i].factory->Release();
    if (active_) g_openCache.Set(nullptr);
}

HRESULT CWpdClassCache::Create(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (CWpdClassCache* open = g_openCache.Get()) return open->CreateFromCache(clsid, iid, object);
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

HRESULT CWpdClassCache::CreateFromCache(REFCLSID clsid, REFIID iid, void** object) {
    for (int i = 0; i < count_; ++i) {
        // A class seen before is made straight from its cached factory, without asking the system
        // for the class again.
        if (IsEqualCLSID(entries_[i].clsid, clsid)) return entries_[i].factory->CreateInstance(nullptr, iid, object);
    }
    // When all kCapacity entries are taken, a new class is created uncached; no entry is ever
    // evicted.
    if (count_ == kCapacity) return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    // A failed lookup is not cached, so the next request for that class tries the lookup again.
    if (FAILED(hr)) return hr;
    entries_[count_++] = Entry{clsid, factory};
    return factory->CreateInstance(nullptr, iid, object);
}
