/*
 * Simulates the music-analysis engine for tests, following a script read from the environment. Any
 * call may first stall or wait on a named event, or fail by name, and the engine records what it
 * was given in a process-wide session. PushBuffer feeds the PCM to a payload builder and turns
 * each buffer, and the end of data, into an event. That event is either fired at once on the
 * pushing thread or queued for the engine's own thread, which Initialize starts and StopThread
 * ends. Events reach the one sink registered through the engine's own connection point.
 */
#include "standins/analysis/AnalysisEngineStandin.h"

#include <new>

#include "standins/analysis/AnalysisResultStandin.h"
#include "tests/support/HangBound.h"

namespace {

// Advise hands out this cookie for the single sink it allows, and Unadvise accepts no other.
constexpr DWORD kCookie = 1;
// A held call returns after this even when the test never releases it (a test that failed
// half-way): it only catches that, so it grows where the tests run slowly, as the tests' own
// hang catchers do; a test holding a call through many slow steps must not see it end by itself.
const DWORD kHoldLimitMs = HangBoundMs(120000);

// Walks records that each open with a 20-byte header whose bytes 16 to 19 hold the body's size,
// big-endian; for 44 bytes whose first header gives size 4, the next header starts at 24 and
// exactly fits. The tag is checked before the size, so a tagged header with an overlong size still
// counts, while an untagged one stops the walk with false.
bool HasStbfRecord(const BYTE* data, LONG length) {
    LONG at = 0;
    // Fewer than 20 bytes left cannot hold a header, so trailing bytes are ignored.
    while (length - at >= 20) {
        const uint32_t size = (uint32_t(data[at + 16]) << 24) | (uint32_t(data[at + 17]) << 16) |
                              (uint32_t(data[at + 18]) << 8) | data[at + 19];
        if (memcmp(data + at, "STBF", 4) == 0) return true;
        if (size > static_cast<uint32_t>(length - at - 20)) return false;
        at += 20 + static_cast<LONG>(size);
    }
    return false;
}

}  // namespace

// Zero-initialized once per process and shared by every engine; the counters raised with
// Interlocked calls may be bumped from several threads at once.
AnalysisStandinSession& CAnalysisEngineStandin::Session() {
    static AnalysisStandinSession session{};
    return session;
}

// The script is read here too, so the create stall, hold and failure happen before any engine
// exists; a scripted create failure leaves the session untouched.
HRESULT CAnalysisEngineStandin::Create(REFIID iid, void** result) {
    const CStandinScript script = CStandinScript::FromEnvironment();
    Delay(script, L"create");
    if (script.fail == L"create") return E_FAIL;
    CAnalysisEngineStandin* engine = new (std::nothrow) CAnalysisEngineStandin();
    if (!engine) return E_OUTOFMEMORY;
    const HRESULT hr = engine->QueryInterface(iid, result);
    engine->Release();
    return hr;
}

CAnalysisEngineStandin::CAnalysisEngineStandin() : script_(CStandinScript::FromEnvironment()) {
    AnalysisStandinSession& session = Session();
    // Each new engine starts the session over, keeping only the engine counts and the hold and
    // stall totals, which carry across engines; option 5 reads -1 until SetOption sets it.
    const LONG engines = session.engines + 1;
    const LONG live = session.liveEngines + 1;
    const LONG held = session.heldCalls;
    const LONG stallsEntered = session.stallsEntered;
    session = AnalysisStandinSession{};
    session.engines = engines;
    session.liveEngines = live;
    session.heldCalls = held;
    session.stallsEntered = stallsEntered;
    session.option5 = -1;
}

// StopThread is harmless after Close, since both threads are already joined by then.
CAnalysisEngineStandin::~CAnalysisEngineStandin() {
    StopThread();
    if (sink_) sink_->Release();
    --Session().liveEngines;
}

HRESULT CAnalysisEngineStandin::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidMusicAnalysisEngine)) {
        *result = static_cast<IMusicAnalysisEngine*>(this);
    } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
        *result = static_cast<IConnectionPointContainer*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT CAnalysisEngineStandin::Initialize() {
    // Counted before the scripted delay and failure, so a failing Initialize still shows.
    ++Session().initialized;
    Delay(script_, L"initialize");
    if (Fails(L"initialize")) return E_FAIL;
    // With synchronous events, or a thread already running, no thread starts; a second Initialize
    // adds none.
    if (!script_.syncEvents && !thread_.joinable()) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> guard(lock_);
            for (;;) {
                // Returns only when stopping with nothing queued; StopThread empties the queue
                // under the lock, so queued events are dropped, not fired, once a stop begins.
                wake_.wait(guard, [this] { return stopping_ || !events_.empty(); });
                if (events_.empty()) return;
                const CEvent event = events_.front();
                events_.pop_front();
                // Fire runs without the lock, so a sink that pushes another buffer from its
                // callback can queue it without deadlock.
                guard.unlock();
                Fire(event);
                guard.lock();
            }
        });
    }
    return S_OK;
}

