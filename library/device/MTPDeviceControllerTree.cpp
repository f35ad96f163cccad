// Measuring and walking the player's folders, and the car-audio folder kept on it.

#include "library/content/TNContent.h"
#include "library/util/DestinationName.h"
#include "library/device/MTPDeviceController.h"
#include "library/device/QBTreeNode.h"
#include "library/device/WpdContentAccess.h"
#include "library/util/FileSystem.h"
#include "platform/wpd/PortableDevice.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>

namespace {

// FillTree returns true at a depth past this and adds nothing more. A folder reached deeper than
// 64 levels below the root (root at depth 0) stays in the tree but without children.
const int kMaxTreeDepth = 64;
const wchar_t kCarAudioFolder[] = L"Tavrel_Automotive";
const wchar_t kChannelFolder[] = L"HVC";
const wchar_t kMoodFolder[] = L"HVM";
const wchar_t kCacheFolder[] = L"HVX_Cache";
const wchar_t kPlaylistFolderName[] = L"Playlists";
// ToggleRegistration gives the uploaded marker's content this kind.
const DWORD kKindCarAudioMarker = 12;

// True only when name is exactly at + digits + tail long, has ASCII digits in [at, at + digits),
// and ends in tail, with case counting. The part before at is for the caller to check. Example:
// "CID042.ZEP" with at 3, digits 3 and ".ZEP" has length 10 = 3 + 3 + 4, digits "042" and tail
// ".ZEP", so it passes. "CID42.ZEP" fails on length alone.
bool DigitsThen(const std::wstring& name, size_t at, size_t digits, const wchar_t* tail) {
    if (name.size() != at + digits + wcslen(tail)) return false;
    for (size_t i = at; i < at + digits; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return false;
    }
    return name.compare(at + digits, std::wstring::npos, tail) == 0;
}

// Channel playlists "CID000.ZEP" to "CID999.ZEP" in HVC; "MOOD.ZEP" and the tables "MOOD00.dat"
// to "MOOD99.dat" in HVM.
bool IsCarAudioFile(const std::wstring& folder, const std::wstring& name) {
    if (folder == kChannelFolder) return name.compare(0, 3, L"CID") == 0 && DigitsThen(name, 3, 3, L".ZEP");
    if (folder == kMoodFolder) {
        return name == L"MOOD.ZEP" || (name.compare(0, 4, L"MOOD") == 0 && DigitsThen(name, 4, 2, L".dat"));
    }
    return false;
}

// The folders of a local path up to its last backslash.
void MakeLocalFolders(const std::wstring& path) { CreateFolderTree(path.substr(0, path.rfind(L'\\'))); }

}  // namespace

// A walk with its own stack, not recursion. The sum is the folder's own size plus the size of
// every object under it, folders included. An object whose size does not read adds nothing.
// *stopped must point to a flag. It is set when enumeration ends mid-walk, and the caller then
// throws the number away.
uint64_t CMTPDeviceController::MeasureSize(CWpdContentAccess& access, const std::wstring& folderId, bool* stopped) {
    if (folderId.empty()) return 0;
    uint64_t total = 0;
    uint64_t size = 0;
    if (access.ReadUInt64(folderId, WPD_OBJECT_SIZE, &size)) total += size;
    std::vector<std::wstring> pending{folderId};
    int depth = 0;
    // The counter counts folders taken from the stack, not nesting, so a walk ends after 100000
    // folders however flat or deep they are.
    while (!pending.empty() && !*stopped && depth++ < 100000) {
        std::wstring parent = pending.back();
        pending.pop_back();
        // The result of the listing is not checked: a folder that cannot be listed adds nothing,
        // and the walk goes on with the rest.
        access.ForEachChild(parent, 5, [&](const std::wstring& id) {
            if (!IsEnumerating()) {
                *stopped = true;
                return false;
            }
            uint64_t childSize = 0;
            if (access.ReadUInt64(id, WPD_OBJECT_SIZE, &childSize)) total += childSize;
            GUID type = GUID_NULL;
            if (access.ReadGuid(id, WPD_OBJECT_CONTENT_TYPE, &type) && IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
                pending.push_back(id);
            }
            return true;
        });
    }
    return total;
}

