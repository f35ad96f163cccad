/*
 * Runs a media player reached through Windows Portable Devices, working with object ids where
 * other controllers work with paths. The device search (FindDevice, SnapshotDevices and the Check
 * calls) lists the devices whose storage holds the capability file. It picks one and opens it
 * through OpenChosenDevice, which keeps the connection in device_ together with its storage,
 * capability and icon ids. The other calls borrow that connection through Connection() and wrap it
 * in CWpdContentAccess under deviceLock_. stateLock_ guards the connection and the ids against the
 * search thread, and ReleaseConnection drops the connection along with the COM objects and player
 * lock tied to it.
 */
#include "library/device/MTPDeviceController.h"

#include "library/device/PlayerWriteLock.h"
#include "library/device/QBTreeNode.h"
#include "library/device/WpdContentAccess.h"
#include "library/util/DataFolders.h"
#include "platform/wpd/PortableDevice.h"

#include <algorithm>

namespace {

// Name of the optional icon object looked for beside the capability file in the storage that holds
// it.
const wchar_t kIconFileName[] = L"DevIcon.fil";

// Text before the first backslash, or the whole text when there is none: "Music\\Rock" gives
// "Music".
std::wstring FirstComponent(const std::wstring& path) { return path.substr(0, path.find(L'\\')); }

// A text the device manager gives in a caller's buffer; empty when it has none.
template <class Getter>
std::wstring ManagerText(Getter getter) {
    // Two-call pattern: the first call with no buffer asks for the length in characters, and the
    // second fills a buffer of that length.
    DWORD length = 0;
    if (FAILED(getter(nullptr, &length)) || length == 0) return std::wstring();
    std::wstring text(length, L'\0');
    if (FAILED(getter(&text[0], &length))) return std::wstring();
    // The length counts the terminating null, so the text is cut at the first null it holds.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

}  // namespace

// The cancel event is manual-reset and starts unsignalled, so once Cancel sets it, it stays set
// for every waiter until ResetCancel.
CMTPDeviceController::CMTPDeviceController()
    : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), localDataFolder_(GetUserDataFolder()) {
    leftovers_.SetDataFolder(localDataFolder_);
}

// Drops the connection without Close.
CMTPDeviceController::~CMTPDeviceController() { ReleaseConnection(false); }

// Leftovers are stored first, and the COM objects held for the connection are released before this
// thread's COM is shut down.
void CMTPDeviceController::UninitializeCom() {
    leftovers_.StoreAll();
    ReleaseConnection(false);
    CoUninitialize();
}

void CMTPDeviceController::SetListener(IDevCtrlListener* listener) { listener_ = listener; }

void CMTPDeviceController::SetLocalDataFolder(const std::wstring& folder) {
    CScopedLock lock(stateLock_);
    localDataFolder_ = folder;
    // Ensures the trailing backslash the data folder is used with: "C:\\Data" becomes
    // "C:\\Data\\"; an empty folder stays empty.
    if (!localDataFolder_.empty() && localDataFolder_.back() != L'\\') localDataFolder_ += L'\\';
    leftovers_.SetDataFolder(localDataFolder_);
}

// Hands out an extra reference to the current connection, or an empty pointer when no device is
// open.
CScopedComPtr<IPortableDevice> CMTPDeviceController::Connection() {
    CScopedLock lock(stateLock_);
    // Each caller holds its own reference, so a search that replaces the connection meanwhile
    // never pulls it from under a running write.
    if (device_.Get()) device_->AddRef();
    return CScopedComPtr<IPortableDevice>(device_.Get());
}

