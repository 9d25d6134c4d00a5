// The palettise-images action: exact palettes for images of at most 256
// colours, the positions of opaque and unused entries, the median cut on a
// small case, nearest entries for images with many colours, and which
// images and shader layers are converted.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ConversionTestSupport.h"
#include "aux/XPalettizeImagesAction.h"
#include "xbase/XMemStorage.h"
#include "xrm/XTgaLoader.h"
#include "xs/XS_Shaders.h"

namespace PalettizeTest
{
// Builds small images in memory, runs the palettising action on them and compares the indices and
// palette left in the same image object with the source pixels or with values worked out by hand.
// FewColours supplies repeatable pixels; Expand and PixelColours turn a converted image back into
// plain colours so that the two sides can be compared byte for byte. The palette functions are
// also called directly, without an image. Conversion replaces the image's format and data, so a
// test that needs the source keeps a copy from before Apply. Images and shaders are released by
// hand, while the action is held in a QorPtr.
QorPtr<XPalettizeImagesAction> NewPalettizeAction()
{
    QorPtr<XPalettizeImagesAction> p;
    p.Attach(ConvNew<XPalettizeImagesAction>());
    return p;
}

// Pixels drawn from nColours random colours (4 bytes each).
std::vector<uint8_t> FewColours(size_t nPixels, uint32_t nColours, uint32_t uBytes, uint32_t uSeed)
{
    // A fixed seed makes mt19937 give the same numbers on each run, so a failure can be repeated.
    // The table entries are random and may coincide, so nColours is an upper bound on the distinct
    // colours.
    std::mt19937 rng(uSeed);
    std::vector<uint8_t> table(nColours * uBytes);
    for (uint8_t& b : table)
        b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> pixels(nPixels * uBytes);
    for (size_t i = 0; i < nPixels; ++i)
    {
        // The first nColours pixels walk through the table in order, so each entry is used at
        // least once when nPixels >= nColours; the later ones pick at random. With 17 colours,
        // pixels 0..16 take entries 0..16.
        const uint32_t k = i < nColours ? static_cast<uint32_t>(i) : rng() % nColours;
        std::memcpy(&pixels[i * uBytes], &table[k * uBytes], uBytes);
    }
    return pixels;
}

// The image's pixels rebuilt from indices and palette, in source byte order.
std::vector<uint8_t> Expand(XImage* p, uint32_t uBytes)
{
    // The image must already be paletted, because the palette is used without a null check. The
    // index array covers all mip levels, so the result does too.
    const std::vector<uint8_t> indices = ConvGetArray<uint8_t>(p, &XImage::m_Data);
    const std::vector<uint8_t> palette = ConvGetArray<uint8_t>(p->GetPalette(), &XPalette::m_Data);
    std::vector<uint8_t> out;
    for (uint8_t i : indices)
    {
        // Palette entries are 4 bytes wide whatever the source was, so index 254 starts at byte
        // 1016. For a 3-byte source the fourth byte is dropped, as there is nothing to compare it
        // with.
        const uint8_t* e = &palette[4 * i];
        out.insert(out.end(), {e[0], e[1], e[2]});
        if (uBytes == 4)
            out.push_back(e[3]);
    }
    return out;
}
} // namespace PalettizeTest

using namespace PalettizeTest;

TEST(PalettizeImages, ImagesOfAtMost256ColoursKeepTheirColoursExactly)
{
    for (uint32_t eFormat : {kImageFormat_A8R8G8B8, kImageFormat_R8G8B8})
        for (uint32_t nColours : {1u, 17u, 256u})
        {
            const uint32_t uBytes = eFormat == kImageFormat_R8G8B8 ? 3 : 4;
            // The five mip levels hold 768 + 192 + 48 + 12 + 2 = 1022 pixels in one run. That is
            // more than 256, so even the largest table is used in full, and all levels have to
            // share one palette.
            const std::vector<uint8_t> pixels = FewColours(32 * 24 + 16 * 12 + 8 * 6 + 4 * 3 + 2 * 1, nColours, uBytes, nColours);
            XImage* pImage = ConvImage(eFormat, 32, 24, pixels, 5);
            QorPtr<XPalettizeImagesAction> pAction = NewPalettizeAction();
            EXPECT_EQ(pAction->Apply(pImage), S_OK);
            EXPECT_EQ(pImage->m_eFormat, kImageFormat_P8);
            EXPECT_EQ(pImage->m_uMipLevels, 5);
            ASSERT_NE(pImage->GetPalette(), nullptr);
            EXPECT_EQ(pImage->GetPalette()->m_eFormat, kPaletteFormat_R8G8B8A8);
            EXPECT_EQ(pImage->GetPalette()->m_uIndexSize, 8);
            EXPECT_EQ(pImage->GetPalette()->m_Data.GetCount(), 1024u);
            EXPECT_EQ(Expand(pImage, uBytes), pixels) << eFormat << " " << nColours;
            EXPECT_EQ(pAction->GetLastImage()->m_eFormat, kImageFormat_P8);
            pImage->Release();
        }
}

