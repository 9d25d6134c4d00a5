// The to-paletted-skinning action: the kept weights and their bones, with
// and without padding; which sets are converted; the refusals of weight
// sets that do not fit; and the packed console skinned sets.
#include <gtest/gtest.h>

#include <cstring>

#include "ConversionTestSupport.h"
#include "aux/XToPalettedSkinningAction.h"
#include "support/AssertCatcher.h"
#include "xmath/XCoord.h"
#include "xs/XS_Skinning.h"

namespace SkinningTest
{
// Each call makes a fresh action, so the maximum, padding and pack settings of one case cannot
// carry over into the next.
QorPtr<XToPalettedSkinningAction> NewSkinningAction()
{
    QorPtr<XToPalettedSkinningAction> p;
    p.Attach(ConvNew<XToPalettedSkinningAction>());
    return p;
}

// The weights are one flat list, nPerVertex for each vertex, and a weight's place within its
// vertex is its bone number. The size is not checked here, which lets the refusal test build sets
// that do not fit.
XWeightSet* Weights(uint16_t nPerVertex, const std::vector<float>& weights)
{
    XWeightSet* p = ConvNew<XWeightSet>();
    p->m_uWeightCount = nPerVertex;
    ConvSetArray(p, &XWeightSet::m_Weight, weights);
    return p;
}

// A triangle set holding the weight set (the set's reference is dropped).
XTriangleSet* Triangles(XWeightSet* pWeights)
{
    XTriangleSet* p = ConvNew<XTriangleSet>();
    // Set has to come before Release, so that the geometry holds the weight set when the caller's
    // reference goes. From then on a caller's raw pointer to the weights relies on the geometry.
    p->m_pWeightSet.Set(pWeights);
    pWeights->Release();
    return p;
}

// Null means that the geometry's weight set was not converted. The pointer is borrowed from the
// geometry, so it must be used before pGeo is released.
XPaletteWeightSet* Converted(XGeoSet* pGeo)
{
    return QorDynamicCast<XPaletteWeightSet>(pGeo->m_pWeightSet.Get());
}

// The fourth packed position component, built bit by bit from its parts.
uint32_t PackedBits(uint16_t s0, uint16_t s1)
{
    // The second slot goes in as a float value and the first as a plain integer in the low half.
    // Slots 1 and 3 give 4 * 3 + 29 = 41.0f, or 0x42240000, and 4 * 1 + 29 = 33, or 0x21, together
    // 0x42240021.
    const float f = 4.0f * s1 + 29.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // A whole number below 256 leaves the low 16 bits of its float zero, so putting the first slot
    // there loses nothing of the second.
    return (bits & 0xFFFF0000u) | static_cast<uint16_t>(4 * s0 + 29);
}
} // namespace SkinningTest

using namespace SkinningTest;

