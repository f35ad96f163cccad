#include "app/mainframe/TextImageEx.h"

HFONT CTextImageEx::CreateTextFont() const {
    // Unsmoothed letters keep their pixels either letter or background, which FixAlpha needs.
    // The texts come from the language module in any script: a font asked for the Western
    // character set may lack their letters (a Japanese system then draws boxes), while the
    // default set lets the system pick a font of the face that has its own script too.
    return CreateFontW(fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_RASTER_PRECIS, CLIP_CHARACTER_PRECIS, NONANTIALIASED_QUALITY, VARIABLE_PITCH,
                       faceName.c_str());
}

int CTextImageEx::TextWidth(const std::wstring& measured) const {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        return 0;
    }
    HFONT font = CreateTextFont();
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    RECT rect = {0, 0, 0, 0};
    DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &rect, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    if (previous) {
        SelectObject(dc, previous);
    }
    if (font) {
        DeleteObject(font);
    }
    DeleteDC(dc);
    return rect.right - rect.left;
}

void CTextImageEx::SetText(const std::wstring& newText) {
    text = newText;
    HDC dc = GetDC();
    if (!dc) {
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour = SetTextColor(dc, textColour);
    HFONT font = CreateTextFont();
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    RECT all = {0, 0, GetWidth(), GetHeight()};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    GdiFlush();
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &all, format);
    GdiFlush();
    if (previousFont) {
        SelectObject(dc, previousFont);
    }
    SetTextColor(dc, previousColour);
    ReleaseDC();
    if (font) {
        DeleteObject(font);
    }
    FixAlpha();
}
