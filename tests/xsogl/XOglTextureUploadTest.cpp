// Texture upload on a real GL context: every format of the upload table
// read back with glGetTexImage and compared with what was given (the
// compressed ones with ImageMagick's own decode of the DDS files its
// writer made), mip levels in order, cube faces, and the texture matrices
// that maps and placements load.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglDrawTexture.h"
#include "XsoglLiveContext.h"

namespace
{
// Checks uploads by a round trip: a test packs known bytes into an image, hangs it on a map or
// cube, lets the draw action upload it to a real GL context and reads GL's copy back. The fixture
// holds what the tests share, a 32 by 32 context, one draw action and the list of objects to
// release. ReadBack takes no texture argument, so it sees whatever is bound, and Upload or the
// test itself must bind the right handle first. Expected values come from the bytes given, from
// ImageMagick's decode or from arithmetic in the test.
class LiveTextureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XsoglRegister();
        XActionClass::InitialiseActionSystem();
        m_pLive = new LiveContext(32, 32);
        ASSERT_EQ(m_pLive->hrContext, S_OK);
        m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
        ASSERT_NE(m_pDraw, nullptr);
        // GL's default of 4 would start the 15-byte rows of the 5 by 3 RGB case 16 bytes apart and
        // spread 45 bytes over 47, so the comparison would fail.
        g_Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        // Null when SetUp stopped at the context assertion, since TearDown still runs after a
        // failed SetUp.
        if (m_pDraw)
            m_pDraw->Release();
        for (XContainer* p : m_Owned)
            p->Release();
        // The context goes last, so that the releases above still happen while it exists.
        delete m_pLive;
    }

    template <class T>
    T* Make()
    {
        // The fixture holds the reference that TearDown releases, so tests must not release these
        // objects themselves.
        T* p = XsoglNewCtr<T>();
        m_Owned.push_back(p);
        return p;
    }

    // An image with the given levels' bytes, one after another.
    XImage* Image(uint32_t eFormat, uint16_t w, uint16_t h, const std::vector<std::vector<uint8_t>>& levels)
    {
        auto* pImage = Make<XImage>();
        pImage->m_eFormat = eFormat;
        pImage->m_uWidth = w;
        pImage->m_uHeight = h;
        pImage->m_uMipLevels = static_cast<uint16_t>(levels.size());
        std::vector<uint8_t> data;
        uint32_t* pOffsets = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr,
                                                            static_cast<uint32_t>(levels.size()));
        for (size_t l = 0; l < levels.size(); ++l)
        {
            // Offsets count bytes from the start of the joined data: levels of 64, 16 and 4 bytes
            // get 0, 64 and 80. The data field is requested only after the loop, when the total of
            // 84 is known.
            pOffsets[l] = static_cast<uint32_t>(data.size());
            data.insert(data.end(), levels[l].begin(), levels[l].end());
        }
        std::copy(data.begin(), data.end(),
                  QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, static_cast<uint32_t>(data.size())));
        return pImage;
    }

    // Draws a map of the image (which binds and uploads it).
    XTextureMap* Upload(XImage* pImage)
    {
        auto* pMap = Make<XTextureMap>();
        pMap->m_pTexture.Set(pImage);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed draw is recorded and the test goes on.
        EXPECT_EQ(m_pDraw->Apply(pMap), S_OK);
        // Bound again by handle, so that the reads that follow do not depend on what the draw left
        // bound.
        g_Gl.BindTexture(GL_TEXTURE_2D, pMap->m_uApiHandle);
        return pMap;
    }

    static std::vector<uint8_t> ReadBack(GLenum target, GLint level, GLenum format, GLenum type, size_t nBytes)
    {
        // The 16 extra bytes give an overrun room, and the first of them shows it: for 45 expected
        // bytes, out[45] must still be 0xCD.
        std::vector<uint8_t> out(nBytes + 16, 0xCD);
        g_Gl.GetTexImage(target, level, format, type, out.data());
        EXPECT_EQ(out[nBytes], 0xCD) << "GL wrote past the expected size";
        out.resize(nBytes);
        return out;
    }

    template <class T>
    static std::vector<uint8_t> Bytes(std::initializer_list<T> values)
    {
        std::vector<uint8_t> out(values.size() * sizeof(T));
        // Copies the values in the machine's own byte order, which is how GL reads packed types
        // such as GL_UNSIGNED_SHORT_1_5_5_5_REV.
        std::memcpy(out.data(), std::data(values), out.size());
        return out;
    }

    LiveContext* m_pLive = nullptr;
    XOglDrawAction* m_pDraw = nullptr;
    std::vector<XContainer*> m_Owned;
};