TEST(ToPalettedSkinning, KeepsTheLargestWeightsScaledToOneWithTheirBones)
{
    // keptWeights and bones run in parallel, nKept entries for each vertex, with the largest
    // weight first.
    struct Case
    {
        uint32_t nMax;
        bool bPad;
        uint16_t nPerVertex;
        std::vector<float> weights;
        uint16_t nKept;
        std::vector<float> keptWeights;
        std::vector<uint8_t> bones;
    };
    // In the five-weight row 0.4, 0.2 and 0.2 are kept; their sum is 0.8, and dividing by it gives
    // 0.5, 0.25 and 0.25. Equal weights stay in bone order, hence bones 3 and 4 there, and 0 and 1
    // for the 0.5 pair of the first row.
    const Case cases[] = {
        // Two weights a vertex, the default maximum 4: both kept, sorted.
        {4, false, 2, {0.25f, 0.75f, 0.5f, 0.5f}, 2, {0.75f, 0.25f, 0.5f, 0.5f}, {1, 0, 0, 1}},
        // Padded to 4: the extra entries weigh 0 and name bone 0.
        {4, true, 2, {0.25f, 0.75f}, 4, {0.75f, 0.25f, 0.0f, 0.0f}, {1, 0, 0, 0}},
        // Three of five kept, rescaled to sum to 1.
        {3, false, 5, {0.1f, 0.4f, 0.0f, 0.2f, 0.2f}, 3, {0.5f, 0.25f, 0.25f}, {1, 3, 4}},
        // A vertex without weight keeps zeros rather than dividing by zero.
        {2, false, 3, {0.0f, 0.0f, 0.0f}, 2, {0.0f, 0.0f}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        XTriangleSet* pGeo = Triangles(Weights(c.nPerVertex, c.weights));
        QorPtr<XToPalettedSkinningAction> pAction = NewSkinningAction();
        pAction->SetMaxWeights(c.nMax);
        pAction->SetPadWeights(c.bPad);
        EXPECT_EQ(pAction->Apply(pGeo), S_OK);
        // Apply returns S_OK even when it refuses a weight set, so the converted set itself has to
        // be looked for.
        XPaletteWeightSet* pNew = Converted(pGeo);
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(pNew->m_uWeightCount, c.nKept);
        const std::vector<float> got = ConvGetArray<float>(pNew, &XWeightSet::m_Weight);
        // This must stop the test on a mismatch, because the loop below uses indices of got to
        // read keptWeights.
        ASSERT_EQ(got.size(), c.keptWeights.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.keptWeights[i]) << i;
        EXPECT_EQ(ConvGetArray<uint8_t>(pNew, &XPaletteWeightSet::m_Indices), c.bones);
        pGeo->Release();
    }
}

TEST(ToPalettedSkinning, WhichWeightSetsAreConverted)
{
    // A palette weight set is not converted again.
    XPaletteWeightSet* pPalette = ConvNew<XPaletteWeightSet>();
    pPalette->m_uWeightCount = 1;
    ConvSetArray<float>(pPalette, &XWeightSet::m_Weight, {1.0f});
    XTriangleSet* pGeo = Triangles(pPalette);
    NewSkinningAction()->Apply(pGeo);
    // The same pointer shows that the set was left in place, not replaced by an equal copy.
    EXPECT_EQ(pGeo->m_pWeightSet.Get(), pPalette);
    pGeo->Release();

    // In a shader-language set the first exact weight set is replaced; a
    // set without one is unchanged.
    XSlGeoSet* pSl = ConvNew<XSlGeoSet>();
    XCoord3fSet* pCoords = ConvNew<XCoord3fSet>();
    XWeightSet* pWeights = Weights(2, {1.0f, 0.0f});
    QorMFAppendRef(pSl, &XSlGeoSet::m_VertexData, pCoords);
    // This first run finds only coordinates, so the array must keep its single element; the
    // weights are appended afterwards for the second run.
    NewSkinningAction()->Apply(pSl);
    EXPECT_EQ(pSl->m_VertexData.GetCount(), 1u);
    EXPECT_EQ(pSl->m_VertexData.Elements<IXSerializable*>()[0], static_cast<IXSerializable*>(pCoords));
    QorMFAppendRef(pSl, &XSlGeoSet::m_VertexData, pWeights);
    NewSkinningAction()->Apply(pSl);
    ASSERT_EQ(pSl->m_VertexData.GetCount(), 2u);
    // The new set takes over slot 1, so the count stays 2 and the order of the vertex data is
    // kept. The test's own reference to pWeights keeps the old set valid until the Release below.
    XContainer* pSecond = static_cast<XContainer*>(pSl->m_VertexData.Elements<IXSerializable*>()[1]);
    EXPECT_EQ(pSecond->GetClass(), &XPaletteWeightSet::c_class);
    pCoords->Release();
    pWeights->Release();
    pSl->Release();
}

// A refusal does not show in the result, which is still S_OK. It shows in the reported condition
// and in the geometry keeping its original weight set.
TEST(ToPalettedSkinning, WeightSetsThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* pszWhat;
        uint16_t nPerVertex;
        size_t nWeights;
        const char* pszReport;
    };
    // Bone numbers are stored as bytes, so 256 bones is the most a vertex can have. Seven weights
    // at three a vertex make two vertices with one weight left over.
    const Case cases[] = {{"257 bones", 257, 257, "uWeightCount <= 256"},
                          {"a partial vertex", 3, 7, "the weights are whole vertices"},
                          {"no weights a vertex", 0, 4, "the weights are whole vertices"}};
    for (const Case& c : cases)
    {
        XWeightSet* pWeights = Weights(c.nPerVertex, std::vector<float>(c.nWeights, 0.5f));
        XTriangleSet* pGeo = Triangles(pWeights);
        // The catcher is made before Apply, and anew for each case, so that a report from an
        // earlier row cannot satisfy this one.
        AssertCatcher catcher;
        EXPECT_EQ(NewSkinningAction()->Apply(pGeo), S_OK) << c.pszWhat;
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
        EXPECT_EQ(pGeo->m_pWeightSet.Get(), pWeights) << c.pszWhat;
        pGeo->Release();
    }
    // 256 bones still fit a byte.
    std::vector<float> weights(256, 0.0f);
    // The only nonzero weight sorts to the front, so the first stored index must be 255, the
    // largest value a byte holds.
    weights[255] = 1.0f;
    XTriangleSet* pGeo = Triangles(Weights(256, weights));
    NewSkinningAction()->Apply(pGeo);
    ASSERT_NE(Converted(pGeo), nullptr);
    EXPECT_EQ(ConvGetArray<uint8_t>(Converted(pGeo), &XPaletteWeightSet::m_Indices)[0], 255);
    pGeo->Release();
}

