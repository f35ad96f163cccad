#include "library/content/ParallelRunnableTNContentHandlerCollection.h"

CParallelRunnableTNContentHandlerCollection::~CParallelRunnableTNContentHandlerCollection() {
    // Each member leaves the splitter before it is deleted, so the splitter never keeps a deleted
    // pointer.
    for (CParallelRunnableTNContentHandler* member : members_) {
        splitter_.RemoveMember(member);
        delete member;
    }
    members_.clear();
}

void CParallelRunnableTNContentHandlerCollection::AddHandler(CParallelRunnableTNContentHandler* handler) {
    // A null handler is ignored. Adding the same pointer again leaves a single entry in both sets.
    if (handler == nullptr) return;
    members_.insert(handler);
    handler->SetRunLedger(runs_);
    splitter_.AddMember(handler);
    handler->SetOwner(&splitter_);
}

void CParallelRunnableTNContentHandlerCollection::SetRunLedger(CRunLedger* runs) {
    runs_ = runs;
    splitter_.SetRunLedger(runs);
    for (CParallelRunnableTNContentHandler* member : members_) member->SetRunLedger(runs);
}

HRESULT CParallelRunnableTNContentHandlerCollection::Start() {
    HRESULT failure = S_OK;
    // If any member fails, the splitter is not started, and the failure from the last failing
    // member in set order is returned. For example, S_OK, E_FAIL, S_OK returns E_FAIL.
    for (CParallelRunnableTNContentHandler* member : members_) {
        HRESULT hr = member->Start();
        if (FAILED(hr)) failure = hr;
    }
    return FAILED(failure) ? failure : splitter_.Start();
}

HRESULT CParallelRunnableTNContentHandlerCollection::Stop() {
    // Members stop before the splitter, and the result is always S_OK.
    for (CParallelRunnableTNContentHandler* member : members_) member->Stop();
    splitter_.Stop();
    return S_OK;
}

void CParallelRunnableTNContentHandlerCollection::SetNext(ITNContentHandler* next) {
    for (CParallelRunnableTNContentHandler* member : members_) member->SetNext(next);
}

void CParallelRunnableTNContentHandlerCollection::PostContent(CTNContent* content) {
    splitter_.PostContent(content);
}

void CParallelRunnableTNContentHandlerCollection::Reset() {
    splitter_.Reset();
    for (CParallelRunnableTNContentHandler* member : members_) member->Reset();
}

void CParallelRunnableTNContentHandlerCollection::CancelAll() {
    // The shared queue is emptied first, so no waiting content is handed to a member while the
    // members are being cancelled.
    splitter_.ClearWaiting();
    for (CParallelRunnableTNContentHandler* member : members_) member->Cancel();
}

bool CParallelRunnableTNContentHandlerCollection::WaitAllAccepting() {
    bool allAccepting = true;
    for (CParallelRunnableTNContentHandler* member : members_) {
        // A member that already accepts is not waited on. Each other member waits up to its own
        // stop timeout, so the total wait is the sum of those waits.
        if (!member->IsAccepting() && !member->WaitAccepting()) allAccepting = false;
    }
    return allAccepting;
}

void CParallelRunnableTNContentHandlerCollection::ResetTotalCounts() {
    for (CParallelRunnableTNContentHandler* member : members_) member->ResetTotalCount();
}

uint32_t CParallelRunnableTNContentHandlerCollection::GetTotalCount() {
    uint32_t total = 0;
    for (CParallelRunnableTNContentHandler* member : members_) total += member->GetTotalCount();
    return total;
}
