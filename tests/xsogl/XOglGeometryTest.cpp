// The draw action's geometry methods and the compile action, counted
// through the recording GL table: what a draw binds and issues, what a
// second identical draw leaves out, draws that would read past their arrays,
// software skinning of positions and normals, and display lists made once
// per geometry.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Lines.h"
#include "xs/XS_Skinning.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglCompileAction.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglSkinning.h"
#include "xsogl/XglApiState.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

namespace
{
XMatrix4f Moved(float x, float y, float z)
{
    XMatrix4f m;
    m.SetTranslation(x, y, z);
    return m;
}

class GeometryFixture : public XsoglRecordingFixture
{
protected:
    GeometryFixture() : XsoglRecordingFixture({.nImageUnits = 8}) {}
    void BeforeAction() override { XSkinInvSqrtStart(); }
    void AfterRelease() override { XSkinInvSqrtStop(); }

    // A triangle's worth of coordinates, normals, byte colours and 2-D
    // texture coordinates on the geometry set.
    void AddStreams(XGeoSet* pSet, uint32_t nVertices = 3)
    {
        auto* pCoords = Make<XCoord3fSet>();
        std::vector<XCoord3f> coords(nVertices, XCoord3f{1, 2, 3});
        std::copy(coords.begin(), coords.end(),
                  QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, nVertices));
        auto* pNormals = Make<XNormal3fSet>();
        Fill<XCoord3f>(pNormals, &XNormal3fSet::m_Elements, {XCoord3f{0, 0, 1}, XCoord3f{0, 0, 1}, XCoord3f{0, 0, 1}});
        auto* pColours = Make<XColor4ubSet>();
        Fill<XColor4ub>(pColours, &XColor4ubSet::m_Elements,
                        {XColor4ub{1, 2, 3, 4}, XColor4ub{1, 2, 3, 4}, XColor4ub{1, 2, 3, 4}});
        auto* pTex = Make<XTexCoord2fSet>();
        Fill<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, {XCoord2f{0, 0}, XCoord2f{1, 0}, XCoord2f{1, 1}});
        pSet->m_pCoordSet.Set(pCoords);
        pSet->m_pNormalSet.Set(pNormals);
        pSet->m_pColorSet.Set(pColours);
        pSet->m_pTexCoordSet.Set(pTex);
    }

    XIndexedTriangleSet* IndexedTriangle(std::initializer_list<uint16_t> indices, uint32_t nPrimitives = 1)
    {
        auto* pSet = Make<XIndexedTriangleSet>();
        AddStreams(pSet);
        auto* pIndex = Make<XIndexSet>();
        Fill<uint16_t>(pIndex, &XIndexSet::m_Index, indices);
        pSet->m_pIndexSet.Set(pIndex);
        pSet->m_uPrimitiveCount = nPrimitives;
        return pSet;
    }

    // The functions called since the last ClearCounts, in order.
    static std::vector<uint32_t> Called()
    {
        std::vector<uint32_t> ids;
        for (const XGlCall& call : XGlRecorder::Log())
            ids.push_back(call.uFunction);
        return ids;
    }
};
} // namespace

TEST_F(GeometryFixture, TheSecondOfTwoIdenticalDrawsIssuesNoStateCalls)
{
    XglSetUnitsInUse(1);
    XIndexedTriangleSet* pSet = IndexedTriangle({0, 1, 2});
    m_pDraw->Begin(nullptr);
    ASSERT_EQ(m_pDraw->Apply(pSet), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_EnableClientState), 4u); // vertex, normal, colour, coordinates
    EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTexCoords, kXglUnitTexCoords);

    XGlRecorder::ClearCounts();
    ASSERT_EQ(m_pDraw->Apply(pSet), S_OK);
    // Pointers and the draw only; the current colour is given again because
    // the colour array of the first draw left it undefined.
    const std::set<uint32_t> allowed = {kGl_VertexPointer, kGl_NormalPointer, kGl_ColorPointer, kGl_TexCoordPointer,
                                        kGl_Color4f, kGl_DrawElements};
    for (uint32_t id : Called())
        EXPECT_TRUE(allowed.count(id)) << XGlFunctionName(id);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 1u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 1u); // Apply begins a frame
    EXPECT_EQ(m_pDraw->GetDrawCount(), 1u);
    EXPECT_EQ(m_pDraw->GetLastDrawCount(), 1u);

    // A geometry without texture coordinates after one with them: the
    // array is off at its draw.
    pSet->m_pTexCoordSet.Set(nullptr);
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(pSet);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DisableClientState), 1u);
    EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTexCoords, 0);
}

