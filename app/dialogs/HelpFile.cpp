/*
 * Opens a compiled HTML help file through the HtmlHelpW entry of hhctrl.ocx. ShowTopic checks that
 * the file exists and builds a "path::/topic" target. On any failure it shows a warning box whose
 * texts come from the language module, with built-in English fallbacks.
 */
#include "app/dialogs/HelpFile.h"

#include <cwchar>

#include "platform/ui/UiPlatformModal.h"

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
constexpr UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC

HtmlHelpFunction HtmlHelpEntry() {
    // A static local: the library is loaded once, and a failed load is never retried.
    static HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    if (library == nullptr) return nullptr;
    return reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")));
}

std::wstring LoadText(HMODULE module, UINT id, const wchar_t* fallback) {
    wchar_t buffer[512] = {};
    // The fallback is used when there is no module or LoadStringW finds no text; a longer text is
    // cut to 511 characters.
    return module != nullptr && LoadStringW(module, id, buffer, 512) > 0 ? std::wstring(buffer) : fallback;
}

}  // namespace

CHelpFile::CHelpFile(const std::wstring& folder, HMODULE languageModule)
    : folder_(folder), languageModule_(languageModule) {}

bool CHelpFile::ShowTopic(HWND owner, const std::wstring& topic, HWND messageOwner) const {
    const std::wstring path = Path();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory with the help file's name counts as missing.
    const bool present = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    HtmlHelpFunction htmlHelp = present ? HtmlHelpEntry() : nullptr;
    const std::wstring target = topic.empty() ? path : path + L"::/" + topic;
    // HtmlHelpW returns null when it cannot show the topic, which falls through to the warning.
    if (htmlHelp != nullptr && htmlHelp(owner, target.c_str(), kDisplayTopic, 0) != nullptr) return true;
    const std::wstring pattern =
        LoadText(languageModule_, kMissingTextId, L"Quillbay Help could not be opened. The file %s is missing or cannot be read.");
    wchar_t message[1024] = {};
    // A count of 1023 keeps the zeroed last character as the terminator, because _snwprintf leaves
    // a cut-off result unterminated.
    _snwprintf(message, 1023, pattern.c_str(), path.c_str());
    UiMessageBox(messageOwner, message, LoadText(languageModule_, 139, L"Quillbay"),
                 MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
}
