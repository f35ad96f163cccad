#include "library/contents/ContentsManager.h"

#include <objbase.h>
#include <process.h>

#include <new>

#include "library/contents/DetachedITunesClient.h"
#include "library/util/DataFolders.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/UiThreadWait.h"

namespace {

// How long a stop waits for each worker: the request worker gives a stalled iTunes call up well
// within it.
constexpr DWORD kJoinTimeoutMs = 3000;
// A worker that a reset waited for in vain is still in the same call, as a rule: the stop that
// follows (the program's exit) gives it only this long.
constexpr DWORD kGivenUpJoinMs = 250;
// How long a reset waits for both workers together. An iTunes call sees the cancel within a
// moment; a player that holds an existence check is not waited for: the check's content belongs
// to the run that ended and is dropped when the player answers.
constexpr DWORD kResetWaitMs = 1000;

}  // namespace

void CContentsManager::CReportList::Append(const std::wstring& entry) {
    CScopedLock lock(lock_);
    entries_.push_back(entry);
}

std::vector<std::wstring> CContentsManager::CReportList::Copy() {
    CScopedLock lock(lock_);
    return entries_;
}

void CContentsManager::CReportList::Clear() {
    CScopedLock lock(lock_);
    entries_.clear();
}

CContentsManager::Worker::~Worker() {
    if (idle) CloseHandle(idle);
    if (wake) CloseHandle(wake);
}

bool CContentsManager::Worker::IsRunning() {
    CScopedLock lock(runningLock);
    return running;
}

CContentsManager::CContentsManager() {
    StartWorker(&requestWorker_, &CContentsManager::RequestThread);
    StartWorker(&itemWorker_, &CContentsManager::ItemThread);
}

HRESULT CContentsManager::Start() {
    if (!requestWorker_->thread) StartWorker(&requestWorker_, &CContentsManager::RequestThread);
    if (!itemWorker_->thread) StartWorker(&itemWorker_, &CContentsManager::ItemThread);
    const HRESULT hr = CRunnableTNContentHandler::Start();
    if (SUCCEEDED(hr) && IsCancelled()) CRunnableTNContentHandler::Reset();
    return hr;
}

HRESULT CContentsManager::Stop() {
    StopWork();
    const HRESULT hr = CRunnableTNContentHandler::Stop();
    // Closed until it starts again: a worker left in a call hands on nothing when it returns.
    Cancel();
    return hr;
}

void CContentsManager::StartWorker(std::shared_ptr<Worker>* place, WorkerBody body) {
    auto worker = std::make_shared<Worker>();
    *place = worker;
    worker->idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    worker->wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!worker->idle || !worker->wake) return;
    auto* start = new (std::nothrow) WorkerStart{this, worker, body};
    if (!start) return;
    worker->running = true;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &CContentsManager::WorkerThreadEntry, start, 0, nullptr);
    if (!thread) {
        worker->running = false;
        delete start;
        return;
    }
    worker->thread = reinterpret_cast<HANDLE>(thread);
}

unsigned __stdcall CContentsManager::WorkerThreadEntry(void* start) {
    std::unique_ptr<WorkerStart> taken(static_cast<WorkerStart*>(start));
    (taken->manager->*taken->body)(*taken->worker);
    return 0;
}

void CContentsManager::EndScan() {
    HANDLE thread = nullptr;
    bool givenUp = false;
    {
        CScopedLock lock(scanLock_);
        scanning_ = false;
        thread = scanThread_;
        givenUp = scanGivenUp_;
    }
    if (!thread) return;
    // The scan may be inside SendMessageW to this (window) thread: keep answering while waiting.
    if (WaitPumpingSentMessages(thread, givenUp ? 0 : kJoinTimeoutMs)) {
        CScopedLock lock(scanLock_);
        CloseHandle(scanThread_);
        scanThread_ = nullptr;
        scanGivenUp_ = false;
        return;
    }
    // Kept, so that no second scan starts beside it; it ends at its next look at the flag.
    if (!givenUp) {
        CLeftBehindWork::Join(thread);
        CScopedLock lock(scanLock_);
        scanGivenUp_ = true;
    }
}

