// The payload classes beyond their tables: packed vertex decodes, primitive
// counts, image layouts and alpha kinds, light and skin rules, 16-bit string
// tables, bulk arrays as other readers see them, and the checks that find
// inconsistent payloads which the archives keep as given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestContainers.h"
#include "support/XmlTestSupport.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Validate.h"

#if QOR_HAVE_SQUISH
#include <squish.h>
#endif

namespace
{
// Fills a multi-value member with the given elements.
template <class T>
T* BinaryCopy(T* pObject)
{
    // Starts as a failure, so a save that never sets the result cannot pass for a success. The
    // function saves the object to bytes and loads them as a new object, which the caller must
    // release; a failed load is recorded and gives null.
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pObject, &hr);
    EXPECT_EQ(hr, S_OK);
    IXSerializable* pLoaded = nullptr;
    EXPECT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    // The casts go from the interface to the container and then down to T without a runtime check,
    // so they rely on the archive giving back the class that was saved.
    return pLoaded ? static_cast<T*>(static_cast<XContainer*>(pLoaded)) : nullptr;
}

// ---------------------------------------------------------------------------
// Vertex data

struct DecodeCase
{
    const char* pszName;
    // Builds a fresh set holding one element and hands its reference to the caller.
    std::function<XVertexDataSet*()> make;
    // The length matters as well as the values: it is the component count the decoder must return.
    std::vector<float> expected;
};

