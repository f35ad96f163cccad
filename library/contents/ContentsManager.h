#pragma once
// The head of the content chain: turns drops, automation requests and sync-folder scans into
// contents, checks them and hands the accepted ones on. Requests are queued by the entry points
// and worked by the request worker; records made by the iTunes client are worked by the item
// worker; sync scans run on their own thread.

#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/content/RunnableTNContentHandler.h"
#include "library/contents/ContentProbe.h"
#include "library/contents/ITunesLibraryClient.h"
#include "library/contents/MediaFileProbe.h"
#include "library/contents/QBCommonManagerBase.h"
#include "library/contents/SyncFolderSource.h"
#include "library/util/ScopedWin.h"

class CContentsManager : public CRunnableTNContentHandler {
public:
    struct Request {
        std::wstring value;
        int32_t kind = 0;
        int32_t parameter = 0;
        // The run the request was announced to; its contents carry it.
        uint32_t run = 0;
    };

    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void OnContentsProgress() = 0;
        virtual void OnPodcastCaution() = 0;
        // List kind 0 music, 2 video, 3 podcast.
        virtual void OnSyncFileAdded(int32_t listKind, std::wstring path) = 0;
        // 1 means go on with the conversion.
        virtual int32_t OnMovieCaution() = 0;
    };

    CContentsManager();
    ~CContentsManager() override;

    // Starts the request and item workers where a stop ended them.
    HRESULT Start() override;
    // Ends the sync scan and the workers, each waited for at most the join time-out: one still
    // inside a call (a player or iTunes holding it) is left behind, in the program's record.
    HRESULT Stop() override;

    // Set by the coordinator before the managers start.
    void SetListener(IListener* listener) { listener_ = listener; }
    void SetCoordinator(CQBCommonManagerBase* coordinator) { coordinator_ = coordinator; }
    void SetFileTypeMasks(uint64_t first, uint64_t podcast) {
        fileTypeMask_ = first;
        podcastFileTypeMask_ = podcast;
    }
    // Whether the player takes podcasts (lists a feed format or plays feed lists); set with the
    // masks when a player is taken.
    void SetPodcastSupport(bool accepted) { podcastSupport_ = accepted; }
    bool AcceptsPodcasts() const { return podcastSupport_; }
    void SetITunesClientFactory(ITunesLibraryClientFactory factory);
    void SetSyncFolderSource(ISyncFolderSource* source) { syncFolders_ = source; }
    // Where dropped feed lists are written; the per-user data folder unless set.
    void SetDataFolder(const std::wstring& folder) { dataFolder_ = folder; }
    // Answers about media files; the media probes unless set. Not owned.
    void SetContentProbe(IContentProbe* probe) { probe_ = probe ? probe : &fileProbe_; }
    // Whether the user agreed to movie conversions during this manager's life.
    bool MovieCautionFlag() const { return movieCaution_; }
    void SetMovieCautionFlag(bool agreed) { movieCaution_ = agreed; }

    // 0 only without a data object. Only copies what the drop carries and hands it to the request
    // worker: folder walks and iTunes calls never run on the caller's (window) thread.
    int32_t HandleDrop(IDataObject* data);
    void AddTransferRequest(int32_t kind, const std::wstring& value, int32_t parameter);
    void StartFolderScan();
    // Opens or closes the scanning flag for a ScanFolder walk outside the scan thread.
    void SetScanningForWalk(bool on);
    void Reset() override;
    void AddContent(CTNContent* content) override;

    // The current run's announced count, kept in the chain's ledger (0 without one).
    int32_t GetAnnouncedCount();

    std::vector<std::wstring> GetReportListA() { return lists_[0].Copy(); }
    std::vector<std::wstring> GetReportListB() { return lists_[1].Copy(); }
    std::vector<std::wstring> GetReportListC() { return lists_[2].Copy(); }
    std::vector<std::wstring> GetReportListD() { return lists_[3].Copy(); }
    std::vector<std::wstring> GetReportListE() { return lists_[4].Copy(); }
    void ClearReportListA() { lists_[0].Clear(); }
    void ClearReportListB() { lists_[1].Clear(); }
    void ClearReportListC() { lists_[2].Clear(); }
    void ClearReportListD() { lists_[3].Clear(); }
    void ClearReportListE() { lists_[4].Clear(); }

    // The iTunes client hands each record it makes here (on the request worker).
    void OnITunesItem(CTNContent* content);

    // Sync-folder scans (scan thread).
    bool ScanFolders(int scanKind, uint32_t run);
    // A walk of the scan of the run SetScanningForWalk opened.
    void ScanFolder(const std::wstring& folder, std::vector<std::wstring>* found, bool includeHidden,
                    std::vector<std::wstring>* previousSync, int scanKind);

    // Classifies the file by extension against what the player plays (the podcast-origin mask
    // when asked); sets the content's kind and media code. True when accepted.
    bool IsTransferableFile(bool podcastOrigin, const std::wstring& path, CTNContent* content);
    // Whether an accepted content can go as it is (or converted): 0 go on, 1 refuse.
    int32_t CheckMovieFormat(CTNContent* content, bool iTunesOrigin, bool podcast);

    // 0 a match for the scan kind, 1 a known type that does not match, 2 no known type.
    static int MatchSyncScan(const std::wstring& path, int scanKind);
    // Whether a dropped path's own attribute allows hidden entries; `previous` when unreadable.
    static bool IncludeHiddenFor(const std::wstring& path, bool previous);

