#pragma once
// Quillbay's help file, "Quillbay Help.chm" in the language folder, opened through HtmlHelp of
// hhctrl.ocx (loaded at the first use: most runs never open the help).

#include <windows.h>

#include <string>

class CHelpFile {
public:
    static constexpr wchar_t kFileName[] = L"Quillbay Help.chm";
    // The text that says the help could not be opened; it takes the file's path.
    static constexpr UINT kMissingTextId = 293;

    // `folder` ends with a backslash; the language module gives the message's texts.
    CHelpFile(const std::wstring& folder, HMODULE languageModule);

    std::wstring Path() const { return folder_ + kFileName; }
    // Shows the topic ("htm/page.htm#anchor"; empty for the file's own first page) in a help
    // window owned by `owner` (may be null). A missing file or help viewer is said in a message
    // box over `messageOwner`; false then.
    bool ShowTopic(HWND owner, const std::wstring& topic, HWND messageOwner) const;

private:
    std::wstring folder_;
    HMODULE languageModule_;
};