// The colour of every pixel, through the palette of a paletted image.
std::vector<uint8_t> PixelColours(XImage* p)
{
    // An image that is not paletted comes back as its raw bytes, so the same call works before and
    // after conversion. The two results only line up for sources of 4 bytes per pixel, since a
    // palette entry contributes 4.
    const std::vector<uint8_t> data = ConvGetArray<uint8_t>(p, &XImage::m_Data);
    if (p->m_eFormat != kImageFormat_P8)
        return data;
    const std::vector<uint8_t> palette = ConvGetArray<uint8_t>(p->GetPalette(), &XPalette::m_Data);
    std::vector<uint8_t> out;
    for (uint8_t i : data)
        out.insert(out.end(), palette.begin() + 4 * i, palette.begin() + 4 * i + 4);
    return out;
}

// The caller owns the returned image and must release it. A failed read is only recorded, because
// a fatal gtest assertion cannot be used in a function that returns a value; the caller therefore
// checks the format before going on.
XImage* LoadTga(const std::vector<uint8_t>& bytes)
{
    QorPtr<XTgaLoader> loader;
    loader.Attach(ConvNew<XTgaLoader>());
    XImage* pImage = ConvNew<XImage>();
    IXStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // This reference goes with the read call: the stream is not released here afterwards.
    pStream->AddRef();
    EXPECT_EQ(loader->ReadImageAndRelease(&pStream, pImage), S_OK) << tga_last_error();
    return pImage;
}

