#pragma once

#include "library/device/DeviceControllerBase.h"
#include "library/device/LeftoverBook.h"
#include "library/util/ScopedWin.h"
#include "library/util/ScopedCom.h"
#include "platform/wpd/PortableDeviceApi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPlayerWriteLock;
class CWpdContentAccess;

// The controller of a player reached as an MTP device through Windows Portable Devices. Where the
// mass-storage controller works with paths, this one works with object ids: its device folders,
// the out value of FileExists, the argument of DeleteContent and the paths of its tree nodes are
// object ids. One connection to the chosen player stays open between calls.
class CMTPDeviceController : public CDeviceControllerBase {
public:
    CMTPDeviceController();
    ~CMTPDeviceController() override;

    void UninitializeCom() override;
    void SetListener(IDevCtrlListener* listener) override;
    int FindDevice() override;
    std::wstring GetDeviceId() override;
    void ClearDeviceId() override;
    HRESULT WriteContent(std::wstring destination, CTNContent* content) override;
    BOOL DeleteContent(const std::wstring& path) override;
    void ReadCapabilityFile(void* buffer, DWORD* size) override;
    void GetDeviceIcon(std::wstring* localPath) override;
    bool FileExists(std::wstring relativePath, std::wstring* fullPath) override;
    uint64_t GetFreeSpace() override;
    uint64_t GetTotalSpace() override;
    std::wstring GetVolumeLabel() override;
    std::wstring GetRootPath() override;
    void WritePlaylist(CTNContent* playlist) override;
    bool CreateFolder(const std::wstring& relativeFolder) override;
    bool SetKind1Folder(const std::wstring& relativeFolder) override;
    bool SetKind2Folder(const std::wstring& relativeFolder) override;
    bool SetKind3Folder(const std::wstring& relativeFolder) override;
    bool PrepareFolder(const std::wstring& name) override;
    bool CreateHiddenFolder(const std::wstring& relativeFolder) override;
    std::wstring GetMediaRootFolder() override;
    void EnumerateContents(bool includeFeeds) override;
    void BeginEnumeration() override;
    void AbortEnumeration() override;
    void EndEnumeration() override;
    CQBTreeNode* BuildFolderTree(int folderIndex, int* nodeCount, bool notify) override;
    void BeginTreeOperation() override;
    void AbortTreeOperation() override;
    void EndTreeOperation() override;
    void SetTransferring(bool transferring) override;
    bool IsTransferring() override;
    void SetModified() override;
    void ClearPending() override;
    bool CheckFolder1() override;
    bool CheckFolder2() override;
    bool CheckFolder3() override;
    DWORD GetCapabilityFileSize() override;
    void CopyFolderTree() override;
    void ResetCancel() override;
    void Cancel() override;
    void Abort() override;
    bool RebuildMoodCache(CQBTreeNode* musicTree) override;
    HRESULT ToggleRegistration(bool* registeredNow) override;
    void SnapshotDevices() override;
    bool CheckDeviceArrived(std::wstring* label, uint64_t* capacity) override;
    bool CheckDeviceStillPresent() override;

