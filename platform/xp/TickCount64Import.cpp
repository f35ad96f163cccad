#include "platform/xp/TickCount64.h"

// The static threads library (winpthreads) calls GetTickCount64 through its import pointer, which
// would keep every program from starting on XP. This pointer takes the import's place: the linker
// then draws nothing from kernel32 for that name.
#if defined(_WIN64)
#define QB_TICK_COUNT_64_IMPORT "__imp_GetTickCount64"
#else
#define QB_TICK_COUNT_64_IMPORT "__imp__GetTickCount64@0"
#endif
extern "C" {
ULONGLONG(WINAPI* qbTickCount64Import)() asm(QB_TICK_COUNT_64_IMPORT) = TickCount64;
}