protected:
    void ProcessContent(CTNContent* content) override;

    // Per-path and per-item checking: each content goes down the chain or is reported done.
    void ProcessPathRequest(Request request);
    void ProcessItemWithArtwork(CTNContent* item);

    enum ReportList { kListA = 0, kListB, kListC, kListD, kListE };
    // The item that ends an iTunes enumeration; it stands for no announced item.
    static constexpr uint32_t kEnumerationEnd = 9;
    void Record(ReportList list, const std::wstring& entry) { lists_[list].Append(entry); }
    // Counts an announced item of the run as finished; nothing for a run that has ended.
    void NotifyItemDone(uint32_t run);
    // Adds to the run's announced count; false (nothing added) once the run has ended.
    bool RaiseAnnounced(int32_t by, uint32_t run);
    // Work opened for the run on the caller's thread (a drop, a sync scan, a count of a selection's
    // tracks) counts in the run until it settles: the run is not over while it reads.
    void OpenWork(uint32_t run);
    // The work announces `by` items and settles; with nothing queued for the run, the coordinator
    // is told, for the run may be over. False (nothing counted) once the run has ended.
    bool SettleWork(int32_t by, bool queuedAny, uint32_t run);
    void ProgressChanged();
    bool IsScanning();
    std::wstring DataFolder() const;

    IListener* listener_ = nullptr;
    CQBCommonManagerBase* coordinator_ = nullptr;
    uint64_t fileTypeMask_ = 0;
    uint64_t podcastFileTypeMask_ = 0;
    std::atomic<bool> podcastSupport_{false};

