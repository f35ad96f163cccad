/*
 * Simulates portable players in the Windows Portable Devices property model, as one process-wide
 * instance keyed by device id. Each player is a tree of objects holding IPortableDeviceValues: a
 * root, one storage, the files and folders of a host folder, and objects created through these
 * calls. Objects created, changed or deleted are noted in a journal in the folder's ".standin"
 * subfolder, next to their data files, and are rebuilt from it on the first attach. Every call
 * takes one critical section, and calls on a player first wait on CCallStall. Armed faults make
 * chosen calls fail, keep objects, or pull the player before or after it answers.
 */
#include "standins/wpd/CSimulatedPlayers.h"

#include "library/util/ScopedWin.h"
#include "platform/wpd/PortableDevice.h"
#include "standins/wpd/CStandinValues.h"
#include "standins/wpd/CallStall.h"
#include "tests/firmware/SimulatedMtpPlayers.h"

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

// Writes one text line per operation: the opcode as four hex digits, then each parameter as eight,
// then CRLF. For example, opcode 0x1001 with parameter 5 gives "0x1001 0x00000005". The file is
// opened for appending, created if absent, and closed after each line, so a test may read it
// between operations.
void AppendToOperationLog(const std::wstring& path, const SimOperation& operation) {
    char line[96];
    int length = snprintf(line, sizeof(line), "0x%04lx", static_cast<unsigned long>(operation.opcode));
    for (DWORD parameter : operation.params) {
        length += snprintf(line + length, sizeof(line) - length, " 0x%08lx", static_cast<unsigned long>(parameter));
    }
    length += snprintf(line + length, sizeof(line) - length, "\r\n");
    CScopedHandle log(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // A log that cannot be opened is passed over without an error.
    if (log.IsValid()) WriteFile(log.Get(), line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

namespace {

const wchar_t kStoreFolderName[] = L".standin";
const wchar_t kJournalName[] = L"objects.journal";
const int kMaxImportDepth = 32;
// The answers for a missing object and for a player that is not attached.
const HRESULT kNoSuchObject = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kNotConnected = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);

// Holds the shared critical section for calls that do not go through CCallStall.
class CLock {
public:
    explicit CLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~CLock() { LeaveCriticalSection(&section_); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};

// A call to one player under the stand-in's lock: as a call to a real player's driver, it first
// waits while another call holds that player.
class CPlayerCall {
public:
    CPlayerCall(CRITICAL_SECTION& section, const std::wstring& device) : section_(section) {
        CCallStall::Instance().WaitForPlayer(device);
        EnterCriticalSection(&section_);
    }
    ~CPlayerCall() { LeaveCriticalSection(&section_); }
    CPlayerCall(const CPlayerCall&) = delete;
    CPlayerCall& operator=(const CPlayerCall&) = delete;

private:
    CRITICAL_SECTION& section_;
};

// Yields an empty pointer when creation fails; callers test Get() and answer E_OUTOFMEMORY.
CScopedComPtr<IPortableDeviceValues> NewValues() {
    CScopedComPtr<IPortableDeviceValues> values;
    CStandinValues::Create(IID_IPortableDeviceValues, reinterpret_cast<void**>(values.Receive()));
    return values;
}

// A missing key or a failed read gives an empty string, so callers treat absent and empty alike.
// The COM-allocated text is freed once it is copied.
std::wstring StringValue(IPortableDeviceValues* values, REFPROPERTYKEY key) {
    LPWSTR text = nullptr;
    if (FAILED(values->GetStringValue(key, &text)) || !text) return std::wstring();
    std::wstring result(text);
    CoTaskMemFree(text);
    return result;
}

// A made object's persistent id: a fresh GUID, which the journal keeps with its other properties.
std::wstring NewPersistentId() {
    GUID guid = GUID_NULL;
    wchar_t text[40] = {};
    CoCreateGuid(&guid);
    StringFromGUID2(guid, text, 40);
    return text;
}

// Only folders and functional objects hold children, so a created object becomes a container only
// through its content type.
bool IsContainerType(IPortableDeviceValues* values) {
    GUID type = GUID_NULL;
    if (FAILED(values->GetGuidValue(WPD_OBJECT_CONTENT_TYPE, &type))) return false;
    return IsEqualGUID(type, WPD_CONTENT_TYPE_FOLDER) || IsEqualGUID(type, WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT);
}

// Joins the two 32-bit halves: high 1 and low 16 give 4294967312 bytes.
ULONGLONG FileSize(const WIN32_FIND_DATAW& data) {
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// A function-local static, so one set of players exists per process, built on first use.
CSimulatedPlayers& CSimulatedPlayers::Instance() {
    static CSimulatedPlayers players;
    return players;
}

CSimulatedPlayers::CSimulatedPlayers() { InitializeCriticalSection(&lock_); }
CSimulatedPlayers::~CSimulatedPlayers() { DeleteCriticalSection(&lock_); }

std::wstring CSimulatedPlayers::StoreFolder(const SimDevice& device) const {
    return device.config.folder + L"\\" + kStoreFolderName;
}

std::wstring CSimulatedPlayers::JournalPath(const SimDevice& device) const {
    return StoreFolder(device) + L"\\" + kJournalName;
}

// Empty id or folder is refused. A known id is only marked attached again: it keeps its objects
// and operations, returns to the end of the order if it had been detached, and has its data phase
// closed. A new id is populated from its folder and journal first, and a failed population stores
// nothing.
HRESULT CSimulatedPlayers::Attach(const SimDeviceConfig& config) {
    if (config.id.empty() || config.folder.empty()) return E_INVALIDARG;
    CLock lock(lock_);
    auto found = devices_.find(config.id);
    if (found != devices_.end()) {
        if (!found->second.attached) order_.push_back(config.id);
        found->second.attached = true;
        found->second.dataPhaseOpen = false;
        return S_OK;
    }
    SimDevice device;
    device.config = config;
    const HRESULT hr = Populate(device);
    if (FAILED(hr)) return hr;
    device.attached = true;
    devices_[config.id] = std::move(device);
    order_.push_back(config.id);
    return S_OK;
}

// Answers S_FALSE for unknown or already detached ids. The objects stay, so a later Attach of the
// same id finds them as they were.
HRESULT CSimulatedPlayers::Detach(const std::wstring& id) {
    CLock lock(lock_);
    auto found = devices_.find(id);
    if (found == devices_.end() || !found->second.attached) return S_FALSE;
    found->second.attached = false;
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    return S_OK;
}

// Forgets all players and disarms all faults, so the next Attach rebuilds each player from its
// folder and journal.
void CSimulatedPlayers::Reset() {
    CLock lock(lock_);
    devices_.clear();
    order_.clear();
    for (ArmedFault& fault : faults_) fault = ArmedFault();
    unansweredLooks_.clear();
}

// nthCall counts from now. A one-shot fault fires on its nthCall-th TakeFault; a lasting fault
// fires on every TakeLastingFault from the nthCall-th on. Rearming LookAfterDelete also forgets
// the objects whose looks it had made fail.
void CSimulatedPlayers::ArmFault(Fault fault, LONG nthCall, HRESULT failure) {
    CLock lock(lock_);
    faults_[static_cast<int>(fault)] = ArmedFault{nthCall, failure};
    if (fault == Fault::LookAfterDelete) unansweredLooks_.clear();
}

// One-shot countdown. With nthCall 3, the first two calls move 3 to 2 and 2 to 1 and answer false;
// the third moves 1 to 0 and answers true with the armed failure; later calls find 0 and answer
// false. A count of zero or less never fires.
bool CSimulatedPlayers::TakeFault(Fault fault, HRESULT* failure) {
    CLock lock(lock_);
    ArmedFault& armed = faults_[static_cast<int>(fault)];
    if (armed.remaining <= 0) return false;
    if (--armed.remaining > 0) return false;
    *failure = armed.failure;
    return true;
}

// Counts down to 1 and stays there. With nthCall 2, the first call answers false and every call
// from the second on answers true, until Reset or rearming.
bool CSimulatedPlayers::TakeLastingFault(Fault fault) {
    CLock lock(lock_);
    ArmedFault& armed = faults_[static_cast<int>(fault)];
    if (armed.remaining <= 0) return false;
    if (armed.remaining == 1) return true;
    --armed.remaining;
    return false;
}

// Pull detaches the player before the caller's work, so that work meets a detached player.
// PullAfterAnswer only answers true: the caller does the work, and CutAfterAnswer then replaces
// its answer.
bool CSimulatedPlayers::PullIfArmed(const std::wstring& deviceId) {
    HRESULT unused = S_OK;
    if (TakeFault(Fault::Pull, &unused)) Detach(deviceId);
    return TakeFault(Fault::PullAfterAnswer, &unused);
}

// The player has done the work, but the caller sees it vanish: it is detached and answers not
// connected.
HRESULT CSimulatedPlayers::CutAfterAnswer(const std::wstring& deviceId) {
    Detach(deviceId);
    return kNotConnected;
}

HRESULT CSimulatedPlayers::SetVendor(const std::wstring& id, const SimVendorConfig& vendor) {
    CLock lock(lock_);
    SimDevice* device = Attached(id);
    if (!device) return kNotConnected;
    device->vendor = vendor;
    return S_OK;
}

bool CSimulatedPlayers::Vendor(const std::wstring& id, SimVendorConfig* vendor) {
    CLock lock(lock_);
    SimDevice* device = Attached(id);
    if (!device) return false;
    *vendor = device->vendor;
    return true;
}

// Operations for a detached or unknown player are dropped.
void CSimulatedPlayers::RecordOperation(const std::wstring& id, const SimOperation& operation) {
    CLock lock(lock_);
    SimDevice* device = Attached(id);
    if (!device) return;
    device->operations.push_back(operation);
    if (!device->vendor.operationLog.empty()) AppendToOperationLog(device->vendor.operationLog, operation);
    // Set only once the operation is noted, so that a test woken by it finds it in the log.
    if (operation.opcode == kPlayerUpdateCommand && !device->vendor.updateCommandEvent.empty()) {
        CScopedHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, device->vendor.updateCommandEvent.c_str()));
        if (event.Get() != nullptr) SetEvent(event.Get());
    }
}

bool CSimulatedPlayers::IsDataPhaseOpen(const std::wstring& id) {
    CLock lock(lock_);
    SimDevice* device = Attached(id);
    return device && device->dataPhaseOpen;
}

void CSimulatedPlayers::SetDataPhaseOpen(const std::wstring& id, bool open) {
    CLock lock(lock_);
    if (SimDevice* device = Attached(id)) device->dataPhaseOpen = open;
}

// Unlike most reads, this one also finds detached players, so a test can see what a pulled player
// was sent.
std::vector<SimOperation> CSimulatedPlayers::Operations(const std::wstring& id) {
    CLock lock(lock_);
    auto found = devices_.find(id);
    return found == devices_.end() ? std::vector<SimOperation>() : found->second.operations;
}

// In attachment order; a player attached again comes last.
std::vector<std::wstring> CSimulatedPlayers::AttachedIds() {
    CLock lock(lock_);
    return order_;
}

bool CSimulatedPlayers::IsAttached(const std::wstring& id) {
    CLock lock(lock_);
    return Attached(id) != nullptr;
}

bool CSimulatedPlayers::DeviceText(const std::wstring& id, Text which, std::wstring* text) {
    CLock lock(lock_);
    SimDevice* device = Attached(id);
    if (!device) return false;
    switch (which) {
        case Text::FriendlyName: *text = device->config.friendlyName; break;
        case Text::Description: *text = device->config.description; break;
        case Text::Manufacturer: *text = device->config.manufacturer; break;
    }
    return true;
}

// Callers must hold lock_. Wherever this is used, a detached player counts as absent.
CSimulatedPlayers::SimDevice* CSimulatedPlayers::Attached(const std::wstring& id) {
    auto found = devices_.find(id);
    if (found == devices_.end() || !found->second.attached) return nullptr;
    return &found->second;
}

CSimulatedPlayers::SimObject* CSimulatedPlayers::Object(SimDevice& device, const std::wstring& id) {
    auto found = device.objects.find(id);
    return found == device.objects.end() ? nullptr : &found->second;
}

// Ids are "o" plus the device's counter in hex, e.g. 26 gives "o1A". The counter only grows, so an
// id is not reused while the player lives. The id and parent are written into the properties. A
// persistent id already present, from the imported path or the journal, is kept; otherwise a fresh
// GUID is given. The parent's child list grows only if the parent exists.
std::wstring CSimulatedPlayers::AddObject(SimDevice& device, const std::wstring& parentId,
                                          IPortableDeviceValues* properties, bool container) {
    wchar_t id[16];
    wsprintfW(id, L"o%X", device.nextId++);
    properties->SetStringValue(WPD_OBJECT_ID, id);
    properties->SetStringValue(WPD_OBJECT_PARENT_ID, parentId.c_str());
    if (StringValue(properties, WPD_OBJECT_PERSISTENT_UNIQUE_ID).empty()) {
        properties->SetStringValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID, NewPersistentId().c_str());
    }
    SimObject object;
    object.parent = parentId;
    // AddRef first, so the pointer the object keeps holds a reference of its own while the caller
    // still releases theirs.
    properties->AddRef();
    object.properties = CScopedComPtr<IPortableDeviceValues>(properties);
    object.container = container;
    device.objects[id] = std::move(object);
    if (SimObject* parent = Object(device, parentId)) parent->children.push_back(id);
    return id;
}

// The root has no parent and is in no child list. The storage, added below it, is the place for
// all files. The store folder is then made, the host folder imported, and the journal replayed, in
// that order.
HRESULT CSimulatedPlayers::Populate(SimDevice& device) {
    CScopedComPtr<IPortableDeviceValues> root = NewValues();
    CScopedComPtr<IPortableDeviceValues> storage = NewValues();
    if (!root.Get() || !storage.Get()) return E_OUTOFMEMORY;
    const SimDeviceConfig& config = device.config;
    root->SetStringValue(WPD_OBJECT_ID, WPD_DEVICE_OBJECT_ID);
    root->SetStringValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID, WPD_DEVICE_OBJECT_ID);
    root->SetStringValue(WPD_OBJECT_NAME, config.friendlyName.c_str());
    root->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT);
    root->SetStringValue(WPD_DEVICE_PROTOCOL, config.protocol.c_str());
    root->SetStringValue(WPD_DEVICE_MANUFACTURER, config.manufacturer.c_str());
    root->SetStringValue(WPD_DEVICE_MODEL, config.description.c_str());
    root->SetStringValue(WPD_DEVICE_FRIENDLY_NAME, config.friendlyName.c_str());
    SimObject rootObject;
    root->AddRef();
    rootObject.properties = CScopedComPtr<IPortableDeviceValues>(root.Get());
    rootObject.container = true;
    device.objects[WPD_DEVICE_OBJECT_ID] = std::move(rootObject);

    storage->SetStringValue(WPD_OBJECT_NAME, config.storageName.c_str());
    storage->SetStringValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID, L"storage");
    storage->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FUNCTIONAL_OBJECT);
    storage->SetGuidValue(WPD_FUNCTIONAL_OBJECT_CATEGORY, WPD_FUNCTIONAL_CATEGORY_STORAGE);
    storage->SetUnsignedLargeIntegerValue(WPD_STORAGE_CAPACITY, config.capacity);
    storage->SetStringValue(WPD_STORAGE_DESCRIPTION, config.storageName.c_str());
    device.storageId = AddObject(device, WPD_DEVICE_OBJECT_ID, storage.Get(), true);

    // A store folder left from an earlier session is kept, together with its data files and
    // journal.
    if (!CreateDirectoryW(StoreFolder(device).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    const HRESULT hr = ImportFolder(device, device.storageId, config.folder, 0);
    // Replay runs only after a successful import, because created objects find their imported
    // parent folders by path.
    if (SUCCEEDED(hr)) ReplayJournal(device);
    return hr;
}

// Files already in the player's folder become objects of the storage, folders folder objects.
HRESULT CSimulatedPlayers::ImportFolder(SimDevice& device, const std::wstring& parentId,
                                        const std::wstring& folder, int depth) {
    // Below 32 levels nothing more is imported, and this is not reported as an error.
    if (depth > kMaxImportDepth) return S_OK;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A search that finds no entry is not an error.
        return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
    }
    HRESULT hr = S_OK;
    do {
        std::wstring name = data.cFileName;
        // Only the top level skips ".standin", so a subfolder of that name lower down is imported.
        if (name == L"." || name == L".." || (depth == 0 && name == kStoreFolderName)) continue;
        CScopedComPtr<IPortableDeviceValues> properties = NewValues();
        if (!properties.Get()) {
            hr = E_OUTOFMEMORY;
            break;
        }
        properties->SetStringValue(WPD_OBJECT_NAME, name.c_str());
        properties->SetStringValue(WPD_OBJECT_ORIGINAL_FILE_NAME, name.c_str());
        // The folder's own files keep their place below it in every session, and with it their id.
        const std::wstring persistentId = L"file:" + (folder + L"\\" + name).substr(device.config.folder.size());
        // For host folder C:\p and file C:\p\Music\a.mp3, the id is "file:\Music\a.mp3".
        properties->SetStringValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID, persistentId.c_str());
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder) {
            properties->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_FOLDER);
            properties->SetGuidValue(WPD_OBJECT_FORMAT, WPD_OBJECT_FORMAT_PROPERTIES_ONLY);
            properties->SetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, 0);
            std::wstring id = AddObject(device, parentId, properties.Get(), true);
            // The folder's path relative to the host folder, "\Music" for C:\p\Music, is how
            // journal entries name an imported parent.
            Object(device, id)->importedPath = (folder + L"\\" + name).substr(device.config.folder.size());
            // A failure anywhere below stops the whole import; objects added so far stay.
            hr = ImportFolder(device, id, folder + L"\\" + name, depth + 1);
            if (FAILED(hr)) break;
        } else {
            ULONGLONG size = FileSize(data);
            properties->SetGuidValue(WPD_OBJECT_CONTENT_TYPE, WPD_CONTENT_TYPE_GENERIC_FILE);
            properties->SetGuidValue(WPD_OBJECT_FORMAT, WPD_OBJECT_FORMAT_UNSPECIFIED);
            properties->SetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, size);
            std::wstring id = AddObject(device, parentId, properties.Get(), false);
            SimObject* object = Object(device, id);
            object->dataPath = folder + L"\\" + name;
            object->size = size;
            // Imported files count against capacity, so a folder larger than the capacity starts
            // with no free bytes.
            device.used += size;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return hr;
}

