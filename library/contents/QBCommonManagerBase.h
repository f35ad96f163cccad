#pragma once
// The narrow view of the coordinator that the contents manager holds. The coordinator and the
// wizard's manager implement it; keep the operations in this order.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/capability/DevCapability.h"

class CTNContent;

class CQBCommonManagerBase {
public:
    virtual ~CQBCommonManagerBase() = default;

    // The first five do nothing by default. Whether a run is over is the coordinator's to decide:
    // the contents manager only reports, naming the run, what may end it.
    // One announced item of the run has left it without travelling down the chain; the contents
    // manager has counted it finished in the chain's ledger already.
    virtual void NotifyItemDone(uint32_t /*run*/) {}
    // Work of the run (a drop being read, a sync scan, a count of a selection's tracks, an iTunes
    // enumeration) has settled in the ledger without anything more for the run.
    virtual void CheckTransferFinished(uint32_t /*run*/) {}
    virtual void OnAnalysisNotice(CTNContent* /*content*/) {}
    // The previous sync's file list of a scan kind (0 music, 2 video, 3 podcast).
    virtual void GetSyncFileList(int /*kind*/, std::vector<std::wstring>* /*list*/) {}
    virtual void SetFrameBusy(int32_t /*busy*/) {}

    // True when the content's destination already exists on the player; `existingPath` then
    // holds it.
    virtual bool DeviceRequest(CTNContent* content, std::wstring* existingPath) = 0;
    // True while any stage of the chain holds work.
    virtual bool IsBusy() = 0;
    virtual bool GetSyncSwitch(int kind) = 0;
    virtual bool FindPlaybackCapability(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                        const std::wstring& extension, int type, int index,
                                        int filter) = 0;
    virtual bool FindPlaybackCapabilityFor(std::unique_ptr<CTNDevCapability::CPlaybackCapability>& record,
                                           const std::wstring& extension, int type, int filter) = 0;
    // 1 with the picture's width and height; anything else when it cannot be learned.
    virtual int32_t GetFrameLayout(const std::wstring& path, int32_t* width, int32_t* height) = 0;
};
