// The geometry quantisation action: known answers of each packed form, the
// modes that leave sets float, and programmable-shader streams with their
// dequantisation values.
#include <gtest/gtest.h>

#include <cstring>

#include "GeometryTestSupport.h"
#include "aux/XGeoquantAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace geoquant_test
{
using namespace geotest;

// A fresh action is made for each call, so a mode set for one check cannot carry over into the
// next. Packed sets replace the float ones in the geometry's own fields, so callers read those
// fields again after the call; vertex data streams are rewritten in place instead.
HRESULT Quantise(XContainer* pRoot, int32_t nMode)
{
    QorPtr<IXGeoquantAction> pAction = Create<IXGeoquantAction>(CLSID_XGeoquantAction);
    pAction->SetQuantMode(nMode);
    return pAction->Apply(pRoot);
}

// The set made here lives in a temporary that ends with the statement, so from then on the
// geometry's field is what keeps it alive.
template <class Geo>
QorPtr<Geo> GeoWithCoords(const std::vector<XCoord3f>& coords)
{
    QorPtr<Geo> pGeo = New<Geo>();
    pGeo->m_pCoordSet.Set(MakeSet<XCoord3fSet>(coords).Get());
    return pGeo;
}

// The cast is unchecked: callers first establish the packed type with QorDynamicCast. One reader
// serves all three packed coordinate forms because their elements sit in the shared base
// XCoord3sSet.
std::vector<XCoord3s> Stored(XContainer* pSet)
{
    return GetArray<XCoord3s>(static_cast<XCoord3sSet*>(pSet), &XCoord3sSet::m_Elements);
}

TEST(GeoquantAction, CoordinateFormsKnownAnswers)
{
    // Range form (mode 5): an axis spanning 0 to 0.5 counts as a half-range
    // of 1 around its centre 0.25.
    QorPtr<XTriangleSet> pGeo = GeoWithCoords<XTriangleSet>({{0, -100, 7}, {0.5f, 100, 7}});
    ASSERT_EQ(Quantise(pGeo.Get(), 5), S_OK);
    auto* pPs = QorDynamicCast<XCoord3psSet>(pGeo->m_pCoordSet.Get());
    ASSERT_TRUE(pPs);
    EXPECT_EQ(pPs->m_Origin.x, 0.25f);
    // The raised half-range of 1 gives the x scale. The y axis runs from -100 to 100, so its
    // half-range is 100 and needs no raising.
    EXPECT_FLOAT_EQ(pPs->m_Scale.x, 1.0f / 32766);
    EXPECT_FLOAT_EQ(pPs->m_Scale.y, 100.0f / 32766);
    auto s = Stored(pPs);
    // 0.25 from the centre times 32766 is 8191.5. Both signs drop the fraction towards zero,
    // giving 8191 and -8191; rounding down would make the second -8192.
    EXPECT_EQ(s[1].x, 8191);
    EXPECT_EQ(s[0].x, -8191);
    EXPECT_EQ(s[0].y, -32766);
    // Both z values are 7, so the centre is 7 and the stored offset is 0. An axis without extent
    // must not lead to a division by zero.
    EXPECT_EQ(s[1].z, 0);

    // 4fScale (mode 3): scale 1.25 times the largest magnitude; an axis of
    // zeros takes scale 1.
    pGeo = GeoWithCoords<XTriangleSet>({{2, 0, -1}, {-1, 0, 0.5f}});
    ASSERT_EQ(Quantise(pGeo.Get(), 3), S_OK);
    auto* p4f = QorDynamicCast<XCoord3sSet_4fScale>(pGeo->m_pCoordSet.Get());
    ASSERT_TRUE(p4f);
    // The largest magnitude in x is 2, and 2 * 1.25 = 2.5.
    EXPECT_EQ(p4f->m_Scale.x, 2.5f);
    EXPECT_EQ(p4f->m_Scale.y, 1.0f);
    EXPECT_EQ(p4f->m_Scale.w, 1.0f);
    s = Stored(p4f);
    EXPECT_EQ(s[0].x, 26214); // 32768 * 2 / 2.5
    // -1 / 2.5 * 32768 is -13107.2, cut towards zero.
    EXPECT_EQ(s[1].x, -13107);
    EXPECT_EQ(s[0].y, 0);

    // 1uScale (modes 4 and 10): fractional bits from the largest magnitude.
    struct Case
    {
        float fMax;
        int nBits;
    } cases[] = {{0.9f, 15}, {3.0f, 13}, {1000.0f, 5}};
    // The bit count is the largest that keeps the biggest magnitude within int16_t. For 3.0, 13
    // bits give 24576, while 14 would give 49152 and overflow; for 1000, 5 bits give 32000 and 6
    // would give 64000.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fMax);
        pGeo = GeoWithCoords<XTriangleSet>({{c.fMax, 0, 0}, {0, -0.5f, 0}});
        ASSERT_EQ(Quantise(pGeo.Get(), 10), S_OK);
        auto* p1u = QorDynamicCast<XCoord3sSet_1uScale>(pGeo->m_pCoordSet.Get());
        ASSERT_TRUE(p1u);
        EXPECT_EQ(p1u->m_uFractionalBits, c.nBits);
        // One bit count covers the whole set, so y is scaled by the bits that x demanded: with 13
        // bits, -0.5 becomes -4096.
        EXPECT_EQ(Stored(p1u)[1].y, static_cast<int16_t>(-0.5f * (1 << c.nBits)));
    }
}

