#pragma once

#include <windows.h>
#undef GetFreeSpace

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/capability/DefaultCapabilityXml.h"
#include "library/capability/DevCapability.h"
#include "library/content/RunnableTNContentHandler.h"
#include "library/device/DeviceControllerBase.h"
#include "library/device/MSCDeviceController.h"
#include "library/device/MTPDeviceController.h"
#include "library/util/ScopedWin.h"

class CCarAudioMoodStep;
class CQBTreeNode;

// The last stage of the content chain: writes every content that reaches it to the connected
// player, in the folder the player's capability document gives for its kind, and sorts the
// outcomes into result lists. It also finds the player (MTP first), reads its capability, sets up
// its folders and runs the enumeration, folder-tree, delete and icon work for the windows.
class CTransferManager : public CRunnableTNContentHandler,
                         public CDeviceControllerBase::IDevCtrlListener {
public:
    // Implemented by the coordinator. Keep the operations in this order.
    class IListener {
    public:
        // A content of the run has finished in the transfer stage, counted in the chain's ledger.
        virtual void OnContentProcessed(uint32_t run) = 0;
        // Sizes of device folders 0 to 3, the file count of folder 4, free space, capacity.
        virtual void OnDeviceContents(uint64_t folder0, uint64_t folder1, uint64_t folder2,
                                      uint64_t folder3, uint64_t folder4Files, uint64_t freeBytes,
                                      uint64_t capacity) = 0;
        virtual void OnContentDeleted(int status) = 0;
        // The listener owns the rebuilt tree.
        virtual void OnDeleteFinished(int status, CQBTreeNode* root) = 0;
        // 0 and a tree the listener owns, or -1 and null.
        virtual void OnFolderTree(int status, CQBTreeNode* root) = 0;
        virtual void OnDiskFull() = 0;
        virtual void OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) = 0;
        // listKind: 0 music, 2 movie, 3 podcast; the path is the content's source path.
        virtual void OnContentResult(int listKind, std::wstring sourcePath) = 0;
        // Holds its place in the table; this object never calls it.
        virtual void OnUnusedSlot() {}
        virtual void OnMoodChannelStep(const wchar_t* path) = 0;
        virtual void OnMoodChannelDone(const wchar_t* path) = 0;
        // A car-audio unit was seen while only media players are looked for.
        virtual void OnDeviceWarning() = 0;
        // The setup wizard's refresh has listed the player's songs (on the refresh thread).
        virtual void OnSongCount(int /*count*/) {}
        // A content has left the manager: the outcome of its write to the player, S_OK when it was
        // not to be written.
        virtual void OnContentFinished(HRESULT /*result*/) {}

    protected:
        ~IListener() = default;
    };

    // The car-audio mood bookkeeping: told about every song written to a car-audio unit, on the
    // manager's own thread, with the active controller and the per-user data folder. The manager's
    // own one runs unless another is set; set null, nothing is kept.
    class ISongWrittenHook {
    public:
        virtual void OnCarAudioSongWritten(CTNContent* content, const std::wstring& destination,
                                           CDeviceControllerBase* controller,
                                           const std::wstring& dataFolder) = 0;

    protected:
        ~ISongWrittenHook() = default;
    };

    // The controllers this object talks to instead of its own (tests use simulated ones).
    struct Controllers {
        CDeviceControllerBase* mtp;
        CDeviceControllerBase* massStorage;
        // Reads and clears the mass-storage controller's car-audio warning.
        std::function<bool()> takeCarAudioWarning;
    };

    enum Mode : int32_t { kOrdinaryPlayer = 0, kCarAudioUnit = 1, kNoUsablePlayer = 2 };
    enum ControllerType : int32_t { kNoController = 0, kMtpController = 1, kMscController = 2 };
    enum DeviceState : int {
        kStateNoPlayer = 0,
        kStateFound = 1,
        kStateChanged = 2,
        kStateKeptOthersPresent = 3,
        kStateKept = 4,
    };
    enum FolderSlot : size_t {
        kSoundFolder = 0,
        kImageFolder,
        kVideoFolder,
        kFeedsFolder,
        kFeedSoundFolder,
        kFeedImageFolder,
        kFeedVideoFolder,
        kPlaylistFolder,
        kCarAudioFolder,
        kSpareFolder,
        kFolderSlotCount,
    };
    enum DepthSlot : size_t { kSoundDepth = 0, kImageDepth, kVideoDepth, kFeedsDepth, kFixedDepth,
                              kDepthSlotCount };

    static constexpr HRESULT kDiskFull = static_cast<HRESULT>(0x80070070);

    CTransferManager();
    explicit CTransferManager(const Controllers& controllers);
    ~CTransferManager() override;

    void SetListener(IListener* listener) { listener_ = listener; }
    void SetSongWrittenHook(ISongWrittenHook* hook) { songWrittenHook_ = hook; }
    // The user-interface mode; any value but 0 lets car-audio units be recognised.
    void SetCarAudioAllowed(int32_t allowed) { carAudioAllowed_ = allowed; }
    // The per-user data folder (with a trailing backslash) for the mood export, the car-audio
    // work files, the device icon, the refresh's cache folder and the players' lists of what a
    // pulled cable left; the program's own one unless set.
    void SetDataFolder(const std::wstring& folder) {
        dataFolder_ = folder;
        if (folder.empty()) return;
        ownMtp_.SetLocalDataFolder(folder);
        ownMassStorage_.SetLocalDataFolder(folder);
    }
    // The pause between polls of the capability file (200 ms) and the longest wait for a running
    // enumeration to stop (300 ms).
    void SetWaits(DWORD capabilityPollMs, DWORD stepWaitMs);

    HRESULT Stop() override;
    void Reset() override;
    void AddContent(CTNContent* content) override;

    void CancelTransfer();
    // From the program's exit on: no write starts any more, whatever reaches this stage. Takes no
    // lock, so the exit never waits for one that a write or a device check holds.
    void CloseWrites();

    std::vector<std::wstring> GetFailedList();
    void ClearFailedList();
    std::vector<std::wstring> GetUnsupportedList();
    void ClearUnsupportedList();
    std::vector<std::wstring> GetUnlistedKind1List();
    void ClearUnlistedKind1List();
    std::vector<std::wstring> GetUnlistedKind4List();
    void ClearUnlistedKind4List();

    std::wstring BuildDestinationPath(const CTNContent* content) const;
    // found receives the controller's own name for the file (an object id on MTP players).
    bool ExistsOnDevice(const CTNContent* content, std::wstring* found = nullptr);

    // While a write that a cancel left behind has not returned, the last free space asked.
    uint64_t GetFreeSpace();
    // The free space as last asked, without asking the player: for the window's thread. The
    // handler's thread asks again as each content leaves it.
    uint64_t KnownFreeSpace() const { return lastFreeSpace_; }
    uint64_t GetTotalSpace();
    // True while a write that a cancel or an exit left behind is still in the player's call: the
    // object must then outlive the call (it only touches this object and its content on return).
    bool IsWriteLeftBehind();
    std::wstring GetVolumeInfo();
    std::wstring GetMusicFolder() const { return folders_[kSoundFolder]; }
    std::wstring GetVideoFolder() const { return folders_[kVideoFolder]; }
    std::wstring GetFolder(FolderSlot slot) const { return folders_[slot]; }
    int32_t GetDepthLimit(DepthSlot slot) const { return depthLimits_[slot]; }
    int32_t GetMode() const { return mode_; }
    int32_t GetActiveControllerType() const { return activeType_; }
    bool IsDiskFull() const { return diskFull_; }
    // The run whose write met the full player.
    uint32_t DiskFullRun() const { return diskFullRun_; }
    bool IsTooDeep() const { return tooDeep_; }
    bool IsDeleting() const { return deleting_ != 0; }

    bool HasFeedPlayback(bool* hasFeeds);
    // Capability queries, each under the device lock; false without a capability document.
    bool HasCapability();
    bool IsCapabilityExtensionPlayable(const std::wstring& extension, int type, int filter);
    bool GetCapabilityBool(int property, bool defaultValue);
    bool FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                const std::wstring& extension, int type, int index, int filter);
    bool FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                   const std::wstring& extension, int type, int filter);
    // Manual reset; set while the device thread is idle.
    HANDLE StepEvent() const { return stepEvent_; }
    void ClearDiskFull() { diskFull_ = false; }
    // The active controller's three folder flags; all false without one.
    void GetFolderStates(bool* musicEmpty, bool* movieEmpty, bool* podcastEmpty);
    bool GetCapabilityExtensions(std::vector<std::wstring>& extensions, int type, int feedFilter);
    bool GetCapabilityFolder(std::wstring* folder, int folderType);
    bool GetCapabilityDepth(int* depth, int folderType);

    // The setup wizard's device work (user-interface thread unless said). A player that arrived
    // after the controllers' snapshot becomes the active one; false when none did or it cannot be
    // used (no capability document with audio formats, even the built-in one).
    bool CheckConnectedDevice(std::wstring* modelName, uint64_t* capacity, bool* registered, bool* ownBrand);
    // Registers an unregistered player, deregisters a registered one; E_POINTER without a player.
    HRESULT ToggleDeviceRegistration();
    // The refresh: the refresh thread lists the music folder and reports OnSongCount; the write
    // thread then copies every song into the cache folder, reporting each through the listener.
    // False when it could not start (an earlier refresh's thread is still in a stalled call).
    bool StartRefreshThread();
    // False without a listed song tree or while a write thread runs.
    bool StartWriteThread();
    static unsigned __stdcall RefreshThreadProc(void* transferManager);
    static unsigned __stdcall WriteThreadProc(void* transferManager);
    // Ends the refresh under way (a stop, the window's end): whatever its threads get back from
    // the player afterwards (a listed tree, a song's working copy) is dropped unreported, and no
    // write thread starts for it.
    void EndRefresh();
    // Joins both refresh threads (each for at most the stop time-out, answering sent messages)
    // and drops a song tree that no write thread took; false when a thread has not ended yet. Such
    // a thread, still in a call the player holds, is given up: the refresh ends, and the thread
    // joins the record of work left behind (CLeftBehindWork) until it returns.
    bool WaitRefreshThreads();
    // Deletes the refresh's working copies and the cache folder on the PC.
    void DeleteCacheFiles();
    // The active controller's cached songs: (path on the player, working copy on the PC) pairs.
    void CopyDeviceList(std::vector<std::pair<std::wstring, std::wstring>>* list);
    // The cache folder of the refresh's working copies (with a trailing backslash).
    std::wstring CacheFolder() const;
    // The resource id of the built-in capability document in this program.
    void SetBuiltInCapabilityResource(int resourceId) { builtInCapabilityId_ = resourceId; }
    CDeviceControllerBase* MtpController() const { return mtp_; }
    CDeviceControllerBase* MassStorageController() const { return massStorage_; }
    // Null while no controller is active.
    CDeviceControllerBase* ActiveController() const {
        return activeType_ != kNoController ? active_ : nullptr;
    }
    void ClearActiveController() { activeType_ = kNoController; }
    // Runs fn with the parsed capability under the device lock; false without one.
    template <typename Fn>
    bool WithCapability(Fn fn) const {
        CScopedLock lock(deviceLock_);
        if (capability_ == nullptr) return false;
        fn(*capability_);
        return true;
    }

    // Device connection.
    void StartDeviceThread();
    // Ends the device work and forgets the current player: the program's exit.
    void ShutdownDevices();
    // Ends the device work but leaves the current player named, for a program that may still run
    // beside this one with the same player. The controllers' COM is undone only on the thread that
    // started them.
    void EndDeviceWork();
    int SelectController();
    int CheckDevice(bool* hasCapabilityFile);
    void RequestEnumeration();
    void AbortEnumeration();
    // The tree's root carries the player selection it is listed under (CQBTreeNode::GetListing).
    void StartFolderTreeThread(int folderIndex);
    void StopFolderTreeThread();
    // Deletes the selection, chosen from a tree listed under `listing`, on a thread. False, and
    // nothing is deleted, when a device check has chosen a player afresh or found none since that
    // listing: two players of one model number their objects alike. The thread looks again before
    // each file, under the check lock.
    bool StartDeleteThread(const std::vector<CQBTreeNode*>& selection, uint32_t listing);
    void StopDeleteThread();
    // The player selection a tree listed now is listed under.
    uint32_t PlayerSelection() const { return playerChanges_; }
    // A new buffer the caller frees with delete[], or null.
    uint8_t* LoadDeviceIcon(unsigned* imageSize);
    std::wstring GetDeviceIconPath() const { return deviceIconPath_; }
    // Deletes the icon file fetched from the last player.
    void DeleteCachedDeviceIcon();

    // IDevCtrlListener
    void OnContentsEnumerated(uint64_t folder0, uint64_t folder1, uint64_t folder2,
                              uint64_t folder3, uint64_t folder4Files, uint64_t freeBytes,
                              uint64_t capacity) override;
    void OnFolderTree(CQBTreeNode* root) override;
    void OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) override;
    void OnMoodChannelStep(const wchar_t* localDestination) override;
    void OnMoodChannelDone(const wchar_t* localDestination) override;