ULONGLONG CSimulatedPlayers::FreeBytes(const SimDevice& device) {
    // While DiskFull is armed with any count, free space is zero; reading it does not count the
    // fault down.
    if (faults_[static_cast<int>(Fault::DiskFull)].remaining > 0) return 0;
    // Used bytes above capacity give zero, not a wrapped value: capacity 1000 and used 1200 give
    // 0.
    return device.used >= device.config.capacity ? 0 : device.config.capacity - device.used;
}

HRESULT CSimulatedPlayers::Children(const std::wstring& deviceId, const std::wstring& parent,
                                    std::vector<std::wstring>* ids) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    SimObject* object = Object(*device, parent);
    if (!object) return kNoSuchObject;
    *ids = object->children;
    return S_OK;
}

HRESULT CSimulatedPlayers::GetValues(const std::wstring& deviceId, const std::wstring& objectId,
                                     IPortableDeviceKeyCollection* keys, IPortableDeviceValues** values) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    const ArmedFault& unanswered = faults_[static_cast<int>(Fault::LookAfterDelete)];
    // Objects named to Delete while LookAfterDelete fired answer with its failure instead of their
    // properties.
    if (unanswered.remaining > 0 && unansweredLooks_.count({deviceId, objectId}) != 0) return unanswered.failure;
    SimObject* object = Object(*device, objectId);
    if (!object) return kNoSuchObject;
    CScopedComPtr<IPortableDeviceValues> result = NewValues();
    if (!result.Get()) return E_OUTOFMEMORY;
    IPortableDeviceValues* stored = object->properties.Get();
    bool isStorage = objectId == device->storageId;
    // Free space is written into the stored storage properties on every look, so it matches the
    // current use.
    if (isStorage) stored->SetUnsignedLargeIntegerValue(WPD_STORAGE_FREE_SPACE_IN_BYTES, FreeBytes(*device));

    HRESULT hr = S_OK;
    DWORD count = 0;
    // Asked keys the object lacks come back as ERROR_NOT_SUPPORTED error values, and the call
    // answers S_FALSE. Keys the collection cannot hand out are skipped.
    if (keys) {
        keys->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            PROPERTYKEY key;
            if (FAILED(keys->GetAt(i, &key))) continue;
            PROPVARIANT value;
            PropVariantInit(&value);
            if (SUCCEEDED(stored->GetValue(key, &value))) {
                result->SetValue(key, &value);
            } else {
                result->SetErrorValue(key, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
                hr = S_FALSE;
            }
            PropVariantClear(&value);
        }
    } else {
        // Without a key collection, every stored property is copied.
        stored->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            PROPERTYKEY key;
            PROPVARIANT value;
            PropVariantInit(&value);
            if (SUCCEEDED(stored->GetAt(i, &key, &value))) result->SetValue(key, &value);
            PropVariantClear(&value);
        }
    }
    *values = result.Detach();
    return hr;
}

