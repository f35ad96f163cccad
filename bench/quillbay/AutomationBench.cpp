// Quillbay's automation server from a script: the cold start of the server to the first event a
// script hears, and the round trip of one call from cscript against the same call to a minimal
// local server (one method, an apartment-threaded main thread, the same kind of registration) in
// alternating rounds of the same script, beside one call to a built-in in-process automation
// object. The goal: a call into Quillbay costs at most 1.5 times the minimal server's (the median
// of the rounds' own ratios). The server is the test server (its scripted coordinator answers with
// events); both servers are registered for the run and unregistered after it.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

const int kCalls = 2000;
const int kCallsPerRound = 400;
const int kRounds = 5;
const double kGoalRatio = 1.5;

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Runs a command line to its end and returns what it printed.
std::string Run(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "FAILED: no pipe\n";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    const BOOL started =
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) output.append(buffer, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        output = "FAILED: could not start the command\n";
    }
    CloseHandle(readEnd);
    return output;
}

// Prints the script's lines but for Wine's notes, and gathers the rounds' figures.
void PrintLines(const std::string& output, std::vector<double>* minimalMs = nullptr,
                std::vector<double>* quillbayMs = nullptr) {
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        begin = end + 1;
        if (line.compare(0, 6, "ROUND ") == 0) {
            char* rest = nullptr;
            const double minimal = std::strtod(line.c_str() + 6, &rest);
            const double quillbay = std::strtod(rest, nullptr);
            if (minimalMs && quillbayMs && minimal > 0 && quillbay > 0) {
                minimalMs->push_back(minimal);
                quillbayMs->push_back(quillbay);
            }
            continue;
        }
        if (!line.empty() && line.find(":fixme:") == std::string::npos) std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int main() {
    const std::wstring folder = ModuleFolder();
    const std::wstring server = L"\"" + folder + L"QuillbayTestServer.exe\"";
    const std::wstring minimal = L"\"" + folder + L"QbBenchMinimalServer.exe\"";
    const std::wstring script = L"cscript //nologo \"" + folder + L"automation_bench.js\" ";
    Run(server + L" -RegServer");
    Run(minimal + L" -RegServer");
    PrintLines(Run(script + L"baseline " + std::to_wstring(kCalls)));
    std::vector<double> minimalMs, quillbayMs;
    const double start = bench::Now();
    PrintLines(Run(script + L"quillbay " + std::to_wstring(kCallsPerRound) + L" " + std::to_wstring(kRounds)),
               &minimalMs, &quillbayMs);
    std::printf("whole script run (start, %d calls to each server, end): %.0f ms\n", (kRounds + 1) * kCallsPerRound,
                (bench::Now() - start) * 1000.0);
    Run(minimal + L" -UnregServer");
    Run(server + L" -UnregServer");
    if (minimalMs.empty()) {
        std::printf("no rounds measured\n");
        return 1;
    }
    std::printf("median per call: minimal server %.3f ms, Quillbay %.3f ms\n", bench::Median(minimalMs),
                bench::Median(quillbayMs));
    bench::PrintVerdict("Quillbay automation call / minimal local server's call, median of the rounds' ratios",
                        bench::MedianOfRatios(quillbayMs, minimalMs), kGoalRatio, true);
    return 0;
}
