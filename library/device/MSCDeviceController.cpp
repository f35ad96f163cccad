/*
 * Selects one USB removable drive as the player and answers file, space, label and capability-file
 * queries against its root. Drives come from IDriveFacts' logical-drive bitmask and are filtered
 * by IsPlayerDrive. FindDevice keeps the selected device or picks another, while SnapshotDevices,
 * CheckDeviceArrived and CheckDeviceStillPresent compare lists of device ids. All four share
 * lastDriveMask_ and skip work when the mask matches it, so whichever runs first after a drive
 * change is the only one to see that change. root_ and deviceId_ are set and read together under
 * rootLock_. A manual-reset event carries cancellation.
 */
#include "library/device/MSCDeviceController.h"

#include <objbase.h>

#include <algorithm>

#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"

namespace {

const wchar_t kDeviceIconName[] = L"DevIcon.fil";
constexpr int kDriveLetters = 26;

// Models whose icon the program carries itself, by the vendor and product part of the id.
const wchar_t* const kModelsWithOwnIcon[] = {L"3b7a_0101", L"3b7a_0102", L"3b7a_0110",
                                             L"3b7a_0120"};

std::wstring DriveRoot(int letterIndex) {
    return std::wstring(1, static_cast<wchar_t>(L'A' + letterIndex)) + L":\\";
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Delegates with the controller's own drive facts; the other constructor takes them from the
// caller.
CMSCDeviceController::CMSCDeviceController() : CMSCDeviceController(ownDriveFacts_) {}

CMSCDeviceController::CMSCDeviceController(IDriveFacts& driveFacts)
    : driveFacts_(driveFacts),
      cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    leftovers_.SetDataFolder(GetUserDataFolder());
}

CMSCDeviceController::~CMSCDeviceController() = default;

void CMSCDeviceController::UninitializeCom() {
    // Shut-down: the program may end before the player comes back.
    leftovers_.StoreAll();
    CoUninitialize();
}

void CMSCDeviceController::SetLocalDataFolder(const std::wstring& folder) { leftovers_.SetDataFolder(folder); }

void CMSCDeviceController::SetListener(IDevCtrlListener* listener) { listener_ = listener; }

bool CMSCDeviceController::IsPlayerDrive(const std::wstring& root, std::wstring* deviceId,
                                         bool requirePlayerFiles) {
    // Non-removable drives are rejected before any handle is opened.
    if (driveFacts_.GetRootDriveType(root) != DRIVE_REMOVABLE) return false;
    // For root "E:\" this opens the volume "\\?\E:".
    const std::wstring volumePath = L"\\\\?\\" + root.substr(0, 2);
    // Zero access opens the volume only for queries, not for reading its data.
    CScopedHandle volume(CreateFileW(volumePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume.IsValid()) return false;
    if (!driveFacts_.IsUsbVolume(volume.Get(), root)) return false;
    // The player files are either the capability file or the car-audio marker at the root; either
    // one is enough.
    if (requirePlayerFiles && !PathExists(root + kCapabilityFileName) &&
        !PathExists(root + kCarAudioMarkerName)) {
        return false;
    }
    driveFacts_.ReadUsbIdentity(volume.Get(), root, deviceId);
    return true;
}

std::vector<CMSCDeviceController::Drive> CMSCDeviceController::CollectDrives(
    DWORD mask, bool requirePlayerFiles) {
    std::vector<Drive> drives;
    for (int letter = 0; letter < kDriveLetters; ++letter) {
        if ((mask & (1u << letter)) == 0) continue;
        Drive drive{DriveRoot(letter), std::wstring()};
        if (IsPlayerDrive(drive.root, &drive.deviceId, requirePlayerFiles)) drives.push_back(drive);
    }
    return drives;
}

int CMSCDeviceController::FindDevice() {
    const DWORD mask = driveFacts_.GetLogicalDriveMask();
    // The shortcut turns any earlier found, replaced or kept result into kDeviceKept, so a caller
    // sees a new device only on the scan that found it.
    if (mask == lastDriveMask_ && !rescanNeeded_) {
        lastFindResult_ = lastFindResult_ != kNoDevice ? kDeviceKept : kNoDevice;
        return lastFindResult_;
    }
    rescanNeeded_ = false;
    // The warning describes only the current scan; warnedDeviceIds_ makes sure each device id
    // raises it only once.
    carAudioWarning_ = false;
    bool selectedPresent = false;
    const Drive* other = nullptr;
    const std::vector<Drive> drives = CollectDrives(mask, true);
    for (const Drive& drive : drives) {
        const bool hasMarker = PathExists(drive.root + kCarAudioMarkerName);
        // Only in media-players-only mode, and only for a marked drive that is not the current
        // selection.
        if (deviceMode_ == kMediaPlayersOnly && hasMarker && drive.deviceId != deviceId_ &&
            !Contains(warnedDeviceIds_, drive.deviceId)) {
            carAudioWarning_ = true;
            warnedDeviceIds_.push_back(drive.deviceId);
        }
        // A marked drive without a capability file counts only in modes at or above
        // kCarAudioAllowed.
        const bool isPlayer = PathExists(drive.root + kCapabilityFileName) ||
                              (hasMarker && deviceMode_ >= kCarAudioAllowed);
        if (!isPlayer) continue;
        // With nothing selected, every player drive counts as another drive.
        if (!root_.empty() && drive.deviceId == deviceId_) {
            selectedPresent = true;
        } else if (other == nullptr) {
            // The first other player drive in letter order is the one a replacement picks.
            other = &drive;
        }
    }
    int result;
    // Worked case: the selected device is present and a second player is on F:, so the result is
    // kDeviceKeptOthersPresent and the selection stays.
    if (selectedPresent) {
        result = other != nullptr ? kDeviceKeptOthersPresent : kDeviceKept;
    } else if (other != nullptr) {
        result = root_.empty() ? kDeviceFound : kDeviceReplaced;
        SetSelection(other->root, other->deviceId);
    } else {
        SetSelection(std::wstring(), std::wstring());
        result = kNoDevice;
    }
    lastDriveMask_ = mask;
    lastFindResult_ = result;
    // Called only when a player remains selected after the scan.
    if (result != kNoDevice) ClearLeftovers();
    return result;
}

void CMSCDeviceController::SetSelection(const std::wstring& root, const std::wstring& deviceId) {
    CScopedLock lock(rootLock_);
    root_ = root;
    deviceId_ = deviceId;
}

void CMSCDeviceController::GetSelection(std::wstring* root, std::wstring* deviceId) {
    CScopedLock lock(rootLock_);
    *root = root_;
    *deviceId = deviceId_;
}

std::wstring CMSCDeviceController::GetDeviceId() {
    CScopedLock lock(rootLock_);
    return deviceId_;
}

void CMSCDeviceController::ClearDeviceId() {
    SetSelection(std::wstring(), std::wstring());
    // With nothing selected the unchanged-mask shortcut would still answer "kept".
    rescanNeeded_ = true;
}

void CMSCDeviceController::SnapshotDevices() {
    snapshot_.clear();
    // This also moves lastDriveMask_, so a following FindDevice with the same mask and no rescan
    // pending takes its shortcut.
    lastDriveMask_ = driveFacts_.GetLogicalDriveMask();
    // False here: every USB removable drive is listed, whether or not it holds player files.
    for (const Drive& drive : CollectDrives(lastDriveMask_, false)) {
        snapshot_.push_back(drive.deviceId);
    }
}

bool CMSCDeviceController::CheckDeviceArrived(std::wstring* label, uint64_t* capacity) {
    const DWORD mask = driveFacts_.GetLogicalDriveMask();
    if (mask == lastDriveMask_) return false;
    lastDriveMask_ = mask;
    const std::vector<Drive> drives = CollectDrives(mask, false);
    bool arrived = false;
    // An arrival counts only when the number of drives grew: a swap that keeps the count equal
    // selects nothing.
    if (drives.size() > snapshot_.size()) {
        for (const Drive& drive : drives) {
            // The first drive whose id the snapshot lacks is selected. Example: snapshot {A},
            // drives {A, B}, so B is selected.
            if (Contains(snapshot_, drive.deviceId)) continue;
            SetSelection(drive.root, drive.deviceId);
            if (label) *label = GetVolumeLabel();
            if (capacity) *capacity = GetTotalSpace();
            arrived = true;
            break;
        }
    }
    // The snapshot is refreshed on every mask change, whether or not anything arrived.
    snapshot_.clear();
    for (const Drive& drive : drives) snapshot_.push_back(drive.deviceId);
    if (arrived) ClearLeftovers();
    return arrived;
}

bool CMSCDeviceController::CheckDeviceStillPresent() {
    const DWORD mask = driveFacts_.GetLogicalDriveMask();
    // An unchanged mask answers present without looking at any drive.
    if (mask == lastDriveMask_) return true;
    lastDriveMask_ = mask;
    const std::vector<Drive> drives = CollectDrives(mask, false);
    bool selectedPresent = false;
    for (const Drive& drive : drives) {
        if (drive.deviceId == deviceId_) selectedPresent = true;
    }
    // Gone only when the drive count fell and the selected id is missing. If a different drive is
    // removed, the result stays present.
    const bool gone = drives.size() < snapshot_.size() && !selectedPresent;
    snapshot_.clear();
    for (const Drive& drive : drives) snapshot_.push_back(drive.deviceId);
    return !gone;
}

bool CMSCDeviceController::RootFileExists(const wchar_t* name) {
    return HasRoot() && PathExists(root_ + name);
}

bool CMSCDeviceController::FileExists(std::wstring relativePath, std::wstring* fullPath) {
    if (!HasRoot()) return false;
    const std::wstring path = root_ + relativePath;
    if (!PathExists(path)) return false;
    if (fullPath) *fullPath = path;
    return true;
}

DWORD CMSCDeviceController::GetCapabilityFileSize() {
    if (!HasRoot()) return 0;
    CScopedHandle file(CreateFileW((root_ + kCapabilityFileName).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return 0;
    // A size beyond 32 bits is no "no document": it stays too large to be read, and is refused.
    return size.QuadPart > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size.QuadPart);
}

void CMSCDeviceController::ReadCapabilityFile(void* buffer, DWORD* size) {
    if (size == nullptr) return;
    // On entry *size is the buffer's room; on return it is the number of bytes read, and 0 on any
    // failure.
    const DWORD room = *size;
    *size = 0;
    if (buffer == nullptr || !HasRoot()) return;
    CScopedHandle file(CreateFileW((root_ + kCapabilityFileName).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER length = {};
    // A file larger than the room reads nothing: room 4096 and a file of 5000 bytes give *size 0.
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &length) || length.QuadPart > room) return;
    const DWORD wanted = static_cast<DWORD>(length.QuadPart);
    DWORD done = 0;
    // ReadFile may return fewer bytes than asked, so the read repeats. A zero-byte read ends it
    // with *size still 0.
    while (done < wanted) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), static_cast<BYTE*>(buffer) + done, wanted - done, &read,
                      nullptr) ||
            read == 0) {
            return;
        }
        done += read;
    }
    *size = done;
}