void CContentsManager::StopWork() {
    EndScan();
    {
        CScopedLock lock(requestLock_);
        requests_.clear();
        requestCancelled_ = true;
    }
    // Without the client lock: a request worker in an iTunes call holds it.
    if (IITunesLibraryClient* client = clientForCancel_.load()) client->Cancel();
    ClearPending();
    DeleteQueuedItems();
    std::shared_ptr<Worker> workers[] = {requestWorker_, itemWorker_};
    HANDLE running[2] = {};
    DWORD count = 0;
    for (const std::shared_ptr<Worker>& worker : workers) {
        {
            CScopedLock lock(worker->runningLock);
            worker->running = false;
        }
        if (worker->wake) SetEvent(worker->wake);
        if (worker->thread) running[count++] = worker->thread;
    }
    // Both are waited for within one bound: a player that holds one worker's call often holds the
    // other's. Their messages to this thread are answered meanwhile.
    const DWORD bound = requestWorker_->givenUp || itemWorker_->givenUp ? kGivenUpJoinMs : kJoinTimeoutMs;
    const DWORD start = GetTickCount();
    for (DWORD i = 0; i < count; ++i) {
        const DWORD spent = GetTickCount() - start;
        if (WaitPumpingSentMessages(running[i], spent >= bound ? 0 : bound - spent)) continue;
        // Left in a call (a player or iTunes holding it): the program's exit keeps what it reaches.
        CLeftBehindWork::Join(running[i]);
        workLeftBehind_ = true;
    }
    for (const std::shared_ptr<Worker>& worker : workers) {
        if (!worker->thread) continue;
        CloseHandle(worker->thread);
        worker->thread = nullptr;
    }
    DeleteQueuedItems();
}

CContentsManager::~CContentsManager() {
    ClearReportListA();
    ClearReportListD();
    StopWork();
    {
        CScopedLock lock(scanLock_);
        if (scanThread_) CloseHandle(scanThread_);
        scanThread_ = nullptr;
    }
    clientForCancel_.store(nullptr);
    if (workLeftBehind_) {
        // A worker still in an iTunes call holds the client lock and the client.
        client_.release();
        return;
    }
    CScopedLock lock(clientLock_);
    if (client_) client_->Release();
    client_.reset();
}

void CContentsManager::SetITunesClientFactory(ITunesLibraryClientFactory factory) {
    CScopedLock lock(clientLock_);
    clientFactory_ = std::move(factory);
}

std::wstring CContentsManager::DataFolder() const {
    return dataFolder_.empty() ? GetUserDataFolder() : dataFolder_;
}

void CContentsManager::AddContent(CTNContent* content) { CTNContentHandler::AddContent(content); }

void CContentsManager::ProcessContent(CTNContent*) {
    IsAccepting();
    ForwardCurrent();
}

int32_t CContentsManager::GetAnnouncedCount() {
    const CRunLedger* runs = Ledger();
    return runs != nullptr ? runs->Read().announced : 0;
}

bool CContentsManager::RaiseAnnounced(int32_t by, uint32_t run) {
    CRunLedger* runs = Ledger();
    return runs == nullptr || runs->Announce(run, by);
}

void CContentsManager::OpenWork(uint32_t run) {
    if (CRunLedger* runs = Ledger()) runs->Open(run);
}

bool CContentsManager::SettleWork(int32_t by, bool queuedAny, uint32_t run) {
    CRunLedger* runs = Ledger();
    if (runs != nullptr && !runs->Settle(run, by)) return false;
    if (!queuedAny && coordinator_) coordinator_->CheckTransferFinished(run);
    return true;
}

void CContentsManager::ProgressChanged() {
    if (listener_) listener_->OnContentsProgress();
}

void CContentsManager::NotifyItemDone(uint32_t run) {
    // Counted for its own run only: a late report of an ended run would spill into the next.
    CRunLedger* runs = Ledger();
    if (runs != nullptr && !runs->Finish(run)) return;
    if (coordinator_) coordinator_->NotifyItemDone(run);
}

void CContentsManager::NotifyItemsDone(int32_t count, uint32_t run) {
    if (!IsAccepting()) return;
    for (int32_t i = 0; i < count; ++i) NotifyItemDone(run);
}

bool CContentsManager::IsScanning() {
    CScopedLock lock(scanLock_);
    return scanning_;
}

