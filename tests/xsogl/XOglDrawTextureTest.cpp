// Texture upload and texture stages through the recording GL table: what a
// map's first and later draws issue, the sampling tables, compressed level
// sizes, images whose levels do not lie inside their data, cube faces,
// multi-texture units, texture environments and the mip-colour image.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglDrawTexture.h"
#include "xsogl/XglApiState.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
// Builds images and texture maps, applies them with the draw action or hands images straight to
// XglUploadImage, and reads the result back from the recorder's log and the cached unit state in
// m_State. The recorder and the g_bTexture flags are shared by everything a test does, so a test
// clears the counts just before the step it measures.
class TextureFixture : public XsoglRecordingFixture
{
protected:
    TextureFixture() : XsoglRecordingFixture({.nImageUnits = 8}) {}
    // The capability flags are globals that outlive a test, and some tests leave one off (the cube
    // test ends with g_bTextureCubeMap false), so they are set here instead of being taken as
    // found.
    void BeforeAction() override
    {
        g_bTextureCompression = g_bTextureCompressionS3TC = g_bTextureCubeMap = true;
        g_bTextureFilterAnisotropic = false;
    }

    // An image laid out by the engine's own rule, its bytes counting up.
    XImage* Image(uint32_t eFormat, uint16_t w, uint16_t h, uint16_t nLevels = 1)
    {
        auto* pImage = Make<XImage>();
        pImage->m_eFormat = eFormat;
        pImage->m_uWidth = w;
        pImage->m_uHeight = h;
        pImage->m_uMipLevels = nLevels;
        // Must follow the four assignments above, because the level offsets and the data size are
        // worked out from them. S_OK is expected even for formats without a layout rule, whose
        // data then stays empty; the refusal test fills that in by hand.
        EXPECT_EQ(XImage::AllocateMipLevels(pImage), S_OK);
        // The last argument is the element count wanted. Passing the present count keeps the size,
        // while other tests pass a different one to grow or cut a field.
        uint8_t* p = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount());
        // The value wraps at 256, so byte 256 is 0 again.
        for (uint32_t i = 0; i < pImage->m_Data.GetCount(); ++i)
            p[i] = static_cast<uint8_t>(i);
        return pImage;
    }

    // Accepts null for a map without an image. The map is new on each call, so its first draw has
    // to make a texture.
    template <class T = XTextureMap>
    T* Map(XImage* pImage)
    {
        T* pMap = Make<T>();
        pMap->m_pTexture.Set(pImage);
        return pMap;
    }

    // Copies the matching calls in the order they were made. anArgs follows the parameter order of
    // the GL function: for glTexImage2D index 1 is the level, 3 and 4 are width and height, 6 is
    // the format and 7 the type. ClearCounts empties this log as well as the counters.
    static std::vector<XGlCall> CallsOf(uint32_t uFunction)
    {
        std::vector<XGlCall> calls;
        for (const XGlCall& call : XGlRecorder::Log())
            if (call.uFunction == uFunction)
                calls.push_back(call);
        return calls;
    }

    // The last value the log set for a texture parameter, 0 when none.
    static int64_t LastParameter(uint32_t uTarget, uint32_t uName)
    {
        int64_t n = 0;
        // Later calls overwrite earlier ones, so the result is what GL would be left with for that
        // target and name.
        for (const XGlCall& call : CallsOf(kGl_TexParameteri))
            if (call.anArgs[0] == uTarget && call.anArgs[1] == uName)
                n = call.anArgs[2];
        return n;
    }
};

// Resizes the offset table to the length of the list, whatever m_uMipLevels says, so a test can
// give an image fewer offsets than levels.
void SetOffsets(XImage* pImage, std::initializer_list<uint32_t> offsets)
{
    uint32_t* p = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr,
                                                 static_cast<uint32_t>(offsets.size()));
    std::copy(offsets.begin(), offsets.end(), p);
}
} // namespace

