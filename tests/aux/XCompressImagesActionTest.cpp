// The compress-images action: its blocks equal those of the compressor's
// own command-line tool at its fastest quality, decode with libsquish (in a
// program of its own) close to the source, and the level chain, the texture
// map's mip-map wish and the images left alone follow the rules. The output
// buffer refuses data past its capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "ConversionTestSupport.h"
#include "aux/XCompressImagesAction.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xs/XS_Shaders.h"

namespace CompressTest
{
// ConvNew returns the object with one reference already counted, and Attach receives that
// reference, so callers never release the action by hand.
QorPtr<XCompressImagesAction> NewCompressAction()
{
    QorPtr<XCompressImagesAction> p;
    p.Attach(ConvNew<XCompressImagesAction>());
    return p;
}

// A smooth picture with a little noise: what textures look like, and what
// block compression is made for.
std::vector<uint8_t> Picture(uint32_t uWidth, uint32_t uHeight, uint32_t uBytes, uint32_t uSeed)
{
    // The standard fixes the output of mt19937 for a given seed, so equal arguments give equal
    // pictures. The tests that compare bytes between runs or with the tool rest on this.
    std::mt19937 rng(uSeed);
    std::vector<uint8_t> v(static_cast<size_t>(uWidth) * uHeight * uBytes);
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            // Rows are packed with no padding, so pixel (x, y) starts at (y * uWidth + x) *
            // uBytes.
            uint8_t* p = &v[(static_cast<size_t>(y) * uWidth + x) * uBytes];
            p[0] = static_cast<uint8_t>(x * 255 / uWidth);
            p[1] = static_cast<uint8_t>(y * 255 / uHeight);
            // The sine term spans 28 to 228 and the noise adds 0 to 8, so the value peaks at 236
            // and never wraps in the byte.
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(0.2 * (x + y)) + rng() % 9);
            // Alpha rises along a diagonal of its own, so it differs from the colour ramps. In a
            // 64x32 picture the last pixel gets (63 + 62) * 255 / 128 = 249.
            if (uBytes == 4)
                p[3] = static_cast<uint8_t>((x + 2 * y) * 255 / (uWidth + 2 * uHeight));
        }
    return v;
}

std::string Bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// An uncompressed top-down TGA whose pixels the tool reads as the action
// hands them to the compressor: (byte 2, byte 1, byte 0, alpha).
std::string Tga(const std::vector<uint8_t>& pixels, uint32_t uWidth, uint32_t uHeight, uint32_t uBytes)
{
    // A TGA header is 18 bytes. Fields not set below stay zero, which means no image ID, no colour
    // map and an origin of zero.
    std::string s(18, '\0');
    s[2] = 2;
    // Width and height are 16-bit little-endian fields: 300 is stored as 44, then 1.
    s[12] = static_cast<char>(uWidth & 0xFF), s[13] = static_cast<char>(uWidth >> 8);
    s[14] = static_cast<char>(uHeight & 0xFF), s[15] = static_cast<char>(uHeight >> 8);
    s[16] = static_cast<char>(8 * uBytes);
    // Bit 0x20 puts the first row at the top; without it the tool would read the picture upside
    // down. The low bits give the number of alpha bits, 8 or 0.
    s[17] = static_cast<char>(0x20 | (uBytes == 4 ? 8 : 0));
    // The loop steps by whole pixels, so the size must be a multiple of uBytes. A pixel 10, 20, 30
    // is written as 30, 20, 10, since TGA stores blue first.
    for (size_t i = 0; i < pixels.size(); i += uBytes)
    {
        s.push_back(static_cast<char>(pixels[i + 2]));
        s.push_back(static_cast<char>(pixels[i + 1]));
        s.push_back(static_cast<char>(pixels[i]));
        if (uBytes == 4)
            s.push_back(static_cast<char>(pixels[i + 3]));
    }
    return s;
}