void CMSCDeviceController::GetDeviceIcon(std::wstring* localPath) {
    if (localPath == nullptr) return;
    if (!HasCapabilityFile()) {
        localPath->clear();
        return;
    }
    // FALSE lets the copy overwrite an existing file at localPath.
    if (CopyFileW((root_ + kDeviceIconName).c_str(), localPath->c_str(), FALSE)) return;
    // The first nine characters of the device id are compared with the table of models.
    const std::wstring model = deviceId_.substr(0, 9);
    for (const wchar_t* known : kModelsWithOwnIcon) {
        // Compared without regard to case. On a match, localPath receives the model string instead
        // of a file path.
        if (model.size() == 9 && _wcsicmp(model.c_str(), known) == 0) {
            *localPath = model;
            return;
        }
    }
    localPath->clear();
}

uint64_t CMSCDeviceController::GetFreeSpace() {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!HasRoot() || !GetDiskFreeSpaceExW(root_.c_str(), &available, &total, &free)) return 0;
    return free.QuadPart;
}

uint64_t CMSCDeviceController::GetTotalSpace() {
    ULARGE_INTEGER available = {}, total = {}, free = {};
    if (!HasRoot() || !GetDiskFreeSpaceExW(root_.c_str(), &available, &total, &free)) return 0;
    // The total is kept in capacity_ as well as returned.
    capacity_ = total.QuadPart;
    return capacity_;
}

