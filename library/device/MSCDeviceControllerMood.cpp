// The car-audio registration marker and the hidden mood-channel folder on the player.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "library/util/DestinationName.h"
#include "library/device/MSCDeviceController.h"
#include "library/device/QBTreeNode.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"

namespace {

// The hidden folder below the drive root that MakeHiddenCarAudioFolders creates and that folder 5
// points to once set.
const wchar_t kCarAudioFolderName[] = L"Tavrel_Automotive";
const wchar_t kMoodCacheFolderName[] = L"HVX_Cache";
// BuildMoodFileTree lists this many channel files, CID000.ZEP to CID999.ZEP, and this many mood
// tables, MOOD00.dat to MOOD99.dat.
constexpr int kChannelFileCount = 1000;
constexpr int kMoodTableCount = 100;
// Trees handed in come from BuildFolderTree, which stops at this depth too.
constexpr int kMaxTreeDepth = 64;

// Formats one number into a name of at most 31 characters; swprintf cuts off anything longer.
std::wstring Numbered(const wchar_t* format, int number) {
    wchar_t name[32] = {};
    swprintf(name, 32, format, number);
    return name;
}

// Creates the folder when it is absent and hides it; true when it exists afterwards.
bool CreateHiddenSubfolder(const std::wstring& path) {
    if (PathExists(path)) return true;
    if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return true;
}

}  // namespace

// Folder 5 ends in a backslash, so for "E:\Tavrel_Automotive\" the root node gets the path
// "E:\Tavrel_Automotive" and the name "Tavrel_Automotive". The caller owns the returned tree and
// deletes it.
CQBTreeNode* CMSCDeviceController::BuildMoodFileTree() {
    CScopedLock lock(writeLock_);
    if (folders_[5].empty()) return nullptr;
    const std::wstring base = folders_[5];
    const std::wstring rootPath = base.substr(0, base.size() - 1);
    const size_t lastSlash = rootPath.rfind(L'\\');
    std::unique_ptr<CQBTreeNode> root = CQBTreeNode::NewFolder(
        {rootPath}, {lastSlash == std::wstring::npos ? rootPath : rootPath.substr(lastSlash + 1)});

    std::unique_ptr<CQBTreeNode> channels = CQBTreeNode::NewFolder({base + L"HVC\\"}, {L"HVC"});
    for (int number = 0; number < kChannelFileCount; ++number) {
        const std::wstring name = Numbered(L"CID%03d.ZEP", number);
        std::unique_ptr<CQBTreeNode> file = CQBTreeNode::NewFile({base + L"HVC\\" + name}, {name}, 0);
        channels->AddChild(file);
    }
    std::unique_ptr<CQBTreeNode> moods = CQBTreeNode::NewFolder({base + L"HVM\\"}, {L"HVM"});
    std::unique_ptr<CQBTreeNode> moodList =
        CQBTreeNode::NewFile({base + L"HVM\\MOOD.ZEP"}, {L"MOOD.ZEP"}, 0);
    moods->AddChild(moodList);
    for (int number = 0; number < kMoodTableCount; ++number) {
        const std::wstring name = Numbered(L"MOOD%02d.dat", number);
        std::unique_ptr<CQBTreeNode> file = CQBTreeNode::NewFile({base + L"HVM\\" + name}, {name}, 0);
        moods->AddChild(file);
    }
    root->AddChild(channels);
    root->AddChild(moods);
    return root.release();
}

// Children are handled before their folder, so each folder is removed only after its own files; a
// folder still holding other files stays, as RemoveDirectoryW fails on it. The normal attribute
// goes first so that a hidden or read-only file still deletes.
void CMSCDeviceController::DeleteTreeFiles(CQBTreeNode* node, int depth) {
    if (depth > kMaxTreeDepth) return;
    for (CQBTreeNode* child : node->GetChildren()) {
        const std::wstring path = child->GetPath();
        if (child->IsFile()) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        } else {
            DeleteTreeFiles(child, depth + 1);
            RemoveDirectoryW(path.c_str());
        }
    }
}

// Reads root_ without rootLock_. Only the main folder decides the result; the HVC and HVM
// subfolders are tried without checking. Folder 5 gets its trailing backslash here, which
// BuildMoodFileTree relies on.
bool CMSCDeviceController::MakeHiddenCarAudioFolders() {
    const std::wstring folder = root_ + kCarAudioFolderName;
    if (!CreateFolderTree(folder)) return false;
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    folders_[5] = folder + L"\\";
    CreateHiddenSubfolder(folder + L"\\HVC");
    CreateHiddenSubfolder(folder + L"\\HVM");
    return true;
}

