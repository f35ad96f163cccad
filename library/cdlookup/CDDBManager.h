#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "library/cdlookup/GNSDKUtil.h"
#include "library/content/ParallelRunnableTNContentHandler.h"
#include "library/content/TNByteArray.h"
#include "library/util/DetachedCaller.h"
#include "library/util/ScopedWin.h"

// The stage after the mood-data checker: asks the CD-lookup SDK for the mood data of a song that
// still needs analysis and for a cover picture of a song without one. A data block is merged into
// the song's payload and marks it analysed; a picture is saved as <user data folder><id>.jpg for
// the data-insert stage. Without the SDK, records pass unchanged.
class CCDDBManager : public CParallelRunnableTNContentHandler {
public:
    class IListener {
    public:
        // state 0 started, 1 finished; found when the lookup brought back data or a picture.
        virtual void OnLookupProgress(int32_t state, bool found, int32_t reserved) = 0;

    protected:
        ~IListener() = default;
    };

    // Merges a fresh data block into a payload the record already has (the mood-data checker's
    // merge); *merged gets a new array or stays null. The stage keeps the old payload without one.
    typedef HRESULT (*MergeAnalysisDataFn)(const CTNByteArray* existing, const CTNByteArray* fresh,
                                           CTNByteArray** merged);

    // Where the SDK modules and the data live; empty fields mean the program's own folders.
    struct CFolders {
        std::wstring programFolder;
        std::wstring userDataFolder;
        std::wstring commonDataFolder;
    };

    explicit CCDDBManager(bool enabled, const CFolders& folders = CFolders());
    ~CCDDBManager() override;

    void SetLookupSwitch(bool on);
    void SetCoverArtSwitch(bool on);
    void SetListener(IListener* listener);
    void SetMergeFunction(MergeAnalysisDataFn merge);
    bool IsSdkReady() const { return sdkReady_ != 0; }

    void LookupAndWriteResult(CTNContent* content, bool wantLookup, bool wantCoverArt);

    // Ends a merge wait at once: a stop does not wait for an engine that holds its merge.
    HRESULT Stop() override;

protected:
    void ProcessContent(CTNContent* content) override;
    void OnThreadStart() override;
    void OnThreadEnd() override;

private:
    struct CSdkSetup {
        std::wstring programFolder;
        std::wstring dataFolder;
        std::wstring proxyHost;
        long proxyPort = 0;
    };
    struct CSdkCall;

    // Runs the call with the stage's SDK (set up first when there is none) on the SDK's thread,
    // while the stage wants it; false when it was left behind, or not started while an earlier
    // call left behind is still inside the SDK.
    bool RunOnSdkThread(const std::shared_ptr<CSdkCall>& call);
    // Whether a lookup may ask the SDK: wanted and ready, and no call left behind still inside
    // it. Once that call has returned, the SDK is ready again and the next lookup sets it up anew.
    bool IsSdkUsable();
    // Whether the answer of a call on another thread is still awaited: not once cancelled or
    // stopping.
    bool IsWanted() const;
    void Notify(int32_t state, bool found);
    void AttachData(CTNContent* content, const std::vector<BYTE>& data);
    // The merge on a thread of its own; null when it failed, or when the stage stopped waiting
    // for it (cancelled, stopping, or the engine held it too long).
    CTNByteArray* MergeWhileWanted(MergeAnalysisDataFn merge, const CTNByteArray& existing,
                                   const std::vector<BYTE>& fresh);
    bool SavePicture(CTNContent* content, const std::vector<BYTE>& picture);

    const uint8_t enabled_;
    CFolders folders_;
    CCriticalSection stateLock_;
    uint8_t lookupSwitch_ = 1;
    uint8_t coverArtSwitch_ = 1;
    std::atomic<uint8_t> sdkReady_{1};
    // The SDK's objects live on a thread of their own, since a lookup may stall (a network that
    // does not answer): a stop or a cancel does not wait for it. Read and written on the worker.
    CDetachedCaller sdkCalls_{COINIT_APARTMENTTHREADED};
    std::shared_ptr<CGNSDKUtil> sdk_;
    // The call the stage stopped waiting for (a network that does not answer, a cancel): while it
    // is inside the SDK the SDK-ready flag stays cleared and records pass as without the SDK.
    std::shared_ptr<CDetachedCall> leftBehind_;
    CSdkSetup setup_;
    bool sdkWanted_ = false;
    CCriticalSection listenerLock_;
    IListener* listener_ = nullptr;
    MergeAnalysisDataFn merge_ = nullptr;
    // The merge is a call into the analysis engine, which may stall.
    CDetachedCaller mergeCalls_{COINIT_APARTMENTTHREADED};
    std::atomic<bool> stopping_{false};
    bool comInitialised_ = false;
};