TEST_F(TextureFixture, AMapMakesItsTextureOnceAndUploadsAgainOnlyWhenTheImageChanges)
{
    XImage* pImage = Image(kImageFormat_A8R8G8B8, 8, 4, 3);
    XTextureMap* pMap = Map(pImage);
    ASSERT_EQ(m_pDraw->Apply(pMap), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenTextures), 1u);
    ASSERT_NE(pMap->m_uApiHandle, 0u);
    // The reference taken here is given back by the Release below, once the handle has been
    // compared.
    XOglApiResourceManager* pLedger = XOglApiResourceManager::Get();
    EXPECT_EQ(pLedger->FindHandle(pMap, kOglResourceTexture), pMap->m_uApiHandle);
    pLedger->Release();
    const std::vector<XGlCall> levels = CallsOf(kGl_TexImage2D);
    ASSERT_EQ(levels.size(), 3u);
    // Each side halves per level: 8 x 4, 4 x 2, 2 x 1.
    const int64_t aSizes[3][2] = {{8, 4}, {4, 2}, {2, 1}};
    for (uint32_t l = 0; l < 3; ++l)
    {
        EXPECT_EQ(levels[l].anArgs[0], GL_TEXTURE_2D);
        EXPECT_EQ(levels[l].anArgs[1], l);
        EXPECT_EQ(levels[l].anArgs[2], GL_RGBA8);
        EXPECT_EQ(levels[l].anArgs[3], aSizes[l][0]);
        EXPECT_EQ(levels[l].anArgs[4], aSizes[l][1]);
        EXPECT_EQ(levels[l].anArgs[6], GL_RGBA);
    }
    EXPECT_EQ(CallsOf(kGl_PixelStorei).at(0).anArgs[1], 4);
    EXPECT_EQ(LastParameter(GL_TEXTURE_2D, GL_GENERATE_MIPMAP), GL_FALSE);
    // m_WantedUnits holds what the next flush should enable, so the bit shows the draw's request
    // and not a glEnable already made.
    EXPECT_EQ(m_State.m_WantedUnits[0] & kXglUnitTargets, kXglUnit2D);
    EXPECT_EQ(m_State.m_uUnitsInUse, 1);

    // Drawn again: bound and sampled, not uploaded.
    XGlRecorder::ClearCounts();
    ASSERT_EQ(m_pDraw->Apply(pMap), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenTextures), 0u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_BindTexture), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_TexImage2D), 0u);

    // A changed image uploads all its levels again, once.
    pImage->SetChanged();
    // The first draw uploads the three levels and clears the image's changed flag, so the second
    // uploads none: 3 calls in total, not 6.
    m_pDraw->Apply(pMap);
    m_pDraw->Apply(pMap);
    EXPECT_EQ(XGlRecorder::Calls(kGl_TexImage2D), 3u);
    EXPECT_FALSE(pImage->IsChanged());

    // Without an image the unit's targets are cleared and the draw succeeds.
    XTextureMap* pEmpty = Map(nullptr);
    XGlRecorder::ClearCounts();
    EXPECT_EQ(m_pDraw->Apply(pEmpty), S_OK);
    // The earlier draws left the 2-D bit set on unit 0, so a zero here shows that the empty map
    // cleared it.
    EXPECT_EQ(m_State.m_WantedUnits[0] & kXglUnitTargets, 0);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenTextures), 0u);
}