    // The local folder that receives the car-audio copies and the registration marker and keeps,
    // across runs of the program, what a pulled cable left on a player: the per-user data folder
    // of the program, with a trailing backslash.
    void SetLocalDataFolder(const std::wstring& folder);

private:
    // What the open-and-test learns of a player; kept apart from the members so that probing
    // other devices never disturbs a write running on the chosen one.
    struct PlayerProbe {
        std::wstring storageId;
        std::wstring capabilityId;
        std::wstring iconId;
        std::wstring description;
    };
    struct PendingMember {
        std::wstring objectId;
        std::wstring playlistKey;
        int32_t expectedCount;
        int32_t memberIndex;
    };
    // A replacement that did not settle while the write ran (a command failed, or its answer was
    // lost and it may have been done all the same): in the folder, the previous copy of the song
    // (under its own name or, when it was to step aside, maybe under `asideName`) and the new
    // copy (sent under `keeperName`, ours, and maybe already renamed to `songName`). While the new
    // copy holds the song's name the previous copy goes; otherwise the new copy goes and the
    // previous one gets its name back. Each object is told by its persistent id where the player
    // gives one (object ids may change from one connection to the next), else by its object id,
    // and counts only while it still stands in the folder under one of its names with the bytes
    // (and, under the song's name, the date) it had: a reused, renumbered or forged id names
    // nothing of ours.
    struct Leftover {
        std::wstring deviceId;
        std::wstring parentId;
        std::wstring objectId;
        std::wstring name;
        std::wstring keeperId;
        std::wstring songName;
        std::wstring parentPersistentId = std::wstring();
        std::wstring objectPersistentId = std::wstring();
        std::wstring keeperPersistentId = std::wstring();
        std::wstring objectSize = std::wstring();
        std::wstring objectDate = std::wstring();
        std::wstring keeperName = std::wstring();
        std::wstring keeperSize = std::wstring();
        std::wstring asideName = std::wstring();
    };
    enum : size_t { kFolderCount = 6, kLeftoverFields = 13, kOldestLeftoverFields = 5 };
    // How long a new connection waits for another program's write before it settles the leftovers.
    static constexpr DWORD kSettleWaitMs = 3000;

    bool OpenAndTest(IPortableDeviceManager* manager, const std::wstring& id, bool leaveOpen, PlayerProbe* probe,
                     CScopedComPtr<IPortableDevice>* opened);
    std::vector<std::wstring> ListPlayers(IPortableDeviceManager* manager);
    HRESULT CreateManager(CScopedComPtr<IPortableDeviceManager>* manager);
    void OpenChosenDevice(IPortableDeviceManager* manager);
    void ReleaseConnection(bool close);
    CScopedComPtr<IPortableDevice> Connection();
    // An emptied property set for the next upload: making one per file costs Wine about eight trips
    // to its server (the class is looked up in the registry each time), more than the file's own.
    HRESULT UploadProperties(CScopedComPtr<IPortableDeviceValues>* values);
    // The objects the reads, deletes and renames of writes share, for the same reason: each write
    // reads the names of its folder and of the object it may replace, and a replacement renames
    // the new copy and deletes the previous one.
    HRESULT WriteReusables(CScopedComPtr<IPortableDeviceKeyCollection>* readKeys,
                           CScopedComPtr<IPortableDevicePropVariantCollection>* ids,
                           CScopedComPtr<IPortableDeviceValues>* changes);
    // The lock that keeps other programs' writes to the player apart from this one's, made at the
    // first write of a connection.
    std::shared_ptr<CPlayerWriteLock> PlayerWriteLock(const std::wstring& playerId);