std::wstring CMSCDeviceController::GetVolumeLabel() {
    wchar_t label[256] = {};
    if (HasRoot() && GetVolumeInformationW(root_.c_str(), label, 256, nullptr, nullptr, nullptr,
                                           nullptr, 0) &&
        label[0] != L'\0') {
        return label;
    }
    // A missing or empty label falls back to the root path, such as "E:\".
    return root_;
}

std::wstring CMSCDeviceController::GetRootPath() { return root_; }

void CMSCDeviceController::WritePlaylist(CTNContent*) {}

std::wstring CMSCDeviceController::GetDeviceFolder(int index) const {
    // Six folder slots; any index outside 0 to 5 yields an empty string.
    return index >= 0 && index < 6 ? folders_[index] : std::wstring();
}

bool CMSCDeviceController::CreateFolder(const std::wstring& relativeFolder) {
    if (!HasRoot() || relativeFolder.empty()) return false;
    // The last character of relativeFolder is dropped from the created path. The stored folder
    // then gets a backslash added.
    const std::wstring path = root_ + relativeFolder.substr(0, relativeFolder.size() - 1);
    if (!PathExists(path) && !CreateDirectoryW(path.c_str(), nullptr)) return false;
    folders_[0] = path + L"\\";
    return true;
}

// The kind folders are only remembered; on mass storage they always succeed once a player is
// selected. Without one they would point into the computer's current folder, so they fail.
bool CMSCDeviceController::SetKind1Folder(const std::wstring& relativeFolder) {
    if (!HasRoot()) return false;
    folders_[1] = root_ + relativeFolder;
    return true;
}

