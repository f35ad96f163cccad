#pragma once
// The iTunes client as the contents manager uses it. Every call into the iTunes server, an outside
// process that may stall, runs on a thread of its own (CDetachedCaller), and the manager's worker
// waits only while the request is wanted: after a Cancel the call has a moment to see it between
// two of its own calls, then it is given up. A call given up keeps the client it was made with,
// which goes once the call returns, and hands no further record to the manager; the next call
// waits, while it is wanted, for that one to return and makes a client of its own. A client is let go of on the calls' thread, in whose apartment its
// objects were made.

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "library/contents/ITunesLibraryClient.h"
#include "library/util/DetachedCaller.h"

class CDetachedITunesClient : public IITunesLibraryClient {
public:
    // Null when the factory makes no client.
    static std::unique_ptr<CDetachedITunesClient> Create(const ITunesLibraryClientFactory& factory,
                                                         const std::wstring& dataFolder);
    // Lets go of the client on the calls' thread, waiting for that a moment at most.
    ~CDetachedITunesClient() override;

    bool Connect() override;
    void Release() override;
    bool Enumerate(const std::vector<std::wstring>& wantedPaths, const ItemSink& sink,
                   const std::wstring& searchName) override;
    int32_t CountTracks(const std::wstring& name) override;
    bool ReadTracks(const std::wstring& name, const ItemSink& sink) override;
    int32_t CountPodcasts() override;
    bool ReadPodcasts(int32_t parameter, const ItemSink& sink) override;
    void Cancel() override;
    void ClearCancel() override;

private:
    class CItemGate;
    // A call's work on a client; records go to the sink it is given.
    using Work = std::function<void(IITunesLibraryClient& client, const ItemSink& sink)>;

    CDetachedITunesClient(ITunesLibraryClientFactory factory, std::wstring dataFolder,
                          std::shared_ptr<IITunesLibraryClient> first);
    // Runs the work with the current client on the calls' thread and waits while it is wanted;
    // false when it was given up or could not start. Records reach `sink` only until then.
    bool Run(Work work, const ItemSink& sink = nullptr);
    bool StillWanted();
    // The client calls go to; a new one when `make` and there is none.
    std::shared_ptr<IITunesLibraryClient> CurrentClient(bool make);

    const ITunesLibraryClientFactory factory_;
    const std::wstring dataFolder_;
    CDetachedCaller calls_{COINIT_APARTMENTTHREADED};
    std::mutex lock_;
    std::shared_ptr<IITunesLibraryClient> client_;
    bool cancelled_ = false;
    DWORD cancelledAt_ = 0;
};