    bool ResolvePath(CWpdContentAccess& access, const std::wstring& relativePath, std::wstring* objectId);
    bool SetFolderByName(const std::wstring& relativeFolder, size_t index, bool create, bool* created = nullptr);
    // The folder object a write into `folderPath` (below the storage) goes to, made where missing;
    // `cached` tells whether it came from the folders found by earlier writes.
    HRESULT DestinationFolder(CWpdContentAccess& access, const std::wstring& folderPath, std::wstring* folderId,
                              bool* cached);
    // Whether the object is the folder at that path below the storage, by its names and parents.
    bool IsFolderAt(CWpdContentAccess& access, std::wstring objectId, const std::wstring& folderPath,
                    const std::wstring& storageId);
    void ForgetFolder(const std::wstring& folderId);
    HRESULT Upload(CWpdContentAccess& access, const std::wstring& parentId, const std::wstring& fileName,
                   CTNContent* content);
    // Whether the object (when given) still carries that name in that folder.
    bool IsObjectAt(CWpdContentAccess& access, const std::wstring& objectId, const std::wstring& parentId,
                    const std::wstring& name);
    // Finds the object named `fileName` (unless `replacedId` is given) and, when there is one to
    // replace, a name for the new copy that no object of the folder carries.
    HRESULT ScanDestination(CWpdContentAccess& access, const std::wstring& parentId, const std::wstring& fileName,
                            std::wstring* replacedId, std::wstring* uploadName);
    // Learns the whole new copy's persistent id and the name the previous copy may step aside to,
    // and stores the replacement in the player's list before anything of it is renamed: a program
    // that ends in the middle leaves it to the next connection. A failure when the list could not
    // take it.
    HRESULT NoteReplacement(CWpdContentAccess& access, Leftover* replacement);
    // Gives the whole new copy the song's name and removes the copy it replaces; ends at the first
    // command that fails, whose result it gives, and then `replacement` tells what may have been
    // done.
    HRESULT TakeSongName(CWpdContentAccess& access, Leftover* replacement);
    // Deletes the object and looks whether it went: S_OK only when the player then says the object
    // is not there, whatever it answered to the delete.
    HRESULT DeleteAndLook(CWpdContentAccess& access, const std::wstring& objectId);
    // Reads, while the player surely is there, what tells the folder and the previous copy apart later.
    void DescribePrevious(CWpdContentAccess& access, Leftover* replacement);
    enum class SettleMoment {
        // The write's own replacement, with the object ids it read on this connection.
        kDuringWrite,
        // Before a write, an entry of any connection: the player may have been pulled and put
        // back unseen, so a folder not found may be only out of reach.
        kBeforeWrite,
        // The player was just opened: a folder not found is gone.
        kAtConnection,
    };
    // Settles the replacement on the player as it stands now: true when nothing of it is left to
    // do; `newCopyIsSong` (when given) then tells whether the new copy holds the song's name.
    bool SettleReplacement(CWpdContentAccess& access, const Leftover& replacement, SettleMoment moment,
                           bool* newCopyIsSong = nullptr);
    // S_OK and the name, of `names`, under which the object stands in the folder with the size it
    // must have (exactly under a name not of ours, at most under one of ours); S_FALSE when it
    // stands under none of them or is not there. Under a name not of ours, a date given must
    // match, and with `needsDate` an object whose date is not known counts for none. A failure
    // when the player did not answer for the object: where it stands is not known.
    HRESULT PlaceOf(CWpdContentAccess& access, const std::wstring& objectId, const std::wstring& parentId,
                    const std::vector<std::wstring>& names, uint64_t size, const std::wstring& date, bool needsDate,
                    std::wstring* place);
    // The object's modified date as a field; empty when the player gives none (`answer` as for the
    // reads of CWpdContentAccess).
    std::wstring DateField(CWpdContentAccess& access, const std::wstring& objectId, HRESULT* answer = nullptr);
    void Remember(const Leftover& leftover);
    static CLeftoverBook::Entry AsEntry(const Leftover& leftover);
    static Leftover FromEntry(const std::wstring& deviceId, const CLeftoverBook::Entry& entry);
    // One block of a copy: reads up to `size` bytes (0 at the end) or writes them all.
    using BlockReader = std::function<HRESULT(void* buffer, ULONG size, ULONG* read)>;
    using BlockWriter = std::function<HRESULT(const void* buffer, ULONG size)>;
    // Stops (S_FALSE) when `stopRequested` answers true before a block.
    HRESULT CopyBlocks(const BlockReader& read, const BlockWriter& write, DWORD bufferSize, uint64_t total,
                       bool progress, const std::function<bool()>& stopRequested);
    // With progress (the mood cache) the copy also stops on the cancel event; a copy that does not
    // finish leaves no local file.
    HRESULT CopyObjectToFile(CWpdContentAccess& access, const std::wstring& objectId, const std::wstring& localPath,
                             bool progress);
    // Settles what the player's earlier replacements could not, on a new connection to it and
    // before each write.
    void SettleLeftovers(CWpdContentAccess& access, const std::wstring& deviceId,
                         SettleMoment moment = SettleMoment::kAtConnection);
    void AddPendingMember(const std::wstring& objectId, CTNContent* content);
    void CreatePlaylistIfComplete(CWpdContentAccess& access, const std::wstring& playlistKey,
                                  const std::wstring& playlistName);
    uint64_t MeasureSize(CWpdContentAccess& access, const std::wstring& folderId, bool* stopped);
    uint64_t CountFiles(CWpdContentAccess& access, const std::wstring& folderId, bool* stopped);
    bool FillTree(CWpdContentAccess& access, CQBTreeNode* node, int* count, int depth);
    bool FolderIsEmpty(const std::wstring& folderId);
    // The car-audio folder's object, and its files as (object id, path below the car-audio folder).
    bool FindCarAudioFolder(CWpdContentAccess& access, std::wstring* folderId);
    std::vector<std::pair<std::wstring, std::wstring>> CarAudioFiles(CWpdContentAccess& access,
                                                                     const std::wstring& carAudioId,
                                                                     std::vector<std::wstring>* folderIds);
    bool DeleteCarAudioTree(CWpdContentAccess& access);
    bool CreateCarAudioFolders(CWpdContentAccess& access);
    std::wstring Folder(size_t index);
    bool IsEnumerating();
    bool IsTreeRunning();

