#include "tests/itunes/ITunesStandinServer.h"

#include "library/itunes/SushiController.h"
#include "library/util/ModuleFolder.h"
#include "tests/support/HangBound.h"

#include <fstream>
#include <sstream>

namespace {

// One key holds both the fixture path (value Library) and the stalled server's process id (value
// ServerProcess); the destructor deletes the whole key.
const wchar_t kStandinKey[] = L"Software\\Quillbay\\Standins\\iTunes";
// Generous: the machine may run every test at once.
const DWORD kProcessLimitMs = HangBoundMs(60000);

}  // namespace

bool RunITunesStandin(const wchar_t* argument) {
    // The program path is quoted so that a module folder containing spaces still parses as one
    // token ahead of the switch.
    std::wstring command = L"\"" + GetModuleFolder() + L"QbStandinITunes.exe\" " + argument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line it is given, so it gets the string's own
    // writable buffer rather than c_str().
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // Starts as a failing code, so a run that outlives the limit and is terminated reports false.
    DWORD status = 1;
    if (WaitForSingleObject(process.hProcess, kProcessLimitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

CITunesStandinServer::CITunesStandinServer(std::wstring folder) : folder_(std::move(folder)) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    // Named objects are shared by every process of the prefix: the name is this process's own.
    stallEventName_ = L"QbITunesStandinStalled." + std::to_wstring(GetCurrentProcessId());
    // Manual reset: once set, the signal stays visible to WaitStalled and to the destructor's
    // zero-timeout check until KillStalledServer resets it.
    stalled_ = CreateEventW(nullptr, TRUE, FALSE, stallEventName_.c_str());
}

CITunesStandinServer::~CITunesStandinServer() {
    // A server still stalled when the object goes is ended first, before its registration and
    // folder are removed.
    if (stalled_ && WaitForSingleObject(stalled_, 0) == WAIT_OBJECT_0) KillStalledServer();
    if (stalled_) CloseHandle(stalled_);
    Unregister();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kStandinKey);
    WIN32_FIND_DATAW entry;
    // Only plain files in the folder are deleted; a subfolder left behind would make
    // RemoveDirectoryW fail.
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((folder_ + L"\\" + entry.cFileName).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
}

bool CITunesStandinServer::Register() { return RunITunesStandin(L"-RegServer"); }

bool CITunesStandinServer::Unregister() { return RunITunesStandin(L"-UnregServer"); }

bool CITunesStandinServer::UseLibrary(const std::string& text) {
    const std::wstring path = folder_ + L"\\library.txt";
    {
        // The inner scope closes the file, so the fixture is on disk before the registry names it;
        // the stream check catches a failed open or write.
        std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) return false;
    }
    // The size counts the terminating null: a 10-character path gives (10 + 1) * 2 = 22 bytes.
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kStandinKey, L"Library", REG_SZ, path.c_str(),
                           static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::string CITunesStandinServer::LoggedCalls() const {
    // If no log exists yet, nothing is copied and the result is an empty string.
    std::ifstream file(LogPath().c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool CITunesStandinServer::WaitStalled(DWORD timeoutMs) {
    return stalled_ && WaitForSingleObject(stalled_, timeoutMs) == WAIT_OBJECT_0;
}

bool CITunesStandinServer::KillStalledServer() {
    DWORD id = 0;
    DWORD size = sizeof(id);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kStandinKey, L"ServerProcess", RRF_RT_REG_DWORD, nullptr, &id, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The value is deleted and the event reset before the kill, so a second call finds no id and
    // returns false, and the destructor no longer sees a stall.
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kStandinKey, L"ServerProcess");
    if (stalled_) ResetEvent(stalled_);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    TerminateProcess(process, 3);
    // Waits for the process to be gone, so a caller that then starts a client meets a new server
    // rather than the dying one.
    const bool ended = WaitForSingleObject(process, kProcessLimitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

std::unique_ptr<CSushiController> ConnectToStandin(const std::wstring& pictureFolder, DWORD limitMs) {
    std::unique_ptr<CSushiController> client(new CSushiController(pictureFolder));
    const DWORD start = GetTickCount();
    // Retries every 200 ms. The unsigned tick subtraction stays correct when the counter wraps.
    while (client->Open() != CSushiController::kConnected) {
        if (GetTickCount() - start >= limitMs) return nullptr;
        Sleep(200);
    }
    return client;
}
