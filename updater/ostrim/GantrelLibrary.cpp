/*
 * Binds the firmware library's exports, either from a module it loads or from a set handed to it,
 * and lets a second binder share them with its own module reference. It wraps the player calls:
 * finding the one connected player, copying the firmware to the player's root and sending the
 * update command after a settle wait, and checking that the same player is still connected. Each
 * player call returns E_HANDLE while nothing is bound.
 */
#include "updater/ostrim/GantrelLibrary.h"

#include <cstdlib>
#include <cwchar>

#include "updater/ostrim/UpdateClock.h"

namespace {

// The player needs this long with the copied file before it accepts the update command.
constexpr DWORD kSettleBeforeCommandMs = 10000;

// Leaves `function` untouched when the export is missing; casting through void* turns the generic
// address into the typed pointer.
template <typename Function>
bool BindExport(HMODULE module, const char* name, Function& function) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) return false;
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    return true;
}

}  // namespace

HRESULT CGantrelLibrary::Load(const wchar_t* moduleName) {
    // Releases any earlier module and clears its exports first, so a failed load leaves the binder
    // unbound.
    Unload();
    m_module = LoadLibraryW(moduleName);
    if (m_module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    // Binding into a local means a missing export never leaves a half-filled set in m_exports.
    GantrelExports exports;
    if (!BindExport(m_module, "GetDevices", exports.getDevices) ||
        !BindExport(m_module, "GetDeviceCount", exports.getDeviceCount) ||
        !BindExport(m_module, "GetDeviceInfo", exports.getDeviceInfo) ||
        !BindExport(m_module, "CopyFirmwareBinary", exports.copyFirmwareBinary) ||
        !BindExport(m_module, "SendUpdateCommand", exports.sendUpdateCommand) ||
        !BindExport(m_module, "DeleteFirmwareBinary", exports.deleteFirmwareBinary) ||
        !BindExport(m_module, "CheckVersion", exports.checkVersion)) {
        FreeLibrary(m_module);
        m_module = nullptr;
        return E_FAIL;
    }
    m_exports = exports;
    m_bound = true;
    return S_OK;
}

void CGantrelLibrary::Attach(const GantrelExports& exports) {
    Unload();
    m_exports = exports;
    m_bound = true;
}

HRESULT CGantrelLibrary::ShareWith(CGantrelLibrary& other) const {
    // `other` is cleared before the check, so it ends up unbound whenever sharing fails.
    other.Unload();
    if (!m_bound) return E_HANDLE;
    // A module handle is the module's address: asking for the module at it adds a reference.
    if (m_module != nullptr &&
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(m_module), &other.m_module)) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // Attached exports have no module, so `other` gets the same pointers without a module
    // reference.
    other.m_exports = m_exports;
    other.m_bound = true;
    return S_OK;
}

void CGantrelLibrary::Unload() {
    if (m_module != nullptr) FreeLibrary(m_module);
    m_module = nullptr;
    m_bound = false;
    m_exports = GantrelExports();
}

HRESULT CGantrelLibrary::GetSinglePlayerInfo(DEVICE_INFO* info) {
    // Zeroed first, so callers get an empty record on every failure path.
    ZeroMemory(info, sizeof(*info));
    if (!m_bound) return E_HANDLE;
    HRESULT hr = m_exports.getDevices();
    if (FAILED(hr)) return hr;
    int count = 0;
    hr = m_exports.getDeviceCount(&count);
    if (FAILED(hr)) return hr;
    if (count > 1) return kSeveralPlayers;
    if (count < 1) return kNoPlayer;
    return m_exports.getDeviceInfo(info, 1);
}

HRESULT CGantrelLibrary::UpdateFirmware(DWORD vendorId, DWORD productId, const wchar_t* serial,
                                        const wchar_t* firmwareFile, IUpdateCommandGate* gate) {
    if (!m_bound) return E_HANDLE;
    if (firmwareFile == nullptr || *firmwareFile == L'\0') return E_INVALIDARG;
    wchar_t name[256] = {};
    wchar_t extension[256] = {};
    // Keeps only the name and extension: "C:\dl\fw.bin" gives targetPath "\fw.bin"; a part longer
    // than 255 characters fails here with E_INVALIDARG.
    if (_wsplitpath_s(firmwareFile, nullptr, 0, nullptr, 0, name, 256, extension, 256) != 0) return E_INVALIDARG;
    // Set before the copy, so it holds the path even when the copy fails.
    targetPath = std::wstring(L"\\") + name + extension;
    HRESULT hr = m_exports.copyFirmwareBinary(vendorId, productId, serial, firmwareFile, targetPath.c_str(), FALSE);
    // A result of 1 counts as success to FAILED, so it has to be checked here and is taken as the
    // player being gone.
    if (hr == 1) return kNoPlayer;
    if (FAILED(hr)) return hr;
    // Without a gate the settle wait cannot be cancelled.
    if (gate == nullptr) {
        m_clock.Sleep(kSettleBeforeCommandMs);
    } else if (!gate->SettleAndCommit(kSettleBeforeCommandMs)) {
        return kUpdateCancelled;
    }
    return m_exports.sendUpdateCommand(vendorId, productId, serial);
}

HRESULT CGantrelLibrary::CheckSamePlayer(const DEVICE_INFO& stored) {
    if (!m_bound) return E_HANDLE;
    DEVICE_INFO current;
    // No player, several players or a failed query all count as a different player.
    if (FAILED(GetSinglePlayerInfo(&current))) return 1;
    if (current.vendorId != stored.vendorId || current.productId != stored.productId) return 1;
    if (wcsncmp(current.serial, stored.serial, ARRAYSIZE(stored.serial)) != 0) return 1;
    return 0;
}
