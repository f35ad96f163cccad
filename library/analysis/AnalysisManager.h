#pragma once
// The chain stage that analyses songs for mood: for each song it creates the analysis engine,
// decodes the song and feeds the engine the PCM one buffer at a time (CAnalysisSong); when the
// engine reports the end, the cleaned result goes with the record. The work after ProcessContent
// happens on the decoder's and the engine's threads; the record is finished once, on the stage's
// own thread, or dropped when the stage is cancelled or stopped first.

#include <memory>
#include <string>
#include <vector>

#include "library/analysis/AnalysisSong.h"
#include "library/content/ParallelRunnableTNContentHandler.h"
#include "library/util/ScopedWin.h"

class CAnalysisManager : public CParallelRunnableTNContentHandler, private CAnalysisSong::IOwner {
public:
    class IListener {
    public:
        // state 0: a song's analysis started; 1: it finished.
        virtual void OnAnalysisProgress(int state, int reserved1, int reserved2, bool failed) = 0;

    protected:
        ~IListener() = default;
    };

    CAnalysisManager();
    ~CAnalysisManager() override;

    HRESULT Start() override;
    // A song in work is let go rather than waited for: a stalled engine holds neither the stop nor
    // a cancel (Reset after the owner's Cancel).
    HRESULT Stop() override;
    void Reset() override;

    void SetEnabled(bool enabled);
    void SetListener(IListener* listener);
    std::vector<std::wstring> GetReportList();
    void ClearReportList();

protected:
    void ProcessContent(CTNContent* content) override;
    void OnMessage(CThreadMessage* message) override;
    void OnThreadStart() override;
    void OnThreadEnd() override;

private:
    bool IsSongWanted() override { return IsAccepting(); }
    void OnSongEnded(uint32_t songId, bool success) override;
    // The song in work and its record when it is the one named (0: whichever), taken from the
    // stage: whoever takes it completes it or lets it go.
    CAnalysisSong* TakeSong(uint32_t songId, CTNContent** content);
    // On the stage's thread: the record goes on with the song's result.
    void CompleteSong(uint32_t songId, bool success);
    // Drops the record in work and leaves its song's engine and decoder to end by themselves.
    void AbandonSong(bool notify);
    // Keeps the song, whose engine and decoder may still be inside a call, as the one left behind.
    void KeepLeftBehind(CAnalysisSong* song);
    // Whether the engine may be asked for another song: the song left behind has let go of its
    // engine and decoder, at once or within the stop time-out (not waited for again once that has
    // passed in vain, nor at all while the engine holds one of that song's calls), and the stage
    // is not cancelled or stopped meanwhile.
    bool IsEngineFree();
    bool IsSongInWork(uint32_t songId);
    // The song's start, unless the song was let go meanwhile.
    void NotifyStarted(uint32_t songId, bool failed);
    void NotifyListener(int state, bool failed);
    // Lists the song for the run's report: the engine held it, or was still held by an earlier one.
    void ReportNotAnalysed(const CTNContent& content);
    bool IsEnabled();

    CCriticalSection stateLock_;
    bool enabled_ = true;
    // The song in work and its record, from ProcessContent until it is completed or let go.
    CAnalysisSong* song_ = nullptr;
    CTNContent* songContent_ = nullptr;
    uint32_t lastSongId_ = 0;
    // The last song let go before its engine and decoder had let go of it (a reference), and
    // whether a wait for them ran out with no engine call held (a tear-down stalled elsewhere):
    // that is not waited for again, or each song would wait the whole stop time.
    CAnalysisSong* leftBehind_ = nullptr;
    bool leftBehindStalled_ = false;

    CCriticalSection listenerLock_;
    IListener* listener_ = nullptr;

    // Where the songs' engine calls run; shared with the songs, which may outlive the stage.
    const std::shared_ptr<CDetachedCaller> engineCalls_;

    CCriticalSection reportLock_;
    // The songs not analysed because the engine held them (their source paths).
    std::vector<std::wstring> reportList_;
};
