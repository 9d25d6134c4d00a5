// The paper-clip player: the frame sequence of a looping and a one-shot
// clip, the vertex arrays rebuilt for each frame, modifiers, piece
// transforms, and the libraries its check refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "AnimTestSupport.h"
#include "anim/XPaperClipInstance.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

namespace
{
// Plays a small hand-built clip library through XPaperClipInstance and checks the vertex, texture
// and colour arrays it exposes after updates. NewLibrary gives each test a valid library whose
// numbers are small enough to work out by hand. Tests initialise an instance with that library and
// a group, start a clip with Play, then pass absolute times to Update and read the rebuilt arrays.
// The last test spoils one thing per library and expects Initialise to refuse it. Objects are
// reference counted, so two tests also compare the live object count before and after.
template <class T, class C, class D>
void Fill(D* p, QorMFMember C::*pField, std::initializer_list<T> values)
{
    // The field takes the length of the list, so filling it a second time can shorten it. The
    // spoiled libraries below depend on this.
    T* pOut = QorMFGetWritableData<T>(p, pField, nullptr, static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), pOut);
}

// Two one-triangle pieces drawn in the order 1, 0. Ten frames: piece 0
// moves one unit along x per frame; piece 1 switches texture frame.
XPaperClipLibrary* NewLibrary()
{
    XPaperClipLibrary* pLibrary = AnimNew<XPaperClipLibrary>();
    pLibrary->m_eAxis = kPaperAxis_Z;
    pLibrary->m_eStatus = kPaperLib_Complete;
    pLibrary->m_fFrameTimeLength = 0.125f;
    Fill<XCoord4f>(pLibrary, &XPaperClipLibrary::m_FrameUVs, {{0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}});
    for (const char* pszName : {"body", "head"})
    {
        XPaperNode* pNode = AnimNew<XPaperNode>();
        pNode->m_strName = pszName;
        Fill<XVector3f>(pNode, &XPaperNode::m_Positions, {{0, 0, 0}, {1, 0, 0}, {0, 1, 3}});
        Fill<XCoord2f>(pNode, &XPaperNode::m_UVs, {{0, 0}, {1, 0}, {0, 1}});
        QorMFAppendRef(pLibrary, &XPaperClipLibrary::m_PaperNodes, pNode);
        // The library's list keeps its own reference, so the one from creation is given up here.
        pNode->Release();
    }
    XPaperClip* pClip = AnimNew<XPaperClip>();
    pClip->m_uNumFrames = 10;
    // A frame after the first is a row of four values: piece 0 reads one at offset 0 and piece 1
    // one at offset 3, as m_NodeOffsets says. The two values between them are unused padding.
    pClip->m_uFrameNodeSize = 4;
    Fill<uint16_t>(pClip, &XPaperClip::m_ActiveNodeElements, {1, 4});
    Fill<uint16_t>(pClip, &XPaperClip::m_NodeOffsets, {0, 3});
    Fill<uint8_t>(pClip, &XPaperClip::m_NodeOrder, {1, 0});
    // Eight key values per piece come first, for frame 0. Matrix and translation are in 1/128
    // units: 128 is 1.0, and the head's 256 is a shift of 2.0 along y. The last value picks the
    // entry of m_FrameUVs, 1 for the head.
    std::vector<int16_t> data = {128, 0, 0, 128, 0, 0, 0, 0, /* head */ 128, 0, 0, 128, 0, 256, 0, 1};
    // Nine rows follow the 16 key values, 52 in all. Row f puts piece 0 at 128 * f / 128 = f units
    // along x and gives piece 1 texture entry f % 2.
    for (int16_t f = 1; f < 10; ++f)
        data.insert(data.end(), {static_cast<int16_t>(128 * f), 0, 0, static_cast<int16_t>(f % 2)});
    // Fill takes only a list written in place, so this computed vector is copied by hand.
    int16_t* pData = QorMFGetWritableData<int16_t>(pClip, &XPaperClip::m_FrameData, nullptr,
                                                   static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), pData);
    QorMFAppendRef(pLibrary, &XPaperClipLibrary::m_PaperClips, pClip);
    pClip->Release();
    return pLibrary;
}

