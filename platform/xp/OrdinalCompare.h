#pragma once

#include <windows.h>

// True when both texts are equal, letter case aside, compared code unit by code unit as file
// systems compare names (CompareStringOrdinal where the system has it: Vista and later; on XP
// both texts in invariant upper case). A length of -1 means up to the terminating zero.
bool EqualsOrdinalIgnoringCase(const wchar_t* left, int leftLength, const wchar_t* right, int rightLength);

// The same comparison as XP makes it: both texts mapped to invariant upper case, then compared.
bool EqualsInInvariantUpperCase(const wchar_t* left, int leftLength, const wchar_t* right, int rightLength);