// With PullAfterAnswer the change is still applied, but the caller gets no results and
// kNotConnected.
HRESULT CSimulatedPlayers::SetValues(const std::wstring& deviceId, const std::wstring& objectId,
                                     IPortableDeviceValues* values, IPortableDeviceValues** results) {
    const bool answerLost = PullIfArmed(deviceId);
    const HRESULT hr = ApplyValues(deviceId, objectId, values, answerLost ? nullptr : results);
    return answerLost ? CutAfterAnswer(deviceId) : hr;
}

HRESULT CSimulatedPlayers::ApplyValues(const std::wstring& deviceId, const std::wstring& objectId,
                                       IPortableDeviceValues* values, IPortableDeviceValues** results) {
    HRESULT failure = S_OK;
    // Rename fires before the lock and any check, so nothing changes, even on a detached player.
    if (TakeFault(Fault::Rename, &failure)) return failure;
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    SimObject* object = Object(*device, objectId);
    // The root is refused; the storage and all other objects may be changed.
    if (!object || objectId == WPD_DEVICE_OBJECT_ID) return kNoSuchObject;
    CScopedComPtr<IPortableDeviceValues> outcome = NewValues();
    DWORD count = 0;
    values->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        PROPERTYKEY key;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(values->GetAt(i, &key, &value))) continue;
        // Identity, place and size belong to the device.
        bool readOnly = IsSamePropertyKey(key, WPD_OBJECT_ID) || IsSamePropertyKey(key, WPD_OBJECT_PARENT_ID) ||
                        IsSamePropertyKey(key, WPD_OBJECT_SIZE) ||
                        IsSamePropertyKey(key, WPD_OBJECT_PERSISTENT_UNIQUE_ID);
        // Each key gets its own result in the outcome: E_ACCESSDENIED when read-only, otherwise
        // the store's own answer. The call as a whole answers S_OK regardless.
        HRESULT hr = readOnly ? E_ACCESSDENIED : object->properties->SetValue(key, &value);
        if (outcome.Get()) outcome->SetErrorValue(key, hr);
        PropVariantClear(&value);
    }
    // Only created objects are journaled; changes to imported ones last only until Reset.
    if (object->made) Note(*device, JournalEntry::Kind::Changed, objectId);
    if (results) *results = outcome.Detach();
    return S_OK;
}