int RunCommand(const std::string& command)
{
    // Both output streams are discarded, so the status is all a caller learns; zero means the
    // command ran and succeeded.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Level 0 of the image decoded by libsquish, as (byte 0, 1, 2, alpha).
std::vector<uint8_t> SquishDecode(XImage* p, const TempDir& dir)
{
#ifdef QOR_SQUISH_DECODE_PATH
    const std::vector<uint8_t> data = ConvGetArray<uint8_t>(p, &XImage::m_Data);
    // Level 0 ends where level 1 begins, at the second offset; an image with one level is taken
    // whole. For 64x32 in DXT1 that is 16 * 8 blocks of 8 bytes, 1024 in all.
    const uint32_t uLevel0 = p->m_uMipLevels > 1 ? ConvGetArray<uint32_t>(p, &XImage::m_Offsets)[1]
                                                 : static_cast<uint32_t>(data.size());
    const std::string in = dir.Write("blocks", std::string(data.begin(), data.begin() + uLevel0));
    const std::string command = std::string(QOR_SQUISH_DECODE_PATH) +
                                (p->m_eFormat == kImageFormat_DXT1 ? " dxt1 " : " dxt5 ") +
                                std::to_string(p->m_uWidth) + " " + std::to_string(p->m_uHeight) + " " + in + " " +
                                dir.File("rgba");
    // A failed decode gives an empty vector, which the caller notices by checking the size.
    if (RunCommand(command) != 0)
        return {};
    const std::string out = dir.Read("rgba");
    return std::vector<uint8_t>(out.begin(), out.end());
#else
    (void)p, (void)dir;
    return {};
#endif
}

// The mean and largest difference of the channels present in the source.
void Error(const std::vector<uint8_t>& source, uint32_t uBytes, const std::vector<uint8_t>& rgba, double* pMean,
           int* pMax)
{
    // The source must not be empty, because the mean divides by the number of channels compared,
    // and rgba must hold four bytes for each source pixel.
    double fSum = 0;
    int nMax = 0;
    size_t n = 0;
    for (size_t i = 0; i * uBytes < source.size(); ++i)
        for (uint32_t ch = 0; ch < uBytes; ++ch, ++n)
        {
            // The two arrays have different strides: pixel i starts at i * uBytes in the source
            // but at 4 * i in the decoded data. The bytes are promoted to int before subtracting,
            // so 10 - 250 is -240 and not a wrapped value.
            const int d = std::abs(source[i * uBytes + ch] - rgba[4 * i + ch]);
            fSum += d;
            nMax = std::max(nMax, d);
        }
    *pMean = fSum / static_cast<double>(n);
    *pMax = nMax;
}
} // namespace CompressTest

using namespace CompressTest;

TEST(CompressImages, BlocksEqualTheCompressorToolAtItsFastestQuality)
{
#ifndef QOR_NVCOMPRESS_PATH
    GTEST_SKIP() << "nvcompress is not installed (package libnvtt-bin)";
#else
    struct Case
    {
        uint32_t eFormat, uWidth, uHeight;
        bool bMipMaps;
    };
    // The last two sizes are not powers of two, so their chains reach levels that do not fill
    // whole blocks: 24x20 goes on to 12x10, 6x5, 3x2 and 1x1.
    const Case cases[] = {{kImageFormat_R8G8B8, 64, 64, true},
                          {kImageFormat_A8R8G8B8, 64, 32, true},
                          {kImageFormat_R8G8B8, 32, 16, false},
                          {kImageFormat_A8R8G8B8, 16, 16, false},
                          {kImageFormat_R8G8B8, 24, 20, true},
                          {kImageFormat_A8R8G8B8, 36, 12, true}};
    TempDir dir;
    for (const Case& c : cases)
    {
        const uint32_t uBytes = c.eFormat == kImageFormat_R8G8B8 ? 3 : 4;
        const std::vector<uint8_t> pixels = Picture(c.uWidth, c.uHeight, uBytes, c.uWidth + c.uHeight);
        XImage* pImage = ConvImage(c.eFormat, c.uWidth, c.uHeight, pixels);
        // The quality is left at the action's default, which has to match the tool's -fast for the
        // blocks to be equal.
        QorPtr<XCompressImagesAction> pAction = NewCompressAction();
        pAction->SetGenerateMipMaps(c.bMipMaps);
        EXPECT_EQ(pAction->Apply(pImage), S_OK);
        const std::string tga = dir.Write("in.tga", Tga(pixels, c.uWidth, c.uHeight, uBytes));
        // The tool is told the block format here, while the action picks it from the image: BC1 is
        // DXT1 for three bytes per pixel, BC3 is DXT5 for four.
        const std::string command = std::string(QOR_NVCOMPRESS_PATH) + " -fast -nocuda " +
                                    (uBytes == 3 ? "-bc1 " : "-bc3 ") + (c.bMipMaps ? "" : "-nomips ") + tga + " " +
                                    dir.File("out.dds");
        ASSERT_EQ(RunCommand(command), 0) << command;
        const std::string dds = dir.Read("out.dds");
        // A DDS file starts with a 4-byte magic and a 124-byte header. Checking the size first
        // also keeps substr(128) from throwing on a short file.
        ASSERT_GT(dds.size(), 128u);
        EXPECT_EQ(Bytes(ConvGetArray<uint8_t>(pImage, &XImage::m_Data)), dds.substr(128))
            << c.uWidth << "x" << c.uHeight << " " << uBytes * 8 << "-bit" << (c.bMipMaps ? " with mip-maps" : "");
        pImage->Release();
    }
#endif
}

