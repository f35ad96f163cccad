/*
 * Builds the analysis standin's script from the QB_ANALYSIS_STANDIN environment variable, a list
 * of key=value pairs separated by semicolons. Unknown keys are ignored, and a later pair overrides
 * an earlier one with the same key.
 */
#include "standins/analysis/StandinScript.h"

#include <windows.h>

#include <cwchar>

CStandinScript CStandinScript::FromEnvironment() {
    CStandinScript script;
    wchar_t text[512] = {};
    const DWORD length = GetEnvironmentVariableW(L"QB_ANALYSIS_STANDIN", text, 512);
    // An unset or empty variable, or one longer than 511 characters (the call then returns the
    // size it needs), gives the default script.
    if (length == 0 || length >= 512) return script;
    std::wstring all(text, length);
    size_t start = 0;
    // "events=sync;abortAfter=3;stall=push:50" sets synchronous events, aborts on the third buffer
    // and sleeps 50 ms in each push.
    while (start < all.size()) {
        size_t end = all.find(L';', start);
        if (end == std::wstring::npos) end = all.size();
        const std::wstring pair = all.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find(L'=');
        // A pair without '=' is skipped.
        if (equals == std::wstring::npos) continue;
        const std::wstring key = pair.substr(0, equals);
        const std::wstring value = pair.substr(equals + 1);
        // Every value is parsed as a base-10 number; a non-numeric one gives 0, so mood=yes leaves
        // moodScores false.
        const long number = std::wcstol(value.c_str(), nullptr, 10);
        if (key == L"end") script.endStatus = number;
        else if (key == L"events") script.syncEvents = value == L"sync";
        else if (key == L"abortAfter") script.abortAfter = number;
        else if (key == L"stallMs") script.stallMs = number;
        else if (key == L"pushStallMs") script.pushStallMs = number;
        else if (key == L"fail") script.fail = value;
        else if (key == L"empty") script.emptyResult = number != 0;
        else if (key == L"check") script.checkVerdict = number;
        else if (key == L"race") script.race = number != 0;
        else if (key == L"mood") script.moodScores = number != 0;
        else if (key == L"noEnd") script.neverEnds = number != 0;
        else if (key == L"hold") script.holdEvent = value;
        else if (key == L"holdAt") script.holdCall = value;
        else if (key == L"stall") {
            const size_t colon = value.find(L':');
            // Without the colon the pair is skipped, and any earlier stall stays.
            if (colon == std::wstring::npos) continue;
            script.stallCall = value.substr(0, colon);
            script.callStallMs = std::wcstol(value.c_str() + colon + 1, nullptr, 10);
        }
    }
    return script;
}
