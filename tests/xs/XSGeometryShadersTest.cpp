// Sprite sets, line sets and programmable geometry: the array rules the
// renderer relies on, the vertices and segments a line set uses, and the
// programmable shape's stream handles (through the test program compiler).
#include <gtest/gtest.h>

#include "FakeProgramCompiler.h"
#include "XsTestSupport.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Lines.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_Sprites.h"

namespace
{
// T sets the element type of the pointer handed back and should match the type stored in pField.
// The non-null check also runs for n = 0, so an emptied array must still give a pointer. ASSERT_NE
// returns from this helper alone: after a failure the calling test goes on.
template <class T>
void Resize(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField, uint32_t n)
{
    ASSERT_NE(QorMFGetWritableData<T>(pSet, pField, nullptr, n), nullptr);
}

TEST(XsSprites, ArraysHoldTogetherAsDrawingNeedsThem)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t nFrames, nPositions, nRotations, nSizes, nColors, nEnables;
        bool bValid;
    };
    // The counts stand in the order frames, positions, rotations, sizes, colours, enable bytes.
    // Positions must equal frames: 4 frames with 3 positions fail. An optional array may be empty
    // or hold one element per sprite. Size and colour may also hold a single shared element, but
    // one enable byte for four sprites is refused.
    const Case aCases[] = {
        {"one size and one colour for all", 4, 4, 0, 1, 1, 0, true},
        {"everything per sprite", 4, 4, 4, 4, 4, 4, true},
        {"nothing but positions", 3, 3, 0, 0, 0, 0, true},
        {"a position short", 4, 3, 0, 0, 0, 0, false},
        {"two rotations for four sprites", 4, 4, 2, 0, 0, 0, false},
        {"two sizes for four sprites", 4, 4, 0, 2, 0, 0, false},
        {"one enable byte for four sprites", 4, 4, 0, 0, 0, 1, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        auto* pSet = XsNew<XBillboardSpriteSet>();
        // A new set already counts as modified, before an array has been filled.
        EXPECT_EQ(pSet->m_uArraysModified, 1u);
        Resize<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, c.nFrames);
        Resize<XCoord3f>(pSet, &XSpriteSet::m_Position, c.nPositions);
        Resize<float>(pSet, &XSpriteSet::m_Rotation, c.nRotations);
        Resize<XVector2f>(pSet, &XSpriteSet::m_Size, c.nSizes);
        Resize<XColor4ub>(pSet, &XSpriteSet::m_Color, c.nColors);
        Resize<uint8_t>(pSet, &XSpriteSet::m_Enable, c.nEnables);
        EXPECT_EQ(pSet->HasValidArrays(), c.bValid);
        pSet->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsLines, LineSetsUseTheirVerticesAndIndicesInOrder)
{
    auto* pStrips = XsNew<XLineStripSet>();
    pStrips->m_uPrimitiveCount = 2;
    uint16_t* pLengths = QorMFGetWritableData<uint16_t>(pStrips, &XLineStripSet::m_StripLength, nullptr, 2);
    pLengths[0] = 3, pLengths[1] = 4;
    // Two strips of 3 and 4 vertices use 3 + 4 = 7. A strip of n vertices has n - 1 segments,
    // which gives 2 + 3 = 5.
    EXPECT_EQ(pStrips->GetUsedVertexCount(), 7u);
    EXPECT_EQ(pStrips->GetSegmentCount(), 5u);
    // A length list shorter than the count is kept as it is; only the
    // strips it describes are counted.
    pStrips->m_uPrimitiveCount = 3;
    EXPECT_EQ(pStrips->GetUsedVertexCount(), 7u);

    auto* pIndexed = XsNew<XIndexedLineSet>();
    pIndexed->m_uPrimitiveCount = 3;
    // Separate lines share nothing: three of them take 3 * 2 = 6 indices.
    EXPECT_EQ(pIndexed->GetUsedIndexCount(), 6u);
    EXPECT_EQ(pIndexed->GetSegmentCount(), 3u);

    auto* pIndexedStrips = XsNew<XIndexedLineStripSet>();
    pIndexedStrips->m_uPrimitiveCount = 1;
    QorMFGetWritableData<uint16_t>(pIndexedStrips, &XIndexedLineStripSet::m_StripLength, nullptr, 1)[0] = 5;
    // For indexed strips the length counts indices: 5 of them join into 4 segments.
    EXPECT_EQ(pIndexedStrips->GetUsedIndexCount(), 5u);
    EXPECT_EQ(pIndexedStrips->GetSegmentCount(), 4u);

    auto* pSegments = XsNew<XLineSet>();
    pSegments->m_uPrimitiveCount = 4;
    EXPECT_EQ(pSegments->GetUsedVertexCount(), 8u);

    for (XContainer* p : std::initializer_list<XContainer*>{pStrips, pIndexed, pIndexedStrips, pSegments})
        p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Gives up the creation reference once the set has the stream, so the returned pointer is borrowed
// from pSet and must not be released by the caller.
XPsVertexDataSet* Stream(XPsGeoSet* pSet, const char* pszName)
{
    auto* pStream = XsNew<XPsVertexDataSet>();
    pStream->m_strPsParameterName = pszName;
    EXPECT_EQ(QorMFAppendRef(pSet, &XPsGeoSet::m_VertexData, pStream), S_OK);
    pStream->Release();
    return pStream;
}

TEST(XsPsGeometry, StreamsGetTheVertexProgramsInputHandlesOrZero)
{
    FakeProgramCompiler compiler;
    auto* pVert = XsNew<XPsVertProg>();
    // The order of the uniforms decides the handles expected below: IN.Position is parameter 0 and
    // IN.TexCoord is parameter 1.
    pVert->SetShaderProg("uniform float3 IN.Position; uniform float2 IN.TexCoord; void vs() {}");
    ASSERT_EQ(pVert->Compile(&compiler), S_OK);
    auto* pPrototype = XsNew<XPsShaderPrototype>();
    ASSERT_EQ(QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert), S_OK);
    auto* pInstance = XsNew<XPsShaderInstance>();
    pInstance->SetPrototype(pPrototype);

    auto* pSet = XsNew<XPsGeoSet>();
    // The answer depends on the primitive type: a new set wants indices, and switching it to quads
    // removes the need.
    EXPECT_TRUE(pSet->NeedsIndexSet());
    pSet->m_eType = kPsGeoType_Quads;
    EXPECT_FALSE(pSet->NeedsIndexSet());
    // The streams are appended in another order than the program declares its inputs, and
    // IN.Normal has no input at all. Matching by position instead of by name would therefore give
    // wrong handles.
    Stream(pSet, "IN.TexCoord");
    Stream(pSet, "IN.Normal");
    Stream(pSet, "IN.Position");

    auto* pShape = XsNew<XPsShape>();
    pShape->m_pShader.Set(pInstance);
    pShape->m_pGeometry.Set(pSet);
    ASSERT_EQ(pShape->UpdateGeometryParameterHandles(&compiler), S_OK);
    EXPECT_TRUE(pShape->m_bGeometryParameterHandlesValid);
    const uint32_t uProgram = pVert->m_uApiHandle;
    // Stream 0 is IN.TexCoord, so it gets the handle of parameter 1, and stream 2, IN.Position,
    // gets that of parameter 0.
    EXPECT_EQ(pShape->GetGeometryParameterHandle(0), FakeProgramCompiler::ParameterHandle(uProgram, 1));
    EXPECT_EQ(pShape->GetGeometryParameterHandle(1), 0u) << "no such input: the stream is not bound";
    EXPECT_EQ(pShape->GetGeometryParameterHandle(2), FakeProgramCompiler::ParameterHandle(uProgram, 0));
    pShape->InvalidateParameterHandles();
    EXPECT_FALSE(pShape->m_bGeometryParameterHandlesValid);

    for (XContainer* p : std::initializer_list<XContainer*>{pShape, pSet, pInstance, pPrototype, pVert})
        p->Release();
    // The shape, set, instance and prototype refer to one another in a chain, so a reference left
    // behind at one link would show up here as a live object.
    EXPECT_EQ(XsLiveObjects(), 0u);
}
} // namespace