TEST_F(TextureFixture, SamplingFollowsTheWrapFilterAndMipTables)
{
    // An expected 0 means that no glTexParameteri was made for that name. Anisotropic counts as
    // linear in each filter column. With several levels the minifying filter gives the part before
    // MIPMAP and the mip filter the part after it: linear with nearest becomes
    // GL_LINEAR_MIPMAP_NEAREST. A minifying filter of None overrides the mip filter and gives
    // GL_NEAREST_MIPMAP_NEAREST.
    const struct
    {
        uint32_t eWrapS, eWrapT, eMag, eMin, eMip;
        uint16_t nLevels;
        int64_t nWrapS, nWrapT, nMag, nMin;
    } aCases[] = {
        {kAddressModeRepeat, kAddressModeMirror, kFilterModeNearest, kFilterModeNearest, kFilterModeNone, 1,
         GL_REPEAT, GL_MIRRORED_REPEAT, GL_NEAREST, GL_NEAREST},
        {kAddressModeClamp, kAddressModeInvalid, kFilterModeLinear, kFilterModeAnisotropic, kFilterModeNone, 1,
         GL_CLAMP_TO_EDGE, 0, GL_LINEAR, GL_LINEAR},
        {kAddressModeBorder, 17, kFilterModeNone, kFilterModeLinear, kFilterModeNearest, 3, 0, 0, GL_NEAREST,
         GL_LINEAR_MIPMAP_NEAREST},
        {kAddressModeRepeat, kAddressModeRepeat, kFilterModeAnisotropic, kFilterModeNearest, kFilterModeLinear, 3,
         GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
        {kAddressModeRepeat, kAddressModeRepeat, kFilterModeLinear, kFilterModeNever, kFilterModeAnisotropic, 3,
         GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {kAddressModeRepeat, kAddressModeRepeat, kFilterModeLinear, kFilterModeNone, kFilterModeLinear, 3,
         GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST},
        // One level cannot be mipmapped: the map falls back to GL_LINEAR.
        {kAddressModeRepeat, kAddressModeRepeat, kFilterModeLinear, kFilterModeNearest, kFilterModeLinear, 1,
         GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR},
        // "Never" as mip filter samples without mipmapping.
        {kAddressModeRepeat, kAddressModeRepeat, kFilterModeLinear, kFilterModeNearest, kFilterModeNever, 3,
         GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_NEAREST},
    };
    for (const auto& c : aCases)
    {
        XTextureMap* pMap = Map(Image(kImageFormat_A8, 8, 8, c.nLevels));
        pMap->m_eAddressModeS = c.eWrapS;
        pMap->m_eAddressModeT = c.eWrapT;
        pMap->m_eMagFilter = c.eMag;
        pMap->m_eMinFilter = c.eMin;
        pMap->m_eMipFilter = c.eMip;
        // The recorder starts afresh for each case, otherwise LastParameter could return a value
        // from the case before: the second case expects 0 for the T wrap, although the first one
        // set GL_MIRRORED_REPEAT. Logging is switched on again because the lookups read the log.
        XGlRecorder::Install();
        XGlRecorder::SetLogging(true);
        EXPECT_EQ(m_pDraw->Apply(pMap), S_OK);
        const std::string strCase = "mag " + std::to_string(c.eMag) + " min " + std::to_string(c.eMin) + " mip " +
                                    std::to_string(c.eMip) + " levels " + std::to_string(c.nLevels);
        EXPECT_EQ(LastParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.nWrapS) << strCase;
        EXPECT_EQ(LastParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), c.nWrapT) << strCase;
        EXPECT_EQ(LastParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.nMag) << strCase;
        EXPECT_EQ(LastParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.nMin) << strCase;
        // Holds for the anisotropic cases too: while g_bTextureFilterAnisotropic is off, no
        // maximum is sent.
        EXPECT_EQ(XGlRecorder::Calls(kGl_TexParameterf), 0u);
    }

    // With anisotropic filtering the stage's maximum goes to GL.
    g_bTextureFilterAnisotropic = true;
    // A bare stage without any image is enough, since the anisotropy belongs to the stage and not
    // to a texture map.
    auto* pStage = Make<XTextureStage>();
    // A whole number, because the recorder keeps arguments as integers and 4.0 then compares
    // exactly with 4.
    pStage->m_fMaxAnisotropy = 4.0f;
    XGlRecorder::ClearCounts();
    EXPECT_EQ(m_pDraw->Apply(pStage), S_OK);
    const std::vector<XGlCall> aniso = CallsOf(kGl_TexParameterf);
    ASSERT_EQ(aniso.size(), 1u);
    EXPECT_EQ(aniso[0].anArgs[1], GL_TEXTURE_MAX_ANISOTROPY_EXT);
    EXPECT_EQ(aniso[0].anArgs[2], 4);
    EXPECT_EQ(XGlRecorder::Calls(kGl_LoadIdentity), 1u); // no generator: texture matrix reset
    g_bTextureFilterAnisotropic = false;
}

TEST_F(TextureFixture, CompressedLevelsTakeTheirSizesFromTheOffsets)
{
    // Nine levels are the full chain for a longest side of 256 (256 down to 1). DXT1 stores each 4
    // x 4 block in 8 bytes, so level 0 has 64 x 16 blocks, or 8192 bytes.
    XImage* pImage = Image(kImageFormat_DXT1, 256, 64, 9);
    const uint32_t* pOffsets = pImage->m_Offsets.Elements<uint32_t>();
    const uint32_t uDataSize = pImage->m_Data.GetCount();
    ASSERT_EQ(m_pDraw->Apply(Map(pImage)), S_OK);
    const std::vector<XGlCall> levels = CallsOf(kGl_CompressedTexImage2D);
    ASSERT_EQ(levels.size(), 9u);
    uint32_t w = 256, h = 64;
    for (uint32_t l = 0; l < 9; ++l)
    {
        // A level ends where the next one begins; the last has no following offset and ends with
        // the data.
        const uint32_t uEnd = l + 1 < 9 ? pOffsets[l + 1] : uDataSize;
        EXPECT_EQ(levels[l].anArgs[2], GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        EXPECT_EQ(levels[l].anArgs[3], w);
        EXPECT_EQ(levels[l].anArgs[4], h);
        EXPECT_EQ(levels[l].anArgs[6], uEnd - pOffsets[l]) << "level " << l;
        // The sides stop at 1 separately: at level 6 the height is already 1 while the width is
        // still 4.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    EXPECT_EQ(levels[8].anArgs[6], 8); // the 1x1 level is one block
    // Compressed blocks have no pixel rows to align, so the unpack alignment set for plain levels
    // is not needed.
    EXPECT_EQ(XGlRecorder::Calls(kGl_PixelStorei), 0u);

    // Without the compression flags the upload is reported and goes on.
    g_bTextureCompressionS3TC = g_bTextureCompression = false;
    AssertCatcher asserts;
    pImage->SetChanged();
    XGlRecorder::ClearCounts();
    // The image is uploaded directly, without a map, so the result and the asserts belong to the
    // upload alone. The missing flags are only reported: S_OK comes back and all nine levels are
    // still issued.
    EXPECT_EQ(XglUploadImage(pImage, false, 0), S_OK);
    EXPECT_TRUE(asserts.Saw("g_bTextureCompressionS3TC"));
    EXPECT_TRUE(asserts.Saw("g_bTextureCompression"));
    EXPECT_EQ(XGlRecorder::Calls(kGl_CompressedTexImage2D), 9u);
}

TEST_F(TextureFixture, ImagesWhoseLevelsLeaveTheirDataOrWhoseFormatHasNoUploadAreRefused)
{
    // The offsets aim at separate checks. 0xFFFFFFF0 plus the 16 bytes of a 4 x 4 A8 level is
    // exactly 2^32, which is 0 in 32 bits and would look like a valid end. For DXT5, offsets 64
    // then 0 make level 0 end before it starts. The 8 x 8 DXT3 image has 64 + 16 = 80 bytes, so an
    // offset of 90 lies past them.
    const struct
    {
        const char* pszCase;
        uint32_t eFormat;
        uint16_t w, h, nLevels;
        std::vector<uint32_t> offsets; // replaces the laid-out offsets when not empty
        int32_t nDataDelta;            // bytes added to (or cut from) the data
        bool bUploads;
    } aCases[] = {
        {"laid out", kImageFormat_R8G8B8, 5, 3, 3, {}, 0, true},
        {"last level cut short", kImageFormat_R8G8B8, 5, 3, 3, {}, -1, false},
        {"offset past the data", kImageFormat_A8R8G8B8, 4, 4, 2, {0, 4000}, 0, false},
        {"offset near 2^32", kImageFormat_A8, 4, 4, 1, {0xFFFFFFF0u}, 0, false},
        {"fewer offsets than levels", kImageFormat_A8, 4, 4, 3, {0}, 0, false},
        {"compressed offsets running back", kImageFormat_DXT5, 8, 8, 2, {64, 0}, 0, false},
        {"compressed last offset past the data", kImageFormat_DXT3, 8, 8, 2, {0, 90}, 0, false},
        {"compressed laid out", kImageFormat_DXT3, 8, 8, 2, {}, 0, true},
        {"16-bit 565", kImageFormat_R5G6B5, 4, 4, 1, {}, 0, false},
        {"paletted", kImageFormat_P8, 4, 4, 1, {}, 0, false},
        {"console tiled", kImageFormat_NgcRGBA8, 4, 4, 1, {}, 0, false},
    };
    for (const auto& c : aCases)
    {
        XImage* pImage = Image(c.eFormat, c.w, c.h, c.nLevels);
        if (pImage->m_Data.GetCount() == 0) // formats without a layout rule
        {
            pImage->m_uMipLevels = c.nLevels;
            // 64 bytes are enough for 4 x 4 pixels of four bytes each, so these images are refused
            // for their format and not for lack of data.
            QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, 64);
            SetOffsets(pImage, {0});
        }
        // Replaces the whole table, so a single offset given for three levels leaves the image
        // with one entry.
        if (!c.offsets.empty())
        {
            uint32_t* p = QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr,
                                                         static_cast<uint32_t>(c.offsets.size()));
            std::copy(c.offsets.begin(), c.offsets.end(), p);
        }
        // Comes after the layout because the change is relative to the laid-out size. With -1 the
        // unsigned sum wraps round to one byte less than the count.
        QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount() + c.nDataDelta);
        // Declared inside the loop so that its count covers this case alone.
        AssertCatcher asserts;
        XGlRecorder::ClearCounts();
        const HRESULT hr = XglUploadImage(pImage, false, 0);
        // Plain and compressed levels go through different GL functions; adding both lets one
        // check serve every format in the table.
        const uint32_t nLevelCalls = XGlRecorder::Calls(kGl_TexImage2D) + XGlRecorder::Calls(kGl_CompressedTexImage2D);
        if (c.bUploads)
        {
            EXPECT_EQ(hr, S_OK) << c.pszCase;
            EXPECT_EQ(nLevelCalls, c.nLevels) << c.pszCase;
            EXPECT_EQ(asserts.Count(), 0u) << c.pszCase;
        }
        else
        {
            EXPECT_EQ(hr, E_FAIL) << c.pszCase;
            // The whole image is checked before the first GL call. In the case with the last level
            // cut short the two levels before it are sound, yet they are not sent either, so no
            // half-filled texture is left behind.
            EXPECT_EQ(XGlRecorder::TotalCalls(), 0u) << c.pszCase; // nothing reaches GL
            EXPECT_EQ(asserts.Count(), 1u) << c.pszCase;
        }
    }

    // An image without pixels (a render target) allocates its levels.
    auto* pTarget = Make<XImage>();
    pTarget->m_eFormat = kImageFormat_D24S8;
    pTarget->m_uWidth = 64;
    pTarget->m_uHeight = 32;
    XGlRecorder::ClearCounts();
    EXPECT_EQ(XglUploadImage(pTarget, false, 0), S_OK);
    const std::vector<XGlCall> level = CallsOf(kGl_TexImage2D);
    ASSERT_EQ(level.size(), 1u);
    // Depth-stencil needs three matching values: the sized internal format, the pixel format and
    // the packed 24 + 8 bit type.
    EXPECT_EQ(level[0].anArgs[2], GL_DEPTH24_STENCIL8_EXT);
    EXPECT_EQ(level[0].anArgs[6], GL_DEPTH_STENCIL_EXT);
    EXPECT_EQ(level[0].anArgs[7], GL_UNSIGNED_INT_24_8_EXT);
}