TEST(XsVertexSets, PackedLayoutsDecodeToFloats)
{
    const DecodeCase aCases[] = {
        {"4fScale", [] {
             auto* p = XsNew<XCoord3sSet_4fScale>();
             // A stored value is divided by 32768 and multiplied by its component's scale: 16384
             // with scale 2 gives 1, -16384 with 4 gives -2, and 32767 with 8 gives just under 8.
             // The fourth scale, 100, must not show in a three-component result.
             p->m_Scale = {2, 4, 8, 100};
             SetArray(p, &XCoord3sSet::m_Elements, std::vector<XCoord3s>{{16384, -16384, 32767}});
             return p;
         }, {1.0f, -2.0f, 7.99975586f}},
        {"1uScale with 4 bits", [] {
             auto* p = XsNew<XCoord3sSet_1uScale>();
             // Four fractional bits divide by 16, so 48, -8 and 1 become 3, -0.5 and 0.0625.
             p->m_uFractionalBits = 4;
             SetArray(p, &XCoord3sSet::m_Elements, std::vector<XCoord3s>{{48, -8, 1}});
             return p;
         }, {3.0f, -0.5f, 0.0625f}},
        {"1uScale with 0 bits", [] {
             auto* p = XsNew<XCoord3sSet_1uScale>();
             // The fractional bit count keeps its default of 0, so the divisor is 1 and 48 stays
             // 48.
             SetArray(p, &XCoord3sSet::m_Elements, std::vector<XCoord3s>{{48, 0, 0}});
             return p;
         }, {48.0f, 0.0f, 0.0f}},
        {"3ps", [] {
             auto* p = XsNew<XCoord3psSet>();
             // Each component is the origin plus the stored value times the scale, with no
             // division by 32768: 10 + 2 * 0.5 = 11.
             p->m_Origin = {10, 0, 0};
             p->m_Scale = {0.5f, 1, 1};
             SetArray(p, &XCoord3sSet::m_Elements, std::vector<XCoord3s>{{2, 3, -4}});
             return p;
         }, {11.0f, 3.0f, -4.0f}},
        {"4ps", [] {
             auto* p = XsNew<XCoord4psSet>();
             p->m_Origin = {1, 2, 3, 4};
             // Only the fourth scale differs from 1, so a decoder that forgets it would give 5
             // where 4 + 1 * 2 = 6 is expected.
             p->m_Scale = {1, 1, 1, 2};
             SetArray(p, &XCoord4sSet::m_Elements, std::vector<XCoord4s>{{1, 1, 1, 1}});
             return p;
         }, {2.0f, 3.0f, 4.0f, 6.0f}},
        {"normal 1uScale", [] {
             auto* p = XsNew<XNormal3sSet_1uScale>();
             // Seven bits divide by 128, so a stored 128 is exactly 1 and -64 is -0.5.
             p->m_uFractionalBits = 7;
             SetArray(p, &XNormal3sSet::m_Elements, std::vector<XNormal3s>{{128, -64, 0}});
             return p;
         }, {1.0f, -0.5f, 0.0f}},
        {"4444 opaque red", [] {
             auto* p = XsNew<XColor4444Set>();
             // Alpha sits in the top four bits and red in the lowest four, so 0xF00F has full
             // alpha and full red with nothing between them.
             SetArray(p, &XColor4444Set::m_Elements, std::vector<XColor4444>{{0xF00F}});
             return p;
         }, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"4444 transparent white", [] {
             auto* p = XsNew<XColor4444Set>();
             SetArray(p, &XColor4444Set::m_Elements, std::vector<XColor4444>{{0x0FFF}});
             return p;
         }, {1.0f, 1.0f, 1.0f, 0.0f}},
        {"4ub", [] {
             auto* p = XsNew<XColor4ubSet>();
             // Bytes are divided by 255, so 51 becomes 0.2.
             SetArray(p, &XColor4ubSet::m_Elements, std::vector<XColor4ub>{{255, 0, 51, 255}});
             return p;
         }, {1.0f, 0.0f, 0.2f, 1.0f}},
        {"8-bit normal as stored", [] {
             auto* p = XsNew<XNormal3bSet>();
             // Signed bytes are passed on as whole numbers without normalising: 127 stays 127 and
             // does not become 1.
             SetArray(p, &XNormal3bSet::m_Elements, std::vector<XNormal3b>{{-1, 2, 127}});
             return p;
         }, {-1.0f, 2.0f, 127.0f}},
        {"floats", [] {
             auto* p = XsNew<XTexCoord2fSet>();
             SetArray(p, &XTexCoord2fSet::m_Elements, std::vector<XCoord2f>{{0.25f, -7.5f}});
             return p;
         }, {0.25f, -7.5f}},
    };
    for (const DecodeCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XVertexDataSet* pSet = c.make();
        ASSERT_NE(pSet, nullptr);
        // Four floats hold the widest vertex decoded here.
        float a[4] = {};
        // Stops the test when the count is wrong, before the components are compared with the
        // expected ones.
        ASSERT_EQ(XsDecodeVertex(pSet, 0, a), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(a[i], c.expected[i]) << "component " << i;
        EXPECT_EQ(XsVertexCount(pSet), 1u);
        EXPECT_EQ(XsDecodeVertex(pSet, 1, a), 0u) << "past the last element";
        pSet->Release();
    }
    // Sets without per-vertex elements decode nothing.
    XConstColorSet* pConst = XsNew<XConstColorSet>();
    float a[4];
    EXPECT_EQ(XsDecodeVertex(pConst, 0, a), 0u);
    pConst->Release();
    // Reaches zero only when the Release calls above dropped the last reference to each set.
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// ---------------------------------------------------------------------------
// Geometry

XCoord3fSet* NewCoords(uint32_t n)
{
    // Gives n distinct points along the x axis, at 0, 1, 2 and so on. The caller owns the returned
    // set.
    auto* p = XsNew<XCoord3fSet>();
    std::vector<XCoord3f> coords(n);
    for (uint32_t i = 0; i < n; ++i)
        coords[i] = {static_cast<float>(i), 0, 0};
    SetArray(p, &XCoord3fSet::m_Elements, coords);
    return p;
}

XIndexSet* NewIndices(const std::vector<uint16_t>& indices)
{
    auto* p = XsNew<XIndexSet>();
    SetArray(p, &XIndexSet::m_Index, indices);
    return p;
}

// Hands a new object over to a member: the member takes its own reference and the creating one is
// dropped. Afterwards the caller must not release the object again, and it lives as long as the
// member holds it.
template <class T>
void Attach(QorCtrMember& member, T* pObject)
{
    member.Set(pObject);
    pObject->Release();
}

TEST(XsGeometry, TriangleCountsAndTheVerticesStripsAndFansUse)
{
    struct Case
    {
        const char* pszName;
        // Takes the vertex count as an argument, so the same primitives can be built once with
        // just enough vertices and once with one too few.
        std::function<XGeometry*(uint32_t nVertices)> make;
        uint64_t nTriangles, nVerticesUsed;
    };
    const Case aCases[] = {
        {"strips {4, 2, 5}", [](uint32_t n) {
             auto* p = XsNew<XTriangleStripSet>();
             p->m_uPrimitiveCount = 3;
             // A strip of n vertices makes n - 2 triangles, so 4, 2 and 5 give 2 + 0 + 3 = 5. The
             // strip of two draws nothing, yet its vertices still count towards the 11 used.
             SetArray(p, &XTriangleStripSet::m_StripLength, std::vector<uint16_t>{4, 2, 5});
             Attach(p->m_pCoordSet, NewCoords(n));
             return p;
         }, 5, 11},
        {"fans {3, 6}", [](uint32_t n) {
             auto* p = XsNew<XTriangleFanSet>();
             p->m_uPrimitiveCount = 2;
             // Fans follow the same rule: 3 and 6 vertices give 1 + 4 = 5 triangles over 9
             // vertices.
             SetArray(p, &XTriangleFanSet::m_FanLength, std::vector<uint16_t>{3, 6});
             Attach(p->m_pCoordSet, NewCoords(n));
             return p;
         }, 5, 9},
        {"triangles", [](uint32_t n) {
             auto* p = XsNew<XTriangleSet>();
             // Separate triangles share nothing, so two of them use six vertices.
             p->m_uPrimitiveCount = 2;
             Attach(p->m_pCoordSet, NewCoords(n));
             return p;
         }, 2, 6},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XGeometry* pEnough = c.make(static_cast<uint32_t>(c.nVerticesUsed));
        EXPECT_EQ(XsTriangleCount(pEnough), c.nTriangles);
        std::string why;
        EXPECT_TRUE(XsCheckGeometry(pEnough, &why)) << why;
        // One vertex less must be refused, which pins the limit from both sides together with the
        // set above.
        XGeometry* pShort = c.make(static_cast<uint32_t>(c.nVerticesUsed - 1));
        EXPECT_FALSE(XsCheckGeometry(pShort, &why));
        // The report names the number needed, not the number present: strips with 10 vertices are
        // told that they use 11.
        EXPECT_NE(why.find("use " + std::to_string(c.nVerticesUsed) + " vertices"), std::string::npos) << why;
        pEnough->Release();
        pShort->Release();
    }

    // Two triangles sharing the edge 1-2 through six indices.
    auto* pIndexed = XsNew<XIndexedTriangleSet>();
    pIndexed->m_uPrimitiveCount = 2;
    Attach(pIndexed->m_pCoordSet, NewCoords(4));
    Attach(pIndexed->m_pIndexSet, NewIndices({0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(XsTriangleCount(pIndexed), 2u);
    EXPECT_TRUE(XsCheckGeometry(pIndexed));
    pIndexed->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsGeometry, TransparencyModeLivesInBitsOneAndTwo)
{
    XGeoSet* pSet = XsNew<XIndexedTriangleSet>();
    for (auto [uFlags, uMode] : {std::pair{0x2u, 1u}, {0x4u, 2u}, {0x7u, 3u}, {0x1u, 0u}})
    {
        // The mode is the flags shifted right by one and masked to two bits: 0x4 gives 2 and 0x7
        // gives 3, while 0x1 lies outside the field and gives 0.
        pSet->m_uFlags = uFlags;
        EXPECT_EQ(pSet->GetGeomClass(), uMode) << uFlags;
    }
    // Setting mode 1 on 0x5 first clears the old mode in bit 2, which leaves 0x1, and then adds 1
    // << 1 to give 0x3. Bit 0 must survive both calls.
    pSet->m_uFlags = 0x5;
    pSet->SetTransparencyMode(1);
    EXPECT_EQ(pSet->m_uFlags, 0x3u);
    pSet->SetTransparencyMode(0);
    EXPECT_EQ(pSet->m_uFlags, 0x1u);
    XSlGeoSet* pSl = XsNew<XSlGeoSet>();
    pSl->m_uFlags = 0x6;
    // This class reports 0 although the same bits would read as mode 3 in the set above.
    EXPECT_EQ(pSl->GetGeomClass(), 0u);
    pSet->Release();
    pSl->Release();
}

// ---------------------------------------------------------------------------
// Images

XPalette* NewPalette(uint8_t uIndexSize, const std::vector<uint8_t>& alphas)
{
    // Builds a palette of 2^uIndexSize entries of four bytes, with alpha in the fourth: 64 bytes
    // for an index size of 4, 1024 for 8. Entries start fully opaque, and the given alphas replace
    // those of the first entries, so there must not be more alphas than entries.
    auto* p = XsNew<XPalette>();
    p->m_uIndexSize = uIndexSize;
    std::vector<uint8_t> data(size_t{4} << uIndexSize, 255);
    for (size_t i = 0; i < alphas.size(); ++i)
        data[i * 4 + 3] = alphas[i];
    SetArray(p, &XPalette::m_Data, data);
    return p;
}

struct LayoutCase
{
    const char* pszName;
    uint32_t eFormat, uWidth, uHeight, uLevels;
    // One stride and one offset per level, level 0 first; the last number is the size of all
    // levels together.
    std::vector<uint32_t> strides, offsets;
    uint32_t nData;
};

TEST(XsImages, MipLevelsAreLaidOutByFormat)
{
    // For 64x32 at four bytes a texel, a row is 256 bytes and level 0 takes 8192. Level 1 adds 128
    // * 16 = 2048, so level 2 starts at 10240 and its 512 bytes end at 10752. For the DXT formats
    // the stride is the size of the whole level: 100x60 is 25 by 15 blocks of 8 bytes, or 3000,
    // and 50x30 rounds up to 13 by 8 blocks, or 832.
    const LayoutCase aCases[] = {
        {"64x32 A8R8G8B8", kImageFormat_A8R8G8B8, 64, 32, 3, {256, 128, 64}, {0, 8192, 10240}, 10752},
        {"256x128 A8R8G8B8 down to 1x1", kImageFormat_A8R8G8B8, 256, 128, 9,
         {1024, 512, 256, 128, 64, 32, 16, 8, 4},
         {0, 131072, 163840, 172032, 174080, 174592, 174720, 174752, 174760}, 174764},
        {"100x60 DXT1", kImageFormat_DXT1, 100, 60, 2, {3000, 832}, {0, 3000}, 3832},
        {"2x1 A8 stays 1x1", kImageFormat_A8, 2, 1, 3, {2, 1, 1}, {0, 2, 3}, 4},
        {"5x3 DXT1", kImageFormat_DXT1, 5, 3, 2, {16, 8}, {0, 16}, 24},
        {"1x1 DXT5", kImageFormat_DXT5, 1, 1, 1, {16}, {0}, 16},
        {"8x8 DXT3 to 1x1", kImageFormat_DXT3, 8, 8, 4, {64, 16, 16, 16}, {0, 64, 80, 96}, 112},
        {"5x1 P4 rounds rows down", kImageFormat_P4, 5, 1, 1, {2}, {0}, 2},
        {"3x2 R8G8B8 keeps going at 1x1", kImageFormat_R8G8B8, 3, 2, 3, {9, 3, 3}, {0, 18, 21}, 24},
        {"5x3 NgcRGBA8 in 4x4 tiles", kImageFormat_NgcRGBA8, 5, 3, 1, {32}, {0}, 128},
        {"3x3 NgcI8 in 8x4 tiles", kImageFormat_NgcI8, 3, 3, 1, {8}, {0}, 32},
        {"no levels", kImageFormat_A8, 4, 4, 0, {}, {}, 0},
    };
    for (const LayoutCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XImage* pImage = XsNew<XImage>();
        pImage->m_eFormat = c.eFormat;
        pImage->m_uWidth = static_cast<uint16_t>(c.uWidth);
        pImage->m_uHeight = static_cast<uint16_t>(c.uHeight);
        pImage->m_uMipLevels = static_cast<uint16_t>(c.uLevels);
        // An indexed image needs a palette to pass the check below; with no alphas given, its
        // entries are all opaque.
        if (c.eFormat == kImageFormat_P4)
            Attach(pImage->m_pPalette, NewPalette(4, {}));
        // The format, size, level count and palette must be set before this call, which fills the
        // strides, offsets and data from them.
        ASSERT_EQ(XImage::AllocateMipLevels(pImage), S_OK);
        // Ngc formats pad to whole tiles: 5x3 in 4x4 tiles of four-byte texels becomes 8 wide, a
        // 32-byte row, and 4 high, 128 bytes in all. Five P4 texels need two and a half bytes, and
        // the stride drops the half. Levels past 1x1 repeat that size, so 3x2 at three bytes a
        // texel takes 18, 3 and 3.
        EXPECT_EQ(GetArray<uint32_t>(pImage, &XImage::m_Strides), c.strides);
        EXPECT_EQ(GetArray<uint32_t>(pImage, &XImage::m_Offsets), c.offsets);
        EXPECT_EQ(pImage->m_Data.GetCount(), c.nData);
        std::string why;
        EXPECT_TRUE(XsCheckImage(pImage, &why)) << why;
        pImage->Release();
    }
}

TEST(XsImages, DxtLevelSizesAgreeWithTheCompressionLibrary)
{
#if QOR_HAVE_SQUISH
    const std::pair<uint32_t, int> aFormats[] = {
        {kImageFormat_DXT1, squish::kDxt1}, {kImageFormat_DXT3, squish::kDxt3}, {kImageFormat_DXT5, squish::kDxt5}};
    for (auto [eFormat, nFlags] : aFormats)
        for (uint32_t w = 1; w <= 37; w += 3)
            for (uint32_t h = 1; h <= 21; h += 4)
            {
                // The widths 1, 4, 7, 10 and so on meet each remainder modulo 4, so both full and
                // partly filled blocks are covered.
                XImage* pImage = XsNew<XImage>();
                pImage->m_eFormat = eFormat;
                pImage->m_uWidth = static_cast<uint16_t>(w);
                pImage->m_uHeight = static_cast<uint16_t>(h);
                pImage->m_uMipLevels = 6;
                ASSERT_EQ(XImage::AllocateMipLevels(pImage), S_OK);
                std::vector<uint32_t> offsets = GetArray<uint32_t>(pImage, &XImage::m_Offsets);
                // The data size is added as the end of the last level, so each level's size is a
                // plain difference of neighbouring offsets, with no special case for the sixth.
                offsets.push_back(pImage->m_Data.GetCount());
                uint32_t lw = w, lh = h;
                for (uint32_t i = 0; i < 6; ++i)
                {
                    EXPECT_EQ(offsets[i + 1] - offsets[i],
                              static_cast<uint32_t>(squish::GetStorageRequirements(int(lw), int(lh), nFlags)))
                        << eFormat << " " << w << "x" << h << " level " << i;
                    // Each side halves, rounding down, and stops at 1, as the image layout does:
                    // 37 goes 18, 9, 4, 2, 1.
                    lw = lw > 1 ? lw / 2 : 1;
                    lh = lh > 1 ? lh / 2 : 1;
                }
                pImage->Release();
            }
#else
    GTEST_SKIP() << "libsquish is not installed";
#endif
}

TEST(XsImages, FormatsWithoutALayoutAreReportedAndChangeNothing)
{
    for (uint32_t eFormat : {kImageFormat_NgcI4, kImageFormat_NgcCI4, kImageFormat_F32RGBA, kImageFormat_D16})
    {
        XImage* pImage = XsNew<XImage>();
        pImage->m_eFormat = eFormat;
        pImage->m_uWidth = pImage->m_uHeight = 8;
        // A recognisable stride is placed first, so the checks below can tell that the failed call
        // neither cleared nor replaced it.
        SetArray(pImage, &XImage::m_Strides, std::vector<uint32_t>{7});
        // Created inside the loop, so the count starts at zero for each format.
        AssertCatcher asserts;
        EXPECT_EQ(XImage::AllocateMipLevels(pImage), E_FAIL) << eFormat;
        EXPECT_EQ(asserts.Count(), 1u);
        EXPECT_EQ(GetArray<uint32_t>(pImage, &XImage::m_Strides), std::vector<uint32_t>{7});
        // No offsets may appear either: a failed layout must not leave the image half filled.
        EXPECT_EQ(pImage->m_Offsets.GetCount(), 0u);
        EXPECT_FALSE(XsCheckImage(pImage));
        pImage->Release();
    }
}

TEST(XsImages, AlphaKindByFormatAndByScanningTexels)
{
    struct Case
    {
        const char* pszName;
        uint32_t eFormat;
        uint16_t uWidth;
        std::vector<uint8_t> texels; // one row
        // Builds a new palette when called, or returns null for none; its reference passes to the
        // image through Attach.
        std::function<XPalette*()> palette;
        uint32_t uKind;
        // Whether an assertion is expected. In such cases the texels cannot be judged and the kind
        // comes back as opaque.
        bool bReported;
    };
    auto none = []() -> XPalette* { return nullptr; };
    // ARGB texels keep alpha in the fourth byte. Alphas of only 255 are opaque, a mix of 0 and 255
    // is tested, and one value between them, such as 128, makes the image blended. Indexed images
    // look alpha up through the palette and count only the entries that texels use, so an unused
    // alpha of 7 changes nothing. In the P4 case 0x01 holds indices 0 and 1, and the second brings
    // in alpha 100.
    const Case aCases[] = {
        {"R5G6B5", kImageFormat_R5G6B5, 1, {0, 0}, none, kImageAlphaOpaque, false},
        {"DXT1", kImageFormat_DXT1, 1, std::vector<uint8_t>(8), none, kImageAlphaOpaque, false},
        {"A8", kImageFormat_A8, 1, {255}, none, kImageAlphaBlended, false},
        {"DXT5", kImageFormat_DXT5, 1, std::vector<uint8_t>(16), none, kImageAlphaBlended, false},
        {"ARGB all opaque", kImageFormat_A8R8G8B8, 2, {1, 2, 3, 255, 4, 5, 6, 255}, none, kImageAlphaOpaque, false},
        {"ARGB cut-out", kImageFormat_A8R8G8B8, 2, {1, 2, 3, 0, 4, 5, 6, 255}, none, kImageAlphaTested, false},
        {"ARGB partial", kImageFormat_A8R8G8B8, 2, {1, 2, 3, 0, 4, 5, 6, 128}, none, kImageAlphaBlended, false},
        {"ARGB shorter than its level", kImageFormat_A8R8G8B8, 2, {1, 2, 3, 0}, none, kImageAlphaOpaque, true},
        {"P8 through the palette", kImageFormat_P8, 3, {0, 1, 0}, [] { return NewPalette(8, {255, 0}); },
         kImageAlphaTested, false},
        {"P8 unused partial entry", kImageFormat_P8, 2, {0, 0}, [] { return NewPalette(8, {255, 7}); },
         kImageAlphaOpaque, false},
        {"P4 second nibble", kImageFormat_P4, 2, {0x01}, [] { return NewPalette(4, {255, 100}); },
         kImageAlphaBlended, false},
        {"P8 without palette", kImageFormat_P8, 1, {0}, none, kImageAlphaOpaque, true},
        {"P8 with a short palette", kImageFormat_P8, 1, {0},
         [] {
             XPalette* p = NewPalette(4, {0});
             // The palette was built with 16 entries, 64 bytes, but now claims 8-bit indices,
             // which call for 256 entries and 1024 bytes.
             p->m_uIndexSize = 8;
             return p;
         },
         kImageAlphaOpaque, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XImage* pImage = XsNew<XImage>();
        pImage->m_eFormat = c.eFormat;
        pImage->m_uWidth = c.uWidth;
        pImage->m_uHeight = 1;
        pImage->m_uFlags = 0x41 | 0x6; // other bits survive, the old kind goes
        SetArray(pImage, &XImage::m_Data, c.texels);
        if (XPalette* pPalette = c.palette())
            Attach(pImage->m_pPalette, pPalette);
        AssertCatcher asserts;
        EXPECT_EQ(XImage::ComputeAlphaClass(pImage), c.uKind);
        // The kind is stored in bits 1 and 2, shifted left by one. Both bits were set beforehand,
        // so a kind merely added on top of the old one would show up here.
        EXPECT_EQ(pImage->m_uFlags, 0x41 | (c.uKind << 1));
        EXPECT_EQ(asserts.Count() > 0, c.bReported);
        pImage->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsImages, SerialNumbersFollowConstruction)
{
    XImage* pA = XsNew<XImage>();
    XImage* pB = XsNew<XImage>();
    // The serial is a 16-bit counter that may wrap: after 65535 the sum is 65536 as an int, and
    // the cast brings it back to 0, the next serial.
    EXPECT_EQ(static_cast<uint16_t>(pA->m_uSerial + 1), pB->m_uSerial);
    EXPECT_EQ(pA->m_uRendererWord, 0u);
    pA->Release();
    pB->Release();
}

// ---------------------------------------------------------------------------
// Lights, skins, string tables

TEST(XsLights, ShadowSizeMarksTheLightChangedAndTheAngleDoesNot)
{
    XOglShadowSpotLight* pLight = XsNew<XOglShadowSpotLight>();
    for (auto [pszField, bMarks] : {std::pair{"ShadowWidth", true}, {"ShadowHeight", true}, {"ShadowAngle", false}})
    {
        // Clears the mark left by the previous field, so each one is judged alone.
        pLight->ClearChanged();
        auto* pFD = static_cast<XSFDescriptor*>(
            XContainerClass::FindFieldByName(pLight->GetContainerClass(), pszField));
        ASSERT_NE(pFD, nullptr);
        const uint16_t uValue = 512;
        // Writes through the field descriptor, the way a generic property editor would, and not
        // through a setter. Marking the light must therefore happen in the descriptor's own path.
        EXPECT_EQ(pFD->SetValue(pLight, &uValue), S_OK);
        EXPECT_EQ(pLight->IsChanged(), bMarks) << pszField;
    }
    EXPECT_EQ(pLight->m_uShadowWidth, 512);
    // The angle is stored although it did not mark the light as changed.
    EXPECT_EQ(pLight->m_uShadowAngle, 512);
    pLight->ClearChanged();
    pLight->SetShadowSize(64, 32);
    EXPECT_TRUE(pLight->IsChanged());
    EXPECT_EQ(pLight->m_nRenderHandle, -1);
    pLight->Release();
}

TEST(XsSkins, VisibleIsReadAsASignedByte)
{
    XSkin* pSkin = XsNew<XSkin>();
    for (auto [uVisible, bVisible] :
         {std::pair{uint8_t{0}, false}, {uint8_t{1}, true}, {uint8_t{127}, true}, {uint8_t{128}, false},
          {uint8_t{255}, false}})
    {
        // Only values above zero as a signed byte are visible: 127 still is, while 128 reads as
        // -128 and 255 as -1.
        pSkin->m_uVisible = uVisible;
        EXPECT_EQ(pSkin->IsVisible(), bVisible) << int(uVisible);
    }
    pSkin->Release();
}

TEST(XsStringTable, SixteenBitTextSurvivesBothArchives)
{
    // U+1F600 takes two 16-bit units, and U+FFFF is not a character that XML 1.0 allows, so the
    // table holds text that the XML archive cannot write as plain characters. The empty string
    // checks that an entry of length 0 keeps its place.
    const std::u16string aTexts[] = {u"plain", u"", u"Gr\u00FC\u00DFe \u65E5\u672C", u"\U0001F600 \uFFFF"};
    XStringTable* pTable = XsNew<XStringTable>();
    EXPECT_EQ(pTable->GetStringCount(), 0u);
    for (const std::u16string& text : aTexts)
        ASSERT_TRUE(pTable->AppendString(text));
    EXPECT_FALSE(pTable->AppendString(std::u16string(0x10000, u'x'))) << "a length is 16-bit";

    // Both copies are made after the refused append, so the string count checked below also shows
    // that the over-long text, 65536 units against a maximum of 65535, left no entry behind.
    XStringTable* pBinary = BinaryCopy(pTable);
    IXSerializable* pXml = nullptr;
    HRESULT hr = E_FAIL;
    ASSERT_EQ(LoadXml(SaveXml(pTable, &hr), &pXml), S_OK);
    for (XStringTable* pCopy : {pBinary, static_cast<XStringTable*>(static_cast<XContainer*>(pXml))})
    {
        ASSERT_NE(pCopy, nullptr);
        ASSERT_EQ(pCopy->GetStringCount(), std::size(aTexts));
        EXPECT_TRUE(XsCheckStringTable(pCopy));
        for (uint32_t i = 0; i < std::size(aTexts); ++i)
        {
            std::u16string text;
            EXPECT_TRUE(pCopy->GetString(i, &text));
            EXPECT_EQ(text, aTexts[i]) << i;
        }
        std::u16string none;
        // The index equal to the count is the first invalid one and must give false.
        EXPECT_FALSE(pCopy->GetString(std::size(aTexts), &none));
        pCopy->Release();
    }
    pTable->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// ---------------------------------------------------------------------------
// Culling trees and bulk arrays

// A tree over nLeaves leaves split in halves, laid out in pre-order as the
// builder lays it, with every visibility bit set.
XTreeCullNode* NewTree(uint32_t nLeaves)
{
    // Builds the tree arrays side by side, one entry per node. nLeaves must be at least 1: with 0,
    // the single node would carry an interior axis but have no children.
    std::vector<uint16_t> next, axes, counts;
    std::vector<uint32_t> shapeIndex;
    std::vector<float> splits;
    std::function<void(uint32_t, uint32_t)> build = [&](uint32_t uFirst, uint32_t n) {
        // The node keeps its index and not a reference, because the recursive calls append to the
        // same vectors and may move their storage.
        size_t k = next.size();
        next.push_back(0);
        axes.push_back(n == 1 ? XTreeCullNode::kAxisLeaf : static_cast<uint16_t>(k % 3));
        splits.push_back(static_cast<float>(uFirst) + 0.5f);
        shapeIndex.push_back(uFirst);
        // Leaves own one shape each and interior nodes none, so each shape belongs to exactly one
        // leaf.
        counts.push_back(static_cast<uint16_t>(n == 1 ? 1 : 0));
        if (n > 1)
        {
            // The first child always follows its parent directly at k + 1. The second starts where
            // the first child's subtree ends, which is that child's skip value.
            build(uFirst, n / 2);
            build(uFirst + n / 2, n - n / 2);
        }
        // Known only after both subtrees are in place: it is the index just past this node's
        // subtree. Five leaves give 9, 4, 3, 4, 9, 6, 9, 8, 9, so the root skips to the end and a
        // leaf skips to its neighbour.
        next[k] = static_cast<uint16_t>(next.size());
    };
    build(0, nLeaves);
    // Splitting down to single leaves gives 2 * nLeaves - 1 nodes, so 5 leaves make 9.
    const uint32_t n = static_cast<uint32_t>(next.size());
    auto* p = XsNew<XTreeCullNode>();
    std::vector<XCoord3f> mins(n, XCoord3f{0, 0, 0}), maxs(n, XCoord3f{1, 1, 1});
    SetArray(p, &XTreeCullNode::m_Min, mins);
    SetArray(p, &XTreeCullNode::m_Max, maxs);
    SetArray(p, &XTreeCullNode::m_ShapeIndex, shapeIndex);
    SetArray(p, &XTreeCullNode::m_ShapeCount, counts);
    SetArray(p, &XTreeCullNode::m_NextOutside, next);
    SetArray(p, &XTreeCullNode::m_Splits, splits);
    SetArray(p, &XTreeCullNode::m_Axes, axes);
    // The visibility matrix has one row per node, each rounded up to whole bytes: 9 nodes need 2
    // bytes a row and 18 in all.
    SetArray(p, &XTreeCullNode::m_PVS, std::vector<uint8_t>(n * XTreeCullNode::PvsRowBytes(n), 0xFF));
    return p;
}

TEST(XsCulling, TreesKeepEveryArrayBitForBit)
{
    XTreeCullNode* pLeaf = NewTree(1);
    // A lone leaf is also the root, so it skips to 1, the end of the array.
    EXPECT_EQ(GetArray<uint16_t>(pLeaf, &XTreeCullNode::m_NextOutside), std::vector<uint16_t>{1});
    EXPECT_EQ(GetArray<uint16_t>(pLeaf, &XTreeCullNode::m_Axes), std::vector<uint16_t>{4});
    EXPECT_EQ(pLeaf->m_PVS.GetCount(), 1u);
    std::string why;
    EXPECT_TRUE(XsCheckTreeCull(pLeaf, 1, &why)) << why;
    pLeaf->Release();

    // 5 leaves: 9 nodes, rows of 2 bytes. A split holding a NaN payload and
    // a visibility matrix with a pattern show that nothing is converted.
    XTreeCullNode* pTree = NewTree(5);
    ASSERT_EQ(pTree->GetNodeCount(), 9u);
    EXPECT_TRUE(XsCheckTreeCull(pTree, 5, &why)) << why;
    float* pSplits = QorMFGetWritableData<float>(pTree, &XTreeCullNode::m_Splits, nullptr, 9);
    const uint32_t uNan = 0x7FA00001;
    // Copies the bits without a floating-point assignment. This pattern is a signalling NaN, which
    // some processors change when it is loaded or stored as a float.
    std::memcpy(&pSplits[3], &uNan, 4);
    uint8_t* pPvs = QorMFGetWritableData<uint8_t>(pTree, &XTreeCullNode::m_PVS, nullptr, 18);
    // The 18 bytes all differ, so a moved, swapped or repeated byte would be noticed.
    for (uint32_t i = 0; i < 18; ++i)
        pPvs[i] = static_cast<uint8_t>(i * 37 + 1);
    XTreeCullNode* pCopy = BinaryCopy(pTree);
    ASSERT_NE(pCopy, nullptr);
    // Pairs each array with the byte size of one element, which the raw comparison below needs.
    // The bounds take 12 bytes, three floats per node.
    const std::pair<QorMFMember XTreeCullNode::*, size_t> aFields[] = {
        {&XTreeCullNode::m_Min, 12},       {&XTreeCullNode::m_Max, 12},    {&XTreeCullNode::m_ShapeIndex, 4},
        {&XTreeCullNode::m_ShapeCount, 2}, {&XTreeCullNode::m_NextOutside, 2}, {&XTreeCullNode::m_Splits, 4},
        {&XTreeCullNode::m_Axes, 2},       {&XTreeCullNode::m_PVS, 1}};
    for (auto [pField, nSize] : aFields)
    {
        const QorArray* a = (pTree->*pField).Get();
        const QorArray* b = (pCopy->*pField).Get();
        ASSERT_EQ(a->GetElementCount(), b->GetElementCount());
        // Compares bytes, not values, since a NaN is not equal to itself and the planted one would
        // fail a float comparison.
        EXPECT_EQ(std::memcmp(a->GetElements(), b->GetElements(), a->GetElementCount() * nSize), 0);
    }
    // Passes with the NaN and the patterned matrix in place: the check looks at the tree's
    // structure, not at split values or visibility bits.
    EXPECT_TRUE(XsCheckTreeCull(pCopy, 5));
    pCopy->Release();
    pTree->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// An independent reader of the written archive: Python finds the object's
// tag, skips its three flag bytes, reads the count and unpacks the raw
// little-endian elements with struct.
TEST(XsPayload, AnotherReaderFindsTheBulkArrayInTheArchive)
{
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    std::vector<XCoord3f> coords;
    // 300 is above 127, so the count needs two bytes in the 7-bit encoding: 0xAC for the low bits
    // with the continuation mark, then 0x02. The five indices below cover the one-byte form.
    for (int i = 0; i < 300; ++i)
        coords.push_back({i * 0.5f, -i * 1.25f, 1e30f / (i + 1)});
    SetArray(pCoords, &XCoord3fSet::m_Elements, coords);
    // 65535 would come back as -1 if the elements were read as signed.
    XIndexSet* pIndices = NewIndices({0, 65535, 7, 300, 1});
    TempDir dir;
    // One run over both archives (arguments: path, struct code, numbers per
    // element); each value on its own line, the archives one after the other.
    std::string script = dir.Write("bulk.py",
                                   "import struct, sys\n"
                                   "args = sys.argv[1:]\n"
                                   "for path, code, per in zip(args[0::3], args[1::3], args[2::3]):\n"
                                   "    data = open(path, 'rb').read()\n"
                                   "    p = data.index(b'CTNR') + 4 + 3\n"
                                   "    n = shift = 0\n"
                                   "    while True:\n"
                                   "        b = data[p]; p += 1\n"
                                   "        n |= (b & 0x7F) << shift; shift += 7\n"
                                   "        if not b & 0x80: break\n"
                                   "    for v in struct.unpack_from('<%d%s' % (n * int(per), code), data, p):\n"
                                   "        print(repr(v))\n");
    std::string args;
    for (auto [pObject, pszName, pszCode, nPerElement] :
         {std::tuple{static_cast<XContainer*>(pCoords), "coords.qor", "f", 3},
          {static_cast<XContainer*>(pIndices), "indices.qor", "H", 1}})
    {
        HRESULT hr = E_FAIL;
        std::vector<uint8_t> bytes = SaveGraph(pObject, &hr);
        ASSERT_EQ(hr, S_OK);
        // Adds three arguments per archive, in the order in which the script steps through them by
        // threes.
        args += " " + dir.Write(pszName, std::string(bytes.begin(), bytes.end())) + " " + pszCode + " " +
                std::to_string(nPerElement);
    }
    std::string out = dir.File("values.txt");
    // Needs python3 on the search path. A script that raises an error ends with a nonzero status
    // and stops the test here.
    ASSERT_EQ(std::system(("python3 " + script + args + " > " + out).c_str()), 0);
    std::istringstream in(dir.Read("values.txt"));
    std::vector<double> values;
    // Python widens each float to a double and prints enough digits to restore it, so casting back
    // to float gives the original value and the comparisons below can be exact.
    for (std::string line; std::getline(in, line);)
        values.push_back(std::strtod(line.c_str(), nullptr));
    // 300 points of three numbers and 5 indices make 905 lines. Stopping here keeps the indexing
    // below inside the vector.
    ASSERT_EQ(values.size(), coords.size() * 3 + 5);
    for (size_t i = 0; i < coords.size(); ++i)
    {
        EXPECT_EQ(static_cast<float>(values[3 * i]), coords[i].x);
        EXPECT_EQ(static_cast<float>(values[3 * i + 1]), coords[i].y);
        EXPECT_EQ(static_cast<float>(values[3 * i + 2]), coords[i].z);
    }
    EXPECT_EQ(std::vector<double>(values.end() - 5, values.end()), (std::vector<double>{0, 65535, 7, 300, 1}));
    pCoords->Release();
    pIndices->Release();
}

// ---------------------------------------------------------------------------
// Corrupted payloads: stored and read back as given, then found by the
// checks before anything walks them.

struct CorruptCase
{
    const char* pszName;
    std::function<XContainer*()> make;
    // Brings checks for different classes to one signature. Each wrapper casts without a test, so
    // a case must pair its object with the check for that class.
    std::function<bool(XContainer*, std::string*)> check;
    const char* pszFault; // what the report says; null: the object is sound
};

bool CheckGeometry(XContainer* p, std::string* pWhy)
{
    return XsCheckGeometry(static_cast<XGeometry*>(p), pWhy);
}
bool CheckImage(XContainer* p, std::string* pWhy)
{
    return XsCheckImage(static_cast<XImage*>(p), pWhy);
}
bool CheckTree(XContainer* p, std::string* pWhy)
{
    // The 5 is the number of shapes the tree may refer to, so trees for this check come from
    // NewTree(5).
    return XsCheckTreeCull(static_cast<XTreeCullNode*>(p), 5, pWhy);
}

XIndexedTriangleSet* NewIndexedPair(const std::vector<uint16_t>& indices, uint32_t nVertices)
{
    auto* p = XsNew<XIndexedTriangleSet>();
    // Fixed at two triangles whatever indices are passed, so a list of five is one short of the
    // six needed.
    p->m_uPrimitiveCount = 2;
    Attach(p->m_pCoordSet, NewCoords(nVertices));
    Attach(p->m_pIndexSet, NewIndices(indices));
    return p;
}

XImage* NewImage(uint32_t eFormat, uint16_t w, uint16_t h, uint16_t uLevels)
{
    auto* p = XsNew<XImage>();
    p->m_eFormat = eFormat;
    p->m_uWidth = w;
    p->m_uHeight = h;
    p->m_uMipLevels = uLevels;
    // Runs last because the layout is derived from the fields above. The faulty images are made by
    // changing one field or array after this point, which leaves the rest consistent.
    XImage::AllocateMipLevels(p);
    return p;
}

XInterleavedGeoSet* NewInterleaved(uint32_t nVertices, uint8_t uStride, uint32_t nBytes, uint8_t uCoordOffset)
{
    auto* p = XsNew<XInterleavedGeoSet>();
    p->m_uNumVertices = nVertices;
    p->m_uStride = uStride;
    p->m_eCoordFormat = 1; // 3 floats
    // The component must end within the stride: an offset of 16 plus 12 bytes for three floats
    // reaches 28, past the 24 bytes of a vertex.
    p->m_uCoordOffset = uCoordOffset;
    // The byte count is independent of the vertex count and stride, so a buffer can be made short:
    // 10 vertices of 24 bytes need 240, and 239 must be refused.
    SetArray(p, &XInterleavedGeoSet::m_VertexData, std::vector<uint8_t>(nBytes));
    return p;
}

const CorruptCase c_aCorruptCases[] = {
    {"sound indexed triangles", [] { return NewIndexedPair({0, 1, 2, 2, 1, 3}, 4); }, CheckGeometry, nullptr},
    {"index past the vertices", [] { return NewIndexedPair({0, 1, 2, 2, 1, 7}, 4); }, CheckGeometry,
     "index 5 is 7, past the 4 vertices"},
    {"too few indices", [] { return NewIndexedPair({0, 1, 2, 2, 1}, 4); }, CheckGeometry,
     "primitives use 6 indices, the set has 5"},
    {"an 8-bit set for a 16-bit consumer", [] {
         auto* p = XsNew<XSlGeoSet>();
         p->m_uPrimitiveCount = 1;
         auto* pIndices = XsNew<XIndexSet8>();
         // The three indices are enough for the one triangle; the set is refused for its 8-bit
         // type alone.
         SetArray(pIndices, &XIndexSet8::m_Index, std::vector<uint8_t>{0, 1, 2});
         Attach(p->m_pIndexSet, pIndices);
         return p;
     }, CheckGeometry, "not a 16-bit index set"},
    {"strip lengths against the primitive count", [] {
         auto* p = XsNew<XTriangleStripSet>();
         p->m_uPrimitiveCount = 2;
         SetArray(p, &XTriangleStripSet::m_StripLength, std::vector<uint16_t>{3});
         Attach(p->m_pCoordSet, NewCoords(3));
         return p;
     }, CheckGeometry, "1 lengths for 2 primitives"},
    {"sets of different lengths", [] {
         auto* p = XsNew<XTriangleSet>();
         p->m_uPrimitiveCount = 1;
         Attach(p->m_pCoordSet, NewCoords(3));
         auto* pNormals = XsNew<XNormal3fSet>();
         // The two normals stand against three positions, and vertex sets of one geometry must
         // agree in length.
         SetArray(pNormals, &XNormal3fSet::m_Elements, std::vector<XNormal3f>(2));
         Attach(p->m_pNormalSet, pNormals);
         return p;
     }, CheckGeometry, "XNormal3fSet has 2 vertices, another set 3"},
    {"weights that are not whole vertices", [] {
         auto* p = XsNew<XTriangleSet>();
         p->m_uPrimitiveCount = 1;
         Attach(p->m_pCoordSet, NewCoords(3));
         auto* pWeights = XsNew<XPaletteWeightSet>();
         pWeights->m_uWeightCount = 2;
         // With two weights per vertex, five would be two and a half vertices.
         SetArray(pWeights, &XWeightSet::m_Weight, std::vector<float>(5));
         Attach(p->m_pWeightSet, pWeights);
         return p;
     }, CheckGeometry, "5 weights are not whole vertices of 2"},
    {"palette indices against weights", [] {
         auto* p = XsNew<XPaletteWeightSet>();
         p->m_uWeightCount = 2;
         SetArray(p, &XWeightSet::m_Weight, std::vector<float>(6));
         // One palette index goes with each weight, so six weights need six indices.
         SetArray(p, &XPaletteWeightSet::m_Indices, std::vector<uint8_t>(5));
         return p;
     }, [](XContainer* p, std::string* pWhy) { return XsCheckWeights(static_cast<XWeightSet*>(p), pWhy); },
     "\"Indices\" has 5 entries, not 6"},
    {"interleaved buffer one byte short", [] { return NewInterleaved(10, 24, 239, 0); }, CheckGeometry,
     "239 bytes of vertex data for 10 vertices of 24 bytes"},
    {"interleaved component past the stride", [] { return NewInterleaved(10, 24, 240, 16); }, CheckGeometry,
     "coordinate at 16 (12 bytes) outside the stride 24"},
    {"particles with 7 rotations for 8", [] {
         auto* p = XsNew<XParticleSet>();
         SetArray(p, &XParticleSet::m_PositionSize, std::vector<XCoord4f>(8));
         SetArray(p, &XParticleSet::m_Rotation, std::vector<float>(7));
         return p;
     }, CheckGeometry, "\"Rotation\" has 7 entries, not 8"},
    {"particles without rotations", [] {
         auto* p = XsNew<XParticleSet>();
         // Rotations may be left out entirely; they must match the particle count only when there
         // are some, as the case before this one shows.
         SetArray(p, &XParticleSet::m_PositionSize, std::vector<XCoord4f>(8));
         return p;
     }, CheckGeometry, nullptr},
    {"screen text without sizes", [] {
         auto* p = XsNew<XScreenText>();
         XString* pText = QorMFGetWritableData<XString>(p, &XScreenText::m_Text, nullptr, 1);
         pText[0] = "score";
         SetArray(p, &XScreenText::m_Position, std::vector<XCoord2f>(1));
         // The font sizes are left empty. Unlike particle rotations they are required, one for
         // each text.
         SetArray(p, &XScreenText::m_Color, std::vector<XColor4f>(1));
         return p;
     }, CheckGeometry, "\"FontSize\" has 0 entries, not 1"},
    {"sound image", [] { return NewImage(kImageFormat_A8R8G8B8, 64, 32, 3); }, CheckImage, nullptr},
    {"image data short", [] {
         XImage* p = NewImage(kImageFormat_A8R8G8B8, 64, 32, 3);
         // The full layout takes 10752 bytes, so dropping one leaves the last level, which starts
         // at 10240, a byte short.
         SetArray(p, &XImage::m_Data, std::vector<uint8_t>(10751));
         return p;
     }, CheckImage, "level 2 ends at byte 10752 of 10751"},
    {"image stride below a row", [] {
         XImage* p = NewImage(kImageFormat_R8G8B8, 4, 4, 1);
         // Four texels of three bytes need 12 bytes a row.
         SetArray(p, &XImage::m_Strides, std::vector<uint32_t>{11});
         return p;
     }, CheckImage, "level 0 stride 11 is below 12"},
    {"image levels against strides", [] {
         XImage* p = NewImage(kImageFormat_DXT1, 8, 8, 2);
         // Raised after the layout was made for two levels, so the strides and offsets no longer
         // match the count.
         p->m_uMipLevels = 3;
         return p;
     }, CheckImage, "2 strides and 2 offsets for 3 levels"},
    {"indexed image without palette", [] { return NewImage(kImageFormat_P8, 4, 4, 1); }, CheckImage,
     "indexed image without a palette"},
    {"sound tree", [] { return NewTree(5); }, CheckTree, nullptr},
    {"visibility matrix one byte short", [] {
         XTreeCullNode* p = NewTree(5);
         SetArray(p, &XTreeCullNode::m_PVS, std::vector<uint8_t>(17, 0xFF));
         return p;
     }, CheckTree, "\"PVS\" has 17 bytes, not 18"},
    {"tree root not skipping to the end", [] {
         XTreeCullNode* p = NewTree(5);
         // The root's skip value must equal the node count, since its subtree is the whole array.
         QorMFGetWritableData<uint16_t>(p, &XTreeCullNode::m_NextOutside, nullptr, 9)[0] = 8;
         return p;
     }, CheckTree, "node 0 skips to 8, not 9"},
    {"max child outside its parent", [] {
         XTreeCullNode* p = NewTree(5);
         // Node 1 is the root's first child, and its skip value is where the root's second child
         // is looked up. The report therefore names node 0 although entry 1 was changed.
         QorMFGetWritableData<uint16_t>(p, &XTreeCullNode::m_NextOutside, nullptr, 9)[1] = 40000;
         return p;
     }, CheckTree, "interior node 0 has its max child at 40000"},
    {"leaf with an axis of 7", [] {
         XTreeCullNode* p = NewTree(5);
         // Node 8 is the last leaf. Interior nodes use axes 0 to 2 and leaves use 4, so 7 is
         // neither.
         QorMFGetWritableData<uint16_t>(p, &XTreeCullNode::m_Axes, nullptr, 9)[8] = 7;
         return p;
     }, CheckTree, "node 8 has axis 7"},
    {"tree arrays of different lengths", [] {
         XTreeCullNode* p = NewTree(5);
         SetArray(p, &XTreeCullNode::m_Splits, std::vector<float>(8));
         return p;
     }, CheckTree, "\"Splits\" has 8 entries, not 9"},
    {"tree shapes past the group's children", [] {
         XTreeCullNode* p = NewTree(5);
         // The last leaf owns one shape, so starting at 5 it covers 5 up to 6, while valid shapes
         // end at 4.
         QorMFGetWritableData<uint32_t>(p, &XTreeCullNode::m_ShapeIndex, nullptr, 9)[8] = 5;
         return p;
     }, CheckTree, "owns shapes 5 to 6 of 5"},
    {"visibility item past the shapes", [] {
         auto* p = XsNew<XVisibilityData>();
         auto* pItem = XsNew<XVisibilityDataItem>();
         pItem->m_uShapeIndex = 1;
         pItem->m_uShapeCount = 1;
         // The list takes its own reference, so the creating one is dropped just after. The group
         // has no shapes at all, which puts even a single owned shape out of range.
         QorMFAppendRef(p, &XVisibilityData::m_Data, pItem);
         pItem->Release();
         return p;
     }, [](XContainer* p, std::string* pWhy) { return XsCheckVisibilityData(static_cast<XVisibilityData*>(p), pWhy); },
     "item 0 owns shapes 1 to 2 of 0"},
    {"string past the characters", [] {
         auto* p = XsNew<XStringTable>();
         p->AppendString(u"abc");
         // Only the length entry changes: the table still stores three characters, while string 0
         // now claims four.
         QorMFGetWritableData<uint16_t>(p, &XStringTable::m_StringLength, nullptr, 1)[0] = 4;
         return p;
     }, [](XContainer* p, std::string* pWhy) { return XsCheckStringTable(static_cast<XStringTable*>(p), pWhy); },
     "string 0 at 0 (4 units) past the 3 characters"},
    {"skeleton arrays", [] {
         auto* p = XsNew<XSkeleton>();
         SetArray(p, &XSkeleton::m_JointTransforms, std::vector<XMatrix4f>(2));
         // Transforms and parents agree on two joints, which leaves the missing names as the first
         // mismatch.
         SetArray(p, &XSkeleton::m_ParentTransforms, std::vector<uint8_t>(2));
         return p;
     }, [](XContainer* p, std::string* pWhy) { return XsCheckSkeleton(static_cast<XSkeleton*>(p), pWhy); },
     "\"JointNames\" has 0 entries, not 2"},
};

TEST(XsPayload, CorruptedPayloadsLoadAsGivenAndTheChecksReportThem)
{
    for (const CorruptCase& c : c_aCorruptCases)
    {
        SCOPED_TRACE(c.pszName);
        XContainer* pObject = c.make();
        ASSERT_NE(pObject, nullptr);
        HRESULT hr = E_FAIL;
        std::vector<uint8_t> bytes = SaveGraph(pObject, &hr);
        ASSERT_EQ(hr, S_OK);
        IXSerializable* pLoaded = nullptr;
        ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK) << "kept as given";
        XContainer* pCopy = static_cast<XContainer*>(pLoaded);
        // The original and its loaded copy must give the same verdict, which shows that the
        // archive neither repaired the fault nor added one.
        for (XContainer* p : {pObject, pCopy})
        {
            std::string why;
            EXPECT_EQ(c.check(p, &why), c.pszFault == nullptr) << why;
            if (c.pszFault)
            {
                // Looks for the wording as a part of the report, which may say more around it.
                EXPECT_NE(why.find(c.pszFault), std::string::npos) << why;
            }
        }
        ReleaseGraph(pLoaded);
        pObject->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
    std::string why;
    // A null object is reported as unsound and must not be dereferenced.
    EXPECT_FALSE(XsCheckGeometry(nullptr, &why));
    EXPECT_FALSE(XsCheckImage(nullptr, &why));
    EXPECT_FALSE(XsCheckTreeCull(nullptr, 0, &why));
}
} // namespace
