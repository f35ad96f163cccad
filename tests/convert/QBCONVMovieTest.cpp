// The converter's hold on the COM of the thread that makes it: what the constructor sets up there,
// the destructor undoes, whether the thread had an apartment before or not.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "library/media/convert/QBCONVMovie.h"
#include "tests/util/ThreadOfItsOwn.h"

namespace {

struct ConverterOnAThread {
    bool apartmentBefore;
    // What a set-up returns on the thread once the converter is gone and the thread undid its own.
    HRESULT setUpAfter = E_FAIL;
};

DWORD WINAPI MakeAndDeleteAConverter(void* param) {
    auto* run = static_cast<ConverterOnAThread*>(param);
    if (run->apartmentBefore && CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK) return 1;
    { CQBCONVMovie converter; }
    if (run->apartmentBefore) CoUninitialize();
    // A multithreaded set-up is refused while an apartment-threaded one is left on the thread.
    run->setUpAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(run->setUpAfter)) CoUninitialize();
    return 0;
}

TEST(QBCONVMovieTest, DeletingTheConverterUndoesItsComSetUpOnTheThreadThatMadeIt) {
    for (const bool apartmentBefore : {true, false}) {
        SCOPED_TRACE(apartmentBefore ? "thread with an apartment" : "thread without COM");
        ConverterOnAThread run{apartmentBefore};
        ASSERT_TRUE(RunOnThreadOfItsOwn(&MakeAndDeleteAConverter, &run));
        EXPECT_EQ(S_OK, run.setUpAfter);
    }
}

}  // namespace
