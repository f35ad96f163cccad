// The other program of the replacement tests: replaces "MUSIC\song.mp3" on a simulated player with
// a source file, the player held at a delete until the test ends the program, as one killed at
// that step. Arguments: player id, player folder, data folder, source file, "shared" or "unique"
// names, the step ("delete": before the previous copy's delete; "deleted": after it), and the
// event to set once the step is held.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "library/content/TNContent.h"
#include "library/device/MTPDeviceController.h"
#include "standins/wpd/WpdStandinControl.h"

namespace {

template <class T>
T Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 8) return 2;
    const std::wstring playerId = argv[1], playerFolder = argv[2], dataFolder = argv[3], source = argv[4];
    const bool unique = std::wstring(argv[5]) == L"unique";
    const std::wstring step = argv[6];
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[7]);
    if (held == nullptr) return 3;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 4;

    // The module the platform's classes load: the test registered it beside this program.
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    HMODULE standin = LoadLibraryW((folder + WPD_STANDIN_MODULE).c_str());
    if (standin == nullptr) return 5;
    auto attach = Resolve<WpdStandinAttachFn>(standin, "WpdStandinAttach");
    auto armFault = Resolve<WpdStandinArmFaultFn>(standin, "WpdStandinArmFault");
    auto stall = Resolve<WpdStandinStallFn>(standin, "WpdStandinStall");
    auto heldCalls = Resolve<WpdStandinHeldCallsFn>(standin, "WpdStandinHeldCalls");
    if (!attach || !armFault || !stall || !heldCalls) return 6;
    if (FAILED(attach(playerId.c_str(), (L"Player " + playerId).c_str(), L"Tavrel", L"Simulated player", L"MTP: 1.0",
                      playerFolder.c_str(), L"Internal Storage", 64ull << 20))) {
        return 7;
    }

    CMTPDeviceController controller;
    if (FAILED(controller.InitializeCom())) return 8;
    controller.SetLocalDataFolder(dataFolder);
    if (controller.FindDevice() != 1) return 9;
    CTNContent song(0, CTNContent::kSong);
    song.sourcePath = source;
    song.relativePath = L"MUSIC\\song.mp3";
    song.fileType = 0;
    song.replaceExisting = 1;
    // Such a player refuses the first rename, that of the new copy to the name still taken.
    if (unique) armFault(kWpdFaultRename, 1, E_FAIL);
    stall(step == L"deleted" ? kWpdStallDeleted : kWpdStallDelete, 1, INFINITE);
    std::atomic<HRESULT> written{E_PENDING};
    std::thread writer([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        written = controller.WriteContent(L"MUSIC\\song.mp3", &song);
        CoUninitialize();
    });
    while (heldCalls() == 0 && written == E_PENDING) Sleep(5);
    if (heldCalls() > 0) SetEvent(held);
    // Held at the step until the test ends the program; a write that ended unheld says how.
    writer.join();
    std::printf("the replacement ended unheld: 0x%08lX\n", static_cast<unsigned long>(written.load()));
    return 10;
}
