/*
 * Holds the answers of a match and the environment channel between the lookup objects and the
 * test. Mode reads the QB_CDDB_STANDIN variable, IsMode compares the whole value, and
 * HoldWhenScripted blocks as the hold and noanswer modes ask. Report and Append write results back
 * into the process environment, where the test reads them.
 */
#include "standins/cdlookup/CddbStandinScript.h"

namespace cddb_standin {

const wchar_t kMatchIdentifier[] = L"STANDIN-CDDB-0001";
const BYTE kDataBlock[] = {'M', 'O', 'O', 'D', 0, 0, 0, 4, 'd', 'd', 'b', 'b'};
const ULONG kDataBlockSize = sizeof(kDataBlock);
const BYTE kCoverPicture[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                              0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 'c', 'd', 0xFF, 0xD9};
const ULONG kCoverPictureSize = sizeof(kCoverPicture);
HINSTANCE g_peerModule = nullptr;

std::wstring Mode() {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"QB_CDDB_STANDIN", value, 64);
    // Unset, or 64 characters or more (then the returned length is the size needed), falls back to
    // match.
    if (length == 0 || length >= 64) return L"match";
    return value;
}

bool IsMode(const wchar_t* mode) { return Mode() == mode; }

void HoldWhenScripted() {
    const std::wstring mode = Mode();
    const std::wstring never = L"noanswer=";
    if (mode.compare(0, never.size(), never) == 0) {
        if (HANDLE begun = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, mode.substr(never.size()).c_str())) {
            ReleaseSemaphore(begun, 1, nullptr);
            CloseHandle(begun);
        }
        // Never returns, so the hold branch below is not reached in this mode.
        Sleep(INFINITE);
    }
    const std::wstring prefix = L"hold=";
    if (mode.compare(0, prefix.size(), prefix) != 0) return;
    const std::wstring name = mode.substr(prefix.size());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    // Without that event the lookup goes on at once.
    if (release == nullptr) return;
    if (HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L".held").c_str())) {
        SetEvent(held);
        CloseHandle(held);
    }
    // The wait's result is ignored: after two minutes the lookup goes on as though released.
    WaitForSingleObject(release, 120000);
    CloseHandle(release);
}

void Report(const wchar_t* name, const std::wstring& value) { SetEnvironmentVariableW(name, value.c_str()); }

void Append(const wchar_t* name, const std::wstring& value) {
    wchar_t existing[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, existing, 4096);
    // An unset value, or one of 4096 characters or more, is dropped, and only the new text is
    // kept.
    std::wstring text = length > 0 && length < 4096 ? std::wstring(existing) : std::wstring();
    Report(name, text + value);
}

}  // namespace cddb_standin
