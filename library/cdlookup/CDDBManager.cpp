#include "library/cdlookup/CDDBManager.h"

#include <objbase.h>

#include <cstdio>
#include <memory>

#include "library/media/decode/MediaTagObjects.h"
#include "library/util/DataFolders.h"
#include "library/util/ModuleFolder.h"
#include "library/util/SystemSettings.h"

namespace {

const uint32_t kMediaWav = 5;
// A merge takes milliseconds; one held this long is given up, as a failed one.
const DWORD kMergeWaitMs = 10000;
// A lookup may go out to the network; one held this long is given up, as one without a match.
const DWORD kLookupWaitMs = 60000;

}  // namespace

// One call into the SDK on its thread. It owns what it needs, so that a call left behind in a
// stalled SDK returns into nothing of the stage's.
struct CCDDBManager::CSdkCall {
    CSdkSetup setup;
    // The stage's SDK; null for one to be set up in the call first.
    std::shared_ptr<CGNSDKUtil> sdk;
    HRESULT setupResult = S_OK;
    bool lookup = false;
    std::wstring path;
    std::wstring lookupId;
    bool wantData = false;
    bool wantPicture = false;
    HRESULT lookupResult = E_FAIL;
    CGNSDKUtil::CLookupResult result;

    void Run() {
        if (!sdk) {
            std::shared_ptr<CGNSDKUtil> fresh(new (std::nothrow) CGNSDKUtil());
            setupResult = fresh ? fresh->InitializeLookup(setup.programFolder, setup.dataFolder, setup.proxyHost,
                                                          setup.proxyPort)
                                : E_OUTOFMEMORY;
            // A failed set-up is let go here, on the thread it was made on.
            if (FAILED(setupResult)) return;
            sdk = std::move(fresh);
        }
        if (lookup) lookupResult = sdk->Lookup(path, lookupId, wantData, wantPicture, &result);
    }
};

CCDDBManager::CCDDBManager(bool enabled, const CFolders& folders) : enabled_(enabled ? 1 : 0), folders_(folders) {
    if (folders_.programFolder.empty()) folders_.programFolder = GetModuleFolder();
    if (folders_.userDataFolder.empty()) folders_.userDataFolder = GetUserDataFolder();
    if (folders_.commonDataFolder.empty()) folders_.commonDataFolder = GetCommonDataFolder();
}

CCDDBManager::~CCDDBManager() { Stop(); }

void CCDDBManager::SetLookupSwitch(bool on) {
    CScopedLock lock(stateLock_);
    lookupSwitch_ = on ? 1 : 0;
}

void CCDDBManager::SetCoverArtSwitch(bool on) {
    CScopedLock lock(stateLock_);
    coverArtSwitch_ = on ? 1 : 0;
}

void CCDDBManager::SetListener(IListener* listener) {
    CScopedLock lock(listenerLock_);
    listener_ = listener;
}

void CCDDBManager::SetMergeFunction(MergeAnalysisDataFn merge) {
    CScopedLock lock(stateLock_);
    merge_ = merge;
}

HRESULT CCDDBManager::Stop() {
    stopping_ = true;
    const HRESULT hr = CParallelRunnableTNContentHandler::Stop();
    stopping_ = false;
    return hr;
}

bool CCDDBManager::IsWanted() const { return !stopping_ && !IsCancelled(); }

void CCDDBManager::OnThreadStart() {
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    sdkWanted_ = enabled_ && !folders_.commonDataFolder.empty();
    if (!sdkWanted_) return;
    bool proxyEnabled = false;
    setup_ = CSdkSetup();
    setup_.programFolder = folders_.programFolder;
    setup_.dataFolder = folders_.commonDataFolder;
    if (!GetSystemProxy(&proxyEnabled, &setup_.proxyHost, &setup_.proxyPort) || !proxyEnabled) {
        setup_.proxyHost.clear();
        setup_.proxyPort = 0;
    }
    RunOnSdkThread(std::make_shared<CSdkCall>());
}

void CCDDBManager::OnThreadEnd() {
    if (sdk_) {
        // Let go on the thread that set it up, whose apartment its objects live in.
        std::shared_ptr<CDetachedCall> release = sdkCalls_.Start([sdk = std::move(sdk_)]() mutable { sdk.reset(); });
        if (release) release->Wait(stopTimeout_, [] { return true; });
    }
    if (comInitialised_) CoUninitialize();
    comInitialised_ = false;
}

bool CCDDBManager::RunOnSdkThread(const std::shared_ptr<CSdkCall>& call) {
    call->setup = setup_;
    call->sdk = sdk_;
    std::shared_ptr<CDetachedCall> running = sdkCalls_.Start([call] { call->Run(); });
    if (!running) return false;
    if (!running->Wait(kLookupWaitMs, [this] { return IsWanted(); })) {
        // The SDK stays with the call, which lets it go on its thread once it returns. Until then
        // the SDK is not asked again: each lookup would stall as this one did.
        sdk_.reset();
        leftBehind_ = running;
        sdkReady_ = 0;
        return false;
    }
    sdk_ = call->sdk;
    if (FAILED(call->setupResult)) sdkReady_ = 0;
    return true;
}