TEST_F(GeometryFixture, DrawsThatWouldReadPastTheirArraysAreReportedAndSkipped)
{
    const struct
    {
        const char* pszCase;
        std::initializer_list<uint16_t> indices;
        uint32_t nPrimitives;
    } aCases[] = {
        {"index past the vertices", {0, 1, 3}, 1},
        {"more indices drawn than given", {0, 1, 2}, 2},
    };
    for (const auto& c : aCases)
    {
        AssertCatcher asserts;
        XGlRecorder::ClearCounts();
        EXPECT_EQ(m_pDraw->Apply(IndexedTriangle(c.indices, c.nPrimitives)), S_OK) << c.pszCase;
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 0u) << c.pszCase;
        EXPECT_EQ(asserts.Count(), 1u) << c.pszCase;
    }

    // Two triangles from three vertices, and colours shorter than the
    // coordinates.
    auto* pTriangles = Make<XTriangleSet>();
    AddStreams(pTriangles, 6);
    pTriangles->m_uPrimitiveCount = 2;
    {
        AssertCatcher asserts;
        XGlRecorder::ClearCounts();
        m_pDraw->Apply(pTriangles);
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);
        EXPECT_TRUE(asserts.Saw("past the bound vertex arrays"));
    }

    // Fewer strip lengths than strips: reported, and only the given
    // lengths are drawn.
    auto* pStrips = Make<XTriangleStripSet>();
    AddStreams(pStrips);
    Fill<uint16_t>(pStrips, &XTriangleStripSet::m_StripLength, {3});
    pStrips->m_uPrimitiveCount = 4;
    AssertCatcher asserts;
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(pStrips);
    EXPECT_TRUE(asserts.Saw("nStripCount == nCount"));
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 3u);
}

TEST_F(GeometryFixture, PrimitiveKindsAndDisplayLists)
{
    // Strips and fans draw one call per length, starting where the last
    // one ended; indexed strips count length - 2 triangles each.
    auto* pStrips = Make<XIndexedTriangleStripSet>();
    AddStreams(pStrips);
    auto* pIndex = Make<XIndexSet>();
    Fill<uint16_t>(pIndex, &XIndexSet::m_Index, {0, 1, 2, 2, 1, 0, 1});
    pStrips->m_pIndexSet.Set(pIndex);
    Fill<uint16_t>(pStrips, &XIndexedTriangleStripSet::m_StripLength, {3, 4});
    pStrips->m_uPrimitiveCount = 2;
    m_pDraw->Apply(pStrips);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements), 2u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 3u);

    // Lines ask for smoothing first.
    auto* pLines = Make<XLineSet>();
    AddStreams(pLines, 4);
    pLines->m_uPrimitiveCount = 1; // two of the three colours are used
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(pLines);
    ASSERT_FALSE(XGlRecorder::Log().empty());
    EXPECT_EQ(XGlRecorder::Log()[0].uFunction, kGl_Enable);
    EXPECT_EQ(XGlRecorder::Log()[0].anArgs[0], GL_LINE_SMOOTH);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);

    // A geometry with a display list is drawn by the list alone.
    pLines->m_uDisplayList = 9;
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(pLines);
    EXPECT_EQ(XGlRecorder::Calls(kGl_CallList), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays) + XGlRecorder::Calls(kGl_VertexPointer), 0u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 0u);

    // A constant colour becomes the current colour; the screen quad draws
    // four corners with identity matrices.
    auto* pConst = Make<XConstColorSet>();
    pConst->m_Color = XColor4f{0.5f, 0.25f, 1, 1};
    auto* pTriangles = Make<XTriangleSet>();
    AddStreams(pTriangles);
    pTriangles->m_pColorSet.Set(pConst);
    pTriangles->m_uPrimitiveCount = 1;
    m_pDraw->Apply(pTriangles);
    EXPECT_EQ(m_State.m_ApiColor[1], 0.25f);
    EXPECT_EQ(m_State.m_ApiArrays[kXglColorArray], 0);
    // It switches the context's vertex program off.
    XShaderRecorder& shaders = XShaderRecorder::Install();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    m_pDraw->SetRenderContext(pContext);
    pContext->EnableVertexProfile();
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(Make<XFullScreenQuad>());
    EXPECT_EQ(XGlRecorder::Calls(kGl_Vertex3f), 4u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_PushMatrix), XGlRecorder::Calls(kGl_PopMatrix));
    EXPECT_EQ(shaders.Calls("DisableProfile"), 1u);
    m_pDraw->SetRenderContext(nullptr);
    pContext->Release();
    XShaderRecorder::Uninstall();
}

