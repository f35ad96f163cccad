#include "library/analysis/AnalysisSong.h"

#include "platform/dshow/DShow.h"

#include <process.h>

#include <cstring>
#include <new>

#include "library/analysis/AnalysisEngine.h"
#include "library/analysis/AnalysisMerge.h"
#include "library/analysis/VexalChecker.h"
#include "library/media/decode/AudioFormatProbe.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/WantedWait.h"
#include "platform/dshow/MediaType.h"

namespace {

constexpr DWORD kBufferWaitMs = 5000;
// How often the song's watch looks at the call on the decoder's threads; a held call is let go
// within this of its bound.
constexpr DWORD kWatchPeriodMs = 500;

}  // namespace

CAnalysisSong* CAnalysisSong::Create(IOwner* owner, uint32_t songId, DWORD endWaitMs,
                                     std::shared_ptr<CDetachedCaller> caller) {
    CAnalysisSong* song = new (std::nothrow) CAnalysisSong(owner, songId, endWaitMs, std::move(caller));
    if (song && (!song->bufferFree_.IsValid() || !song->endSent_.IsValid() || !song->ended_.IsValid() ||
                 !song->letGo_.IsValid())) {
        song->Release();
        return nullptr;
    }
    return song;
}

CAnalysisSong::CAnalysisSong(IOwner* owner, uint32_t songId, DWORD endWaitMs,
                             std::shared_ptr<CDetachedCaller> caller)
    : songId_(songId),
      endWaitMs_(endWaitMs),
      caller_(std::move(caller)),
      owner_(owner),
      bufferFree_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      endSent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      letGo_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CAnalysisSong::~CAnalysisSong() {
    StopWatch();
    ReleaseDecoder();
    ReleaseEngine();
}

HRESULT CAnalysisSong::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidMusicAnalysisEvents2)) {
        *result = static_cast<_IMusicAnalysisEvents2*>(this);
        AddRef();
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

ULONG CAnalysisSong::AddRef() { return ++references_; }

ULONG CAnalysisSong::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT CAnalysisSong::RunEngineCall(std::function<HRESULT()> step, bool usesDecoder) {
    auto result = std::make_shared<HRESULT>(E_ABORT);
    std::shared_ptr<CDetachedCall> call;
    {
        // Started and noted as one step: the tear-down waits for every call that started before
        // it, and none starts after it.
        CScopedLock lock(stateLock_);
        if (tornDown_) return E_ABORT;
        AddRef();
        // The step's late return reaches only the song and the result, both kept alive for it.
        call = caller_->Start([this, step, result] {
            *result = step();
            Release();
        });
        if (!call) {
            // The engine is still inside a call left behind (or no thread could be started).
            Release();
            heldByEngine_ = true;
            return HRESULT_FROM_WIN32(ERROR_BUSY);
        }
        lastCall_ = call;
        if (usesDecoder) lastDecoderCall_ = call;
    }
    if (!call->Wait(endWaitMs_, [this] { return IsWanted(); })) {
        if (IsWanted()) heldByEngine_ = true;
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    return *result;
}

HRESULT CAnalysisSong::Start(const std::wstring& path, uint32_t mediaType) {
    StartWatch();
    // One call for both steps: each hop to another thread costs, and a song takes many.
    return RunEngineCall([this, path, mediaType] {
        HRESULT hr = PrepareEngineAndDecoder();
        if (FAILED(hr)) return hr;
        if (!IsWanted()) return S_FALSE;
        return OpenDecoder(path, mediaType);
    }, true);
}

HRESULT CAnalysisSong::PrepareEngineAndDecoder() {
    CEngineCallMark mark(callerCallSince_);
    CScopedComPtr<IMusicAnalysisEngine> engine;
    HRESULT hr = CreateAnalysisEngine(engine.Receive());
    if (FAILED(hr)) return hr;
    // A creation that returned after the song was let go goes no further.
    if (!IsWanted()) return E_ABORT;
    CScopedComPtr<IConnectionPointContainer> container;
    CScopedComPtr<IConnectionPoint> connection;
    DWORD cookie = 0;
    hr = engine->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Receive()));
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(kIidMusicAnalysisEvents2, connection.Receive());
    if (SUCCEEDED(hr)) hr = connection->Advise(static_cast<_IMusicAnalysisEvents2*>(this), &cookie);
    if (FAILED(hr)) return hr;
    // The song keeps one reference, this step another for its calls below.
    engine->AddRef();
    CScopedComPtr<IMusicAnalysisEngine> current(engine.Get());
    {
        CScopedLock lock(stateLock_);
        engine_.Reset(engine.Detach());
        connection_.Reset(connection.Detach());
        cookie_ = cookie;
    }
    VARIANT option;
    VariantInit(&option);
    option.vt = VT_I4;
    option.lVal = kAnalysisOptionBufferLengthValue;
    hr = current->SetOption(kAnalysisOptionBufferLength, option);
    if (SUCCEEDED(hr)) hr = current->Initialize();
    if (FAILED(hr)) return hr;
    // The decoder's wait for the single-decode token ends once the song is let go.
    ITranscode2* decoder = CreateTranscode2(this, [this] { return IsWanted(); });
    if (!decoder) return E_OUTOFMEMORY;
    CScopedLock lock(stateLock_);
    decoder_ = decoder;
    return S_OK;
}

