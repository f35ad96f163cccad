/*
 * Several members of one parallel group share a single waiting queue held by their splitter. The
 * splitter queues each posted content and hands queued contents to whichever members are idle.
 * Each member also pulls the next waiting content itself when it hands a finished content on, and
 * when it turns idle and accepting after a message. The queue and the member set have separate
 * locks, and PopWaiting takes only the queue lock, so it can run while the group lock is held.
 */
#include "library/content/ParallelRunnableTNContentHandler.h"

void CParallelRunnableTNContentHandler::SetOwner(CSplitter* owner) {
    CScopedLock lock(ownerLock_);
    owner_ = owner;
}

void CParallelRunnableTNContentHandler::AddContent(CTNContent* content) {
    // Takes one waiting content into this member's own queue before the base AddContent runs with
    // the finished content.
    PullWaitingContent();
    CTNContentHandler::AddContent(content);
}

void CParallelRunnableTNContentHandler::OnMessage(CThreadMessage* message) {
    CRunnableTNContentHandler::OnMessage(message);
    // The splitter passes over a member that is still inside ProcessContent; one that finished
    // after its last pull found the waiting queue empty would otherwise leave a content waiting
    // with no member left to take it.
    if (IsIdle() && IsAccepting()) PullWaitingContent();
}

void CParallelRunnableTNContentHandler::PullWaitingContent() {
    // Held through the pop, so a SetOwner cannot swap the splitter while a pull is using it.
    CScopedLock lock(ownerLock_);
    if (owner_ == nullptr) return;
    CTNContent* next = owner_->PopWaiting();
    if (next != nullptr) PostContent(next);
}

CParallelRunnableTNContentHandler::CSplitter::~CSplitter() {
    CScopedLock lock(groupLock_);
    members_.clear();
}

HRESULT CParallelRunnableTNContentHandler::CSplitter::Stop() {
    Reset();
    return S_OK;
}

void CParallelRunnableTNContentHandler::CSplitter::PostContent(CTNContent* content) {
    // A content of a run that has ended is deleted here and never queued.
    if (IsOfEndedRun(content)) {
        delete content;
        return;
    }
    {
        CScopedLock lock(queueLock_);
        // If the push fails, the content is deleted, because no queue holds it.
        if (FAILED(waiting_.Push(content))) delete content;
    }
    CScopedLock lock(groupLock_);
    // Only idle members get a content, one each. For example, with three idle members and two
    // waiting contents, the first two get one each, and the third's PopWaiting returns null, which
    // ends the loop.
    for (CParallelRunnableTNContentHandler* member : members_) {
        if (!member->IsIdle()) continue;
        CTNContent* next = PopWaiting();
        if (next == nullptr) break;
        member->PostContent(next);
    }
}

void CParallelRunnableTNContentHandler::CSplitter::AddMember(CParallelRunnableTNContentHandler* member) {
    CScopedLock lock(groupLock_);
    members_.insert(member);
}

void CParallelRunnableTNContentHandler::CSplitter::RemoveMember(CParallelRunnableTNContentHandler* member) {
    CScopedLock lock(groupLock_);
    members_.erase(member);
}

CTNContent* CParallelRunnableTNContentHandler::CSplitter::PopWaiting() {
    CScopedLock lock(queueLock_);
    CTNContent* next = nullptr;
    waiting_.Pop(&next);
    return next;
}

void CParallelRunnableTNContentHandler::CSplitter::ClearWaiting() {
    CScopedLock lock(queueLock_);
    waiting_.Clear();
}
