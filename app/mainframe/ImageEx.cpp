/*
 * Holds one GDI DIB section and its pixel pointer. Create fills it blank, and Load fills it by
 * decoding through GDI+; LoadFromMemory and LoadPngResource feed Load from a copied memory block.
 * Every loader calls Destroy first, so a failure leaves the object empty rather than half
 * replaced. FixAlpha and PremultiplyAlpha share the ForEachPixel walk and act only on 32-bit
 * images. Draw and GetDC both select the bitmap into a memory DC. GetDC keeps one shared DC,
 * counted by takes, until the last ReleaseDC.
 */
#include "app/mainframe/ImageEx.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

CImageEx::~CImageEx() { Destroy(); }

bool CImageEx::Create(int width, int height, int bitsPerPixel) {
    // Destroying first means even a refused size leaves the object empty.
    Destroy();
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        return false;
    }
    // The geometry is the one the system gave the bits, so that nothing walks past them.
    DIBSECTION section = {};
    // The least row length the pixels need. For example, width 3 at 24 bpp gives (72 + 7) / 8 = 9
    // bytes, while the system pads that row to a pitch of 12.
    const size_t pixelBytes = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    if (!bits || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBits != bits || section.dsBm.bmWidth != width || std::abs(section.dsBm.bmHeight) != height ||
        section.dsBm.bmBitsPixel != bitsPerPixel || section.dsBm.bmWidthBytes <= 0 ||
        static_cast<size_t>(section.dsBm.bmWidthBytes) < pixelBytes) {
        // The section is deleted on any mismatch, so a refused bitmap does not leak.
        DeleteObject(bitmap);
        return false;
    }
    bitmap_ = bitmap;
    bits_ = static_cast<BYTE*>(bits);
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    // The pitch is the system's, not a computed one, so the padding bytes are included.
    pitch_ = section.dsBm.bmWidthBytes;
    // Clears pitch × height bytes. For example, a pitch of 12 and a height of 2 clear 24 bytes.
    std::memset(bits_, 0, static_cast<size_t>(pitch_) * static_cast<size_t>(height));
    return true;
}

// The previous bitmap is put back before the DC is deleted, because GDI does not delete a bitmap
// that is still selected into a DC. Resetting dcTakes_ makes the next GetDC build a fresh DC.
void CImageEx::Destroy() {
    if (dc_) {
        SelectObject(dc_, previousBitmap_);
        DeleteDC(dc_);
        dc_ = nullptr;
        dcTakes_ = 0;
    }
    if (bitmap_) {
        DeleteObject(bitmap_);
    }
    bitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = pitch_ = bitsPerPixel_ = 0;
}

HRESULT CImageEx::Load(IStream* stream) {
    Destroy();
    if (!stream) {
        return E_FAIL;
    }
    // FromStream returns a heap object; the unique_ptr frees it on every return path.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) {
        return E_FAIL;
    }
    const int width = static_cast<int>(decoded->GetWidth());
    const int height = static_cast<int>(decoded->GetHeight());
    // Pictures without alpha stay 24-bit so that nobody blends them as if they had one.
    const bool hasAlpha = Gdiplus::IsAlphaPixelFormat(decoded->GetPixelFormat()) ||
                          Gdiplus::IsIndexedPixelFormat(decoded->GetPixelFormat());
    const int bpp = hasAlpha ? 32 : 24;
    if (!Create(width, height, bpp)) {
        return E_FAIL;
    }
    Gdiplus::BitmapData data = {};
    data.Width = static_cast<UINT>(width);
    data.Height = static_cast<UINT>(height);
    // With ImageLockModeUserInputBuf, GDI+ converts the pixels straight into the DIB section's
    // bits at its pitch, with no extra copy. Rows arrive top-down, which matches the negative
    // height set in Create.
    data.Stride = pitch_;
    data.Scan0 = bits_;
    Gdiplus::Rect all(0, 0, width, height);
    const Gdiplus::PixelFormat format = hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    if (decoded->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, format, &data) !=
        Gdiplus::Ok) {
        // A failed conversion leaves no half-filled image behind.
        Destroy();
        return E_FAIL;
    }
    decoded->UnlockBits(&data);
    return S_OK;
}

HRESULT CImageEx::LoadFromMemory(const void* bytes, size_t size) {
    Destroy();
    if (!bytes || size == 0) {
        return E_FAIL;
    }
    // CreateStreamOnHGlobal needs a global block, so the caller's bytes are copied into a movable
    // one.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) {
        return E_FAIL;
    }
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return E_FAIL;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    HRESULT result = E_FAIL;
    // FALSE keeps ownership of the block here. The stream is released first, and the block is
    // freed afterwards on every path.
    if (SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
        result = Load(stream);
        stream->Release();
    }
    GlobalFree(block);
    // Any failure, whether allocation, stream or decode, collapses to E_FAIL.
    return SUCCEEDED(result) ? S_OK : E_FAIL;
}

