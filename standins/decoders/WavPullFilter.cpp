/*
 * A source-side filter whose input pin takes a byte stream and, on connecting, hands its
 * IAsyncReader to the filter to parse a PCM WAV header into format_, dataOffset_ and dataSize_.
 * The output pin offers the single type OutputType builds from those. Run starts a push thread
 * when a reader and a connected output are present, and PushLoop reads the data chunk by chunk,
 * delivering timed samples and then end of stream. A dataSize_ of 0 means no header is known;
 * Inactive and the destructor stop the thread.
 */
#include "standins/decoders/WavPullFilter.h"

#include <cstring>

namespace {
// Most bytes one sample carries, cut down to whole blocks by ChunkBytes.
const LONG kChunkBytes = 8192;
// The data chunk must be found within this many bytes from the start of the stream.
const LONGLONG kHeaderWindow = 4096;
}  // namespace

CWavPullInputPin::CWavPullInputPin(CWavPullFilter* filter, CCriticalSection* lock, const wchar_t* name)
    : CDsBasePin(filter, lock, name, PINDIR_INPUT), owner_(filter) {}

HRESULT CWavPullInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    return IsEqualGUID(type->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
}

HRESULT CWavPullInputPin::CompleteConnect(IPin* peer) {
    // reader_ keeps this reference until BreakConnect releases it.
    HRESULT hr = peer->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_));
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    hr = owner_->ReadHeader(reader_);
    // A stream that is not PCM WAV refuses the connection.
    return FAILED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
}

HRESULT CWavPullInputPin::BreakConnect() {
    if (reader_ != nullptr) {
        reader_->Release();
        reader_ = nullptr;
    }
    // Zeroes dataSize_, so OutputType reports not connected until a new header is read.
    owner_->ForgetHeader();
    return S_OK;
}

CWavPushOutputPin::CWavPushOutputPin(CWavPullFilter* filter, CCriticalSection* lock, const wchar_t* name)
    : CDsOutputPin(filter, lock, name), owner_(filter) {}

HRESULT CWavPushOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    CMediaType ours;
    // Before a header is read, no type can be checked.
    if (FAILED(owner_->OutputType(&ours))) return VFW_E_NOT_CONNECTED;
    return IsEqualGUID(type->majortype, ours.majortype) && IsEqualGUID(type->subtype, ours.subtype) &&
                   IsEqualGUID(type->formattype, ours.formattype)
               ? S_OK
               : S_FALSE;
}

HRESULT CWavPushOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    // Exactly one type, at position 0.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return owner_->OutputType(type);
}

HRESULT CWavPushOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* requested) {
    // At least 4 buffers of ChunkBytes each.
    return SetAllocatorAtLeast(allocator, *requested, 4, owner_->ChunkBytes());
}

HRESULT CWavPushOutputPin::Inactive() {
    // The push thread is joined before the base pin goes inactive.
    owner_->StopPushing();
    return CDsOutputPin::Inactive();
}

CWavPullFilter::CWavPullFilter(const wchar_t* name, IUnknown* outer, REFCLSID clsid, const wchar_t* inputName,
                               const wchar_t* outputName, REFGUID outputSubtype)
    : CDsBaseFilter(name, outer, &filterLock_, clsid),
      input_(this, &filterLock_, inputName),
      output_(this, &filterLock_, outputName),
      outputSubtype_(outputSubtype) {}

CWavPullFilter::~CWavPullFilter() {
    // The thread stops first because PushLoop reads through the input pin's reader, which
    // BreakConnect releases.
    StopPushing();
    input_.BreakConnect();
    output_.BreakConnect();
}

CDsBasePin* CWavPullFilter::GetPin(int index) {
    if (index == 0) return &input_;
    if (index == 1) return &output_;
    return nullptr;
}

