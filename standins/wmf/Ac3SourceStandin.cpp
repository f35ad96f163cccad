#include "standins/wmf/Ac3SourceStandin.h"

#include <cstring>

#include "platform/wmf/WindowsMedia.h"

namespace {

constexpr LONG kHeaderBytes = 24;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;
constexpr uint32_t kMaxPauseMs = 5000;

}  // namespace

// Counts every constructed object minus every destroyed one.
std::atomic<long> CAc3SourceStandin::alive_{0};

CAc3SourceStandin::CAc3SourceStandin(IUnknown* outer, REFCLSID clsid)
    : CWavPullFilter(L"AC-3 source stand-in", outer, clsid, L"In", L"Out", MEDIASUBTYPE_DolbyAc3),
      video_(this, FilterLock()) {
    ++alive_;
}

CDsBasePin* CAc3SourceStandin::GetPin(int index) {
    // Index 2 exists only while pictures are held, matching GetPinCount's 3; otherwise it answers
    // no pin.
    if (index == 2) return video_.HasPictures() ? &video_ : nullptr;
    return CWavPullFilter::GetPin(index);
}

HRESULT STDMETHODCALLTYPE CAc3SourceStandin::Run(REFERENCE_TIME start) {
    CScopedLock lock(*FilterLock());
    const HRESULT hr = CWavPullFilter::Run(start);
    // The picture pusher starts only once the base filter has run without failure.
    return FAILED(hr) ? hr : video_.StartPushing();
}

void CAc3SourceStandin::ForgetHeader() {
    CWavPullFilter::ForgetHeader();
    video_.ForgetPictures();
}

CAc3SourceStandin::~CAc3SourceStandin() { --alive_; }

HRESULT CAc3SourceStandin::ReadHeader(IAsyncReader* reader) {
    BYTE header[kHeaderBytes] = {};
    HRESULT hr = ReadStreamStart(reader, header, kHeaderBytes);
    if (FAILED(hr)) return hr;
    const uint32_t channels = ReadLe32(header + 4);
    const uint32_t rate = ReadLe32(header + 8);
    const uint32_t bits = ReadLe32(header + 12);
    const uint32_t dataBytes = ReadLe32(header + 16);
    const uint32_t pauseMs = ReadLe32(header + 20);
    // Accepted ranges: 1 to 8 channels, 8000 to 192000 samples per second, 8, 16 or 24 bits, and a
    // pause of at most 5000 ms.
    if (std::memcmp(header, "QBA3", 4) != 0 || channels == 0 || channels > kMaxChannels || rate < kMinRate ||
        rate > kMaxRate || (bits != 8 && bits != 16 && bits != 24) || pauseMs > kMaxPauseMs) {
        return E_FAIL;
    }
    format_ = {};
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(channels);
    format_.nSamplesPerSec = rate;
    format_.wBitsPerSample = static_cast<WORD>(bits);
    // For example, 2 channels of 16 bits give a block of 4 bytes, and at 48000 samples per second
    // that is 192000 bytes per second.
    format_.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format_.nAvgBytesPerSec = rate * format_.nBlockAlign;
    // Cuts a trailing partial block: 10 data bytes in blocks of 4 leave 8.
    const uint32_t whole = dataBytes - dataBytes % format_.nBlockAlign;
    if (whole == 0) return E_FAIL;
    // The header's length holds even when the file is shorter: reading past its end is the error.
    dataOffset_ = kHeaderBytes;
    dataSize_ = whole;
    pauseMs_ = pauseMs;
    // Pictures are looked for after the full declared length, partial block included. A false
    // answer is ignored, so the file then plays as sound alone.
    video_.ReadPictures(reader, kHeaderBytes + static_cast<LONGLONG>(dataBytes));
    return S_OK;
}
