#pragma once
// A picture of a window's client area as the screen shows it, for tests: saved as PNG into the build
// folder so a reviewer can look at it, and sampled so an empty or black window fails, and so does one
// whose texts or buttons are not drawn.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CWindowCapture {
public:
    // Repaints the window, raises it above the others and copies its client area from the screen
    // (tab strips, message texts and hover states as the user sees them) into a 32-bit picture;
    // a picture that looks blank is taken again for a few seconds. False when nothing was captured.
    bool Capture(HWND hwnd);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0x00RRGGBB of a pixel (top-left origin); 0 outside the picture.
    uint32_t Pixel(int x, int y) const;
    // Distinct colours among the pixels of a grid of the given step.
    size_t DistinctColours(int step = 4) const;
    // True when the picture is empty, all one colour or all black, or when a control that has a
    // text (a label, a button) shows as a plain area in it.
    bool LooksBlank() const;

    // Writes the picture as PNG with GDI+; false on failure.
    bool SavePng(const std::wstring& path) const;

private:
    bool CaptureOnce(HWND hwnd);
    bool IsPlain(const RECT& area) const;

    int width_ = 0;
    // Client rectangles of the window's visible labels and buttons that have a text.
    std::vector<RECT> textAreas_;
    // Whether no other window covered this one when the last picture was taken.
    bool shownOnTop_ = false;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// <current folder>\screenshots\<name>.png; the folder is made when missing. ctest runs each test
// in its build folder, so the pictures land beside the test.
std::wstring ScreenshotPath(const std::wstring& name);
