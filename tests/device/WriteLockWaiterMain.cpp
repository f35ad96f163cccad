// The other program of the write lock tests: waits for the player's write lock (the player id is
// its one argument) until the test ends it, as a program killed while it waits.
#include <windows.h>

#include "library/device/PlayerWriteLock.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    CPlayerWriteLock lock(argv[1]);
    const CPlayerWriteLock::CHold holding(lock, [] { return false; });
    return holding.IsHeld() ? 0 : 1;
}