private:
    class CReportList {
    public:
        void Append(const std::wstring& entry);
        std::vector<std::wstring> Copy();
        void Clear();

    private:
        CCriticalSection lock_;
        std::vector<std::wstring> entries_;
    };

    // A worker's thread and what it waits on. The thread holds its own reference: one left
    // behind in a call keeps its events after a new worker has taken its place.
    struct Worker {
        ~Worker();
        bool IsRunning();
        HANDLE thread = nullptr;
        bool running = false;
        CCriticalSection runningLock;
        HANDLE idle = nullptr;
        HANDLE wake = nullptr;
        // A reset stopped waiting for it to go idle; cleared as it goes idle.
        std::atomic<bool> givenUp{false};
    };
    using WorkerBody = void (CContentsManager::*)(Worker& worker);
    // What a worker's thread is handed, and deletes as it ends.
    struct WorkerStart {
        CContentsManager* manager;
        std::shared_ptr<Worker> worker;
        WorkerBody body;
    };

    // What a drop carried, copied on the window's thread: its data object is valid only during
    // the drop call. The request worker turns it into requests.
    struct Drop {
        enum class Form { kNothing, kFiles, kITunesSelection, kFeed };
        Form form = Form::kNothing;
        int source = 0;
        bool podcastMarker = false;
        std::vector<std::wstring> paths;
        // The selection's name, or the feed address.
        std::wstring text;
        bool nameFromListBlock = false;
        uint32_t run = 0;
    };
    // The requests a drop yields and the items they announce.
    struct DropRequests {
        std::vector<Request> requests;
        int32_t announced = 0;
        bool reportsProgress = false;
        // Whether a podcast drop counted iTunes' podcasts, and how many it found: its first kind-5
        // request must not count them a second time.
        bool countedPodcasts = false;
        int32_t podcasts = 0;
    };
    // What the request worker takes in turn: a request, a drop still to be turned into requests, or
    // a script's iTunes selection whose tracks are still to be counted and announced.
    struct QueuedWork {
        Request request;
        std::unique_ptr<Drop> drop;
        bool tracksUncounted = false;
    };

    // The window's thread: copies of the data object's formats.
    static void ReadFileDrop(IDataObject* data, Drop* drop);
    static void ReadITunesSelection(IDataObject* data, Drop* drop);
    static void ReadFeedDrop(IDataObject* data, Drop* drop);
    // The request worker: the walk, the attribute reads and the iTunes calls of a drop.
    void WorkDrop(const Drop& drop);
    void HandleFileDrop(const Drop& drop, DropRequests* out);
    void HandleITunesDrop(const Drop& drop, DropRequests* out);
    void HandleFeedDrop(const Drop& drop, DropRequests* out);
    // The request worker: a script's selection counted, then put first in the queue.
    void WorkTrackCount(Request request);
    // The tracks of a named selection; 0 without iTunes.
    int32_t CountSelectionTracks(std::wstring* name, bool mayCarryPrefix);
    void CountBatchPodcasts(uint32_t run);

    static unsigned __stdcall WorkerThreadEntry(void* start);
    // What a scan's thread is handed, and deletes as it starts.
    struct ScanStart {
        CContentsManager* manager;
        uint32_t run;
    };
    static unsigned __stdcall ScanThreadEntry(void* start);
    void RequestThread(Worker& worker);
    void ItemThread(Worker& worker);
    void ScanThread(uint32_t run);
    // The scan of the run goes on: no stop came and the run has not ended.
    bool IsScanningFor(uint32_t run);
    // Every step of the walk, and what it records, checks that the scan of the run goes on.
    void WalkSyncFolder(const std::wstring& folder, std::vector<std::wstring>* found, bool includeHidden,
                        std::vector<std::wstring>* previousSync, int scanKind, uint32_t run);
    // A new worker in `worker`'s place; one that cannot start leaves the place without a thread.
    void StartWorker(std::shared_ptr<Worker>* worker, WorkerBody body);
    // Cancels what the workers and the scan do and ends them.
    void StopWork();
    // Ends the scan thread, waiting for it at most the join time-out once: a scan still in a call
    // then is left behind.
    void EndScan();

    bool VideoCheck(CTNContent* content, uint64_t mask);
    int32_t CheckPicture(CTNContent* content);
    int32_t CheckAudio(CTNContent* content, int filter);
    int32_t CheckVideo(CTNContent* content, int filter);
    int32_t DecideConversion(CTNContent* content, int32_t result);
    // 1 yes, anything else no; without a listener the caller decides.
    int32_t AskMovieCaution() { return listener_ ? listener_->OnMovieCaution() : 0; }
    void ProcessFeedContent(CTNContent* content, const std::wstring& path);
    void RefuseContent(CTNContent* content, ReportList list, const std::wstring& entry);
    void ReportSyncFile(const CTNContent* content);
    // Artist (unless left out), album and file name, each made safe; from the file's tags or the record.
    std::wstring MusicRelativePath(const CTNContent* content, bool withArtist, bool fromTags);

    void QueueRequest(const Request& request);
    void QueueDrop(std::unique_ptr<Drop> drop);
    void QueueTrackCount(const Request& request);
    // Puts a drop's requests first, where the drop stood, as requests of its run; false when a
    // reset came meanwhile.
    bool QueueFirst(std::vector<Request> requests, uint32_t run);
    void WakeRequestWorker() { SetEvent(requestWorker_->wake); }
    size_t QueuedRequestCount();
    void Dispatch(const Request& request);
    void DispatchITunes(const Request& request);
    void ParkPending(const Request& request);
    void ClearPending();
    void DeleteQueuedItems();
    bool EnsureClient();
    // Makes the client when needed and connects it for the request being taken.
    bool ConnectForRequest();
    // Counts the records handed on during one client call (the item sink); with endsWithMarker the
    // call's empty kind-11 record is its end marker, which asks for the end-of-run check only when
    // the request announced no item.
    IITunesLibraryClient::ItemSink CountingSink(int32_t* handedOn, bool endsWithMarker, int32_t announced,
                                                uint32_t run);
    void NotifyItemsDone(int32_t count, uint32_t run);

    ITunesLibraryClientFactory clientFactory_;
    ISyncFolderSource* syncFolders_ = nullptr;
    std::wstring dataFolder_;
    // A cancel ends a probe's wait for the decode token.
    CMediaFileProbe fileProbe_{[this] { return IsAccepting(); }};
    IContentProbe* probe_ = &fileProbe_;
    std::atomic<bool> movieCaution_{false};
    std::atomic<bool> podcastCaution_{false};

    std::deque<QueuedWork> requests_;
    CCriticalSection requestLock_;
    std::vector<Request> pending_;
    CCriticalSection pendingLock_;
    std::deque<CTNContent*> items_;
    CCriticalSection itemLock_;
    std::unique_ptr<IITunesLibraryClient> client_;
    // The client for Cancel, read without the client lock; the client lives until destruction.
    std::atomic<IITunesLibraryClient*> clientForCancel_{nullptr};
    // Set by a reset, cleared as the request worker takes a request (both under the request lock).
    std::atomic<bool> requestCancelled_{false};
    CCriticalSection clientLock_;
    std::wstring iTunesListName_;
    std::wstring currentITunesObject_;
    // Podcasts announced by the last iTunes podcast drop, accounted for by its kind-6 request.
    std::atomic<int32_t> announcedPodcasts_{0};
    // The request worker's alone.
    bool podcastCountTaken_ = false;

    std::shared_ptr<Worker> requestWorker_;
    std::shared_ptr<Worker> itemWorker_;
    // Set once a stop left a worker inside a call: the client and its lock stay as they are.
    bool workLeftBehind_ = false;
    HANDLE scanThread_ = nullptr;
    // The scan thread was waited for once and left behind; later waits only look.
    bool scanGivenUp_ = false;
    bool scanning_ = false;
    // The run a sync scan announces its files to.
    std::atomic<uint32_t> scanRun_{0};
    CCriticalSection scanLock_;

    CReportList lists_[5];
};
