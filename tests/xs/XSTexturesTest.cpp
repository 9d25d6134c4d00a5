// Texture preparation: sizes, formats, layout rewrites and mip chains.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Textures.h"

namespace
{
// Runs the texture-customising action, and in some tests the separate mip-map action, over small
// images built in memory, then checks sides, formats, texel and palette bytes and mip levels.
// SetUp makes a fresh action for each test, so settings such as rounding mode or output layout do
// not carry over between tests, though they do persist between Apply calls within one. The helpers
// hand out objects with a reference that the test itself must release. Several tests call Apply
// twice on purpose, because a rewrite that ran again would corrupt data already converted.
class XsTexturePrep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This runs before every test in the process, so the call has to tolerate repetition. It
        // comes before the action is created.
        XActionClass::InitialiseActionSystem();
        m_pAction = QorCreateInstance<XCustomizeTexturesAction>();
        // This is the fixture's own reference, given back in TearDown.
        m_pAction->AddRef();
    }
    void TearDown() override { m_pAction->Release(); }

    static XImage* Image(uint32_t eFormat, uint32_t w, uint32_t h, uint8_t uFill = 0x80)
    {
        // Format and sides must be set before AllocateMipLevels, since the length of m_Data that
        // results is reused for the fill. The sides are narrowed to 16 bits, so values above 65535
        // would wrap. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        XImage* p = XsNew<XImage>();
        p->m_eFormat = eFormat;
        p->m_uWidth = static_cast<uint16_t>(w);
        p->m_uHeight = static_cast<uint16_t>(h);
        EXPECT_EQ(XImage::AllocateMipLevels(p), S_OK);
        SetArray(p, &XImage::m_Data, std::vector<uint8_t>(p->m_Data.GetCount(), uFill));
        return p;
    }
    static void GivePalette(XImage* pImage, const std::vector<uint8_t>& entries)
    {
        // The entries are raw bytes, four to an entry: 64 bytes are 16 entries and give an index
        // size of 4, while any other length is taken as 8. After the Set, the local reference is
        // dropped so that the image is left holding the palette.
        XPalette* pPalette = XsNew<XPalette>();
        pPalette->m_uIndexSize = entries.size() == 64 ? 4 : 8;
        SetArray(pPalette, &XPalette::m_Data, entries);
        pImage->m_pPalette.Set(pPalette);
        pPalette->Release();
    }
    // A texture map of the image (the map holds it).
    static XTextureMap* MapOf(XImage* pImage)
    {
        // The caller gets a reference to the map and keeps its own on the image, so both need a
        // Release.
        XTextureMap* pMap = XsNew<XTextureMap>();
        pMap->m_pTexture.Set(pImage);
        return pMap;
    }

    XCustomizeTexturesAction* m_pAction = nullptr;
};

TEST_F(XsTexturePrep, ResizesToAllowedSides)
{
    struct Case
    {
        uint32_t eRounding, w, h, uWantW, uWantH;
    };
    // The ties are exact: 384 lies 128 from both 256 and 512, and 96 lies 32 from both 64 and 128.
    // 10 is short of 12, the midpoint between 8 and 16, and drops to 8. A side of 1 is already a
    // power of two, so it stays 1 in both the up and down rows.
    const Case cases[] = {
        {kTextureRoundNearest, 300, 200, 256, 256}, // 44 is not past 128; 72 is past 64
        {kTextureRoundNearest, 384, 96, 256, 64},   // ties stay down
        {kTextureRoundNearest, 5000, 10, 4096, 8},  // the maximum width applies
        {kTextureRoundUp, 17, 1, 32, 1},
        {kTextureRoundDown, 17, 1, 16, 1},
        {kTextureRoundToZero, 17, 9, 1, 1}, // the minimum applies
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.eRounding);
        m_pAction->SetRoundingMode(c.eRounding);
        XImage* pImage = Image(kImageFormat_A8R8G8B8, c.w, c.h);
        ASSERT_EQ(m_pAction->Apply(pImage), S_OK);
        EXPECT_EQ(pImage->m_uWidth, c.uWantW);
        EXPECT_EQ(pImage->m_uHeight, c.uWantH);
        // At four bytes a texel, the 384x96 case must end with 256 * 64 * 4 = 65536 bytes. This
        // shows that the data was resized along with the width and height fields.
        EXPECT_EQ(pImage->m_Data.GetCount(), c.uWantW * c.uWantH * 4);
        pImage->Release();
    }
    // Compressed images are never touched.
    XImage* pDxt = Image(kImageFormat_DXT1, 12, 12);
    // The action still has the round-to-zero mode of the last case, which took 17x9 down to 1x1,
    // and conversion is now on with a target for DXT1. Either setting would change an uncompressed
    // 12x12 image, so an unchanged result comes from the compression alone.
    m_pAction->SetConvertFormats(1);
    m_pAction->SetImageFormatMap(kImageFormat_DXT1, kImageFormat_A8R8G8B8);
    ASSERT_EQ(m_pAction->Apply(pDxt), S_OK);
    EXPECT_EQ(pDxt->m_uWidth, 12);
    EXPECT_EQ(pDxt->m_eFormat, kImageFormat_DXT1);
    pDxt->Release();
}

