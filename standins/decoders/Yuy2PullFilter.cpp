/*
 * Derives from the WAV pull filter and replaces its header parsing and output type for the "QBY2"
 * format. ReadHeader validates the 16-byte header, counts the whole frames after it, and fills
 * format_ so the base push loop times one frame per sample. BlockBytes and ChunkBytes both return
 * the frame size, so each sample carries exactly one frame.
 */
#include "standins/decoders/Yuy2PullFilter.h"

#include <amvideo.h>

#include <cstring>

namespace {

// Sides of at most 2048 and at most 60 frames a second keep every size within 32 bits.
constexpr uint32_t kMaxSide = 2048;
// 2048 by 2048 at 2 bytes is 8388608 bytes a frame; times 60 and times 8 gives 4026531840 bits,
// within 32 bits.
constexpr uint32_t kMaxRate = 60;

}  // namespace

CYuy2PullFilter::CYuy2PullFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid)
    : CWavPullFilter(name, outer, clsid, L"In", L"Out", MEDIASUBTYPE_YUY2) {}

bool CYuy2PullFilter::ParsePictureHeader(const BYTE* header, Yuy2Pictures* pictures) {
    const uint32_t width = ReadLe32(header + 4);
    const uint32_t height = ReadLe32(header + 8);
    const uint32_t rate = ReadLe32(header + 12);
    // The width must be even because YUY2 packs two pixels into four bytes.
    if (std::memcmp(header, "QBY2", 4) != 0 || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        width % 2 != 0 || rate == 0 || rate > kMaxRate) {
        return false;
    }
    pictures->width = static_cast<LONG>(width);
    pictures->height = static_cast<LONG>(height);
    pictures->framesPerSecond = rate;
    return true;
}

HRESULT CYuy2PullFilter::PictureType(const Yuy2Pictures& pictures, CMediaType* type) {
    VIDEOINFOHEADER header = {};
    header.rcSource = {0, 0, pictures.width, pictures.height};
    header.rcTarget = header.rcSource;
    // Example: 320 by 240 is 153600 bytes a frame; at 25 frames a second that gives 30720000 bits.
    header.dwBitRate = static_cast<DWORD>(pictures.FrameBytes()) * pictures.framesPerSecond * 8;
    // In 100 ns units: 25 frames a second gives 400000.
    header.AvgTimePerFrame = 10000000 / pictures.framesPerSecond;
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = pictures.width;
    header.bmiHeader.biHeight = pictures.height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 16;
    header.bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    header.bmiHeader.biSizeImage = static_cast<DWORD>(pictures.FrameBytes());
    type->Clear();
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_YUY2;
    type->formattype = FORMAT_VideoInfo;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = static_cast<ULONG>(pictures.FrameBytes());
    return type->SetFormat(&header, sizeof(header)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYuy2PullFilter::ReadHeader(IAsyncReader* reader) {
    BYTE header[Yuy2Pictures::kHeaderBytes] = {};
    // Fails when the stream holds fewer than 16 bytes.
    HRESULT hr = ReadStreamStart(reader, header, Yuy2Pictures::kHeaderBytes);
    LONGLONG total = 0, available = 0;
    if (FAILED(hr) || FAILED(hr = reader->Length(&total, &available))) return hr;
    Yuy2Pictures pictures;
    if (!ParsePictureHeader(header, &pictures)) return E_FAIL;
    // A trailing partial frame is dropped: 16 bytes plus 2.5 frames gives 2.
    const LONGLONG frames = (total - Yuy2Pictures::kHeaderBytes) / pictures.FrameBytes();
    if (frames == 0) return E_FAIL;
    pictures_ = pictures;
    // The pull filter times samples by block size and byte rate: one block is one frame.
    format_ = {};
    // 153600 bytes at 25 frames a second gives 3840000, so the second frame begins at 153600 ×
    // 10000000 / 3840000 = 400000.
    format_.nAvgBytesPerSec = static_cast<DWORD>(pictures.FrameBytes()) * pictures.framesPerSecond;
    dataOffset_ = Yuy2Pictures::kHeaderBytes;
    dataSize_ = frames * pictures.FrameBytes();
    return S_OK;
}

HRESULT CYuy2PullFilter::OutputType(CMediaType* type) {
    if (dataSize_ == 0) return VFW_E_NOT_CONNECTED;
    return PictureType(pictures_, type);
}