// Empties the connection state under stateLock_ but releases the objects outside it: the locals
// die at the end of the function, after Close, so no COM release or player-lock teardown runs
// while the search thread could wait on stateLock_.
void CMTPDeviceController::ReleaseConnection(bool close) {
    CScopedComPtr<IPortableDevice> device;
    CScopedComPtr<IPortableDeviceValues> properties;
    CScopedComPtr<IPortableDeviceKeyCollection> readKeys;
    CScopedComPtr<IPortableDevicePropVariantCollection> ids;
    CScopedComPtr<IPortableDeviceValues> changes;
    std::shared_ptr<CPlayerWriteLock> playerLock;
    {
        CScopedLock lock(stateLock_);
        device = std::move(device_);
        properties = std::move(uploadProperties_);
        readKeys = std::move(writeReadKeys_);
        ids = std::move(writeIds_);
        changes = std::move(writeChanges_);
        playerLock = std::move(playerWriteLock_);
        // Cached folder ids belong to the old connection; the generation bump lets a write still
        // running on it know not to add to the new cache.
        folderPathIds_.clear();
        ++connectionGeneration_;
    }
    // Close is sent only when the caller asks, under deviceLock_ so it never overlaps another
    // command on the device.
    if (device.Get() && close) {
        CScopedLock lock(deviceLock_);
        device->Close();
    }
}

namespace {

// The connection's object of the class, made at its first use; `held` gets a reference of its own.
template <class T>
HRESULT Reusable(CScopedComPtr<T>* kept, REFCLSID clsid, REFIID iid, CScopedComPtr<T>* held) {
    // Made once per connection and kept until ReleaseConnection; later calls only add a reference.
    if (!kept->Get()) {
        const HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(kept->Receive()));
        if (FAILED(hr)) return hr;
    }
    (*kept)->AddRef();
    *held = CScopedComPtr<T>(kept->Get());
    return S_OK;
}

}  // namespace

// Gives the shared upload property set, emptied so no property of the previous upload carries
// over.
HRESULT CMTPDeviceController::UploadProperties(CScopedComPtr<IPortableDeviceValues>* values) {
    CScopedLock lock(stateLock_);
    const HRESULT hr = Reusable(&uploadProperties_, CLSID_PortableDeviceValues, IID_IPortableDeviceValues, values);
    return SUCCEEDED(hr) ? (*values)->Clear() : hr;
}

// Gives the three shared write objects; it stops at the first creation that fails, and those
// already made stay kept for the next call.
HRESULT CMTPDeviceController::WriteReusables(CScopedComPtr<IPortableDeviceKeyCollection>* readKeys,
                                             CScopedComPtr<IPortableDevicePropVariantCollection>* ids,
                                             CScopedComPtr<IPortableDeviceValues>* changes) {
    CScopedLock lock(stateLock_);
    HRESULT hr =
        Reusable(&writeReadKeys_, CLSID_PortableDeviceKeyCollection, IID_IPortableDeviceKeyCollection, readKeys);
    if (SUCCEEDED(hr)) {
        hr = Reusable(&writeIds_, CLSID_PortableDevicePropVariantCollection, IID_IPortableDevicePropVariantCollection,
                      ids);
    }
    if (SUCCEEDED(hr)) hr = Reusable(&writeChanges_, CLSID_PortableDeviceValues, IID_IPortableDeviceValues, changes);
    return hr;
}

// Reuses the lock while it is for the same player; a new player id gets a fresh lock.
std::shared_ptr<CPlayerWriteLock> CMTPDeviceController::PlayerWriteLock(const std::wstring& playerId) {
    // Another player's lock goes outside the state lock: it waits for its thread to let go.
    std::shared_ptr<CPlayerWriteLock> replaced;
    CScopedLock lock(stateLock_);
    if (!playerWriteLock_ || playerWriteLock_->PlayerId() != playerId) {
        replaced = std::move(playerWriteLock_);
        playerWriteLock_ = std::make_shared<CPlayerWriteLock>(playerId);
    }
    return playerWriteLock_;
}

HRESULT CMTPDeviceController::CreateManager(CScopedComPtr<IPortableDeviceManager>* manager) {
    return CoCreateInstance(CLSID_PortableDeviceManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDeviceManager,
                            reinterpret_cast<void**>(manager->Receive()));
}

