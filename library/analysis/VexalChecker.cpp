#include "library/analysis/VexalChecker.h"

#include <memory>
#include <vector>

#include "library/analysis/AnalysisEngine.h"
#include "library/media/decode/MediaTagObjects.h"
#include "library/util/ScopedCom.h"

bool IsAnalysableMediaType(uint32_t mediaType) { return mediaType <= 4 || (mediaType >= 6 && mediaType <= 10); }

const std::wstring& ContentMediaPath(const CTNContent& content) {
    return content.tempPath.empty() ? content.sourcePath : content.tempPath;
}

void DropWorkingCopy(CTNContent* content) {
    if (content->tempPath.empty()) return;
    DeleteFileW(content->tempPath.c_str());
    content->tempPath.clear();
}

CVexalChecker::~CVexalChecker() { Stop(); }

void CVexalChecker::OnThreadStart() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void CVexalChecker::OnThreadEnd() { CoUninitialize(); }

void CVexalChecker::ProcessContent(CTNContent* content) {
    if (!content) {
        ForwardCurrent();
        return;
    }
    const std::wstring path = ContentMediaPath(*content);
    if (content->fileType == 1) {
        CTNByteArray* payload = nullptr;
        if (ReadMoodData(&payload, path, 1) == 0 && payload) {
            content->SetByteArray(payload);
        } else {
            delete payload;
        }
    }
    if (content->kind == CTNContent::kSong && IsAnalysableMediaType(content->fileType)) {
        std::wstring lookupId;
        if (ReadLookupId(&lookupId, path, static_cast<int32_t>(content->fileType)) == 0 && !lookupId.empty()) {
            content->lookupId = lookupId;
            content->writeLookupId = 0;
        }
        if (enabled_) CheckPayload(content, path);
        // A song still to be analysed keeps its working copy for decoding.
        if (content->hasMoodData || content->analysisNotWanted) DropWorkingCopy(content);
    }
    ForwardCurrent();
}

void CVexalChecker::CheckPayload(CTNContent* content, const std::wstring& path) {
    CTNByteArray* payload = nullptr;
    if (ReadMoodData(&payload, path, static_cast<int32_t>(content->fileType)) != 0 || !payload ||
        payload->length == 0) {
        delete payload;
        return;
    }
    if (IsAcceptedByEngine(*payload)) {
        content->hasMoodData = 1;
        content->replaceExisting = 0;
        delete payload;
        return;
    }
    // Without an engine, with a payload it does not accept, or with an answer that did not come
    // in time, the song keeps what it carries and still needs analysis.
    content->SetByteArray(payload);
}

bool CVexalChecker::IsAcceptedByEngine(const CTNByteArray& payload) {
    struct CCheck {
        std::vector<uint8_t> payload;
        LONG verdict = 0;
        HRESULT result = E_FAIL;
    };
    auto check = std::make_shared<CCheck>();
    check->payload.assign(payload.data, payload.data + payload.length);
    // The engine answers on a thread of its own: a call that stalls holds neither this stage, nor
    // a cancel, nor the program's exit, and returns to the copy it was given.
    std::shared_ptr<CDetachedCall> call = engineCalls_.Start([check] {
        CScopedComPtr<IMusicAnalysisEngine> engine;
        check->result = CreateAnalysisEngine(engine.Receive());
        if (SUCCEEDED(check->result))
            check->result =
                engine->CheckData(check->payload.data(), static_cast<LONG>(check->payload.size()), &check->verdict);
    });
    return call && call->Wait(StopTimeout(), [this] { return IsAccepting(); }) && SUCCEEDED(check->result) &&
           check->verdict != 0;
}
