// The interleave geometry action: the packed vertex layout, read back by a
// decoder that knows only the layout's fixed offsets, and the attributes it
// leaves out.
#include <gtest/gtest.h>

#include <cstring>

#include "GeometryTestSupport.h"
#include "aux/XInterleaveGeometryAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace interleave_test
{
using namespace geotest;

// Enough for the single triangle that Geometry() declares.
constexpr uint32_t kVertices = 3;

// Values differ from vertex to vertex and between attributes, so a wrong offset or stride shows up
// as a wrong number. The floats are multiples of 0.25, which are stored exactly and can be
// compared with EXPECT_EQ.
QorPtr<XGeoSet> Geometry()
{
    QorPtr<XTriangleSet> pGeo = New<XTriangleSet>();
    std::vector<XCoord3f> coords;
    std::vector<XNormal3s> normals;
    std::vector<XColor4ub> colors;
    std::vector<XCoord2f> uvs;
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        coords.push_back({v + 0.5f, -1.0f * v, 100.0f + v});
        normals.push_back({int16_t(v), int16_t(-7), int16_t(300 + v)});
        colors.push_back({uint8_t(10 + v), 20, 30, 40});
        uvs.push_back({0.25f * v, 1.0f - 0.25f * v});
    }
    pGeo->m_pCoordSet.Set(MakeSet<XCoord3fSet>(coords).Get());
    pGeo->m_pNormalSet.Set(MakeSet<XNormal3sSet>(normals).Get());
    pGeo->m_pColorSet.Set(MakeSet<XColor4ubSet>(colors).Get());
    pGeo->m_pTexCoordSet.Set(MakeSet<XTexCoord2fSet>(uvs).Get());
    pGeo->m_uPrimitiveCount = 1;
    // A nonzero value, so the layout test can tell that the flags were carried over to the output.
    pGeo->m_uFlags = 2;
    return QorPtr<XGeoSet>(pGeo.Get());
}

// Each call makes a new shape and shader around the caller's geometry. An empty texture stage is
// enough: its presence decides whether texture coordinates are packed.
QorPtr<XShape> Shape(XGeoSet* pGeo, bool bTextured)
{
    QorPtr<XShape> pShape = New<XShape>();
    QorPtr<XSimpleShader> pShader = New<XSimpleShader>();
    if (bTextured)
        QorMFAppendRef(pShader.Get(), &XSimpleShader::m_TextureStages, New<XTextureStage>().Get());
    pShape->m_pShader.Set(pShader.Get());
    pShape->m_pGeometry.Set(pGeo);
    return pShape;
}

// The result is null when the shape still holds its original geometry, because the dynamic cast
// then fails. The pointer is not an owning one: it stays valid while the shape lives and keeps
// that geometry. S_OK is expected even when nothing is converted or the weights are refused.
XInterleavedGeoSet* Interleave(XShape* pShape, int32_t nTarget = 9, bool bConstColor = false)
{
    QorPtr<IXInterleaveGeometryAction> pAction = Create<IXInterleaveGeometryAction>(CLSID_XInterleaveGeometryAction);
    pAction->SetTarget(nTarget);
    pAction->SetInterleaveNormals(true);
    pAction->SetStripped(true);
    if (bConstColor)
        pAction->UseConstantColor();
    EXPECT_EQ(pAction->Apply(pShape), S_OK);
    return QorDynamicCast<XInterleavedGeoSet>(pShape->m_pGeometry.Get());
}

// Copying the bytes avoids reading through a misaligned or wrongly typed pointer. There is no
// bounds check, so nOffset + sizeof(T) must stay within the buffer.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    T value;
    std::memcpy(&value, bytes.data() + nOffset, sizeof(T));
    return value;
}

