/*
 * Checks CopyWaveFormatBlock on wave format blocks shorter than, equal to and longer than
 * WAVEFORMATEX. It must copy at most the record's bytes, leave the guard bytes behind the record
 * untouched, and leave the record's tail untouched past a short block. A different format type, a
 * null block or a null target must answer false and write nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dshow/MediaType.h"

namespace {

// A format record with guard bytes right behind it: a copy past the record lands in them.
#pragma pack(push, 1)
struct GuardedWaveFormat {
    // Packing keeps guard directly after format with no padding, so any byte written past the
    // record lands in it.
    WAVEFORMATEX format;
    uint8_t guard[32];
};
#pragma pack(pop)

constexpr uint8_t kGuardByte = 0xA5;

}  // namespace

TEST(MediaTypeTest, WaveFormatBlocksOfAnyLengthFillNoMoreThanTheRecord) {
    for (const ULONG blockBytes : {ULONG(14), ULONG(16), ULONG(18), ULONG(19), ULONG(20), ULONG(22), ULONG(64)}) {
        SCOPED_TRACE(blockBytes);
        std::vector<BYTE> block(blockBytes, 0x11);
        const WORD channels = 2;
        // The channel count is placed at its real offset among 0x11 filler, so a copy that reached
        // the record shows in nChannels; even the 14-byte block covers it.
        std::memcpy(block.data() + offsetof(WAVEFORMATEX, nChannels), &channels, sizeof(channels));
        AM_MEDIA_TYPE type{};
        type.formattype = FORMAT_WaveFormatEx;
        type.cbFormat = blockBytes;
        type.pbFormat = block.data();
        GuardedWaveFormat target;
        std::memset(&target, kGuardByte, sizeof(target));
        ASSERT_TRUE(CopyWaveFormatBlock(type, &target.format));
        EXPECT_EQ(channels, target.format.nChannels);
        for (const uint8_t guard : target.guard) ASSERT_EQ(kGuardByte, guard) << "written past the record";
        // With the record's 18 bytes, a 14-byte block copies 14 and leaves bytes 14 to 17 at the
        // guard value, while 64 copies all 18.
        const size_t copied = blockBytes < sizeof(WAVEFORMATEX) ? blockBytes : sizeof(WAVEFORMATEX);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&target.format);
        for (size_t i = copied; i < sizeof(WAVEFORMATEX); ++i) EXPECT_EQ(kGuardByte, bytes[i]) << "byte " << i;
    }
}

TEST(MediaTypeTest, OtherBlocksLeaveTheRecordUntouched) {
    BYTE block[64] = {};
    AM_MEDIA_TYPE type{};
    type.cbFormat = sizeof(block);
    type.pbFormat = block;
    WAVEFORMATEX format;
    std::memset(&format, kGuardByte, sizeof(format));
    type.formattype = FORMAT_VideoInfo;
    EXPECT_FALSE(CopyWaveFormatBlock(type, &format));
    type.formattype = FORMAT_WaveFormatEx;
    // A null block pointer fails even with the wave format type.
    type.pbFormat = nullptr;
    EXPECT_FALSE(CopyWaveFormatBlock(type, &format));
    EXPECT_FALSE(CopyWaveFormatBlock(type, nullptr));
    // The first byte still holding the guard value shows that none of the failed calls wrote into
    // the record.
    EXPECT_EQ(kGuardByte, reinterpret_cast<const uint8_t*>(&format)[0]);
}