// A picture read from a colour-mapped TGA file and the same picture read
// from a true-colour one and palettised show the same colours: both
// palettes put red first.
TEST(PalettizeImages, APalettisedCopyShowsTheColoursOfAColourMappedFile)
{
    // Four colours (red, green, blue, alpha), eight pixels of indices.
    const uint8_t aColours[4][4] = {{200, 10, 30, 255}, {5, 150, 90, 255}, {20, 40, 250, 255}, {90, 80, 70, 128}};
    // The second row mirrors the first, so each colour occurs twice and the two rows differ. If
    // the rows were swapped on loading, the first pixel would be colour 3 instead of colour 0.
    const uint8_t aIndices[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    auto Header = [](uint8_t uType, uint8_t uMapType, uint8_t uMapBits, uint8_t uDepth) {
        // The 18 bytes of a TGA header, with 16-bit fields stored low byte first: a map of 4
        // entries or none, then width 4 and height 2. The last byte declares 8 alpha bits and is
        // the same for both files, so both pictures have the same row order.
        return std::vector<uint8_t>{0, uMapType, uType, 0, 0, static_cast<uint8_t>(uMapType ? 4 : 0), 0, uMapBits, 0, 0,
                                    0, 0, 4, 0, 2, 0, uDepth, 8};
    };
    // The files store blue, green, red, alpha.
    std::vector<uint8_t> mapped = Header(1, 1, 32, 8);
    for (const auto& c : aColours)
        mapped.insert(mapped.end(), {c[2], c[1], c[0], c[3]});
    mapped.insert(mapped.end(), aIndices, aIndices + 8);
    std::vector<uint8_t> trueColour = Header(2, 0, 0, 32);
    for (uint8_t i : aIndices)
        trueColour.insert(trueColour.end(), {aColours[i][2], aColours[i][1], aColours[i][0], aColours[i][3]});

    XImage* pMapped = LoadTga(mapped);
    XImage* pCopy = LoadTga(trueColour);
    ASSERT_EQ(pMapped->m_eFormat, kImageFormat_P8);
    ASSERT_EQ(pCopy->m_eFormat, kImageFormat_A8R8G8B8);
    // Taken before Apply, which overwrites these pixels with indices.
    const std::vector<uint8_t> before = PixelColours(pCopy);
    EXPECT_EQ(NewPalettizeAction()->Apply(pCopy), S_OK);
    ASSERT_EQ(pCopy->m_eFormat, kImageFormat_P8);
    EXPECT_EQ(PixelColours(pCopy), before);
    const std::vector<uint8_t> mappedColours = PixelColours(pMapped);
    EXPECT_EQ(PixelColours(pCopy), mappedColours);
    // Eight pixels of 4 bytes. The check is fatal because the next line reads the first four
    // bytes.
    ASSERT_EQ(mappedColours.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(mappedColours.begin(), mappedColours.begin() + 4), (std::vector<uint8_t>{200, 10, 30, 255}));
    pMapped->Release();
    pCopy->Release();
}

TEST(PalettizeImages, OpaqueEntriesFillFromTheTopAndUnusedOnesFromTheBottom)
{
    // Three colours of a 24-bit image: 253 unused entries (0, 0, 0, 0) at
    // positions 0..252, the three opaque ones at 255, 254, 253 by pixel count.
    std::vector<uint8_t> pixels;
    auto add = [&](uint8_t b0, uint8_t b1, uint8_t b2, int n) {
        for (int i = 0; i < n; ++i)
            pixels.insert(pixels.end(), {b0, b1, b2});
    };
    // The counts 5, 2 and 9 add up to the 16 pixels of the 4x4 image and are all different, so
    // ranking by count leaves no tie: 9 goes to 255, 5 to 254 and 2 to 253.
    add(10, 20, 30, 5);
    add(40, 50, 60, 2);
    add(70, 80, 90, 9);
    XImage* pImage = ConvImage(kImageFormat_R8G8B8, 4, 4, pixels);
    NewPalettizeAction()->Apply(pImage);
    const std::vector<uint8_t> palette = ConvGetArray<uint8_t>(pImage->GetPalette(), &XPalette::m_Data);
    EXPECT_EQ(std::vector<uint8_t>(palette.begin(), palette.begin() + 253 * 4), std::vector<uint8_t>(253 * 4, 0));
    EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 253 * 4, palette.end()),
              (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255, 70, 80, 90, 255}));
    std::vector<uint8_t> expected(16);
    std::fill(expected.begin(), expected.begin() + 5, 254);
    std::fill(expected.begin() + 5, expected.begin() + 7, 253);
    std::fill(expected.begin() + 7, expected.end(), 255);
    EXPECT_EQ(ConvGetArray<uint8_t>(pImage, &XImage::m_Data), expected);
    // The image counts as opaque although 253 palette entries have alpha 0, since no pixel refers
    // to them.
    EXPECT_EQ(pImage->GetAlphaKind(), kImageAlphaOpaque);
    pImage->Release();
}

TEST(PalettizeImages, MedianCutSplitsAtHalfThePixelsAlongTheWidestChannel)
{
    // c0 spans 0..210, the others nothing: two boxes {0, 10} and {200, 210}
    // of two pixels each, their means 5 and 205.
    const std::vector<uint8_t> pixels = {210, 0, 0, 255, 0, 0, 0, 255, 200, 0, 0, 255, 10, 0, 0, 255};
    // Sorted by c0 the pixels are 0, 10, 200, 210, and half of four pixels puts the cut after 10.
    // Both boxes hold two pixels, so this also fixes the order of equal boxes: 205 first, 5 last.
    EXPECT_EQ(QorMedianCutPalette(pixels.data(), 4, 2), (std::vector<uint8_t>{205, 0, 0, 255, 5, 0, 0, 255}));
    // A transparent colour goes to the bottom, the opaque one to the top.
    const std::vector<uint8_t> mixed = {1, 2, 3, 0, 4, 5, 6, 255, 4, 5, 6, 255};
    // Two distinct colours for three entries leave the middle one unused, as four zero bytes.
    EXPECT_EQ(QorMedianCutPalette(mixed.data(), 3, 3), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 255}));
    // No colours: every entry unused; no entries: the nearest is 255.
    EXPECT_EQ(QorMedianCutPalette(nullptr, 0, 2), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(QorNearestPaletteEntry(nullptr, 0, mixed.data()), 255);
    // Ties go to the lowest position.
    const std::vector<uint8_t> twin = {9, 9, 9, 9, 7, 7, 7, 7, 7, 7, 7, 7};
    const uint8_t probe[4] = {7, 7, 7, 8};
    // Entry 0 is at squared distance 4 + 4 + 4 + 1 = 13, while entries 1 and 2 are both at 1, so 1
    // is the answer.
    EXPECT_EQ(QorNearestPaletteEntry(twin.data(), 3, probe), 1);
}

