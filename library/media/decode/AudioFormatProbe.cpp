/*
 * Finds the audio format that enters the decoder for a file, and how long the file plays, by
 * building the decoder graph through CreateTranscode2, reading its input media type and duration,
 * and then releasing it. When the decoder is handed a bare MPEG audio byte stream, the compressed
 * format comes from a separate splitter graph instead. For MPEG audio with no average byte rate,
 * the rate is filled in from the first frame header. GetAudioFormatAndDurationW repacks the result
 * into a MediaAudioInfo, and GetMediaDurationMs asks an ordinary rendered filter graph for the
 * duration alone.
 */
#include "library/media/decode/AudioFormatProbe.h"

#include <dshow.h>

#include <cstring>
#include <memory>

#include "library/media/decode/ITranscode2.h"
#include "library/media/decode/MPEGAudioFile.h"
#include "library/media/decode/MPEGFrame.h"
#include "library/media/decode/SplitterAudioFormat.h"
#include "library/util/ScopedWin.h"
#include "platform/dshow/MediaType.h"

namespace {

constexpr size_t kWaveFormatBytes = sizeof(WAVEFORMATEX);

bool IsMpegAudio(const WAVEFORMATEX& format) {
    return format.wFormatTag == WAVE_FORMAT_MPEGLAYER3 || format.wFormatTag == WAVE_FORMAT_MPEG;
}

// The rate in the first frame's header: what a splitter that leaves the average rate out (Wine's)
// would have given, as Windows' splitter does.
DWORD FirstFrameBytesPerSecond(const wchar_t* path) {
    // Opened for reading and shared with other readers; any failure from here on gives 0, which
    // leaves nAvgBytesPerSec at 0.
    CScopedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return 0;
    MPEGAudioFile audio;
    uint8_t header[4];
    MPEGFrame frame;
    // Parse locates the first frame, and only that frame's 4-byte header is read and decoded.
    if (FAILED(audio.Parse(file.Get())) || FAILED(ReadAt(file.Get(), audio.firstFrame, sizeof(header), header)) ||
        FAILED(frame.ParseHeader(header, sizeof(header)))) {
        return 0;
    }
    // Bits to bytes: a 128000 bit/s frame gives 16000 bytes per second.
    return frame.bitRate / 8;
}

// Builds and drops the decoder graph; the format stays zeroed unless the input type is a wave format.
HRESULT ProbeDecoderInput(const wchar_t* path, int32_t sourceKind, WAVEFORMATEX* format, int64_t* durationMs,
                          std::function<bool()> wanted) {
    // The wanted test goes to the graph, so SetFile's wait for the single-decode token can end
    // early with E_ABORT.
    std::unique_ptr<ITranscode2> graph(CreateTranscode2(nullptr, std::move(wanted)));
    if (!graph) return E_OUTOFMEMORY;
    HRESULT hr = graph->SetFile(path, sourceKind);
    if (SUCCEEDED(hr)) {
        AM_MEDIA_TYPE type{};
        hr = graph->GetInputMediaType(&type);
        if (SUCCEEDED(hr)) {
            // True when the type carries a wave format block, which is then copied into format.
            const bool waveFormat = CopyWaveFormatBlock(type, format);
            if (!waveFormat && IsEqualGUID(type.majortype, MEDIATYPE_Stream) &&
                IsEqualGUID(type.subtype, MEDIASUBTYPE_MPEG1Audio)) {
                // Where one filter parses and decodes the stream (Wine's), the decoder's input is
                // the bare byte stream; the stream splitter still tells the compressed format a
                // separate layer-3 decoder is handed, as on Windows.
                hr = GetSplitterAudioFormat(path, format);
                // A failed splitter probe returns its HRESULT with the format cleared again, so no
                // part-filled record escapes.
                if (FAILED(hr)) std::memset(format, 0, kWaveFormatBytes);
            } else if (!waveFormat) {
                hr = E_FAIL;
            }
        }
        // Safe on the failure path too, because type starts zeroed.
        FreeMediaTypeContents(type);
        if (SUCCEEDED(hr) && IsMpegAudio(*format) && format->nAvgBytesPerSec == 0)
            format->nAvgBytesPerSec = FirstFrameBytesPerSecond(path);
        LONGLONG duration = 0;
        // The graph's GetDuration already converts to milliseconds; on failure durationMs keeps
        // whatever the caller put there.
        if (SUCCEEDED(graph->GetDuration(&duration))) *durationMs = duration;
    }
    // Gives the single-decode token back.
    graph->Release();
    return hr;
}

}  // namespace

// For example, kMediaWma gives 2 and any code between kMediaM4a and kMediaMp4 gives 3.
int32_t GetTranscodeSourceKind(int32_t mediaType, int32_t* sourceKind) {
    if (sourceKind == nullptr) return -1;
    if (mediaType == kMediaMp3) {
        *sourceKind = 1;
    } else if (mediaType == kMediaWma) {
        *sourceKind = 2;
    } else if (mediaType >= kMediaM4a && mediaType <= kMediaMp4) {
        *sourceKind = 3;
    } else if (mediaType >= kMediaCodecFamilyFirst && mediaType <= kMediaCodecFamilyLast) {
        *sourceKind = 4;
    } else {
        *sourceKind = 0;
        return -1;
    }
    return 0;
}

int32_t GetAudioFormatAndDuration(const wchar_t* path, int32_t mediaType, WAVEFORMATEX* format, int64_t* durationMs,
                                  std::function<bool()> wanted) {
    if (format == nullptr || durationMs == nullptr) return -1;
    std::memset(format, 0, kWaveFormatBytes);
    int32_t sourceKind = 0;
    // The result is ignored: an unknown code leaves sourceKind at 0, which SetFile treats as the
    // RenderFile path.
    GetTranscodeSourceKind(mediaType, &sourceKind);
    // Only exactly S_OK counts as success; S_FALSE or any other success code also gives -1.
    return ProbeDecoderInput(path, sourceKind, format, durationMs, std::move(wanted)) == S_OK ? 0 : -1;
}

int32_t GetAudioFormatAndDurationW(const std::wstring& path, int32_t mediaType, MediaAudioInfo* info,
                                   std::function<bool()> wanted) {
    if (info == nullptr) return -1;
    WAVEFORMATEX format;
    int64_t durationMs = 0;
    const int32_t result = GetAudioFormatAndDuration(path.c_str(), mediaType, &format, &durationMs, std::move(wanted));
    if (result == 0) {
        // Bytes back to bits: 16000 bytes per second is stored as 128000.
        info->bitRate = static_cast<int32_t>(format.nAvgBytesPerSec * 8);
        info->sampleRate = static_cast<int32_t>(format.nSamplesPerSec);
        info->channelCount = format.nChannels;
        info->formatTag = format.wFormatTag;
    }
    // Written even on failure; it stays 0 when the graph gave no duration.
    info->durationMs = durationMs;
    return result;
}

HRESULT GetMediaDurationMs(const wchar_t* path, int64_t* durationMs) {
    if (durationMs == nullptr) return E_POINTER;
    IGraphBuilder* graph = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr)) return hr;
    // RenderFile builds the platform's full playback chain, but the graph is never run.
    hr = graph->RenderFile(path, nullptr);
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    LONGLONG duration = 0;
    if (SUCCEEDED(hr)) hr = seeking->GetDuration(&duration);
    // 100-nanosecond units.
    if (SUCCEEDED(hr)) *durationMs = duration / 10000;
    // Both references are released on every path; seeking is null when the query was never made or
    // failed.
    if (seeking != nullptr) seeking->Release();
    graph->Release();
    return hr;
}