TEST_F(XsTexturePrep, FormatMaps)
{
    const uint32_t aSupported[] = {kImageFormat_A8R8G8B8, kImageFormat_P8};
    // The supported list decides the targets. A listed format maps to itself, R8G8B8 goes to the
    // four-byte format and P4 widens to P8. DXT3 finds no substitute here and gets
    // kImageFormat_Count, the value that means no conversion.
    m_pAction->SetSupportedImageFormats(aSupported, 2);
    EXPECT_EQ(m_pAction->GetImageFormatMap(kImageFormat_R8G8B8), kImageFormat_A8R8G8B8);
    EXPECT_EQ(m_pAction->GetImageFormatMap(kImageFormat_A8R8G8B8), kImageFormat_A8R8G8B8);
    EXPECT_EQ(m_pAction->GetImageFormatMap(kImageFormat_P4), kImageFormat_P8);
    EXPECT_EQ(m_pAction->GetImageFormatMap(kImageFormat_DXT3), kImageFormat_Count);
    EXPECT_EQ(m_pAction->GetImageFormatMap(kImageFormat_F16RG), kImageFormat_F16RG) << "not in the table";

    // "Count" as the target leaves the image as it is.
    m_pAction->SetConvertFormats(1);
    XImage* pImage = Image(kImageFormat_A8, 4, 4);
    m_pAction->SetImageFormatMap(kImageFormat_A8, kImageFormat_Count);
    ASSERT_EQ(m_pAction->Apply(pImage), S_OK);
    EXPECT_EQ(pImage->m_eFormat, kImageFormat_A8);
    pImage->Release();

    // R8G8B8 still has the target derived from the supported list, so the same action that left A8
    // alone must convert this image.
    XImage* pRgb = Image(kImageFormat_R8G8B8, 4, 4);
    ASSERT_EQ(m_pAction->Apply(pRgb), S_OK);
    EXPECT_EQ(pRgb->m_eFormat, kImageFormat_A8R8G8B8);
    pRgb->Release();

    // The catcher records the assertion text so that the refused calls can be checked by message.
    // kImageFormat_Count is valid as a target, as used above, but not as a source, because a
    // source must be below it.
    AssertCatcher catcher;
    EXPECT_EQ(m_pAction->SetImageFormatMap(kImageFormat_Count, 0), E_INVALIDARG);
    EXPECT_TRUE(catcher.Saw("eFrom < kImageFormat_Count"));
    EXPECT_EQ(m_pAction->SetPaletteFormatMap(kPaletteFormat_Count, 0), E_INVALIDARG);
    EXPECT_TRUE(catcher.Saw("eFrom < kPaletteFormat_Count"));
}

