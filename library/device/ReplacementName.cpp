/*
 * Builds the names under which a new copy is written and checks names read back from a player
 * against exactly that form. Next mixes the process id, a performance-counter reading and a
 * per-process sequence into 32 bits, then prints them as eight upper-case hex digits between the
 * prefix and the suffix. IsOurs accepts a name only if its length, both ends and every digit
 * match.
 */
#include "library/device/ReplacementName.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

const wchar_t kPrefix[] = L"~qbw";
const wchar_t kSuffix[] = L".tmp";
// These lengths must equal those of kPrefix and kSuffix without their terminators, since IsOurs
// cuts the name with them.
constexpr size_t kPrefixLength = 4;
constexpr size_t kDigits = 8;
constexpr size_t kSuffixLength = 4;

std::atomic<uint32_t> sequence{0};

// Spreads neighbouring inputs over the whole range, so that two processes started in the same
// tick still draw different names.
uint32_t Mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(value ^ (value >> 31));
}

bool IsUpperHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); }

}  // namespace

std::wstring CReplacementName::Next() {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    // The process id fills the high half and the counter the low bits, and the sequence is bumped
    // before use and shifted into the top 16 bits. Two calls in the same counter tick therefore
    // still get different seeds, until the sequence's low 16 bits come round again.
    const uint64_t seed = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                          static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(++sequence) << 48);
    wchar_t digits[kDigits + 1];
    // %08X pads to eight upper-case digits, e.g. 0x1A2B gives 00001A2B.
    wsprintfW(digits, L"%08X", Mix(seed));
    return kPrefix + std::wstring(digits) + kSuffix;
}

bool CReplacementName::IsOurs(const std::wstring& name) {
    // A name must be 4 + 8 + 4 = 16 characters. A lower-case hex digit fails the digit loop, even
    // though Next never writes one.
    if (name.size() != kPrefixLength + kDigits + kSuffixLength) return false;
    if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
    if (name.compare(kPrefixLength + kDigits, kSuffixLength, kSuffix) != 0) return false;
    for (size_t i = kPrefixLength; i < kPrefixLength + kDigits; ++i) {
        if (!IsUpperHexDigit(name[i])) return false;
    }
    return true;
}