TEST_F(GeometryFixture, MultipleCoordinateSetsBindOnePerUnit)
{
    auto* pSet = Make<XTriangleSet>();
    AddStreams(pSet);
    auto* pMulti = Make<XMultiTexCoordSet>();
    for (int i = 0; i < 2; ++i)
        QorMFAppendRef(pMulti, &XMultiTexCoordSet::m_TexCoordSets, pSet->m_pTexCoordSet.Get());
    pSet->m_pTexCoordSet.Set(pMulti);
    pSet->m_uPrimitiveCount = 1;
    // The first frame gives every unit the default stage, one unit in use;
    // the shader that wants two comes after that.
    m_pDraw->Begin(nullptr);
    XglSetUnitsInUse(2);
    m_pDraw->Apply(pSet);
    EXPECT_EQ(XGlRecorder::Calls(kGl_TexCoordPointer), 2u);
    EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTexCoords, kXglUnitTexCoords);
    EXPECT_EQ(m_State.m_ApiUnits[1] & kXglUnitTexCoords, kXglUnitTexCoords);
    EXPECT_EQ(m_State.m_uClientActiveUnit, 0);
    EXPECT_EQ(m_pDraw->m_uOglFlags & XOglDrawAction::kFlagMultiTexCoords, 0);
}

TEST_F(GeometryFixture, SoftwareSkinningBlendsWithTheBonesOfTheShape)
{
    auto* pSet = Make<XTriangleSet>();
    AddStreams(pSet);
    pSet->m_uPrimitiveCount = 1;
    auto* pWeights = Make<XPaletteWeightSet>();
    pWeights->m_uWeightCount = 1;
    Fill<float>(pWeights, &XWeightSet::m_Weight, {1.0f, 0.5f, 1.0f});
    Fill<uint8_t>(pWeights, &XPaletteWeightSet::m_Indices, {0, 1, 1});
    pSet->m_pWeightSet.Set(pWeights);
    const XMatrix4f bones[] = {Moved(10, 0, 0), Moved(0, 10, 0)};
    m_pDraw->SetSkinPalette(bones, 2);
    m_pDraw->SetWorldMatrix(Moved(1, 1, 1));

    // Palette weights: bone x inverse(world), normals renormalised.
    m_pDraw->Apply(pSet);
    const std::vector<float> expected = {10, 1, 2, 0.5f * 0, 0.5f * 11, 0.5f * 2, 0, 11, 2};
    ASSERT_EQ(m_pDraw->m_SkinnedPositions.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(m_pDraw->m_SkinnedPositions[i], expected[i]) << i;
    EXPECT_NEAR(m_pDraw->m_SkinnedNormals[5], 1.0f, 1e-4f);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);

    // A world matrix without an affine inverse skins with the bones alone.
    XMatrix4f projective = Moved(1, 1, 1);
    projective.m14 = 0.5f;
    m_pDraw->SetWorldMatrix(projective);
    {
        AssertCatcher asserts;
        m_pDraw->Apply(pSet);
        EXPECT_TRUE(asserts.Saw("no affine inverse"));
        EXPECT_FLOAT_EQ(m_pDraw->m_SkinnedPositions[0], 11.0f);
    }

    // Weights or indices that do not cover the vertices: reported, and the
    // raw positions are drawn.
    Fill<uint8_t>(pWeights, &XPaletteWeightSet::m_Indices, {0, 1});
    m_pDraw->m_SkinnedPositions.assign(9, -1.0f);
    {
        AssertCatcher asserts;
        m_pDraw->Apply(pSet);
        EXPECT_TRUE(asserts.Saw("cover every vertex"));
        EXPECT_EQ(m_pDraw->m_SkinnedPositions[0], -1.0f);
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 3u);
    }

    // Per-bone weights: one weight per bone, bone x view; no skinned
    // normals, so the normal array is off.
    auto* pPerBone = Make<XWeightSet>();
    Fill<float>(pPerBone, &XWeightSet::m_Weight, {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f});
    pSet->m_pWeightSet.Set(pPerBone);
    m_pDraw->SetViewMatrix(Moved(0, 0, -5));
    m_pDraw->Apply(pSet);
    EXPECT_FLOAT_EQ(m_pDraw->m_SkinnedPositions[0], 11.0f);
    EXPECT_FLOAT_EQ(m_pDraw->m_SkinnedPositions[2], -2.0f);
    EXPECT_FLOAT_EQ(m_pDraw->m_SkinnedPositions[7], 7.0f);
    EXPECT_EQ(m_State.m_ApiArrays[kXglNormalArray], 0);
}

