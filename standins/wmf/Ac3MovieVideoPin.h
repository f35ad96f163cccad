#pragma once
// The picture pin of the AC-3 source stand-in, for files whose sound is followed by pictures in the
// stand-ins' raw movie format (a "QBY2" header, then whole YUY2 frames): pushes one frame per
// sample from a thread of its own, as a real splitter feeds each of its streams.

#include <windows.h>

#include "platform/dshow/OutputPin.h"
#include "standins/decoders/PushThread.h"
#include "standins/decoders/Yuy2PullFilter.h"

class CAc3MovieVideoPin : public CDsOutputPin {
public:
    CAc3MovieVideoPin(CDsBaseFilter* filter, CCriticalSection* lock);
    ~CAc3MovieVideoPin() override;

    // Looks for the pictures at `offset` of the stream; false (and no pictures) when none lie there.
    bool ReadPictures(IAsyncReader* reader, LONGLONG offset);
    void ForgetPictures();
    bool HasPictures() const { return frames_ > 0; }
    // Pushing runs from the filter's Run until the pin goes inactive or the frames are sent.
    HRESULT StartPushing();
    void StopPushing();

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* requested) override;
    HRESULT Inactive() override;

private:
    static void PushEntry(void* self);
    void PushLoop();

    IAsyncReader* reader_ = nullptr;
    Yuy2Pictures pictures_;
    LONGLONG firstFrame_ = 0;
    LONGLONG frames_ = 0;
    CPushThread pusher_;
};