void CContentsManager::QueueRequest(const Request& request) {
    CScopedLock lock(requestLock_);
    requests_.push_back(QueuedWork{request, nullptr});
}

void CContentsManager::QueueTrackCount(const Request& request) {
    CScopedLock lock(requestLock_);
    requests_.push_back(QueuedWork{request, nullptr, true});
}

void CContentsManager::QueueDrop(std::unique_ptr<Drop> drop) {
    CScopedLock lock(requestLock_);
    requests_.push_back(QueuedWork{Request(), std::move(drop)});
}

bool CContentsManager::QueueFirst(std::vector<Request> requests, uint32_t run) {
    CScopedLock lock(requestLock_);
    if (requestCancelled_ || HasRunEnded(run)) return false;
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        request->run = run;
        requests_.push_front(QueuedWork{*request, nullptr});
    }
    return true;
}

size_t CContentsManager::QueuedRequestCount() {
    CScopedLock lock(requestLock_);
    return requests_.size();
}

void CContentsManager::ParkPending(const Request& request) {
    CScopedLock lock(pendingLock_);
    pending_.push_back(request);
}

void CContentsManager::ClearPending() {
    CScopedLock lock(pendingLock_);
    pending_.clear();
}

void CContentsManager::DeleteQueuedItems() {
    std::deque<CTNContent*> items;
    {
        CScopedLock lock(itemLock_);
        items.swap(items_);
    }
    for (CTNContent* item : items) delete item;
}

bool CContentsManager::EnsureClient() {
    if (client_) return true;
    client_ = CDetachedITunesClient::Create(clientFactory_, GetUserDataFolder());
    clientForCancel_.store(client_.get());
    return client_ != nullptr;
}

bool CContentsManager::ConnectForRequest() {
    if (!EnsureClient()) return false;
    // A cancel from before this request is forgotten; one that came while the request was being
    // taken (before the client existed, perhaps) still holds.
    client_->ClearCancel();
    if (requestCancelled_) client_->Cancel();
    return client_->Connect();
}

void CContentsManager::OnITunesItem(CTNContent* content) {
    if (!content) return;
    if (!IsAccepting() || IsOfEndedRun(content)) {
        // Ownership came with the record: a cancelled run must not leak it.
        delete content;
        return;
    }
    {
        CScopedLock lock(itemLock_);
        items_.push_back(content);
    }
    SetEvent(itemWorker_->wake);
}

IITunesLibraryClient::ItemSink CContentsManager::CountingSink(int32_t* handedOn, bool endsWithMarker,
                                                              int32_t announced, uint32_t run) {
    return [this, handedOn, endsWithMarker, announced, run](CTNContent* content) {
        if (!content) return;
        content->run = run;
        // The empty kind-11 record that ends an enumeration or the podcast step stands for no
        // announced item: as the end of the enumeration (kind 9) it asks for the end-of-run check
        // instead of being counted done, which would finish more items than were announced.
        // Kind-11 records of a named selection's read stand for announced tracks and count.
        if (endsWithMarker && content->kind == CTNContent::kITunesTrack) {
            // A request that announced items ends with its last item, which asks for the check
            // itself: a check behind it, once that item had ended the run, ended it a second time.
            if (announced > 0) {
                delete content;
                return;
            }
            content->kind = kEnumerationEnd;
        } else if (content->kind != kEnumerationEnd) {
            ++*handedOn;
        }
        OnITunesItem(content);
    };
}

void CContentsManager::AddTransferRequest(int32_t kind, const std::wstring& value, int32_t parameter) {
    // This call may come on the window's thread: whatever asks iTunes, which may be slow or
    // stalled, is left to the request worker.
    Request request{value, kind, parameter, CurrentRun()};
    switch (kind) {
    case 3:
    case 5:
    case 8:
        RaiseAnnounced(1, request.run);
        ProgressChanged();
        break;
    case 6:
        request.value.clear();
        break;
    case 7:
        // Counted on the request worker, which asks iTunes: the run waits for the count.
        OpenWork(request.run);
        QueueTrackCount(request);
        WakeRequestWorker();
        return;
    case 2:
        RaiseAnnounced(parameter, request.run);
        ProgressChanged();
        return;
    default:
        break;
    }
    QueueRequest(request);
    WakeRequestWorker();
}

