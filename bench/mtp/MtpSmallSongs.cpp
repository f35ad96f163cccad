// Many small songs written to and deleted from the simulated MTP player, each against the
// platform's own floor on the same disk in the same round: a new song against CopyFileW to a new
// name, a song written over the player's copy against CopyFileW over the earlier copy, and a delete
// through the transfer manager's delete thread (what the delete dialog starts) against DeleteFileW
// of the copies. Sets: 500 songs of 16 KiB, 200 of 256 KiB and 50 of 4 MiB. With small songs what a
// write or a delete costs besides its bytes (the lock that keeps the setup wizard's writes apart,
// the look at what earlier writes left, the look after each delete) is most of their time, so each
// set's goals are what the controller reached before it took that lock and made those looks: a new
// or written-over song or a delete may cost no more against its floor than then. Both sides write
// each song in turn, the side that goes first changing from song to song, so that they meet the
// same load on a busy host; a round's deletes run back to back, the two taking turns going first.
// A first, cold round is shown and left out; each verdict is the median of the rounds' own ratios.
// An argument divides the song counts ("bench_mtp_small_songs 4" runs a quarter), for a quick look.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/content/TNContent.h"
#include "library/device/DriveFacts.h"
#include "library/device/MSCDeviceController.h"
#include "library/device/MTPDeviceController.h"
#include "library/device/QBTreeNode.h"
#include "library/transfer/TransferManager.h"
#include "library/util/ScopedWin.h"
#include "library/util/Settings.h"
#include "tests/wpd/WpdStandinSupport.h"

namespace {

using bench::MakeFile;
using bench::Now;

constexpr int kRounds = 15;
const wchar_t kBenchFolder[] = L"QbBench";

// The transfer manager is given no mass-storage player: the simulated MTP player is the only one.
class CNoDrives : public CWin32DriveFacts {
public:
    DWORD GetLogicalDriveMask() override { return 0; }
};

class CDeleteListener : public CTransferManager::IListener {
public:
    void OnContentProcessed(uint32_t) override {}
    void OnDeviceContents(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t) override {}
    void OnContentDeleted(int) override {}
    void OnDeleteFinished(int, CQBTreeNode* root) override {
        delete root;
        SetEvent(finished.Get());
    }
    void OnFolderTree(int, CQBTreeNode* root) override { delete root; }
    void OnDiskFull() override {}
    void OnWriteProgress(uint32_t, uint32_t) override {}
    void OnContentResult(int, std::wstring) override {}
    void OnMoodChannelStep(const wchar_t*) override {}
    void OnMoodChannelDone(const wchar_t*) override {}
    void OnDeviceWarning() override {}

