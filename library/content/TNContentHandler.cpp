/*
 * Implements the synchronous handler. Every way of adding contents funnels into AddContent, which
 * drops records of an ended run, counts the rest under the counter lock, and then passes each one
 * to the next handler under the next lock, deleting it when no next handler is set. Stop only
 * zeroes the counters.
 */
#include "library/content/TNContentHandler.h"

#include "library/content/TNContent.h"

HRESULT CTNContentHandler::Stop() {
    Reset();
    return S_OK;
}

void CTNContentHandler::SetNext(ITNContentHandler* next) {
    CScopedLock lock(nextLock_);
    next_ = next;
}

void CTNContentHandler::PostContent(CTNContent* content) {
    AddContent(content);
}

void CTNContentHandler::AddContentVector(const std::vector<CTNContent*>& contents) {
    for (CTNContent* content : contents) PostContent(content);
}

void CTNContentHandler::AddContents(CTNContent** contents, unsigned count) {
    if (contents == nullptr) return;
    for (unsigned i = 0; i < count; ++i) PostContent(contents[i]);
}

void CTNContentHandler::Reset() {
    CScopedLock lock(counterLock_);
    for (uint32_t& count : kindCounts_) count = 0;
    for (uint32_t& count : statusCounts_) count = 0;
    total_ = 0;
}

uint32_t CTNContentHandler::CurrentRun() const {
    // The atomic is read once into a local, so the null check and the call use the same ledger
    // even if SetRunLedger swaps it in between.
    const CRunLedger* runs = runs_;
    return runs != nullptr ? runs->Current() : 0;
}

bool CTNContentHandler::HasRunEnded(uint32_t run) const {
    const CRunLedger* runs = runs_;
    return runs != nullptr && runs->HasEnded(run);
}

bool CTNContentHandler::IsOfEndedRun(const CTNContent* content) const {
    return content != nullptr && HasRunEnded(content->run);
}

void CTNContentHandler::AddContent(CTNContent* content) {
    if (content == nullptr) return;
    // Dropped records are neither counted nor forwarded, so the counters describe only live work.
    if (IsOfEndedRun(content)) {
        delete content;
        return;
    }
    {
        CScopedLock lock(counterLock_);
        // No producer makes kinds or statuses outside the tables; such a content counts in the
        // total only.
        if (content->kind < kKindCount) ++kindCounts_[content->kind];
        if (content->status < kStatusCount) ++statusCounts_[content->status];
        ++total_;
    }
    // Holding the next lock across the hand-off keeps SetNext from changing the target while a
    // content is passed on; the receiver then owns the content.
    CScopedLock lock(nextLock_);
    if (next_ != nullptr) {
        next_->PostContent(content);
    } else {
        delete content;
    }
}

uint32_t CTNContentHandler::GetTotalCount() {
    CScopedLock lock(counterLock_);
    return total_;
}

void CTNContentHandler::ResetTotalCount() {
    CScopedLock lock(counterLock_);
    total_ = 0;
}

void CTNContentHandler::UncountFromTotal() {
    CScopedLock lock(counterLock_);
    // Stays at 0 instead of wrapping around when nothing is counted.
    if (total_ > 0) --total_;
}

uint32_t CTNContentHandler::GetKindCount(uint32_t kind) {
    CScopedLock lock(counterLock_);
    return kind < kKindCount ? kindCounts_[kind] : 0;
}

uint32_t CTNContentHandler::GetStatusCount(uint32_t status) {
    CScopedLock lock(counterLock_);
    return status < kStatusCount ? statusCounts_[status] : 0;
}