// The root is excluded, so new objects go below the storage or a container object.
bool CSimulatedPlayers::CanHoldChildren(SimDevice& device, const std::wstring& parentId) {
    SimObject* parent = Object(device, parentId);
    return parent && parent->container && parentId != WPD_DEVICE_OBJECT_ID;
}

HRESULT CSimulatedPlayers::CheckParent(const std::wstring& deviceId, const std::wstring& parentId) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    return CanHoldChildren(*device, parentId) ? S_OK : E_INVALIDARG;
}

// Pull detaches first, so MakeObject answers kNotConnected and makes nothing. PullAfterAnswer lets
// the object be made and journaled, with objectId set, before the answer becomes kNotConnected.
HRESULT CSimulatedPlayers::CreateObject(const std::wstring& deviceId, IPortableDeviceValues* values,
                                        const std::wstring& dataFile, ULONGLONG dataSize, std::wstring* objectId) {
    const bool answerLost = PullIfArmed(deviceId);
    const HRESULT hr = MakeObject(deviceId, values, dataFile, dataSize, objectId);
    return answerLost ? CutAfterAnswer(deviceId) : hr;
}

HRESULT CSimulatedPlayers::MakeObject(const std::wstring& deviceId, IPortableDeviceValues* values,
                                      const std::wstring& dataFile, ULONGLONG dataSize, std::wstring* objectId) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    // The parent comes from the properties themselves; a missing parent reads as empty and is
    // refused.
    std::wstring parentId = StringValue(values, WPD_OBJECT_PARENT_ID);
    if (!CanHoldChildren(*device, parentId)) return E_INVALIDARG;

    CScopedComPtr<IPortableDeviceValues> properties = NewValues();
    if (!properties.Get()) return E_OUTOFMEMORY;
    HRESULT copied = CStandinValues::CopyAll(values, properties.Get());
    if (FAILED(copied)) return copied;
    // Creation options steer the transfer; they are no property of the object. The persistent id
    // is the device's to give.
    properties->RemoveValue(WPD_API_OPTION_USE_CLEAR_DATA_STREAM);
    properties->RemoveValue(WPD_OBJECT_PERSISTENT_UNIQUE_ID);
    // The name falls back to the original file name, which may itself be empty.
    if (StringValue(properties.Get(), WPD_OBJECT_NAME).empty()) {
        properties->SetStringValue(WPD_OBJECT_NAME, StringValue(properties.Get(), WPD_OBJECT_ORIGINAL_FILE_NAME).c_str());
    }
    // Only an object with a data file has a size; folders and properties-only objects get 0.
    const ULONGLONG size = dataFile.empty() ? 0 : dataSize;
    // Capacity 1000 with 900 used refuses 200 bytes but accepts 100. A refused object is neither
    // added nor journaled.
    if (size > FreeBytes(*device)) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    properties->SetUnsignedLargeIntegerValue(WPD_OBJECT_SIZE, size);
    bool container = IsContainerType(properties.Get());
    std::wstring id = AddObject(*device, parentId, properties.Get(), container);
    SimObject* object = Object(*device, id);
    object->made = true;
    // The data file is kept where it lies, and its size is the caller's dataSize, not the file's.
    if (!dataFile.empty()) {
        object->dataPath = dataFile;
        object->size = size;
        device->used += size;
    }
    Note(*device, JournalEntry::Kind::Made, id);
    *objectId = id;
    return S_OK;
}