int32_t CContentsManager::CountSelectionTracks(std::wstring* name, bool mayCarryPrefix) {
    CScopedLock lock(clientLock_);
    if (!ConnectForRequest()) return 0;
    int32_t tracks = client_->CountTracks(*name);
    // A name taken from iTunes' own list block may start with two characters that are not the name's.
    if (tracks == 0 && mayCarryPrefix && name->size() > 2) {
        tracks = client_->CountTracks(name->substr(2));
        if (tracks > 0) name->erase(0, 2);
    }
    client_->Release();
    return tracks;
}

void CContentsManager::WorkTrackCount(Request request) {
    const int32_t tracks = CountSelectionTracks(&request.value, true);
    if (tracks <= 0) {
        SettleWork(0, false, request.run);
        return;
    }
    request.parameter = tracks;
    // A reset while iTunes counted: nothing of the request is announced.
    if (!QueueFirst({request}, request.run)) return;
    if (SettleWork(tracks, true, request.run)) ProgressChanged();
}

void CContentsManager::CountBatchPodcasts(uint32_t run) {
    int32_t podcasts = 0;
    bool counted = false;
    {
        CScopedLock lock(clientLock_);
        if (!EnsureClient()) return;
        if (ConnectForRequest()) {
            podcasts = client_->CountPodcasts();
            counted = true;
            client_->Release();
        }
    }
    if (!counted || !RaiseAnnounced(podcasts, run)) return;
    announcedPodcasts_ = podcasts;
    ProgressChanged();
}

void CContentsManager::RequestThread(Worker& worker) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ResetEvent(worker.wake);
    ClearPending();
    while (worker.IsRunning()) {
        if (QueuedRequestCount() == 0) {
            worker.givenUp = false;
            SetEvent(worker.idle);
            ResetEvent(worker.wake);
            // A producer may have queued, or a stop come, between the count and the reset: a stop
            // sets the wake after it clears the running flag, so the flag is read after the reset.
            if (QueuedRequestCount() == 0 && worker.IsRunning()) WaitForSingleObject(worker.wake, INFINITE);
            continue;
        }
        ResetEvent(worker.idle);
        if (!IsAccepting()) {
            {
                CScopedLock lock(requestLock_);
                requests_.clear();
            }
            ClearPending();
            continue;
        }
        QueuedWork work;
        {
            CScopedLock lock(requestLock_);
            if (requests_.empty()) continue;
            work = std::move(requests_.front());
            requests_.pop_front();
            requestCancelled_ = false;
        }
        // Queued for a run that a cancel has ended since.
        if (HasRunEnded(work.drop ? work.drop->run : work.request.run)) continue;
        if (work.drop) {
            WorkDrop(*work.drop);
        } else if (work.tracksUncounted) {
            WorkTrackCount(work.request);
        } else {
            Dispatch(work.request);
        }
    }
    {
        CScopedLock lock(worker.runningLock);
        worker.running = false;
    }
    SetEvent(worker.idle);
    if (SUCCEEDED(com)) CoUninitialize();
}

void CContentsManager::Dispatch(const Request& request) {
    switch (request.kind) {
    case 13:
        iTunesListName_ = request.value;
        return;
    case 5:
        // The first podcast of a batch counts the batch's podcasts (a podcast drop counted them as it
        // queued its batch); kind 6 ends the batch.
        if (!podcastCountTaken_) {
            podcastCountTaken_ = true;
            CountBatchPodcasts(request.run);
        }
        DispatchITunes(request);
        return;
    case 6:
        podcastCountTaken_ = false;
        DispatchITunes(request);
        return;
    case 1:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
        // The prefix length comes from a script or a drop; one past the path would cut nothing
        // sensible, so the item is refused instead of being worked.
        if (request.parameter < 0 || size_t(request.parameter) > request.value.size()) {
            Record(kListA, request.value);
            NotifyItemDone(request.run);
            return;
        }
        ProcessPathRequest(request);
        return;
    default:
        DispatchITunes(request);
        return;
    }
}

