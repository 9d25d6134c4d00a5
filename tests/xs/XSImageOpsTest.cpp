// Operations on whole images: format conversion (pixel-wise and into the
// console tile layouts), colour keying and resizing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xs/XS_Image.h"

namespace
{
// The format, size and level count must be set before AllocateMipLevels, which sizes m_Data from
// them. Given data must fill that allocation exactly, with the levels one after the other; empty
// data leaves the buffer as allocated. The caller owns the returned reference.
XImage* NewImage(uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, const std::vector<uint8_t>& data = {},
                 uint32_t uLevels = 1)
{
    XImage* p = XsNew<XImage>();
    p->m_eFormat = eFormat;
    p->m_uWidth = static_cast<uint16_t>(uWidth);
    p->m_uHeight = static_cast<uint16_t>(uHeight);
    p->m_uMipLevels = static_cast<uint16_t>(uLevels);
    EXPECT_EQ(XImage::AllocateMipLevels(p), S_OK);
    if (!data.empty())
    {
        EXPECT_EQ(data.size(), p->m_Data.GetCount());
        SetArray(p, &XImage::m_Data, data);
    }
    // Indexed formats get a palette with 4 bytes per entry: 4 << 4 = 64 bytes for P4 and 4 << 8 =
    // 1024 bytes for an 8-bit index. The image keeps the palette alive after the release below.
    if (XsIsIndexedFormat(eFormat))
    {
        XPalette* pPalette = XsNew<XPalette>();
        pPalette->m_uIndexSize = eFormat == kImageFormat_P4 ? 4 : 8;
        SetArray(pPalette, &XPalette::m_Data, std::vector<uint8_t>(size_t{4} << pPalette->m_uIndexSize, 255));
        p->m_pPalette.Set(pPalette);
        pPalette->Release();
    }
    return p;
}

// Returns a copy, so a result taken before an operation can be compared with the data after it.
std::vector<uint8_t> Data(XImage* p)
{
    return GetArray<uint8_t>(p, &XImage::m_Data);
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The low 8 bits of
// each draw are kept.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t uSeed)
{
    std::mt19937 rng(uSeed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Reads texel i, not byte i, with the low byte first: the bytes 0x1F, 0x82 give 0x821F.
uint32_t Word(const std::vector<uint8_t>& v, size_t i)
{
    return v[2 * i] | (v[2 * i + 1] << 8);
}
} // namespace

// ---------------------------------------------------------------------------
// Conversion

TEST(XsImageConversion, PixelConvertersPackAndUnpackEveryLevel)
{
    // Three levels of R8G8B8 (4x2, 2x1, 1x1) become A8R8G8B8 at their own
    // offsets.
    const std::vector<uint8_t> rgb = RandomBytes(24 + 6 + 3, 1);
    XImage* p = NewImage(kImageFormat_R8G8B8, 4, 2, rgb, 3);
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_A8R8G8B8), S_OK);
    EXPECT_EQ(p->m_eFormat, kImageFormat_A8R8G8B8);
    // At 4 bytes per texel the levels take 4 * 2 * 4 = 32, 2 * 1 * 4 = 8 and 4 bytes, so they
    // start at 0, 32 and 40. The old 3-byte offsets would have been 0, 24 and 30.
    EXPECT_EQ(GetArray<uint32_t>(p, &XImage::m_Offsets), (std::vector<uint32_t>{0, 32, 40}));
    std::vector<uint8_t> expected;
    // The three colour bytes keep their order and an opaque alpha follows them. One loop covers
    // all levels because the data has no gaps between them.
    for (size_t i = 0; i < rgb.size(); i += 3)
        expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    EXPECT_EQ(Data(p), expected);
    p->Release();

    // 32-bit to 1555 and back: colours keep their top 5 bits (no bit
    // replication), alpha keeps its top bit.
    struct Case
    {
        uint32_t eFrom, eTo;
        std::vector<uint8_t> in, out;
    };
    // First row, first texel: 0xFF, 0x80 and 0x07 shifted right by 3 give 31, 16 and 0, and alpha
    // 0x80 has its top bit set. The word is 31 | 16 << 5 | 0x8000 = 0x821F, stored as 0x1F, 0x82.
    // Alpha 127 in the second texel falls just short of the top bit and becomes 0. On the way back
    // 31 turns into 248, not 255. A source without alpha packs as opaque.
    const Case aCases[] = {
        {kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5, {0xFF, 0x80, 0x07, 0x80, 10, 20, 30, 127},
         {0x1F, 0x82, 8 >> 3 | (16 >> 3) << 5, (24 >> 3) << 2}},
        {kImageFormat_A1R5G5B5, kImageFormat_A8R8G8B8, {0x1F, 0x82, 0x41, 0x0C}, {248, 128, 0, 255, 8, 16, 24, 0}},
        {kImageFormat_R8G8B8, kImageFormat_A1R5G5B5, {0xFF, 0, 0x08, 0, 0x10, 0}, {0x1F, 0x84, 0x40, 0x80}},
        {kImageFormat_A1R5G5B5, kImageFormat_R8G8B8, {0x1F, 0x82, 0x41, 0x0C}, {248, 128, 0, 8, 16, 24}},
        {kImageFormat_A8R8G8B8, kImageFormat_R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c_apszImageFormat[c.eFrom] + std::string(" to ") + c_apszImageFormat[c.eTo]);
        XImage* pImage = NewImage(c.eFrom, 2, 1, c.in);
        ASSERT_EQ(QorConvertImageFormat(pImage, c.eTo), S_OK);
        EXPECT_EQ(Data(pImage), c.out);
        pImage->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImageConversion, ConsoleTilesFollowTheirLayouts)
{
    // 5x3 texels in 4x4 tiles: two tiles, the right one holding one column.
    std::vector<uint8_t> argb(5 * 3 * 4);
    // Each texel carries its own number in the first byte and 16 times that number in alpha, so a
    // misplaced texel shows. The largest alpha is 14 * 16 = 224 and still fits a byte.
    for (size_t i = 0; i < 15; ++i)
        argb[i * 4 + 0] = static_cast<uint8_t>(i), argb[i * 4 + 1] = 100, argb[i * 4 + 2] = 200,
        argb[i * 4 + 3] = static_cast<uint8_t>(i * 16);
    XImage* p = NewImage(kImageFormat_A8R8G8B8, 5, 3, argb);
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcRGBA8), S_OK);
    std::vector<uint8_t> tiles = Data(p);
    // The width of 5 rounds up to two tiles and the height of 3 to one. A tile of 16 texels takes
    // 64 bytes: 32 with alpha and red in pairs, then 32 with green and blue in pairs.
    ASSERT_EQ(tiles.size(), 128u);
    // Texel (1, 2) of the first tile: index 9; source texel 2 * 5 + 1.
    EXPECT_EQ(tiles[18], 11 * 16); // alpha
    EXPECT_EQ(tiles[19], 11);      // red
    // Green and blue of texel 9 stand at the same place in the second half of the tile: 32 + 2 * 9
    // and the byte after it.
    EXPECT_EQ(tiles[32 + 18], 100);
    EXPECT_EQ(tiles[33 + 18], 200);
    // Texel (4, 1) is texel 4 of the second tile; its (5, 1) stays clear.
    EXPECT_EQ(tiles[64 + 8], 9 * 16);
    EXPECT_EQ(tiles[64 + 9], 9);
    EXPECT_EQ(tiles[64 + 10], 0);
    p->Release();