// Removes children first from a copy of the list, because each child erases itself from this
// object's list. Each data file is deleted from disk, host-folder files included.
void CSimulatedPlayers::RemoveTree(SimDevice& device, const std::wstring& id) {
    SimObject* object = Object(device, id);
    if (!object) return;
    std::vector<std::wstring> children = object->children;
    for (const std::wstring& child : children) RemoveTree(device, child);
    object = Object(device, id);
    if (!object->dataPath.empty()) {
        DeleteFileW(object->dataPath.c_str());
        // Used bytes drop by no more than they hold: used 100 with a size of 150 leaves 0.
        device.used -= std::min(device.used, object->size);
    }
    if (SimObject* parent = Object(device, object->parent)) {
        parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), id),
                               parent->children.end());
    }
    device.objects.erase(id);
}

// Faults are taken in this order: Pull; DeleteRefused, which answers its failure and deletes
// nothing; DeleteKept, which answers S_OK and deletes nothing; and LookAfterDelete, which marks
// the object so later GetValues calls on it fail. Each check counts its fault down on every call,
// whichever fault ends up deciding.
HRESULT CSimulatedPlayers::Delete(const std::wstring& deviceId, const std::wstring& objectId, bool recursive) {
    const bool answerLost = PullIfArmed(deviceId);
    HRESULT refusal = S_OK;
    const bool refused = TakeFault(Fault::DeleteRefused, &refusal);
    const bool kept = TakeLastingFault(Fault::DeleteKept);
    if (TakeLastingFault(Fault::LookAfterDelete)) {
        CLock lock(lock_);
        unansweredLooks_.insert({deviceId, objectId});
    }
    HRESULT hr = refused ? refusal : kept ? S_OK : DeleteObject(deviceId, objectId, recursive);
    // Only an attached player answers, whatever it keeps.
    if ((refused || kept) && !IsAttached(deviceId)) hr = kNotConnected;
    return answerLost ? CutAfterAnswer(deviceId) : hr;
}

