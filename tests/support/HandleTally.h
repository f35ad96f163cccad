#pragma once
// A process's open handles counted by kind, so that a test sees what a program keeps open over
// many runs, and what the platform's own filter graphs leave behind, which is not the program's.

#include <windows.h>

#include <map>
#include <string>

using HandleCounts = std::map<std::wstring, int>;

// Under Wine (8.0) every filter graph's filter enumeration leaves open the registry keys of the
// filter registrations it read (a category's "Instance" keys, the user's "ActiveMovie\devenum",
// and the keys there that it deletes and writes anew while it still holds them), a platform fault
// that no program can close: these keys are counted apart, under this name.
extern const wchar_t kFilterRegistrationKeys[];

// The process's handles by kind ("Event", "Key", "Thread", ...), the platform's filter
// registration keys apart; empty when they cannot be listed.
HandleCounts HandleTally(DWORD processId);

// "Event 12, Key 40, ..." for a failure's message.
std::string TallyText(const HandleCounts& tally);

// What one of the platform's own filter graphs, made and let go, leaves behind in this process,
// by kind (under Wine an event of its filter mapper; on Windows nothing).
HandleCounts PlatformGraphLeftovers();

// How many handles `after` holds beyond `before` and what `graphs` platform graphs leave
// (`perGraph`), the filter registration keys not counted.
int HandlesGrown(const HandleCounts& before, const HandleCounts& after, const HandleCounts& perGraph, int graphs);
