#include "library/analysis/AnalysisManager.h"

#include "library/analysis/VexalChecker.h"
#include "library/util/WantedWait.h"

namespace {

// The stage's own message that completes the song in work; its parameter is the song's number
// shifted left by one, with the low bit set for success.
constexpr uint32_t kCompleteSongMessage = 1;
// A song's engine and decoder normally close within moments; one that takes longer is left to
// close by itself, so that a stalled engine holds neither the next song nor the stop for long.
constexpr DWORD kTearDownWaitMs = 1000;
// A call of a let-go song that has lasted this long is held by the engine, not merely slow on a
// busy machine: the next song does not wait for that song's tear-down.
constexpr DWORD kHeldCallMs = 5000;

}  // namespace

CAnalysisManager::CAnalysisManager() : engineCalls_(std::make_shared<CDetachedCaller>(COINIT_APARTMENTTHREADED)) {
    stopTimeout_ = 15000;
}

CAnalysisManager::~CAnalysisManager() {
    Stop();
    if (leftBehind_) leftBehind_->Release();
}

HRESULT CAnalysisManager::Start() { return CParallelRunnableTNContentHandler::Start(); }

HRESULT CAnalysisManager::Stop() {
    // Ends every wait for the engine at once, the wait for a result read included.
    Cancel();
    AbandonSong(false);
    return CParallelRunnableTNContentHandler::Stop();
}

void CAnalysisManager::Reset() {
    // After a cancel the song in work is dropped at once: its engine may be stalled in a call
    // that returns much later, or never.
    if (IsCancelled()) AbandonSong(true);
    CParallelRunnableTNContentHandler::Reset();
}

void CAnalysisManager::SetEnabled(bool enabled) {
    CScopedLock lock(stateLock_);
    enabled_ = enabled;
}

bool CAnalysisManager::IsEnabled() {
    CScopedLock lock(stateLock_);
    return enabled_;
}

void CAnalysisManager::SetListener(IListener* listener) {
    CScopedLock lock(listenerLock_);
    listener_ = listener;
}

void CAnalysisManager::NotifyStarted(uint32_t songId, bool failed) {
    // Under the listener's lock: a cancel that lets the song go announces its end after this, or
    // has let it go before and this stays silent.
    CScopedLock lock(listenerLock_);
    if (listener_ && IsSongInWork(songId)) listener_->OnAnalysisProgress(0, 0, 0, failed);
}

void CAnalysisManager::NotifyListener(int state, bool failed) {
    CScopedLock lock(listenerLock_);
    if (listener_) listener_->OnAnalysisProgress(state, 0, 0, failed);
}

std::vector<std::wstring> CAnalysisManager::GetReportList() {
    CScopedLock lock(reportLock_);
    return reportList_;
}

void CAnalysisManager::ReportNotAnalysed(const CTNContent& content) {
    CScopedLock lock(reportLock_);
    reportList_.push_back(content.sourcePath);
}

void CAnalysisManager::ClearReportList() {
    CScopedLock lock(reportLock_);
    reportList_.clear();
}

void CAnalysisManager::OnThreadStart() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void CAnalysisManager::OnThreadEnd() { CoUninitialize(); }

CAnalysisSong* CAnalysisManager::TakeSong(uint32_t songId, CTNContent** content) {
    CScopedLock lock(stateLock_);
    CAnalysisSong* song = song_;
    if (!song || (songId != 0 && songId != lastSongId_)) return nullptr;
    song_ = nullptr;
    if (content) *content = songContent_;
    songContent_ = nullptr;
    return song;
}

bool CAnalysisManager::IsSongInWork(uint32_t songId) {
    CScopedLock lock(stateLock_);
    return song_ && songId == lastSongId_;
}

void CAnalysisManager::ProcessContent(CTNContent* content) {
    if (!content || !IsEnabled() || content->hasMoodData || content->analysisNotWanted ||
        content->kind != CTNContent::kSong || !IsAnalysableMediaType(content->fileType)) {
        ForwardCurrent();
        return;
    }
    if (!IsEngineFree()) {
        // As a song whose engine failed, unless the stage was reset or stopped meanwhile.
        if (IsAccepting()) {
            ReportNotAnalysed(*content);
            NotifyListener(0, true);
            NotifyListener(1, true);
        }
        ForwardCurrent();
        return;
    }
    uint32_t songId = 0;
    {
        CScopedLock lock(stateLock_);
        songId = ++lastSongId_;
        if (songId == 0) songId = ++lastSongId_;
    }
    CAnalysisSong* song = CAnalysisSong::Create(this, songId, stopTimeout_, engineCalls_);
    if (!song) {
        NotifyListener(0, true);
        NotifyListener(1, true);
        ForwardCurrent();
        return;
    }
    // A cancel or a stop may let the song go, and drop its record, while the engine calls below
    // are still under way: from here the record is reached only through the song in work.
    const std::wstring mediaPath = ContentMediaPath(*content);
    const uint32_t mediaType = content->fileType;
    song->AddRef();
    {
        CScopedLock lock(stateLock_);
        song_ = song;
        songContent_ = content;
    }
    const HRESULT hr = song->Start(mediaPath, mediaType);
    if (hr == S_FALSE) {
        // The stage was reset or stopped while the engine was prepared: the record passes on.
        if (CAnalysisSong* taken = TakeSong(songId, nullptr)) {
            if (!taken->TearDown(kTearDownWaitMs, std::wstring())) KeepLeftBehind(taken);
            taken->Release();
            ForwardCurrent();
        }
        song->Release();
        return;
    }
    // No engine (none installed, or it would not start), no decoder, or a call left behind: the
    // song goes on without analysis.
    NotifyStarted(songId, FAILED(hr));
    if (FAILED(hr)) song->End(false);
    song->Release();
}