std::vector<uint8_t> Counting(size_t n, uint8_t uStart = 1)
{
    // Steps of 7 wrap at 256 and repeat only after 256 bytes, so a shifted row or swapped channel
    // shows up. Four bytes from 200 are 200, 207, 214 and 221.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(uStart + i * 7);
    return v;
}

uint32_t Le32(const std::string& s, size_t at)
{
    // Each char becomes unsigned before it is widened; otherwise a byte of 0x80 or more could be
    // sign-extended over the higher ones. The caller makes sure that four bytes exist at the
    // position.
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i)
        u |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
    return u;
}
} // namespace

TEST_F(LiveTextureFixture, PlainFormatsReadBackAsTheyWereGiven)
{
    // The values survive storage exactly, so the comparison needs no tolerance. The floats all fit
    // a 16-bit float without rounding. In the 1-5-5-5 case red sits in the low bits: 0x801F is
    // full red with alpha set, and 0x4210 is 16 in each colour with alpha clear. In the depth case
    // 0x12345678 is depth 0x123456 with stencil 0x78. X8R8G8B8 is compared with its fourth byte
    // included.
    const struct
    {
        const char* pszCase;
        uint32_t eFormat;
        uint16_t w, h;
        std::vector<uint8_t> pixels;
        GLenum format, type;
    } aCases[] = {
        // An odd width: rows of 15 bytes, read at alignment 1.
        {"R8G8B8", kImageFormat_R8G8B8, 5, 3, Counting(45), GL_RGB, GL_UNSIGNED_BYTE},
        {"A8R8G8B8", kImageFormat_A8R8G8B8, 4, 2, Counting(32), GL_RGBA, GL_UNSIGNED_BYTE},
        {"X8R8G8B8", kImageFormat_X8R8G8B8, 2, 2, Counting(16, 9), GL_RGBA, GL_UNSIGNED_BYTE},
        {"A1R5G5B5", kImageFormat_A1R5G5B5, 3, 2,
         Bytes<uint16_t>({0x801F, 0x03E0, 0xFC00, 0x0000, 0xFFFF, 0x4210}), GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {"A8", kImageFormat_A8, 3, 3, Counting(9), GL_ALPHA, GL_UNSIGNED_BYTE},
        {"F16RGBA", kImageFormat_F16RGBA, 2, 1, Bytes<float>({0.5f, 1.0f, 0.25f, 0.0f, 2.0f, -1.0f, 0.125f, 1.0f}),
         GL_RGBA, GL_FLOAT},
        {"F16RGB", kImageFormat_F16RGB, 1, 2, Bytes<float>({0.5f, 4.0f, -2.0f, 1.0f, 0.75f, 0.0f}), GL_RGB, GL_FLOAT},
        {"D24S8", kImageFormat_D24S8, 2, 2,
         Bytes<uint32_t>({0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80000001u}), GL_DEPTH_STENCIL_EXT,
         GL_UNSIGNED_INT_24_8_EXT},
    };
    for (const auto& c : aCases)
    {
        Upload(Image(c.eFormat, c.w, c.h, {c.pixels}));
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.pszCase;
        EXPECT_EQ(ReadBack(GL_TEXTURE_2D, 0, c.format, c.type, c.pixels.size()), c.pixels) << c.pszCase;
    }

    // Three levels come back in order, each with its own size.
    const std::vector<std::vector<uint8_t>> levels = {Counting(64, 3), Counting(16, 100), Counting(4, 200)};
    // The sizes are those of 4 by 4, 2 by 2 and 1 by 1 texels of four bytes, and the different
    // starting values tell the levels apart.
    XTextureMap* pMap = Upload(Image(kImageFormat_A8R8G8B8, 4, 4, levels));
    EXPECT_EQ(pMap->m_pTexture.Get() != nullptr, true);
    for (GLint l = 0; l < 3; ++l)
    {
        GLint w = 0;
        g_Gl.GetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 4 >> l);
        EXPECT_EQ(ReadBack(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, levels[l].size()), levels[l]) << "level " << l;
    }
}