    // 16-bit texels: opaque enough for 5 bits per colour, or 3 alpha bits
    // and 4 per colour.
    p = NewImage(kImageFormat_A8R8G8B8, 2, 1, {0xF8, 0x08, 0x80, 224, 0xF0, 0x10, 0x80, 100});
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcRGB5A3), S_OK);
    tiles = Data(p);
    ASSERT_EQ(tiles.size(), 32u);
    // Alpha 224 has its top three bits set, so the texel counts as opaque: bit 15 is set and the
    // colours keep 5 bits, with 0xF8 >> 3 = 31, 0x08 >> 3 = 1 and 0x80 >> 3 = 16. The high byte
    // comes first.
    EXPECT_EQ((tiles[0] << 8) | tiles[1], 0x8000 | (31 << 10) | (1 << 5) | 16);
    // Alpha 100 >> 5 is 3, so bit 15 stays clear and the colours keep 4 bits each: 15, 1 and 8.
    EXPECT_EQ((tiles[2] << 8) | tiles[3], (3 << 12) | (15 << 8) | (1 << 4) | 8);
    p->Release();

    // 565 fields move unchanged into the big-endian word.
    const uint32_t r = 21, g = 42, b = 13;
    // The source has red in the low bits, the target has it in the high bits. Here 0x6D55 becomes
    // 0xAD4D: green keeps its place while red and blue change ends.
    const uint32_t w565 = r | (g << 5) | (b << 11);
    p = NewImage(kImageFormat_R5G6B5, 1, 1, {static_cast<uint8_t>(w565), static_cast<uint8_t>(w565 >> 8)});
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcR5G6B5), S_OK);
    tiles = Data(p);
    EXPECT_EQ((tiles[0] << 8) | tiles[1], (r << 11) | (g << 5) | b);
    p->Release();
    p = NewImage(kImageFormat_R8G8B8, 1, 1, {0xAF, 0x57, 0x3C});
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcR5G6B5), S_OK);
    tiles = Data(p);
    // The 8-bit colours are cut, not rounded, to 5, 6 and 5 bits: 21, 21 and 7.
    EXPECT_EQ((tiles[0] << 8) | tiles[1], ((0xAF >> 3) << 11) | ((0x57 >> 2) << 5) | (0x3C >> 3));
    p->Release();

    // Indices in 8x4 tiles: texel (8, 4) of a 9x5 image starts the fourth.
    std::vector<uint8_t> indices(45);
    // The values start at 1, so no real texel can be mistaken for the cleared padding.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i + 1);
    p = NewImage(kImageFormat_P8, 9, 5, indices);
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcCI8), S_OK);
    tiles = Data(p);
    // The 9x5 image needs 2 * 2 tiles of 32 bytes. Within a tile a row is 8 bytes long, and the
    // tiles follow each other row by row: byte 32 is texel (8, 0) and byte 96 is texel (8, 4).
    ASSERT_EQ(tiles.size(), 128u);
    EXPECT_EQ(tiles[8 * 1 + 3], indices[1 * 9 + 3]);
    EXPECT_EQ(tiles[32], indices[8]);
    EXPECT_EQ(tiles[96], indices[4 * 9 + 8]);
    EXPECT_NE(p->GetPalette(), nullptr);
    p->Release();

    // Height differences to the right and lower neighbours, wrapping at the
    // last column and row.
    p = NewImage(kImageFormat_P8, 2, 2, {100, 60, 40, 200});
    ASSERT_EQ(QorConvertImageFormat(p, kImageFormat_NgcIndirect), S_OK);
    tiles = Data(p);
    // A difference is divided by 4 and moved by 128, so 128 means level ground. Subtracting or
    // adding 128 gives the same byte, since the two differ by 256. For the first texel the
    // differences 40 and 60 give 10 - 128, which wraps to 138, and 15 + 128 = 143.
    auto Pair = [](int right, int below) {
        return std::pair<uint8_t, uint8_t>(static_cast<uint8_t>((right >> 2) - 128),
                                           static_cast<uint8_t>((below >> 2) + 128));
    };
    EXPECT_EQ(std::make_pair(tiles[0], tiles[1]), Pair(100 - 60, 100 - 40));
    EXPECT_EQ(std::make_pair(tiles[2], tiles[3]), Pair(60 - 100, 60 - 200));
    // A tile row holds four texels of two bytes, so the second image row starts at byte 8. Texel
    // (0, 1) is in the last row and compares its lower side with texel (0, 0): 40 - 100.
    EXPECT_EQ(std::make_pair(tiles[8], tiles[9]), Pair(40 - 200, 40 - 100));
    EXPECT_EQ(std::make_pair(tiles[10], tiles[11]), Pair(200 - 40, 200 - 60));
    p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImageConversion, RefusedConversionsLeaveTheImageAsItWas)
{
    struct Case
    {
        uint32_t eFrom, eTo;
        HRESULT hr;
    };
    const Case aCases[] = {
        {kImageFormat_DXT1, kImageFormat_NgcCMPR, E_NOTIMPL},     // the target has no layout
        {kImageFormat_P4, kImageFormat_NgcCI4, E_NOTIMPL},        // the same
        {kImageFormat_P8, kImageFormat_P2P8, E_NOTIMPL},          // the swizzle is not defined here
        {kImageFormat_P8, kImageFormat_NgcCI12A4, E_NOTIMPL},     // nothing would be converted
        {kImageFormat_P4, kImageFormat_NgcCI8, E_NOTIMPL},        // the same
        {kImageFormat_R8G8B8, kImageFormat_DXT1, E_NOTIMPL},      // no converter
        {kImageFormat_A8, kImageFormat_A8R8G8B8, E_NOTIMPL},      // no converter
        {kImageFormat_R8G8B8, kImageFormat_R8G8B8, S_OK},         // nothing to do
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c_apszImageFormat[c.eFrom] + std::string(" to ") + c_apszImageFormat[c.eTo]);
        XImage* p = NewImage(c.eFrom, 8, 4);
        // The image is allocated first and then filled to its own size, which spares the table a
        // byte count for each format.
        const std::vector<uint8_t> before = RandomBytes(p->m_Data.GetCount(), 7);
        SetArray(p, &XImage::m_Data, before);
        EXPECT_EQ(QorConvertImageFormat(p, c.eTo), c.hr);
        // The format must stay as well as the data: a new format on old bytes would make the image
        // unreadable.
        EXPECT_EQ(p->m_eFormat, c.eFrom);
        EXPECT_EQ(Data(p), before);
        p->Release();
    }
    // Levels that do not lie inside the data are not read.
    XImage* p = NewImage(kImageFormat_R8G8B8, 4, 4);
    // A 4x4 image needs 48 bytes but now has 10. A converter exists for this pair, as the first
    // conversion test shows, so the answer is E_FAIL and not E_NOTIMPL.
    SetArray(p, &XImage::m_Data, std::vector<uint8_t>(10));
    EXPECT_EQ(QorConvertImageFormat(p, kImageFormat_A8R8G8B8), E_FAIL);
    EXPECT_EQ(p->m_eFormat, kImageFormat_R8G8B8);
    p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// ---------------------------------------------------------------------------