HRESULT CAnalysisSong::OpenDecoder(const std::wstring& path, uint32_t mediaType) {
    ITranscode2* decoder = nullptr;
    {
        CScopedLock lock(stateLock_);
        decoder = decoder_;
    }
    if (!decoder) return E_FAIL;
    int32_t sourceKind = 0;
    GetTranscodeSourceKind(static_cast<int32_t>(mediaType), &sourceKind);
    // The graph's start hands the engine its audio format, a call that may stall.
    HRESULT hr = decoder->SetFile(path.c_str(), sourceKind);
    if (SUCCEEDED(hr)) hr = decoder->Run();
    // S_FALSE is kept for a song no longer wanted.
    return FAILED(hr) ? hr : S_OK;
}

bool CAnalysisSong::IsWanted() {
    CScopedLock lock(ownerLock_);
    return owner_ && owner_->IsSongWanted();
}

IMusicAnalysisEngine* CAnalysisSong::TakeEngine() {
    CScopedLock lock(stateLock_);
    IMusicAnalysisEngine* engine = engine_.Get();
    if (engine) engine->AddRef();
    return engine;
}

bool CAnalysisSong::WaitWhileSongWanted(HANDLE event, DWORD timeoutMs) {
    if (WaitWhileWanted(event, timeoutMs, [this] { return IsWanted(); })) return true;
    if (IsWanted()) heldByEngine_ = true;
    return false;
}

bool CAnalysisSong::IsEngineCallOlderThan(DWORD ms) const {
    // Calls of one kind come one at a time: those on the decoder's threads (one buffer with the
    // engine at a time), and those through the caller or in the tear-down.
    return CEngineCallMark::IsOlderThan(decoderCallSince_, ms) || CEngineCallMark::IsOlderThan(callerCallSince_, ms);
}

void CAnalysisSong::StartWatch() {
    CScopedLock lock(watchLock_);
    if (watch_) return;
    // Without a timer the song goes unwatched: a held call then holds it until a cancel or a stop.
    if (!CreateTimerQueueTimer(&watch_, nullptr, &CAnalysisSong::OnWatch, this, kWatchPeriodMs, kWatchPeriodMs,
                               WT_EXECUTEDEFAULT)) {
        watch_ = nullptr;
    }
}

void CAnalysisSong::StopWatch() {
    HANDLE watch = nullptr;
    {
        CScopedLock lock(watchLock_);
        watch = watch_;
        watch_ = nullptr;
    }
    // Waits for a look under way: none reaches the song afterwards. The look takes the owner's
    // lock, which the caller does not hold.
    if (watch) DeleteTimerQueueTimer(nullptr, watch, INVALID_HANDLE_VALUE);
}

void CALLBACK CAnalysisSong::OnWatch(void* self, BOOLEAN) {
    CAnalysisSong* song = static_cast<CAnalysisSong*>(self);
    // The calls through the caller are bounded by their own waits.
    if (CEngineCallMark::IsOlderThan(song->decoderCallSince_, song->endWaitMs_)) song->EndHeld();
}

void CAnalysisSong::EndHeld() {
    if (endClaimed_) return;
    heldByEngine_ = true;
    End(false);
}

void CAnalysisSong::End(bool success) {
    if (endClaimed_.exchange(true)) return;
    SetEvent(ended_.Get());
    CScopedLock lock(ownerLock_);
    if (owner_) owner_->OnSongEnded(songId_, success);
}

void CAnalysisSong::OnMediaType(const AM_MEDIA_TYPE* type) {
    if (!IsWanted()) return;
    CScopedComPtr<IMusicAnalysisEngine> engine(TakeEngine());
    if (!engine) return;
    // Only a wave format block long enough for the channels, rate and sample size is read.
    WAVEFORMATEX format = {};
    if (!type || type->cbFormat < 16 || !CopyWaveFormatBlock(*type, &format)) {
        End(false);
        return;
    }
    HRESULT hr = S_OK;
    {
        CEngineCallMark mark(decoderCallSince_);
        hr = engine->SetAudioFormat(format.nChannels, static_cast<LONG>(format.nSamplesPerSec), format.wBitsPerSample);
    }
    SetEvent(bufferFree_.Get());
    if (FAILED(hr)) End(false);
}

