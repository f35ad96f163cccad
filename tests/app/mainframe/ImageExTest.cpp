/*
 * Tests how CImageEx loads PNG resources, premultiplies and fixes alpha, rejects impossible sizes
 * and bad data, and how CTextImageEx draws text with alpha that is either fully opaque or fully
 * clear. Each test builds its own image inside a fixture that holds a CUiGdiplusSession for the
 * test's whole life. Alpha work is checked byte by byte through GetPixelAddress.
 */
#include "app/mainframe/ImageEx.h"

#include <gtest/gtest.h>

#include <string>

#include "app/mainframe/TextImageEx.h"
#include "platform/ui/UiGdiplusSession.h"

namespace {

constexpr UINT kAlphaPixels = 9001;  // (B,G,R,A) (255,128,1,128), (0,0,0,7), (0,0,9,0)
constexpr UINT kOpaqueRgb = 9002;    // 24-bit: (30,20,10), (50,100,200)

class ImageExTest : public ::testing::Test {
protected:
    CUiGdiplusSession gdiplus_;
    // The running test program's module, where LoadPngResource looks up the PNG resources by id.
    HMODULE module_ = GetModuleHandleW(nullptr);
};

// Reads the four bytes of pixel x in row 0, in blue, green, red, alpha order; meaningful only for
// 32-bit images.
std::vector<int> Bgra(const CImageEx& image, int x) {
    const BYTE* p = image.GetPixelAddress(x, 0);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(ImageExTest, LoadsPngWithAlphaAs32BitsUnpremultiplied) {
    CImageEx image;
    ASSERT_EQ(S_OK, LoadPngResource(module_, image, kAlphaPixels));
    EXPECT_EQ(32, image.GetBPP());
    EXPECT_EQ(3, image.GetWidth());
    EXPECT_EQ((std::vector<int>{255, 128, 1, 128}), Bgra(image, 0));
}

TEST_F(ImageExTest, PremultiplyTruncatesEachColourByAlpha) {
    CImageEx image;
    ASSERT_EQ(S_OK, LoadPngResource(module_, image, kAlphaPixels));
    ASSERT_EQ(S_OK, image.PremultiplyAlpha());
    // Each colour becomes colour * alpha / 255, rounded down: 128 * 128 / 255 = 64.25 gives 64,
    // and 1 * 128 / 255 = 0.5 gives 0; alpha itself is kept.
    EXPECT_EQ((std::vector<int>{128, 64, 0, 128}), Bgra(image, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 7}), Bgra(image, 1));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Bgra(image, 2));
}

TEST_F(ImageExTest, FixAlphaMakesColouredPixelsOpaqueAndKeepsBlackAlpha) {
    CImageEx image;
    ASSERT_EQ(S_OK, LoadPngResource(module_, image, kAlphaPixels));
    // Any pixel with a nonzero colour gets alpha 255, even one whose alpha was 0 (pixel 2);
    // all-black pixel 1 keeps its alpha of 7.
    ASSERT_EQ(S_OK, image.FixAlpha());
    EXPECT_EQ((std::vector<int>{255, 128, 1, 255}), Bgra(image, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 7}), Bgra(image, 1));
    EXPECT_EQ((std::vector<int>{0, 0, 9, 255}), Bgra(image, 2));
}

TEST_F(ImageExTest, TwentyFourBitPngLoadsButRefusesAlphaWorkUnchanged) {
    CImageEx image;
    ASSERT_EQ(S_OK, LoadPngResource(module_, image, kOpaqueRgb));
    EXPECT_EQ(24, image.GetBPP());
    const BYTE* p = image.GetPixelAddress(0, 0);
    // 24-bit pixels take three bytes each, so these six bytes are the first two pixels.
    const std::vector<int> before = {p[0], p[1], p[2], p[3], p[4], p[5]};
    EXPECT_EQ((std::vector<int>{30, 20, 10, 50, 100, 200}), before);
    EXPECT_EQ(E_FAIL, image.PremultiplyAlpha());
    EXPECT_EQ(E_FAIL, image.FixAlpha());
    // Both failing calls must leave every byte as it was.
    EXPECT_EQ(before, (std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5]}));
}