bool CCDDBManager::IsSdkUsable() {
    if (leftBehind_ && WaitForSingleObject(leftBehind_->Finished(), 0) == WAIT_OBJECT_0) {
        leftBehind_.reset();
        sdkReady_ = 1;
    }
    return sdkWanted_ && sdkReady_;
}

void CCDDBManager::ProcessContent(CTNContent* content) {
    if (content != nullptr && content->kind == CTNContent::kSong && content->fileType != kMediaWav && enabled_) {
        bool lookupOn, coverOn;
        {
            CScopedLock lock(stateLock_);
            lookupOn = lookupSwitch_ != 0;
            coverOn = coverArtSwitch_ != 0;
        }
        const bool wantLookup = lookupOn && !content->hasMoodData && !content->analysisNotWanted;
        const bool wantCover = coverOn && content->pictureData == 0 &&
                               !HasCoverArt(content->sourcePath, static_cast<int32_t>(content->fileType));
        if (wantLookup || wantCover) LookupAndWriteResult(content, wantLookup, wantCover);
    }
    ForwardCurrent();
}

void CCDDBManager::LookupAndWriteResult(CTNContent* content, bool wantLookup, bool wantCoverArt) {
    Notify(0, false);
    bool found = false;
    auto call = std::make_shared<CSdkCall>();
    call->lookup = true;
    call->path = content->sourcePath;
    call->lookupId = content->lookupId;
    call->wantData = wantLookup;
    call->wantPicture = wantCoverArt;
    if (IsSdkUsable() && RunOnSdkThread(call) && call->lookupResult == S_OK) {
        const CGNSDKUtil::CLookupResult& result = call->result;
        if (content->lookupId.empty() && !result.learntIdentifier.empty()) {
            content->lookupId = result.learntIdentifier;
            content->writeLookupId = 1;
        }
        if (!result.data.empty()) {
            AttachData(content, result.data);
            content->hasMoodData = 1;
            found = true;
        }
        if (!result.picture.empty() && SavePicture(content, result.picture)) {
            found = true;
            content->replaceExisting = 1;
        }
    }
    Notify(1, found);
}

void CCDDBManager::AttachData(CTNContent* content, const std::vector<BYTE>& data) {
    if (content->byteArray == nullptr || content->byteArray->length == 0) {
        CTNByteArray* fresh = CTNByteArray::CreateCopy(data.data(), static_cast<uint32_t>(data.size()));
        if (fresh) content->SetByteArray(fresh);
        return;
    }
    MergeAnalysisDataFn merge;
    {
        CScopedLock lock(stateLock_);
        merge = merge_;
    }
    if (merge == nullptr) return;
    if (CTNByteArray* merged = MergeWhileWanted(merge, *content->byteArray, data)) content->SetByteArray(merged);
}

CTNByteArray* CCDDBManager::MergeWhileWanted(MergeAnalysisDataFn merge, const CTNByteArray& existing,
                                             const std::vector<BYTE>& fresh) {
    // The call owns its inputs and its answer: one left behind returns into these alone.
    struct CMerge {
        std::unique_ptr<CTNByteArray> existing;
        std::unique_ptr<CTNByteArray> fresh;
        std::unique_ptr<CTNByteArray> merged;
    };
    auto work = std::make_shared<CMerge>();
    work->existing.reset(CTNByteArray::CreateCopy(existing.data, existing.length));
    work->fresh.reset(CTNByteArray::CreateCopy(fresh.data(), static_cast<uint32_t>(fresh.size())));
    if (!work->existing || !work->fresh) return nullptr;
    std::shared_ptr<CDetachedCall> call = mergeCalls_.Start([work, merge] {
        CTNByteArray* merged = nullptr;
        const HRESULT hr = merge(work->existing.get(), work->fresh.get(), &merged);
        work->merged.reset(merged);
        if (FAILED(hr)) work->merged.reset();
    });
    if (!call || !call->Wait(kMergeWaitMs, [this] { return IsWanted(); })) return nullptr;
    return work->merged.release();
}

bool CCDDBManager::SavePicture(CTNContent* content, const std::vector<BYTE>& picture) {
    if (content->id.empty() && !content->RenewId()) return false;
    const std::wstring path = folders_.userDataFolder + content->id + L"." + L"jpg";
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = fwrite(picture.data(), 1, picture.size(), file) == picture.size();
    const bool closed = fclose(file) == 0;
    if (!written || !closed) {
        DeleteFileW(path.c_str());
        return false;
    }
    // A cover left by an earlier lookup of this record is replaced.
    if (!content->lookupCoverPath.empty() && content->lookupCoverPath != path)
        DeleteFileW(content->lookupCoverPath.c_str());
    content->lookupCoverPath = path;
    return true;
}

void CCDDBManager::Notify(int32_t state, bool found) {
    CScopedLock lock(listenerLock_);
    if (listener_ != nullptr) listener_->OnLookupProgress(state, found, 0);
}