HRESULT CAnalysisSong::OnSample(IMediaSample* sample) {
    if (!IsWanted()) {
        // Cancelled or let go: end the song now rather than decode it to the end unheard.
        End(false);
        return S_FALSE;
    }
    CScopedComPtr<IMusicAnalysisEngine> engine(TakeEngine());
    if (!engine || !sample) return S_FALSE;
    const long length = sample->GetActualDataLength();
    BYTE* data = nullptr;
    if (length <= 0 || FAILED(sample->GetPointer(&data)) || !data) return S_FALSE;
    if (!WaitWhileSongWanted(bufferFree_.Get(), kBufferWaitMs)) {
        End(false);
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    ResetEvent(bufferFree_.Get());
    if (buffer_.size() < static_cast<size_t>(length)) buffer_.resize(static_cast<size_t>(length));
    std::memcpy(buffer_.data(), data, static_cast<size_t>(length));
    // The call may stall; whatever it returns late to is this song's own, kept alive by the
    // decoder's reference until the decoder is torn down.
    HRESULT hr = S_OK;
    {
        CEngineCallMark mark(decoderCallSince_);
        hr = engine->PushBuffer(buffer_.data(), length, 0, 1);
    }
    if (FAILED(hr)) SetEvent(bufferFree_.Get());
    return hr;
}

void CAnalysisSong::OnEndOfStream() {
    if (WaitForSingleObject(endSent_.Get(), 0) == WAIT_OBJECT_0) return;
    SetEvent(endSent_.Get());
    // Both waits are bounded by the stop time and end at a cancel: a stalled engine must not hold
    // the stage, the cancel or the exit.
    WaitWhileSongWanted(bufferFree_.Get(), endWaitMs_);
    CScopedComPtr<IMusicAnalysisEngine> engine(TakeEngine());
    HRESULT hr = E_FAIL;
    if (engine && IsWanted()) {
        CEngineCallMark mark(decoderCallSince_);
        hr = engine->PushBuffer(nullptr, 0, 1, 1);
    }
    if (FAILED(hr)) {
        End(false);
        return;
    }
    if (!WaitWhileSongWanted(ended_.Get(), endWaitMs_)) End(false);
}

void CAnalysisSong::OnStop(int reason) {
    SetEvent(bufferFree_.Get());
    if (reason == 1 && WaitForSingleObject(endSent_.Get(), 0) != WAIT_OBJECT_0) {
        SetEvent(endSent_.Get());
        End(false);
    }
}

HRESULT CAnalysisSong::OnBufferDone(LONG abort) {
    SetEvent(bufferFree_.Get());
    if (abort) End(false);
    return S_OK;
}

HRESULT CAnalysisSong::OnAnalysisEnd(LONG, LONG status) {
    SetEvent(bufferFree_.Get());
    End(status >= 0 && status <= 2);
    return S_OK;
}

bool CAnalysisSong::AttachResult(CTNContent* content) {
    // The read works on its own copy of the record's payload: the record stays with the stage.
    auto read = std::make_shared<CResultRead>();
    if (content->byteArray) {
        read->existing.reset(CTNByteArray::CreateCopy(content->byteArray->data, content->byteArray->length));
        if (!read->existing) return false;
    }
    if (FAILED(RunEngineCall([this, read] { return ReadResult(read.get()); }, false))) return false;
    if (read->outcome == S_OK && read->clean) content->SetByteArray(read->clean.release());
    if (read->outcome == S_FALSE) content->SetByteArray(nullptr);
    return true;
}

HRESULT CAnalysisSong::ReadResult(CResultRead* read) {
    CEngineCallMark mark(callerCallSince_);
    read->outcome = E_FAIL;
    CScopedComPtr<IMusicAnalysisEngine> engine(TakeEngine());
    CScopedComPtr<IMusicAnalysisResult> result;
    if (!engine || FAILED(engine->GetResult(result.Receive())) || !result) return S_OK;
    bool measured = false;
    for (LONG item = 0; item < kAnalysisProbeItemCount && !measured; ++item) {
        VARIANT value;
        VariantInit(&value);
        if (FAILED(result->GetValue(item, &value)) || FAILED(VariantChangeType(&value, &value, 0, VT_I4))) {
            VariantClear(&value);
            break;
        }
        measured = value.lVal != kAnalysisNoValue;
        VariantClear(&value);
    }
    if (!measured) return S_OK;
    VARIANT payloadValue;
    VariantInit(&payloadValue);
    CTNByteArray* payload = nullptr;
    if (SUCCEEDED(result->GetValue(kAnalysisPayloadItem, &payloadValue))) ByteArrayFromVariant(payloadValue, &payload);
    VariantClear(&payloadValue);
    if (!payload) return S_OK;
    CTNByteArray* clean = nullptr;
    // The engine's private records never travel with the song, merged or not.
    read->outcome = read->existing ? MergeAnalysisData(read->existing.get(), payload, &clean)
                                   : CleanAnalysisPayload(payload, &clean);
    read->clean.reset(clean);
    delete payload;
    return S_OK;
}

void CAnalysisSong::ReleaseDecoder() {
    ITranscode2* decoder = nullptr;
    {
        CScopedLock lock(stateLock_);
        decoder = decoder_;
        decoder_ = nullptr;
    }
    if (!decoder) return;
    // The token goes back at once: the graph's own tear-down waits for its streaming thread,
    // which may be inside a stalled engine call, and the next song's decoder needs the token.
    decoder->ReleaseSingleMode();
    decoder->Release();
    delete decoder;
}

void CAnalysisSong::ReleaseEngine() {
    CScopedComPtr<IMusicAnalysisEngine> engine;
    CScopedComPtr<IConnectionPoint> connection;
    DWORD cookie = 0;
    {
        CScopedLock lock(stateLock_);
        engine.Reset(engine_.Detach());
        connection.Reset(connection_.Detach());
        cookie = cookie_;
        cookie_ = 0;
    }
    if (!connection && !engine) return;
    CEngineCallMark mark(callerCallSince_);
    if (connection && cookie) connection->Unadvise(cookie);
    if (engine) engine->Close();
}

HANDLE CAnalysisSong::StartTearDown(const std::wstring& workingCopy) {
    {
        CScopedLock lock(stateLock_);
        tearDownWorkingCopy_ = workingCopy;
        tornDown_ = true;
    }
    AddRef();
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CAnalysisSong::TearDownEntry, this, 0, nullptr));
    // Without a thread the song's reference is kept for good rather than its decoder and engine
    // torn down where one of their calls may stall; nobody waits for a tear-down that never comes.
    if (!thread) SetEvent(letGo_.Get());
    return thread;
}