bool CMSCDeviceController::SetKind2Folder(const std::wstring& relativeFolder) {
    if (!HasRoot()) return false;
    folders_[2] = root_ + relativeFolder;
    return true;
}

bool CMSCDeviceController::SetKind3Folder(const std::wstring& relativeFolder) {
    if (!HasRoot()) return false;
    folders_[3] = root_ + relativeFolder;
    return true;
}

bool CMSCDeviceController::PrepareFolder(const std::wstring&) { return false; }

bool CMSCDeviceController::CreateHiddenFolder(const std::wstring& relativeFolder) {
    if (!HasRoot() || relativeFolder.empty()) return false;
    std::wstring path = root_ + relativeFolder;
    // CreateDirectoryW is given the path without its trailing backslash, which is added back when
    // the folder is stored.
    if (path.back() == L'\\') path.pop_back();
    if (!PathExists(path)) {
        if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
        // The hidden attribute is set only on a folder made here; a folder that already exists
        // keeps its attributes.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    folders_[5] = path + L"\\";
    return false;
}

std::wstring CMSCDeviceController::GetMediaRootFolder() { return L"MUSIC\\"; }

void CMSCDeviceController::BeginEnumeration() { enumerating_.Set(true); }
void CMSCDeviceController::AbortEnumeration() { enumerating_.Set(false); }
// Abort and End both just clear the flag.
void CMSCDeviceController::EndEnumeration() { enumerating_.Set(false); }
void CMSCDeviceController::BeginTreeOperation() { treeOperation_.Set(true); }
void CMSCDeviceController::AbortTreeOperation() { treeOperation_.Set(false); }
void CMSCDeviceController::EndTreeOperation() { treeOperation_.Set(false); }
void CMSCDeviceController::SetTransferring(bool transferring) { transferring_.Set(transferring); }
bool CMSCDeviceController::IsTransferring() { return transferring_.Get(); }
void CMSCDeviceController::SetModified() { modified_ = true; }
void CMSCDeviceController::ClearPending() {}

// The event stays signalled after Cancel or Abort until this call, so every IsCancelled check in
// between reports true.
void CMSCDeviceController::ResetCancel() { ResetEvent(cancelEvent_.Get()); }
void CMSCDeviceController::Cancel() { SetEvent(cancelEvent_.Get()); }
void CMSCDeviceController::Abort() { SetEvent(cancelEvent_.Get()); }

bool CMSCDeviceController::IsCancelled() {
    // A zero timeout polls the event without waiting.
    return WaitForSingleObject(cancelEvent_.Get(), 0) == WAIT_OBJECT_0;
}