TEST(GeoquantAction, OutOfRangeCoordinatesStayFloat)
{
    // 40000 is above 32767 even with no fractional bits, so no 1uScale form can hold it.
    QorPtr<XTriangleSet> pGeo = GeoWithCoords<XTriangleSet>({{40000, 0, 0}});
    // The same refusal is reported differently by root: through a geometry set it counts as
    // success with the floats kept, while a coordinate set passed directly returns E_FAIL.
    EXPECT_EQ(Quantise(pGeo.Get(), 4), S_OK);
    EXPECT_TRUE(QorIsKindOf<XCoord3fSet>(pGeo->m_pCoordSet.Get()));
    EXPECT_EQ(Quantise(pGeo->m_pCoordSet.Get(), 4), E_FAIL);
}

TEST(GeoquantAction, ColoursNormalsAndTextureCoordinates)
{
    for (bool bIndexed : {false, true})
    {
        SCOPED_TRACE(bIndexed ? "indexed" : "plain");
        QorPtr<XGeoSet> pGeo = bIndexed ? QorPtr<XGeoSet>(New<XIndexedTriangleSet>().Get())
                                        : QorPtr<XGeoSet>(New<XTriangleSet>().Get());
        pGeo->m_pColorSet.Set(MakeSet<XColor4ubSet>(std::vector<XColor4ub>{{0x12, 0x34, 0x56, 0x78}}).Get());
        pGeo->m_pTexCoordSet.Set(MakeSet<XTexCoord2fSet>(std::vector<XCoord2f>{{0.5f, 0.25f}, {1.0f, 0}}).Get());
        ASSERT_EQ(Quantise(pGeo.Get(), 9), S_OK);
        // Colours are packed in plain sets only.
        if (bIndexed)
        {
            EXPECT_TRUE(QorIsKindOf<XColor4ubSet>(pGeo->m_pColorSet.Get()));
        }
        else
        {
            auto* p4444 = QorDynamicCast<XColor4444Set>(pGeo->m_pColorSet.Get());
            ASSERT_TRUE(p4444);
            // Each byte comes down to its high four bits, 1, 3, 5 and 7, and the first component
            // lands in the lowest four bits of the word.
            EXPECT_EQ(GetArray<XColor4444>(p4444, &XColor4444Set::m_Elements)[0].color, 0x7531);
        }
        auto* pUv = QorDynamicCast<XTexCoord2sSet>(pGeo->m_pTexCoordSet.Get());
        ASSERT_TRUE(pUv);
        const auto uv = GetArray<XCoord2s>(pUv, &XTexCoord2sSet::m_Elements);
        // Mode 9 scales by 32768, so 0.5 becomes 16384. By the same scale 1.0 would be 32768, one
        // more than int16_t holds.
        EXPECT_EQ(uv[0].x, 16384);
        EXPECT_EQ(uv[0].y, 8192);
        EXPECT_EQ(uv[1].x, 32767); // 1.0 saturates instead of wrapping
    }
    // Mode 9 leaves texture coordinates outside 0..1 float; mode 3 scales by 4096.
    QorPtr<XTriangleSet> pGeo = New<XTriangleSet>();
    pGeo->m_pTexCoordSet.Set(MakeSet<XTexCoord2fSet>(std::vector<XCoord2f>{{0.5f, 1.2f}}).Get());
    Quantise(pGeo.Get(), 9);
    EXPECT_TRUE(QorIsKindOf<XTexCoord2fSet>(pGeo->m_pTexCoordSet.Get()));
    // The set can be used again because mode 9 left it float. 1.2 * 4096 = 4915.2 is stored as
    // 4915, well inside the 16-bit range.
    Quantise(pGeo.Get(), 3);
    auto* pUv = QorDynamicCast<XTexCoord2sSet>(pGeo->m_pTexCoordSet.Get());
    ASSERT_TRUE(pUv);
    EXPECT_EQ(GetArray<XCoord2s>(pUv, &XTexCoord2sSet::m_Elements)[0].y, 4915);

    // Normals: 1uScale in modes 4 and 10 through a geometry set.
    pGeo = New<XTriangleSet>();
    pGeo->m_pNormalSet.Set(MakeSet<XNormal3fSet>(std::vector<XNormal3f>{{0.5f, -1, 0}}).Get());
    // Mode 5 packs coordinates but not normals, so the same normal set is still float when mode 4
    // converts it next.
    Quantise(pGeo.Get(), 5);
    EXPECT_TRUE(QorIsKindOf<XNormal3fSet>(pGeo->m_pNormalSet.Get()));
    Quantise(pGeo.Get(), 4);
    auto* pNormals = QorDynamicCast<XNormal3sSet_1uScale>(pGeo->m_pNormalSet.Get());
    ASSERT_TRUE(pNormals);
    EXPECT_EQ(pNormals->m_uFractionalBits, 7u);
    // With 7 fractional bits the scale is 128, which takes -1 to -128.
    EXPECT_EQ(GetArray<XNormal3s>(pNormals, &XNormal3sSet_1uScale::m_Elements)[0].y, -128);
}

