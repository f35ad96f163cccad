/*
 * Reads the ten-byte ID3 tag header at the stream's current position, after skipping any zero
 * bytes in front of it, and works out where the tag ends. The namespace helpers decode the
 * header's seven-bits-per-byte sizes and plain big-endian numbers. Read first resets the header.
 * When the stream starts with an MPEG frame instead of a tag, Read rewinds the stream to 0 and
 * leaves the header marked as not present.
 */
#include "library/media/tags/Id3TagHeader.h"

#include <algorithm>
#include <cstring>

#include "library/media/tags/TagTypes.h"

namespace id3 {

// Each byte carries seven bits, most significant first, and its top bit is masked off: bytes 00 00
// 02 01 give (2<<7)|1 = 257.
uint32_t ReadSynchsafe(const uint8_t* bytes) {
    return (uint32_t(bytes[0] & 0x7F) << 21) | (uint32_t(bytes[1] & 0x7F) << 14) | (uint32_t(bytes[2] & 0x7F) << 7) |
           uint32_t(bytes[3] & 0x7F);
}

// This is the inverse of ReadSynchsafe for values below 2^28; any higher bits are dropped.
void WriteSynchsafe(uint32_t value, uint8_t* bytes) {
    bytes[0] = uint8_t((value >> 21) & 0x7F);
    bytes[1] = uint8_t((value >> 14) & 0x7F);
    bytes[2] = uint8_t((value >> 7) & 0x7F);
    bytes[3] = uint8_t(value & 0x7F);
}

// With more than four bytes, the first ones are shifted out of the 32-bit result.
uint32_t ReadBigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

uint32_t ReadFrameSize24(const uint8_t* bytes) {
    // A size with any top bit set cannot be synchsafe, so it is read as plain big-endian instead:
    // 00 00 01 80 gives 384, while 00 00 01 7F is synchsafe and gives (1<<7)|127 = 255.
    if ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) return ReadBigEndian(bytes, 4);
    return ReadSynchsafe(bytes);
}

}  // namespace id3

int32_t CId3TagHeader::VersionCode() const {
    switch (version) {
        case 0x0200: return id3::kVersion22;
        case 0x0300: return id3::kVersion23;
        // Version 3.1 is handled as 2.4.
        case 0x0301:
        case 0x0400: return id3::kVersion24;
        default: return id3::kVersionUnknown;
    }
}

uint64_t CId3TagHeader::End() const {
    if (!present) return 0;
    // For example, bodyStart 10 and size 1000 give 1010, or 1020 for a version 2.4 tag whose
    // footer flag is set.
    uint64_t end = uint64_t(bodyStart) + size;
    if (VersionCode() == id3::kVersion24 && (flags & id3::kFlagFooter)) end += 10;
    return end;
}

int32_t CId3TagHeader::Read(CTagStream* stream) {
    *this = CId3TagHeader();
    // Zero bytes before the tag are skipped a block at a time: a long run of them (a damaged or
    // padded file) read byte by byte held a gibibyte file up for many seconds.
    uint32_t position = 0;
    uint32_t streamSize = 0;
    // The search starts where the stream stands, not at 0.
    int32_t result = stream->Tell(&position);
    if (result == tag::kOk) result = stream->GetSize(&streamSize);
    if (result != tag::kOk) return result;
    uint8_t block[4096];
    while (position < streamSize) {
        const uint32_t length = std::min<uint32_t>(sizeof(block), streamSize - position);
        result = stream->Read(block, length);
        if (result != tag::kOk) return result;
        const uint8_t* first = std::find_if(block, block + length, [](uint8_t byte) { return byte != 0; });
        // Only the zero bytes are counted: when a nonzero byte turns up, the loop stops with
        // position on that byte.
        position += uint32_t(first - block);
        if (first != block + length) break;
    }
    uint8_t bytes[10];
    // Reading the block moved the stream past the first nonzero byte, so it is put back there
    // before the header is read.
    result = stream->Seek(position, kSeekBegin);
    if (result == tag::kOk) result = stream->Read(bytes, sizeof(bytes));
    if (result != tag::kOk) return result;

    bool tagStart = (bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') ||
                    (bytes[0] == 'e' && bytes[1] == 'a' && bytes[2] == '3');
    if (!tagStart) {
        // A stream that begins with 'I' or 'e' but lacks the full identifier is malformed, not
        // media.
        if (bytes[0] == 'I' || bytes[0] == 'e') return tag::kMalformed;
        // This accepts 0xFF followed by a byte whose top nibble is F or E and whose 0x06 bits are
        // not both zero.
        bool mpegFrame = bytes[0] == 0xFF && ((bytes[1] & 0xF0) == 0xF0 || (bytes[1] & 0xF0) == 0xE0) &&
                         (bytes[1] & 0x06) != 0;
        if (!mpegFrame) return tag::kMalformed;
        // With no tag, the stream goes back to 0, not to the end of the zeros, and the header
        // stays absent.
        return stream->Seek(0, kSeekBegin);
    }
    std::memcpy(identifier, bytes, 3);
    // The major version goes in the high byte: bytes 03 00 give 0x0300.
    version = uint16_t((bytes[3] << 8) | bytes[4]);
    if (VersionCode() == id3::kVersionUnknown) return tag::kMalformed;
    flags = bytes[5];
    size = id3::ReadSynchsafe(bytes + 6);
    present = true;
    // bodyStart is the position just after the ten header bytes.
    return stream->Tell(&bodyStart);
}
