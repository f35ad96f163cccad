#include "library/contents/DetachedITunesClient.h"

#include <new>

#include "library/content/TNContent.h"

namespace {

// A walk that is not stalled sees a Cancel at its next track: this long, then it is given up.
constexpr DWORD kCancelGraceMs = 300;
// The client's last release, on the calls' thread, is waited for this long at most.
constexpr DWORD kReleaseWaitMs = 1000;

}  // namespace

// Passes a call's records to the manager until the call is given up; later ones are deleted, as
// the manager's sink (and the counts it keeps on the waiting worker's stack) is gone for them.
class CDetachedITunesClient::CItemGate {
public:
    explicit CItemGate(const ItemSink& sink) : sink_(sink) {}

    void Pass(CTNContent* content) {
        std::lock_guard<std::mutex> hold(lock_);
        if (open_ && sink_) {
            sink_(content);
            return;
        }
        delete content;
    }

    void Close() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = false;
    }

private:
    std::mutex lock_;
    const ItemSink sink_;
    bool open_ = true;
};

std::unique_ptr<CDetachedITunesClient> CDetachedITunesClient::Create(const ITunesLibraryClientFactory& factory,
                                                                     const std::wstring& dataFolder) {
    if (!factory) return nullptr;
    std::shared_ptr<IITunesLibraryClient> first = factory(dataFolder);
    if (!first) return nullptr;
    return std::unique_ptr<CDetachedITunesClient>(
        new (std::nothrow) CDetachedITunesClient(factory, dataFolder, std::move(first)));
}

CDetachedITunesClient::CDetachedITunesClient(ITunesLibraryClientFactory factory, std::wstring dataFolder,
                                             std::shared_ptr<IITunesLibraryClient> first)
    : factory_(std::move(factory)), dataFolder_(std::move(dataFolder)), client_(std::move(first)) {}

CDetachedITunesClient::~CDetachedITunesClient() {
    std::shared_ptr<IITunesLibraryClient> client;
    {
        std::lock_guard<std::mutex> hold(lock_);
        client.swap(client_);
    }
    if (!client) return;
    // Its objects belong to the calls' thread's apartment: the thread holds the last reference.
    // The release is waited for a moment, so that the server learns of it before the program ends.
    auto held = std::make_shared<std::shared_ptr<IITunesLibraryClient>>(std::move(client));
    std::shared_ptr<CDetachedCall> release = calls_.Start([held] { held->reset(); });
    if (release) {
        release->Wait(kReleaseWaitMs, [] { return true; });
        return;
    }
    // The thread is still in a call given up on: it lets go of the client once that has returned.
    calls_.LetGo(std::move(*held));
}

std::shared_ptr<IITunesLibraryClient> CDetachedITunesClient::CurrentClient(bool make) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!client_ && make) {
        client_ = factory_(dataFolder_);
        if (client_ && cancelled_) client_->Cancel();
    }
    return client_;
}

bool CDetachedITunesClient::StillWanted() {
    std::lock_guard<std::mutex> hold(lock_);
    return !cancelled_ || GetTickCount() - cancelledAt_ < kCancelGraceMs;
}

bool CDetachedITunesClient::Run(Work work, const ItemSink& sink) {
    // A call given up on after a Cancel sees it only at its next track and may still be finishing:
    // the next request's call waits for it as long as it is wanted, as for its own answer.
    if (!calls_.WaitFree([this] { return StillWanted(); })) return false;
    std::shared_ptr<IITunesLibraryClient> client = CurrentClient(true);
    if (!client || !StillWanted()) return false;
    auto gate = std::make_shared<CItemGate>(sink);
    // The call reaches only what it holds: the client, the gate and the work's own copies.
    std::shared_ptr<CDetachedCall> call = calls_.Start([client, gate, work = std::move(work)] {
        work(*client, [gate](CTNContent* content) { gate->Pass(content); });
    });
    if (!call) return false;
    if (call->Wait(INFINITE, [this] { return StillWanted(); })) return true;
    gate->Close();
    std::shared_ptr<IITunesLibraryClient> current;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (client_ == client) current.swap(client_);
    }
    // The call may return at any moment and drop its own reference: the last one must not go on
    // this thread, outside the apartment the client's objects belong to.
    calls_.LetGo(std::move(current));
    calls_.LetGo(std::move(client));
    return false;
}

bool CDetachedITunesClient::Connect() {
    auto connected = std::make_shared<bool>(false);
    return Run([connected](IITunesLibraryClient& client, const ItemSink&) { *connected = client.Connect(); }) &&
           *connected;
}

void CDetachedITunesClient::Release() {
    if (!CurrentClient(false)) return;
    Run([](IITunesLibraryClient& client, const ItemSink&) { client.Release(); });
}

bool CDetachedITunesClient::Enumerate(const std::vector<std::wstring>& wantedPaths, const ItemSink& sink,
                                      const std::wstring& searchName) {
    auto found = std::make_shared<bool>(false);
    return Run([found, wantedPaths, searchName](IITunesLibraryClient& client, const ItemSink& gated) {
               *found = client.Enumerate(wantedPaths, gated, searchName);
           }, sink) &&
           *found;
}

int32_t CDetachedITunesClient::CountTracks(const std::wstring& name) {
    auto tracks = std::make_shared<int32_t>(0);
    return Run([tracks, name](IITunesLibraryClient& client, const ItemSink&) { *tracks = client.CountTracks(name); })
               ? *tracks
               : 0;
}

bool CDetachedITunesClient::ReadTracks(const std::wstring& name, const ItemSink& sink) {
    auto read = std::make_shared<bool>(false);
    return Run([read, name](IITunesLibraryClient& client, const ItemSink& gated) { *read = client.ReadTracks(name, gated); },
               sink) &&
           *read;
}

int32_t CDetachedITunesClient::CountPodcasts() {
    auto podcasts = std::make_shared<int32_t>(0);
    return Run([podcasts](IITunesLibraryClient& client, const ItemSink&) { *podcasts = client.CountPodcasts(); })
               ? *podcasts
               : 0;
}

bool CDetachedITunesClient::ReadPodcasts(int32_t parameter, const ItemSink& sink) {
    auto read = std::make_shared<bool>(false);
    return Run([read, parameter](IITunesLibraryClient& client,
                                 const ItemSink& gated) { *read = client.ReadPodcasts(parameter, gated); },
               sink) &&
           *read;
}

void CDetachedITunesClient::Cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!cancelled_) {
        cancelled_ = true;
        cancelledAt_ = GetTickCount();
    }
    if (client_) client_->Cancel();
}

void CDetachedITunesClient::ClearCancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = false;
    if (client_) client_->ClearCancel();
}