// Vertices lie in drawing order, not piece order: 0 to 2 belong to piece 1 and 3 to 5 to piece 0.
// Index 4 is thus piece 0's second corner, (1, 0, 0), and index 2 is piece 1's third, (0, 1, 3).
const XCoord3f* Coords(XPaperClipInstance* p)
{
    return p->GetCoordSet()->m_Elements.Elements<XCoord3f>();
}

TEST(PaperClip, LoopingFramesAndRebuiltArrays)
{
    // Counted before anything is created; the inner block releases all it made before the count is
    // compared.
    const uint32_t nLive = AnimLiveObjects();
    {
        XPaperClipLibrary* pLibrary = NewLibrary();
        XGroup* pGraph = AnimNew<XGroup>();
        XPaperClipInstance* pInstance = AnimNew<XPaperClipInstance>();
        ASSERT_EQ(pInstance->Initialise(pLibrary, pGraph), S_OK);
        ASSERT_EQ(pGraph->GetChildCount(), 1u);
        XShape* pShape = pInstance->GetShape();
        EXPECT_EQ(pGraph->GetChild(0), pShape);
        EXPECT_EQ(pShape->m_Bounds.Radius, 50000.0f);
        EXPECT_EQ(pShape->m_eBoundMode, kUpdateModeStatic);
        auto* pGeometry = QorCast<XTriangleSet>(pShape->m_pGeometry.Get());
        ASSERT_NE(pGeometry, nullptr);
        EXPECT_EQ(pGeometry->m_uPrimitiveCount, 2u);
        ASSERT_EQ(pInstance->GetCoordSet()->m_Elements.GetCount(), 6u);

        pInstance->Play(0, true);
        pInstance->SetPlayTime(0.0f);
        // Steps of 0.25 s are two frames of 0.125 s. The frame shown belongs to the play time
        // reached by the update before, hence the two zeros at the start. At t = 1.5 that time is
        // 1.25 s, or frame 10, which wraps to 0.
        const int32_t anExpected[] = {0, 0, 2, 4, 6, 8, 0, 2};
        for (int i = 0; i < 8; ++i)
        {
            const float t = 0.25f * static_cast<float>(i);
            pInstance->Update(t);
            EXPECT_EQ(pInstance->GetCurrentFrame(), anExpected[i]) << t;
            // Piece 0 (drawn second) sits one unit further per frame; piece 1
            // keeps its key translation and takes the frame's texture frame.
            EXPECT_FLOAT_EQ(Coords(pInstance)[4].x, 1.0f + static_cast<float>(anExpected[i])) << t;
            EXPECT_FLOAT_EQ(Coords(pInstance)[2].y, 1.0f + 2.0f) << t;
            const float fUvOffset = anExpected[i] == 0 ? 0.5f : 0.0f; // frames 2.. are even: entry 0
            EXPECT_FLOAT_EQ(pInstance->GetTexCoordSet()->m_Elements.Elements<XCoord2f>()[1].x, 0.5f + fUvOffset)
                << t;
        }
        bool bPlaying = false;
        pInstance->IsPlaying(&bPlaying);
        EXPECT_TRUE(bPlaying);

        // The same clip once: at 1.5 it stops on its last frame, which stays.
        pInstance->Play(0, false);
        pInstance->SetPlayTime(0.0f);
        // Update times carry on from the 1.75 of the loop above, so each call still advances by
        // 0.25 s. Eight calls bring the play time from 0 to 2.0, past the clip's 1.25 s.
        for (int i = 8; i < 16; ++i)
            pInstance->Update(0.25f * static_cast<float>(i - 8) + 2.0f);
        pInstance->IsPlaying(&bPlaying);
        EXPECT_FALSE(bPlaying);
        EXPECT_EQ(pInstance->GetCurrentFrame(), 9);
        EXPECT_FLOAT_EQ(Coords(pInstance)[4].x, 10.0f);
        // This adds 1.25 s to the play time, which is what takes it above 2.0 in the check below,
        // while the frame holds at 9.
        pInstance->Update(5.0f);
        EXPECT_EQ(pInstance->GetCurrentFrame(), 9);
        // Advancing goes on while stopped.
        EXPECT_GT(pInstance->GetPlayTime(), 2.0f);

        EXPECT_EQ(pInstance->FindNode("head"), 1);
        EXPECT_EQ(pInstance->FindNode("tail"), -1);
        pInstance->Release();
        pGraph->Release();
        pLibrary->Release();
    }
    EXPECT_EQ(AnimLiveObjects(), nLive);
}

