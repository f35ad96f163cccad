#include "standins/wpd/PresetPlayers.h"

#include <mutex>
#include <set>

#include "library/util/ScopedWin.h"
#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CallStall.h"
#include "tests/firmware/SimulatedMtpPlayers.h"

namespace standin {

const wchar_t kPresetPlayersKey[] = L"Software\\Quillbay\\Standins\\WpdPlayers";

namespace {

const DWORD kMaxPlayers = 16;
const DWORD kDefaultCapacityMiB = 256;

// A REG_SZ of at most MAX_PATH characters; the fallback when missing or of another type.
std::wstring ReadText(HKEY key, const wchar_t* name, const wchar_t* fallback) {
    wchar_t text[MAX_PATH + 1];
    DWORD bytes = sizeof(text);
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS) return fallback;
    return text;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// A player described with a "VendorModel" carries the maker's vendor extension, so the firmware
// library finds it: its Get Device Info reply names that model, its firmware versions, its serial
// and its two model code bytes ("VendorModelCode", high byte first).
void AttachMakerExtension(HKEY key, const std::wstring& id) {
    const std::wstring model = ReadText(key, L"VendorModel", L"");
    if (model.empty()) return;
    DWORD code = 0;
    DWORD bytes = sizeof(code);
    RegGetValueW(key, nullptr, L"VendorModelCode", RRF_RT_REG_DWORD, nullptr, &code, &bytes);
    SimVendorConfig vendor;
    vendor.extensionDescription = kPlayerExtensionDescription;
    vendor.opcodes = kPlayerOpcodes;
    vendor.deviceInfo = MtpDeviceInfo(Narrow(model), Narrow(ReadText(key, L"VendorFirmware", L"1.00")),
                                      Narrow(ReadText(key, L"VendorSecondFirmware", L"0.40")),
                                      Narrow(ReadText(key, L"VendorSerial", L"")), static_cast<BYTE>(code >> 8),
                                      static_cast<BYTE>(code));
    vendor.operationLog = ReadText(key, L"VendorLog", L"");
    vendor.updateCommandEvent = ReadText(key, L"VendorUpdateEvent", L"");
    CSimulatedPlayers::Instance().SetVendor(id, vendor);
}

// A player described with a "StallCall" ("write", "delete" or "list") holds the "StallNth" (default 1) call of
// that kind for "StallMs" milliseconds, counted from the first time the process lists the player;
// each hold, as it begins, sets the event named by "StallEvent"; with "StallHoldsPlayer" 1 the
// held call holds the player, whose other calls wait for it. The stand-in's holds are the
// process's, so the first described player that asks for one sets it.
void ArmStall(HKEY key) {
    static volatile LONG armed = 0;
    const std::wstring call = ReadText(key, L"StallCall", L"");
    const CCallStall::Call kind = call == L"write"    ? CCallStall::kWrite
                                  : call == L"delete" ? CCallStall::kDelete
                                  : call == L"list"   ? CCallStall::kList
                                                      : CCallStall::kCount;
    if (kind == CCallStall::kCount || InterlockedExchange(&armed, 1) != 0) return;
    DWORD nth = 1;
    DWORD milliseconds = 0;
    DWORD bytes = sizeof(nth);
    RegGetValueW(key, nullptr, L"StallNth", RRF_RT_REG_DWORD, nullptr, &nth, &bytes);
    bytes = sizeof(milliseconds);
    RegGetValueW(key, nullptr, L"StallMs", RRF_RT_REG_DWORD, nullptr, &milliseconds, &bytes);
    DWORD holdsPlayer = 0;
    bytes = sizeof(holdsPlayer);
    RegGetValueW(key, nullptr, L"StallHoldsPlayer", RRF_RT_REG_DWORD, nullptr, &holdsPlayer, &bytes);
    CCallStall::Instance().SetHoldsPlayer(holdsPlayer != 0);
    const std::wstring eventName = ReadText(key, L"StallEvent", L"");
    if (!eventName.empty()) CCallStall::Instance().SignalHoldsTo(eventName);
    CCallStall::Instance().Arm(kind, static_cast<LONG>(nth), milliseconds);
}

// The id of the player attached, or empty.
std::wstring AttachPreset(HKEY players, const wchar_t* name) {
    CScopedRegKey key;
    if (RegOpenKeyExW(players, name, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return std::wstring();
    DWORD capacity = kDefaultCapacityMiB;
    DWORD bytes = sizeof(capacity);
    RegGetValueW(key.Get(), nullptr, L"CapacityMiB", RRF_RT_REG_DWORD, nullptr, &capacity, &bytes);
    SimDeviceConfig config{ReadText(key.Get(), L"DeviceId", L""),
                           ReadText(key.Get(), L"FriendlyName", name),
                           ReadText(key.Get(), L"Manufacturer", L"Quillbay"),
                           ReadText(key.Get(), L"Description", L"Simulated player"),
                           ReadText(key.Get(), L"Protocol", L"MTP: 1.0"),
                           ReadText(key.Get(), L"Folder", L""),
                           ReadText(key.Get(), L"StorageName", L"Internal storage"),
                           static_cast<ULONGLONG>(capacity) << 20};
    // Attach refuses a player without an id or a folder.
    if (FAILED(CSimulatedPlayers::Instance().Attach(config))) return std::wstring();
    AttachMakerExtension(key.Get(), config.id);
    ArmStall(key.Get());
    return config.id;
}

}  // namespace

// A described player whose description another process removed is unplugged: it is no longer
// listed, and its calls fail as a pulled player's do.
void AttachPresetPlayers() {
    static std::mutex lock;
    static std::set<std::wstring> described;
    std::set<std::wstring> attached;
    CScopedRegKey players;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPresetPlayersKey, 0, KEY_READ, players.Receive()) == ERROR_SUCCESS) {
        for (DWORD index = 0; index < kMaxPlayers; ++index) {
            wchar_t name[256];
            DWORD length = 256;
            if (RegEnumKeyExW(players.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            const std::wstring id = AttachPreset(players.Get(), name);
            if (!id.empty()) attached.insert(id);
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    for (const std::wstring& id : described) {
        if (attached.count(id) == 0) CSimulatedPlayers::Instance().Detach(id);
    }
    described = std::move(attached);
}

}  // namespace standin
