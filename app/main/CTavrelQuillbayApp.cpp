/*
 * The automation App object: each instance joins the manager's live objects under
 * CCOMManager::Lock when built and leaves them when destroyed, so the event thread only reaches
 * objects that still exist. Client calls are forwarded to the coordinator through
 * CCOMManager::CallListener, except FireSpace, which posts a space request to the event thread and
 * returns at once. Clients put listeners into slots with Put; the event thread asks ListenerFor
 * for the cookie matching an event kind and ListenerCookies for every cookie held. Any change to
 * the slots, including the destructor's, posts ListenersChanged so the event thread lets go of
 * connections nobody holds.
 */
#include "app/main/CTavrelQuillbayApp.h"

#include "app/main/AutomationObjectCreate.h"
#include "app/main/AutomationTypeInfo.h"
#include "app/main/COMManagerMainThread.h"
#include "app/main/FileVersion.h"
#include "platform/com/InterfaceTable.h"

namespace {

using EventKind = CCOMManager::CMainThread::EventKind;

}  // namespace

CTavrelQuillbayApp::CTavrelQuillbayApp() : CQBDispatch<ITavrelQuillbayApp>(ITavrelQuillbayAppTypeInfo()) {
    CScopedLock guard(CCOMManager::Lock());
    CCOMManager::AddLiveObject(this);
}

CTavrelQuillbayApp::~CTavrelQuillbayApp() {
    {
        CScopedLock guard(CCOMManager::Lock());
        CCOMManager::RemoveLiveObject(this);
    }
    // The object has already left the live set, so no new event picks it; emptying the slots and
    // then posting ListenersChanged lets the event thread release the connections it kept for
    // these listeners.
    for (CListenerSlot& slot : listeners_) slot.Put(nullptr);
    CCOMManager::MainThread().PostListenersChanged();
}

HRESULT CTavrelQuillbayApp::Create(IUnknown* outer, REFIID iid, void** result) {
    return CreateAutomationObject<CTavrelQuillbayApp>(outer, iid, result);
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::QueryInterface(REFIID iid, void** result) {
    static const InterfaceEntry<CTavrelQuillbayApp> kInterfaces[] = {
        {&IID_ITavrelQuillbayApp,
         [](CTavrelQuillbayApp* self) -> IUnknown* { return static_cast<ITavrelQuillbayApp*>(self); }},
        {&IID_IDispatch, [](CTavrelQuillbayApp* self) -> IUnknown* { return static_cast<ITavrelQuillbayApp*>(self); }},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, result);
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::GetVersion(BSTR* version) {
    // A null out pointer is answered with S_OK and nothing is written.
    if (!version) return S_OK;
    // The program file does not change while it runs: its version resource is read once.
    static const std::wstring kVersion = GetFileVersionString();
    *version = SysAllocString(kVersion.c_str());
    return *version ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::GetResource(int resourceID, BSTR* value) {
    if (!value) return S_OK;
    *value = SysAllocString(CCOMManager::ResourceText(static_cast<UINT>(resourceID)).c_str());
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::GetHelpFile(BSTR* helpFile) {
    if (!helpFile) return E_INVALIDARG;
    *helpFile = nullptr;
    // helpFile was set to null first, so the client gets a null string with S_OK when the
    // coordinator writes nothing.
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.GetHelpFile(helpFile); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::Invoke(int* result) {
    if (!result) return E_INVALIDARG;
    *result = 0;
    {
        // Set under lock_, which ListenerFor also takes: from here on the object hears every event
        // kind, not only kInvoke.
        CScopedLock guard(lock_);
        connected_ = true;
    }
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.OnInvoke(result); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::Transfer(BSTR value, int fileType, int basePathLength, int* result) {
    if (!result) return E_INVALIDARG;
    *result = 0;
    // Kinds 2 to 14 pass through unchanged; any other value, such as 0 or 15, is sent as 1.
    const int requestKind = fileType >= 2 && fileType <= 14 ? fileType : 1;
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) {
        coordinator.Transfer(value, requestKind, basePathLength, result);
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::CancelTransfer(int* result) {
    if (!result) return E_INVALIDARG;
    *result = 0;
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.CancelTransfer(result); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::StartSync() {
    CCOMManager::CallListener([](CCOMManager::IListener& coordinator) { coordinator.StartSync(); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::FireSpace() {
    // The coordinator is not called here: the request is queued and the event thread handles it in
    // posting order.
    CCOMManager::MainThread().PostSpaceRequest();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::OpenLogFile() {
    CCOMManager::CallListener([](CCOMManager::IListener& coordinator) { coordinator.OpenLogFile(); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::OpenDeleteDialog(int mediaID) {
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.OpenDeleteDialog(mediaID); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::OpenSyncDialog(int mediaID) {
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.OpenSyncDialog(mediaID); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::OpenSettingDialog() {
    CCOMManager::CallListener([](CCOMManager::IListener& coordinator) { coordinator.OpenSettingDialog(); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CTavrelQuillbayApp::UpdateSetting(BSTR param) {
    CCOMManager::CallListener([&](CCOMManager::IListener& coordinator) { coordinator.UpdateSetting(param); });
    return S_OK;
}

HRESULT CTavrelQuillbayApp::Put(Slot slot, IDispatch* listener) {
    HRESULT hr;
    {
        CScopedLock guard(lock_);
        hr = listeners_[slot].Put(listener);
    }
    // Posted after lock_ is released, so the event thread is never waited on while this object's
    // lock is held.
    CCOMManager::MainThread().PostListenersChanged();
    return hr;
}

DWORD CTavrelQuillbayApp::ListenerFor(uint32_t eventKind) {
    // Indexed by event kind 0 to 10; kSpaceRequest (11) and kListenersChanged (0x100) fall past
    // the end and get 0.
    static const Slot kSlotOfKind[] = {
        kUpdateFreeSpace, kProgress,     kDeleteDialog,  kInvoke,     kTransferError, kStart,
        kEnd,             kUpdateFileNum, kUpdateSyncFolder, kSyncDialog, kSettingDialog,
    };
    if (eventKind >= sizeof(kSlotOfKind) / sizeof(kSlotOfKind[0])) return 0;
    CScopedLock guard(lock_);
    // Until its Invoke an object hears of devices only.
    if (!connected_ && eventKind != EventKind::kInvoke) return 0;
    // A cookie of 0 means no listener, as ListenerCookies treats it too.
    return listeners_[kSlotOfKind[eventKind]].Cookie();
}

std::vector<DWORD> CTavrelQuillbayApp::ListenerCookies() {
    std::vector<DWORD> cookies;
    CScopedLock guard(lock_);
    for (const CListenerSlot& slot : listeners_) {
        // Empty slots, with cookie 0, are skipped.
        if (DWORD cookie = slot.Cookie()) cookies.push_back(cookie);
    }
    return cookies;
}