TEST_F(GeometryFixture, TheCompileActionRecordsEachGeometryOnce)
{
    XOglApiResourceManager* pLedger = XOglApiResourceManager::Get();
    auto* pCompile = static_cast<XOglCompileAction*>(
        static_cast<IXOglCompileAction*>(QorGetRezur()->CreateInstance(CLSID_XOglCompileAction)));
    ASSERT_NE(pCompile, nullptr);
    pCompile->AddRef();
    EXPECT_EQ(pCompile->SetDrawAction(pCompile), E_INVALIDARG); // not a draw action
    ASSERT_EQ(pCompile->SetDrawAction(m_pDraw), S_OK);

    auto* pGroup = Make<XGroup>();
    auto* pShape = Make<XShape>();
    auto* pTriangles = Make<XTriangleSet>();
    AddStreams(pTriangles);
    pTriangles->m_uPrimitiveCount = 1;
    pShape->m_pGeometry.Set(pTriangles);
    pGroup->AddChild(pShape);

    // Twice over the graph: one list, recorded once.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pCompile->Apply(pGroup), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenLists), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_NewList), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 1u);
    const uint32_t uList = pLedger->FindHandle(pTriangles, kOglResourceDisplayList);
    EXPECT_NE(uList, 0u);
    EXPECT_EQ(pTriangles->m_uDisplayList, uList);
    EXPECT_EQ(pLedger->GetHandle(pTriangles), uList); // the list is bound to its geometry

    // The draw action now draws it through the list.
    XGlRecorder::ClearCounts();
    m_pDraw->Apply(pShape);
    EXPECT_EQ(XGlRecorder::Calls(kGl_CallList), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DrawArrays), 0u);

    // Shapes can keep their geometry out of it; ReleaseAll deletes the
    // list and the geometry is drawn directly again.
    auto* pOther = Make<XTriangleSet>();
    pShape->m_pGeometry.Set(pOther);
    pCompile->SetCompileShapeGeometry(false);
    XGlRecorder::ClearCounts();
    pCompile->Apply(pGroup);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GenLists), 0u);
    pLedger->ReleaseAll();
    EXPECT_EQ(XGlRecorder::Calls(kGl_DeleteLists), 1u);
    EXPECT_EQ(pTriangles->m_uDisplayList, 0u);

    // Without a draw action the walk is reported and still runs.
    pCompile->SetDrawAction(nullptr);
    pCompile->SetCompileShapeGeometry(true);
    AssertCatcher asserts;
    EXPECT_EQ(pCompile->Apply(pGroup), S_OK);
    EXPECT_TRUE(asserts.Saw("Must set draw action first"));
    pLedger->ReleaseAll();
    pCompile->Release();
    pLedger->Release();
}