HRESULT CSimulatedPlayers::DeleteObject(const std::wstring& deviceId, const std::wstring& objectId, bool recursive) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    SimObject* object = Object(*device, objectId);
    if (!object) return kNoSuchObject;
    // The root and the storage cannot be deleted.
    if (objectId == WPD_DEVICE_OBJECT_ID || objectId == device->storageId) return E_ACCESSDENIED;
    if (!object->children.empty() && !recursive) return HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY);
    std::vector<std::wstring> made;
    // Each created object in the subtree gets its own Deleted note, since replay matches notes by
    // key; this happens before the tree is removed.
    CollectMade(*device, objectId, &made);
    for (const std::wstring& id : made) Note(*device, JournalEntry::Kind::Deleted, id);
    RemoveTree(*device, objectId);
    // A player that holds nothing it was given keeps no journal either.
    made.clear();
    CollectMade(*device, device->storageId, &made);
    // An empty rewrite clears the notes of objects made and deleted.
    if (made.empty()) CStoreJournal::Rewrite(JournalPath(*device), {});
    return S_OK;
}

// Scans every object. No match, or an empty persistentId, answers S_OK with an empty id, so
// callers must test the id rather than the result.
HRESULT CSimulatedPlayers::ObjectIdOf(const std::wstring& deviceId, const std::wstring& persistentId,
                                      std::wstring* objectId) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    objectId->clear();
    for (const auto& object : device->objects) {
        if (!persistentId.empty() &&
            StringValue(object.second.properties.Get(), WPD_OBJECT_PERSISTENT_UNIQUE_ID) == persistentId) {
            *objectId = object.first;
            break;
        }
    }
    return S_OK;
}