// Adds one (player path, cache path) pair per file in moodCopyPairs_. A folder whose cache copy
// cannot be created is skipped with its whole subtree, and a cancel stops the walk.
void CMSCDeviceController::CollectFilePairs(CQBTreeNode* node, const std::wstring& destination,
                                            int depth) {
    if (depth > kMaxTreeDepth) return;
    for (CQBTreeNode* child : node->GetChildren()) {
        if (IsCancelled()) return;
        // Names read from the player never steer a local path out of the cache folder.
        if (!CDestinationName::IsSafeComponent(child->GetName())) continue;
        const std::wstring target = destination + L"\\" + child->GetName();
        if (child->IsFile()) {
            moodCopyPairs_.emplace_back(child->GetPath(), target);
        } else if (CreateFolderTree(target)) {
            CollectFilePairs(child, target, depth + 1);
        }
    }
}

// Clears the old mood files on the player and rebuilds their folders, then copies every song of
// the tree into the per-user cache in shuffled order. It returns true even when cancelled or when
// copies fail.
bool CMSCDeviceController::RebuildMoodCache(CQBTreeNode* musicTree) {
    const std::wstring cache = GetUserDataFolder() + kMoodCacheFolderName;
    CreateFolderTree(cache);

    if (CQBTreeNode* moodFiles = BuildMoodFileTree()) {
        DeleteTreeFiles(moodFiles, 0);
        delete moodFiles;
        if (HasRoot()) MakeHiddenCarAudioFolders();
    }

    moodCopyPairs_.clear();
    if (musicTree) CollectFilePairs(musicTree, cache, 0);

    if (!IsCancelled()) {
        // The analysis of the cache goes file by file; a random order spreads an interrupted
        // run over the whole collection instead of the first folders.
        srand(static_cast<unsigned>(time(nullptr)));
        // Each step swaps entry k with an entry j from 0 to k. With k = 1, n = 2 and rand() =
        // 20000, 20000 / 32767.0 * 2 is about 1.22, so j = 1 and the entry stays where it is.
        for (size_t k = 1; k < moodCopyPairs_.size(); ++k) {
            const size_t n = k + 1;
            const size_t j = static_cast<size_t>(rand() / 32767.0 * n) % n;
            std::swap(moodCopyPairs_[k], moodCopyPairs_[j]);
        }
    }

    for (const auto& pair : moodCopyPairs_) {
        if (IsCancelled()) break;
        // The lock is taken per file, so other writes can run between two copies of a long
        // rebuild.
        CScopedLock lock(writeLock_);
        const std::wstring& destination = pair.second;
        if (listener_) listener_->OnMoodChannelStep(destination.c_str());
        const size_t lastSlash = destination.rfind(L'\\');
        if (lastSlash != std::wstring::npos) CreateFolderTree(destination.substr(0, lastSlash));
        // A copy that failed leaves no working copy behind, so that nothing takes it for the song.
        if (CopyFileInBlocks(pair.first, destination, true, true, false) != S_OK) DeleteFileW(destination.c_str());
        if (listener_) listener_->OnMoodChannelDone(destination.c_str());
    }
    return true;
}

// When the marker is present, registration is removed; otherwise it is added. *registeredNow
// reports the state the drive is left in.
HRESULT CMSCDeviceController::ToggleRegistration(bool* registeredNow) {
    if (!HasRoot()) return E_FAIL;
    bool registered = false;
    HRESULT result = S_OK;
    if (RootFileExists(kCarAudioMarkerName)) {
        const std::wstring marker = root_ + kCarAudioMarkerName;
        SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The marker is what makes the drive a car-audio unit: it stays registered, hidden as
        // before, while a look still finds the marker, whatever the delete answered.
        if (!DeleteAndLook(marker)) {
            SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_HIDDEN);
            if (registeredNow) *registeredNow = true;
            return E_FAIL;
        }
        if (CQBTreeNode* moodFiles = BuildMoodFileTree()) {
            DeleteTreeFiles(moodFiles, 0);
            // Removes the emptied main folder; it stays when anything else is left inside it.
            RemoveDirectoryW(moodFiles->GetPath().c_str());
            delete moodFiles;
        }
    } else {
        const std::wstring marker = root_ + kCarAudioMarkerName;
        // Creates or empties the marker: only its presence matters. The handle is closed before
        // the file is hidden.
        CScopedHandle file(
            CreateFileW(marker.c_str(), 0, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid()) {
            file.Reset();
            SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_HIDDEN);
            MakeHiddenCarAudioFolders();
        } else {
            result = E_FAIL;
        }
        registered = true;
    }
    if (registeredNow) *registeredNow = registered;
    return result;
}
