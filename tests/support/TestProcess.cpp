/*
 * Starts one child program at a time, optionally with its output sent to a file. It keeps the
 * process handle so that Wait can be called again and the destructor can end the process.
 */
#include "tests/support/TestProcess.h"

CTestProcess::~CTestProcess() {
    if (process_ == nullptr) return;
    // A process still running is ended with exit code 1 and given up to five seconds to go.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

bool CTestProcess::Start(const std::wstring& program, const std::wstring& arguments, const std::wstring& outputFile) {
    // One process at a time: a new start only once the last one has ended.
    if (process_ != nullptr) {
        // If the previous process is still running, the start is refused and the old id is kept.
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(process_);
        process_ = nullptr;
        id_ = 0;
    }
    // The program is quoted so that a path with blanks stays one word; CreateProcessW may write
    // into this buffer, so the string must be mutable.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!outputFile.empty()) {
        // The handle is inheritable so the child gets it; handles are inherited only when there is
        // an output file.
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        output = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return false;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION information{};
    const BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, output != INVALID_HANDLE_VALUE,
                                        0, nullptr, nullptr, &startup, &information);
    // The child holds its own copy.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (!started) return false;
    // Only the process handle is kept.
    CloseHandle(information.hThread);
    process_ = information.hProcess;
    id_ = information.dwProcessId;
    return true;
}

bool CTestProcess::Wait(DWORD timeoutMs, DWORD* exitCode) {
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode != nullptr) GetExitCodeProcess(process_, exitCode);
    return true;
}
