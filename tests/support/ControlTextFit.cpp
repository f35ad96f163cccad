/*
 * Finds the child controls of a window whose text is larger than the room the control gives it.
 * EnumChildWindows passes each child to CheckControl, which skips hidden or textless controls and
 * chooses StaticRoom, ButtonRoom or EditRoom by class name to get the room and the DrawText
 * format. The text is then measured with DrawTextW and DT_CALCRECT, in the control's own font on a
 * screen DC. A control whose class or style yields no room stays unmeasured and is never reported;
 * each misfit becomes one line of text.
 */
#include "tests/support/ControlTextFit.h"

#include <cwchar>

#include "tests/support/WindowDriver.h"

namespace {

// The room a control gives its text, and how it lays the text out.
struct TextRoom {
    bool measured = false;
    SIZE size{};
    UINT format = 0;
};

TextRoom StaticRoom(LONG style, const RECT& client) {
    TextRoom room;
    const LONG type = style & SS_TYPEMASK;
    // Icons, frames, rectangles, owner-drawn and the other non-text static types keep measured
    // false and are skipped.
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) {
        return room;
    }
    room.measured = true;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    room.size = {client.right, client.bottom};
    // Left-no-wordwrap and simple statics draw one line; the other text types wrap at the room's
    // width.
    room.format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                  ((type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) ? DT_SINGLELINE : DT_WORDBREAK);
    return room;
}

TextRoom ButtonRoom(LONG style, const RECT& client, const TEXTMETRICW& metrics) {
    TextRoom room;
    room.measured = true;
    room.size = {client.right, client.bottom};
    room.format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // For example, a 75x23 push button with edges of 2 keeps 75 - 2*(2+1) = 69 by 23 - 6 = 17.
    switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // The raised edge and the focus rectangle inside it.
            room.size.cx -= 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
            room.size.cy -= 2 * (GetSystemMetrics(SM_CYEDGE) + 1);
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
            // The box and the gap between it and the text.
            room.size.cx -= GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2;
            break;
        case BS_GROUPBOX:
            // The text sits on the frame, indented from its corner.
            room.size.cx -= metrics.tmAveCharWidth;
            room.format = DT_SINGLELINE;
            break;
        default:
            // Any other button type leaves the room unmeasured.
            room.measured = false;
            break;
    }
    return room;
}

TextRoom EditRoom(HWND control, LONG style, const RECT& client) {
    TextRoom room;
    // Only a read-only box that cannot scroll is a label; other edit boxes scroll their text.
    if (!(style & ES_READONLY)) return room;
    if (style & ES_MULTILINE) {
        // A multiline box that scrolls either way takes text of any length, so it is not measured.
        if (style & (ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL)) return room;
        // Wrapped lines within the box's formatting rectangle.
        RECT format{};
        SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        room.measured = true;
        room.size = {format.right - format.left, format.bottom - format.top};
        room.format = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
        return room;
    }
    const DWORD margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
    room.measured = true;
    // EM_GETMARGINS gives the left margin in the low word and the right margin in the high word; a
    // box 100 wide with margins of 2 and 3 has 95.
    room.size = {client.right - LOWORD(margins) - HIWORD(margins), client.bottom};
    room.format = DT_SINGLELINE | DT_NOPREFIX;
    return room;
}

void CheckControl(HWND control, std::vector<std::wstring>* misfits) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (!(style & WS_VISIBLE)) return;
    const std::wstring text = WindowText(control);
    if (text.empty()) return;
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    RECT client{};
    GetClientRect(control, &client);

    HDC dc = GetDC(nullptr);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    // A control without a font of its own (WM_GETFONT gives null) draws with the system font.
    HGDIOBJ oldFont = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    TextRoom room;
    if (_wcsicmp(className, L"Static") == 0) room = StaticRoom(style, client);
    if (_wcsicmp(className, L"Button") == 0) room = ButtonRoom(style, client, metrics);
    if (_wcsicmp(className, L"Edit") == 0) room = EditRoom(control, style, client);
    // DT_CALCRECT wraps word-broken text to this width and sets the bottom to the height it needs;
    // a single line grows to the right to its full width.
    RECT needed{0, 0, room.size.cx, 0};
    if (room.measured) DrawTextW(dc, text.c_str(), -1, &needed, room.format | DT_CALCRECT);
    // The old font goes back into the DC before the DC is released.
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    // Text fits only when both its width and its height are within the room.
    if (!room.measured || (needed.right <= room.size.cx && needed.bottom <= room.size.cy)) return;

    misfits->push_back(L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" \"" + text + L"\": room " +
                       std::to_wstring(room.size.cx) + L"x" + std::to_wstring(room.size.cy) + L", needs " +
                       std::to_wstring(needed.right) + L"x" + std::to_wstring(needed.bottom));
}

// Returning TRUE keeps the enumeration going over every descendant.
BOOL CALLBACK CheckChild(HWND child, LPARAM misfits) {
    CheckControl(child, reinterpret_cast<std::vector<std::wstring>*>(misfits));
    return TRUE;
}

}  // namespace

std::vector<std::wstring> TextsThatDoNotFit(HWND window) {
    std::vector<std::wstring> misfits;
    EnumChildWindows(window, CheckChild, reinterpret_cast<LPARAM>(&misfits));
    return misfits;
}