TEST_F(XsTexturePrep, StageFiltersAndAnisotropy)
{
    m_pAction->SetRemapFilters(1);
    m_pAction->SetMagFilterMap(kFilterModeLinear, kFilterModeNearest);
    m_pAction->SetMinFilterMap(kFilterModeLinear, kFilterModeAnisotropic);
    m_pAction->SetOverrideAnisotropy(1);
    m_pAction->SetMaxAnisotropy(4.0f);
    XTextureStage* pStage = XsNew<XTextureStage>();
    XTextureStage* pOdd = XsNew<XTextureStage>();
    // None of the filter maps was given an entry for 9. Apply must still succeed and leave the
    // value as it found it.
    pOdd->m_eMagFilter = 9; // as an archive might hold it
    for (XTextureStage* p : {pStage, pOdd})
        ASSERT_EQ(m_pAction->Apply(p), S_OK);
    EXPECT_EQ(pStage->m_eMagFilter, kFilterModeNearest);
    EXPECT_EQ(pStage->m_eMinFilter, kFilterModeAnisotropic);
    // No mip filter mapping has been set at this point, so none is the expected result even with
    // remapping on.
    EXPECT_EQ(pStage->m_eMipFilter, kFilterModeNone);
    EXPECT_FLOAT_EQ(pStage->m_fMaxAnisotropy, 4.0f);
    EXPECT_EQ(pOdd->m_eMagFilter, 9u);

    AssertCatcher catcher;
    EXPECT_EQ(m_pAction->SetMipFilterMap(kFilterMode_Count, kFilterModeNone), E_INVALIDARG);
    EXPECT_EQ(m_pAction->GetMipFilterMap(99), kFilterModeNone);
    // Both calls assert once: the setter refuses the index with an error code, while the getter
    // has no error to return and falls back to kFilterModeNone.
    EXPECT_EQ(catcher.Count(), 2u);
    pStage->Release();
    pOdd->Release();
}

// Layout 3 halves alpha once, and rewrites palettes (reordered only when
// they have 256 entries).
TEST_F(XsTexturePrep, Layout3RewritesOnce)
{
    m_pAction->SetOutputLayout(3);
    XImage* pArgb = Image(kImageFormat_A8R8G8B8, 2, 1, 255);
    ASSERT_EQ(m_pAction->Apply(pArgb), S_OK);
    // The first pass turns an alpha of 255 into 128. A second halving would give 64, so the
    // expected bytes also prove that the image is recognised as already rewritten.
    ASSERT_EQ(m_pAction->Apply(pArgb), S_OK);
    EXPECT_EQ(GetArray<uint8_t>(pArgb, &XImage::m_Data), (std::vector<uint8_t>{255, 255, 255, 128, 255, 255, 255, 128}));
    pArgb->Release();

    for (uint32_t nEntries : {256u, 16u})
    {
        SCOPED_TRACE(nEntries);
        XImage* pImage = Image(nEntries == 256 ? kImageFormat_P8 : kImageFormat_P4, 2, 2);
        std::vector<uint8_t> entries;
        // Entry i starts as the bytes i, 1, 2, 255, so its first byte identifies it wherever it
        // ends up. The expected 2, 1, i, 128 shows the first and third bytes exchanged and the
        // alpha halved.
        for (uint32_t i = 0; i < nEntries; ++i)
            entries.insert(entries.end(), {uint8_t(i), 1, 2, 255});
        GivePalette(pImage, entries);
        ASSERT_EQ(m_pAction->Apply(pImage), S_OK);
        ASSERT_EQ(m_pAction->Apply(pImage), S_OK);
        const std::vector<uint8_t> out = GetArray<uint8_t>(pImage->GetPalette(), &XPalette::m_Data);
        ASSERT_EQ(out.size(), nEntries * 4);
        for (uint32_t i = 0; i < nEntries; ++i)
        {
            // For 256 entries, bits 3 and 4 of the index trade places: 8 goes to 16, 16 goes to 8,
            // and 0 or 24 stay put. The exchange is its own inverse, so a second rewrite would
            // restore the old order and fail here.
            const uint32_t j = nEntries == 256 ? ((i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1)) : i;
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + j * 4, out.begin() + j * 4 + 4),
                      (std::vector<uint8_t>{2, 1, uint8_t(i), 128}))
                << "entry " << i;
        }
        pImage->Release();
    }
}