TEST(PaperClip, ModifiersAndPieceTransforms)
{
    XPaperClipLibrary* pLibrary = NewLibrary();
    XGroup* pGraph = AnimNew<XGroup>();
    XPaperClipInstance* pInstance = AnimNew<XPaperClipInstance>();
    ASSERT_EQ(pInstance->Initialise(pLibrary, pGraph), S_OK);
    pInstance->Play(0, true);
    // A tiny angle is no rotation; offset and colour still apply.
    ASSERT_EQ(pInstance->SetNodeModifier(0, 0, 1.0f, 2.0f, 0.000005f, 0x11223344u), S_OK);
    pInstance->Update(0.0f);
    EXPECT_FLOAT_EQ(Coords(pInstance)[4].x, 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(Coords(pInstance)[4].y, 0.0f + 2.0f);
    uint32_t uColour = 0;
    // The four colour bytes are copied into an integer to compare them at once. Vertex 3 is the
    // first of the modified piece 0; vertex 0, read next, belongs to piece 1 and must stay white.
    std::memcpy(&uColour, &pInstance->GetColorSet()->m_Elements.Elements<XColor4ub>()[3], 4);
    EXPECT_EQ(uColour, 0x11223344u);
    std::memcpy(&uColour, &pInstance->GetColorSet()->m_Elements.Elements<XColor4ub>()[0], 4);
    EXPECT_EQ(uColour, 0xFFFFFFFFu);
    // A quarter turn in the plane: (a, b) becomes (b, -a).
    pInstance->SetNodeModifier(0, 1, 0.0f, 0.0f, static_cast<float>(M_PI / 2), 0xFFFFFFFFu);
    pInstance->Update(0.0f);
    // Corner (1, 0) turns to (0, -1), with no trace of the (1, 2) offset set before. The tolerance
    // is needed because the cosine of a float quarter turn is not exactly zero.
    EXPECT_NEAR(Coords(pInstance)[4].x, 0.0f, 1e-6f);
    EXPECT_NEAR(Coords(pInstance)[4].y, -1.0f, 1e-6f);
    {
        // Each refused call also raises an assertion; the catcher takes both and counts them.
        AssertCatcher catcher;
        EXPECT_EQ(pInstance->SetNodeModifier(0, 8, 0, 0, 0, 0), E_INVALIDARG);
        EXPECT_EQ(pInstance->SetNodeModifier(64, 0, 0, 0, 0, 0), E_INVALIDARG);
        EXPECT_EQ(catcher.Count(), 2u);
    }
    pInstance->ClearModifiers();
    pInstance->Update(0.0f);
    EXPECT_FLOAT_EQ(Coords(pInstance)[4].x, 1.0f);

    // The texture goes to the first stage of the library's shader.
    EXPECT_EQ(pInstance->GetTexture(), nullptr); // no shader
    XSimpleShader* pShader = AnimNew<XSimpleShader>();
    XOglTextureMap* pMap = AnimNew<XOglTextureMap>();
    // The stage has to be in the shader before SetTexture is called, as the image is stored in
    // that stage.
    QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
    pInstance->SetShader(pShader);
    EXPECT_EQ(pInstance->GetShader(), pShader);
    XImage* pImage = AnimNew<XImage>();
    pInstance->SetTexture(pImage);
    EXPECT_EQ(pInstance->GetTexture(), pImage);
    pImage->Release();
    pMap->Release();
    pShader->Release();

    XMatrix43f m{};
    // Key values are scaled here as for the vertices: 128 / 128 gives the ones on the diagonal and
    // 256 / 128 the 2.0.
    pInstance->GetNodeTransform(1, &m);
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.m33, 1.0f);
    EXPECT_EQ(m.m42, 2.0f); // the head's key translation
    pInstance->Release();
    pGraph->Release();
    pLibrary->Release();
}