bool CImageEx::ForEachPixel(void (*change)(BYTE* bgra)) {
    if (!bitmap_ || bitsPerPixel_ != 32) {
        return false;
    }
    // Rows and lengths come from the DIB section itself: whatever this object holds, the walk
    // stays inside the bits the system allocated.
    DIBSECTION section = {};
    if (GetObjectW(bitmap_, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32 || section.dsBm.bmWidth <= 0 || section.dsBm.bmWidthBytes <= 0) {
        return false;
    }
    BYTE* bits = static_cast<BYTE*>(section.dsBm.bmBits);
    const size_t rowBytes = static_cast<size_t>(section.dsBm.bmWidthBytes);
    const size_t rows = static_cast<size_t>(std::abs(section.dsBm.bmHeight));
    // Takes at most as many pixels as a row can hold. For example, width 10 with 40-byte rows
    // walks 10 pixels.
    const size_t pixels = std::min(static_cast<size_t>(section.dsBm.bmWidth), rowBytes / 4);
    for (size_t y = 0; y < rows; ++y) {
        BYTE* pixel = bits + y * rowBytes;
        for (size_t x = 0; x < pixels; ++x, pixel += 4) {
            change(pixel);
        }
    }
    return true;
}

HRESULT CImageEx::FixAlpha() {
    // The captureless lambda converts to the plain function pointer that ForEachPixel takes. Bytes
    // run B, G, R, A.
    const bool done = ForEachPixel([](BYTE* pixel) {
        if (pixel[0] || pixel[1] || pixel[2]) {
            pixel[3] = 255;
        }
    });
    return done ? S_OK : E_FAIL;
}

HRESULT CImageEx::PremultiplyAlpha() {
    const bool done = ForEachPixel([](BYTE* pixel) {
        const unsigned alpha = pixel[3];
        for (int c = 0; c < 3; ++c) {
            // The arithmetic is unsigned, and 255 × 255 fits easily. For example, colour 200 with
            // alpha 128 gives 25600 / 255 = 100.
            pixel[c] = static_cast<BYTE>(pixel[c] * alpha / 255);
        }
    });
    return done ? S_OK : E_FAIL;
}

BYTE* CImageEx::GetPixelAddress(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return nullptr;
    }
    // For example, a 24-bit image with pitch 12 gives (2, 1) the address bits_ + 12 + 6 = bits_ +
    // 18.
    return bits_ + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * (bitsPerPixel_ / 8);
}

HDC CImageEx::GetDC() {
    if (!bitmap_) {
        return nullptr;
    }
    // Only the first take creates the DC and selects the bitmap; later takes share it. A failed
    // creation leaves the count at 0.
    if (dcTakes_ == 0) {
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) {
            return nullptr;
        }
        previousBitmap_ = SelectObject(dc_, bitmap_);
    }
    ++dcTakes_;
    return dc_;
}

void CImageEx::ReleaseDC() {
    // A release with no take is ignored. Only the release that brings the count to 0 frees the DC.
    if (dcTakes_ == 0 || --dcTakes_ > 0) {
        return;
    }
    SelectObject(dc_, previousBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
}

bool CImageEx::Draw(HDC target, int x, int y, int width, int height) const {
    if (!bitmap_ || !target) {
        return false;
    }
    // Each Draw uses its own temporary DC and does not touch the one GetDC shares.
    HDC source = CreateCompatibleDC(target);
    if (!source) {
        return false;
    }
    HGDIOBJ previous = SelectObject(source, bitmap_);
    BOOL drawn;
    if (bitsPerPixel_ == 32) {
        // AC_SRC_ALPHA expects premultiplied colour, which is why loaded 32-bit images go through
        // PremultiplyAlpha before drawing. The constant alpha of 255 adds no extra fade.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        drawn = AlphaBlend(target, x, y, width, height, source, 0, 0, width_, height_, blend);
    } else if (width == width_ && height == height_) {
        drawn = BitBlt(target, x, y, width, height, source, 0, 0, SRCCOPY);
    } else {
        drawn = StretchBlt(target, x, y, width, height, source, 0, 0, width_, height_, SRCCOPY);
    }
    SelectObject(source, previous);
    DeleteDC(source);
    return drawn != FALSE;
}

HRESULT LoadPngResource(HMODULE module, CImageEx& image, UINT id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) {
        return E_FAIL;
    }
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    // Resource memory is read-only and is not freed by the caller; LoadFromMemory copies it before
    // decoding.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) {
        return E_FAIL;
    }
    return image.LoadFromMemory(bytes, size);
}