// Layout 9 tiles 8-bit texels in 16x8 blocks and turns palette entries into
// words; other formats are not tiled.
TEST_F(XsTexturePrep, Layout9Tiles)
{
    m_pAction->SetOutputLayout(9);
    m_pAction->SetTileLayout9(1);
    const uint32_t w = 40, h = 12; // two full strips and a rest; one full group
    XImage* pImage = Image(kImageFormat_P8, w, h);
    std::vector<uint8_t> texels(w * h);
    // Stepping by 7, an odd number, gives 256 different values before the pattern repeats, so
    // misplaced texels show up.
    for (uint32_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7 + 3);
    SetArray(pImage, &XImage::m_Data, texels);
    std::vector<uint8_t> entries(1024);
    for (uint32_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<uint8_t>(i);
    GivePalette(pImage, entries);
    ASSERT_EQ(m_pAction->Apply(pImage), S_OK);
    ASSERT_EQ(m_pAction->Apply(pImage), S_OK);

    const std::vector<uint8_t> out = GetArray<uint8_t>(pImage, &XImage::m_Data);
    // Starting from a copy covers rows 8 to 11, which do not fill a group of eight and must stay
    // in plain row order.
    std::vector<uint8_t> want = texels;
    size_t o = 0;
    // A full strip is written as 16 * 8 = 128 consecutive bytes. Texel 40, the start of row 1,
    // therefore moves to offset 16, and texel 16, the start of the second strip, moves to offset
    // 128.
    for (uint32_t s = 0; s < 2; ++s)
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t x = 0; x < 16; ++x)
                want[o++] = texels[r * w + s * 16 + x];
    // The last 8 columns are too narrow for a strip and are packed row by row, 8 bytes at a time,
    // into offsets 256 to 319.
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t x = 32; x < w; ++x)
            want[o++] = texels[r * w + x];
    EXPECT_EQ(out, want);
    const std::vector<uint8_t> palette = GetArray<uint8_t>(pImage->GetPalette(), &XPalette::m_Data);
    uint32_t uFirst = 0;
    std::memcpy(&uFirst, palette.data(), 4);
    // Entry 0 was the bytes 0, 1, 2, 3. In the word the fourth byte is on top, followed by the
    // first, second and third, and the 3 is not halved as layout 3 would do.
    EXPECT_EQ(uFirst, 0x03000102u);
    // Comparing with the whole mask requires both bits; a test for non-zero would accept either
    // one alone.
    EXPECT_EQ(pImage->m_uFlags & 0x50, 0x50);
    pImage->Release();

    XImage* pWide = Image(kImageFormat_R5G6B5, 16, 8);
    std::vector<uint8_t> before = GetArray<uint8_t>(pWide, &XImage::m_Data);
    // A uniformly filled image looks the same after any reordering, so one byte is made different.
    before[1] = 7;
    SetArray(pWide, &XImage::m_Data, before);
    ASSERT_EQ(m_pAction->Apply(pWide), S_OK);
    EXPECT_EQ(GetArray<uint8_t>(pWide, &XImage::m_Data), before);
    pWide->Release();
}

