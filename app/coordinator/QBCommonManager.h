#pragma once
// The one object that joins the program's parts: owns every stage of the content chain, links,
// starts and stops them, and turns their reports into window updates and automation events.

#include <windows.h>
#undef GetFreeSpace
#include <oleauto.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/coordinator/AutomationEvents.h"
#include "app/coordinator/COMManagerListener.h"
#include "app/coordinator/CoordinatorDialogs.h"
#include "app/coordinator/MainFrameListener.h"
#include "app/coordinator/MainFrameView.h"
#include "app/coordinator/ProgramLauncher.h"
#include "app/coordinator/QBRun.h"
#include "app/coordinator/SyncFileLists.h"
#include "library/analysis/AnalysisManagerGroup.h"
#include "library/analysis/VexalChecker.h"
#include "library/cdlookup/CDDBManagerGroup.h"
#include "library/content/ThreadBase.h"
#include "library/contents/ContentsManager.h"
#include "library/contents/QBCommonManagerBase.h"
#include "library/datainsert/DataInsertManager.h"
#include "library/media/convert/MovieConvertManager.h"
#include "library/transfer/TransferManager.h"
#include "library/util/CoalescedWorker.h"
#include "library/util/ScopedWin.h"

class CQBCommonManager : public CThreadBase,
                         public CQBCommonManagerBase,
                         public CContentsManager::IListener,
                         public CMovieConvertManager::IListener,
                         public CAnalysisManager::IListener,
                         public CTransferManager::IListener,
                         public IMainFrameListener,
                         public ICOMManagerListener,
                         public CCDDBManager::IListener {
public:
    // Where the stages reach outside components; empty fields mean the program's own.
    struct Options {
        const CTransferManager::Controllers* controllers = nullptr;
        std::unique_ptr<IQBCONVMovie> converter;
        CCDDBManager::CFolders lookupFolders;
        std::wstring dataFolder;
        // How a message reaches the window's thread from another.
        BOOL(WINAPI* postMessage)(HWND, UINT, WPARAM, LPARAM) = &::PostMessageW;
    };
    // Kinds of the kind flags.
    enum Kind : int { kKindAudio = 0, kKindImage = 1, kKindVideo = 2, kKindFeeds = 3, kKindMtp = 4, kKindCount = 5 };
    // The file-type masks the contents manager classifies by (32 bits each).
    struct FileTypeMasks {
        uint32_t audio = 0;
        uint32_t video = 0;
        uint32_t feedAudio = 0;
        uint32_t feedVideo = 0;
    };
    struct WmvFormat {
        uint32_t width = 320;
        uint32_t height = 240;
        uint32_t videoBitRate = 0;
        uint32_t audioBitRate = 0;
    };

    CQBCommonManager();
    explicit CQBCommonManager(Options options);
    ~CQBCommonManager() override;

    // Set before Initialize; none is owned. Without a window, events or dialogs the steps that
    // need them are skipped.
    void SetMainFrame(IMainFrameView* frame) { frame_ = frame; }
    void SetAutomationEvents(IAutomationEvents* events) { events_ = events; }
    void SetDialogs(ICoordinatorDialogs* dialogs) { dialogs_ = dialogs; }
    void SetLauncher(IProgramLauncher* launcher) { launcher_ = launcher ? launcher : &shellLauncher_; }
    // The per-device list files; lists kept in memory unless set.
    void SetSyncFileLists(ISyncFileLists* lists) { syncLists_ = lists ? lists : &memorySyncLists_; }
    // The folders the user chose to sync; without them a sync run scans nothing.
    void SetSyncFolderSource(ISyncFolderSource* folders) { contents_.SetSyncFolderSource(folders); }
    // The language module; message boxes and report headings need it.
    void SetResourceModule(HMODULE module) { resourceModule_ = module; }
    void SetStartedByAutomation(bool byAutomation) { startedByAutomation_ = byAutomation; }
    // The program's version text, passed to the update checker.
    void SetFileVersion(const std::wstring& version) { fileVersion_ = version; }
    // Today's local time for the update check; the system clock unless set.
    void SetClock(SYSTEMTIME (*localNow)()) { localNow_ = localNow; }

    HRESULT Initialize();
    // Safe to call more than once.
    void Shutdown();
    // The exit has begun: no write to the player starts any more, and the one in work stops at its
    // next block. Takes no lock a player's call may hold; Shutdown does it first as well.
    void CloseWrites() { transfer_.CloseWrites(); }
    // After Shutdown, while work a stop left behind has not returned (CLeftBehindWork), this object
    // must not be deleted, only left to the process's end.
    // Which stage did what, for tests of the start and stop order.
    const std::vector<std::wstring>& LifecycleLog() const { return lifecycleLog_; }

    // Runs. The window's thread alone opens and ends them (without a window, the caller's thread);
    // other threads ask it by IMainFrameView::kRunMessage, which it answers with OnRunMessage.
    bool CancelRun(bool endReport);
    // How long a Cancel waits for the stages to stop before it leaves the rest to its helper.
    void SetCancelWait(DWORD waitMs) { run_.SetStopWait(waitMs); }
    void OnRunMessage();
    bool OnRunFinished();
    int WriteRunReport();
    std::wstring GetRunReport();
    void ShowLogDialog();
    // Device checks. A check runs on a thread of the coordinator's, since a player may hold every
    // call for as long as it holds a write; checks asked for while one runs make one more after
    // it. What follows on the window is done on the window's thread: the check posts
    // IMainFrameView::kDeviceCheckedMessage to it, which answers with OnDeviceChecked (without a
    // window, the check's thread does it). playerMayHaveChanged: the player in use is read again
    // (after a resume from standby). The number of this request; 0 after Shutdown.
    uint32_t OnDeviceStateChanged(bool playerMayHaveChanged = false);
    void OnDeviceChecked();
    // The number of the latest request whose check has been applied.
    uint32_t DeviceChecksApplied() const { return deviceChecksApplied_; }
    int GetLastDeviceState() const { return lastDeviceState_; }
    void BuildFileTypeTable();
    FileTypeMasks GetFileTypeMasks() const { return masks_; }
    void BuildDeviceDescription(int state, int32_t extra);
    void ApplyAnalysisMode();
    // The analysis flag the last ApplyAnalysisMode gave the stages.
    bool AnalysisModeOn() const { return analysisOn_; }
    bool IsRavelinSupported();
    WmvFormat GetWmvVideoFormat();
    // Other programs.
    void CheckAutoUpdate();
    void LaunchUpdateChecker(bool automatic);
    bool LaunchSetup();
    static HRESULT LoadDefaultCapabilityXml(BYTE* buffer, DWORD* size);
    // Dialogs.
    void OpenSettingsSheet(bool forAutomation);
    // Does nothing while a delete dialog is shown already.
    void OpenDeleteDialogNow(int32_t kind);
    void OpenSyncSelectDialog(int32_t kind);

    // Sync file lists of kinds 0 music, 2 movie, 3 podcast, each touched under the coordinator lock.
    void AppendSyncFile(int32_t kind, const std::wstring& path);
    void ClearSyncFileList(int32_t kind);

    // The stages, for the windows and tests.
    CContentsManager& ContentsStage() { return contents_; }
    CTransferManager& TransferStage() { return transfer_; }
    CMovieConvertManager& MovieConvertStage() { return movieConvert_; }
    CDataInsertManager& DataInsertStage() { return dataInsert_; }
    CAnalysisManagerGroup& AnalysisStage() { return analysisGroup_; }
    CCDDBManagerGroup& LookupStage() { return lookupGroup_; }
    // The run's number and counts, which every stage counts in.
    CRunLedger& RunLedger() { return run_.Ledger(); }
    CVexalChecker& CheckerStage() { return checker_; }

    // CQBCommonManagerBase
    void NotifyItemDone(uint32_t run) override;
    void CheckTransferFinished(uint32_t run) override;
    void OnAnalysisNotice(CTNContent* content) override;
    void GetSyncFileList(int kind, std::vector<std::wstring>* list) override;
    void SetFrameBusy(int32_t busy) override;
    bool DeviceRequest(CTNContent* content, std::wstring* existingPath) override;
    bool IsBusy() override;
    bool GetSyncSwitch(int kind) override;
    bool FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                const std::wstring& extension, int type, int index, int filter) override;
    bool FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                   const std::wstring& extension, int type, int filter) override;
    int32_t GetFrameLayout(const std::wstring& path, int32_t* width, int32_t* height) override;

    // CContentsManager::IListener
    void OnContentsProgress() override;
    void OnPodcastCaution() override;
    void OnSyncFileAdded(int32_t listKind, std::wstring path) override;
    int32_t OnMovieCaution() override;

    // CMovieConvertManager::IListener
    void OnConvertStart(std::wstring fileName) override;
    void OnConvertProgress(std::wstring fileName, int32_t percent) override;
    void OnConvertEnd(std::wstring fileName) override;

    // CAnalysisManager::IListener
    void OnAnalysisProgress(int state, int reserved1, int reserved2, bool failed) override;

    // CTransferManager::IListener
    void OnContentProcessed(uint32_t run) override;
    void OnDeviceContents(uint64_t folder0, uint64_t folder1, uint64_t folder2, uint64_t folder3,
                          uint64_t folder4Files, uint64_t freeBytes, uint64_t capacity) override;
    void OnContentDeleted(int status) override;
    void OnDeleteFinished(int status, CQBTreeNode* root) override;
    void OnFolderTree(int status, CQBTreeNode* root) override;
    void OnDiskFull() override;
    void OnWriteProgress(uint32_t bytesWritten, uint32_t bytesTotal) override;
    void OnContentResult(int listKind, std::wstring sourcePath) override;
    void OnMoodChannelStep(const wchar_t* path) override;
    void OnMoodChannelDone(const wchar_t* path) override;
    void OnDeviceWarning() override;

    // IMainFrameListener
    void OnDrop(IDataObject* data) override;
    void OnCancel(int32_t endReport) override;
    void OnSettingsChanged() override;
    void OnRefreshDevice() override;
    void OnStartSync() override;

    // ICOMManagerListener
    void OnInvoke(int32_t* result) override;
    void GetHelpFile(BSTR* path) override;
    void GetSyncSwitches(BSTR* switches) override;
    void GetMyComputerPath(BSTR* path) override;
    void Transfer(BSTR value, int32_t fileType, int32_t basePathLength, int32_t* result) override;
    void CancelTransfer(int32_t* result) override;
    void UpdateSetting(BSTR flags) override;
    void UpdateAnalysisMode(int32_t mode) override;
    void OpenDeleteDialog(int32_t mediaId) override;
    void FireSpace() override;
    void UpdateSetting2(int32_t analysisMode, BSTR syncFolders, int32_t autoSync) override;
    void OpenLogFile() override;
    void OpenSyncDialog(int32_t mediaId) override;
    void StartSync() override;
    void OpenSettingDialog() override;

    // CCDDBManager::IListener
    void OnLookupProgress(int32_t state, bool found, int32_t reserved) override;