HRESULT CSimulatedPlayers::DataFile(const std::wstring& deviceId, const std::wstring& objectId, std::wstring* path) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    SimObject* object = Object(*device, objectId);
    if (!object) return kNoSuchObject;
    // Only imported files and objects created with a data file have data.
    if (object->dataPath.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    *path = object->dataPath;
    return S_OK;
}

HRESULT CSimulatedPlayers::FreeSpace(const std::wstring& deviceId, ULONGLONG* bytes) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    *bytes = FreeBytes(*device);
    return S_OK;
}

HRESULT CSimulatedPlayers::NewDataFile(const std::wstring& deviceId, std::wstring* path) {
    CPlayerCall lock(lock_, deviceId);
    SimDevice* device = Attached(deviceId);
    if (!device) return kNotConnected;
    // Files of earlier sessions (or of another process on the same folder) keep their names.
    for (;;) {
        wchar_t name[32];
        // The counter only grows, and CREATE_NEW fails on an existing name, so the loop moves on.
        // With the counter at 3 and data3.dat and data4.dat present, the answer is data5.dat. The
        // file is created empty and closed to claim the name.
        wsprintfW(name, L"\\data%u.dat", device->nextDataFile++);
        const std::wstring candidate = StoreFolder(*device) + name;
        HANDLE file =
            CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            *path = candidate;
            return S_OK;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return HRESULT_FROM_WIN32(GetLastError());
        }
    }
}

