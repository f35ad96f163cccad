/*
 * Counts a process's handles by kind, with the platform's filter registration keys kept under
 * their own name, and estimates what one platform filter graph adds. HandlesGrown uses that
 * estimate to tell a program's own growth from the platform's. PlatformGraphLeftovers tallies the
 * process it runs in.
 */
#include "tests/support/HandleTally.h"

#include <objbase.h>
#include <uuids.h>

#include "tests/support/ProcessWatch.h"

const wchar_t kFilterRegistrationKeys[] = L"Key (filter registrations)";

HandleCounts HandleTally(DWORD processId) {
    HandleCounts tally;
    for (const HandleEntry& handle : ProcessHandles(processId)) {
        // A key counts as a registration when its path holds an Instance or devenum part, or when
        // it was deleted after it was opened.
        const bool registration = handle.kind == L"Key" && (handle.name.find(L"\\Instance\\") != std::wstring::npos ||
                                                             handle.name.find(L"\\ActiveMovie\\devenum") != std::wstring::npos ||
                                                             handle.name == L"(deleted)");
        ++tally[registration ? kFilterRegistrationKeys : handle.kind];
    }
    return tally;
}

std::string TallyText(const HandleCounts& tally) {
    std::string text;
    // std::map gives the kinds in sorted order, so the same counts always give the same text.
    for (const auto& kind : tally) {
        // The kinds' names are ASCII.
        text += (text.empty() ? "" : ", ") + std::string(kind.first.begin(), kind.first.end()) + " " +
                std::to_string(kind.second);
    }
    return text;
}

HandleCounts PlatformGraphLeftovers() {
    auto makeGraph = [] {
        IUnknown* graph = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&graph)))) {
            graph->Release();
        }
    };
    // A thread that has COM set up already keeps its apartment.
    const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // The first graph of a process loads what stays for good.
    makeGraph();
    const HandleCounts before = HandleTally(GetCurrentProcessId());
    const int graphs = 4;
    for (int i = 0; i < graphs; ++i) makeGraph();
    HandleCounts perGraph = HandleTally(GetCurrentProcessId());
    if (initialised) CoUninitialize();
    for (auto& kind : perGraph) {
        const auto found = before.find(kind.first);
        const int grown = kind.second - (found == before.end() ? 0 : found->second);
        // The growth over four graphs is divided by four and rounded up: 5 more events give (5 +
        // 3) / 4 = 2, and no growth or a fall gives 0.
        kind.second = grown > 0 ? (grown + graphs - 1) / graphs : 0;
    }
    return perGraph;
}

int HandlesGrown(const HandleCounts& before, const HandleCounts& after, const HandleCounts& perGraph, int graphs) {
    int grown = 0;
    for (const auto& kind : after) {
        if (kind.first == kFilterRegistrationKeys) continue;
        const auto had = before.find(kind.first);
        const auto platform = perGraph.find(kind.first);
        const int allowed = (had == before.end() ? 0 : had->second) +
                            (platform == perGraph.end() ? 0 : platform->second) * graphs;
        // With 10 events before, 1 per graph and 3 graphs, 13 are allowed, so 14 after counts 1;
        // kinds that shrank or vanished add nothing.
        if (kind.second > allowed) grown += kind.second - allowed;
    }
    return grown;
}
