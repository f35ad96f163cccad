#pragma once
// A fixture for the wizard's manager against the simulated MTP player: the analysis engine's and the
// decoders' stand-ins are registered for the suite, as the manager's stages make both.

#include <windows.h>

#include <gtest/gtest.h>

#include "library/util/ModuleFolder.h"
#include "tests/mtp/MtpTestSupport.h"
#include "tests/support/ServerModule.h"

class SetupStandinsTest : public MtpControllerTest {
protected:
    static void SetUpTestSuite() {
        engine_ = LoadLibraryW((GetModuleFolder() + L"QbStandinAnalysis.dll").c_str());
        decoders_ = LoadLibraryW((GetModuleFolder() + L"QbStandinDecoders.ax").c_str());
        ASSERT_EQ(S_OK, CallServerEntry(engine_, "DllRegisterServer"));
        ASSERT_EQ(S_OK, CallServerEntry(decoders_, "DllRegisterServer"));
    }
    static void TearDownTestSuite() {
        CallServerEntry(engine_, "DllUnregisterServer");
        CallServerEntry(decoders_, "DllUnregisterServer");
    }

    // The engine's stand-in, whose exports tell what a session saw.
    static inline HMODULE engine_ = nullptr;

private:
    static inline HMODULE decoders_ = nullptr;
};