// Opens the device and decides whether it is a player: its protocol names MTP and one of its
// storages holds the capability file. On success, `probe` gets what was found, and the open device
// is handed over only when `leaveOpen` and `opened` are both given; in every other case it is
// closed here.
bool CMTPDeviceController::OpenAndTest(IPortableDeviceManager* manager, const std::wstring& id, bool leaveOpen,
                                       PlayerProbe* probe, CScopedComPtr<IPortableDevice>* opened) {
    // An empty id or a missing manager fails without opening anything.
    if (id.empty() || !manager) return false;
    CScopedComPtr<IPortableDevice> device;
    HRESULT hr = CoCreateInstance(CLSID_PortableDevice, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDevice,
                                  reinterpret_cast<void**>(device.Receive()));
    CScopedComPtr<IPortableDeviceValues> clientInfo;
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER, IID_IPortableDeviceValues,
                              reinterpret_cast<void**>(clientInfo.Receive()));
    }
    // The object is this thread's alone until it becomes the connection: its calls need not wait
    // for the connection's, which a player may hold for as long as it holds a write.
    CCriticalSection probeLock;
    if (SUCCEEDED(hr)) {
        CScopedLock lock(probeLock);
        hr = device->Open(id.c_str(), clientInfo.Get());
    }
    if (FAILED(hr)) return false;

    PlayerProbe found;
    bool isPlayer = false;
    {
        CWpdContentAccess access(device.Get(), probeLock);
        std::wstring protocol;
        if (access.ReadString(WPD_DEVICE_OBJECT_ID, WPD_DEVICE_PROTOCOL, &protocol) &&
            protocol.find(L"MTP") != std::wstring::npos) {
            // Walks the device object's storages, returning false once the storage with the
            // capability file is found, as FolderIsEmpty returns false after its first child.
            access.ForEachChild(WPD_DEVICE_OBJECT_ID, 10, [&](const std::wstring& storage) {
                if (!access.FindChild(storage, kCapabilityFileName, false, &found.capabilityId)) return true;
                found.storageId = storage;
                // The icon is optional: when it is not found, iconId stays empty and GetDeviceIcon
                // returns an empty path.
                access.FindChild(storage, kIconFileName, false, &found.iconId);
                isPlayer = true;
                return false;
            });
        }
    }
    if (isPlayer) {
        found.description = ManagerText([&](WCHAR* text, DWORD* length) {
            return manager->GetDeviceDescription(id.c_str(), text, length);
        });
        if (probe) *probe = found;
    }
    // When the device is handed to the caller it is not closed here; a device that is not a player
    // is always closed.
    if (isPlayer && leaveOpen && opened) {
        *opened = std::move(device);
    } else {
        CScopedLock lock(probeLock);
        device->Close();
    }
    return isPlayer;
}

// Returns the ids of the devices that are players, in the manager's order.
std::vector<std::wstring> CMTPDeviceController::ListPlayers(IPortableDeviceManager* manager) {
    std::vector<std::wstring> players;
    DWORD count = 0;
    // First call only counts; no devices gives an empty list without a second call.
    if (FAILED(manager->GetDevices(nullptr, &count)) || count == 0) return players;
    std::vector<LPWSTR> ids(count, nullptr);
    // A failed second call lists nothing, but the ids already allocated are still freed below.
    if (FAILED(manager->GetDevices(ids.data(), &count))) count = 0;
    // The player in use, open and not marked changed, was tested when it was opened and is not
    // opened again: a player does one call at a time, so a write it holds would hold this search
    // (and the window that runs a device check) for as long.
    std::wstring inUse;
    {
        CScopedLock lock(stateLock_);
        if (device_.Get() && !modified_) inUse = deviceId_;
    }
    // Also bounded by the vector size, since the second call may report another count.
    for (DWORD i = 0; i < count && i < ids.size(); ++i) {
        if (ids[i] && ((!inUse.empty() && inUse == ids[i]) || OpenAndTest(manager, ids[i], false, nullptr, nullptr))) {
            players.push_back(ids[i]);
        }
    }
    // The manager allocates each id string; all are freed here, nulls included.
    for (LPWSTR id : ids) CoTaskMemFree(id);
    return players;
}