void CContentsManager::DispatchITunes(const Request& request) {
    CScopedLock lock(clientLock_);
    if (!ConnectForRequest()) {
        // The items announced for the request leave the run here.
        switch (request.kind) {
        case 3:
        case 5:
            NotifyItemDone(request.run);
            break;
        case 4: {
            int32_t parked = 0;
            {
                CScopedLock pendingLock(pendingLock_);
                for (const Request& item : pending_) parked += item.kind == 3 ? 1 : 0;
                pending_.clear();
            }
            iTunesListName_.clear();
            NotifyItemsDone(parked, request.run);
            break;
        }
        case 6:
            NotifyItemsDone(announcedPodcasts_, request.run);
            announcedPodcasts_ = 0;
            break;
        case 7:
            Record(kListD, request.value);
            NotifyItemsDone(request.parameter, request.run);
            break;
        default:
            break;
        }
        return;
    }
    int32_t handedOn = 0;
    switch (request.kind) {
    case 4: {
        std::vector<std::wstring> wanted;
        int32_t parked = 0;
        {
            CScopedLock pendingLock(pendingLock_);
            for (const Request& item : pending_) {
                wanted.push_back(item.value);
                parked += item.kind == 3 ? 1 : 0;
            }
            pending_.clear();
        }
        client_->Enumerate(wanted, CountingSink(&handedOn, true, parked, request.run), iTunesListName_);
        iTunesListName_.clear();
        // Wanted paths that iTunes did not hand on never travel down the chain.
        if (parked > handedOn) NotifyItemsDone(parked - handedOn, request.run);
        break;
    }
    case 5:
        ProcessPathRequest(request);
        break;
    case 6:
        client_->ReadPodcasts(request.parameter, CountingSink(&handedOn, true, announcedPodcasts_, request.run));
        if (announcedPodcasts_ > handedOn) NotifyItemsDone(announcedPodcasts_ - handedOn, request.run);
        announcedPodcasts_ = 0;
        break;
    case 7: {
        currentITunesObject_ = request.value;
        const bool read =
            client_->ReadTracks(request.value, CountingSink(&handedOn, false, request.parameter, request.run));
        if (!read) Record(kListD, request.value);
        if (request.parameter > handedOn) NotifyItemsDone(request.parameter - handedOn, request.run);
        break;
    }
    default:
        ParkPending(request);
        break;
    }
    client_->Release();
}

void CContentsManager::ItemThread(Worker& worker) {
    // Records queued before this thread ran are live work of a run that has started: deleting
    // them here would lose them without an account, and the run would never end.
    ResetEvent(worker.wake);
    while (worker.IsRunning()) {
        CTNContent* item = nullptr;
        {
            CScopedLock lock(itemLock_);
            if (!items_.empty()) {
                item = items_.front();
                items_.pop_front();
            }
        }
        if (!item) {
            worker.givenUp = false;
            SetEvent(worker.idle);
            ResetEvent(worker.wake);
            bool empty;
            {
                CScopedLock lock(itemLock_);
                empty = items_.empty();
            }
            // As the request worker's: a stop between the count and the reset must not be lost.
            if (empty && worker.IsRunning()) WaitForSingleObject(worker.wake, INFINITE);
            continue;
        }
        ResetEvent(worker.idle);
        if (!IsAccepting()) {
            delete item;
            DeleteQueuedItems();
            continue;
        }
        ProcessItemWithArtwork(item);
    }
    SetEvent(worker.idle);
}

void CContentsManager::Reset() {
    EndScan();
    {
        CScopedLock lock(requestLock_);
        requests_.clear();
        requestCancelled_ = true;
    }
    // The client guards its cancel flag itself; taking the client lock here would wait for
    // the enumeration this cancel is meant to end.
    if (IITunesLibraryClient* client = clientForCancel_.load()) client->Cancel();
    ClearPending();
    DeleteQueuedItems();
    // Workers may be inside SendMessageW to this (UI) thread: keep answering while waiting. An iTunes
    // call the request worker waits in is given up within a moment of the cancel above.
    const DWORD start = GetTickCount();
    const auto waitLeft = [start] {
        const DWORD spent = GetTickCount() - start;
        return spent < kResetWaitMs ? kResetWaitMs - spent : 0;
    };
    for (const std::shared_ptr<Worker>& worker : {requestWorker_, itemWorker_}) {
        if (worker->thread && !WaitPumpingSentMessages(worker->idle, waitLeft())) worker->givenUp = true;
    }
    CRunnableTNContentHandler::Reset();
}
