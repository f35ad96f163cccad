#include "tests/support/WindowCapture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <set>

namespace {

// PNG encoder of GDI+'s built-in codecs.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

bool CopyWindowPixels(HWND hwnd, int width, int height, std::vector<uint32_t>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr || memory == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory != nullptr) DeleteDC(memory);
        return false;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    // What the screen shows: a window's own surface leaves out what the system draws over it
    // (property-sheet tabs, message-box texts, hover states), and another process's is out of reach.
    // The window is raised first, so that no other window covers it.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    HDC screenDc = GetDC(nullptr);
    const bool copied =
        screenDc != nullptr && BitBlt(memory, 0, 0, width, height, screenDc, origin.x, origin.y, SRCCOPY) != FALSE;
    if (screenDc != nullptr) ReleaseDC(nullptr, screenDc);
    GdiFlush();
    if (copied) {
        const auto* source = static_cast<const uint32_t*>(bits);
        pixels.assign(source, source + static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return copied;
}

// True when a grid of points over the client area shows this window (or one of its own children)
// on the screen, not another test program's window on the shared display.
bool ShownOnTop(HWND hwnd, int width, int height) {
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            POINT point{(2 * column + 1) * width / 6, (2 * row + 1) * height / 6};
            ClientToScreen(hwnd, &point);
            const HWND shown = WindowFromPoint(point);
            if (shown == nullptr || GetAncestor(shown, GA_ROOT) != root) return false;
        }
    }
    return true;
}

bool HasVisibleChild(HWND hwnd) {
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) return true;
    }
    return false;
}

// Raises the window until no other window covers it, for a while at most; whether it got there.
bool RaiseAboveOthers(HWND hwnd, int width, int height) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        if (ShownOnTop(hwnd, width, height)) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

bool CWindowCapture::Capture(HWND hwnd) {
    // On the tests' shared display a window that has just been shown is now and then still
    // unpainted on the screen when it is first copied, a label or button without its text: a
    // picture of a window with child windows that looks blank is taken again for a while before
    // it counts. A retake counts only while no other window covers this one, and a window that
    // stays blank keeps its first picture: a window without children has nothing to wait for, and
    // another test program's window would not make a picture of this one less blank.
    if (!CaptureOnce(hwnd)) return false;
    if (!LooksBlank() || !HasVisibleChild(hwnd)) return true;
    const CWindowCapture first = *this;
    for (int attempt = 0; attempt < 30; ++attempt) {
        Sleep(200);
        // The window may belong to this thread: what it has been sent meanwhile is handled.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!CaptureOnce(hwnd)) break;
        if (shownOnTop_ && !LooksBlank()) return true;
    }
    *this = first;
    return true;
}

bool CWindowCapture::CaptureOnce(HWND hwnd) {
    width_ = height_ = 0;
    pixels_.clear();
    textAreas_.clear();
    RECT rect;
    if (hwnd == nullptr || !GetClientRect(hwnd, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    shownOnTop_ = RaiseAboveOthers(hwnd, width, height);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!CopyWindowPixels(hwnd, width, height, pixels_)) return false;
    // The screen shows a change a little after the window has painted it: take the picture once
    // two in a row agree.
    std::vector<uint32_t> previous;
    for (int attempt = 0; attempt < 20 && previous != pixels_; ++attempt) {
        previous.swap(pixels_);
        Sleep(100);
        if (!CopyWindowPixels(hwnd, width, height, pixels_)) return false;
    }
    width_ = width;
    height_ = height;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        const bool label = _wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) <= SS_SIMPLE &&
                           (style & SS_TYPEMASK) != SS_ICON && (style & SS_TYPEMASK) != SS_BLACKRECT &&
                           (style & SS_TYPEMASK) != SS_GRAYRECT && (style & SS_TYPEMASK) != SS_WHITERECT &&
                           (style & SS_TYPEMASK) != SS_BLACKFRAME && (style & SS_TYPEMASK) != SS_GRAYFRAME &&
                           (style & SS_TYPEMASK) != SS_WHITEFRAME;
        const LONG kind = style & BS_TYPEMASK;
        const bool button = _wcsicmp(className, L"Button") == 0 && kind != BS_GROUPBOX && kind != BS_OWNERDRAW;
        if (!(label || button) || !IsWindowVisible(child) || GetWindowTextLengthW(child) == 0) continue;
        RECT area;
        GetWindowRect(child, &area);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&area), 2);
        if (area.left >= 0 && area.top >= 0 && area.right <= width && area.bottom <= height &&
            area.right - area.left > 2 && area.bottom - area.top > 2) {
            textAreas_.push_back(area);
        }
    }
    return true;
}

bool CWindowCapture::IsPlain(const RECT& area) const {
    const uint32_t first = Pixel(area.left, area.top);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (Pixel(x, y) != first) return false;
        }
    }
    return true;
}

uint32_t CWindowCapture::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & 0xFFFFFF;
}

size_t CWindowCapture::DistinctColours(int step) const {
    if (step <= 0) step = 1;
    std::set<uint32_t> colours;
    for (int y = 0; y < height_; y += step) {
        for (int x = 0; x < width_; x += step) colours.insert(Pixel(x, y));
    }
    return colours.size();
}

bool CWindowCapture::LooksBlank() const {
    if (pixels_.empty()) return true;
    for (const RECT& area : textAreas_) {
        if (IsPlain(area)) return true;
    }
    const size_t colours = DistinctColours();
    if (colours < 2) return true;
    for (int y = 0; y < height_; y += 4) {
        for (int x = 0; x < width_; x += 4) {
            if (Pixel(x, y) != 0) return false;
        }
    }
    return true;
}

bool CWindowCapture::SavePng(const std::wstring& path) const {
    if (pixels_.empty()) return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool saved = false;
    {
        // Pixels are copied into an opaque bitmap: the window's unused alpha byte is not transparency.
        std::vector<uint32_t> opaque(pixels_);
        for (uint32_t& pixel : opaque) pixel |= 0xFF000000u;
        Gdiplus::Bitmap bitmap(width_, height_, width_ * 4, PixelFormat32bppARGB,
                               reinterpret_cast<BYTE*>(opaque.data()));
        saved = bitmap.Save(path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

std::wstring ScreenshotPath(const std::wstring& name) {
    wchar_t current[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring folder = length > 0 && length < MAX_PATH ? std::wstring(current, length) : L".";
    folder += L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name + L".png";
}
