// The edges of a run: cancelling it, finishing it and the report the log dialog shows.
#include "app/coordinator/QBCommonManager.h"

#include "app/coordinator/QBCommonManagerInternal.h"
#include "app/coordinator/RunReport.h"
#include "library/util/LeftBehindWork.h"
#include "library/util/UiThreadWait.h"

using namespace coordinator;

void CQBCommonManager::StopStages() {
    CRunnableTNContentHandler* runnable[] = {&contents_, &movieConvert_, &checker_, &dataInsert_, &transfer_};
    for (CRunnableTNContentHandler* stage : runnable) stage->Cancel();
    lookupGroup_.CancelAll();
    analysisGroup_.CancelAll();
    movieConvert_.Cancel();
    transfer_.CancelTransfer();

    for (CRunnableTNContentHandler* stage : runnable) {
        stage->Reset();
        if (!stage->IsAccepting()) stage->WaitAccepting();
    }
    lookupGroup_.Reset();
    analysisGroup_.Reset();
    lookupGroup_.WaitAllAccepting();
    analysisGroup_.WaitAllAccepting();
}

bool CQBCommonManager::CancelRun(bool endReport) {
    const bool reported = StopRun(endReport);
    // A script that cancels waits for the end, also when the run had ended already.
    PostEvent(IAutomationEvents::kEnd);
    return reported;
}

bool CQBCommonManager::StopRun(bool endReport) {
    // From here on, whatever the run's stages give back is dropped wherever it arrives, also
    // after a helper given up on: the counts of the next run are its own.
    run_.End();
    ResetStageCounters();
    const bool reported = endReport ? OnRunFinished() : false;
    unwrittenNote_.clear();
    // The run has ended now, so a late end check of it tells of no second end.
    run_.TellEnd();
    if (frame_ != nullptr) {
        ResetEvent(frame_->RunEvent());
        frame_->UpdateProgress(0);
    }
    return reported;
}

bool CQBCommonManager::OnWindowThread() const {
    return window_ == nullptr || GetCurrentThreadId() == windowThreadId_;
}

void CQBCommonManager::AskWindow(CQBRun::AskKind kind, uint32_t run) {
    if (closing_) return;
    if (OnWindowThread()) {
        DoAsk(CQBRun::RunAsk{kind, run});
        return;
    }
    run_.Ask(kind, run);
}

void CQBCommonManager::OnRunMessage() {
    for (const CQBRun::RunAsk& ask : run_.TakeAsks()) {
        // A message that arrives after the exit began finds the run ended already.
        if (closing_) return;
        DoAsk(ask);
    }
}

void CQBCommonManager::DoAsk(const CQBRun::RunAsk& ask) {
    // Cancelled, or ended by a player's change or loss: what it asks was settled by that end.
    // With no run open, the run asked for ended already: its end was told once.
    if (run_.Ledger().HasEnded(ask.run) || run_.EndTold()) return;
    // A run whose write met a full player is stopped for it, also when the asks of its last songs
    // come first: they may be taken after every song of the run has finished.
    const bool metFullPlayer = transfer_.IsDiskFull() && transfer_.DiskFullRun() == ask.run;
    if (ask.kind == CQBRun::AskKind::kPlayerFull || metFullPlayer) {
        EndRunForDiskFull();
    } else {
        CheckEndOfTransfer();
    }
}

bool CQBCommonManager::OnRunFinished() {
    const bool composed = WriteRunReport() != 0;
    unwrittenNote_.clear();
    if (composed) PostEvent(IAutomationEvents::kTransferError);
    ClearResultLists();
    return composed;
}

void CQBCommonManager::ClearResultLists() {
    contents_.ClearReportListA();
    contents_.ClearReportListB();
    contents_.ClearReportListC();
    contents_.ClearReportListD();
    contents_.ClearReportListE();
    movieConvert_.ClearFailedList();
    movieConvert_.ClearUnsupportedList();
    analysisGroup_.ClearReportLists();
    dataInsert_.ClearReportList();
    transfer_.ClearFailedList();
    transfer_.ClearUnsupportedList();
    transfer_.ClearUnlistedKind1List();
    transfer_.ClearUnlistedKind4List();
}

int CQBCommonManager::WriteRunReport() {
    // What a player's change or loss left unwritten joins the files that could not be transferred.
    std::vector<std::wstring> failed = transfer_.GetFailedList();
    failed.insert(failed.end(), unwrittenNote_.begin(), unwrittenNote_.end());
    const std::vector<RunReportSection> sections = {
        {179, contents_.GetReportListB(), {}},
        {180, contents_.GetReportListA(), {}},
        {175, contents_.GetReportListC(), {}},
        {208, contents_.GetReportListD(), {}},
        {227, contents_.GetReportListE(), {}},
        {240, movieConvert_.GetUnsupportedList(), {}},
        {241, movieConvert_.GetFailedList(), {}},
        {181, analysisGroup_.CopyMemberList(), {}},
        {182, dataInsert_.GetReportList(), {}},
        {183, std::move(failed), {}},
        {242, transfer_.GetUnsupportedList(), {}},
        {173, transfer_.GetUnlistedKind1List(), transfer_.GetMusicFolder(), true},
        {173, transfer_.GetUnlistedKind4List(), transfer_.GetFolder(CTransferManager::kFeedsFolder), true},
    };
    bool any = false;
    for (const RunReportSection& section : sections) any = any || !section.entries.empty();
    if (!any) return 0;
    HMODULE module = resourceModule_;
    std::wstring report =
        ComposeRunReport(sections, [module](UINT id) { return LoadResourceText(module, id); });
    CScopedLock lock(reportLock_);
    runReport_.swap(report);
    return 1;
}

std::wstring CQBCommonManager::GetRunReport() {
    CScopedLock lock(reportLock_);
    return runReport_;
}

void CQBCommonManager::ShowLogDialog() {
    std::wstring report;
    {
        CScopedLock lock(reportLock_);
        report.swap(runReport_);
    }
    if (dialogs_ != nullptr) dialogs_->RunLogDialog(report);
}