TEST(PaperClip, LibrariesThatFailTheCheckAreNotPlayed)
{
    // Each case breaks one rule of an otherwise valid library, so a refusal can have no other
    // cause. For example, 11 frames would need 16 + 10 * 4 = 56 values where 52 exist, and a
    // change at offset 4 lies outside a row of four.
    struct Case
    {
        const char* pszName;
        std::function<void(XPaperClipLibrary*)> spoil;
    } cases[] = {
        {"no frame time", [](XPaperClipLibrary* p) { p->m_fFrameTimeLength = 0.0f; }},
        {"fewer texture coordinates than positions",
         [](XPaperClipLibrary* p) { Fill<XCoord2f>(p->GetPaperNode(0), &XPaperNode::m_UVs, {{0, 0}}); }},
        {"a piece drawn twice",
         [](XPaperClipLibrary* p) { Fill<uint8_t>(p->GetPaperClip(0), &XPaperClip::m_NodeOrder, {1, 1}); }},
        {"a piece past the pieces",
         [](XPaperClipLibrary* p) { Fill<uint8_t>(p->GetPaperClip(0), &XPaperClip::m_NodeOrder, {0, 2}); }},
        {"a table entry missing",
         [](XPaperClipLibrary* p) { Fill<uint16_t>(p->GetPaperClip(0), &XPaperClip::m_NodeOffsets, {0}); }},
        {"frames past the data", [](XPaperClipLibrary* p) { p->GetPaperClip(0)->m_uNumFrames = 11; }},
        {"changes past the frame",
         [](XPaperClipLibrary* p) { Fill<uint16_t>(p->GetPaperClip(0), &XPaperClip::m_NodeOffsets, {0, 4}); }},
        {"no clip", [](XPaperClipLibrary* p) { QorMFRemoveRefs(p, &XPaperClipLibrary::m_PaperClips, 0, 1); }},
        {"more than 64 pieces",
         [](XPaperClipLibrary* p) {
             // Two pieces plus 63 more references to the first make 65, one above the limit.
             for (int i = 0; i < 63; ++i)
                 QorMFAppendRef(p, &XPaperClipLibrary::m_PaperNodes, p->GetPaperNode(0));
         }},
    };
    const uint32_t nLive = AnimLiveObjects();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        XPaperClipLibrary* pLibrary = NewLibrary();
        c.spoil(pLibrary);
        XGroup* pGraph = AnimNew<XGroup>();
        XPaperClipInstance* pInstance = AnimNew<XPaperClipInstance>();
        EXPECT_EQ(pInstance->Initialise(pLibrary, pGraph), E_FAIL);
        // A refused library must leave the group without a shape, and Play and Update must still
        // be callable, with Update returning S_OK.
        EXPECT_EQ(pGraph->GetChildCount(), 0u);
        pInstance->Play(0, true);
        EXPECT_EQ(pInstance->Update(1.0f), S_OK);
        pInstance->Release();
        pGraph->Release();
        pLibrary->Release();
        // Compared inside the loop, so a leak is reported under the name of the case that caused
        // it.
        EXPECT_EQ(AnimLiveObjects(), nLive);
    }
}
} // namespace
