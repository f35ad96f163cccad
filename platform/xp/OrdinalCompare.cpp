/*
 * Compares two texts without regard to letter case, using the system's CompareStringOrdinal when
 * it exists and otherwise mapping both texts to invariant upper case. SystemCompare looks that
 * function up once, and what it finds, the function or null, decides the path every later call
 * takes.
 */
#include "platform/xp/OrdinalCompare.h"

#include <cwchar>
#include <string>

namespace {

using CompareStringOrdinalFunction = int(WINAPI*)(LPCWSTR, int, LPCWSTR, int, BOOL);

CompareStringOrdinalFunction SystemCompare() {
    static CompareStringOrdinalFunction volatile resolved = nullptr;
    // Kept apart from the pointer, so a lookup that found nothing is remembered as well and not
    // repeated.
    static volatile LONG looked = 0;
    if (looked == 0) {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (kernel != nullptr) {
            resolved = reinterpret_cast<CompareStringOrdinalFunction>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "CompareStringOrdinal")));
        }
        looked = 1;
    }
    return resolved;
}

bool UpperCase(const wchar_t* text, int length, std::wstring* upper) {
    upper->assign(text, static_cast<size_t>(length));
    // An empty text needs no mapping; the empty copy is already the result.
    if (length == 0) return true;
    // Maps in place over the copy; a mapping that yields a length other than the input's counts as
    // a failure.
    return LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text, length, &(*upper)[0], length) == length;
}

}  // namespace

bool EqualsOrdinalIgnoringCase(const wchar_t* left, int leftLength, const wchar_t* right, int rightLength) {
    if (left == nullptr || right == nullptr) return false;
    if (CompareStringOrdinalFunction compare = SystemCompare()) {
        return compare(left, leftLength, right, rightLength, TRUE) == CSTR_EQUAL;
    }
    return EqualsInInvariantUpperCase(left, leftLength, right, rightLength);
}

bool EqualsInInvariantUpperCase(const wchar_t* left, int leftLength, const wchar_t* right, int rightLength) {
    if (left == nullptr || right == nullptr) return false;
    if (leftLength < 0) leftLength = static_cast<int>(wcslen(left));
    if (rightLength < 0) rightLength = static_cast<int>(wcslen(right));
    // Lengths are compared before any mapping, so "ab" and "ABC" are unequal without calling
    // LCMapStringW.
    if (leftLength != rightLength) return false;
    std::wstring leftUpper;
    std::wstring rightUpper;
    return UpperCase(left, leftLength, &leftUpper) && UpperCase(right, rightLength, &rightUpper) &&
           leftUpper == rightUpper;
}
