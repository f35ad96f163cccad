#pragma once
// Programs that another program started: found by their file name, with the command line each
// was given, so a test sees what the real programs start without a stand-in launcher; and the
// handles a program holds, so a test sees what it keeps open over many runs.

#include <windows.h>

#include <string>
#include <vector>

// Ids of the running processes whose program file has that name ("Ostrim.exe"), any case.
std::vector<DWORD> ProcessesNamed(const std::wstring& fileName);

// Waits until a process of that name runs that is not among `before`; its id, or 0.
DWORD WaitForNewProcess(const std::wstring& fileName, const std::vector<DWORD>& before, DWORD timeoutMs);

// The command line the process was started with, read from its process parameters; empty when it
// cannot be read (the process ended, or the reader lacks the rights).
std::wstring ProcessCommandLine(DWORD processId);

// The same, waiting until the process has set it up (a process found right after its creation
// has not yet); empty when the time ran out.
std::wstring WaitForCommandLine(DWORD processId, DWORD timeoutMs);

// The program file the process runs, as the system names it; empty when it cannot be asked.
std::wstring ProcessImagePath(DWORD processId);

// Whether another process's command line can be read here. Under i386 emulation (qemu-user) Wine
// cannot read another process's memory, where the command line is kept.
bool OtherCommandLinesReadable();

// One open handle of a process: its kind ("Event", "Key", "Thread", ...; "?" when it cannot be
// asked) and, for a registry key, its path ("(deleted)" for a key deleted since it was opened).
struct HandleEntry {
    std::wstring kind;
    std::wstring name;
};

// The open handles of the process, found by their values up to a little past its handle count;
// empty when they cannot be had. (Under Wine, GetProcessHandleCount answers 0.)
std::vector<HandleEntry> ProcessHandles(DWORD processId);

// How many threads the process runs now (a Toolhelp snapshot); -1 when none can be taken.
int ThreadCountOf(DWORD processId);
// How many handles the process holds now, as the system's process list tells; -1 when it cannot
// be asked.
long HandleCountOf(DWORD processId);

// The command line without the program: what follows the (possibly quoted) first word, blanks
// after it dropped.
std::wstring ArgumentsOf(const std::wstring& commandLine);