// Every pixel up to the last byte of the image is reached, and none beyond: widths whose rows end
// at a page's end or need padding, and sizes no image can have.
TEST_F(ImageExTest, AlphaWorkCoversExactlyThePixelsOfAnySize) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {67, 14}, {1024, 1}, {1, 1024}, {1023, 3}, {310, 14}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        CImageEx image;
        ASSERT_TRUE(image.Create(size.width, size.height, 32));
        EXPECT_GE(image.GetPitch(), size.width * 4);
        for (int y = 0; y < size.height; ++y) {
            // Red is 200 on every pixel; FixAlpha then makes each one opaque, and premultiplying
            // by 255 keeps 200, so any pixel a loop missed or overran shows up in the count below.
            for (int x = 0; x < size.width; ++x) image.GetPixelAddress(x, y)[2] = 200;
        }
        ASSERT_EQ(S_OK, image.FixAlpha());
        ASSERT_EQ(S_OK, image.PremultiplyAlpha());
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const BYTE* pixel = image.GetPixelAddress(x, y);
                wrong += pixel[2] != 200 || pixel[3] != 255;
            }
        }
        EXPECT_EQ(0, wrong);
        // One column or row past the last yields nullptr rather than an address.
        EXPECT_EQ(nullptr, image.GetPixelAddress(size.width, 0));
        EXPECT_EQ(nullptr, image.GetPixelAddress(0, size.height));
    }
    // Zero or negative sides fail, as do sizes whose bytes at 4 per pixel cannot be counted in an
    // int: 0x40000001 * 4 and 65536 * 65536 * 4 both exceed 2^31 - 1.
    const Size impossible[] = {{0, 1}, {1, 0}, {-5, 3}, {3, -5}, {0x40000001, 1}, {1, 0x40000001}, {65536, 65536}};
    for (const Size& size : impossible) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        CImageEx image;
        EXPECT_FALSE(image.Create(size.width, size.height, 32));
        EXPECT_TRUE(image.IsNull());
        EXPECT_EQ(0, image.GetWidth());
        EXPECT_EQ(E_FAIL, image.FixAlpha());
        EXPECT_EQ(E_FAIL, image.PremultiplyAlpha());
    }
}

TEST_F(ImageExTest, MissingOrUndecodableResourcesFail) {
    CImageEx image;
    EXPECT_EQ(E_FAIL, LoadPngResource(module_, image, 9999));
    EXPECT_TRUE(image.IsNull());
    const char notAPicture[] = "definitely not a PNG";
    EXPECT_EQ(E_FAIL, image.LoadFromMemory(notAPicture, sizeof(notAPicture)));
    EXPECT_EQ(E_FAIL, image.LoadFromMemory(nullptr, 0));
}

TEST_F(ImageExTest, TextImageLeavesOnlyLettersOpaque) {
    CTextImageEx text;
    ASSERT_TRUE(text.Create(80, 16, 32));
    EXPECT_EQ(RGB(1, 1, 1), text.textColour);
    EXPECT_EQ(static_cast<UINT>(DT_CENTER), text.format);
    EXPECT_EQ(14, text.fontHeight);
    text.SetText(L"Ready.");
    EXPECT_EQ(L"Ready.", text.Text());
    int opaque = 0, transparent = 0, partial = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 80; ++x) {
            const BYTE alpha = text.GetPixelAddress(x, y)[3];
            // Sorts each pixel's alpha into opaque, clear, or partial.
            alpha == 255 ? ++opaque : alpha == 0 ? ++transparent : ++partial;
        }
    }
    EXPECT_GT(opaque, 10);
    EXPECT_GT(transparent, opaque);
    // No partial alpha: the letters' edges are either fully drawn or fully transparent.
    EXPECT_EQ(0, partial);
    // Without an image only the text is stored.
    CTextImageEx empty;
    empty.SetText(L"kept");
    EXPECT_EQ(L"kept", empty.Text());
    EXPECT_TRUE(empty.IsNull());
}

}  // namespace