unsigned __stdcall CAnalysisSong::TearDownEntry(void* self) {
    CAnalysisSong* song = static_cast<CAnalysisSong*>(self);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::shared_ptr<CDetachedCall> decoderCall;
    std::shared_ptr<CDetachedCall> engineCall;
    {
        CScopedLock lock(song->stateLock_);
        decoderCall = song->lastDecoderCall_;
        engineCall = song->lastCall_;
    }
    // Neither the decoder nor the engine is released under a call still inside it, and such a call
    // can be neither interrupted nor bounded: this thread waits as long as it takes. Whoever stops
    // waiting for the thread notes it as work left behind, and the stage asks the engine nothing
    // for another song until the thread is done, so at most one such thread waits per stage. The
    // decoder goes first, as a stalled result read does not hold it.
    if (decoderCall) WaitForSingleObject(decoderCall->Finished(), INFINITE);
    song->ReleaseDecoder();
    if (engineCall) WaitForSingleObject(engineCall->Finished(), INFINITE);
    song->ReleaseEngine();
    std::wstring workingCopy;
    {
        CScopedLock lock(song->stateLock_);
        workingCopy.swap(song->tearDownWorkingCopy_);
    }
    // The decoder has let go of the file only now.
    if (!workingCopy.empty()) DeleteFileW(workingCopy.c_str());
    SetEvent(song->letGo_.Get());
    song->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

bool CAnalysisSong::TearDown(DWORD waitMs, const std::wstring& workingCopy) {
    HANDLE thread = StartTearDown(workingCopy);
    if (!thread) {
        if (!workingCopy.empty()) DeleteFileW(workingCopy.c_str());
        DetachOwner();
        return false;
    }
    const bool done = WaitWhileWanted(thread, waitMs, [this] { return IsWanted(); });
    // The program's exit does not wait for a tear-down still under way either.
    if (!done) CLeftBehindWork::Join(thread);
    CloseHandle(thread);
    // The stage is done with the song: whatever of it still runs reaches the stage no more.
    DetachOwner();
    return done;
}

void CAnalysisSong::DetachOwner() {
    StopWatch();
    {
        CScopedLock lock(ownerLock_);
        owner_ = nullptr;
    }
    // A decoder call left inside the graph keeps no other graph waiting: the token it holds goes
    // back now, and one it takes from now on it gives back itself, as the song is not wanted.
    CScopedLock lock(stateLock_);
    if (decoder_) decoder_->ReleaseSingleMode();
}

void CAnalysisSong::Abandon(const std::wstring& workingCopy) {
    DetachOwner();
    endClaimed_ = true;
    // Wakes a decoder thread that waits for the engine: it finds the song no longer wanted.
    SetEvent(bufferFree_.Get());
    SetEvent(ended_.Get());
    HANDLE thread = StartTearDown(workingCopy);
    // The program's exit does not wait for that thread either.
    CLeftBehindWork::Join(thread);
    if (thread) CloseHandle(thread);
}
