#pragma once

#include <atomic>
#include <cstdint>

#include "library/content/ITNContentHandler.h"
#include "library/content/RunLedger.h"
#include "library/util/ScopedWin.h"

// The synchronous stage: counts each content by kind and status, then passes it straight to the
// next handler, or deletes it at the end of the chain.
class CTNContentHandler : public ITNContentHandler {
public:
    static constexpr uint32_t kKindCount = 14;
    static constexpr uint32_t kStatusCount = 2;

    CTNContentHandler() = default;

    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override;
    void SetNext(ITNContentHandler* next) override;
    void PostContent(CTNContent* content) override;
    void AddContentVector(const std::vector<CTNContent*>& contents) override;
    void AddContents(CTNContent** contents, unsigned count) override;
    // Zeroes the counters.
    void Reset() override;
    void AddContent(CTNContent* content) override;
    ~CTNContentHandler() override = default;

    // The runs of the chain this stage is in; without them every record counts as current and
    // nothing is counted for a run.
    void SetRunLedger(CRunLedger* runs) { runs_ = runs; }

    uint32_t GetTotalCount();
    void ResetTotalCount();
    // 0 for a kind or status out of range.
    uint32_t GetKindCount(uint32_t kind);
    uint32_t GetStatusCount(uint32_t status);

protected:
    // The run a record made now is announced to; 0 without run numbers.
    uint32_t CurrentRun() const;
    bool HasRunEnded(uint32_t run) const;
    // A record of a run that has ended is dropped before any stage acts on it.
    bool IsOfEndedRun(const CTNContent* content) const;
    // Null without a ledger.
    CRunLedger* Ledger() const { return runs_; }

    // Takes one content out of the total again (it stays counted by kind and status).
    void UncountFromTotal();

private:
    std::atomic<CRunLedger*> runs_{nullptr};
    ITNContentHandler* next_ = nullptr;
    uint32_t kindCounts_[kKindCount] = {};
    uint32_t statusCounts_[kStatusCount] = {};
    uint32_t total_ = 0;
    CCriticalSection nextLock_;
    CCriticalSection counterLock_;
};