TEST(CompressImages, LibsquishDecodesTheBlocksCloseToTheSource)
{
#ifndef QOR_SQUISH_DECODE_PATH
    GTEST_SKIP() << "libsquish is not installed (package libsquish-dev)";
#else
    TempDir dir;
    // Fastest quality only: the compressor's slower qualities leave some
    // bits of their blocks uninitialised on this platform.
    for (uint32_t eFormat : {kImageFormat_R8G8B8, kImageFormat_A8R8G8B8})
        for (uint32_t uQuality : {0u, 7u})
        {
            const uint32_t uBytes = eFormat == kImageFormat_R8G8B8 ? 3 : 4;
            const std::vector<uint8_t> pixels = Picture(64, 32, uBytes, 7);
            XImage* pImage = ConvImage(eFormat, 64, 32, pixels);
            QorPtr<XCompressImagesAction> pAction = NewCompressAction();
            pAction->SetQuality(uQuality);
            pAction->Apply(pImage);
            EXPECT_EQ(pImage->m_eFormat, uBytes == 3 ? kImageFormat_DXT1 : kImageFormat_DXT5);
            const std::vector<uint8_t> rgba = SquishDecode(pImage, dir);
            // This must stay fatal and come before Error, which indexes the decoded pixels without
            // checking their number; a failed decode arrives here with size 0.
            ASSERT_EQ(rgba.size(), 64u * 32 * 4);
            double fMean = 0;
            int nMax = 0;
            Error(pixels, uBytes, rgba, &fMean, &nMax);
            // Four colours per 4x4 block of 5:6:5 end points: a few steps of
            // error on average, never more than a fraction of the range.
            EXPECT_LT(fMean, 6.0) << uBytes * 8 << "-bit, quality " << uQuality;
            EXPECT_LT(nMax, 40) << uBytes * 8 << "-bit, quality " << uQuality;
            pImage->Release();
        }
#endif
}

TEST(CompressImages, LevelChainsAndTheTextureMapsWish)
{
    struct Case
    {
        uint32_t uWidth, uHeight;
        bool bMipMaps;
        uint16_t uLevels;
        uint32_t uBytes;
    };
    // A 4x4 image is one 8-byte block, with mip-maps 4, 2 and 1 (a block
    // each); 256x64 has 9 levels.
    const Case cases[] = {{4, 4, false, 1, 8},
                          {4, 4, true, 3, 24},
                          {256, 64, true, 9, 8 * (64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 + 2 + 1 + 1 + 1)},
                          {8, 4, false, 1, 16}};
    // Block counts round up at each level: in the 256x64 chain the 8x2 level takes two blocks and
    // the 1x1 level still takes one. The sum is 1369 blocks, or 10952 bytes.
    for (const Case& c : cases)
    {
        XImage* pImage = ConvImage(kImageFormat_R8G8B8, c.uWidth, c.uHeight, Picture(c.uWidth, c.uHeight, 3, 1));
        QorPtr<XCompressImagesAction> pAction = NewCompressAction();
        pAction->SetGenerateMipMaps(c.bMipMaps);
        EXPECT_EQ(pAction->Apply(pImage), S_OK);
        EXPECT_EQ(pImage->m_eFormat, kImageFormat_DXT1);
        EXPECT_EQ(pImage->m_uMipLevels, c.uLevels) << c.uWidth << "x" << c.uHeight;
        EXPECT_EQ(pImage->m_Data.GetCount(), c.uBytes) << c.uWidth << "x" << c.uHeight;
        EXPECT_EQ(pAction->GetLastImage()->m_uMipLevels, c.uLevels);
        pImage->Release();
    }

    // Under a texture map drawn without mip-maps the image gets none; the
    // same kind of image reached directly gets them.
    for (uint32_t eFilter : {uint32_t{kFilterModeNever}, uint32_t{kFilterModeNone}})
    {
        XOglTextureMap* pMap = ConvNew<XOglTextureMap>();
        pMap->m_eMipFilter = eFilter;
        XImage* pImage = ConvImage(kImageFormat_A8R8G8B8, 16, 16, Picture(16, 16, 4, 2));
        pMap->m_pTexture.Set(pImage);
        QorPtr<XCompressImagesAction> pAction = NewCompressAction();
        EXPECT_EQ(pAction->Apply(pMap), S_OK);
        EXPECT_EQ(pImage->m_eFormat, kImageFormat_DXT5);
        // kFilterModeNever holds the image at one level, while kFilterModeNone still gives the
        // full chain for 16x16: 16, 8, 4, 2, 1.
        EXPECT_EQ(pImage->m_uMipLevels, eFilter == kFilterModeNever ? 1 : 5);
        // The action's own setting reads 1 after both runs, so the map's filter affects its image
        // without changing that setting.
        EXPECT_EQ(pAction->GetTextureMipMaps(), 1);
        pImage->Release();
        pMap->Release();
    }
}