TEST_F(TextureFixture, ThreeDimensionalImagesBoundEveryDepthSlice)
{
    auto* pImage = Make<XImage3D>();
    pImage->m_eFormat = kImageFormat_A8;
    pImage->m_uWidth = 4;
    pImage->m_uHeight = 4;
    pImage->m_uDepth = 3;
    SetOffsets(pImage, {0});
    // 4 x 4 x 3 pixels of one byte need exactly 48 bytes, so the image just fits.
    QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, 48);
    EXPECT_EQ(m_pDraw->Apply(pImage), S_OK);
    const std::vector<XGlCall> calls = CallsOf(kGl_TexImage3D);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].anArgs[0], GL_TEXTURE_3D);
    EXPECT_EQ(calls[0].anArgs[5], 3);

    pImage->m_uDepth = 4; // 64 bytes wanted, 48 there
    AssertCatcher asserts;
    XGlRecorder::ClearCounts();
    // One slice of 16 bytes would still fit, so the refusal shows that the size is multiplied by
    // the depth before it is compared with the data.
    EXPECT_EQ(m_pDraw->Apply(pImage), E_FAIL);
    EXPECT_EQ(XGlRecorder::TotalCalls(), 0u);
}

TEST_F(TextureFixture, CubeFacesGoToTheirTargetsOnlyWhenTheTextureIsMade)
{
    // Right, left, top, bottom, front, back: each face a different width.
    XImage* apFaces[6];
    // The width, 1 to 6, marks the face: the width argument of an upload tells which image it came
    // from.
    for (uint16_t i = 0; i < 6; ++i)
        apFaces[i] = Image(kImageFormat_R8G8B8, static_cast<uint16_t>(i + 1), 1);
    // The back face is left unset, so five uploads are expected, the same number as for the shader
    // cube with its empty back map.
    auto* pCube = Make<XCubeTextureMap>();
    pCube->m_pRight.Set(apFaces[0]);
    pCube->m_pLeft.Set(apFaces[1]);
    pCube->m_pTop.Set(apFaces[2]);
    pCube->m_pBottom.Set(apFaces[3]);
    pCube->m_pFront.Set(apFaces[4]);
    auto* pSlCube = Make<XSLCubeTexture>();
    XSlTextureMap* apSlFaces[6];
    // The shader cube wraps the same images in maps of their own, so both cubes can be checked
    // against the same widths.
    for (uint32_t i = 0; i < 6; ++i)
        apSlFaces[i] = Map<XSlTextureMap>(apFaces[i]);
    pSlCube->m_pRight.Set(apSlFaces[0]);
    pSlCube->m_pLeft.Set(apSlFaces[1]);
    pSlCube->m_pTop.Set(apSlFaces[2]);
    pSlCube->m_pBottom.Set(apSlFaces[3]);
    pSlCube->m_pFront.Set(apSlFaces[4]);
    pSlCube->m_pBack.Set(Map<XSlTextureMap>(nullptr)); // a face map without an image is skipped

    // The two kinds differ in the vertical faces: the plain cube sends top to positive Y and
    // bottom to negative Y, the shader cube the other way round.
    const struct
    {
        XTextureStage* pCube;
        GLenum aTargets[5];
    } aCases[] = {
        {pCube,
         {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
          GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z}},
        {pSlCube,
         {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z}},
    };
    for (const auto& c : aCases)
    {
        XGlRecorder::ClearCounts();
        ASSERT_EQ(m_pDraw->Apply(c.pCube), S_OK);
        const std::vector<XGlCall> faces = CallsOf(kGl_TexImage2D);
        ASSERT_EQ(faces.size(), 5u);
        for (uint32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(faces[i].anArgs[0], c.aTargets[i]) << "face " << i;
            EXPECT_EQ(faces[i].anArgs[3], i + 1) << "face " << i;
        }
        EXPECT_EQ(CallsOf(kGl_BindTexture).at(0).anArgs[0], GL_TEXTURE_CUBE_MAP);
        EXPECT_EQ(m_State.m_WantedUnits[0] & kXglUnitTargets, kXglUnitCube);

        // Drawn again: bound, not uploaded, even with a changed face.
        apFaces[0]->SetChanged();
        XGlRecorder::ClearCounts();
        ASSERT_EQ(m_pDraw->Apply(c.pCube), S_OK);
        EXPECT_EQ(XGlRecorder::Calls(kGl_TexImage2D), 0u);
        EXPECT_EQ(XGlRecorder::Calls(kGl_BindTexture), 1u);
    }
    // The shader cube clamps and filters its cube map on every draw.
    EXPECT_EQ(LastParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(LastParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(LastParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Without cube maps the draw fails and the unit samples nothing.
    g_bTextureCubeMap = false;
    // Asks for a target first, so that the zero below shows that the failing draw cleared it.
    XglWantTextureTarget(GL_TEXTURE_2D);
    EXPECT_EQ(m_pDraw->Apply(Make<XCubeTextureMap>()), E_FAIL);
    EXPECT_EQ(m_State.m_WantedUnits[0] & kXglUnitTargets, 0);
}

TEST_F(TextureFixture, AMultiTextureStageDrawsItsStagesOnConsecutiveUnits)
{
    auto* pMulti = Make<XMultiTextureStage>();
    for (uint32_t i = 0; i < 2; ++i)
        QorMFAppendRef(pMulti, &XMultiTextureStage::m_TextureStages, Map(Image(kImageFormat_A8, 2, 2)));
    ASSERT_EQ(m_pDraw->Apply(pMulti), S_OK);
    EXPECT_EQ(m_State.m_uUnitsInUse, 2);
    // The draw must come back to unit 0, or later calls that expect unit 0 would change the last
    // stage's unit.
    EXPECT_EQ(m_State.m_uActiveUnit, 0);
    EXPECT_EQ(m_pDraw->m_uOglFlags & XOglDrawAction::kFlagOwnUnits, 0);
    // Each unit's 2-D target was enabled right after its stage was drawn.
    EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTargets, kXglUnit2D);
    EXPECT_EQ(m_State.m_ApiUnits[1] & kXglUnitTargets, kXglUnit2D);
    std::vector<int64_t> units;
    for (const XGlCall& call : CallsOf(kGl_ActiveTextureARB))
        units.push_back(call.anArgs[0] - GL_TEXTURE0);
    // Unit 0 is already active at the start and needs no call; the draw selects unit 1 for the
    // second stage and then returns to 0.
    EXPECT_EQ(units, (std::vector<int64_t>{1, 0}));

    // More stages than image units: drawn as far as the units go.
    for (uint32_t i = 0; i < 18; ++i)
        QorMFAppendRef(pMulti, &XMultiTextureStage::m_TextureStages, Make<XTextureStage>());
    AssertCatcher asserts;
    EXPECT_EQ(m_pDraw->Apply(pMulti), S_OK);
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_EQ(m_State.m_uUnitsInUse, 8);
}

TEST_F(TextureFixture, TheTextureEnvironmentFollowsTheBlend)
{
    // 99 is no known blend and falls back to GL_REPLACE. GL_BLEND mixes with the environment
    // colour, so it is the one mode that also needs a glTexEnvfv call.
    const struct
    {
        uint32_t eBlend;
        int64_t nMode;
        uint32_t nColourCalls;
    } aCases[] = {{kOglBlendReplace, GL_REPLACE, 0}, {kOglBlendModulate, GL_MODULATE, 0},
                  {kOglBlendDecal, GL_DECAL, 0},     {kOglBlendBlend, GL_BLEND, 1},
                  {kOglBlendAdd, GL_ADD, 0},         {99, GL_REPLACE, 0}};
    for (const auto& c : aCases)
    {
        auto* pMap = Map<XOglTextureMap>(Image(kImageFormat_A8, 2, 2));
        pMap->m_eBlend = c.eBlend;
        XGlRecorder::ClearCounts();
        EXPECT_EQ(m_pDraw->Apply(pMap), S_OK);
        const std::vector<XGlCall> env = CallsOf(kGl_TexEnvi);
        // Stops the test on any other count, because the next line reads the first entry.
        ASSERT_EQ(env.size(), 1u) << c.eBlend;
        EXPECT_EQ(env[0].anArgs[2], c.nMode) << c.eBlend;
        EXPECT_EQ(XGlRecorder::Calls(kGl_TexEnvfv), c.nColourCalls) << c.eBlend;
    }
    // No image, no environment.
    XGlRecorder::ClearCounts();
    EXPECT_EQ(m_pDraw->Apply(Map<XOglTextureMap>(nullptr)), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_TexEnvi), 0u);

    // A shader map binds its texture to its sampler parameter.
    XShaderRecorder& shaders = XShaderRecorder::Install();
    auto* pSl = Map<XSlTextureMap>(Image(kImageFormat_A8, 2, 2));
    EXPECT_EQ(m_pDraw->Apply(pSl), S_OK);
    EXPECT_EQ(shaders.Calls("SetTextureParameter"), 1u);
    EXPECT_EQ(shaders.Calls("EnableTextureParameter"), 1u);
    XShaderRecorder::Uninstall();
}

TEST_F(TextureFixture, TheMipColourImageDoublesTheSourceAndPaintsEachLevel)
{
    XImage* pSource = Image(kImageFormat_DXT1, 16, 4, 3);
    auto* pCopy = Make<XImage>();
    // Only the source's size and level count matter to the result: 16 x 4 with 3 levels becomes 32
    // x 8 with 4, uncompressed although the source is DXT1.
    ASSERT_EQ(XglBuildMipColourImage(pSource, pCopy), S_OK);
    EXPECT_EQ(pCopy->m_eFormat, kImageFormat_A8R8G8B8);
    EXPECT_EQ(pCopy->m_uWidth, 32);
    EXPECT_EQ(pCopy->m_uHeight, 8);
    ASSERT_EQ(pCopy->m_uMipLevels, 4);
    const uint8_t* pData = pCopy->m_Data.Elements<uint8_t>();
    const uint32_t* pOffsets = pCopy->m_Offsets.Elements<uint32_t>();
    for (uint32_t l = 0; l < 4; ++l)
    {
        const uint32_t uEnd = l + 1 < 4 ? pOffsets[l + 1] : pCopy->m_Data.GetCount();
        // Steps through the level pixel by pixel, four bytes each; level 0 has 32 x 8 x 4 = 1024
        // bytes. Each pixel of a level must carry that level's colour.
        for (uint32_t i = pOffsets[l]; i < uEnd; i += 4)
            ASSERT_EQ(std::memcmp(pData + i, c_aXglMipColours[l], 4), 0) << "level " << l << " byte " << i;
    }

    // A side that doubles past 16 bits is refused and the copy untouched.
    const uint16_t aSides[][2] = {{32768, 4}, {4, 40000}};
    // Doubled, 32768 becomes 65536, which is 0 in 16 bits, and 40000 becomes 80000, which would be
    // stored as 14464. One case tests the width and the other the height.
    for (const auto& side : aSides)
    {
        auto* pWide = Make<XImage>();
        pWide->m_eFormat = kImageFormat_A8;
        pWide->m_uWidth = side[0];
        pWide->m_uHeight = side[1];
        auto* pNone = Make<XImage>();
        AssertCatcher asserts;
        EXPECT_EQ(XglBuildMipColourImage(pWide, pNone), E_FAIL);
        EXPECT_EQ(asserts.Count(), 1u);
        EXPECT_EQ(pNone->m_uWidth, 0);
        // Width and data are still those of a new image, so the size is checked before anything is
        // written to the copy.
        EXPECT_EQ(pNone->m_Data.GetCount(), 0u);
    }
}

TEST_F(TextureFixture, TextureReplacementDrawsOneMipColourStandInPerImageSize)
{
    ASSERT_EQ(m_pDraw->SetTextureReplacement(true), S_OK);
    // S_FALSE tells the caller that replacement was already on and nothing changed.
    EXPECT_EQ(m_pDraw->SetTextureReplacement(true), S_FALSE);

    // A 256 x 64 map is drawn with the stand-in of entry (8, 6): the
    // doubled image with one level more, the map's own texture never made.
    XOglTextureMap* pMap = Map<XOglTextureMap>(Image(kImageFormat_DXT1, 256, 64, 2));
    ASSERT_EQ(m_pDraw->Apply(pMap), S_OK);
    EXPECT_EQ(pMap->m_uApiHandle, 0u);
    // The table is indexed by the base-2 logarithm of each side: 256 is 2^8 and 64 is 2^6.
    auto* pStandIn = QorCast<XOglTextureMap>(m_pDraw->GetReplacementMap(8, 6));
    ASSERT_NE(pStandIn, nullptr);
    EXPECT_NE(pStandIn->m_uApiHandle, 0u);
    auto* pColours = QorCast<XImage>(pStandIn->m_pTexture.Get());
    ASSERT_NE(pColours, nullptr);
    EXPECT_EQ(pColours->m_uWidth, 512);
    EXPECT_EQ(pColours->m_uHeight, 128);
    EXPECT_EQ(XGlRecorder::Calls(kGl_TexImage2D), 3u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_CompressedTexImage2D), 0u);

    // Another map of that size shares the stand-in; a shader map needs a
    // shader stand-in and replaces it, binding its own sampler to it.
    XGlRecorder::ClearCounts();
    ASSERT_EQ(m_pDraw->Apply(Map<XOglTextureMap>(Image(kImageFormat_A8, 256, 64))), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenTextures), 0u);
    EXPECT_EQ(m_pDraw->GetReplacementMap(8, 6), pStandIn);
    XShaderRecorder& shaders = XShaderRecorder::Install();
    XSlTextureMap* pSl = Map<XSlTextureMap>(Image(kImageFormat_A8, 256, 64));
    ASSERT_EQ(m_pDraw->Apply(pSl), S_OK);
    auto* pSlStandIn = QorCast<XSlTextureMap>(m_pDraw->GetReplacementMap(8, 6));
    ASSERT_NE(pSlStandIn, nullptr);
    EXPECT_EQ(shaders.Calls("SetTextureParameter"), 1u);
    XShaderRecorder::Uninstall();

    // Sides of 4096 and more share the table's last entry; 8192 and more
    // are reported too.
    const struct
    {
        uint16_t w, h;
        size_t nReports;
        uint32_t v;
    } aSides[] = {{4096, 1, 0, 0}, {8192, 2, 1, 1}, {16384, 4, 1, 2}};
    // 4096 is 2^12, which would be index 12, and is held at 11 like the larger widths. The heights
    // 1, 2 and 4 give a different second index each time, so every case has to make its own entry
    // instead of finding the one before.
    for (const auto& side : aSides)
    {
        auto* pBig = Make<XImage>();
        pBig->m_eFormat = kImageFormat_A8;
        pBig->m_uWidth = side.w;
        pBig->m_uHeight = side.h;
        pBig->m_uMipLevels = 0; // no pixels needed: levels are only allocated
        AssertCatcher asserts;
        EXPECT_EQ(m_pDraw->Apply(Map<XOglTextureMap>(pBig)), S_OK);
        EXPECT_EQ(asserts.Count(), side.nReports) << side.w;
        EXPECT_NE(m_pDraw->GetReplacementMap(11, side.v), nullptr) << side.w;
    }

    // An image whose doubled side does not fit 16 bits is drawn as it is.
    auto* pWide = Make<XImage>();
    pWide->m_eFormat = kImageFormat_A8;
    pWide->m_uWidth = 40000;
    pWide->m_uHeight = 64; // entry (11, 6), not made yet
    pWide->m_uMipLevels = 0;
    XOglTextureMap* pWideMap = Map<XOglTextureMap>(pWide);
    {
        AssertCatcher asserts;
        EXPECT_EQ(m_pDraw->Apply(pWideMap), S_OK);
        // Looks for the text instead of counting, because a width above 8192 is reported on its
        // own as well.
        EXPECT_TRUE(asserts.Saw("16-bit"));
    }
    EXPECT_NE(pWideMap->m_uApiHandle, 0u);

    // Off: maps draw their own textures again.
    ASSERT_EQ(m_pDraw->SetTextureReplacement(false), S_OK);
    ASSERT_EQ(m_pDraw->Apply(pMap), S_OK);
    EXPECT_NE(pMap->m_uApiHandle, 0u);
}