// Folders are walked, not counted, and the starting folder itself is not counted. A child whose
// type does not read, or reads as null, is neither counted nor walked into.
uint64_t CMTPDeviceController::CountFiles(CWpdContentAccess& access, const std::wstring& folderId, bool* stopped) {
    if (folderId.empty()) return 0;
    uint64_t count = 0;
    std::vector<std::wstring> pending{folderId};
    int visits = 0;
    while (!pending.empty() && !*stopped && visits++ < 100000) {
        std::wstring parent = pending.back();
        pending.pop_back();
        access.ForEachChild(parent, 5, [&](const std::wstring& id) {
            if (!IsEnumerating()) {
                *stopped = true;
                return false;
            }
            GUID type = GUID_NULL;
            if (!access.ReadGuid(id, WPD_OBJECT_CONTENT_TYPE, &type) || IsEqualGUID(type, GUID_NULL)) return true;
            if (IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
                pending.push_back(id);
            } else {
                ++count;
            }
            return true;
        });
    }
    return count;
}

// Sizes of folders 0 to 2 come first, then the file count of folder 4. Folder 3's size comes last
// and only when includeFeeds is set; without it values[3] stays 0. A stop anywhere returns with
// nothing published, so measured_ and the listener get a set only when every step ran.
void CMTPDeviceController::EnumerateContents(bool includeFeeds) {
    CScopedComPtr<IPortableDevice> device = Connection();
    CWpdContentAccess access(device.Get(), deviceLock_);
    bool stopped = !IsEnumerating();
    uint64_t values[5] = {};
    const size_t sizedFolders[3] = {0, 1, 2};
    for (size_t i = 0; i < 3 && !stopped; ++i) {
        values[i] = MeasureSize(access, Folder(sizedFolders[i]), &stopped);
        stopped = stopped || !IsEnumerating();
    }
    if (!stopped) values[4] = CountFiles(access, Folder(4), &stopped);
    stopped = stopped || !IsEnumerating();
    if (!stopped && includeFeeds) values[3] = MeasureSize(access, Folder(3), &stopped);
    if (stopped || !IsEnumerating()) return;
    {
        // The values go into measured_ under stateLock_. The listener is called after that lock is
        // let go.
        CScopedLock lock(stateLock_);
        std::copy(values, values + 5, measured_);
    }
    if (listener_) {
        listener_->OnContentsEnumerated(values[0], values[1], values[2], values[3], values[4], GetFreeSpace(),
                                        GetTotalSpace());
    }
}

// Lists node->GetPath() as an object id and adds its children one by one. Every file and folder
// added raises *count. Returns false once the tree run ends. A folder's failure ends its parents'
// walks too, and that unfinished folder is dropped, not added.
bool CMTPDeviceController::FillTree(CWpdContentAccess& access, CQBTreeNode* node, int* count, int depth) {
    if (depth > kMaxTreeDepth) return true;
    return access.ForEachChild(node->GetPath(), 5, [&](const std::wstring& id) {
        if (!IsTreeRunning()) return false;
        GUID type = GUID_NULL;
        // Children whose type does not read, or reads as null, are left out of both the tree and
        // the count.
        if (!access.ReadGuid(id, WPD_OBJECT_CONTENT_TYPE, &type) || IsEqualGUID(type, GUID_NULL)) return true;
        std::wstring name;
        // A name that does not read leaves the node with an empty name.
        access.ReadString(id, WPD_OBJECT_ORIGINAL_FILE_NAME, &name);
        std::unique_ptr<CQBTreeNode> child;
        if (IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
            child = CQBTreeNode::NewFolder({id}, {name});
            if (!FillTree(access, child.get(), count, depth + 1)) return false;
        } else {
            uint64_t size = 0;
            access.ReadUInt64(id, WPD_OBJECT_SIZE, &size);
            child = CQBTreeNode::NewFile({id}, {name}, static_cast<uint32_t>(size));
        }
        ++*count;
        node->AddChild(child);
        return true;
    });
}