TEST(ToPalettedSkinning, PackModeBuildsConsoleSkinnedSets)
{
    // The two passes differ in more than topology: the strip carries short texture coordinates and
    // the triangle list float ones, so both input kinds are covered.
    for (bool bStrip : {false, true})
    {
        XSkinShape* pShape = ConvNew<XSkinShape>();
        XGeoSet* pGeo = bStrip ? static_cast<XGeoSet*>(ConvNew<XTriangleStripSet>())
                               : static_cast<XGeoSet*>(ConvNew<XTriangleSet>());
        if (bStrip)
            ConvSetArray<uint16_t>(static_cast<XTriangleStripSet*>(pGeo), &XTriangleStripSet::m_StripLength, {3});
        // Either form is one triangle on three vertices, as the single strip has length 3.
        pGeo->m_uPrimitiveCount = 1;
        XCoord3fSet* pCoords = ConvNew<XCoord3fSet>();
        ConvSetArray<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        XNormal3fSet* pNormals = ConvNew<XNormal3fSet>();
        pGeo->m_pCoordSet.Set(pCoords);
        pGeo->m_pNormalSet.Set(pNormals);
        if (bStrip)
        {
            XTexCoord2sSet* pTex = ConvNew<XTexCoord2sSet>();
            ConvSetArray<XCoord2s>(pTex, &XTexCoord2sSet::m_Elements, {{10, 20}, {30, 40}, {50, 60}});
            pGeo->m_pTexCoordSet.Set(pTex);
            pTex->Release();
        }
        else
        {
            XTexCoord2fSet* pTex = ConvNew<XTexCoord2fSet>();
            ConvSetArray<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, {{0.5f, 0.25f}, {1.0f, 0.0f}, {0.1f, 0.9f}});
            pGeo->m_pTexCoordSet.Set(pTex);
            pTex->Release();
        }
        // Two weights kept of 8 bones: bones 3 and 1, 1 and 7 (equal weights
        // in bone order), 3 and 0 (a zero weight): palette 0, 1, 3, 7.
        std::vector<float> weights(24, 0.0f);
        // The index is 8 * vertex + bone, so weights[8 + 7] is bone 7 of vertex 1.
        weights[0 + 3] = 0.75f, weights[0 + 1] = 0.25f;
        weights[8 + 7] = 0.5f, weights[8 + 1] = 0.5f;
        weights[16 + 3] = 1.0f;
        XWeightSet* pWeights = Weights(8, weights);
        pGeo->m_pWeightSet.Set(pWeights);
        // The action is applied to the shape because pack mode replaces the whole geometry, not
        // just its weight set. The result must be read back from the shape, since pGeo still
        // points to the old geometry.
        pShape->m_pGeometry.Set(pGeo);

        QorPtr<XToPalettedSkinningAction> pAction = NewSkinningAction();
        pAction->SetPack(1);
        pAction->SetMaxWeights(2);
        EXPECT_EQ(pAction->Apply(pShape), S_OK);
        XGeoSet* pNew = QorDynamicCast<XGeoSet>(pShape->m_pGeometry.Get());
        ASSERT_NE(pNew, nullptr);
        ASSERT_EQ(pNew->GetClass(), bStrip ? &XPS2SkinnedTriStripSet::c_class : &XPS2SkinnedTriSet::c_class);
        EXPECT_EQ(pNew->m_pNormalSet.Get(), pNormals);
        EXPECT_EQ(pNew->m_uPrimitiveCount, 1u);
        const std::vector<uint16_t> palette =
            bStrip ? ConvGetArray<uint16_t>(static_cast<XPS2SkinnedTriStripSet*>(pNew), &XPS2SkinnedTriStripSet::m_BoneIndices)
                   : ConvGetArray<uint16_t>(static_cast<XPS2SkinnedTriSet*>(pNew), &XPS2SkinnedTriSet::m_BoneIndices);
        // The palette lists each kept bone once, in ascending order. Bone 0 is in it only because
        // the last vertex keeps it as a second bone of weight 0.
        EXPECT_EQ(palette, (std::vector<uint16_t>{0, 1, 3, 7}));
        if (bStrip)
        {
            EXPECT_EQ(ConvGetArray<uint16_t>(static_cast<XPS2SkinnedTriStripSet*>(pNew),
                                             &XPS2SkinnedTriStripSet::m_StripLength),
                      std::vector<uint16_t>{3});
        }

        const std::vector<XCoord4f> pos =
            ConvGetArray<XCoord4f>(static_cast<XCoord4fSet*>(pNew->m_pCoordSet.Get()), &XCoord4fSet::m_Elements);
        const std::vector<XCoord4s> tex = ConvGetArray<XCoord4s>(static_cast<XTexCoord4sSet*>(pNew->m_pTexCoordSet.Get()),
                                                                 &XTexCoord4sSet::m_Elements);
        ASSERT_EQ(pos.size(), 3u);
        ASSERT_EQ(tex.size(), 3u);
        // The palette slots of each vertex's first and second kept bones.
        const uint16_t slots[3][2] = {{2, 1}, {1, 3}, {2, 0}};
        // Weights are stored in units of 1/4096, so 0.75 becomes 3072 and each vertex's pair adds
        // up to 4096.
        const int16_t fixedWeights[3][2] = {{3072, 1024}, {2048, 2048}, {4096, 0}};
        // Float coordinates are scaled by 4096 and truncated: 0.1 gives 409.6 and is stored as
        // 409. Short ones, in the second row, pass through unchanged.
        const int16_t uv[2][3][2] = {{{2048, 1024}, {4096, 0}, {409, 3686}}, {{10, 20}, {30, 40}, {50, 60}}};
        for (int v = 0; v < 3; ++v)
        {
            EXPECT_EQ(pos[v].x, 3.0f * v + 1);
            EXPECT_EQ(pos[v].z, 3.0f * v + 3);
            uint32_t bits;
            // The fourth component carries packed bits rather than a usable number, so it is
            // compared as an integer.
            std::memcpy(&bits, &pos[v].w, 4);
            EXPECT_EQ(bits, PackedBits(slots[v][0], slots[v][1])) << v;
            EXPECT_EQ(tex[v].x, uv[bStrip][v][0]) << v;
            EXPECT_EQ(tex[v].y, uv[bStrip][v][1]) << v;
            // The first kept weight is in w and the second in z, the reverse of the slot order in
            // the position.
            EXPECT_EQ(tex[v].w, fixedWeights[v][0]) << v;
            EXPECT_EQ(tex[v].z, fixedWeights[v][1]) << v;
        }
        // The test drops its own references here; pNew belongs to the shape and must not be used
        // afterwards.
        for (XContainer* p : std::initializer_list<XContainer*>{pWeights, pNormals, pCoords, pGeo, pShape})
            p->Release();
    }
}