void CAnalysisManager::OnSongEnded(uint32_t songId, bool success) {
    const uintptr_t param = (static_cast<uintptr_t>(songId) << 1) | (success ? 1 : 0);
    // A post fails only when memory runs out; the song is then dropped by the next cancel or stop.
    PostMessage(kCompleteSongMessage, param);
}

void CAnalysisManager::OnMessage(CThreadMessage* message) {
    if (message->id == kCompleteSongMessage) {
        CompleteSong(static_cast<uint32_t>(message->param >> 1), (message->param & 1) != 0);
    }
    CParallelRunnableTNContentHandler::OnMessage(message);
}

void CAnalysisManager::CompleteSong(uint32_t songId, bool success) {
    CTNContent* content = nullptr;
    CAnalysisSong* song = TakeSong(songId, &content);
    // Already let go by a cancel or a stop, which dropped its record.
    if (!song) return;
    // A result read left behind (a cancel, or an engine that stalls) gives the song nothing.
    if (success && content && !song->AttachResult(content)) success = false;
    // The engine holds a call of the song's, or kept back its end: its close is not waited for.
    const bool held = !success && song->WasHeldByEngine();
    if (held && content) ReportNotAnalysed(*content);
    // The graph holds the single-decode token until it is torn down, and the stage before this
    // one needs that token to check the next song: kept until the next song came, it would never
    // come. A stalled engine's close is not waited for long; the working copy the decoder may
    // still hold is then deleted once the tear-down is over.
    const std::wstring workingCopy = content ? content->tempPath : std::wstring();
    if (content) content->tempPath.clear();
    if (!song->TearDown(held ? 0 : kTearDownWaitMs, workingCopy)) KeepLeftBehind(song);
    song->Release();
    NotifyListener(1, !(content && success));
    ForwardCurrent();
}

void CAnalysisManager::AbandonSong(bool notify) {
    {
        // The record is dropped together with the handler's own note of it. ProcessContent does
        // not hold this lock: past the song's creation it reaches the record only through the
        // song in work, which this takes.
        CScopedLock lock(CurrentLock());
        CTNContent* content = nullptr;
        CAnalysisSong* song = TakeSong(0, &content);
        if (!song) return;
        std::wstring workingCopy;
        if (content) workingCopy.swap(content->tempPath);
        song->Abandon(workingCopy);
        KeepLeftBehind(song);
        song->Release();
        DropCurrent();
    }
    if (notify) NotifyListener(1, true);
}

void CAnalysisManager::KeepLeftBehind(CAnalysisSong* song) {
    song->AddRef();
    CAnalysisSong* earlier = nullptr;
    {
        CScopedLock lock(stateLock_);
        earlier = leftBehind_;
        leftBehind_ = song;
        leftBehindStalled_ = false;
    }
    if (earlier) earlier->Release();
}

bool CAnalysisManager::IsEngineFree() {
    CAnalysisSong* song = nullptr;
    DWORD waitMs = stopTimeout_;
    {
        CScopedLock lock(stateLock_);
        if (!leftBehind_) return true;
        song = leftBehind_;
        song->AddRef();
        if (leftBehindStalled_) waitMs = 0;
    }
    // Normally the tear-down ends within moments of the song's end: a song that comes sooner
    // waits for it, but not for an engine that holds one of the song's calls. Once that call
    // returns, the tear-down goes on and the next song waits for it again.
    bool held = false;
    const bool letGo = WaitWhileWanted(song->LetGo(), waitMs, [this, song, &held] {
        held = song->IsEngineCallOlderThan(kHeldCallMs);
        return IsAccepting() && !held;
    });
    bool forgotten = false;
    {
        CScopedLock lock(stateLock_);
        if (leftBehind_ == song) {
            if (letGo) {
                leftBehind_ = nullptr;
                forgotten = true;
            } else if (IsAccepting() && !held) {
                // Stalled outside the engine's calls: no later song waits for it again.
                leftBehindStalled_ = true;
            }
        }
    }
    if (forgotten) song->Release();
    song->Release();
    return letGo;
}