// Colour keying

TEST(XsImageColourKey, KeyPixelsBecomeTransparentOnlyWhereTheFormatAllows)
{
    // The key is given as fractions of full intensity, so this one matches the bytes 255, 0, 255.
    const float afMagenta[3] = {1.0f, 0.0f, 1.0f};
    // R8G8B8 with a match: A8R8G8B8, key pixels clear, alpha kind "tested".
    XImage* p = NewImage(kImageFormat_R8G8B8, 2, 1, {255, 0, 255, 10, 20, 30});
    p->m_strName = "keyed";
    {
        AssertCatcher asserts;
        EXPECT_EQ(XImage::ApplyColourKey(p, afMagenta), S_OK);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    EXPECT_EQ(p->m_eFormat, kImageFormat_A8R8G8B8);
    // A key pixel loses its colour as well as its alpha, and the other pixel becomes fully opaque.
    EXPECT_EQ(Data(p), (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 255}));
    EXPECT_EQ(p->GetAlphaKind(), kImageAlphaTested);
    // The stride must follow the new format: two texels now take 8 bytes instead of 6.
    EXPECT_EQ(GetArray<uint32_t>(p, &XImage::m_Strides), std::vector<uint32_t>{8});
    EXPECT_EQ(p->m_strName, "keyed");
    p->Release();

    struct Case
    {
        const char* pszName;
        uint32_t eFormat;
        std::vector<uint8_t> data;
        uint32_t uLevels;
        HRESULT hr;
        const char* pszReport; // null: none
    };
    // The match is exact, as 254 in place of 255 shows. S_FALSE reports success with nothing
    // changed, and an image with two levels gets it although its first pixel has the key colour.
    // X8R8G8B8 is refused once the key occurs in it, whereas R5G6B5 and DXT1 are refused with data
    // that is all zero.
    const Case aCases[] = {
        {"R8G8B8 without the key", kImageFormat_R8G8B8, {254, 0, 255, 10, 20, 30}, 1, S_FALSE, nullptr},
        {"two levels", kImageFormat_R8G8B8, {255, 0, 255, 10, 20, 30, 1, 2, 3}, 2, S_FALSE, nullptr},
        {"X8R8G8B8 with the key", kImageFormat_X8R8G8B8, {255, 0, 255, 0, 1, 2, 3, 4}, 1, E_NOTIMPL,
         "Not currently supported"},
        {"X8R8G8B8 without", kImageFormat_X8R8G8B8, {255, 1, 255, 0, 1, 2, 3, 4}, 1, S_FALSE, nullptr},
        {"R5G6B5", kImageFormat_R5G6B5, {0, 0, 0, 0}, 1, E_NOTIMPL, "Not currently supported"},
        {"DXT1", kImageFormat_DXT1, std::vector<uint8_t>(8), 1, E_NOTIMPL, "Unknown image format"},
        {"A8R8G8B8 has its alpha", kImageFormat_A8R8G8B8, {255, 0, 255, 255, 1, 2, 3, 4}, 1, S_FALSE, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XImage* pImage = NewImage(c.eFormat, 2, 1, c.data, c.uLevels);
        // Made anew for each case, so its count covers this one call.
        AssertCatcher asserts;
        EXPECT_EQ(XImage::ApplyColourKey(pImage, afMagenta), c.hr);
        EXPECT_EQ(asserts.Count(), c.pszReport ? 1u : 0u);
        if (c.pszReport)
        {
            EXPECT_TRUE(asserts.Saw(c.pszReport));
        }
        // Whether the call was refused or found nothing to do, the image must be untouched.
        EXPECT_EQ(pImage->m_eFormat, c.eFormat);
        EXPECT_EQ(Data(pImage), c.data);
        pImage->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// ---------------------------------------------------------------------------
// Resizing

TEST(XsImageResize, ExactHalvingOf16BitAndA8ImagesIsTheBlockMean)
{
    const uint32_t w = 8, h = 6;
    struct Field
    {
        // Names one colour channel within the 16-bit word: its lowest bit and its width.
        uint32_t uShift, uBits;
    };
    struct Case
    {
        uint32_t eFormat;
        std::vector<Field> fields;
        bool bAlphaBit;
    };
    const Case aCases[] = {
        {kImageFormat_A1R5G5B5, {{0, 5}, {5, 5}, {10, 5}}, true},
        {kImageFormat_X1R5G5B5, {{0, 5}, {5, 5}, {10, 5}}, true},
        {kImageFormat_R5G6B5, {{0, 5}, {5, 6}, {11, 5}}, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c_apszImageFormat[c.eFormat]);
        // The format number serves as the seed, which gives each format its own repeatable
        // picture.
        const std::vector<uint8_t> in = RandomBytes(w * h * 2, c.eFormat);
        XImage* p = NewImage(c.eFormat, w, h, in);
        ASSERT_EQ(XImage::Resize(p, w / 2, h / 2), S_OK);
        const std::vector<uint8_t> out = Data(p);
        // The result has 4 * 3 = 12 texels of two bytes, which is 24 bytes and equals 8 * 6 / 2.
        ASSERT_EQ(out.size(), w * h / 2);
        for (uint32_t y = 0; y < h / 2; ++y)
            for (uint32_t x = 0; x < w / 2; ++x)
            {
                // The word indices of the 2x2 source block. For x = 1, y = 0 they are 2, 3, 10 and
                // 11.
                const size_t a[4] = {2 * y * w + 2 * x, 2 * y * w + 2 * x + 1, (2 * y + 1) * w + 2 * x,
                                     (2 * y + 1) * w + 2 * x + 1};
                uint32_t expected = 0;
                for (const Field& f : c.fields)
                {
                    // Channels are averaged separately, in their own 5 or 6 bits, and the division
                    // rounds down: 31, 30, 30, 30 add up to 121 and give 30.
                    uint32_t sum = 0;
                    for (size_t i : a)
                        sum += (Word(in, i) >> f.uShift) & ((1u << f.uBits) - 1);
                    expected |= (sum / 4) << f.uShift;
                }
                // The top bit cannot be averaged, so it goes by count: it is set when at least
                // three of the four texels have it, and two are not enough. The same rule holds
                // for X1R5G5B5.
                if (c.bAlphaBit)
                {
                    uint32_t set = 0;
                    for (size_t i : a)
                        set += Word(in, i) >> 15;
                    expected |= (set >= 3 ? 1u : 0u) << 15;
                }
                EXPECT_EQ(Word(out, y * (w / 2) + x), expected) << x << "," << y;
            }
        p->Release();
    }

    // A8: the mean, or with alpha kind "tested" 255 from a block sum of 512.
    const std::vector<uint8_t> in = {0, 255, 128, 128, 10, 11, 255, 255, 1, 1, 128, 128, 12, 13, 255, 0};
    std::vector<uint8_t> out(4);
    ASSERT_EQ(QorScaleImage(4, kImageFormat_A8, 2, 2, in.data(), 4, 4, out.data(), 2, kImageAlphaBlended), S_OK);
    // Only rows 0 and 1 of the 4x4 feed the first output row.
    EXPECT_EQ(out[0], (0 + 255 + 10 + 11) / 4);
    EXPECT_EQ(out[1], (128 + 128 + 255 + 255) / 4);
    ASSERT_EQ(QorScaleImage(4, kImageFormat_A8, 2, 2, in.data(), 4, 4, out.data(), 2, kImageAlphaTested), S_OK);
    // The block sums are those of the blended case above: 276 lies below 512 and gives 0, while
    // 766 lies above it and gives 255. Blended, they gave 69 and 191.
    EXPECT_EQ(out[0], 0);   // 276
    EXPECT_EQ(out[1], 255); // 766
    XImage* p = NewImage(kImageFormat_A8, 4, 4, in);
    ASSERT_EQ(XImage::Resize(p, 2, 2), S_OK);
    // Index 2 is the first texel of the second output row. The result is 27 / 4 = 6; the tested
    // rule would have made it 0, so this image was scaled as a plain mean.
    EXPECT_EQ(Data(p)[2], (1 + 1 + 12 + 13) / 4);
    p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImageResize, IndexedImagesHalveByPointSamplingOnly)
{
    std::vector<uint8_t> in(64 * 64);
    // Going right adds 7 and going down adds 64 * 7 + 1, which is 193 modulo 256. Taking a wrong
    // neighbour, or a mean of indices, would therefore show.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7 + i / 64);
    XImage* p = NewImage(kImageFormat_P8, 64, 64, in);
    ASSERT_EQ(XImage::Resize(p, 32, 32), S_OK);
    const std::vector<uint8_t> out = Data(p);
    ASSERT_EQ(out.size(), 32u * 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(out[y * 32 + x], in[(2 * y) * 64 + 2 * x]);
    {
        AssertCatcher asserts;
        // The image is 32x32 by now, so 24x24 is no halving. The call raises an assert and must
        // leave the size and the data of the first resize in place.
        EXPECT_EQ(XImage::Resize(p, 24, 24), E_NOTIMPL);
        EXPECT_TRUE(asserts.Saw("QorScaleImageP8 not implemented for this size texture and this size target"));
    }
    EXPECT_EQ(p->m_uWidth, 32);
    EXPECT_EQ(Data(p), out);
    p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImageResize, FormatsAndSizesWithoutARescaleAreRefused)
{
    struct Case
    {
        uint32_t eFormat, uWidth, uHeight;
    };
    // The images start at 8x8. 6x4 halves just one side, and 16x4 doubles one while halving the
    // other.
    const Case aCases[] = {
        {kImageFormat_DXT1, 4, 4},
        {kImageFormat_R5G6B5, 6, 4},    // not a halving
        {kImageFormat_A1R5G5B5, 16, 4}, // neither
        {kImageFormat_NgcRGBA8, 4, 4},
        {kImageFormat_D24, 4, 4},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c_apszImageFormat[c.eFormat]);
        XImage* p = NewImage(c.eFormat, 8, 8);
        // Random data makes a partly written result visible even where the call returns the
        // expected code.
        const std::vector<uint8_t> before = RandomBytes(p->m_Data.GetCount(), 3);
        SetArray(p, &XImage::m_Data, before);
        EXPECT_EQ(XImage::Resize(p, c.uWidth, c.uHeight), E_NOTIMPL);
        EXPECT_EQ(p->m_uWidth, 8);
        EXPECT_EQ(Data(p), before);
        p->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

namespace
{
struct Ppm
{
    uint32_t uWidth = 0, uHeight = 0;
    std::vector<uint8_t> rgb;
};

// Reads a binary PPM whose header has no comment lines. A missing or different file fails the
// EXPECT but still returns, so a caller that depends on the contents has to check the size itself.
Ppm ReadPpm(const std::string& name)
{
    Ppm ppm;
    std::ifstream in(std::string(QOR_TEST_DATA_DIR) + "/xs/resize/" + name, std::ios::binary);
    std::string magic;
    uint32_t uMax = 0;
    in >> magic >> ppm.uWidth >> ppm.uHeight >> uMax;
    // Exactly one whitespace byte separates the header from the pixels. Without this call the
    // colours would shift by one byte; skipping whitespace in general could swallow a pixel value.
    in.get();
    ppm.rgb.resize(size_t{ppm.uWidth} * ppm.uHeight * 3);
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
    EXPECT_TRUE(in && magic == "P6" && uMax == 255) << name;
    return ppm;
}

// Gives the peak signal-to-noise ratio in decibels for 8-bit values; higher means closer. Here a
// must not be empty and b must be at least as long as a. Equal inputs have no error to divide by,
// so they get the fixed value 99.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double fSum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        fSum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double fMse = fSum / static_cast<double>(a.size());
    return fMse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / fMse);
}
} // namespace

TEST(XsImageResize, Lanczos3FollowsTheReferenceRescaler)
{
    // References: the same picture rescaled by ImageMagick's Lanczos filter
    // (tests/data/xs/resize/make_references.py).
    const Ppm source = ReadPpm("source.ppm");
    // Stops the test here if the source could not be read, since its width would then be 0.
    ASSERT_EQ(source.uWidth, 48u);
    for (const char* pszName : {"lanczos_30x20.ppm", "lanczos_24x16.ppm", "lanczos_80x56.ppm", "lanczos_48x20.ppm"})
    {
        SCOPED_TRACE(pszName);
        const Ppm reference = ReadPpm(pszName);
        XImage* p = NewImage(kImageFormat_R8G8B8, source.uWidth, source.uHeight, source.rgb);
        ASSERT_EQ(XImage::Resize(p, reference.uWidth, reference.uHeight), S_OK);
        ASSERT_EQ(p->m_uWidth, reference.uWidth);
        const double fPsnr = Psnr(Data(p), reference.rgb);
        // More than 40 dB means a mean squared error below 255 * 255 / 10000, about 6.5. Small
        // differences in rounding or filter details pass, while a shifted picture would not be
        // expected to.
        EXPECT_GT(fPsnr, 40.0);
        std::printf("Lanczos3 %s: PSNR %.1f dB\n", pszName, fPsnr);
        p->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImageResize, ColourWithAlphaHalvesThroughLanczos3AndCutsTestedAlpha)
{
    // The same picture as A8R8G8B8 with a cut-out alpha: its colour halves as
    // the R8G8B8 picture does, and every alpha ends 0 or 255.
    const Ppm source = ReadPpm("source.ppm");
    std::vector<uint8_t> argb;
    // Every fifth pixel, starting with the first, is fully transparent, so the 2x2 blocks mix the
    // alphas 0 and 255. The filter alone would produce values in between.
    for (size_t i = 0; i < source.rgb.size(); i += 3)
        argb.insert(argb.end(), {source.rgb[i], source.rgb[i + 1], source.rgb[i + 2],
                                 static_cast<uint8_t>((i / 3) % 5 ? 255 : 0)});
    // The size is written out and must match source.ppm. NewImage checks the byte count against
    // it, and with it the product of the two sides.
    XImage* pArgb = NewImage(kImageFormat_A8R8G8B8, 48, 32, argb);
    XImage* pRgb = NewImage(kImageFormat_R8G8B8, 48, 32, source.rgb);
    ASSERT_EQ(XImage::Resize(pArgb, 24, 16), S_OK);
    ASSERT_EQ(XImage::Resize(pRgb, 24, 16), S_OK);
    EXPECT_EQ(pArgb->GetAlphaKind(), kImageAlphaTested);
    const std::vector<uint8_t> a = Data(pArgb), c = Data(pRgb);
    ASSERT_EQ(a.size(), 24u * 16u * 4u);
    for (size_t i = 0; i < 24 * 16; ++i)
    {
        // Pixel i starts at byte 4 * i in one result and at 3 * i in the other. The first and
        // third bytes must agree exactly, so the alpha must not weigh into the colour.
        ASSERT_EQ(a[i * 4], c[i * 3]);
        ASSERT_EQ(a[i * 4 + 2], c[i * 3 + 2]);
        ASSERT_TRUE(a[i * 4 + 3] == 0 || a[i * 4 + 3] == 255) << i;
    }
    pArgb->Release();
    pRgb->Release();

    // A8 at other sizes goes through the Hermite filter, which keeps a flat
    // image flat.
    XImage* p = NewImage(kImageFormat_A8, 4, 2, std::vector<uint8_t>(8, 77));
    ASSERT_EQ(XImage::Resize(p, 7, 3), S_OK);
    // 7 * 3 = 21 texels, each still 77. Filter weights that did not add up to one, also at the
    // edges, would shift the value.
    EXPECT_EQ(Data(p), std::vector<uint8_t>(21, 77));
    p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}