// Journal keys are the ids of the session that wrote them; ids maps each key to the object made
// for it now.
void CSimulatedPlayers::ReplayJournal(SimDevice& device) {
    const std::wstring journal = JournalPath(device);
    std::map<std::wstring, std::wstring> ids;  // the journal's keys to this session's ids
    for (JournalEntry& entry : CStoreJournal::Read(journal)) {
        auto known = ids.find(entry.key);
        SimObject* object = known == ids.end() ? nullptr : Object(device, known->second);
        switch (entry.kind) {
            case JournalEntry::Kind::Made: {
                std::wstring parentId;
                if (!entry.parentMade) {
                    parentId = ImportedFolder(device, entry.parentPath);
                } else if (ids.count(entry.parentKey)) {
                    parentId = ids[entry.parentKey];
                }
                // An entry whose parent is unknown or cannot hold children is dropped, and so are
                // its descendants, since its key never enters ids.
                if (parentId.empty() || !CanHoldChildren(device, parentId)) break;
                // A data file lies in the store itself; a name that would lead elsewhere is no note of ours.
                if (entry.dataName.find_first_of(L"\\/:") != std::wstring::npos) break;
                std::wstring dataPath;
                if (!entry.dataName.empty()) dataPath = StoreFolder(device) + L"\\" + entry.dataName;
                // An object whose data is gone from the store is gone from the player.
                if (!dataPath.empty() && GetFileAttributesW(dataPath.c_str()) == INVALID_FILE_ATTRIBUTES) break;
                const std::wstring id = AddObject(device, parentId, entry.properties.Get(), entry.container);
                SimObject* made = Object(device, id);
                made->made = true;
                if (!dataPath.empty()) {
                    made->dataPath = dataPath;
                    made->size = entry.size;
                    device.used += entry.size;
                }
                ids[entry.key] = id;
                break;
            }
            case JournalEntry::Kind::Changed:
                if (!object) break;
                // The stored properties carry the writing session's id and parent, so the current
                // ones are written over them.
                entry.properties->SetStringValue(WPD_OBJECT_ID, known->second.c_str());
                entry.properties->SetStringValue(WPD_OBJECT_PARENT_ID, object->parent.c_str());
                object->properties = std::move(entry.properties);
                break;
            case JournalEntry::Kind::Deleted:
                if (object) RemoveTree(device, known->second);
                break;
        }
    }
    // Rewrites the journal as one Made entry per surviving created object. CollectMade lists a
    // parent before its children, so the next replay always meets a parentKey after its own Made
    // entry. Changed and Deleted notes fold away here.
    std::vector<std::wstring> made;
    CollectMade(device, device.storageId, &made);
    std::vector<JournalEntry> entries;
    for (const std::wstring& id : made) entries.push_back(Entry(device, JournalEntry::Kind::Made, id));
    CStoreJournal::Rewrite(journal, entries);
}

// An empty path is the storage itself. Only imported containers match, and the first match found
// is taken.
std::wstring CSimulatedPlayers::ImportedFolder(SimDevice& device, const std::wstring& path) {
    if (path.empty()) return device.storageId;
    for (const auto& object : device.objects) {
        if (!object.second.made && object.second.container && object.second.importedPath == path) return object.first;
    }
    return std::wstring();
}

// Depth-first, with each object before its children; an unknown id adds nothing.
void CSimulatedPlayers::CollectMade(SimDevice& device, const std::wstring& id, std::vector<std::wstring>* made) {
    SimObject* object = Object(device, id);
    if (!object) return;
    if (object->made) made->push_back(id);
    for (const std::wstring& child : object->children) CollectMade(device, child, made);
}

// A Deleted entry carries only the key. A Changed entry adds the object's own values object, with
// a reference of its own. A Made entry also carries the parent, the container flag, the data file
// name and the size.
JournalEntry CSimulatedPlayers::Entry(SimDevice& device, JournalEntry::Kind kind, const std::wstring& id) {
    JournalEntry entry;
    entry.kind = kind;
    entry.key = id;
    SimObject* object = Object(device, id);
    if (!object || kind == JournalEntry::Kind::Deleted) return entry;
    object->properties->AddRef();
    entry.properties.Reset(object->properties.Get());
    if (kind == JournalEntry::Kind::Changed) return entry;
    SimObject* parent = Object(device, object->parent);
    entry.parentMade = parent && parent->made;
    if (entry.parentMade) {
        entry.parentKey = object->parent;
    } else if (parent) {
        entry.parentPath = parent->importedPath;
    }
    entry.container = object->container;
    // Keeps the name after the last backslash: "...\.standin\data7.dat" gives "data7.dat". An
    // empty path gives npos plus one, which is 0, so the name is empty.
    entry.dataName = object->dataPath.substr(object->dataPath.find_last_of(L'\\') + 1);
    entry.size = object->size;
    return entry;
}

// Appends a single entry built from the object's current state.
void CSimulatedPlayers::Note(SimDevice& device, JournalEntry::Kind kind, const std::wstring& id) {
    CStoreJournal::Append(JournalPath(device), Entry(device, kind, id));
}

}  // namespace standin
