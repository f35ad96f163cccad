/*
 * Provides the shared pieces of the coordinator's whole-run tests: a file lister, waits that pump
 * this thread's messages or watch progress events, a capability document naming one music folder,
 * and a driver. The driver owns a coordinator wired to its recording events and launcher. Songs
 * copies test samples into the scratch source folder, and Run then announces how many paths follow
 * and hands each one over in turn.
 */
#include "tests/app/coordinator/RunDriver.h"

#include "library/capability/CapabilityNamespace.h"
#include "library/util/FileSystem.h"

void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>* files) {
    WIN32_FIND_DATAW entry = {};
    // The prefix grows by each folder name, so every entry comes back relative to the top folder,
    // as "Album\run1.mp3".
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        // Recursing into "." or ".." would never end.
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListFiles(folder + L"\\" + name, prefix + name + L"\\", files);
        } else {
            files->push_back(prefix + name);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

bool WaitPumping(CRecordingEvents& events, IAutomationEvents::Kind kind, int count, DWORD limitMs) {
    return PumpUntil([&] { return events.Count(kind) >= count; }, limitMs);
}

bool WaitForTransferWrite(CRecordingEvents& events, size_t seen, DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    for (;;) {
        const std::vector<std::wstring> progress = events.Texts(IAutomationEvents::kProgress);
        // Only reports after the first `seen` ones count, so writes from an earlier run are not
        // taken for this one.
        for (size_t i = seen; i < progress.size(); ++i) {
            // "3|<name>|<percent>|...": the transfer stage, past its first report of 0 bytes.
            if (progress[i].rfind(L"3|", 0) == 0 && progress[i].find(L"|0|") == std::wstring::npos) return true;
        }
        if (GetTickCount64() >= deadline) return false;
        // Blocks until one more progress event than already scanned arrives, then rescans; the
        // deadline is checked only between these waits.
        events.WaitFor(IAutomationEvents::kProgress, static_cast<int>(progress.size()) + 1);
    }
}

std::string MusicCapability(const std::string& musicFolder) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Devices xmlns=\"" QB_CAPABILITY_NAMESPACE_URI
           "\"><Device><PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format></Audio>"
           "</PlaybackCapabilities><FileSystem><Path content-type=\"sound\" depth=\"7\"><Target>" +
           musicFolder + "</Target></Path></FileSystem></Device></Devices>";
}

CRunDriver::CRunDriver(CDeviceControllerBase* mtp, CDeviceControllerBase* massStorage, const std::wstring& dataFolder,
                       BOOL(WINAPI* postMessage)(HWND, UINT, WPARAM, LPARAM)) {
    CTransferManager::Controllers controllers{mtp, massStorage, [] { return false; }};
    CQBCommonManager::Options options;
    options.controllers = &controllers;
    options.dataFolder = dataFolder;
    if (postMessage != nullptr) options.postMessage = postMessage;
    coordinator = std::make_unique<CQBCommonManager>(std::move(options));
    coordinator->SetAutomationEvents(&events);
    coordinator->SetLauncher(&launcher);
    coordinator->TransferStage().SetWaits(1, 300);
}

std::vector<std::wstring> CRunDriver::Songs(int count) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) {
        // `made` keeps counting across calls, so two calls of Songs(2) give run1 to run4 and never
        // overwrite an earlier source.
        const std::wstring name = L"run" + std::to_wstring(++made) + L".mp3";
        const std::wstring path = sources.Join(L"Album\\" + name);
        CreateFolderTree(sources.Join(L"Album"));
        const std::wstring sample =
            std::wstring(L"" QB_TEST_DATA_DIR) + (i % 2 ? L"/tags/itunes10.mp3" : L"/mediaprobe/tagged.mp3");
        EXPECT_TRUE(CopyFileW(sample.c_str(), path.c_str(), FALSE)) << i;
        paths.push_back(path);
    }
    return paths;
}

void CRunDriver::Run(const std::vector<std::wstring>& paths, int32_t kind) {
    int32_t result = 0;
    // An empty path with kind 2 announces the count of paths that follow.
    coordinator->Transfer(CBstrHolder(L""), 2, static_cast<int32_t>(paths.size()), &result);
    // The offset where the path past the source folder and one separator begins: a folder path of
    // 4 characters gives 5.
    const int32_t base = static_cast<int32_t>(sources.Path().size() + 1);
    for (const std::wstring& path : paths) coordinator->Transfer(CBstrHolder(path), kind, base, &result);
}

bool CRunDriver::ChangeSong(const std::wstring& path) {
    const std::wstring other = L"" QB_TEST_DATA_DIR L"/tags/itunes10.mp3";
    // FALSE lets the copy overwrite the existing song; CopyFileW returns nonzero on success.
    return CopyFileW(other.c_str(), path.c_str(), FALSE) != 0;
}
