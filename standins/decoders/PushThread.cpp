/*
 * Runs a loop on a thread started by _beginthreadex through the static Entry. Stop sets the flag
 * the loop polls, joins the thread and closes its handle; a null handle makes a second Stop do
 * nothing.
 */
#include "standins/decoders/PushThread.h"

#include <process.h>

HRESULT CPushThread::Start(void (*loop)(void* context), void* context) {
    loop_ = loop;
    context_ = context;
    // Cleared before each start, so a thread started again after Stop is not stopped at once.
    stopRequested_ = false;
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Entry, this, 0, nullptr));
    return thread_ != nullptr ? S_OK : E_OUTOFMEMORY;
}

void CPushThread::Stop() {
    if (thread_ == nullptr) return;
    stopRequested_ = true;
    // Blocks with no limit, so a loop that never checks StopRequested holds Stop forever.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

unsigned __stdcall CPushThread::Entry(void* self) {
    CPushThread* thread = static_cast<CPushThread*>(self);
    thread->loop_(thread->context_);
    return 0;
}
