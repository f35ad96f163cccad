/*
 * Applies the settings that two setup paths share to the lookup, transfer and content stages.
 * Keeping them in one place means both paths configure those stages alike.
 */
#include "library/pipeline/SharedStageSetup.h"

#include "library/analysis/AnalysisMerge.h"
#include "library/cdlookup/CDDBManagerGroup.h"
#include "library/content/ParallelRunnableTNContentHandlerCollection.h"
#include "library/content/RunLedger.h"
#include "library/content/TNContentHandler.h"
#include "library/transfer/TransferManager.h"

HRESULT AddLookupMember(CCDDBManagerGroup& lookup, bool carAudioLookups) {
    const HRESULT hr = lookup.AddManager(carAudioLookups);
    if (FAILED(hr)) return hr;
    // Without it the stage keeps the song's old payload and drops the lookup's data block.
    lookup.SetMergeFunction(&MergeAnalysisData);
    // The AddManager result is returned, which may be a success code other than S_OK.
    return hr;
}

void SetTransferUiMode(CTransferManager& transfer, int32_t uiMode) {
    // The same mode value goes to the manager and to both controllers.
    transfer.SetCarAudioAllowed(uiMode);
    transfer.MtpController()->SetDeviceMode(uiMode);
    transfer.MassStorageController()->SetDeviceMode(uiMode);
}

void SetRunLedger(CRunLedger& runs, std::initializer_list<CTNContentHandler*> stages,
                  std::initializer_list<CParallelRunnableTNContentHandlerCollection*> groups) {
    for (CTNContentHandler* stage : stages) stage->SetRunLedger(&runs);
    // Groups get the ledger themselves, apart from the stages.
    for (CParallelRunnableTNContentHandlerCollection* group : groups) group->SetRunLedger(&runs);
}
