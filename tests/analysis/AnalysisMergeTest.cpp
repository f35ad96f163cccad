/*
 * Checks that CleanAnalysisPayload removes every GMMD record from a payload and keeps the other
 * records in their order. Each payload is built from records with a 20-byte header. Each case is
 * run on its own payload. When only GMMD records are present, the call must return S_FALSE and set
 * the output to null. A payload that does not split evenly into records comes back unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/analysis/AnalysisMerge.h"

namespace {

// One record: the tag, twelve bytes of header, the big-endian data length, the data.
std::string Record(const char* tag, const std::string& data) {
    std::string record(tag, 4);
    record += std::string(12, '\0');
    const uint32_t length = static_cast<uint32_t>(data.size());
    // Shifts of 24, 16, 8 and 0 write the length most significant byte first, so one byte of data
    // gives the length bytes 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>((length >> shift) & 0xFF);
    return record + data;
}

std::unique_ptr<CTNByteArray> Payload(const std::string& bytes) {
    std::unique_ptr<CTNByteArray> payload(CTNByteArray::Create(static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(S_OK, payload->SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return payload;
}

}  // namespace

TEST(AnalysisMergeTest, CleaningKeepsEverythingButTheEnginesPrivateRecords) {
    const std::string private1 = Record("GMMD", "engine state");
    const std::string private2 = Record("GMMD", "more state");
    const std::string loudness = Record("STBF", "\x40");
    const std::string fed = Record("STSA", std::string("\0\0\x10\0", 4));
    struct Case {
        const char* what;
        std::string payload;
        HRESULT expected;
        std::string clean;
    };
    const Case cases[] = {
        {"private and public records", private1 + loudness + private2 + fed, S_OK, loudness + fed},
        {"no private records", loudness + fed, S_OK, loudness + fed},
        {"only private records: nothing travels", private1 + private2, S_FALSE, ""},
        {"not parsable: kept as it is", private1 + "abc", S_OK, private1 + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto payload = Payload(c.payload);
        // The output starts non-null so that the S_FALSE case shows the call itself writes
        // nullptr.
        CTNByteArray* clean = reinterpret_cast<CTNByteArray*>(1);
        EXPECT_EQ(c.expected, CleanAnalysisPayload(payload.get(), &clean));
        // Taking ownership before the branch frees the output on every path; deleting null does
        // nothing.
        std::unique_ptr<CTNByteArray> owned(clean);
        if (c.expected == S_FALSE) {
            EXPECT_EQ(nullptr, clean);
            continue;
        }
        ASSERT_NE(nullptr, clean);
        EXPECT_EQ(c.clean, std::string(reinterpret_cast<const char*>(clean->data), clean->length));
    }
}