TEST_F(LiveTextureFixture, CompressedImagesMatchImageMagicksDecodeOfItsOwnDdsFiles)
{
    // A driver without S3TC fails the test here instead of skipping it.
    ASSERT_TRUE(g_bTextureCompressionS3TC);
    TempDir dir;
    // ImageMagick writes DXT1 and DXT5. The DXT3 file is its DXT5 file with
    // each block's interpolated alpha replaced by explicit 4-bit alphas of a
    // fixed pattern (the colour half is the same in both formats); the
    // comparison then uses ImageMagick's decode of that DXT3 file.
    const struct
    {
        const char* pszName;
        const char* pszWriter;
        uint32_t eFormat;
        uint32_t uBlockBytes;
        const char* pszGradient;
    } aCases[] = {
        {"dxt1", "dxt1", kImageFormat_DXT1, 8, "gradient:red-blue"},
        {"dxt3", "dxt5", kImageFormat_DXT3, 16, "gradient:rgba(255,255,0,1)-rgba(0,64,255,0.2)"},
        {"dxt5", "dxt5", kImageFormat_DXT5, 16, "gradient:rgba(0,255,0,0.9)-rgba(255,0,128,0.1)"},
    };
    for (const auto& c : aCases)
    {
        const std::string strName = std::string(c.pszName) + ".dds";
        const std::string strFile = dir.File(strName);
        // Error output is dropped, so a failed command shows only through the checks on the file
        // below.
        XsoglCommandOutput("convert -size 16x8 '" + std::string(c.pszGradient) + "' -define dds:compression=" + c.pszWriter +
               " -define dds:mipmaps=2 dds:" + strFile + " 2>/dev/null");
        std::string strDds = dir.Read(strName);
        // The magic and the header take 128 bytes; the check also covers the fixed positions read
        // below.
        ASSERT_GT(strDds.size(), 128u) << "ImageMagick wrote no DDS file for " << c.pszName;
        ASSERT_EQ(strDds.compare(0, 4, "DDS "), 0);
        std::string strFourCC = c.pszWriter;
        for (char& ch : strFourCC)
            ch = static_cast<char>(std::toupper(ch));
        // For the DXT3 case this still expects DXT5, the format the writer was asked for.
        ASSERT_EQ(strDds.substr(84, 4), strFourCC) << c.pszName;
        if (c.eFormat == kImageFormat_DXT3)
        {
            strDds.replace(84, 4, "DXT3");
            // Only the first 8 bytes of each 16-byte block are replaced. The first block, at 128,
            // begins 0x80, 0xB7, 0xEE, 0x25; adding the position makes neighbouring blocks differ.
            for (size_t at = 128; at + 16 <= strDds.size(); at += 16)
                for (size_t i = 0; i < 8; ++i)
                    strDds[at + i] = static_cast<char>((i * 0x37 + at) & 0xFF);
            // Written back so that the decode further down reads the altered file, the same bytes
            // that GL is given.
            dir.Write(strName, strDds);
        }
        const uint32_t h = Le32(strDds, 12), w = Le32(strDds, 16), nLevels = Le32(strDds, 28);
        ASSERT_EQ(w, 16u);
        ASSERT_EQ(h, 8u);
        ASSERT_EQ(nLevels, 3u);

        // The levels one after another, as the DDS file stores them.
        std::vector<std::vector<uint8_t>> levels;
        size_t at = 128;
        for (uint32_t l = 0, lw = w, lh = h; l < nLevels; ++l, lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2))
        {
            // Sides round up to whole 4 by 4 blocks. The levels of 16 by 8, 8 by 4 and 4 by 2 take
            // 8, 2 and 1 blocks, which is 64, 16 and 8 bytes in DXT1 and twice that in the others.
            const size_t n = size_t{(lw + 3) / 4} * ((lh + 3) / 4) * c.uBlockBytes;
            ASSERT_LE(at + n, strDds.size());
            levels.emplace_back(strDds.begin() + at, strDds.begin() + at + n);
            at += n;
        }
        Upload(Image(c.eFormat, 16, 8, levels));
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.pszName;
        for (GLint l = 0; l < static_cast<GLint>(nLevels); ++l)
        {
            GLint nSize = 0;
            g_Gl.GetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &nSize);
            EXPECT_EQ(static_cast<size_t>(nSize), levels[l].size()) << c.pszName << " level " << l;
        }

        const std::string strDecoded = XsoglCommandOutput("convert " + strFile + " -depth 8 rgba:- 2>/dev/null");
        // 512 bytes is the top level alone, so the pixel comparison covers level 0 and the smaller
        // levels are checked by size only.
        ASSERT_EQ(strDecoded.size(), 16u * 8u * 4u) << c.pszName;
        const std::vector<uint8_t> got = ReadBack(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 16 * 8 * 4);
        int nWorst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            nWorst = std::max(nWorst, std::abs(int{got[i]} - int{static_cast<uint8_t>(strDecoded[i])}));
        // The two decoders round the interpolated palette entries apart.
        EXPECT_LE(nWorst, 3) << c.pszName;
    }
}

