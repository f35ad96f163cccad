/*
 * Runs a worker thread that delivers program events to the script listeners registered on the live
 * application objects. Posting methods format each event's data into a heap CEventParams, record
 * the pointer in pending_ under pendingLock_ and post it to the thread. The thread takes it back
 * only if it is still pending, turns it into a VARIANT and calls every matching listener, deleting
 * the params afterwards. Stop waits only a bounded time, then deletes whatever is still pending
 * and refuses later posts until Start runs again. keptListeners_ holds each called listener's
 * IDispatch until no live object refers to its cookie.
 */
#include "app/main/COMManagerMainThread.h"

#include <new>
#include <sstream>
#include <vector>

#include "app/main/CTavrelQuillbayApp.h"
#include "library/util/LeftBehindWork.h"
#include "platform/com/CGitEntry.h"
#include "platform/com/CListenerSlot.h"

namespace {

using CEventParams = CCOMManager::CMainThread::CEventParams;
using EventKind = CCOMManager::CMainThread::EventKind;

// How an event's data reaches the listener: none, the text under kTextKey, the text under
// kSyncFolderKey, or the integer.
enum class Argument { kNone, kText, kSyncFolderText, kInt };

// Event kinds not listed here are fired with no argument.
Argument ArgumentOf(uint32_t kind) {
    switch (kind) {
        case EventKind::kFreeSpace:
        case EventKind::kProgress:
        case EventKind::kInvoke:
        case EventKind::kFileCount:
            return Argument::kText;
        case EventKind::kSyncFolder:
            return Argument::kSyncFolderText;
        case EventKind::kDeleteDialog:
        case EventKind::kSyncDialog:
        case EventKind::kSettingDialog:
            return Argument::kInt;
        default:
            return Argument::kNone;
    }
}

// Booleans travel in the joined text as "1" or "0".
const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

// A script's listener normally returns within milliseconds; one that has not within this time
// of the stop may never return, and the program's whole exit must end within seconds.
constexpr DWORD kCallbackWaitMs = 1000;
// The thread's own end (letting go of its connections to the clients) is waited for this long.
constexpr DWORD kStopLimitMs = 5000;
// Stop polls the thread in steps of this length, so it notices both limits within about 20 ms.
constexpr DWORD kStopSliceMs = 20;

// Marks the event thread as calling out of the process for the span of one scope.
class CCallingOut {
public:
    // The flag is raised for exactly the scope's life, so Stop can tell a thread blocked in a
    // client from one that is merely slow.
    explicit CCallingOut(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~CCallingOut() { flag_ = false; }
    CCallingOut(const CCallingOut&) = delete;
    CCallingOut& operator=(const CCallingOut&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

// A params object without an integer gives 0.
int CCOMManager::CMainThread::CEventParams::GetInt() const {
    auto found = ints_.find(kIntKey);
    return found == ints_.end() ? 0 : found->second;
}

// A missing key gives the fallback, not an error.
std::wstring CCOMManager::CMainThread::CEventParams::GetText(int key, const std::wstring& fallback) const {
    auto found = texts_.find(key);
    return found == texts_.end() ? fallback : found->second;
}

// Stopping here keeps the thread from outliving the object that owns its state.
CCOMManager::CMainThread::~CMainThread() { Stop(); }

// Returns 0 when already started or started now, -1 when the thread could not start.
int CCOMManager::CMainThread::Start() {
    if (started_) return 0;
    if (FAILED(CThreadBase::Start())) {
        CThreadBase::Stop();
        return -1;
    }
    started_ = true;
    // Clearing stopped_ lets PostEvent accept events again after an earlier Stop.
    stopped_ = false;
    return 0;
}

void CCOMManager::CMainThread::Stop() {
    // The thread may be inside a script's callback that never returns: the program's exit waits
    // for it a moment, never for good. Nothing can interrupt the call, so the thread is left to
    // end by itself once it returns.
    const DWORD start = GetTickCount();
    leftBehind_ = false;
    // Example: if the thread is inside a listener call, the loop gives up after about 1000 ms;
    // otherwise it gives up after 5000 ms. The unsigned tick difference stays right across the
    // counter's wrap.
    while (CThreadBase::Stop(kStopSliceMs) != S_OK) {
        const DWORD waited = GetTickCount() - start;
        if ((callingOut_ && waited >= kCallbackWaitMs) || waited >= kStopLimitMs) {
            leftBehind_ = true;
            // A thread that did not end is handed to CLeftBehindWork rather than waited for
            // further.
            CLeftBehindWork::Join(Thread());
            break;
        }
    }
    started_ = false;
    // From here on, PostEvent refuses and frees its params, so no event can slip in after the
    // pending set is emptied.
    CScopedLock guard(pendingLock_);
    stopped_ = true;
    // Params posted but never handled are freed here; a thread left behind cannot reach them,
    // because TakePending finds nothing.
    for (CEventParams* params : pending_) delete params;
    pending_.clear();
}

// Takes ownership of params in every case: queued, freed on refusal, or freed when posting fails.
// Returns E_ABORT after Stop.
HRESULT CCOMManager::CMainThread::PostEvent(uint32_t kind, CEventParams* params) {
    {
        CScopedLock guard(pendingLock_);
        if (stopped_) {
            delete params;
            return E_ABORT;
        }
        // The pointer is recorded before the message is posted, so the thread can never receive a
        // pointer it does not know.
        if (params) pending_.insert(params);
    }
    HRESULT hr = PostMessage(kind, reinterpret_cast<uintptr_t>(params));
    // The params are taken back out of pending_ before being deleted.
    if (FAILED(hr)) delete TakePending(reinterpret_cast<uintptr_t>(params));
    return hr;
}

// Gives back the params only if they are still in pending_, removing them; anything else,
// including a pointer already freed by Stop, yields null.
CCOMManager::CMainThread::CEventParams* CCOMManager::CMainThread::TakePending(uintptr_t param) {
    CEventParams* params = reinterpret_cast<CEventParams*>(param);
    if (!params) return nullptr;
    CScopedLock guard(pendingLock_);
    return pending_.erase(params) != 0 ? params : nullptr;
}

void CCOMManager::CMainThread::PostTextEvent(uint32_t kind, int key, const std::wstring& text) {
    // When allocation fails the event is silently not sent.
    CEventParams* params = new (std::nothrow) CEventParams;
    if (!params) return;
    params->SetText(key, text);
    PostEvent(kind, params);
}

void CCOMManager::CMainThread::PostIntEvent(uint32_t kind, int value) {
    CEventParams* params = new (std::nothrow) CEventParams;
    if (!params) return;
    params->SetInt(CEventParams::kIntKey, value);
    PostEvent(kind, params);
}

// Seven figures joined by bars: {1,2,3,4,5,6,7} becomes "1|2|3|4|5|6|7".
std::wstring CCOMManager::CMainThread::FreeSpaceText(const int32_t (&figures)[7]) {
    std::wostringstream text;
    for (size_t index = 0; index < 7; ++index) text << (index ? L"|" : L"") << figures[index];
    return text.str();
}

// Phase 2, name "a", value 5, total 10 give "2|a|5|10".
std::wstring CCOMManager::CMainThread::ProgressText(int phase, const std::wstring& name, int value, int32_t total) {
    std::wostringstream text;
    text << phase << L"|" << name << L"|" << value << L"|" << total;
    return text.str();
}

// Twelve bar-separated fields, with the three flags written as "1" or "0".
std::wstring CCOMManager::CMainThread::InvokeText(const InvokeDescription& d) {
    std::wostringstream text;
    text << d.field1 << L"|" << d.field2 << L"|" << d.field3 << L"|" << d.field4 << L"|" << d.field5 << L"|"
         << d.field6 << L"|" << d.field7 << L"|" << d.field8 << L"|" << Flag(d.flag9) << L"|" << Flag(d.flag10)
         << L"|" << d.field11 << L"|" << Flag(d.flag12);
    return text.str();
}

std::wstring CCOMManager::CMainThread::FileNumText(int32_t current, int32_t total) {
    std::wostringstream text;
    text << current << L"|" << total;
    return text.str();
}

void CCOMManager::CMainThread::PostUpdateFreeSpace(const int32_t (&figures)[7]) {
    PostTextEvent(kFreeSpace, CEventParams::kTextKey, FreeSpaceText(figures));
}

void CCOMManager::CMainThread::PostProgress(int phase, const std::wstring& name, int value, int32_t total) {
    PostTextEvent(kProgress, CEventParams::kTextKey, ProgressText(phase, name, value, total));
}

void CCOMManager::CMainThread::PostDeleteDialog(int state) { PostIntEvent(kDeleteDialog, state); }

void CCOMManager::CMainThread::PostInvoke(const InvokeDescription& description) {
    PostTextEvent(kInvoke, CEventParams::kTextKey, InvokeText(description));
}

void CCOMManager::CMainThread::PostUpdateFileNum(int32_t current, int32_t total) {
    PostTextEvent(kFileCount, CEventParams::kTextKey, FileNumText(current, total));
}

void CCOMManager::CMainThread::PostUpdateSyncFolder(const std::wstring& text) {
    PostTextEvent(kSyncFolder, CEventParams::kSyncFolderKey, text);
}

void CCOMManager::CMainThread::PostText(IAutomationEvents::Kind kind, const std::wstring& text) {
    // The key is chosen by kind so HandleMessage reads the text back from the key it expects.
    PostTextEvent(kind, static_cast<uint32_t>(kind) == kSyncFolder ? CEventParams::kSyncFolderKey : CEventParams::kTextKey, text);
}

void CCOMManager::CMainThread::PostSyncDialog(int state) { PostIntEvent(kSyncDialog, state); }

void CCOMManager::CMainThread::PostSettingDialog(int state) { PostIntEvent(kSettingDialog, state); }

void CCOMManager::CMainThread::OnThreadStart() {
    // The thread tries a single-threaded apartment first and falls back to the multithreaded one
    // if that call returns E_INVALIDARG.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == E_INVALIDARG) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void CCOMManager::CMainThread::OnThreadEnd() {
    {
        // Releasing a kept listener can call into its client, so the release counts as calling
        // out, and Stop's shorter limit applies.
        CCallingOut callingOut(callingOut_);
        keptListeners_.clear();
    }
    // The listeners are released before COM is shut down on this thread.
    CoUninitialize();
}

void CCOMManager::CMainThread::OnMessage(CThreadMessage* message) {
    // Only a pointer still pending is used, so a message whose params were already freed is
    // handled with none.
    CEventParams* params = TakePending(message->param);
    {
        CCallingOut callingOut(callingOut_);
        HandleMessage(message->id, params);
    }
    delete params;
    // The message no longer refers to the freed params.
    message->param = 0;
}

// Turns one posted event into a listener call; events that need data but arrived without params
// are dropped.
void CCOMManager::CMainThread::HandleMessage(uint32_t kind, const CEventParams* params) {
    // The two control messages are checked before the range check below, which only ever lets
    // listener events through.
    if (kind == kListenersChanged) {
        DropUnheldListeners();
        return;
    }
    if (kind == kSpaceRequest) {
        FireSpaceRequest();
        return;
    }
    if (kind >= kEventKindCount) return;
    CScopedVariant argument;
    switch (ArgumentOf(kind)) {
        case Argument::kText:
            if (!params) return;
            argument = CScopedVariant(params->GetText(CEventParams::kTextKey).c_str());
            break;
        case Argument::kSyncFolderText:
            if (!params) return;
            argument = CScopedVariant(params->GetText(CEventParams::kSyncFolderKey).c_str());
            break;
        case Argument::kInt:
            if (!params) return;
            argument = CScopedVariant(static_cast<LONG>(params->GetInt()));
            break;
        case Argument::kNone:
            break;
    }
    // An event with no argument calls the listener with zero arguments instead of an empty
    // VARIANT.
    FireToLiveObjects(kind, argument.Type() == VT_EMPTY ? nullptr : &argument.Get());
}

void CCOMManager::CMainThread::FireToLiveObjects(uint32_t kind, const VARIANT* argument) {
    // The targets are collected under the locks and called after letting go: a client may call
    // the program back from inside its listener, and that call needs these locks.
    std::vector<DWORD> targets;
    {
        CScopedLock guard(CCOMManager::Lock());
        for (CTavrelQuillbayApp* object : CCOMManager::LiveObjects()) {
            const DWORD cookie = object->ListenerFor(kind);
            if (cookie != 0) targets.push_back(cookie);
        }
    }
    // A failed call (the client has gone, the script raised an error) changes nothing for the others.
    for (DWORD cookie : targets) FireListener(cookie, argument);
}

// Fetches the listener's IDispatch by cookie once and keeps it in keptListeners_, then calls its
// default member with zero or one argument.
HRESULT CCOMManager::CMainThread::FireListener(DWORD cookie, const VARIANT* argument) {
    // Only the first call for a cookie goes through the fetch; a failed fetch skips the call and
    // caches nothing.
    if (keptListeners_.find(cookie) == keptListeners_.end()) {
        CScopedComPtr<IDispatch> kept;
        HRESULT hr = CGitEntry::Fetch(cookie, IID_IDispatch, &kept);
        if (FAILED(hr)) return hr;
        keptListeners_.emplace(cookie, std::move(kept));
    }
    return CListenerSlot::CallMember(cookie, DISPID_VALUE, argument, argument ? 1 : 0);
}

// Unlike the listener events, the space request is fired while CCOMManager::Lock() is still held.
void CCOMManager::CMainThread::FireSpaceRequest() {
    CScopedLock guard(CCOMManager::Lock());
    if (IListener* listener = CCOMManager::Listener()) listener->FireSpace();
}

// Releases every kept listener whose cookie no live object still holds.
void CCOMManager::CMainThread::DropUnheldListeners() {
    std::set<DWORD> held;
    {
        CScopedLock guard(CCOMManager::Lock());
        for (CTavrelQuillbayApp* object : CCOMManager::LiveObjects()) {
            for (DWORD cookie : object->ListenerCookies()) held.insert(cookie);
        }
    }
    for (auto kept = keptListeners_.begin(); kept != keptListeners_.end();) {
        // erase returns the next element, so the walk goes on without an invalid iterator.
        kept = held.count(kept->first) ? std::next(kept) : keptListeners_.erase(kept);
    }
}