protected:
    void OnMessage(CThreadMessage*) override {}

private:
    enum RunOpening { kOpenDrop, kOpenTransfer, kOpenSync };
    struct RunRequest {
        IDataObject* data = nullptr;
        std::wstring value;
        int32_t fileType = 0;
        int32_t basePathLength = 0;
    };

    static bool IsCoverArtWanted();
    static unsigned __stdcall SettingsThreadEntry(void* self);
    static unsigned __stdcall LogThreadEntry(void* self);
    static unsigned __stdcall DeleteThreadEntry(void* self);
    static unsigned __stdcall SyncThreadEntry(void* self);

    void PostEvent(IAutomationEvents::Kind kind);
    void PostText(IAutomationEvents::Kind kind, const std::wstring& text);
    void PostInt(IAutomationEvents::Kind kind, int32_t value);
    LRESULT SendToFrame(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowWarning(UINT stringId);
    int32_t FreeSpaceKib();
    // The free space while a file is written, asked of the player as each file starts.
    int32_t FreeSpaceKibDuringWrite(uint32_t written);
    void ResetStageCounters();
    // True on the window's thread, and on any thread without a window.
    bool OnWindowThread() const;
    // What another thread asks of the run (CQBRun::Ask): done at once on the window's thread,
    // otherwise taken there by message. Dropped once the exit has begun.
    void AskWindow(CQBRun::AskKind kind, uint32_t run);
    // An ask for a run that has ended, or made when no run is open, is dropped.
    void DoAsk(const CQBRun::RunAsk& ask);
    // The one place that decides a run is over: nothing opened for it is still in work and
    // everything it announced has finished. Then the window goes idle and automation hears the
    // run's one end; otherwise the window shows how far the run is.
    void CheckEndOfTransfer();
    // The player is full: the run ends, and the user is told.
    void EndRunForDiskFull();
    // The window back to idle at a run's end, offering the run's report when one was composed.
    void ShowRunEnded(bool reported);
    void OpenRun(RunOpening opening, const RunRequest& request);
    // Empties every queue and ends every stage's item in work, for every Cancel that comes while
    // it runs.
    void StopStages();
    // CancelRun without the end automation hears of.
    bool StopRun(bool endReport);
    void ClearResultLists();
    void SetMovieOutputSize();
    // The contents stage's convert-movies flag from "MovieConvert", and the conversion's size.
    void ApplyMovieConvertSetting();
    void RaiseUIMode(bool carAudio, bool withWindow);
    // What a device check found, read on the check's thread for the window's.
    struct DeviceCheck {
        uint32_t answered = 0;
        bool forWindow = false;
        bool forInvoke = false;
        int state = 0;
        bool carAudio = false;
        // The run had work as the check began, and the check stopped the transfer stage's writes
        // (a player changed or gone): the run then ends on the window.
        bool runWasOn = false;
        bool writesStopped = false;
        // The player the work was for changed or went: its work ends, and so does the run.
        bool playerLeft = false;
        // The check before this one found a player.
        bool playerWasThere = false;
        // A player in use: what the window shows of it and what the check found of its folders.
        std::vector<uint8_t> icon;
        IMainFrameView::DeviceView view;
        bool musicEmpty = false;
        bool movieEmpty = false;
        bool podcastEmpty = false;
        int32_t freeKiB = 0;
    };
    enum DeviceCheckWish : uint32_t { kCheckForWindow = 1, kCheckForInvoke = 2, kCheckRereadPlayer = 4 };
    // On the check's thread: the check, the stops a change of player calls for and the player's
    // facts; then the result is handed to the window.
    void RunDeviceCheck(uint32_t answered, uint32_t wishes);
    void ReadPlayerFacts(DeviceCheck* check);
    // On the window's thread: what follows for the run, on the window and for automation.
    void ApplyDeviceCheck(const DeviceCheck& check);
    // The run of a player that changed or went ends; what it left unwritten is told in its report.
    void EndRunForPlayer(const DeviceCheck& check);
    void ShowCheckedDevice(const DeviceCheck& check);
    void DescribeCheckedDevice(const DeviceCheck& check);
    void DescribeDevice(int state, int32_t extra, const std::wstring& volumeName, int32_t freeKiB);
    // Asks the delete and sync dialogs to close; with waitForThreads waits for their threads too,
    // within one bound.
    void CloseOpenDialogs(bool waitForThreads);
    void WaitDialogThreads();
    // True once the dialog's previous thread has ended (its handle then closed); under lock_.
    bool PreviousDialogThreadEnded(HANDLE* handle);
    // Starts a dialog's thread, the previous one having ended; `open` stays set until the dialog
    // has closed.
    void StartDialogThread(HANDLE* handle, std::atomic<bool>* open, unsigned(__stdcall* entry)(void*),
                           unsigned* threadId = nullptr);
    std::wstring SyncPresetText();

    // Before the stages, which count in its ledger.
    CQBRun run_;
    CAnalysisManagerGroup analysisGroup_;
    CDataInsertManager dataInsert_;
    CTransferManager transfer_;
    CCDDBManagerGroup lookupGroup_;
    CVexalChecker checker_;
    CMovieConvertManager movieConvert_;
    // Destroyed first: its workers ask the transfer stage's controllers about the player.
    CContentsManager contents_;
    IMainFrameView* frame_ = nullptr;
    HMODULE resourceModule_ = nullptr;
    bool kinds_[kKindCount] = {};
    LONG invokeCount_ = 0;
    // The kinds the automation dialogs open with, each written and read under lock_.
    int32_t deleteDialogKind_ = 0;
    int32_t syncDialogKind_ = 0;
    HANDLE deleteDialogThread_ = nullptr;
    HANDLE settingsThread_ = nullptr;
    unsigned settingsThreadId_ = 0;
    HANDLE logThread_ = nullptr;
    unsigned logThreadId_ = 0;
    HWND volatile deleteDialog_ = nullptr;
    HWND volatile syncDialog_ = nullptr;
    std::wstring runReport_;
    std::wstring deviceText_;
    std::wstring syncPresetText_;
    CCriticalSection lock_;
    bool lookupTimerStarted_ = false;
    // The window and its thread, taken at the start; other threads reach the window only by
    // message to it.
    HWND window_ = nullptr;
    DWORD windowThreadId_ = 0;
    BOOL(WINAPI* postMessage_)(HWND, UINT, WPARAM, LPARAM) = &::PostMessageW;
    // Set first thing in Shutdown: asks that come later are dropped.
    std::atomic<bool> closing_{false};
    // The lines the run's report says of songs that a player's change or loss left unwritten; the
    // window's thread alone sets them, and OnRunFinished takes them.
    std::vector<std::wstring> unwrittenNote_;

    IAutomationEvents* events_ = nullptr;
    ICoordinatorDialogs* dialogs_ = nullptr;
    CShellProgramLauncher shellLauncher_;
    IProgramLauncher* launcher_ = &shellLauncher_;
    bool startedByAutomation_ = false;
    std::wstring fileVersion_;
    SYSTEMTIME (*localNow_)() = nullptr;
    int lastDeviceState_ = 0;
    // Whether the last check found a player; the check's thread alone reads and writes it.
    bool lastCheckFoundPlayer_ = false;
    FileTypeMasks masks_;
    CMemorySyncFileLists memorySyncLists_;
    ISyncFileLists* syncLists_ = &memorySyncLists_;
    CCriticalSection reportLock_;
    std::vector<std::wstring> lifecycleLog_;
    bool initialized_ = false;
    bool analysisOn_ = false;
    HANDLE syncThread_ = nullptr;
    // Each dialog opens once at a time: a second open while it is up is ignored.
    std::atomic<bool> deleteDialogOpen_{false};
    // A delete dialog is shown, from the main window or from automation: there is one dialog
    // slot and one tree/delete thread, so a second one is refused.
    std::atomic<bool> deleteDialogShown_{false};
    std::atomic<bool> settingsOpen_{false};
    std::atomic<bool> logOpen_{false};
    std::atomic<bool> syncOpen_{false};
    // The player's free space when the file being written started.
    std::atomic<uint64_t> freeAtWriteStart_{0};
    CCriticalSection deviceCheckLock_;
    // Results waiting for the window's thread, under deviceCheckLock_.
    std::deque<DeviceCheck> deviceChecksDone_;
    std::atomic<uint32_t> deviceChecksApplied_{0};
    // The latest check the window asked for: a result that answers an earlier one is followed by
    // another and shows nothing on the window.
    std::atomic<uint32_t> latestWindowCheck_{0};
    // Last: its thread is stopped before any member it reaches goes.
    CCoalescedWorker deviceCheckWorker_;
};