HRESULT CWavPullFilter::ReadStreamStart(IAsyncReader* reader, BYTE* header, LONG bytes) {
    LONGLONG total = 0, available = 0;
    HRESULT hr = reader->Length(&total, &available);
    if (FAILED(hr) || total < bytes) return E_FAIL;
    hr = reader->SyncRead(0, bytes, header);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CWavPullFilter::ReadHeader(IAsyncReader* reader) {
    LONGLONG total = 0, available = 0;
    HRESULT hr = reader->Length(&total, &available);
    // Fewer than 12 bytes cannot hold "RIFF", its size and "WAVE".
    if (FAILED(hr) || total < 12) return E_FAIL;
    BYTE header[kHeaderWindow] = {};
    const LONG window = static_cast<LONG>(total < kHeaderWindow ? total : kHeaderWindow);
    hr = reader->SyncRead(0, window, header);
    if (FAILED(hr)) return hr;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return E_FAIL;
    bool haveFormat = false;
    LONG at = 12;
    // Walks chunks of an 8-byte head (id and little-endian size) and an even-padded body. Example:
    // "fmt " at 12 with size 16 puts the next chunk at 36; "data" there gives dataOffset_ 44.
    while (window - at >= 8) {
        const uint32_t size = ReadLe32(header + at + 4);
        const LONG body = at + 8;
        if (std::memcmp(header + at, "fmt ", 4) == 0) {
            // Only the 16 bytes every PCM format has are copied, and cbSize is zeroed.
            if (size < 16 || static_cast<uint32_t>(window - body) < 16) return E_FAIL;
            std::memcpy(&format_, header + body, 16);
            format_.cbSize = 0;
            // A later "fmt " chunk replaces an earlier one; a non-PCM format or a zero block size
            // makes the following "data" chunk fail.
            haveFormat = format_.wFormatTag == WAVE_FORMAT_PCM && format_.nBlockAlign != 0;
        } else if (std::memcmp(header + at, "data", 4) == 0) {
            if (!haveFormat) return E_FAIL;
            dataOffset_ = body;
            // The chunk's length holds even when the file is shorter: reading past its end is the
            // error a truncated file gives.
            dataSize_ = size;
            return S_OK;
        }
        // Any chunk before "data" that runs past the window fails the header.
        if (size > static_cast<uint32_t>(window - body)) return E_FAIL;
        // An odd size is padded: size 5 skips 6 bytes.
        at = body + static_cast<LONG>(size + (size & 1));
    }
    return E_FAIL;
}

LONG CWavPullFilter::ChunkBytes() const {
    const LONG block = BlockBytes() != 0 ? BlockBytes() : 1;
    // Block 4 gives 8192, block 6 gives 8190, and block 10000 gives 10000; a block of 0 counts as
    // 1.
    return block < kChunkBytes ? kChunkBytes - kChunkBytes % block : block;
}

HRESULT CWavPullFilter::OutputType(CMediaType* type) {
    // A zero-length data chunk also counts as no header.
    if (dataSize_ == 0) return VFW_E_NOT_CONNECTED;
    type->Clear();
    type->majortype = MEDIATYPE_Audio;
    type->subtype = outputSubtype_;
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = format_.nBlockAlign;
    return type->SetFormat(&format_, sizeof(format_)) ? S_OK : E_OUTOFMEMORY;
}

// Streaming starts with the run, so the sink has its type before the first sample.
HRESULT STDMETHODCALLTYPE CWavPullFilter::Run(REFERENCE_TIME start) {
    CScopedLock lock(filterLock_);
    const HRESULT hr = CDsBaseFilter::Run(start);
    // Under the filter lock; the thread starts only once. Without a reader or a connected output
    // the run succeeds but pushes nothing.
    if (FAILED(hr) || pusher_.IsRunning() || input_.Reader() == nullptr || !output_.IsConnected()) return hr;
    return pusher_.Start(PushEntry, this);
}

void CWavPullFilter::StopPushing() { pusher_.Stop(); }

bool CWavPullFilter::PauseUnlessStopped(DWORD milliseconds) const {
    constexpr DWORD kSliceMs = 20;
    // Sleeps in 20 ms slices, so 50 ms waits 60 ms; false as soon as a stop is asked.
    for (DWORD waited = 0; waited < milliseconds && !pusher_.StopRequested(); waited += kSliceMs) Sleep(kSliceMs);
    return !pusher_.StopRequested();
}

void CWavPullFilter::PushEntry(void* self) { static_cast<CWavPullFilter*>(self)->PushLoop(); }

void CWavPullFilter::PushLoop() {
    IAsyncReader* reader = input_.Reader();
    LONGLONG sent = 0;
    while (!pusher_.StopRequested() && sent < dataSize_) {
        // No pause before the first sample.
        if (sent != 0 && !PauseUnlessStopped(ChunkPauseMs())) return;
        IMediaSample* sample = nullptr;
        if (FAILED(output_.GetDeliveryBuffer(&sample))) return;
        const LONG chunk = ChunkBytes();
        LONG length = static_cast<LONG>(dataSize_ - sent < chunk ? dataSize_ - sent : chunk);
        length -= length % BlockBytes();
        // Whole blocks, with a tail shorter than one block sent as is. Example: block 4 and 6
        // bytes left gives 4, then 2.
        if (length == 0) length = static_cast<LONG>(dataSize_ - sent);
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        HRESULT hr = reader->SyncRead(dataOffset_ + sent, length, buffer);
        // A short read returning S_FALSE counts as a failure too.
        if (hr != S_OK) {
            // A stream shorter than its header says: the run ends with an error, as a real
            // splitter ends it.
            sample->Release();
            NotifyEvent(EC_ERRORABORT, SUCCEEDED(hr) ? HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) : hr, 0);
            return;
        }
        sample->SetActualDataLength(length);
        REFERENCE_TIME begin = sent * 10000000 / format_.nAvgBytesPerSec;
        // In 100 ns units: 88200 sent at 176400 bytes a second begins at 5000000, half a second.
        REFERENCE_TIME end = (sent + length) * 10000000 / format_.nAvgBytesPerSec;
        sample->SetTime(&begin, &end);
        sample->SetSyncPoint(TRUE);
        hr = output_.Deliver(sample);
        sample->Release();
        // Any delivery other than S_OK ends the loop without end of stream.
        if (hr != S_OK) return;
        sent += length;
    }
    // End of stream is sent only when the data ran out, not after a stop.
    if (!pusher_.StopRequested()) output_.DeliverEndOfStream();
}