HRESULT CAnalysisEngineStandin::Close() {
    Delay(script_, L"close");
    ++Session().closed;
    // stopping_ stays set afterwards, so later events are dropped and a thread started by a later
    // Initialize exits at once.
    StopThread();
    return S_OK;
}

void CAnalysisEngineStandin::StopThread() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        events_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (racer_.joinable()) racer_.join();
}

HRESULT CAnalysisEngineStandin::SetOption(LONG option, VARIANT value) {
    // Only a 4-byte integer for the buffer-length option is recorded; anything else is accepted
    // and ignored.
    if (option == kAnalysisOptionBufferLength && value.vt == VT_I4) Session().option5 = value.lVal;
    return S_OK;
}

HRESULT CAnalysisEngineStandin::SetAudioFormat(LONG channels, LONG sampleRate, LONG bitsPerSample) {
    Delay(script_, L"format");
    if (Fails(L"format")) return E_FAIL;
    Session().channels = channels;
    Session().sampleRate = sampleRate;
    Session().bitsPerSample = bitsPerSample;
    payload_.SetFormat(channels, sampleRate, bitsPerSample);
    return S_OK;
}

HRESULT CAnalysisEngineStandin::PushBuffer(const BYTE* data, LONG length, LONG endOfData, LONG flags) {
    AnalysisStandinSession& session = Session();
    // Counted before the failure check, so failing pushes are counted as well.
    if (flags != 1) ++session.badFlags;
    if (Fails(L"push")) return E_FAIL;
    // The end-of-data push ignores data and length and skips the push stall and hold.
    if (endOfData) {
        ++session.endPushes;
        // With noEnd the sink never hears that the analysis ended.
        if (script_.neverEnds) return S_OK;
        if (script_.race) {
            // The aborting buffer event and the end event arrive at once from two threads.
            if (racer_.joinable()) racer_.join();
            // The racer fires an aborting buffer event straight to the sink, bypassing the queue,
            // while the end event goes through Queue; the earlier racer is joined first, so only
            // one exists.
            racer_ = std::thread([this] { Fire(CEvent{false, 1}); });
        }
        Queue(CEvent{true, script_.endStatus});
        return S_OK;
    }
    // A zero-length buffer with a non-null pointer is accepted and counted.
    if (!data || length < 0) return E_INVALIDARG;
    Delay(script_, L"push");
    if (script_.pushStallMs > 0) {
        InterlockedIncrement(&session.stalls);
        InterlockedIncrement(&session.stallsEntered);
        Sleep(static_cast<DWORD>(script_.pushStallMs));
    }
    payload_.Feed(data, static_cast<size_t>(length));
    ++session.buffers;
    session.bytes += length;
    // Only the buffer whose count equals abortAfter reports 1: with abortAfter 3 the events carry
    // 0, 0, 1, 0 and so on; 0 or less never aborts.
    const bool abort = script_.abortAfter > 0 && ++buffers_ == script_.abortAfter;
    Queue(CEvent{false, abort ? 1 : 0});
    return S_OK;
}

void CAnalysisEngineStandin::Delay(const CStandinScript& script, const wchar_t* call) {
    // A call scripted for both sleeps first, then waits for the hold.
    if (script.stallCall == call && script.callStallMs > 0) {
        InterlockedIncrement(&Session().stallsEntered);
        Sleep(static_cast<DWORD>(script.callStallMs));
    }
    if (script.holdCall != call || script.holdEvent.empty()) return;
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, script.holdEvent.c_str());
    // Without the named release event there is no hold, and nothing is counted.
    if (!release) return;
    InterlockedIncrement(&Session().heldCalls);
    InterlockedIncrement(&Session().stallsEntered);
    // Another process (the test of a whole program) learns of the hold through this event.
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, (script.holdEvent + L".held").c_str());
    if (held) {
        SetEvent(held);
        CloseHandle(held);
    }
    // The call goes on after the release or after kHoldLimitMs, whichever comes first.
    WaitForSingleObject(release, kHoldLimitMs);
    CloseHandle(release);
}

