// Seconds of audio decoded and fed to the (simulated) analysis engine per second of wall time,
// song after song through the analysis stage. scripts/bench.sh measures ffmpeg decoding the same
// file to nothing and passes its rate in QB_FFMPEG_DECODE_RATE; the goal is half of it. Beside it
// runs the platform's floor: the same song through the system's own graph into a null renderer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/analysis/NullRendererGraph.h"
#include "library/analysis/AnalysisManagerGroup.h"
#include "library/content/TNContentHandler.h"
#include "library/media/decode/ITranscode2.h"

namespace {

// The shape of a COM server's exported registration entry points, which take nothing and return an
// HRESULT.
typedef HRESULT(STDAPICALLTYPE* ServerEntry)();

// The stage after the analysis group: it counts every song that arrives, and separately those
// carrying a byte array, then deletes each one.
class CCountingEnd : public CTNContentHandler {
public:
    void PostContent(CTNContent* content) override {
        // The payload is counted before the delete, and arrived is raised last, so once Round sees
        // arrived reach its target, that song's analysed count is already in.
        if (content->byteArray) InterlockedIncrement(&analysed);
        delete content;
        InterlockedIncrement(&arrived);
    }
    // Raised from the analysis side and read by the main thread; interlocked increments keep songs
    // that finish together from losing counts.
    volatile LONG arrived = 0;
    volatile LONG analysed = 0;
};

// The folder of the running program, up to and including the last backslash or slash, followed by
// the name.
std::wstring BesideProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring module(path);
    return module.substr(0, module.find_last_of(L"\\/") + 1) + name;
}

// False when the DLL does not load beside the program, lacks the export, or the entry point
// returns a failure code.
bool Register(const wchar_t* module, const char* entry) {
    HMODULE server = LoadLibraryW(BesideProgram(module).c_str());
    if (!server) return false;
    auto call = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(server, entry)));
    return call && SUCCEEDED(call());
}

// Seconds of wall time for `songs` analyses of the file.
double Round(CAnalysisManagerGroup& group, CCountingEnd& end, const std::wstring& path, int songs) {
    // Counts from the arrivals so far, so songs of earlier rounds do not end this round's wait,
    // which polls every millisecond until all of this round's songs have come out.
    const LONG before = end.arrived;
    const double start = bench::Now();
    for (int i = 0; i < songs; ++i) {
        // Each song is a new content object handed to the group; CCountingEnd deletes it when it
        // comes out.
        CTNContent* song = new CTNContent(0, CTNContent::kSong);
        song->sourcePath = path;
        song->fileType = 0;
        group.PostContent(song);
    }
    while (end.arrived < before + songs) Sleep(1);
    return bench::Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    // The song (a 3-second MP3 tone by default) and its length in seconds.
    const std::string file = argc > 1 ? argv[1] : QB_BENCH_DATA_DIR "/decode/tone-id3-lame.mp3";
    const double songSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    // Three counted rounds, so each median is the middle round.
    constexpr int kSongs = 40;
    constexpr int kRounds = 3;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!Register(L"QbStandinAnalysis.dll", "DllRegisterServer") || FAILED(CreateTranscodeSingleModeEvent())) {
        std::printf("the simulated analysis engine could not be registered\n");
        return 1;
    }
    CAnalysisManagerGroup group;
    CCountingEnd end;
    group.AddManager();
    group.SetNext(&end);
    group.Start();
    const std::wstring path(file.begin(), file.end());
    NullRendererTimes floorTimes;
    // Three songs through each side warm up before counting; their times are dropped. If the
    // floor's graph cannot be built, no round runs.
    Round(group, end, path, 3);  // cold rounds, discarded
    const bool floorBuilt = DecodeWithNullRenderer(path, 3, &floorTimes);
    std::vector<double> ours, platform;
    // Each round times our stage and then the floor back to back on the same song, so
    // MedianOfRatios can pair them.
    for (int round = 1; round <= kRounds && floorBuilt; ++round) {
        const double seconds = Round(group, end, path, kSongs);
        if (!DecodeWithNullRenderer(path, kSongs, &floorTimes)) break;
        const double floorSeconds = floorTimes.build + floorTimes.run;
        // E.g. 40 songs of 3 s each taking 2 s gives 60 s of audio per second.
        ours.push_back(kSongs * songSeconds / seconds);
        platform.push_back(kSongs * songSeconds / floorSeconds);
        std::printf("round %d: ours %.1f s of audio per second (%.1f ms a song); platform floor %.1f (%.1f ms a "
                    "song: %.1f building and tearing down the graph, %.1f running it)\n",
                    round, ours.back(), 1000 * seconds / kSongs, platform.back(), 1000 * floorSeconds / kSongs,
                    1000 * floorTimes.build / kSongs, 1000 * floorTimes.run / kSongs);
    }
    // The group is stopped and the engine unregistered before the result is judged, even when the
    // floor failed.
    group.Stop();
    Register(L"QbStandinAnalysis.dll", "DllUnregisterServer");
    std::printf("songs analysed with a payload: %ld of %ld\n", static_cast<long>(end.analysed),
                static_cast<long>(end.arrived));
    // ours is short of kRounds when a floor run failed mid-way and the break dropped that round.
    if (!floorBuilt || ours.size() != kRounds) {
        std::printf("the platform's null-renderer graph could not decode the song\n");
        return 1;
    }
    const double rate = bench::Median(ours);
    const double floorRate = bench::Median(platform);
    std::printf("decode and feed: %.1f s/s; platform floor (null renderer, no clock): %.1f s/s; ours / floor %.2f\n",
                rate, floorRate, bench::MedianOfRatios(ours, platform));
    const char* baseline = std::getenv("QB_FFMPEG_DECODE_RATE");
    // A missing figure, or one that is zero, negative or not a number, ends the run with success
    // and no verdict.
    if (!baseline || std::atof(baseline) <= 0) {
        std::printf("no ffmpeg figure given: goal not judged\n");
        return 0;
    }
    const double ffmpegRate = std::atof(baseline);
    std::printf("ffmpeg %.1f s/s; platform floor / ffmpeg %.2f (the most this platform allows)\n", ffmpegRate,
                floorRate / ffmpegRate);
    // Goal: at least half of ffmpeg's rate; e.g. 60 s/s against 100 gives 0.60, met. The exit
    // status stays 0 either way.
    bench::PrintVerdict("decode and feed / ffmpeg", rate / ffmpegRate, 0.5, false);
    return 0;
}