CQBTreeNode* CMTPDeviceController::BuildFolderTree(int folderIndex, int* nodeCount, bool notify) {
    if (nodeCount) *nodeCount = 0;
    // Any index outside 1 to 5 falls back to folder 0; -1 and 6 both build the tree of folder 0.
    const size_t index = folderIndex >= 1 && folderIndex <= 5 ? static_cast<size_t>(folderIndex) : 0;
    if (Folder(index).empty()) {
        if (listener_) listener_->OnFolderTree(nullptr);
        return nullptr;
    }
    // writeLock_ is held for the whole walk.
    CScopedLock writing(writeLock_);
    CScopedComPtr<IPortableDevice> device = Connection();
    CWpdContentAccess access(device.Get(), deviceLock_);
    std::wstring name;
    if (!access.ReadString(Folder(index), WPD_OBJECT_ORIGINAL_FILE_NAME, &name)) {
        // The folder went away on the device: the music and playlist folders come back.
        std::wstring mediaRoot = GetMediaRootFolder();
        // pop_back drops the last character of the media root before it is looked up by name; an
        // empty root stays empty. The name is read again afterwards without a check, so the root
        // may carry an empty name.
        if (!mediaRoot.empty()) mediaRoot.pop_back();
        SetFolderByName(mediaRoot, 0, true);
        SetFolderByName(kPlaylistFolderName, 4, true);
        access.ReadString(Folder(index), WPD_OBJECT_ORIGINAL_FILE_NAME, &name);
    }
    std::unique_ptr<CQBTreeNode> root = CQBTreeNode::NewFolder({Folder(index)}, {name});
    // count starts at 1 for the root itself.
    int count = 1;
    // The result is nullptr only when the walk failed and the tree run has ended. A failed walk
    // while the run goes on still returns the part built so far.
    if (!FillTree(access, root.get(), &count, 0) && !IsTreeRunning()) return nullptr;
    if (nodeCount) *nodeCount = count;
    if (notify && IsTreeRunning() && listener_) listener_->OnFolderTree(root.get());
    // The caller takes ownership of the returned tree, the same one the listener was shown.
    return root.release();
}

// storageId_ is copied under stateLock_, so that lock is not held during the device call.
bool CMTPDeviceController::FindCarAudioFolder(CWpdContentAccess& access, std::wstring* folderId) {
    std::wstring storage;
    {
        CScopedLock lock(stateLock_);
        storage = storageId_;
    }
    return access.FindChild(storage, kCarAudioFolder, true, folderId);
}

// Only direct children of carAudioId that are folders named HVC or HVM are looked into, and only
// one level deep. Each result pairs a file's object id with its path relative to the car-audio
// folder, such as "HVC\CID007.ZEP". Files are picked by name only, not by content type.
std::vector<std::pair<std::wstring, std::wstring>> CMTPDeviceController::CarAudioFiles(
    CWpdContentAccess& access, const std::wstring& carAudioId, std::vector<std::wstring>* folderIds) {
    std::vector<std::pair<std::wstring, std::wstring>> files;
    access.ForEachChild(carAudioId, 5, [&](const std::wstring& folderId) {
        std::wstring folderName;
        GUID type = GUID_NULL;
        if (!access.ReadString(folderId, WPD_OBJECT_ORIGINAL_FILE_NAME, &folderName) ||
            (folderName != kChannelFolder && folderName != kMoodFolder) ||
            !access.ReadGuid(folderId, WPD_OBJECT_CONTENT_TYPE, &type) || !IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER)) {
            return true;
        }
        if (folderIds) folderIds->push_back(folderId);
        access.ForEachChild(folderId, 5, [&](const std::wstring& fileId) {
            std::wstring fileName;
            if (access.ReadString(fileId, WPD_OBJECT_ORIGINAL_FILE_NAME, &fileName) &&
                IsCarAudioFile(folderName, fileName)) {
                files.emplace_back(fileId, folderName + L"\\" + fileName);
            }
            return true;
        });
        return true;
    });
    return files;
}