void CAnalysisEngineStandin::Queue(CEvent event) {
    // Synchronous events reach the sink on the pushing thread before PushBuffer returns.
    if (script_.syncEvents) {
        Fire(event);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return;
        events_.push_back(event);
    }
    wake_.notify_one();
}

void CAnalysisEngineStandin::Fire(const CEvent& event) {
    // Only buffer events stall; the end event is delivered without delay.
    if (!event.end && script_.stallMs > 0) {
        InterlockedIncrement(&Session().stalls);
        InterlockedIncrement(&Session().stallsEntered);
        Sleep(static_cast<DWORD>(script_.stallMs));
    }
    // The sink is referenced under the lock, so an Unadvise on another thread cannot release it
    // during the callback; with no sink the event is lost.
    _IMusicAnalysisEvents2* sink = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        sink = sink_;
        if (sink) sink->AddRef();
    }
    if (!sink) return;
    if (event.end) {
        sink->OnAnalysisEnd(0, event.value);
    } else {
        sink->OnBufferDone(event.value);
    }
    sink->Release();
}

HRESULT CAnalysisEngineStandin::GetResult(IMusicAnalysisResult** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    Delay(script_, L"result");
    if (Fails(L"result")) return E_FAIL;
    // With empty set the measures are left out, but the mood payload is still built from every
    // buffer fed so far.
    auto* object = new (std::nothrow) CAnalysisResultStandin(
        script_.emptyResult ? std::vector<uint8_t>() : payload_.Measures(), payload_.Build(script_.moodScores));
    if (!object) return E_OUTOFMEMORY;
    *result = object;
    return S_OK;
}

HRESULT CAnalysisEngineStandin::CheckData(const BYTE* data, LONG length, LONG* verdict) {
    if (!verdict) return E_POINTER;
    *verdict = 0;
    // The verdict is zeroed before the delay, so a held check shows 0 until it resumes; a
    // non-negative scripted verdict then overrides the search for a tagged record.
    Delay(script_, L"check");
    *verdict = script_.checkVerdict >= 0 ? script_.checkVerdict : (data && HasStbfRecord(data, length) ? 1 : 0);
    return S_OK;
}

HRESULT CAnalysisEngineStandin::MergeData(const BYTE* oldData, LONG oldLength, const BYTE* newData, LONG newLength,
                                          VARIANT* merged) {
    if (!merged) return E_POINTER;
    VariantInit(merged);
    // A zero length may come with a null pointer; any other null or negative length fails before
    // the delay.
    if (oldLength < 0 || newLength < 0 || (oldLength && !oldData) || (newLength && !newData)) return E_INVALIDARG;
    Delay(script_, L"merge");
    // The new analysis first, then what the old payload held.
    std::vector<uint8_t> bytes(newData, newData + newLength);
    // Old {A, B} merged with new {C} gives {C, A, B}.
    bytes.insert(bytes.end(), oldData, oldData + oldLength);
    return MakeByteArrayVariant(bytes.data(), bytes.size(), merged);
}

HRESULT CAnalysisEngineStandin::EnumConnectionPoints(IEnumConnectionPoints** points) {
    // Enumeration is unsupported; the output is still nulled when given.
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CAnalysisEngineStandin::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // Only the events interface has a connection point, and it is the engine itself.
    if (!IsEqualIID(iid, kIidMusicAnalysisEvents2)) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT CAnalysisEngineStandin::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = kIidMusicAnalysisEvents2;
    return S_OK;
}

HRESULT CAnalysisEngineStandin::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
}

HRESULT CAnalysisEngineStandin::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    _IMusicAnalysisEvents2* events = nullptr;
    // The engine keeps the events reference queried here, not the IUnknown it was given.
    if (FAILED(sink->QueryInterface(kIidMusicAnalysisEvents2, reinterpret_cast<void**>(&events))) || !events)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard<std::mutex> guard(lock_);
    // A second Advise releases what it queried and fails, leaving the first sink in place.
    if (sink_) {
        events->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    sink_ = events;
    *cookie = kCookie;
    return S_OK;
}

HRESULT CAnalysisEngineStandin::Unadvise(DWORD cookie) {
    std::lock_guard<std::mutex> guard(lock_);
    // Once the sink is released, Fire drops every later event.
    if (cookie != kCookie || !sink_) return CONNECT_E_NOCONNECTION;
    sink_->Release();
    sink_ = nullptr;
    return S_OK;
}

HRESULT CAnalysisEngineStandin::EnumConnections(IEnumConnections** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}