TEST(CompressImages, ImagesLeftAlone)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t eFormat, uWidth, uHeight, eCompression;
        HRESULT hr;
    };
    // S_FALSE is also a success code, so the results are compared exactly. Images marked not to
    // compress or already compressed give S_OK; those too small or of an unsuitable format give
    // S_FALSE.
    const Case cases[] = {{"marked not to compress", kImageFormat_R8G8B8, 8, 8, kCompressionOpNone, S_OK},
                          {"narrower than a block", kImageFormat_R8G8B8, 3, 8, kCompressionOpUseBest, S_FALSE},
                          {"lower than a block", kImageFormat_A8R8G8B8, 8, 2, kCompressionOpForceDXT5, S_FALSE},
                          {"a format that does not compress", kImageFormat_A8, 8, 8, kCompressionOpUseBest, S_FALSE},
                          {"already compressed", kImageFormat_DXT3, 8, 8, kCompressionOpForceDXT1, S_OK}};
    for (const Case& c : cases)
    {
        // No pixels are passed, so the data is just what the level layout allocated; its copy
        // taken before the action is the reference for the comparison.
        XImage* pImage = ConvImage(c.eFormat, c.uWidth, c.uHeight);
        pImage->m_eCompression = c.eCompression;
        const std::vector<uint8_t> before = ConvGetArray<uint8_t>(pImage, &XImage::m_Data);
        // With a new action for each case, a last image left by an earlier case cannot affect the
        // null check below.
        QorPtr<XCompressImagesAction> pAction = NewCompressAction();
        EXPECT_EQ(pAction->Apply(pImage), c.hr) << c.pszWhat;
        EXPECT_EQ(pImage->m_eFormat, c.eFormat) << c.pszWhat;
        EXPECT_EQ(ConvGetArray<uint8_t>(pImage, &XImage::m_Data), before) << c.pszWhat;
        EXPECT_EQ(pAction->GetLastImage(), nullptr) << c.pszWhat;
        pImage->Release();
    }
}

TEST(CompressImages, TheFastestQualityGivesTheSameBytesEveryRun)
{
    std::vector<uint8_t> first;
    for (int run = 0; run < 3; ++run)
    {
        XImage* pImage = ConvImage(kImageFormat_A8R8G8B8, 32, 32, Picture(32, 32, 4, 5));
        // The temporary action is gone at the end of this statement, so the data is read back from
        // the image after the action has released its hold.
        NewCompressAction()->Apply(pImage);
        const std::vector<uint8_t> data = ConvGetArray<uint8_t>(pImage, &XImage::m_Data);
        if (run == 0)
            first = data;
        EXPECT_EQ(data, first) << run;
        pImage->Release();
    }
}

TEST(CompressImages, TheOutputBufferDropsHeadersAndRefusesWhatDoesNotFit)
{
    // The buffer is told of 8 bytes out of 16, so the upper half acts as a guard: a write past the
    // capacity would change its 0xEE bytes.
    std::vector<uint8_t> memory(16, 0xEE);
    XCompressOutputBuffer buffer(memory.data(), 8);
    const uint8_t header[4] = {'D', 'D', 'S', ' '}, block[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(buffer.Write(header, 4)); // before the first image: dropped
    EXPECT_EQ(buffer.GetWritten(), 0u);
    buffer.BeginImage();
    EXPECT_TRUE(buffer.Write(block, 6));
    {
        // The refused write also raises an assertion, which the catcher records by its condition
        // text. The inner scope limits the catcher to this one write.
        AssertCatcher catcher;
        // 6 + 6 = 12 exceeds the capacity of 8. The write is refused whole: the two bytes that
        // would still fit are not copied, and the count stays at 6.
        EXPECT_FALSE(buffer.Write(block, 6));
        EXPECT_TRUE(catcher.Saw("uWritten + uSize <= uCapacity"));
    }
    EXPECT_TRUE(buffer.Overflowed());
    EXPECT_EQ(buffer.GetWritten(), 6u);
    // Bytes 6 and 7 are 0 and no longer 0xEE, so the buffer clears the unused part of its capacity
    // as well.
    EXPECT_EQ(memory, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}