// Texture coordinates at 0, colour at 8, normal at 12, position at 20,
// stride 32: decoded here from those numbers alone.
TEST(InterleaveGeometryAction, PacksTheDocumentedLayout)
{
    QorPtr<XGeoSet> pGeo = Geometry();
    QorPtr<XShape> pShape = Shape(pGeo.Get(), true);
    XInterleavedGeoSet* pOut = Interleave(pShape.Get());
    ASSERT_TRUE(pOut);
    // 8 bytes of texture coordinates, 4 of colour, 6 of normal, 2 of padding and 12 of position
    // make 32.
    EXPECT_EQ(pOut->m_uStride, 32u);
    EXPECT_EQ(pOut->m_uTexCoordOffset, 0u);
    EXPECT_EQ(pOut->m_uColorOffset, 8u);
    EXPECT_EQ(pOut->m_uNormalOffset, 12u);
    EXPECT_EQ(pOut->m_uCoordOffset, 20u);
    EXPECT_EQ(pOut->m_uNumVertices, kVertices);
    EXPECT_EQ(pOut->m_uPrimitiveCount, 1u);
    EXPECT_EQ(pOut->m_uFlags, 2u);
    EXPECT_EQ(pOut->m_eType, 1u); // kIntGeoType_Stripped
    EXPECT_EQ(pOut->m_eCoordFormat, 1u);    // kCoord3f
    EXPECT_EQ(pOut->m_eNormalFormat, 2u);   // kNormal3s
    EXPECT_EQ(pOut->m_eColorFormat, 1u);    // kColor4ub
    EXPECT_EQ(pOut->m_eTexCoordFormat, 2u); // kTexCoord2f
    const auto bytes = GetArray<uint8_t>(pOut, &XInterleavedGeoSet::m_VertexData);
    // The reads below rely on this size, so a mismatch ends the test here.
    ASSERT_EQ(bytes.size(), 32u * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        const size_t base = 32u * v;
        EXPECT_EQ(At<float>(bytes, base + 0), 0.25f * v);
        EXPECT_EQ(At<float>(bytes, base + 4), 1.0f - 0.25f * v);
        EXPECT_EQ(bytes[base + 8], 10 + v);
        EXPECT_EQ(bytes[base + 11], 40);
        EXPECT_EQ(At<int16_t>(bytes, base + 12), int16_t(v));
        // The third normal component, two int16_t past offset 12. The normal ends at 18, and the
        // padding brings the position to a multiple of four.
        EXPECT_EQ(At<int16_t>(bytes, base + 16), int16_t(300 + v));
        EXPECT_EQ(At<uint16_t>(bytes, base + 18), 0u); // padding
        EXPECT_EQ(At<float>(bytes, base + 20), v + 0.5f);
        EXPECT_EQ(At<float>(bytes, base + 28), 100.0f + v);
    }
}

TEST(InterleaveGeometryAction, TargetShaderAndConstantColourDecideWhatIsPacked)
{
    QorPtr<XGeoSet> pGeo = Geometry();
    // Target 0 changes nothing.
    QorPtr<XShape> pShape = Shape(pGeo.Get(), true);
    EXPECT_FALSE(Interleave(pShape.Get(), 0));
    // The shape keeps the very same object, not an equal copy.
    EXPECT_EQ(pShape->m_pGeometry.Get(), pGeo.Get());

    // No texture stage: no texture coordinates; a constant colour is
    // attached and takes no room.
    pShape = Shape(pGeo.Get(), false);
    XInterleavedGeoSet* pOut = Interleave(pShape.Get(), 9, true);
    ASSERT_TRUE(pOut);
    EXPECT_EQ(pOut->m_eTexCoordFormat, 0u);
    EXPECT_EQ(pOut->m_eColorFormat, 4u); // kConstColor
    // The constant colour set is shared with the source geometry by pointer.
    EXPECT_EQ(pOut->m_pColorSet.Get(), pGeo->m_pColorSet.Get());
    EXPECT_EQ(pOut->m_uNormalOffset, 0u);
    // Without texture coordinates and colour the normal moves to 0. Its 6 bytes are padded to 8,
    // and 12 bytes of position bring the stride to 20.
    EXPECT_EQ(pOut->m_uCoordOffset, 8u);
    EXPECT_EQ(pOut->m_uStride, 20u);
}