// Folder 5 is the one CreateCarAudioFolders sets. The local path is a plain join, so
// localDataFolder_ needs its trailing backslash: with "C:\Data\", the file HVC\CID000.ZEP lands at
// "C:\Data\Tavrel_Automotive\HVC\CID000.ZEP".
void CMTPDeviceController::CopyFolderTree() {
    if (Folder(5).empty()) return;
    std::wstring local;
    {
        CScopedLock lock(stateLock_);
        local = localDataFolder_;
    }
    if (local.empty()) return;
    CScopedLock writing(writeLock_);
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    const std::wstring target = local + kCarAudioFolder + L"\\";
    // target ends in a backslash, so this makes the car-audio folder itself; each file then makes
    // its own HVC or HVM folder.
    MakeLocalFolders(target);
    for (const auto& file : CarAudioFiles(access, Folder(5), nullptr)) {
        const std::wstring path = target + file.second;
        MakeLocalFolders(path);
        if (SUCCEEDED(CopyObjectToFile(access, file.first, path, false))) {
            // Only a copy that succeeded has its attributes reset to normal.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

// Returns true when there is no car-audio folder. Files go before their folders, and folders
// before the root. The file and subfolder deletes are not checked; only whether the root is gone
// counts. Files whose names do not match the car-audio patterns are not deleted one by one.
bool CMTPDeviceController::DeleteCarAudioTree(CWpdContentAccess& access) {
    std::wstring carAudio;
    if (!FindCarAudioFolder(access, &carAudio)) return true;
    std::vector<std::wstring> folders;
    for (const auto& file : CarAudioFiles(access, carAudio, &folders)) DeleteAndLook(access, file.first);
    for (const std::wstring& folder : folders) {
        ForgetFolder(folder);
        DeleteAndLook(access, folder);
    }
    ForgetFolder(carAudio);
    return SUCCEEDED(DeleteAndLook(access, carAudio));
}

// Stops at the first failure, and a folder made before it stays. An HVC or HVM already there is
// kept as it is.
bool CMTPDeviceController::CreateCarAudioFolders(CWpdContentAccess& access) {
    if (!SetFolderByName(kCarAudioFolder, 5, true)) return false;
    const std::wstring carAudio = Folder(5);
    for (const wchar_t* name : {kChannelFolder, kMoodFolder}) {
        std::wstring id;
        if (!access.FindChild(carAudio, name, true, &id) && FAILED(access.CreateFolder(carAudio, name, &id))) {
            return false;
        }
    }
    return true;
}

// Under writeLock_, the car-audio tree on the player is deleted and made again, with neither
// result checked. Each file of musicTree then gets a pair of its object id and a path below the
// cache folder. With an empty local folder no pair is made, so nothing is copied. Returns true in
// every case.
bool CMTPDeviceController::RebuildMoodCache(CQBTreeNode* musicTree) {
    std::wstring local;
    {
        CScopedLock lock(stateLock_);
        local = localDataFolder_;
    }
    const std::wstring cache = local + kCacheFolder + L"\\";
    if (!local.empty()) MakeLocalFolders(cache);
    {
        CScopedLock writing(writeLock_);
        CWpdContentAccess access(Connection().Get(), deviceLock_);
        DeleteCarAudioTree(access);
        CreateCarAudioFolders(access);
    }
    moodCopyPairs_.clear();
    // The names in the tree are the player's: one that is no plain name ("..\..\x", a device
    // name) would put its copy outside the cache folder, so it and everything below it is skipped.
    if (musicTree && !local.empty() && CDestinationName::IsSafeComponent(musicTree->GetName())) {
        std::vector<std::pair<const CQBTreeNode*, std::wstring>> walk{{musicTree, cache + musicTree->GetName()}};
        while (!walk.empty()) {
            // path is the node's local folder path; each child joins it with a backslash.
            auto [node, path] = walk.back();
            walk.pop_back();
            for (const CQBTreeNode* child : node->GetChildren()) {
                if (!CDestinationName::IsSafeComponent(child->GetName())) continue;
                const std::wstring childPath = path + L"\\" + child->GetName();
                if (child->IsFile()) {
                    moodCopyPairs_.emplace_back(child->GetPath(), childPath);
                } else {
                    walk.emplace_back(child, childPath);
                }
            }
        }
    }
    // Polls cancelEvent_ with a zero timeout, so it never waits.
    const auto cancelled = [&] { return WaitForSingleObject(cancelEvent_.Get(), 0) == WAIT_OBJECT_0; };
    if (!cancelled()) {
        // The shuffle is seeded by the current second, so a cancel leaves a random part of the
        // files copied, and two rebuilds in the same second use the same order.
        std::mt19937 shuffle(static_cast<unsigned>(time(nullptr)));
        std::shuffle(moodCopyPairs_.begin(), moodCopyPairs_.end(), shuffle);
    }
    for (const auto& pair : moodCopyPairs_) {
        if (cancelled()) break;
        // writeLock_ is taken per file and let go between files, and a fresh access is made under
        // it each time.
        CScopedLock writing(writeLock_);
        if (listener_) listener_->OnMoodChannelStep(pair.second.c_str());
        MakeLocalFolders(pair.second);
        CWpdContentAccess access(Connection().Get(), deviceLock_);
        // A copy that failed leaves no working copy behind, so that nothing takes it for the song.
        if (FAILED(CopyObjectToFile(access, pair.first, pair.second, true))) DeleteFileW(pair.second.c_str());
        if (listener_) listener_->OnMoodChannelDone(pair.second.c_str());
    }
    return true;
}

// With the marker on the player, this removes it and the car-audio tree. Without it, this uploads
// an empty marker to the storage root and makes the folders. With no connection it fails and
// leaves *registeredNow as it was.
HRESULT CMTPDeviceController::ToggleRegistration(bool* registeredNow) {
    CScopedLock writing(writeLock_);
    CScopedComPtr<IPortableDevice> device = Connection();
    if (!device.Get()) return E_FAIL;
    CWpdContentAccess access(device.Get(), deviceLock_);
    std::wstring marker;
    if (FileExists(kCarAudioMarkerName, &marker)) {
        // The marker is what makes the player a car-audio unit: it is deregistered only once a
        // look shows the marker gone, whatever the delete answered.
        const HRESULT hr = DeleteAndLook(access, marker);
        if (FAILED(hr)) {
            if (registeredNow) *registeredNow = true;
            return hr;
        }
        // Once the marker is gone, the tree's delete result does not change the answer.
        DeleteCarAudioTree(access);
        if (registeredNow) *registeredNow = false;
        return S_OK;
    }
    std::wstring local;
    std::wstring storage;
    {
        CScopedLock lock(stateLock_);
        local = localDataFolder_;
        storage = storageId_;
    }
    if (local.empty()) return E_FAIL;
    MakeLocalFolders(local);
    const std::wstring localMarker = local + kCarAudioMarkerName;
    // CREATE_ALWAYS empties a local marker already there, and the handle is closed before Upload
    // is called.
    HANDLE file = CreateFileW(localMarker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
    CTNContent content(0, kKindCarAudioMarker);
    content.sourcePath = localMarker;
    content.tempPath = localMarker;
    content.relativePath = kCarAudioMarkerName;
    HRESULT hr = Upload(access, storage, kCarAudioMarkerName, &content);
    // Only S_OK counts; any other success code, such as S_FALSE, turns into E_FAIL.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    // If the folders fail after the upload, the marker stays on the player while the call answers
    // E_FAIL and leaves *registeredNow unset.
    if (!CreateCarAudioFolders(access)) return E_FAIL;
    if (registeredNow) *registeredNow = true;
    return S_OK;
}
