/*
 * Gives an MP4 box its base behaviour. Writing a box writes its header and then copies its payload
 * unchanged from the source stream. The box converts to its container or frame-box subclass only
 * when the family tag it holds matches. CopyPayload moves large payloads through a single heap
 * block and puts the source back at the position it had.
 */
#include "library/media/tags/Mp4Box.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "library/media/tags/Id3Frame.h"
#include "library/media/tags/Mp4ContainerBox.h"
#include "library/media/tags/Mp4FrameBox.h"
#include "library/media/tags/TagTypes.h"

CMp4BoxHeader NewMp4BoxHeader(uint32_t type, const uint8_t* userType) {
    CMp4BoxHeader header;
    header.type = type;
    // The user type is copied only for a uuid box, and only when one is given.
    if (type == mp4::kUuid && userType) std::memcpy(header.userType, userType, mp4::kUserTypeSize);
    // A new box has a size equal to its header length, so its payload starts right after the
    // header.
    header.size = header.HeaderLength();
    header.dataOffset = header.HeaderLength();
    return header;
}

int32_t mp4::CopyPayload(CTagStream* source, uint32_t offset, uint32_t length, CTagWriteStream* output) {
    constexpr uint32_t kSmallRange = 65536;
    // Blocks this large go around the source's window, and make the system calls' own cost small
    // beside the copying.
    constexpr uint32_t kLargeBlock = 1u << 20;
    // Ranges of up to 64 KiB go through the shared helper. Larger ones reuse one block of at most
    // 1 MiB, so a 3 MiB payload takes three reads and three writes.
    if (length <= kSmallRange) return tag::CopyStreamRange(source, offset, length, output);
    const uint32_t blockSize = std::min(length, kLargeBlock);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[blockSize]);
    if (!block) return tag::kOutOfMemory;
    uint32_t saved;
    // The source position is saved and restored even when a read or write fails.
    int32_t result = source->Tell(&saved);
    if (result == tag::kOk) result = source->Seek(offset, kSeekBegin);
    while (result == tag::kOk && length) {
        const uint32_t chunk = std::min(length, blockSize);
        result = source->Read(block.get(), chunk);
        if (result == tag::kOk) result = output->Write(block.get(), chunk);
        length -= chunk;
    }
    const int32_t restored = source->Seek(saved, kSeekBegin);
    // A copy error is reported ahead of an error from restoring the position.
    return result != tag::kOk ? result : restored;
}

int32_t CMp4Box::Locate(uint32_t* offset, uint32_t* size) const {
    if (!offset || !size) return tag::kInvalidArgument;
    *offset = m_header.dataOffset;
    *size = m_header.PayloadSize();
    return tag::kOk;
}

int32_t CMp4Box::Load(CTagStream* source) { return source ? tag::kOk : tag::kInvalidArgument; }

int32_t CMp4Box::Write(CTagStream* source, CTagWriteStream* output) {
    if (!source || !output) return tag::kInvalidArgument;
    // The stored size is written as it stands.
    int32_t result = m_header.Write(output, m_header.size);
    if (result != tag::kOk) return result;
    return mp4::CopyPayload(source, m_header.dataOffset, m_header.PayloadSize(), output);
}

// The base box holds no offsets, so there is nothing to shift.
int32_t CMp4Box::SetOffsetDelta(int64_t) { return tag::kOk; }

CMp4ContainerBox* CMp4Box::AsContainer() {
    // The cast is made only when the family tag matches; otherwise the result is null.
    return m_family == kContainerBox ? static_cast<CMp4ContainerBox*>(this) : nullptr;
}

CMp4FrameBox* CMp4Box::AsFrameBox() { return m_family == kFrameBox ? static_cast<CMp4FrameBox*>(this) : nullptr; }
