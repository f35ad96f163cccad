#include "library/util/LeftBehindWork.h"

#include <atomic>

namespace {
std::atomic<bool> g_workLeftBehind{false};
}

void NoteWorkLeftBehind() { g_workLeftBehind = true; }

bool IsWorkLeftBehind() { return g_workLeftBehind; }
