#pragma once
// One song's analysis: the engine and the decoder made for it, and the hand-over of decoded
// buffers between the decoder's threads and the engine's. Reference counted, so that a call into
// the engine that stalls keeps what it reaches (the buffer it was given, the events) alive until
// it returns, however long after the stage has let the song go.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/analysis/EngineCallMark.h"
#include "library/content/TNContent.h"
#include "library/media/decode/ITranscode2.h"
#include "library/util/DetachedCaller.h"
#include "library/util/ScopedCom.h"
#include "library/util/ScopedWin.h"
#include "platform/analysis/MusicAnalysisEngine.h"

class CAnalysisSong final : public _IMusicAnalysisEvents2, public ISampleReceiver2 {
public:
    class IOwner {
    public:
        // False once the stage's work is cancelled: the song ends early.
        virtual bool IsSongWanted() = 0;
        // The song's end, once, from whichever thread reached it first.
        virtual void OnSongEnded(uint32_t songId, bool success) = 0;

    protected:
        ~IOwner() = default;
    };

    // With one reference; null when memory runs out. endWaitMs bounds every call into the engine
    // and the waits at the end of the data (the stage's stop time-out).
    // The engine calls run on the caller's threads.
    static CAnalysisSong* Create(IOwner* owner, uint32_t songId, DWORD endWaitMs,
                                 std::shared_ptr<CDetachedCaller> caller);

    // The engine calls below run on a thread of the caller's, and the stage waits for them only
    // while the song is wanted and at most the end wait: a call that stalls is left behind, with
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT), and its late return reaches only the song.

    // Creates and connects the engine and the decoder, then opens the decoder on the media file (of
    // the record's media type) and starts it: the failing step's result, or S_FALSE, with nothing
    // opened, when the song was no longer wanted once the engine was ready.
    HRESULT Start(const std::wstring& path, uint32_t mediaType);
    // The engine's cleaned result attached to the record, when it measured anything; false when
    // the read was left behind, and the record is then left as it was.
    bool AttachResult(CTNContent* content);
    // Ends the song from the stage (a failed step): the owner hears of it as of any other end.
    void End(bool success);
    // Tears the decoder and the engine down on a thread of its own, then deletes the working copy
    // (when not empty), and waits for that at most waitMs, or until the owner no longer wants the
    // song; false when it was left to finish alone (work left behind). Either way the owner hears
    // nothing more.
    bool TearDown(DWORD waitMs, const std::wstring& workingCopy);
    // Lets the song go without waiting: the owner hears nothing more, and the decoder and the
    // engine are torn down on a thread of their own once their calls have returned; the working
    // copy (when not empty) is deleted after them.
    void Abandon(const std::wstring& workingCopy);
    // Set once the tear-down is over: every call into the engine and the decoder has returned and
    // both are released.
    HANDLE LetGo() const { return letGo_.Get(); }
    // Whether a call into the engine has been under way for longer than ms: an engine that does
    // not come back within a moment of the song's end is held, not merely slow to close.
    bool IsEngineCallOlderThan(DWORD ms) const;
    // Whether the song ended because the engine kept it past the bound: a call that did not return,
    // a buffer or an end that never came back.
    bool WasHeldByEngine() const { return heldByEngine_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnBufferDone(LONG abort) override;
    HRESULT STDMETHODCALLTYPE OnAnalysisEnd(LONG reserved, LONG status) override;

    void OnMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT OnSample(IMediaSample* sample) override;
    void OnEndOfStream() override;
    void OnStop(int reason) override;

private:
    CAnalysisSong(IOwner* owner, uint32_t songId, DWORD endWaitMs, std::shared_ptr<CDetachedCaller> caller);
    ~CAnalysisSong();

    // What a result read hands back: the record's payload it started from (a copy), and the
    // outcome of the cleaning or merging with the new result.
    struct CResultRead {
        std::unique_ptr<CTNByteArray> existing;
        std::unique_ptr<CTNByteArray> clean;
        HRESULT outcome = E_FAIL;
    };

    // usesDecoder: the step reaches the decoder too (the decoder is not released under it).
    HRESULT RunEngineCall(std::function<HRESULT()> step, bool usesDecoder);
    HRESULT PrepareEngineAndDecoder();
    HRESULT OpenDecoder(const std::wstring& path, uint32_t mediaType);
    HRESULT ReadResult(CResultRead* read);
    bool IsWanted();
    // The owner hears nothing more, and the decoder gives the single-decode token back.
    void DetachOwner();
    IMusicAnalysisEngine* TakeEngine();
    // True once the event is set; false when the song is no longer wanted or the time ran out (the
    // engine then held the song).
    bool WaitWhileSongWanted(HANDLE event, DWORD timeoutMs);
    // Ends the song as held by the engine, unless it ended already.
    void EndHeld();
    // A call on the decoder's threads is bounded by the song's watch, a timer of the system's
    // pool: the decoder's threads cannot leave the call, and the stage's thread waits for none.
    void StartWatch();
    void StopWatch();
    static void CALLBACK OnWatch(void* self, BOOLEAN fired);
    // Starts the tear-down thread; null when it could not be started.
    HANDLE StartTearDown(const std::wstring& workingCopy);
    static unsigned __stdcall TearDownEntry(void* self);
    void ReleaseDecoder();
    void ReleaseEngine();

    std::atomic<ULONG> references_{1};
    const uint32_t songId_;
    const DWORD endWaitMs_;
    const std::shared_ptr<CDetachedCaller> caller_;

    // Guards the owner: once cleared (abandoned) no event reaches it.
    CCriticalSection ownerLock_;
    IOwner* owner_;
    std::atomic<bool> endClaimed_{false};
    std::atomic<bool> heldByEngine_{false};
    // The tick at which the call now inside the engine began (never 0), 0 while none is.
    std::atomic<DWORD> decoderCallSince_{0};
    std::atomic<DWORD> callerCallSince_{0};
    CCriticalSection watchLock_;
    HANDLE watch_ = nullptr;

    CCriticalSection stateLock_;
    CScopedComPtr<IMusicAnalysisEngine> engine_;
    CScopedComPtr<IConnectionPoint> connection_;
    DWORD cookie_ = 0;
    ITranscode2* decoder_ = nullptr;
    std::wstring tearDownWorkingCopy_;
    // The engine call made last; once the tear-down has begun no other starts.
    std::shared_ptr<CDetachedCall> lastCall_;
    std::shared_ptr<CDetachedCall> lastDecoderCall_;
    bool tornDown_ = false;

    // One buffer is with the engine at a time: the one block is free again when bufferFree_ is set.
    std::vector<uint8_t> buffer_;
    CScopedHandle bufferFree_;
    CScopedHandle endSent_;
    CScopedHandle ended_;
    CScopedHandle letGo_;
};