// Compares the new list with the count of the previous search and the chosen id, and reopens or
// releases the connection to match. For example, with one player before and two now and nothing
// chosen, the result is kDeviceFound and the first listed is opened. With two before and one now,
// the result is kNoDevice and the connection is closed, although a player remains.
int CMTPDeviceController::FindDevice() {
    CScopedComPtr<IPortableDeviceManager> manager;
    std::vector<std::wstring> players;
    if (SUCCEEDED(CreateManager(&manager))) players = ListPlayers(manager.Get());

    const uint32_t newCount = static_cast<uint32_t>(players.size());
    std::wstring chosen = GetDeviceId();
    const bool listed = std::find(players.begin(), players.end(), chosen) != players.end();
    const std::wstring first = players.empty() ? std::wstring() : players.front();
    int result;
    // No players: the choice is cleared whatever was chosen.
    if (players.empty()) {
        chosen.clear();
        result = kNoDevice;
    } else if (chosen.empty()) {
        // Equal counts with nothing chosen keep the answer the callers know ("nothing changed").
        result = newCount == playerCount_ ? kDeviceKept : (playerCount_ < newCount ? kDeviceFound : kNoDevice);
        if (result == kDeviceFound) chosen = first;
    } else if (!listed) {
        // The chosen player is gone: another one takes its place even when the count is the same.
        chosen = first;
        result = kDeviceReplaced;
    } else {
        // The chosen player is still there; a grown count only tells the caller that others
        // appeared.
        result = newCount > playerCount_ ? kDeviceKeptOthersPresent : kDeviceKept;
    }
    playerCount_ = newCount;

    bool reopen;
    {
        CScopedLock lock(stateLock_);
        deviceId_ = chosen;
        // A player marked modified by SetModified is reopened even when kept, and the flag is
        // cleared for the next search.
        reopen = result == kDeviceFound || result == kDeviceReplaced || modified_;
        modified_ = false;
    }
    // A kept, unmodified player keeps its open connection untouched.
    if (reopen && !chosen.empty()) {
        OpenChosenDevice(manager.Get());
    } else if (result == kNoDevice) {
        ReleaseConnection(true);
    }
    return result;
}

// Closes any current connection, then opens deviceId_ and reads its names and capacity. It settles
// leftovers from earlier writes and publishes the new state in one step under stateLock_. When the
// open-and-test fails, no connection is left.
void CMTPDeviceController::OpenChosenDevice(IPortableDeviceManager* manager) {
    ReleaseConnection(true);
    const std::wstring id = GetDeviceId();
    PlayerProbe probe;
    CScopedComPtr<IPortableDevice> device;
    if (!OpenAndTest(manager, id, true, &probe, &device)) return;
    std::wstring friendlyName = ManagerText([&](WCHAR* text, DWORD* length) {
        return manager->GetDeviceFriendlyName(id.c_str(), text, length);
    });
    std::wstring storageName;
    uint64_t capacity = 0;
    {
        CWpdContentAccess access(device.Get(), deviceLock_);
        access.ReadString(probe.storageId, WPD_OBJECT_NAME, &storageName);
        access.ReadUInt64(probe.storageId, WPD_STORAGE_CAPACITY, &capacity);
        // The list also holds the replacement another program's write is in the middle of: it is
        // settled only between writes. When another program's write keeps the lock too long, the
        // next write here settles it.
        const std::shared_ptr<CPlayerWriteLock> playerLock = PlayerWriteLock(id);
        const DWORD start = GetTickCount();
        // The hold gives up once kSettleWaitMs have passed since start; the unsigned tick
        // subtraction stays right across a tick-count wrap.
        const CPlayerWriteLock::CHold holding(*playerLock, [start] { return GetTickCount() - start >= kSettleWaitMs; });
        if (holding.IsHeld()) SettleLeftovers(access, id);
    }
    CScopedLock lock(stateLock_);
    device_ = std::move(device);
    storageId_ = probe.storageId;
    capabilityId_ = probe.capabilityId;
    iconId_ = probe.iconId;
    description_ = probe.description;
    // Display root made of the device's friendly name and storage name, for example
    // "Player\\Internal\\".
    rootPath_ = friendlyName + L"\\" + storageName + L"\\";
    totalCapacity_ = capacity;
}

std::wstring CMTPDeviceController::GetDeviceId() {
    CScopedLock lock(stateLock_);
    return deviceId_;
}

void CMTPDeviceController::ClearDeviceId() {
    CScopedLock lock(stateLock_);
    deviceId_.clear();
}

std::wstring CMTPDeviceController::Folder(size_t index) {
    CScopedLock lock(stateLock_);
    // An index past the folder table gives an empty id rather than failing.
    return index < kFolderCount ? folderIds_[index] : std::wstring();
}