    CScopedHandle finished{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

struct SongSet {
    const char* label;
    uint64_t size;
    int count;
    // Goals: the most each may cost against its floor, as the controller did before.
    double newGoal;
    double overGoal;
    double deleteGoal;
};

struct Player {
    CMTPDeviceController* mtp;
    CTransferManager* manager;
    CDeleteListener* listener;
    // The player's folder for the songs, below its music folder.
    std::wstring folder;
};

struct Seconds {
    std::vector<double> newWrites, overWrites, deletes;
};

bool CopyPlain(const std::wstring& source, const std::wstring& target, size_t index) {
    return CopyFileW(source.c_str(), (target + L"\\" + std::to_wstring(index) + L".mp3").c_str(), FALSE) != FALSE;
}

double DeletePlain(size_t count, const std::wstring& target, bool* ok) {
    const double started = Now();
    for (size_t i = 0; i < count; ++i) {
        *ok &= DeleteFileW((target + L"\\" + std::to_wstring(i) + L".mp3").c_str()) != FALSE;
    }
    return Now() - started;
}

bool WriteMtp(const Player& player, const std::wstring& source, size_t index) {
    CTNContent content(0, CTNContent::kSong);
    content.sourcePath = source;
    content.relativePath = player.folder + std::to_wstring(index) + L".mp3";
    return player.mtp->WriteContent(content.relativePath, &content) == S_OK;
}

// Every song written by both sides, one song at a time, the side that goes first taking turns:
// the two meet the same load on the host, which a busy machine changes from one second to the
// next. Adds each side's time.
void WriteBoth(const Player& player, const std::vector<std::wstring>& sources, const std::wstring& plainTarget,
               double* plainSeconds, double* mtpSeconds, bool* ok) {
    bench::WaitForHostWriteBack();
    *plainSeconds = *mtpSeconds = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const double started = Now();
            if ((i + turn) % 2 == 0) {
                *ok &= CopyPlain(sources[i], plainTarget, i);
                *plainSeconds += Now() - started;
            } else {
                *ok &= WriteMtp(player, sources[i], i);
                *mtpSeconds += Now() - started;
            }
        }
    }
}

void CollectFiles(CQBTreeNode* node, std::vector<CQBTreeNode*>* files) {
    for (CQBTreeNode* child : node->GetChildren()) {
        if (child->IsFile()) {
            files->push_back(child);
        } else {
            CollectFiles(child, files);
        }
    }
}

// The songs as the delete dialog selects them, from the tree it shows (not timed), deleted by the
// transfer manager's delete thread until it hands back the tree of what is left.
double DeleteMtp(const Player& player, size_t count, bool* ok) {
    const uint32_t listing = player.manager->PlayerSelection();
    player.mtp->BeginTreeOperation();
    int nodes = 0;
    CQBTreeNode* tree = player.mtp->BuildFolderTree(0, &nodes, false);
    player.mtp->EndTreeOperation();
    std::vector<CQBTreeNode*> selection;
    if (tree) CollectFiles(tree, &selection);
    *ok &= selection.size() == count;
    const double started = Now();
    *ok &= player.manager->StartDeleteThread(selection, listing);
    *ok &= WaitForSingleObject(player.listener->finished.Get(), 600000) == WAIT_OBJECT_0;
    const double seconds = Now() - started;
    player.manager->StopDeleteThread();
    delete tree;
    return seconds;
}

double PerSongMs(const std::vector<double>& seconds, size_t count) { return 1000 * bench::Median(seconds) / count; }

// The set's three verdicts; true when all are met.
bool Measure(const SongSet& set, const Player& player, const std::vector<std::wstring>& sources,
             const std::wstring& plainTarget) {
    Seconds plain, mtp;
    bool ok = true;
    const size_t count = sources.size();
    std::printf("%s: ms per song (round 0 is cold and not counted)\n", set.label);
    for (int round = 0; round <= kRounds; ++round) {
        double plainSeconds = 0, mtpSeconds = 0;
        WriteBoth(player, sources, plainTarget, &plainSeconds, &mtpSeconds, &ok);
        plain.newWrites.push_back(plainSeconds);
        mtp.newWrites.push_back(mtpSeconds);
        WriteBoth(player, sources, plainTarget, &plainSeconds, &mtpSeconds, &ok);
        plain.overWrites.push_back(plainSeconds);
        mtp.overWrites.push_back(mtpSeconds);
        if (round % 2 == 0) {
            plain.deletes.push_back(DeletePlain(count, plainTarget, &ok));
            mtp.deletes.push_back(DeleteMtp(player, count, &ok));
        } else {
            mtp.deletes.push_back(DeleteMtp(player, count, &ok));
            plain.deletes.push_back(DeletePlain(count, plainTarget, &ok));
        }
        const double n = double(count);
        std::printf("  round %d: new %.3f / %.3f = %.2f   over %.3f / %.3f = %.2f   delete %.3f / %.3f = %.2f\n",
                    round, 1000 * mtp.newWrites.back() / n, 1000 * plain.newWrites.back() / n,
                    mtp.newWrites.back() / plain.newWrites.back(), 1000 * mtp.overWrites.back() / n,
                    1000 * plain.overWrites.back() / n, mtp.overWrites.back() / plain.overWrites.back(),
                    1000 * mtp.deletes.back() / n, 1000 * plain.deletes.back() / n,
                    mtp.deletes.back() / plain.deletes.back());
        std::fflush(stdout);
    }
    for (Seconds* side : {&plain, &mtp}) {
        for (std::vector<double>* times : {&side->newWrites, &side->overWrites, &side->deletes}) {
            times->erase(times->begin());
        }
    }
    std::printf("  medians, ms per song: MTP new %.3f, over %.3f, delete %.3f; CopyFileW new %.3f, over %.3f; "
                "DeleteFileW %.3f%s\n",
                PerSongMs(mtp.newWrites, count), PerSongMs(mtp.overWrites, count), PerSongMs(mtp.deletes, count),
                PerSongMs(plain.newWrites, count), PerSongMs(plain.overWrites, count),
                PerSongMs(plain.deletes, count), ok ? "" : "   (SOME WRITES OR DELETES FAILED)");
    const std::string label(set.label);
    bool met = ok;
    met &= bench::PrintVerdict((label + ", a new song: MTP / CopyFileW").c_str(),
                               bench::MedianOfRatios(mtp.newWrites, plain.newWrites), set.newGoal, true);
    met &= bench::PrintVerdict((label + ", written over: MTP / CopyFileW").c_str(),
                               bench::MedianOfRatios(mtp.overWrites, plain.overWrites), set.overGoal, true);
    met &= bench::PrintVerdict((label + ", a delete: MTP delete thread / DeleteFileW").c_str(),
                               bench::MedianOfRatios(mtp.deletes, plain.deletes), set.deleteGoal, true);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int divisor = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const std::wstring storedDeviceId = GetCurrentDevId();
    // The goals are the medians of this bench built against the controller of 39a8359, in runs
    // alternated with this one's, on the 64-bit build under 64-bit Wine, and the spread of one run
    // on top: a ratio moves by about that much from run to run, so a new song that costs what it
    // cost then would otherwise miss its goal in every other run.
    const double spread = 0.05;
    const SongSet sets[] = {
        {"500 songs of 16 KiB", 16ull << 10, 500, 1.85 + spread, 3.95 + spread, 3.99 + spread},
        {"200 songs of 256 KiB", 256ull << 10, 200, 1.67 + spread, 3.00 + spread, 3.22 + spread},
        {"50 songs of 4 MiB", 4ull << 20, 50, 1.13 + spread, 1.61 + spread, 1.64 + spread},
    };
    int exitCode = 0;
    {
        CWpdStandin standin;
        CScratchFolder sources, playerFolder, plain, data;
        // An empty document: the built-in one gives the folders.
        playerFolder.WriteFile(L"capability_00.xml", "");
        const bool registered = SUCCEEDED(standin.Install()) &&
                                SUCCEEDED(standin.Attach(L"bench", L"Bench", playerFolder.Path(), 1ull << 40));
        CNoDrives noDrives;
        CMSCDeviceController massStorage(noDrives);
        CMTPDeviceController mtp;
        mtp.SetLocalDataFolder(data.Path());
        CTransferManager manager({&mtp, &massStorage, [] { return false; }});
        CDeleteListener listener;
        manager.SetListener(&listener);
        manager.SetDataFolder(data.Path() + L"\\");
        manager.SetWaits(1, 300);
        bool hasFile = false;
        if (!registered) {
            std::printf("the simulated player could not be registered\n");
            exitCode = 1;
        } else if (manager.CheckDevice(&hasFile) != CTransferManager::kStateFound ||
                   manager.GetActiveControllerType() != CTransferManager::kMtpController) {
            std::printf("the simulated player was not taken as the player\n");
            exitCode = 1;
        } else {
            const Player player{&mtp, &manager, &listener, manager.GetMusicFolder() + kBenchFolder + L"\\"};
            int missed = 0;
            for (const SongSet& set : sets) {
                std::vector<std::wstring> songs;
                bool made = true;
                for (int i = 0; made && i < std::max(1, set.count / divisor); ++i) {
                    songs.push_back(sources.Path() + L"\\" + std::to_wstring(set.size) + L"-" + std::to_wstring(i) +
                                    L".mp3");
                    made = MakeFile(songs.back(), set.size);
                }
                if (!made) {
                    std::printf("the source files could not be made\n");
                    exitCode = 1;
                    break;
                }
                if (!Measure(set, player, songs, plain.Path())) ++missed;
                for (const std::wstring& song : songs) DeleteFileW(song.c_str());
            }
            std::printf("small songs on the MTP player: %s\n", missed == 0 ? "every goal met" : "some goals missed");
        }
        manager.Stop();
    }
    SetCurrentDevId(storedDeviceId);
    CoUninitialize();
    return exitCode;
}
