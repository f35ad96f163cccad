#pragma once
// A program started by a test, e.g. one whose windows the test drives. A process still running
// when the object goes is ended, so a failed test leaves nothing behind.

#include <windows.h>

#include <string>

class CTestProcess {
public:
    CTestProcess() = default;
    ~CTestProcess();
    CTestProcess(const CTestProcess&) = delete;
    CTestProcess& operator=(const CTestProcess&) = delete;

    // program: full path; arguments: the rest of the command line. False while the last process
    // started runs. With an output file, the process's standard output and error go there (what
    // Wine itself prints, such as an unhandled exception, still goes to the test's own output).
    bool Start(const std::wstring& program, const std::wstring& arguments, const std::wstring& outputFile = L"");
    DWORD Id() const { return id_; }
    // True when the process ended within the time; its exit code then.
    bool Wait(DWORD timeoutMs, DWORD* exitCode = nullptr);

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};