TEST(PalettizeImages, TheOrderedSearchFindsWhatAFullScanFinds)
{
    // Palettes of few levels per channel repeat entries and tie often: the
    // lowest position must still win.
    std::mt19937 rng(11);
    for (uint32_t nEntries : {1u, 2u, 17u, 256u})
        for (uint32_t uLevels : {2u, 5u, 256u})
        {
            std::vector<uint8_t> palette(nEntries * 4);
            // The values are multiples of an even step: 0 or 255 for 2 levels, 0, 63, 126, 189 or
            // 252 for 5, and any byte for 256. Two levels in four channels allow only 16 different
            // entries, so a palette of 17 or 256 must contain repeats.
            for (uint8_t& b : palette)
                b = static_cast<uint8_t>(rng() % uLevels * (255 / (uLevels - 1)));
            const XNearestPaletteSearch search(palette.data(), nEntries);
            for (int k = 0; k < 2000; ++k)
            {
                const uint8_t colour[4] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                           static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
                // Positions are compared, not distances, so a search that returns an equally near
                // but later entry fails here.
                ASSERT_EQ(search.Find(colour), QorNearestPaletteEntry(palette.data(), nEntries, colour))
                    << nEntries << " entries, " << uLevels << " levels";
            }
        }
    EXPECT_EQ(XNearestPaletteSearch(nullptr, 0).Find(reinterpret_cast<const uint8_t*>("abcd")), 255);
}