// Walks a backslash-separated path down from the storage object, one child lookup per component.
// "Music\\A\\" resolves through Music to A, and a trailing backslash is the folder itself. An
// empty path, a leading backslash or no open storage fails. An empty component in the middle, as
// in "A\\\\B", ends the walk at A.
bool CMTPDeviceController::ResolvePath(CWpdContentAccess& access, const std::wstring& relativePath,
                                       std::wstring* objectId) {
    std::wstring current;
    {
        CScopedLock lock(stateLock_);
        current = storageId_;
    }
    if (relativePath.empty() || relativePath.front() == L'\\' || current.empty()) return false;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t slash = relativePath.find(L'\\', start);
        std::wstring component = relativePath.substr(start, slash == std::wstring::npos ? std::wstring::npos
                                                                                         : slash - start);
        if (component.empty()) break;  // a trailing backslash names the folder itself
        if (!access.FindChild(current, component, false, &current)) return false;
        if (slash == std::wstring::npos) break;
        start = slash + 1;
    }
    *objectId = current;
    return true;
}

// On success `fullPath` gets the object id, not a path.
bool CMTPDeviceController::FileExists(std::wstring relativePath, std::wstring* fullPath) {
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    std::wstring id;
    if (!ResolvePath(access, relativePath, &id)) return false;
    if (fullPath) *fullPath = id;
    return true;
}

// `path` is an object id; it is dropped from the folder cache before the delete so no later write
// reuses it.
BOOL CMTPDeviceController::DeleteContent(const std::wstring& path) {
    if (path.empty()) return FALSE;
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    ForgetFolder(path);
    return SUCCEEDED(DeleteAndLook(access, path));
}

// Read live from the storage on each call; no connection or a failed read gives 0.
uint64_t CMTPDeviceController::GetFreeSpace() {
    CScopedComPtr<IPortableDevice> device = Connection();
    if (!device.Get()) return 0;
    CWpdContentAccess access(device.Get(), deviceLock_);
    uint64_t free = 0;
    std::wstring storage;
    {
        CScopedLock lock(stateLock_);
        storage = storageId_;
    }
    return access.ReadUInt64(storage, WPD_STORAGE_FREE_SPACE_IN_BYTES, &free) ? free : 0;
}

// The capacity read when the device was opened; 0 while no connection is held.
uint64_t CMTPDeviceController::GetTotalSpace() {
    CScopedLock lock(stateLock_);
    return device_.Get() ? totalCapacity_ : 0;
}

std::wstring CMTPDeviceController::GetVolumeLabel() {
    CScopedLock lock(stateLock_);
    return description_;
}

std::wstring CMTPDeviceController::GetRootPath() {
    CScopedLock lock(stateLock_);
    return rootPath_;
}

std::wstring CMTPDeviceController::GetMediaRootFolder() {
    CScopedLock lock(stateLock_);
    return mediaRootFolder_;
}

// Only the first path component is used, looked up directly under the storage; `created` is set
// only when the folder had to be made and is never cleared.
bool CMTPDeviceController::SetFolderByName(const std::wstring& relativeFolder, size_t index, bool create,
                                           bool* created) {
    CScopedComPtr<IPortableDevice> device = Connection();
    if (!device.Get()) return false;
    CWpdContentAccess access(device.Get(), deviceLock_);
    std::wstring storage;
    {
        CScopedLock lock(stateLock_);
        storage = storageId_;
    }
    const std::wstring name = FirstComponent(relativeFolder);
    if (name.empty()) return false;
    std::wstring id;
    if (!access.FindChild(storage, name, true, &id)) {
        if (!create || FAILED(access.CreateFolder(storage, name, &id))) return false;
        if (created) *created = true;
    }
    CScopedLock lock(stateLock_);
    folderIds_[index] = id;
    return true;
}

// Records the folder in slot 0 and makes the media root its on-device file name plus a backslash,
// or the requested first component when that name cannot be read.
bool CMTPDeviceController::CreateFolder(const std::wstring& relativeFolder) {
    if (!SetFolderByName(relativeFolder, 0, true)) return false;
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    std::wstring name;
    if (!access.ReadString(Folder(0), WPD_OBJECT_ORIGINAL_FILE_NAME, &name)) name = FirstComponent(relativeFolder);
    CScopedLock lock(stateLock_);
    mediaRootFolder_ = name + L"\\";
    return true;
}

