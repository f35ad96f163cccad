#pragma once
// The contents manager's questions answered from the file itself, by the media probes.

#include <functional>

#include "library/contents/ContentProbe.h"

class CMediaFileProbe : public IContentProbe {
public:
    // `wanted` answers whether the caller still wants its answers: a probe that waits for the
    // single-decode token (another song's decoder holds it) gives up once it answers false.
    explicit CMediaFileProbe(std::function<bool()> wanted = nullptr) : wanted_(std::move(wanted)) {}

    int32_t HasVideoTrack(const std::wstring& path) override;
    int32_t HasUnsupportedMp4Audio(const std::wstring& path) override;
    int32_t GetAudioFormatAndDuration(const std::wstring& path, int32_t mediaType, MediaAudioInfo* info) override;
    int32_t GetMovieInfo(const std::wstring& path, int32_t mediaType, MediaVideoInfo* video,
                         MediaAudioInfo* audio) override;
    void ReadTagFields(const std::wstring& path, int32_t mediaType, MediaTagFields* fields) override;

private:
    const std::function<bool()> wanted_;
};