    IDevCtrlListener* listener_ = nullptr;
    CScopedComPtr<IPortableDevice> device_;
    std::wstring description_;
    std::wstring deviceId_;
    uint32_t playerCount_ = 0;
    uint64_t totalCapacity_ = 0;
    uint64_t measured_[5] = {};
    std::wstring storageId_;
    std::wstring folderIds_[kFolderCount];
    std::wstring capabilityId_;
    std::wstring iconId_;
    std::vector<PendingMember> pending_;
    // What replacements left on players; lists of earlier versions carry the first five fields.
    CLeftoverBook leftovers_{kLeftoverFields, kOldestLeftoverFields};
    // Folder paths of earlier writes and their object ids, so that a run of writes into one folder
    // does not walk the player's tree for each file. Emptied with the connection; a write begun on
    // an older connection (another generation) adds nothing.
    std::map<std::wstring, std::wstring> folderPathIds_;
    // Released with the connection, so that they never outlive the thread's COM.
    CScopedComPtr<IPortableDeviceValues> uploadProperties_;
    CScopedComPtr<IPortableDeviceKeyCollection> writeReadKeys_;
    CScopedComPtr<IPortableDevicePropVariantCollection> writeIds_;
    CScopedComPtr<IPortableDeviceValues> writeChanges_;
    // Let go of with the connection; a write still running keeps its own reference.
    std::shared_ptr<CPlayerWriteLock> playerWriteLock_;
    uint64_t connectionGeneration_ = 0;
    std::wstring rootPath_;
    std::wstring playlistFolderName_;
    bool modified_ = false;
    bool transferring_ = true;
    CCriticalSection transferringLock_;
    CCriticalSection enumerationLock_;
    bool enumerating_ = false;
    CCriticalSection treeLock_;
    bool treeRunning_ = false;
    CCriticalSection deviceLock_;
    // Guards the connection pointer, the ids and the strings above against the search thread.
    CCriticalSection stateLock_;
    std::wstring mediaRootFolder_;
    CScopedHandle cancelEvent_;
    CCriticalSection writeLock_;
    std::vector<std::wstring> snapshot_;
    // The block buffer of the last copy, kept for the next: a fresh one of the device's block size
    // for every file costs a good share of a small file's copy. A copy running alongside makes its own.
    std::vector<BYTE> spareBuffer_;
    CCriticalSection bufferLock_;
    std::wstring localDataFolder_;
};
