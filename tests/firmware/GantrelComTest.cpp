// The library as a caller's threads load it: loading and unloading do no COM work (they run under
// the loader lock), and each export readies COM on the calling thread and undoes it there.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "firmware/Gantrel.h"
#include "tests/firmware/SimulatedMtpPlayers.h"
#include "tests/util/UtilTestSupport.h"
#include "tests/wpd/WpdStandinSupport.h"

namespace {

using GetDevicesFn = HRESULT(__cdecl*)();
using GetDeviceCountFn = HRESULT(__cdecl*)(int*);
using GetDeviceInfoFn = HRESULT(__cdecl*)(DEVICE_INFO*, unsigned);
using CheckVersionFn = HRESULT(__cdecl*)(const wchar_t*, const wchar_t*);

// A hang shows as this bound passing; a thousand loads take seconds even under emulation.
constexpr DWORD kThreadBoundMs = 10 * 60 * 1000;

enum class ThreadCom { None, SingleThreaded, MultiThreaded };

const char* Name(ThreadCom com) {
    switch (com) {
        case ThreadCom::None: return "thread without COM";
        case ThreadCom::SingleThreaded: return "thread in a single-threaded apartment";
        case ThreadCom::MultiThreaded: return "thread in the multithreaded apartment";
    }
    return "";
}

template <class T>
T Bind(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// What CoInitializeEx for the multithreaded apartment answers on a thread in that COM state; the
// probe is undone again.
HRESULT ProbeCom() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr;
}

HRESULT ExpectedProbe(ThreadCom com) {
    switch (com) {
        case ThreadCom::None: return S_OK;
        case ThreadCom::SingleThreaded: return RPC_E_CHANGED_MODE;
        case ThreadCom::MultiThreaded: return S_FALSE;
    }
    return E_FAIL;
}

struct ThreadWork {
    ThreadCom com;
    std::function<void()> body;
};

DWORD WINAPI RunThreadWork(void* parameter) {
    ThreadWork* work = static_cast<ThreadWork*>(parameter);
    HRESULT hr = S_FALSE;
    if (work->com == ThreadCom::SingleThreaded) hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (work->com == ThreadCom::MultiThreaded) hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    work->body();
    if (work->com != ThreadCom::None && SUCCEEDED(hr)) CoUninitialize();
    return 0;
}

// Runs the body on a new thread in that COM state; false when it did not end within the bound.
bool RunOnThread(ThreadCom com, const std::function<void()>& body) {
    ThreadWork work{com, body};
    HANDLE thread = CreateThread(nullptr, 0, &RunThreadWork, &work, 0, nullptr);
    if (!thread) return false;
    const bool ended = WaitForSingleObject(thread, kThreadBoundMs) == WAIT_OBJECT_0;
    if (ended) CloseHandle(thread);
    return ended;
}

// The process's open handles. Wine answers GetProcessHandleCount with 0: there every handle value
// in the range its server hands out is asked about.
DWORD OpenHandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

const ThreadCom kAllKinds[] = {ThreadCom::None, ThreadCom::SingleThreaded, ThreadCom::MultiThreaded};

TEST(GantrelComTest, LoadExportsAndUnloadLeaveTheThreadsComAsItWas) {
    CWpdStandin standin;
    ASSERT_EQ(S_OK, standin.Install());
    CScratchFolder folder;
    const std::wstring id = MtpDeviceId(kMtpProduct, L"COM1");
    ASSERT_EQ(S_OK, standin.Attach(id, L"Tornelle", folder.Path()));
    ASSERT_EQ(S_OK, standin.SetVendor(id, kPlayerExtensionDescription, kPlayerOpcodes,
                                      MtpDeviceInfo("NW-T200", "2.05", "0.40", "COMSERIAL0000001", 1, 2)));
    for (ThreadCom com : kAllKinds) {
        SCOPED_TRACE(Name(com));
        const bool ended = RunOnThread(com, [com] {
            const HRESULT expected = ExpectedProbe(com);
            HMODULE module = LoadLibraryW(L"Gantrel.dll");
            ASSERT_NE(nullptr, module);
            EXPECT_EQ(expected, ProbeCom()) << "after the load";
            // COM is ready inside the export, whatever the thread brought.
            EXPECT_EQ(0, Bind<GetDevicesFn>(module, "GetDevices")());
            EXPECT_EQ(expected, ProbeCom()) << "after an export";
            int count = 0;
            Bind<GetDeviceCountFn>(module, "GetDeviceCount")(&count);
            std::vector<DEVICE_INFO> records(count > 0 ? count : 0);
            Bind<GetDeviceInfoFn>(module, "GetDeviceInfo")(records.data(), static_cast<unsigned>(records.size()));
            bool found = false;
            for (const DEVICE_INFO& record : records) found |= std::wstring(record.serial) == L"COMSERIAL0000001";
            EXPECT_TRUE(found) << "the simulated MTP player is listed";
            FreeLibrary(module);
            EXPECT_EQ(expected, ProbeCom()) << "after the unload";
        });
        EXPECT_TRUE(ended);
    }
    standin.Reset();
}

// A thousand loads in all, a third on each kind of thread. The statically linked thread runtime
// takes a TLS index at each load that it never gives back, and a process has about 1,088.
constexpr int kLoadsPerKind = 334;

TEST(GantrelComTest, AThousandLoadsNeitherHangNorLeakHandles) {
    for (ThreadCom com : kAllKinds) {
        SCOPED_TRACE(Name(com));
        DWORD before = 0, after = 0;
        int loaded = 0;
        const bool ended = RunOnThread(com, [&] {
            // A first load and unload brings in what the library's load needs for the process's life.
            if (HMODULE warm = LoadLibraryW(L"Gantrel.dll")) {
                Bind<GetDevicesFn>(warm, "GetDevices")();
                FreeLibrary(warm);
            }
            before = OpenHandleCount();
            for (int i = 0; i < kLoadsPerKind; ++i) {
                HMODULE module = LoadLibraryW(L"Gantrel.dll");
                if (!module) break;
                ++loaded;
                Bind<CheckVersionFn>(module, "CheckVersion")(L"1.00", L"1.01");
                // Now and then an export that works through COM.
                if (i % 32 == 0) Bind<GetDevicesFn>(module, "GetDevices")();
                FreeLibrary(module);
            }
            after = OpenHandleCount();
        });
        ASSERT_TRUE(ended) << "a load or unload hung";
        EXPECT_EQ(kLoadsPerKind, loaded);
        EXPECT_GT(before, 0u);
        // A handle kept per load would show hundreds of times over; allow for the process's own.
        EXPECT_LE(after, before + 10);
    }
}

}  // namespace