TEST_F(XsTexturePrep, MipChains)
{
    XCalculateMipMapsAction* pMip = QorCreateInstance<XCalculateMipMapsAction>();
    pMip->AddRef();
    XImage* pImage = Image(kImageFormat_A8R8G8B8, 256, 64, 0x40);
    ASSERT_EQ(pMip->Apply(pImage), S_OK);
    // The longer side sets the count: 256 halves eight times to reach 1, which makes nine levels.
    // The shorter side gets to 1 after six halvings and stays there, so level 8, counted from
    // zero, is 1x1.
    ASSERT_EQ(pImage->m_uMipLevels, 9);
    XImageLevelLayout last;
    ASSERT_TRUE(XsImageLevelLayout(pImage->m_eFormat, 256, 64, 8, &last));
    EXPECT_EQ(last.uWidth, 1u);
    EXPECT_EQ(last.uHeight, 1u);
    // A flat image halves to the same colour at every level.
    const uint32_t uLastOffset = pImage->m_Offsets.Elements<uint32_t>()[8];
    EXPECT_EQ(pImage->m_Data.Elements<uint8_t>()[uLastOffset], 0x40);

    // Once built, the chain is left alone unless rebuilding is asked for.
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount());
    // Filtering a flat 0x40 image cannot produce 0x11. The mark surviving means that the chain was
    // not rebuilt, and its return to 0x40 below means that it was.
    pData[uLastOffset] = 0x11;
    ASSERT_EQ(pMip->Apply(pImage), S_OK);
    EXPECT_EQ(pImage->m_Data.Elements<uint8_t>()[uLastOffset], 0x11);
    pMip->SetRebuildAlways(1);
    ASSERT_EQ(pMip->Apply(pImage), S_OK);
    EXPECT_EQ(pImage->m_Data.Elements<uint8_t>()[uLastOffset], 0x40);

    XImage* pOne = Image(kImageFormat_A8R8G8B8, 1, 1);
    // A 1x1 image has no smaller level, so this succeeds without adding one.
    ASSERT_EQ(pMip->Apply(pOne), S_OK);
    EXPECT_EQ(pOne->m_uMipLevels, 1);

    // Through the customising action: a texture map's image gets its chain.
    XImage* pMapped = Image(kImageFormat_A8R8G8B8, 16, 4);
    XTextureMap* pMap = MapOf(pMapped);
    m_pAction->SetBuildMipMaps(1);
    ASSERT_EQ(m_pAction->Apply(pMap), S_OK);
    // The sides run 16x4, 8x2, 4x1, 2x1, 1x1, which makes five levels.
    EXPECT_EQ(pMapped->m_uMipLevels, 5);
    pMap->Release();
    pMapped->Release();
    pOne->Release();
    pImage->Release();
    pMip->Release();
}

// A shape without a shader, and building mip-maps without a mip-map
// action, are reported and skipped.
TEST_F(XsTexturePrep, MissingMipActionOrShaderIsSkipped)
{
    XCalculateMipMapsAction* pMip = QorCreateInstance<XCalculateMipMapsAction>();
    pMip->AddRef();
    XGroup* pRoot = XsNew<XGroup>();
    // The shape without a shader is placed first, so the image under the second shape gets its
    // chain only if the traversal carries on after the report.
    XsAdopt(pRoot, XsNew<XShape>());
    XShape* pShaded = XsAdopt(pRoot, XsNew<XShape>());
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    XImage* pImage = Image(kImageFormat_A8R8G8B8, 8, 8);
    XTextureMap* pMap = MapOf(pImage);
    QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
    pShaded->m_pShader.Set(pShader);
    {
        // The catcher lives for a single Apply, so the message checked can only come from that
        // call.
        AssertCatcher catcher;
        ASSERT_EQ(pMip->Apply(pRoot), S_OK);
        EXPECT_TRUE(catcher.Saw("a shape visited for mip-maps has a shader"));
    }
    // The image is reached through root, shape, shader, texture stage and map, and 8x8 gives the
    // levels 8, 4, 2 and 1.
    EXPECT_EQ(pImage->m_uMipLevels, 4);

    // Mip-map building stays requested while the action that would do it is taken away. Apply
    // reports this but returns S_OK, and the image keeps its single level.
    m_pAction->SetMipMapSetting(0);
    m_pAction->SetBuildMipMaps(1);
    XImage* pOther = Image(kImageFormat_A8R8G8B8, 8, 8);
    XTextureMap* pOtherMap = MapOf(pOther);
    {
        AssertCatcher catcher;
        ASSERT_EQ(m_pAction->Apply(pOtherMap), S_OK);
        EXPECT_TRUE(catcher.Saw("building mip-maps needs a mip-map action"));
    }
    EXPECT_EQ(pOther->m_uMipLevels, 1);
    // A braced list in a range-for needs one element type, hence the casts to the common base.
    for (XContainer* p : {static_cast<XContainer*>(pOtherMap), static_cast<XContainer*>(pOther),
                          static_cast<XContainer*>(pMap), static_cast<XContainer*>(pImage),
                          static_cast<XContainer*>(pShader), static_cast<XContainer*>(pRoot)})
        p->Release();
    pMip->Release();
}
} // namespace