// Palette weights spread to eight floats by bone index, for more vertices
// than one shared scratch buffer of 8192 would hold; nine weights a vertex
// are refused.
TEST(InterleaveGeometryAction, PaletteWeightsAreSpreadByBoneIndex)
{
    constexpr uint32_t kMany = 9000;
    QorPtr<XTriangleSet> pGeo = New<XTriangleSet>();
    pGeo->m_pCoordSet.Set(MakeSet<XCoord3fSet>(std::vector<XCoord3f>(kMany, XCoord3f{1, 2, 3})).Get());
    QorPtr<XPaletteWeightSet> pWeights = New<XPaletteWeightSet>();
    pWeights->m_uWeightCount = 2;
    std::vector<float> weights;
    std::vector<uint8_t> bones;
    for (uint32_t v = 0; v < kMany; ++v)
    {
        weights.insert(weights.end(), {0.25f, 0.75f});
        // The first bone cycles through 0 to 7 and the second through 7 down to 1, so the slots to
        // fill change from vertex to vertex.
        bones.insert(bones.end(), {uint8_t(v % 8), uint8_t(7 - v % 7)});
    }
    SetArray(pWeights.Get(), &XWeightSet::m_Weight, weights);
    SetArray(pWeights.Get(), &XPaletteWeightSet::m_Indices, bones);
    pGeo->m_pWeightSet.Set(pWeights.Get());
    QorPtr<XShape> pShape = Shape(pGeo.Get(), false);
    XInterleavedGeoSet* pOut = Interleave(pShape.Get());
    ASSERT_TRUE(pOut);
    EXPECT_EQ(pOut->m_eWeightFormat, 2u); // kPaletteWeight
    // Eight float weights take 32 bytes however few the source has, and the position adds 12 for a
    // stride of 44.
    EXPECT_EQ(pOut->m_uCoordOffset, 32u);
    EXPECT_EQ(pOut->m_uStride, 44u);
    const auto bytes = GetArray<uint8_t>(pOut, &XInterleavedGeoSet::m_VertexData);
    // The first vertex, the last one that fits in 8192, and the last of all. Their bone pairs are
    // 0 and 7, 7 and 6, and 7 and 3, so the two weights never meet in one slot here.
    for (uint32_t v : {0u, 8191u, 8999u})
    {
        SCOPED_TRACE(v);
        for (uint32_t b = 0; b < 8; ++b)
        {
            float expected = (b == v % 8 ? 0.25f : 0.0f);
            if (b == 7 - v % 7)
                expected = 0.75f;
            EXPECT_EQ(At<float>(bytes, 44u * v + 4 * b), expected);
        }
    }

    // The geometry still refers to this weight set, so changing it in place is enough. Both arrays
    // grow to match, which leaves the count of nine as the sole reason for refusal.
    pWeights->m_uWeightCount = 9;
    SetArray(pWeights.Get(), &XWeightSet::m_Weight, std::vector<float>(9 * kMany));
    SetArray(pWeights.Get(), &XPaletteWeightSet::m_Indices, std::vector<uint8_t>(9 * kMany));
    // The earlier shape now holds interleaved geometry, so a new one is wrapped around the source.
    pShape = Shape(pGeo.Get(), false);
    // Must exist before the action runs in order to record its assertion.
    AssertCatcher asserts;
    pOut = Interleave(pShape.Get());
    ASSERT_TRUE(pOut);
    EXPECT_TRUE(asserts.Saw("WeightCount<=kMaxPSPWeights"));
    // Refused weights are left out and the rest is still packed: 12 bytes of position alone.
    EXPECT_EQ(pOut->m_eWeightFormat, 0u);
    EXPECT_EQ(pOut->m_uStride, 12u);
}
} // namespace interleave_test
