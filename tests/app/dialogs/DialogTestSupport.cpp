/*
 * Helpers shared by the dialog tests. CScratchPlayer sets a fresh device identifier inside a
 * scratch registry and, on destruction, removes that device's data folder. The other functions
 * drive Win32 windows from outside: they set a thread's UI language, photograph a window, poll a
 * thread for an owned dialog, and click tree-view items by sending mouse messages straight to the
 * control. The tree helpers read items with TVM_GETITEMW. ClickTreeItem takes a change in the
 * item's image index as the sign that the click was handled.
 */
#include "tests/app/dialogs/DialogTestSupport.h"

#include <cstring>

#include "library/capability/CapabilityNamespace.h"
#include "library/content/GuidString.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/ModuleFolder.h"
#include "library/util/Settings.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WindowDriver.h"

// If the scratch registry is inactive, no GUID can be made, or the identifier cannot be set,
// deviceId_ stays empty and IsActive reports false. Each run gets its own identifier from a fresh
// GUID.
CScratchPlayer::CScratchPlayer() {
    std::wstring guid;
    if (!registry_.IsActive() || !CreateGuidString(&guid)) return;
    if (!SetCurrentDevId(L"QbDialogsTest-" + guid)) return;
    deviceId_ = L"QbDialogsTest-" + guid;
    // Read only after SetCurrentDevId has succeeded, so the folder belongs to the identifier just
    // set.
    dataFolder_ = GetDeviceDataFolder();
}

CScratchPlayer::~CScratchPlayer() {
    // An empty deviceId_ means construction stopped early and dataFolder_ was never filled, so
    // nothing is deleted.
    if (!deviceId_.empty()) DeleteFolderTree(AddLongPathPrefix(dataFolder_));
}

bool ReadUserSetting(const wchar_t* name, DWORD* value) {
    // RegGetValueW treats size as in/out, starting at the four bytes of a DWORD. RRF_RT_REG_DWORD
    // makes it fail for a value of any other type, so false covers both missing and mistyped
    // values.
    DWORD size = sizeof(*value);
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tavrel Corporation\\Quillbay", name, RRF_RT_REG_DWORD,
                        nullptr, value, &size) == ERROR_SUCCESS;
}

std::string MusicCapability() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Devices xmlns=\"") + QB_CAPABILITY_NAMESPACE_URI +
           "\"><Device><PlaybackCapabilities><Audio><Format><Extension>mp3</Extension></Format>"
           "</Audio></PlaybackCapabilities><FileSystem>"
           "<Path content-type=\"sound\" depth=\"7\"><Target>\\MUSIC\\</Target></Path>"
           "</FileSystem></Device></Devices>";
}

HMODULE TestLanguageModule() {
    // A function-local static: the library is loaded on the first call only and never freed. A
    // failed load stays null for every later call.
    static HMODULE module = LoadLibraryW((GetModuleFolder() + L"Resources\\QuillbayResource.dll").c_str());
    return module;
}

const LANGID kPictureLanguages[12] = {0x0409, 0x0411, 0x0407, 0x040C, 0x0410, 0x0C0A,
                                      0x0816, 0x0416, 0x0419, 0x0804, 0x0404, 0x0412};

void UseLanguage(LANGID language) {
    // Both settings are needed, because resource lookups follow the thread UI language while
    // locale-dependent formatting follows the thread locale.
    SetThreadUILanguage(language);
    SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
}

const wchar_t* LanguageName(LANGID language) {
    // Any LANGID not listed, 0x0409 included, falls through to the default.
    switch (language) {
        case 0x0407: return L"German";
        case 0x040C: return L"French";
        case 0x0410: return L"Italian";
        case 0x0C0A: return L"Spanish";
        case 0x0816: return L"Portuguese";
        case 0x0416: return L"Brazilian";
        case 0x0419: return L"Russian";
        case 0x0804: return L"ChineseSimplified";
        case 0x0404: return L"ChineseTraditional";
        case 0x0412: return L"Korean";
        case 0x0411: return L"Japanese";
        default: return L"English";
    }
}

bool Photograph(HWND window, const std::wstring& name) {
    // Controls just shown or changed may not have painted yet; the redraw runs on the window's
    // thread and returns once it has painted.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    CWindowCapture shot;
    if (!shot.Capture(window)) return false;
    // The PNG is saved even when the capture looks blank, so a bad picture can still be inspected.
    shot.SavePng(ScreenshotPath(name));
    return !shot.LooksBlank();
}

namespace {

BOOL CALLBACK FindOwnedDialog(HWND hwnd, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(hwnd, className, 16);
    // The owner test keeps an unowned top-level dialog out, so only a message box or a dialog
    // opened over another one matches. A longer class name is truncated to 15 characters and so
    // cannot equal #32770.
    if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) != nullptr && wcscmp(className, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND WaitForOwnedDialog(DWORD threadId, DWORD timeoutMs) {
    HWND box = nullptr;
    // Each poll enumerates the thread's top-level windows again. box stays null until a match, so
    // a timeout returns null.
    WaitUntil(
        [&] {
            EnumThreadWindows(threadId, FindOwnedDialog, reinterpret_cast<LPARAM>(&box));
            return box != nullptr;
        },
        timeoutMs);
    return box;
}

int TreeItemImage(HWND tree, HTREEITEM item) {
    TVITEMW query{};
    query.mask = TVIF_IMAGE | TVIF_HANDLE;
    query.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return query.iImage;
}

std::wstring TreeItemText(HWND tree, HTREEITEM item) {
    wchar_t text[260] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    // Labels longer than the buffer are cut to 259 characters plus the terminator.
    query.cchTextMax = 260;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

bool ClickTreeItem(HWND tree, HTREEITEM item, DWORD timeoutMs) {
    // Scrolls to the item and expands its parents first, so the rectangle below belongs to an item
    // that is on screen.
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT rect{};
    // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
    memcpy(&rect, &item, sizeof(item));
    // wParam TRUE asks for the label's rectangle rather than the whole row, so the click lands on
    // the text. The message fails when the item is not visible.
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) return false;
    // Midpoint of the label in client coordinates, packed as the mouse messages expect. For
    // example, a label from (40,18) to (100,34) is clicked at (70,26).
    const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Read before the click so the wait below can notice any change the click makes to the image
    // index.
    const int before = TreeItemImage(tree, item);
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(tree, WM_LBUTTONUP, 0, point);
    // False when the image index has not changed within timeoutMs.
    return WaitUntil([&] { return TreeItemImage(tree, item) != before; }, timeoutMs);
}