TEST(PalettizeImages, ManyColoursGetTheNearestOf256Entries)
{
    // 65536 distinct colours: the histogram is built again with fewer
    // levels; every pixel still takes its nearest entry.
    std::vector<uint8_t> pixels(256 * 256 * 4);
    std::mt19937 rng(5);
    for (size_t i = 0; i < 65536; ++i)
    {
        // The low and high bytes of i fill the first two channels, which alone makes each colour
        // unique: i = 300 gives 44 and 1. The fourth channel is kept in 128..255 by the set top
        // bit.
        pixels[4 * i] = static_cast<uint8_t>(i), pixels[4 * i + 1] = static_cast<uint8_t>(i >> 8);
        pixels[4 * i + 2] = static_cast<uint8_t>(rng()), pixels[4 * i + 3] = static_cast<uint8_t>(rng() | 0x80);
    }
    XImage* pImage = ConvImage(kImageFormat_A8R8G8B8, 256, 256, pixels);
    NewPalettizeAction()->Apply(pImage);
    const std::vector<uint8_t> palette = ConvGetArray<uint8_t>(pImage->GetPalette(), &XPalette::m_Data);
    const std::vector<uint8_t> indices = ConvGetArray<uint8_t>(pImage, &XImage::m_Data);
    std::set<uint8_t> used(indices.begin(), indices.end());
    EXPECT_GT(used.size(), 200u);
    double fError = 0;
    // Checking each 97th pixel gives 676 samples, the divisor of the average below (65536 / 97 +
    // 1), and keeps the scan over 256 entries per sample cheap. As 97 is odd, the samples do not
    // settle on one value of the first channel.
    for (size_t i = 0; i < 65536; i += 97)
    {
        const uint8_t c[4] = {pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
        uint32_t uBest = UINT32_MAX;
        for (int e = 0; e < 256; ++e)
        {
            // The differences are taken as int, so a negative one squares correctly, and the
            // largest sum, 4 * 255 * 255 = 260100, fits easily.
            uint32_t d = 0;
            for (int ch = 0; ch < 4; ++ch)
                d += (palette[4 * e + ch] - c[ch]) * (palette[4 * e + ch] - c[ch]);
            uBest = std::min(uBest, d);
        }
        uint32_t dGot = 0;
        for (int ch = 0; ch < 4; ++ch)
            dGot += (palette[4 * indices[i] + ch] - c[ch]) * (palette[4 * indices[i] + ch] - c[ch]);
        // Distances are compared instead of indices, because two entries may be equally near.
        EXPECT_EQ(dGot, uBest) << i;
        fError += std::sqrt(static_cast<double>(dGot));
    }
    // A 256-entry palette over four random-ish channels: well within 60 per
    // pixel on average.
    EXPECT_LT(fError / (65536 / 97 + 1), 60.0);
    pImage->Release();
}

TEST(PalettizeImages, SettingsAndWhichImagesAreConverted)
{
    QorPtr<XPalettizeImagesAction> pAction = NewPalettizeAction();
    EXPECT_EQ(pAction->GetColourCount(), 256u);
    EXPECT_EQ(pAction->GetShaderMode(), 2u);
    pAction->SetColourCount(1000);
    EXPECT_EQ(pAction->GetColourCount(), 256u); // the palette holds 256
    pAction->SetColourCount(4);
    const std::vector<uint8_t> pixels = FewColours(64, 16, 4, 1);
    XImage* pImage = ConvImage(kImageFormat_X8R8G8B8, 8, 8, pixels);
    pAction->Apply(pImage);
    std::vector<uint8_t> indices = ConvGetArray<uint8_t>(pImage, &XImage::m_Data);
    EXPECT_LE(std::set<uint8_t>(indices.begin(), indices.end()).size(), 4u);
    // With a limit of 4 the entries are placed within positions 0..3, not at the top of the 256.
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), 4);
    pImage->Release();

    // Compressed, paletted and small blended images (when kept) stay.
    XImage* pDxt = ConvImage(kImageFormat_DXT1, 4, 4, std::vector<uint8_t>(8, 1));
    XImage* pBlended = ConvImage(kImageFormat_A8R8G8B8, 16, 16, FewColours(256, 3, 4, 2));
    // The alpha kind is stored one bit up in the flags. It is set by hand so that the image counts
    // as blended whatever its random alpha bytes are.
    pBlended->m_uFlags = kImageAlphaBlended << 1;
    pAction->SetKeepSmallAlphaImages(1);
    EXPECT_EQ(pAction->GetKeepSmallAlphaImages(), 1);
    pAction->Apply(pDxt);
    pAction->Apply(pBlended);
    EXPECT_EQ(pDxt->m_eFormat, kImageFormat_DXT1);
    EXPECT_EQ(pBlended->m_eFormat, kImageFormat_A8R8G8B8);
    // The same image is converted once the setting is off, which shows that the setting, not the
    // format, held it back. The limit of 4 colours still applies, and the image has at most 3.
    pAction->SetKeepSmallAlphaImages(0);
    pAction->Apply(pBlended);
    EXPECT_EQ(pBlended->m_eFormat, kImageFormat_P8);
    // Only a second name for the same image, with no reference of its own, so it is released once,
    // through pBlended.
    XImage* pP8 = pBlended;
    const std::vector<uint8_t> before = ConvGetArray<uint8_t>(pP8, &XImage::m_Data);
    pAction->Apply(pP8);
    EXPECT_EQ(ConvGetArray<uint8_t>(pP8, &XImage::m_Data), before);
    pDxt->Release();
    pBlended->Release();
}

TEST(PalettizeImages, ShaderModeFiveLeavesTheSecondLayerOfMultiTextureShaders)
{
    for (uint32_t uMode : {2u, 5u})
    {
        XMultiTexShader* pShader = ConvNew<XMultiTexShader>();
        XImage* apImages[2];
        for (int k = 0; k < 2; ++k)
        {
            XOglTextureMap* pMap = ConvNew<XOglTextureMap>();
            apImages[k] = ConvImage(kImageFormat_R8G8B8, 4, 4, FewColours(16, 3, 3, k));
            // The test keeps its own reference to each image, so both can still be inspected after
            // Apply and released before the shader. The map's creation reference is given up as
            // soon as the layer holds it.
            pMap->m_pTexture.Set(apImages[k]);
            (k == 0 ? pShader->m_pLayer1 : pShader->m_pLayer2).Set(pMap);
            pMap->Release();
        }
        QorPtr<XPalettizeImagesAction> pAction = NewPalettizeAction();
        pAction->SetShaderMode(uMode);
        EXPECT_EQ(pAction->Apply(pShader), S_OK);
        EXPECT_EQ(apImages[0]->m_eFormat, kImageFormat_P8);
        // Mode 2 converts both layers; mode 5 converts the first and leaves the second in its
        // 24-bit format.
        EXPECT_EQ(apImages[1]->m_eFormat, uMode == 5 ? kImageFormat_R8G8B8 : kImageFormat_P8);
        for (XImage* p : apImages)
            p->Release();
        pShader->Release();
    }
}