// The bytes written are floats whatever nFormat says; the format is just a label on the stream. A
// stream labelled 5122 with two values therefore holds 8 bytes, which lets the test see whether
// the action touched it.
QorPtr<XPsVertexDataSet> Stream(const char* pszName, int32_t nFormat, int32_t nDimensions,
                                const std::vector<float>& values)
{
    QorPtr<XPsVertexDataSet> p = New<XPsVertexDataSet>();
    p->m_strPsParameterName = pszName;
    p->m_nFormat = nFormat;
    p->m_nDimensions = nDimensions;
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    SetArray(p.Get(), &XPsVertexDataSet::m_Data, bytes);
    return p;
}

// Float streams become 16-bit; the values that undo it go to the shape's own
// uniforms, so a shader shared by two shapes keeps both sets of values.
TEST(GeoquantAction, ProgrammableStreamsAndTheirDequantisationValues)
{
    // The shader is made once, outside the loop, so both shapes share it. Values written into the
    // shader itself by the first shape would show up in the second pass.
    QorPtr<XPsShaderInstance> pShader = New<XPsShaderInstance>();
    QorPtr<XUniformMatrix4f> pParam = New<XUniformMatrix4f>();
    QorPtr<XUniformVector4f> pParam2 = New<XUniformVector4f>();
    pParam->m_strName = "deQuantValues";
    pParam2->m_strName = "deQuantValues2";
    // The order matters: the shape's uniforms are read back by position below, the matrix at 0 and
    // the vector at 1.
    for (XUniform* p : {static_cast<XUniform*>(pParam.Get()), static_cast<XUniform*>(pParam2.Get())})
    {
        QorPtr<XUniformInstance> pInstance = New<XUniformInstance>();
        pInstance->m_pContents.Set(p);
        QorMFAppendRef(pShader.Get(), &XPsShaderInstance::m_Uniforms, pInstance.Get());
    }
    for (float fRange : {0.5f, 20.0f})
    {
        SCOPED_TRACE(fRange);
        QorPtr<XPsGeoSet> pGeo = New<XPsGeoSet>();
        // Two vertices, with y running from 0 to 2 * fRange. Its centre and its half-range are
        // then both fRange, before the half-range is raised to at least 1.
        QorPtr<XPsVertexDataSet> pPosition = Stream("INvert.Position", 5126, 3, {0, 0, 0, fRange, 2 * fRange, 4});
        QorPtr<XPsVertexDataSet> pNormal = Stream("INvert.Normal", 5126, 3, {0, 0, 1, 0, -1, 0});
        QorPtr<XPsVertexDataSet> pShorts = Stream("INvert.TexCoord1", 5122, 2, {1, 2});
        QorPtr<XPsVertexDataSet> pWide = Stream("INvert.TexCoord2", 5126, 5, std::vector<float>(10, 3.0f));
        for (XPsVertexDataSet* p : {pPosition.Get(), pNormal.Get(), pShorts.Get(), pWide.Get()})
            QorMFAppendRef(pGeo.Get(), &XPsGeoSet::m_VertexData, p);
        QorPtr<XPsShape> pShape = New<XPsShape>();
        pShape->m_pGeometry.Set(pGeo.Get());
        pShape->m_pShader.Set(pShader.Get());
        ASSERT_EQ(Quantise(pShape.Get(), 0), S_OK);

        EXPECT_EQ(pPosition->m_nFormat, 5122);
        const auto bytes = GetArray<uint8_t>(pPosition.Get(), &XPsVertexDataSet::m_Data);
        ASSERT_EQ(bytes.size(), 12u);
        int16_t data[6];
        std::memcpy(data, bytes.data(), sizeof(data));
        // Element 4 is y of the second vertex, fRange away from the centre. For 0.5 the half-range
        // is raised to 1, so 0.5 * 32766 = 16383; for 20 it is 20 / 20 * 32766 = 32766.
        EXPECT_EQ(data[4], fRange < 1 ? 16383 : 32766);
        EXPECT_EQ(pNormal->m_nFormat, 5122);
        EXPECT_EQ(pShorts->m_nFormat, 5122);
        EXPECT_EQ(pShorts->m_Data.GetCount(), 8u); // not floats: untouched
        EXPECT_EQ(pWide->m_nFormat, 5126);        // five dimensions: untouched
        EXPECT_EQ(pWide->m_Data.GetCount(), 40u);

        // The shader's own list is unchanged; the shape holds the values.
        EXPECT_EQ(pShader->m_Uniforms.GetCount(), 2u);
        // An assertion that stops the test, since elements 0 and 1 are read next.
        ASSERT_EQ(pShape->m_Uniforms.GetCount(), 2u);
        auto* pMatrix = QorDynamicCast<XUniformMatrix4f>(
            static_cast<XUniformInstance*>(pShape->m_Uniforms.Elements<XContainer*>()[0])->m_pContents.Get());
        ASSERT_TRUE(pMatrix);
        EXPECT_STREQ(pMatrix->m_strName, "deQuantValues");
        const float* m = reinterpret_cast<const float*>(&pMatrix->m_Value);
        // Transposed: column 0 is the position scale row, column 1 the centres.
        const float fHalfY = std::max(fRange, 1.0f);
        // Row 1 belongs to y. For fRange 20 the scale is 20 / 32766 and the centre 20, so the
        // stored 32766 decodes to 20 + 20 = 40, the original 2 * fRange.
        EXPECT_FLOAT_EQ(m[4 * 1 + 0], fHalfY / 32766);
        EXPECT_FLOAT_EQ(m[4 * 1 + 1], fRange);
        EXPECT_EQ(m[4 * 3 + 0], 1.0f);
        EXPECT_EQ(m[2], 1.0f); // texture set 1 absent: scale 1
        auto* pVector = QorDynamicCast<XUniformVector4f>(
            static_cast<XUniformInstance*>(pShape->m_Uniforms.Elements<XContainer*>()[1])->m_pContents.Get());
        ASSERT_TRUE(pVector);
        // This scale is the same for both ranges, so it does not depend on the extent of the
        // positions.
        EXPECT_FLOAT_EQ(pVector->m_Value.x, 1.0f / 32766);
        EXPECT_EQ(pVector->m_Value.y, 1.0f);
    }
}
} // namespace geoquant_test