TEST(ToPalettedSkinning, PackModeRefusesWhatItCannotPack)
{
    // Short positions are not packed (the weights still are); a weight set
    // of another vertex count than the geometry's leaves the weights
    // unpacked; with one weight kept there is no second to pack.
    struct Case
    {
        const char* pszWhat;
        bool bShortCoords;
        size_t nVertices;
        uint32_t nMaxWeights;
        const char* pszReport;
        uint32_t nPalette;
    };
    // The first row still fills the palette with bones 0 and 1, hence 2; the other two leave it
    // empty. In the second row eight weights at two a vertex make four vertices, while one
    // triangle has three.
    const Case cases[] = {{"short positions", true, 3, 4, "0", 2},
                          {"four vertices for three", false, 4, 4, "pack mode keeps two weights", 0},
                          {"one weight kept", false, 3, 1, "pack mode keeps two weights", 0}};
    for (const Case& c : cases)
    {
        XSkinShape* pShape = ConvNew<XSkinShape>();
        XTriangleSet* pGeo = Triangles(Weights(2, std::vector<float>(2 * c.nVertices, 0.5f)));
        pGeo->m_uPrimitiveCount = 1;
        if (c.bShortCoords)
        {
            XCoord3sSet* pCoords = ConvNew<XCoord3sSet>();
            ConvSetArray<XCoord3s>(pCoords, &XCoord3sSet::m_Elements, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
            pGeo->m_pCoordSet.Set(pCoords);
            pCoords->Release();
        }
        pShape->m_pGeometry.Set(pGeo);
        QorPtr<XToPalettedSkinningAction> pAction = NewSkinningAction();
        pAction->SetPack(1);
        pAction->SetMaxWeights(c.nMaxWeights);
        AssertCatcher catcher;
        EXPECT_EQ(pAction->Apply(pShape), S_OK) << c.pszWhat;
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
        XPS2SkinnedTriSet* pNew = QorDynamicCast<XPS2SkinnedTriSet>(pShape->m_pGeometry.Get());
        // Even after a refusal the shape's geometry has become the packed type, so callers cannot
        // take the new class as proof that everything was packed.
        ASSERT_NE(pNew, nullptr) << c.pszWhat;
        EXPECT_EQ(pNew->m_BoneIndices.GetCount(), c.nPalette) << c.pszWhat;
        pGeo->Release();
        pShape->Release();
    }
}
