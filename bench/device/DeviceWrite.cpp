// Write speed of the mass-storage controller against the platform's own copy of the same bytes
// with a flush of each file (bare calls; goal 0.90 of its speed): one 512 MiB file, 500 files of
// 4 MiB, the same 500 written over copies of them already there (each copy over its own files of
// the round before: the controller's replacement path, a new file beside each renamed over it once
// whole, against the platform's copies over existing files), and the memory the copy commits (it must not
// grow with the file size). The controller flushes every file to the player before it counts it
// written, so that a pulled cable never leaves a short song: the flushed copy is the floor, and a
// CopyFileW that never flushes is shown beside for reference only. The three copies take turns
// going first in each round and each waits for the host's write-back; a first, cold round is run
// and left out, each speed is the median of the counted rounds, and each verdict the median of
// the rounds' own ratios. The drive is C: of the Wine prefix, shown to the controller as a
// removable USB player; everything written is removed at the end.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchDriveFacts.h"
#include "bench/BenchSupport.h"
#include "library/content/TNContent.h"
#include "library/device/MSCDeviceController.h"

namespace {

const wchar_t kRoot[] = L"C:\\";
const wchar_t kCapability[] = L"C:\\capability_00.xml";

// Tracks the highest commit charge seen while blocks are written.
class CMemoryWatch : public CDeviceControllerBase::IDevCtrlListener {
public:
    void OnContentsEnumerated(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                              uint64_t) override {}
    void OnFolderTree(CQBTreeNode*) override {}
    void OnWriteProgress(uint32_t written, uint32_t total) override {
        // Asking for the counters is a server round trip under Wine: sample, or it dominates.
        if (written != total && ++reports_ % 64 != 0) return;
        PROCESS_MEMORY_COUNTERS counters = {};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
        if (counters.PagefileUsage > peak) peak = counters.PagefileUsage;
    }
    void OnMoodChannelStep(const wchar_t*) override {}
    void OnMoodChannelDone(const wchar_t*) override {}
    SIZE_T peak = 0;

private:
    unsigned reports_ = 0;
};

using bench::MakeFile;
using bench::Now;

// Counted rounds after the cold one; a multiple of three, so that each copy goes first as often
// as the others.
constexpr int kRounds = 6;
constexpr double kGoal = 0.90;
const wchar_t kDeviceFolder[] = L"C:\\qb_bench_device";

struct Result {
    std::vector<double> plainSeconds;
    std::vector<double> flushedSeconds;
    std::vector<double> controllerSeconds;
    SIZE_T peakKiB = 0;
    bool ok = true;
};

double CopyPlain(const std::vector<std::wstring>& sources, bool* ok) {
    CreateDirectoryW(L"C:\\qb_bench_plain", nullptr);
    const double started = Now();
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::wstring target = L"C:\\qb_bench_plain\\" + std::to_wstring(i) + L".bin";
        *ok &= CopyFileW(sources[i].c_str(), target.c_str(), FALSE) != FALSE;
    }
    return Now() - started;
}

double CopyThroughController(CMSCDeviceController& controller,
                             const std::vector<std::wstring>& sources, bool* ok) {
    const double started = Now();
    for (size_t i = 0; i < sources.size(); ++i) {
        CTNContent content(0, CTNContent::kSong);
        content.sourcePath = sources[i];
        const std::wstring destination = L"qb_bench_device\\files\\" + std::to_wstring(i) + L".bin";
        *ok &= controller.WriteContent(destination, &content) == S_OK;
    }
    return Now() - started;
}

using bench::RemoveFiles;

// With `replacing`, every copy's files stay from one round to the next, so that every round after
// the cold one writes over them.
Result Measure(CMSCDeviceController& controller, CMemoryWatch& watch,
               const std::vector<std::wstring>& sources, bool replacing) {
    Result result;
    watch.peak = 0;
    for (int round = 0; round <= kRounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            bench::WaitForHostWriteBack();
            switch ((round + turn) % 3) {
                case 0:
                    result.plainSeconds.push_back(CopyPlain(sources, &result.ok));
                    if (!replacing) RemoveFiles(L"C:\\qb_bench_plain");
                    break;
                case 1:
                    result.flushedSeconds.push_back(
                        bench::CopyFilesFlushed(sources, L"C:\\qb_bench_plain", &result.ok));
                    if (!replacing) RemoveFiles(L"C:\\qb_bench_plain");
                    break;
                default:
                    result.controllerSeconds.push_back(CopyThroughController(controller, sources, &result.ok));
                    if (!replacing) RemoveFiles(kDeviceFolder);
                    break;
            }
        }
        std::printf("  round %d%s: CopyFileW %.2f s, flushed copy %.2f s, WriteContent %.2f s\n", round,
                    round == 0 ? " (cold, not counted)" : "", result.plainSeconds.back(),
                    result.flushedSeconds.back(), result.controllerSeconds.back());
        std::fflush(stdout);
    }
    RemoveFiles(L"C:\\qb_bench_plain");
    RemoveFiles(kDeviceFolder);
    for (std::vector<double>* seconds : {&result.plainSeconds, &result.flushedSeconds, &result.controllerSeconds}) {
        seconds->erase(seconds->begin());
    }
    result.peakKiB = watch.peak / 1024;
    return result;
}

