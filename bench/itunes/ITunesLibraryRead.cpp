// Reads a named playlist of 20,000 file tracks from the iTunes stand-in, an out-of-process server,
// with CSushiController::ReadTracks, and prints the tracks read per second. The share of that time
// spent in cross-process calls is measured by making the same calls for the first 1,000 tracks
// (item, kind, file-track interface, its type, location, name, artist, album, podcast flag,
// artwork, its type, artwork count, letting go) by name as the client makes them, timed one by
// one and counted, and comparing their time per track with the read's; the same calls with a name
// lookup before each show what keeping the ids saves. The smallest call to the same stand-in, from
// this apartment-threaded client and from a multithreaded one, in alternating rounds, gives the
// platform's floor: the calls per track at that cost. The goal is a library of 20,000 tracks in
// under three minutes.
//   bench_itunes_read [tracks]      default 20,000
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/content/TNContent.h"
#include "library/itunes/DispatchCall.h"
#include "library/itunes/DispatchIdCache.h"
#include "library/itunes/SushiController.h"
#include "tests/itunes/ITunesStandinServer.h"

namespace {

constexpr int kSampledTracks = 1000;
constexpr int kMinimalRounds = 5;
constexpr int kMinimalCallsPerRound = 300;
// A library of 20,000 tracks read in three minutes.
constexpr double kGoalTracksPerSecond = 20000.0 / 180.0;
const CLSID kApplicationClass = {0xDC0C2640, 0x1415, 0x4644, {0x87, 0x5C, 0x6F, 0x4D, 0x76, 0x98, 0x39, 0xBA}};
const IID kFileTrackInterface = {0x00D7FE99, 0x7868, 0x4CC7, {0xAD, 0x9E, 0xAC, 0xFD, 0x70, 0xD0, 0x95, 0x66}};

std::string Library(int tracks) {
    std::string text = "version\t7\t1\nplaylist\tBench\n";
    for (int i = 0; i < tracks; ++i) {
        const std::string n = std::to_string(i);
        text += "file\tC:\\Music\\Artist " + std::to_string(i / 200) + "\\Album " + std::to_string(i / 20) +
                "\\Track " + n + ".mp3\tTrack " + n + "\tArtist " + std::to_string(i / 200) + "\tAlbum " +
                std::to_string(i / 20) + "\t0\n";
    }
    return text;
}

// The track collection of the "Bench" playlist, reached by the client's own path.
bool BenchTracks(IDispatch* application, CScopedComPtr<IDispatch>* tracks) {
    CScopedComPtr<IDispatch> sources, source, playlists, playlist;
    return GetObjectProperty(application, L"Sources", &sources) == S_OK && GetItem(sources.Get(), 1, &source) == S_OK &&
           GetObjectProperty(source.Get(), L"Playlists", &playlists) == S_OK &&
           GetItemByName(playlists.Get(), L"Bench", &playlist) == S_OK &&
           GetObjectProperty(playlist.Get(), L"Tracks", tracks) == S_OK;
}

// The cross-process calls that ReadTracks makes for the first tracks, timed one by one: with the
// member ids kept per type of object as the client keeps them, or (without a cache) with a name
// lookup before every call, as the client made them before.
struct CallTally {
    double seconds = 0;
    int calls = 0;  // explicit calls, a name lookup and its call counted as two
    double typeInfoSeconds = 0;  // the cache's question for each object's type
    int typeInfoCalls = 0;
    double releaseSeconds = 0;  // letting go of each track's objects, which the server hears of
    int releases = 0;
};

template <class Call>
void Timed(double* seconds, int* calls, int count, Call call) {
    const double start = bench::Now();
    call();
    *seconds += bench::Now() - start;
    *calls += count;
}

CallTally TimedCalls(IDispatch* tracks, int count, CDispatchIdCache* cache) {
    CallTally tally;
    auto target = [&](IDispatch* object) {
        if (!cache) return CDispatchTarget(object);
        CDispatchTarget typed(nullptr);
        Timed(&tally.typeInfoSeconds, &tally.typeInfoCalls, 1, [&] { typed = cache->Of(object); });
        return typed;
    };
    const CDispatchTarget trackList = target(tracks);
    const int lookups = cache ? 0 : 1;
    for (LONG index = 1; index <= count; ++index) {
        CScopedComPtr<IDispatch> track, fileTrack, artworks;
        LONG kind = 0, artworkCount = 0;
        bool podcast = false;
        std::wstring text;
        Timed(&tally.seconds, &tally.calls, 1 + lookups, [&] { GetItem(trackList, index, &track); });
        // The client asks a track's kind by name: it is the one member it asks of that object.
        Timed(&tally.seconds, &tally.calls, 2, [&] { GetLongProperty(track.Get(), L"Kind", &kind); });
        Timed(&tally.seconds, &tally.calls, 1, [&] {
            track->QueryInterface(kFileTrackInterface, reinterpret_cast<void**>(fileTrack.Receive()));
        });
        const CDispatchTarget file = target(fileTrack.Get());
        for (const wchar_t* member : {L"Location", L"Name", L"Artist", L"Album"}) {
            Timed(&tally.seconds, &tally.calls, 1 + lookups, [&] { GetTextProperty(file, member, &text); });
        }
        Timed(&tally.seconds, &tally.calls, 1 + lookups, [&] { GetBoolProperty(file, L"Podcast", &podcast); });
        Timed(&tally.seconds, &tally.calls, 1 + lookups, [&] { GetObjectProperty(file, L"Artwork", &artworks); });
        const CDispatchTarget pictures = target(artworks.Get());
        Timed(&tally.seconds, &tally.calls, 1 + lookups,
              [&] { GetLongProperty(pictures, L"Count", &artworkCount); });
        // The track and its file-track interface are one object; the artwork collection another.
        Timed(&tally.releaseSeconds, &tally.releases, 2, [&] {
            artworks.Reset();
            fileTrack.Reset();
            track.Reset();
        });
    }
    return tally;
}

// Seconds per call of the smallest call to the same stand-in: the track count of the collection,
// its id known, answered with a number.
double MinimalCallSeconds(IDispatch* tracks, int calls) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(L"Count");
    if (FAILED(tracks->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return 0;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    const double start = bench::Now();
    for (int call = 0; call < calls; ++call) {
        CScopedVariant answer;
        if (FAILED(tracks->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, answer.Receive(),
                                  nullptr, nullptr))) {
            return 0;
        }
    }
    return (bench::Now() - start) / calls;
}

bool CreateApplication(CScopedComPtr<IDispatch>* application) {
    return SUCCEEDED(CoCreateInstance(kApplicationClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                      reinterpret_cast<void**>(application->Receive())));
}

// The same minimal call from a thread of the multithreaded apartment, whose calls COM need not
// hand to another thread while it pumps messages; 0 when it could not be made.
double MinimalCallSecondsFromFreeThread(int calls) {
    double seconds = 0;
    std::thread worker([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        {
            CScopedComPtr<IDispatch> application, tracks;
            if (CreateApplication(&application) && BenchTracks(application.Get(), &tracks)) {
                MinimalCallSeconds(tracks.Get(), 10);
                seconds = MinimalCallSeconds(tracks.Get(), calls);
            }
        }
        CoUninitialize();
    });
    worker.join();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int tracks = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 20000;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    int status = 1;
    {
        CITunesStandinServer server(std::wstring(temp) + L"qb_bench_itunes_read");
        std::unique_ptr<CSushiController> client;
        if (!server.UseLibrary(Library(tracks)) || !server.Register() || !(client = ConnectToStandin(server.Folder()))) {
            printf("could not start the iTunes stand-in\n");
        } else {
            int records = 0;
            const double start = bench::Now();
            const bool read = client->ReadTracks(L"Bench", [&](CTNContent* content) {
                records += content->kind == CTNContent::kSong;
                delete content;
            });
            const double readSeconds = bench::Now() - start;

            CScopedComPtr<IDispatch> application;
            CScopedComPtr<IDispatch> collection;
            if (!read || records != tracks || !CreateApplication(&application) ||
                !BenchTracks(application.Get(), &collection)) {
                printf("the read failed: %d of %d records\n", records, tracks);
            } else {
                const int sampled = tracks < kSampledTracks ? tracks : kSampledTracks;
                CDispatchIdCache cache;
                const CallTally kept = TimedCalls(collection.Get(), sampled, &cache);
                const CallTally lookedUp = TimedCalls(collection.Get(), sampled, nullptr);
                // One type for the stand-in's objects: more would mean that its type information
                // does not come back as the same object, and the ids were asked again and again.
                const size_t types = cache.TypeCount();
                cache.Clear();
                std::vector<double> apartmentCall, freeCall;
                for (int round = 0; round < kMinimalRounds; ++round) {
                    apartmentCall.push_back(MinimalCallSeconds(collection.Get(), kMinimalCallsPerRound));
                    freeCall.push_back(MinimalCallSecondsFromFreeThread(kMinimalCallsPerRound));
                }
                const double minimalCall = bench::Median(apartmentCall);
                const double keptSeconds = kept.seconds + kept.typeInfoSeconds + kept.releaseSeconds;
                const double callsPerTrack = double(kept.calls + kept.typeInfoCalls + kept.releases) / sampled;
                const double readSecondsPerTrack = readSeconds / tracks;
                printf("ReadTracks of %d tracks: %.1f s, %.0f tracks per second\n", tracks, readSeconds,
                       tracks / readSeconds);
                printf("cross-process calls: %.2f ms per track of %.2f ms, %.0f%% of the read\n",
                       1000 * keptSeconds / sampled, 1000 * readSecondsPerTrack,
                       100.0 * keptSeconds / sampled / readSecondsPerTrack);
                printf("  per track: %.1f member calls (%.2f ms each), %.1f type questions (%.2f ms each), "
                       "%.1f objects let go (%.2f ms each)\n",
                       double(kept.calls) / sampled, 1000 * kept.seconds / kept.calls,
                       double(kept.typeInfoCalls) / sampled, 1000 * kept.typeInfoSeconds / kept.typeInfoCalls,
                       double(kept.releases) / sampled, 1000 * kept.releaseSeconds / kept.releases);
                printf("the same calls with a name lookup before each (the client's way before it kept member "
                       "ids per type): %.2f ms per track\n",
                       1000 * (lookedUp.seconds + lookedUp.releaseSeconds) / sampled);
                printf("member ids kept for %u type(s) of object\n", static_cast<unsigned>(types));
                printf("minimal call to the stand-in (median of %d rounds): %.3f ms from this apartment-threaded "
                       "client, %.3f ms from a multithreaded one\n",
                       kMinimalRounds, 1000 * minimalCall, 1000 * bench::Median(freeCall));
                printf("platform floor: %.1f calls per track x %.3f ms x %d tracks = %.1f s (%.0f tracks per "
                       "second); the read took %.1f s\n",
                       callsPerTrack, 1000 * minimalCall, tracks, callsPerTrack * minimalCall * tracks,
                       1 / (callsPerTrack * minimalCall), readSeconds);
                bench::PrintVerdict("tracks read per second (20,000 in under 3 minutes)", tracks / readSeconds,
                                    kGoalTracksPerSecond, false);
                status = 0;
            }
        }
    }
    CoUninitialize();
    return status;
}
