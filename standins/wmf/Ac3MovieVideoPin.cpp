/*
 * An output pin that pushes raw YUY2 pictures stored after a header at some offset in the source.
 * ReadPictures parses the header through the reader and counts whole frames, and the media type
 * and buffer size are derived from that header. A worker thread then reads each frame and delivers
 * it with timestamps. ReadPictures must succeed before the pin offers a type or pushes anything.
 * Inactive and the destructor stop the worker, and the destructor stops it before the reader is
 * released.
 */
#include "standins/wmf/Ac3MovieVideoPin.h"

CAc3MovieVideoPin::CAc3MovieVideoPin(CDsBaseFilter* filter, CCriticalSection* lock)
    : CDsOutputPin(filter, lock, L"Video") {}

CAc3MovieVideoPin::~CAc3MovieVideoPin() {
    StopPushing();
    ForgetPictures();
}

// Frames are counted by integer division, so a trailing partial frame is never read. For example,
// 1000 bytes after the header with 300-byte frames gives 3 frames and ignores the last 100 bytes.
// The reader is kept, with a reference, only on success.
bool CAc3MovieVideoPin::ReadPictures(IAsyncReader* reader, LONGLONG offset) {
    ForgetPictures();
    LONGLONG total = 0, available = 0;
    BYTE header[Yuy2Pictures::kHeaderBytes] = {};
    if (FAILED(reader->Length(&total, &available)) || total - offset < Yuy2Pictures::kHeaderBytes ||
        reader->SyncRead(offset, Yuy2Pictures::kHeaderBytes, header) != S_OK ||
        !CYuy2PullFilter::ParsePictureHeader(header, &pictures_)) {
        return false;
    }
    frames_ = (total - offset - Yuy2Pictures::kHeaderBytes) / pictures_.FrameBytes();
    if (frames_ == 0) return false;
    firstFrame_ = offset + Yuy2Pictures::kHeaderBytes;
    reader_ = reader;
    reader_->AddRef();
    return true;
}

void CAc3MovieVideoPin::ForgetPictures() {
    frames_ = 0;
    if (reader_ != nullptr) {
        reader_->Release();
        reader_ = nullptr;
    }
}

// Only the major type, subtype and format type GUIDs are compared, not the format block. S_FALSE
// rejects the type.
HRESULT CAc3MovieVideoPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
    CMediaType ours;
    if (FAILED(GetMediaType(0, &ours))) return VFW_E_NOT_CONNECTED;
    return IsEqualGUID(type->majortype, ours.majortype) && IsEqualGUID(type->subtype, ours.subtype) &&
                   IsEqualGUID(type->formattype, ours.formattype)
               ? S_OK
               : S_FALSE;
}

HRESULT CAc3MovieVideoPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!HasPictures()) return VFW_E_NOT_CONNECTED;
    return CYuy2PullFilter::PictureType(pictures_, type);
}

// Asks for at least 4 buffers, each able to hold one whole frame.
HRESULT CAc3MovieVideoPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* requested) {
    return SetAllocatorAtLeast(allocator, *requested, 4, pictures_.FrameBytes());
}

HRESULT CAc3MovieVideoPin::Inactive() {
    StopPushing();
    return CDsOutputPin::Inactive();
}

// Does nothing when already running, when no pictures were read, or when the pin is unconnected.
HRESULT CAc3MovieVideoPin::StartPushing() {
    if (pusher_.IsRunning() || !HasPictures() || !IsConnected()) return S_OK;
    return pusher_.Start(PushEntry, this);
}

void CAc3MovieVideoPin::StopPushing() { pusher_.Stop(); }

void CAc3MovieVideoPin::PushEntry(void* self) { static_cast<CAc3MovieVideoPin*>(self)->PushLoop(); }

// Times are in 100 ns units, so at 25 frames per second frame n begins at n*400000. A failed
// buffer, a failed read or any Deliver result other than S_OK ends the loop without end of stream.
// End of stream is sent only after the last frame, when no stop was requested.
void CAc3MovieVideoPin::PushLoop() {
    const LONG frameBytes = pictures_.FrameBytes();
    for (LONGLONG frame = 0; frame < frames_ && !pusher_.StopRequested(); ++frame) {
        IMediaSample* sample = nullptr;
        if (FAILED(GetDeliveryBuffer(&sample))) return;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        if (reader_->SyncRead(firstFrame_ + frame * frameBytes, frameBytes, buffer) != S_OK) {
            sample->Release();
            return;
        }
        sample->SetActualDataLength(frameBytes);
        REFERENCE_TIME begin = frame * 10000000 / pictures_.framesPerSecond;
        REFERENCE_TIME end = (frame + 1) * 10000000 / pictures_.framesPerSecond;
        sample->SetTime(&begin, &end);
        sample->SetSyncPoint(TRUE);
        const HRESULT hr = Deliver(sample);
        sample->Release();
        if (hr != S_OK) return;
    }
    if (!pusher_.StopRequested()) DeliverEndOfStream();
}