void Report(const char* what, const Result& result, uint64_t bytes) {
    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("%s, median of %d rounds: CopyFileW %.0f MiB/s, the platform's flushed copy %.0f MiB/s, "
                "WriteContent %.0f MiB/s; peak commit %lu KiB%s\n",
                what, kRounds, mib / bench::Median(result.plainSeconds), mib / bench::Median(result.flushedSeconds),
                mib / bench::Median(result.controllerSeconds), static_cast<unsigned long>(result.peakKiB),
                result.ok ? "" : ", COPY FAILED");
    std::printf("%s: WriteContent / CopyFileW (which never flushes) %.2fx\n", what,
                bench::MedianOfRatios(result.plainSeconds, result.controllerSeconds));
    const std::string measure =
        std::string(what) + ": WriteContent / the platform's flushed copy, median of the rounds' speed ratios";
    bench::PrintVerdict(measure.c_str(),
                        result.ok ? bench::MedianOfRatios(result.flushedSeconds, result.controllerSeconds) : 0,
                        kGoal, false);
}

}  // namespace

int main(int argc, char** argv) {
    // A divisor of the sizes and counts may be given, for a quick look.
    const uint64_t scale = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1;
    const uint64_t bigSize = (512ull << 20) / scale;
    const size_t smallCount = static_cast<size_t>(500 / scale);
    const uint64_t smallSize = 4ull << 20;

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring sourceFolder = std::wstring(temp) + L"qb_bench_sources";
    CreateDirectoryW(sourceFolder.c_str(), nullptr);

    const bool hadCapability = GetFileAttributesW(kCapability) != INVALID_FILE_ATTRIBUTES;
    if (!hadCapability) {
        HANDLE file = CreateFileW(kCapability, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    bench::CDriveCAsPlayer facts;
    CMSCDeviceController controller(facts);
    CMemoryWatch watch;
    controller.SetListener(&watch);
    if (controller.FindDevice() != CDeviceControllerBase::kDeviceFound ||
        controller.GetRootPath() != kRoot) {
        std::printf("the bench drive was not taken as a player\n");
        return 1;
    }

    std::vector<std::wstring> big{sourceFolder + L"\\big.bin"};
    std::vector<std::wstring> small;
    bool made = MakeFile(big[0], bigSize);
    for (size_t i = 0; made && i < smallCount; ++i) {
        small.push_back(sourceFolder + L"\\small" + std::to_wstring(i) + L".bin");
        made = MakeFile(small.back(), smallSize);
    }
    int status = made ? 0 : 1;
    if (made) {
        const Result one = Measure(controller, watch, big, false);
        Report("one file of 512 MiB", one, bigSize);
        const Result many = Measure(controller, watch, small, false);
        Report("500 files of 4 MiB", many, smallSize * smallCount);
        const Result replaced = Measure(controller, watch, small, true);
        Report("500 files of 4 MiB written over the player's copies", replaced, smallSize * smallCount);
        std::printf("memory flat in file size: %s (%lu KiB for 512 MiB, %lu KiB for 4 MiB)\n",
                    one.peakKiB <= many.peakKiB + 1024 ? "yes" : "NO",
                    static_cast<unsigned long>(one.peakKiB),
                    static_cast<unsigned long>(many.peakKiB));
        if (!one.ok || !many.ok || !replaced.ok) status = 1;
    } else {
        std::printf("could not make the source files\n");
    }
    RemoveFiles(L"C:\\qb_bench_plain");
    RemoveFiles(kDeviceFolder);
    RemoveFiles(sourceFolder);
    if (!hadCapability) DeleteFileW(kCapability);
    return status;
}