protected:
    void ProcessContent(CTNContent* content) override;
    void OnThreadStart() override;
    void OnThreadEnd() override;

private:
    static unsigned __stdcall DeviceThreadEntry(void* self);
    static unsigned __stdcall TreeThreadEntry(void* self);
    static unsigned __stdcall DeleteThreadEntry(void* self);

    void InitializeMembers();
    // What one write reads of the player in use, taken as the write starts: a device check that
    // changes the player meanwhile changes none of it.
    struct WriteTarget {
        CDeviceControllerBase* controller = nullptr;
        std::wstring destination;
        std::wstring companionDestination;
        int32_t mode = kNoUsablePlayer;
        // The values of the two counters below when the write started.
        uint32_t cutOffCount = 0;
        uint32_t pauseCount = 0;
    };

    // Ends accepting and drops the queue; the write in work, when it returns, counts as not sent.
    // Called under the player lock.
    void CutOffRun();
    // Ends accepting and clears both controllers' transferring flags: the write in work stops at
    // its next step and no later one starts.
    void StopWrites();
    // Lets the controllers write again, unless the exit has closed the writes.
    void OpenWrites();
    // Takes the target of the next write under the player lock; false when the handler no longer
    // accepts, writes are closed or the content's run has ended (the content is then not written).
    bool BeginWrite(const CTNContent* content, WriteTarget* target);
    // Ends the write under the player lock: a write that a cancel, an exit or a change of player cut
    // off comes back as stopped, whatever the player answered. Sets retry when a device check that
    // kept the player paused the write and it is to be written again.
    HRESULT EndWrite(const WriteTarget& target, HRESULT hr, bool* retry);
    // Writes one content (and a video's companion) to the target's player; the write's result.
    HRESULT WriteToPlayer(CTNContent* content, const WriteTarget& target);
    void RunDeviceThread();
    void RunTreeThread();
    void RunDeleteThread();
    // The delete thread's work inside its apartment.
    void RunDeletes();

    void NotifyContentResult(const CTNContent* content);
    void MeasureDepth(const CTNContent* content, const std::wstring& destination);
    void MakeActive(int32_t type);
    void ClearActive();
    // Mode 2, the controller's and the stored device identifier forgotten.
    void DropPlayer();
    void DeleteCapability();
    bool ParseCapability(const char* bytes, DWORD size);
    bool ReadPlayerCapability(bool hasCapabilityFile);
    bool LoadBuiltInCapability();
    bool CapabilityListsAudio();
    void ConfigureFolders();
    void CleanCarAudioWorkFiles();
    void WaitForStep();
    void StopDeviceThread();
    void StopTreeOrDeleteThread();
    // The active controller's tree operations, each known by the number Begin gives: a thread
    // ends only its own, so that a delete thread left behind that ends its tree leaves a later
    // dialog's tree running. The controller's flag stays set while any is live; Abort ends all.
    LONG BeginTreeOperation();
    void EndTreeOperation(LONG operation);
    void AbortTreeOperations();
    // Waits for the thread at most the stop time-out; a thread still running is left behind. True
    // when it has ended.
    bool WaitOrLeaveBehind(HANDLE thread, DWORD threadId);
    HANDLE StartThread(unsigned(__stdcall* entry)(void*), DWORD* id = nullptr);
    bool IsRefreshEnded();
    // Joins both refresh threads, each for at most timeoutMs; see WaitRefreshThreads.
    bool JoinRefreshThreads(DWORD timeoutMs);
    // True once the thread has ended; one still running joins the record once (leftBehind).
    bool JoinRefreshThread(HANDLE* thread, bool* leftBehind, DWORD timeoutMs);
    // Whether the calling thread is a thread that a stop gave up waiting for.
    bool IsThisThreadLeftBehind();
    // Whether a thread left behind is still running, after waiting up to waitMs for each; closes
    // the ones that have ended.
    bool AnyThreadLeftBehind(DWORD waitMs);
    std::wstring DataFolder() const;

    // The selection of a delete run: the paths it deletes (the dialog owns the nodes).
    std::vector<std::wstring> selectionPaths_;
    mutable CCriticalSection deviceLock_;
    CCriticalSection resultLock_;
    // Guards the player selection (active controller, folder strings, mode) while a device check
    // rewrites it against the start and end of each write.
    CCriticalSection playerLock_;
    // Held through a whole device check, calls into the players included; taken before playerLock_.
    CCriticalSection checkLock_;
    bool writeInProgress_ = false;
    // Set by the exit without a lock; BeginWrite looks at it once it holds its locks.
    std::atomic<bool> writesClosed_{false};
    // Raised by every cancel, exit and change of player: a write that sees it change was cut off.
    uint32_t cutOffCount_ = 0;
    // Raised by every device check that paused a write in progress.
    uint32_t pauseCount_ = 0;
    // The transferring flags stay cleared until a write left behind by a cancel has returned, so
    // that it stops at its next block and never finishes for the next run.
    bool resumeWritesAfterWrite_ = false;
    // The cut-off count the write in progress started with, and the player's free space as last
    // asked: while a write that was cut off has not returned, its stalled player is not asked.
    uint32_t writeCutOffCount_ = 0;
    std::atomic<uint64_t> lastFreeSpace_{0};
    DWORD handlerThreadId_ = 0;
    CMTPDeviceController ownMtp_;
    CMSCDeviceController ownMassStorage_;
    CDeviceControllerBase* mtp_ = nullptr;
    CDeviceControllerBase* massStorage_ = nullptr;
    // Each controller's COM set up on StartDeviceThread's thread and not yet undone.
    bool mtpComSetUp_ = false;
    bool massStorageComSetUp_ = false;
    DWORD comThreadId_ = 0;
    std::function<bool()> takeCarAudioWarning_;
    CDeviceControllerBase* active_ = nullptr;
    CTNDevCapability* capability_ = nullptr;
    IListener* listener_ = nullptr;
    std::unique_ptr<CCarAudioMoodStep> carAudioStep_;
    ISongWrittenHook* songWrittenHook_ = nullptr;
    HANDLE deviceThread_ = nullptr;
    HANDLE treeOrDeleteThread_ = nullptr;
    DWORD treeOrDeleteThreadId_ = 0;
    // Raised as each tree or delete thread starts: a delete thread left behind that sees it moved
    // on hands over no tree, as a later dialog asked for its own.
    volatile LONG treeOrDeleteRuns_ = 0;
    CCriticalSection treeOperationLock_;
    std::vector<LONG> treeOperations_;
    LONG lastTreeOperation_ = 0;
    // The operation StartFolderTreeThread began for its tree thread.
    volatile LONG treeThreadOperation_ = 0;
    struct LeftBehindThread {
        HANDLE handle;
        DWORD id;
    };
    CCriticalSection leftBehindLock_;
    std::vector<LeftBehindThread> leftBehindThreads_;
    // The last tree handed to the listener; any other tree the tree thread gets back is its own.
    CQBTreeNode* volatile reportedTree_ = nullptr;
    HANDLE stepEvent_ = nullptr;
    HANDLE deviceThreadReady_ = nullptr;
    DWORD deviceThreadId_ = 0;
    int treeFolderIndex_ = 0;
    int32_t carAudioAllowed_ = 0;
    std::wstring folders_[kFolderSlotCount];
    std::vector<std::wstring> failedList_;
    std::vector<std::wstring> unsupportedList_;
    std::vector<std::wstring> unlistedKind1List_;
    std::vector<std::wstring> unlistedKind4List_;
    int32_t depthLimits_[kDepthSlotCount] = {2, 2, 2, 2, 2};
    bool tooDeep_ = false;
    volatile LONG deleting_ = 0;
    // Raised by every device check that selects a player afresh or finds none. A delete goes on
    // only while it stays as the delete's listing found it: the same path on the next player is
    // another song.
    std::atomic<uint32_t> playerChanges_{0};
    uint32_t deleteForPlayer_ = 0;
    // The player selection StartFolderTreeThread found as it began, for its tree's root.
    uint32_t treeListing_ = 0;
    std::atomic<bool> diskFull_{false};
    std::atomic<uint32_t> diskFullRun_{0};
    int32_t mode_ = kNoUsablePlayer;
    int32_t activeType_ = kNoController;
    std::wstring deviceIconPath_;
    std::wstring dataFolder_;
    int builtInCapabilityId_ = kDefaultCapabilityResourceId;
    HANDLE refreshThread_ = nullptr;
    HANDLE writeThread_ = nullptr;
    // Each refresh thread a join gave up on is in the record of work left behind once.
    bool refreshThreadLeftBehind_ = false;
    bool writeThreadLeftBehind_ = false;
    // Guards the refresh's end against its threads' hand-overs and reports (never held in a
    // player's call).
    CCriticalSection refreshLock_;
    // From the refresh's end until the next refresh starts; no refresh thread of an earlier one
    // runs by then (a start waits for them).
    bool refreshEnded_ = false;
    // The write thread's id while it runs: its copies' progress is the refresh's.
    DWORD writeThreadId_ = 0;
    // Listed by the refresh thread, taken and deleted by the write thread.
    CQBTreeNode* volatile songTree_ = nullptr;
    DWORD capabilityPollMs_ = 200;
    DWORD stepWaitMs_ = 300;
};
