#pragma once

#include <string>

// The name a new copy is written under before it takes the place of the file or object it
// replaces: it sits beside the old one until the copy is whole, so a player pulled out at any
// moment still holds one complete song under the song's name. The name ("~qbw" and eight hex
// digits, ".tmp") is no media file a player lists, and is recognised as ours when a later
// connection clears what a pulled cable left.
class CReplacementName {
public:
    // A fresh name; each call gives another.
    static std::wstring Next();
    // Whether a name read back from a player has exactly the form that Next gives.
    static bool IsOurs(const std::wstring& name);
};