TEST_F(LiveTextureFixture, MipColourImageLevelsComeBackInTheirColours)
{
    // The source is 4 by 4 with three levels, yet the copy is read below as four levels from 8 by
    // 8 down to 1 by 1, none of them holding the source's bytes.
    XImage* pSource = Image(kImageFormat_A8, 4, 4, {Counting(16), Counting(4), Counting(1)});
    auto* pCopy = Make<XImage>();
    ASSERT_EQ(XglBuildMipColourImage(pSource, pCopy), S_OK);
    Upload(pCopy);
    for (GLint l = 0; l < 4; ++l)
    {
        const size_t nTexels = size_t{8u >> l} * (8u >> l);
        const std::vector<uint8_t> got = ReadBack(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, nTexels * 4);
        // ASSERT stops at the first wrong texel instead of reporting up to 85 of them.
        for (size_t i = 0; i < nTexels; ++i)
            ASSERT_EQ(std::memcmp(got.data() + i * 4, c_aXglMipColours[l], 4), 0) << "level " << l;
    }
}

TEST_F(LiveTextureFixture, CubeTopFacesLandOnOppositeSidesForTheTwoCubeClasses)
{
    ASSERT_TRUE(g_bTextureCubeMap);
    const std::vector<uint8_t> red = {255, 0, 0, 255}, grey = {90, 90, 90, 255};
    // Only top and bottom are set, and the draw must still succeed with the four side faces empty.
    auto* pCube = Make<XCubeTextureMap>();
    pCube->m_pTop.Set(Image(kImageFormat_A8R8G8B8, 1, 1, {red}));
    pCube->m_pBottom.Set(Image(kImageFormat_A8R8G8B8, 1, 1, {grey}));
    auto* pSlCube = Make<XSLCubeTexture>();
    // This class takes its faces as texture maps around the images, where the other takes the
    // images directly.
    auto* pTop = Make<XSlTextureMap>();
    pTop->m_pTexture.Set(Image(kImageFormat_A8R8G8B8, 1, 1, {red}));
    auto* pBottom = Make<XSlTextureMap>();
    pBottom->m_pTexture.Set(Image(kImageFormat_A8R8G8B8, 1, 1, {grey}));
    pSlCube->m_pTop.Set(pTop);
    pSlCube->m_pBottom.Set(pBottom);

    const struct
    {
        XTextureStage* pCube;
        GLenum redFace, greyFace;
    } aCases[] = {{pCube, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
                  {pSlCube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y}};
    for (const auto& c : aCases)
    {
        ASSERT_EQ(m_pDraw->Apply(c.pCube), S_OK);
        // Binding names the cube as a whole, while each read names a single face.
        g_Gl.BindTexture(GL_TEXTURE_CUBE_MAP, c.pCube->m_uApiHandle);
        EXPECT_EQ(ReadBack(c.redFace, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4), red);
        EXPECT_EQ(ReadBack(c.greyFace, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4), grey);
        EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(LiveTextureFixture, MatricesAndPlacementsBecomeTheTextureMatrix)
{
    auto* pMatrix = Make<XTextureMatrix>();
    float* pm = reinterpret_cast<float*>(&pMatrix->m_Matrix);
    for (int i = 0; i < 16; ++i)
        pm[i] = static_cast<float>(i) * 0.5f - 3.0f;
    ASSERT_EQ(m_pDraw->Apply(pMatrix), S_OK);
    float afGot[16] = {};
    g_Gl.GetFloatv(GL_TEXTURE_MATRIX, afGot);
    EXPECT_EQ(std::memcmp(afGot, pm, sizeof afGot), 0);
    GLint nMode = 0;
    g_Gl.GetIntegerv(GL_MATRIX_MODE, &nMode);
    // The draw has to leave the modelview matrix selected after loading the texture matrix.
    EXPECT_EQ(nMode, GL_MODELVIEW);

    // A placement maps a coordinate by repeat, offset, then a rotation
    // about the texture centre.
    auto* pPlacement = Make<XTexturePlacement2D>();
    pPlacement->SetRepeatUV(2.0f, 3.0f);
    pPlacement->SetOffset(0.25f, -0.5f);
    pPlacement->SetRotateUV(0.7f);
    ASSERT_EQ(m_pDraw->Apply(pPlacement), S_OK);
    // Drawing must also clear the placement's changed state.
    EXPECT_FALSE(pPlacement->IsChanged());
    g_Gl.GetFloatv(GL_TEXTURE_MATRIX, afGot);
    // The origin and the two unit points fix the whole mapping; the last point mixes both
    // coordinates.
    const float aPoints[][2] = {{0, 0}, {1, 0}, {0, 1}, {0.3f, 0.8f}};
    for (const auto& p : aPoints)
    {
        // GL's column-major matrix is the row-vector matrix row by row.
        const float u = p[0] * afGot[0] + p[1] * afGot[4] + afGot[12];
        const float v = p[0] * afGot[1] + p[1] * afGot[5] + afGot[13];
        // Subtracting 0.5 moves the centre to the origin for the rotation, and the checks add it
        // back. Point (1, 0) gives x = 1.75 and y = -1, and so about u = 2.483 and v = 0.863.
        const float x = p[0] * 2.0f + 0.25f - 0.5f, y = p[1] * 3.0f - 0.5f - 0.5f;
        const float c = std::cos(0.7f), s = std::sin(0.7f);
        EXPECT_NEAR(u, x * c - y * s + 0.5f, 1e-5f);
        EXPECT_NEAR(v, x * s + y * c + 0.5f, 1e-5f);
    }
}
