/*
 * Strips the engine's private records from a payload, and merges a new analysis result into a
 * record's existing payload through a freshly created engine. MergeAnalysisData passes the
 * engine's joined output to CleanAnalysisPayload, so both return a new array, or S_FALSE and none.
 */
#include "library/analysis/AnalysisMerge.h"

#include <vector>

#include "library/analysis/AnalysisEngine.h"
#include "library/analysis/MoodRecordStrip.h"
#include "library/util/ScopedCom.h"

HRESULT CleanAnalysisPayload(const CTNByteArray* payload, CTNByteArray** clean) {
    if (!payload || !clean || !payload->data || payload->length == 0) return E_INVALIDARG;
    *clean = nullptr;
    std::vector<uint8_t> kept(payload->length);
    uint32_t written = 0;
    const int32_t total = StripMoodRecords(payload->length, payload->length, payload->data, kept.data(), &written);
    // Only the engine's private records: nothing of it travels with the song.
    if (total == 0) return S_FALSE;
    // The stripped bytes are used only when the strip's total is positive and equals the bytes
    // written. A negative total or a mismatch copies the original payload unchanged: total 40 with
    // written 40 gives 40 stripped bytes, while total -1 copies the original.
    const bool useStripped = total > 0 && static_cast<uint32_t>(total) == written;
    const uint8_t* bytes = useStripped ? kept.data() : payload->data;
    const uint32_t length = useStripped ? written : payload->length;
    CTNByteArray* copy = CTNByteArray::Create(length);
    if (!copy) return E_OUTOFMEMORY;
    const HRESULT hr = copy->SetData(bytes, length);
    // On failure the new array is freed and *clean stays null.
    if (FAILED(hr)) {
        delete copy;
        return hr;
    }
    *clean = copy;
    return S_OK;
}

HRESULT MergeAnalysisData(const CTNByteArray* recordBlob, const CTNByteArray* result, CTNByteArray** merged) {
    if (!recordBlob || !result || !merged) return E_INVALIDARG;
    *merged = nullptr;
    CScopedComPtr<IMusicAnalysisEngine> engine;
    HRESULT hr = CreateAnalysisEngine(engine.Receive());
    if (FAILED(hr)) return hr;
    VARIANT joined;
    VariantInit(&joined);
    hr = engine->MergeData(recordBlob->data, static_cast<LONG>(recordBlob->length), result->data,
                           static_cast<LONG>(result->length), &joined);
    CTNByteArray* raw = nullptr;
    if (SUCCEEDED(hr)) hr = ByteArrayFromVariant(joined, &raw);
    // The variant is cleared whether or not the conversion ran.
    VariantClear(&joined);
    if (FAILED(hr)) return hr;
    // S_FALSE passes through when only private records remain; raw is freed in every case.
    hr = CleanAnalysisPayload(raw, merged);
    delete raw;
    return hr;
}