bool CMTPDeviceController::SetKind1Folder(const std::wstring& relativeFolder) {
    return SetFolderByName(relativeFolder, 1, false);
}
bool CMTPDeviceController::SetKind2Folder(const std::wstring& relativeFolder) {
    return SetFolderByName(relativeFolder, 2, false);
}
bool CMTPDeviceController::SetKind3Folder(const std::wstring& relativeFolder) {
    return SetFolderByName(relativeFolder, 3, false);
}

// The slot is emptied first so a failed lookup leaves no id from an earlier playlist folder.
bool CMTPDeviceController::PrepareFolder(const std::wstring& name) {
    {
        CScopedLock lock(stateLock_);
        folderIds_[4].clear();
        playlistFolderName_ = name;
    }
    return SetFolderByName(name, 4, false);
}

bool CMTPDeviceController::CreateHiddenFolder(const std::wstring& relativeFolder) {
    return SetFolderByName(relativeFolder, 5, true);
}

// `*size` holds, on entry, the buffer size, which must equal the document size exactly. On return
// it holds the bytes read, or 0 on any mismatch, failure or short read.
void CMTPDeviceController::ReadCapabilityFile(void* buffer, DWORD* size) {
    if (!size) return;
    const DWORD wanted = *size;
    *size = 0;
    if (!buffer) return;
    CScopedComPtr<IPortableDevice> device = Connection();
    CWpdContentAccess access(device.Get(), deviceLock_);
    std::wstring capability;
    {
        CScopedLock lock(stateLock_);
        capability = capabilityId_;
    }
    uint64_t documentSize = 0;
    if (capability.empty() || !access.ReadUInt64(capability, WPD_OBJECT_SIZE, &documentSize)) return;
    if (documentSize != wanted) return;
    CScopedComPtr<IStream> stream;
    DWORD optimal = 0;
    if (FAILED(access.OpenData(capability, stream.Receive(), &optimal))) return;
    // A device that names no block size is read in 4096-byte pieces.
    if (optimal == 0) optimal = 4096;
    BYTE* target = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    while (done < wanted) {
        ULONG piece = std::min<DWORD>(optimal, wanted - done);
        ULONG read = 0;
        HRESULT hr;
        {
            // Each read is a device command, so it waits for deviceLock_ like the others.
            CScopedLock lock(deviceLock_);
            hr = stream->Read(target + done, piece, &read);
        }
        // A zero-byte read ends the loop too, so a stream that stops early cannot loop forever.
        if (FAILED(hr) || read == 0) break;
        done += read;
    }
    // A document read only in part is no document: the caller retries or takes the built-in one.
    *size = done == wanted ? done : 0;
}

DWORD CMTPDeviceController::GetCapabilityFileSize() {
    std::wstring capability;
    {
        CScopedLock lock(stateLock_);
        capability = capabilityId_;
    }
    if (capability.empty()) return 0;
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    uint64_t size = 0;
    if (!access.ReadUInt64(capability, WPD_OBJECT_SIZE, &size)) return 0;
    // A size beyond 32 bits must not wrap to a small one: it stays too large to be read.
    return size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
}

void CMTPDeviceController::GetDeviceIcon(std::wstring* localPath) {
    if (!localPath) return;
    std::wstring icon;
    {
        CScopedLock lock(stateLock_);
        icon = iconId_;
    }
    CWpdContentAccess access(Connection().Get(), deviceLock_);
    if (icon.empty() || FAILED(CopyObjectToFile(access, icon, *localPath, false))) localPath->clear();
}

// False when the id is empty or no connection is held; otherwise true until a first child is seen,
// after which the walk stops.
bool CMTPDeviceController::FolderIsEmpty(const std::wstring& folderId) {
    CScopedComPtr<IPortableDevice> device = Connection();
    if (folderId.empty() || !device.Get()) return false;
    CWpdContentAccess access(device.Get(), deviceLock_);
    // A folder whose children cannot be listed counts as empty, as on mass storage.
    bool empty = true;
    access.ForEachChild(folderId, 5, [&](const std::wstring&) {
        empty = false;
        return false;
    });
    return empty;
}

// Each check tests the folder in the slot passed to Folder.
bool CMTPDeviceController::CheckFolder1() { return FolderIsEmpty(Folder(0)); }
bool CMTPDeviceController::CheckFolder2() { return FolderIsEmpty(Folder(2)); }
bool CMTPDeviceController::CheckFolder3() { return FolderIsEmpty(Folder(3)); }

void CMTPDeviceController::BeginEnumeration() {
    CScopedLock lock(enumerationLock_);
    enumerating_ = true;
}
void CMTPDeviceController::AbortEnumeration() {
    CScopedLock lock(enumerationLock_);
    enumerating_ = false;
}
// Ending and aborting both just clear the flag.
void CMTPDeviceController::EndEnumeration() { AbortEnumeration(); }
bool CMTPDeviceController::IsEnumerating() {
    CScopedLock lock(enumerationLock_);
    return enumerating_;
}

void CMTPDeviceController::BeginTreeOperation() {
    CScopedLock lock(treeLock_);
    treeRunning_ = true;
}
void CMTPDeviceController::AbortTreeOperation() {
    CScopedLock lock(treeLock_);
    treeRunning_ = false;
}
// Ending and aborting both just clear the flag.
void CMTPDeviceController::EndTreeOperation() { AbortTreeOperation(); }
bool CMTPDeviceController::IsTreeRunning() {
    CScopedLock lock(treeLock_);
    return treeRunning_;
}

void CMTPDeviceController::SetTransferring(bool transferring) {
    CScopedLock lock(transferringLock_);
    transferring_ = transferring;
}
bool CMTPDeviceController::IsTransferring() {
    CScopedLock lock(transferringLock_);
    return transferring_;
}

void CMTPDeviceController::SetModified() {
    CScopedLock lock(stateLock_);
    modified_ = true;
}

void CMTPDeviceController::ClearPending() {
    CScopedLock lock(stateLock_);
    pending_.clear();
}

void CMTPDeviceController::ResetCancel() { ResetEvent(cancelEvent_.Get()); }
void CMTPDeviceController::Cancel() { SetEvent(cancelEvent_.Get()); }
// Abort only signals the same cancel event as Cancel.
void CMTPDeviceController::Abort() { Cancel(); }

// Records the current players as the baseline for CheckDeviceArrived and clears the choice.
void CMTPDeviceController::SnapshotDevices() {
    CScopedComPtr<IPortableDeviceManager> manager;
    std::vector<std::wstring> players;
    if (SUCCEEDED(CreateManager(&manager))) players = ListPlayers(manager.Get());
    CScopedLock lock(stateLock_);
    deviceId_.clear();
    snapshot_ = players;
}

// Picks the first listed player absent from the snapshot, opens it and reports its label and
// capacity. The snapshot is replaced by the current list either way, so a player is reported as
// arrived only once.
bool CMTPDeviceController::CheckDeviceArrived(std::wstring* label, uint64_t* capacity) {
    CScopedComPtr<IPortableDeviceManager> manager;
    std::vector<std::wstring> players;
    if (SUCCEEDED(CreateManager(&manager))) players = ListPlayers(manager.Get());
    std::wstring arrived;
    {
        CScopedLock lock(stateLock_);
        for (const std::wstring& id : players) {
            if (std::find(snapshot_.begin(), snapshot_.end(), id) == snapshot_.end()) {
                arrived = id;
                break;
            }
        }
        snapshot_ = players;
        if (!arrived.empty()) deviceId_ = arrived;
    }
    if (arrived.empty()) return false;
    OpenChosenDevice(manager.Get());
    if (label) *label = GetVolumeLabel();
    if (capacity) *capacity = GetTotalSpace();
    return true;
}

// Refreshes the snapshot; true when nothing is chosen or the chosen player is still listed.
bool CMTPDeviceController::CheckDeviceStillPresent() {
    CScopedComPtr<IPortableDeviceManager> manager;
    std::vector<std::wstring> players;
    if (SUCCEEDED(CreateManager(&manager))) players = ListPlayers(manager.Get());
    CScopedLock lock(stateLock_);
    snapshot_ = players;
    return deviceId_.empty() || std::find(players.begin(), players.end(), deviceId_) != players.end();
}
