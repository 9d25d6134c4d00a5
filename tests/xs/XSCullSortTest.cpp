// The cull-sort action over small hand-built scenes: which drawables are
// filed where, how each sort mode orders a bin, and the display list with
// exactly the state changes each drawable needs. Also the limits it refuses
// at and its pooled matrix entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CullSortScene.h"
#include "XsTestSupport.h"
#include "qorhelp/IXCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorProcessor.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xs/XCamera.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

namespace
{
// The display list as names: P and V for projection and view entries, W<n>
// for world matrix n of the frame, L<n> for light scope n, then node names.
std::string Describe(XCullSortAction* pAction, XDisplayList* pList)
{
    std::string s;
    if (!pList)
        return "(none)";
    uint32_t n = 0;
    void* const* pp = QorMFGetData<void*>(pList, &XDisplayList::m_Children, &n);
    for (uint32_t i = 0; i < n; ++i)
    {
        XContainer* p = static_cast<XContainer*>(pp[i]);
        if (!s.empty())
            s += ' ';
        if (QorCast<XProjectionMatrixEntry>(p))
            s += 'P';
        else if (QorCast<XViewMatrixEntry>(p))
            s += 'V';
        else if (QorCast<XMatrixEntry>(p))
        {
            const auto& list = pAction->GetMatrixList();
            for (size_t k = 0; k < list.size(); ++k)
                if (list[k] == p)
                    s += 'W' + std::to_string(k);
        }
        else if (QorCast<XLightScope>(p))
        {
            const auto& lights = pAction->GetLights();
            for (size_t k = 0; k < lights.size(); ++k)
                if (lights[k] == p)
                {
                    s += 'L' + std::to_string(k);
                    break;
                }
        }
        else if (XNode* pNode = QorCast<XNode>(p))
            s += static_cast<const char*>(pNode->m_strName);
        else if (QorCast<XSceneFunc>(p))
            s += 'F';
        else
            s += '?';
    }
    return s;
}

std::string BinNames(XCullSortAction* pAction, uint32_t nBin)
{
    std::string s;
    for (const XCullSortEntry* e : pAction->GetBinEntries(nBin))
        s += static_cast<const char*>(e->pDrawable->m_strName);
    return s;
}

class XsCullSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
        m_pRoot = XsNew<XGroup>();
        m_pAction = NewCullSort();
        m_pCamera = NewViewCamera();
        ASSERT_NE(m_pCamera, nullptr);
    }
    void TearDown() override
    {
        m_pAction->Release();
        m_pRoot->Release();
        m_pCamera->Release();
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }

    // One frame over the root with both bins under the camera, in the modes.
    XDisplayList* Frame(uint32_t uMode0, uint32_t uMode1)
    {
        m_pAction->ResetBins();
        m_pAction->SetBinSortMode(0, uMode0);
        m_pAction->SetBinSortMode(1, uMode1);
        m_pAction->SetBinCamera(0, m_pCamera);
        m_pAction->SetBinCamera(1, m_pCamera);
        EXPECT_EQ(m_pAction->Apply(m_pRoot), S_OK);
        return m_pAction->SortAndBuild();
    }

    uint32_t m_nLiveBefore = 0;
    XGroup* m_pRoot = nullptr;
    XCullSortAction* m_pAction = nullptr;
    IXCamera* m_pCamera = nullptr;
};

TEST_F(XsCullSort, DisplayListCarriesEachStateChangeOnce)
{
    // Two shapes under one matrix share its world entry; the shape after the
    // subtree gets a new one though the matrix is the same (identity).
    XGroup* pMatrixGroup = NewGroup(m_pRoot, XsNew<XMatrix>());
    NewShape(pMatrixGroup, "s1");
    NewShape(pMatrixGroup, "s2");
    NewShape(m_pRoot, "s3");
    // A light scope covers its subtree only.
    XGroup* pLit = NewGroup(m_pRoot, XsNew<XLightScope>());
    NewShape(pLit, "l1");
    NewShape(m_pRoot, "s4");
    // Ranges (10, 20): child 0 below 10, child 1 from 10 to 20, child 2 never.
    XDetailSwitch* pDetail = XsNew<XDetailSwitch>();
    float* pRange = QorMFGetWritableData<float>(pDetail, &XDetailSwitch::m_Range, nullptr, 2);
    pRange[0] = 10.0f, pRange[1] = 20.0f;
    XGroup* pDetailGroup = NewGroup(m_pRoot, pDetail);
    for (const char* psz : {"d0", "d1", "d2"})
        NewShape(pDetailGroup, psz, -15.0f);
    // Hidden by the internal flag and by visibility: nothing of them.
    XGroup* pHidden = NewGroup(m_pRoot);
    pHidden->SetInternalFlags(0x04);
    NewShape(pHidden, "h");
    XGroup* pInvisible = NewGroup(m_pRoot);
    pInvisible->m_uVisible = 0xFF; // -1
    NewShape(pInvisible, "v");
    // Blended shapes go to the class-1 bin.
    NewShape(m_pRoot, "b1", -1.0f, nullptr, true);
    NewShape(m_pRoot, "b2", -9.0f, nullptr, true);
    // Scene functions around the bins.
    XSceneFunc* pPrep = XsNew<XSceneFunc>();
    m_pAction->SetScenePrepFunc(1, pPrep);
    m_pAction->SetSceneCleanupFunc(0, pPrep);
    pPrep->Release();

    XDisplayList* pList = Frame(kBinSortNone, kBinSortNone);
    EXPECT_EQ(BinNames(m_pAction, 0), "s1s2s3l1s4d0d1");
    EXPECT_EQ(BinNames(m_pAction, 1), "b1b2");
    // Projection and view once for both bins (one camera); the default light
    // scope comes back after the lit shape; only d1 is in its range at 15.
    EXPECT_EQ(Describe(m_pAction, pList), "P V W0 s1 s2 W1 s3 L1 l1 L0 s4 d1 F F b1 b2");

    // A bin not marked to render is neither sorted nor emitted, nor are its
    // scene functions; a disabled bin takes nothing.
    m_pAction->SetSceneToRender(1, 0);
    EXPECT_EQ(Describe(m_pAction, m_pAction->SortAndBuild()), "P V W0 s1 s2 W1 s3 L1 l1 L0 s4 d1 F");
    m_pAction->SetSceneToRender(1, 1);
    Frame(kBinSortNone, kBinSortDisabled);
    EXPECT_EQ(BinNames(m_pAction, 1), "");

    // Both classes into bin 0.
    m_pAction->ResetBins();
    m_pAction->SetGeomClassBin(kGeomClassTransparent, 0);
    m_pAction->Apply(m_pRoot);
    EXPECT_EQ(BinNames(m_pAction, 0), "s1s2s3l1s4d0d1b1b2");
    EXPECT_STREQ(static_cast<const char*>(m_pAction->GetName()), "Unset");
}

TEST_F(XsCullSort, SortModesOrderABin)
{
    XShader* pA = XsNew<XShader>();
    XShader* pB = XsNew<XShader>();
    NewShape(m_pRoot, "a", -5.0f, pA);
    NewShape(m_pRoot, "b", -20.0f, pB);
    NewShape(m_pRoot, "c", -10.0f, pA);
    NewShape(m_pRoot, "d", -1.0f);
    pA->Release();
    pB->Release();

    struct Case
    {
        uint32_t uMode;
        const char* pszOrder; // null: checked by state key below
    };
    for (const Case& c : {Case{kBinSortBackToFront, "bcad"}, Case{kBinSortFrontToBack, "dacb"},
                          Case{kBinSortNone, "abcd"}, Case{kBinSortDisabled, ""}, Case{kBinSortStateKey, nullptr}})
    {
        Frame(c.uMode, kBinSortNone);
        if (c.pszOrder)
        {
            EXPECT_EQ(BinNames(m_pAction, 0), c.pszOrder) << c.uMode;
            continue;
        }
        // Ascending unsigned keys: the shape without a shader (key 0) first,
        // the two shapes of one shader next to each other.
        const auto& e = m_pAction->GetBinEntries(0);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(e[0]->uStateKey, 0u);
        for (size_t i = 1; i < e.size(); ++i)
            EXPECT_LE(e[i - 1]->uStateKey, e[i]->uStateKey);
        const std::string order = BinNames(m_pAction, 0);
        EXPECT_TRUE(order.find("ac") != std::string::npos || order.find("ca") != std::string::npos) << order;
    }
    // A forced distance overrides every entry's own.
    m_pAction->SetForcedDistance(7.0f);
    Frame(kBinSortFrontToBack, kBinSortNone);
    for (const XCullSortEntry* e : m_pAction->GetBinEntries(0))
        EXPECT_EQ(e->fDistance, 7.0f);
}

TEST_F(XsCullSort, ChildMatrixAppliesBeforeItsParents)
{
    XTransform* pParent = XsNew<XTransform>();
    pParent->SetTranslate(10.0f, 0.0f, 0.0f);
    XTransform* pChild = XsNew<XTransform>();
    pChild->SetScale(2.0f, 1.0f, 1.0f);
    XGroup* pOuter = NewGroup(m_pRoot, pParent);
    NewShape(NewGroup(pOuter, pChild), "s");
    Frame(kBinSortNone, kBinSortNone);
    ASSERT_EQ(m_pAction->GetMatrixList().size(), 1u);
    const XMatrix4f& w = m_pAction->GetMatrixList()[0]->m_Matrix;
    // (1, 0, 0) scales to (2, 0, 0), then moves to (12, 0, 0): scale × translate
    // keeps the translation at 10 (the other order would give 20).
    EXPECT_FLOAT_EQ(w.m11, 2.0f);
    EXPECT_FLOAT_EQ(w.m41, 10.0f);
    EXPECT_FLOAT_EQ(1.0f * w.m11 + w.m41, 12.0f);
}

TEST_F(XsCullSort, SkinnedShapeGetsOneMatrixPerBone)
{
    // A skeleton of two bones under a transform: each bone's transform is its
    // pose times the matrix in force (a bone does not move its children).
    XBone* pRootBone = XsNew<XBone>();
    pRootBone->m_PoseMatrix.SetTranslation(1.0f, 0.0f, 0.0f);
    XBone* pChildBone = Adopt(pRootBone, XsNew<XBone>());
    pChildBone->m_PoseMatrix.SetTranslation(0.0f, 2.0f, 0.0f);

    XTransform* pMove = XsNew<XTransform>();
    pMove->SetTranslate(0.0f, 0.0f, 5.0f);
    XSkin* pSkin = Adopt(NewGroup(m_pRoot, pMove), XsNew<XSkin>());
    pSkin->m_pSkeleton.Set(pRootBone);
    XPsSkinShape* pShape = Adopt(pSkin, XsNew<XPsSkinShape>());
    pShape->m_strName = "skin";
    QorMFAppendRef(pShape, &XPsSkinShape::m_Bones, pRootBone);
    QorMFAppendRef(pShape, &XPsSkinShape::m_Bones, pChildBone);
    pRootBone->Release();

    XPsShaderInstance* pInstance = XsNew<XPsShaderInstance>();
    XUniformInstance* pUniform = XsNew<XUniformInstance>();
    XUniformMatrixArray* pArray = XsNew<XUniformMatrixArray>();
    pUniform->m_pContents.Set(pArray);
    QorMFAppendRef(pInstance, &XPsShaderInstance::m_Uniforms, pUniform);
    pShape->m_pShader.Set(pInstance);
    pInstance->Release();
    pUniform->Release();
    Frame(kBinSortNone, kBinSortNone);
    uint32_t nBytes = 0;
    const float* f =
        reinterpret_cast<const float*>(QorMFGetData<uint8_t>(pArray, &XUniformMatrixArray::m_Data, &nBytes));
    ASSERT_EQ(nBytes, 2u * 48u);
    const float expected[24] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 5};
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(f[i], expected[i]) << i;
    pArray->Release();
    EXPECT_EQ(BinNames(m_pAction, 0), "skin");
}

TEST_F(XsCullSort, BadIndicesAreRefusedAndReported)
{
    AssertCatcher catcher;
    XSceneFunc* pFunc = XsNew<XSceneFunc>();
    struct Case
    {
        const char* pszWhat;
        HRESULT hr;
        HRESULT hrExpected;
        const char* pszReport;
    };
    const Case cases[] = {
        {"camera", m_pAction->SetBinCamera(2, m_pCamera), E_FAIL, "Invalid bin specified"},
        {"sort mode", m_pAction->SetBinSortMode(2, kBinSortNone), E_INVALIDARG, "nBin < m_ShapeBinList.size()"},
        {"class", m_pAction->SetGeomClassBin(2, 0), E_INVALIDARG, "eClass < kGeomClassCount"},
        {"class bin", m_pAction->SetGeomClassBin(0, 7), E_INVALIDARG, "nBin < m_ShapeBinList.size()"},
        {"prep", m_pAction->SetScenePrepFunc(3, pFunc), E_INVALIDARG, "nBin < m_pScenePrepFunc.size()"},
        {"cleanup", m_pAction->SetSceneCleanupFunc(3, pFunc), E_INVALIDARG, "nBin < m_pSceneCleanupFunc.size()"},
        {"render", m_pAction->SetSceneToRender(3, 1), E_INVALIDARG, "nBin < m_ScenesToRender.size()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hr, c.hrExpected) << c.pszWhat;
    for (const Case& c : cases)
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
    EXPECT_EQ(m_pAction->GetBinCamera(2), nullptr);
    EXPECT_EQ(m_pAction->GetGeomClassBin(0), 0u);
    EXPECT_EQ(m_pAction->GetGeomClassBin(1), 1u);
    pFunc->Release();

    // SetBinCount brings every per-bin list to one length.
    EXPECT_EQ(m_pAction->SetBinCount(4), S_OK);
    EXPECT_EQ(m_pAction->SetScenePrepFunc(3, nullptr), S_OK);
    EXPECT_EQ(m_pAction->SetBinSortMode(3, kBinSortFrontToBack), S_OK);
    EXPECT_EQ(m_pAction->GetBinSortMode(3), uint32_t(kBinSortFrontToBack));
}

TEST_F(XsCullSort, MatrixAndLightIndicesStopAtTheirWidths)
{
    // One group under a matrix, met 257 x 256 times: each meeting is a new
    // world matrix, and the 16-bit index holds 65536 of them. (Nesting keeps
    // every node's reference count small.)
    XGroup* pMoved = XsNew<XGroup>();
    pMoved->SetCore(XsNew<XMatrix>());
    pMoved->GetCore()->Release();
    NewShape(pMoved, "m");
    XGroup* pOuter = XsNew<XGroup>();
    for (uint32_t i = 0; i < 256; ++i)
        pOuter->AddChild(pMoved);
    for (uint32_t i = 0; i < 257; ++i)
        m_pRoot->AddChild(pOuter);
    pMoved->Release();
    pOuter->Release();
    {
        AssertCatcher catcher;
        Frame(kBinSortNone, kBinSortNone);
        EXPECT_EQ(m_pAction->GetMatrixList().size(), XCullSortAction::kMaxMatrixEntries);
        EXPECT_EQ(m_pAction->GetBinEntries(0).size(), XCullSortAction::kMaxMatrixEntries);
        EXPECT_EQ(m_pAction->GetBinEntries(0).back()->GetMatrixIndex(), 0xFFFFu);
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_TRUE(catcher.Saw("m_MatrixList.size() < (1<<16)"));
    }

    // Two light scopes in turn: each meeting appends again, and the 15-bit
    // index holds 32768 scopes, the default one included.
    m_pRoot->Release();
    m_pRoot = XsNew<XGroup>();
    XGroup* apLit[2];
    for (XGroup*& p : apLit)
    {
        p = XsNew<XGroup>();
        p->SetCore(XsNew<XLightScope>());
        p->GetCore()->Release();
        NewShape(p, "l");
    }
    XGroup* pTurns = XsNew<XGroup>();
    for (uint32_t i = 0; i < 256; ++i)
        pTurns->AddChild(apLit[i & 1]);
    for (uint32_t i = 0; i < XCullSortAction::kMaxLightScopes / 256; ++i)
        m_pRoot->AddChild(pTurns);
    pTurns->Release();
    for (XGroup* p : apLit)
        p->Release();
    AssertCatcher catcher;
    Frame(kBinSortNone, kBinSortNone);
    EXPECT_EQ(m_pAction->GetLights().size(), XCullSortAction::kMaxLightScopes);
    EXPECT_EQ(m_pAction->GetBinEntries(0).size(), XCullSortAction::kMaxLightScopes - 1);
    EXPECT_EQ(m_pAction->GetBinEntries(0).back()->GetLightIndex(), 0x7FFFu);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_TRUE(catcher.Saw("m_Lights.size() < (1<<15)"));
}

TEST_F(XsCullSort, StrayReleaseCannotFreeAPooledEntry)
{
    NewShape(NewGroup(m_pRoot, XsNew<XMatrix>()), "s");
    Frame(kBinSortNone, kBinSortNone);
    XMatrixEntry* pEntry = m_pAction->GetMatrixList()[0];
    // Someone releases what they never held: the pool's permanent reference
    // keeps the entry, and the next frame reuses it.
    pEntry->Release();
    XTransform* pMove = XsNew<XTransform>();
    pMove->SetTranslate(3.0f, 0.0f, 0.0f);
    static_cast<XGroup*>(m_pRoot->GetChild(0))->SetCore(pMove);
    pMove->Release();
    Frame(kBinSortNone, kBinSortNone);
    ASSERT_EQ(m_pAction->GetMatrixList()[0], pEntry);
    EXPECT_FLOAT_EQ(pEntry->m_Matrix.m41, 3.0f);
    // Destroying the action then frees the entry once (checked by the live
    // count in TearDown and by the sanitizers).
}

TEST_F(XsCullSort, UnfilteredModeBuildsNothing)
{
    NewShape(m_pRoot, "s");
    m_pAction->SetDisplayListMode(1);
    AssertCatcher catcher;
    EXPECT_EQ(Frame(kBinSortNone, kBinSortNone), nullptr);
    EXPECT_TRUE(catcher.Saw("false"));
    m_pAction->SetDisplayListMode(0);
    EXPECT_EQ(Describe(m_pAction, Frame(kBinSortNone, kBinSortNone)), "P V W0 s");
}

TEST_F(XsCullSort, ParticleEffectsArePlacedAndEmittersFiled)
{
    XTransform* pMove = XsNew<XTransform>();
    pMove->SetTranslate(10.0f, 0.0f, 0.0f);
    XGroup* pMoved = NewGroup(m_pRoot, pMove);
    XPfxEffectBase* pEffect = Adopt(pMoved, XsNew<XPfxEffectBase>());
    pEffect->m_EffectPosition = {1.0f, 2.0f, 3.0f};
    pEffect->m_strName = "fx";
    XPfxEmitterBase* pEmitter = Adopt(pMoved, XsNew<XPfxEmitterBase>());
    pEmitter->m_strName = "e";
    Frame(kBinSortNone, kBinSortNone);
    // The effect's world place is written every frame; an effect with no
    // live particles is not drawn, an emitter always goes to the class-0 bin.
    EXPECT_FLOAT_EQ(pEffect->m_EffectWsPosition.x, 11.0f);
    EXPECT_FLOAT_EQ(pEffect->m_EffectWsPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(pEffect->m_EffectWsPosition.z, 3.0f);
    EXPECT_NEAR(std::fabs(pEffect->m_EffectWsRotation.w), 1.0f, 1e-6f);
    EXPECT_EQ(BinNames(m_pAction, 0), "e");
}

TEST_F(XsCullSort, SelectionCoresPickTheirChildren)
{
    enum Kind
    {
        kSelector,
        kDetail,
        kMask,
        kSwitch
    };
    struct Case
    {
        Kind eKind;
        float fValue;
        const char* pszFiled; // of the children "a", "b", "c"
    };
    auto make = [](const Case& c) -> XCore* {
        switch (c.eKind)
        {
        case kSelector:
        {
            XChildSelector* p = XsNew<XChildSelector>();
            p->m_uSelectedChild = static_cast<uint32_t>(c.fValue);
            return p;
        }
        case kDetail:
        {
            XDetail* p = XsNew<XDetail>();
            p->m_fDetail = c.fValue;
            return p;
        }
        case kMask:
        {
            XTraversalMask* p = XsNew<XTraversalMask>();
            p->m_uMask = static_cast<uint32_t>(c.fValue);
            return p;
        }
        default:
            return XsNew<XSwitch>();
        }
    };
    const Case cases[] = {
        {kSelector, 1, "b"}, {kSelector, 3, ""}, {kDetail, 1.7f, "b"}, {kDetail, -3, "a"},
        {kDetail, 9, "c"},   {kMask, 1, "abc"},  {kMask, 2, ""},       {kSwitch, 0, "abc"},
    };
    for (const Case& c : cases)
    {
        m_pRoot->Release();
        m_pRoot = XsNew<XGroup>();
        XGroup* pGroup = NewGroup(m_pRoot, make(c));
        for (const char* psz : {"a", "b", "c"})
            NewShape(pGroup, psz);
        Frame(kBinSortNone, kBinSortNone);
        EXPECT_EQ(BinNames(m_pAction, 0), c.pszFiled) << c.eKind << " " << c.fValue;
    }
}

TEST_F(XsCullSort, PassTagsAndSkeletonUpdates)
{
    // A programmable shape with a pass tag is filed only in that pass (or
    // when either tag is 0).
    struct Case
    {
        uint32_t uShapeTag, uPassTag;
        bool bFiled;
    };
    XPsShape* pShape = Adopt(m_pRoot, XsNew<XPsShape>());
    pShape->m_strName = "p";
    for (const Case& c : {Case{0, 0, true}, Case{7, 0, true}, Case{0, 7, true}, Case{7, 7, true}, Case{7, 8, false}})
    {
        pShape->m_uPassTag = c.uShapeTag;
        m_pAction->ResetBins();
        m_pAction->SetBinSortMode(0, kBinSortNone);
        m_pAction->Begin(m_pRoot);
        m_pAction->SetPassTag(c.uPassTag);
        m_pAction->CacheMethods();
        QorApplyAction(m_pAction, m_pRoot);
        EXPECT_EQ(BinNames(m_pAction, 0), c.bFiled ? "p" : "") << c.uShapeTag << " " << c.uPassTag;
    }

    // Two skins sharing a skeleton update it once; under a group with the
    // no-update bit, not at all.
    m_pRoot->Release();
    m_pRoot = XsNew<XGroup>();
    XBone* pBone = XsNew<XBone>();
    pBone->m_PoseMatrix.SetTranslation(1.0f, 0.0f, 0.0f);
    XGroup* pQuiet = NewGroup(m_pRoot);
    pQuiet->m_uFlags |= 0x20u << 24;
    for (XInteriorNode* pParent : {static_cast<XInteriorNode*>(pQuiet), static_cast<XInteriorNode*>(m_pRoot)})
        Adopt(pParent, XsNew<XSkin>())->m_pSkeleton.Set(pBone);
    pBone->m_Transform = c_IdentityMatrix4f;
    Frame(kBinSortNone, kBinSortNone);
    EXPECT_FLOAT_EQ(pBone->m_Transform.m41, 1.0f);
    pBone->m_Transform = c_IdentityMatrix4f;
    static_cast<XSkin*>(m_pRoot->GetChild(1))->m_pSkeleton.Set(nullptr);
    Frame(kBinSortNone, kBinSortNone);
    EXPECT_FLOAT_EQ(pBone->m_Transform.m41, 0.0f); // only the quiet skin has it now
    pBone->Release();
}
} // namespace

namespace
{
// The display list as Describe writes it, each world entry followed by its
// translation and a digest of all sixteen values.
std::string DescribeWithMatrices(XCullSortAction* pAction, XDisplayList* pList)
{
    std::string s = Describe(pAction, pList);
    for (const XMatrixEntry* pEntry : pAction->GetMatrixList())
    {
        const XMatrix4f& m = pEntry->m_Matrix;
        uint32_t uDigest = 0;
        const auto* pWords = reinterpret_cast<const uint8_t*>(&m);
        for (size_t i = 0; i < sizeof m; ++i)
            uDigest = uDigest * 31u + pWords[i];
        s += " [" + std::to_string(m.m41) + ',' + std::to_string(m.m42) + ',' + std::to_string(m.m43) + ' ' +
             std::to_string(uDigest) + ']';
    }
    for (uint32_t b = 0; b < 2; ++b)
    {
        s += " |";
        for (const XCullSortEntry* e : pAction->GetBinEntries(b))
            s += ' ' + std::to_string(e->uStateKey) + ':' + std::to_string(e->GetMatrixIndex());
    }
    return s;
}
} // namespace

// A kept walk must never file what the graph no longer holds: after every
// kind of change between frames (moved by a transform's setter or by a
// matrix written directly, hidden, shown, added, removed, a shader swapped,
// a shape turned blended, a core replaced, a kind that is not kept put in)
// the kept frame's list and bins equal those of an action walking afresh
// and of one walking and sorting with fast paths off, and a frame without a
// change files the kept walk instead of walking.
TEST_F(XsCullSort, KeptWalksShowEveryChangeInTheNextFrame)
{
    XSimpleShader* pS1 = XsNew<XSimpleShader>();
    XSimpleShader* pS2 = XsNew<XSimpleShader>();
    XTransform* pMove = XTransform::Create();
    XGroup* pA = NewGroup(m_pRoot, pMove);
    XShape* pA1 = NewShape(pA, "a1", -1.0f, pS1);
    XShape* pA2 = NewShape(pA, "a2", -2.0f, pS1);
    XMatrix* pFixed = XsNew<XMatrix>();
    XGroup* pB = NewGroup(m_pRoot, pFixed);
    XShape* pB1 = NewShape(pB, "b1", -3.0f, pS2);
    NewShape(pB, "b2", -4.0f, pS2, true);
    NewShape(m_pRoot, "c");
    XInteriorNode* pInner = Adopt(m_pRoot, XsNew<XInteriorNode>());
    NewShape(pInner, "d", -5.0f, pS1);
    // Groups of one shape under a matrix core (kept in one record each).
    XTransform* pMoveE = XTransform::Create();
    XGroup* pE = NewGroup(m_pRoot, pMoveE);
    XShape* pE1 = NewShape(pE, "e1", -9.0f, pS1);
    XMatrix* pFixedF = XsNew<XMatrix>();
    XGroup* pF = NewGroup(m_pRoot, pFixedF);
    XShape* pF1 = NewShape(pF, "f1", -10.0f, pS2);

    XCullSortAction* pFresh = NewCullSort();
    ASSERT_NE(pFresh, nullptr);
    // Walks and sorts every frame with fast paths off: the bins' sorts are
    // those of std::sort, not results taken again.
    XCullSortAction* pPlain = NewCullSort();
    ASSERT_NE(pPlain, nullptr);
    auto frame = [&](XCullSortAction* pAction, bool bKept) {
        pAction->ResetBins();
        pAction->SetBinSortMode(0, kBinSortStateKey);
        pAction->SetBinSortMode(1, kBinSortBackToFront);
        pAction->SetBinCamera(0, m_pCamera);
        pAction->SetBinCamera(1, m_pCamera);
        EXPECT_EQ(bKept ? pAction->ApplyKept(0, m_pRoot) : pAction->Apply(m_pRoot), S_OK);
        return DescribeWithMatrices(pAction, pAction->SortAndBuild());
    };
    XShape* pAdded = nullptr;
    struct Change
    {
        const char* pszName;
        std::function<void()> fn;
        bool bKeptAfter; // the frame after the change files a kept walk
    };
    const Change changes[] = {
        {"nothing", [] {}, true},
        {"moved by the setter", [&] { pMove->SetTranslate(1.0f, 2.0f, 3.0f); }, false},
        {"nothing after a move", [] {}, true},
        {"matrix written directly", [&] { pFixed->m_Matrix.m41 = 5.0f; }, false},
        {"hidden by visibility", [&] { pA->m_uVisible = 0; }, false},
        {"shown again", [&] { pA->m_uVisible = 1; }, false},
        {"hidden by flag", [&] { pB->SetInternalFlags(0x04); }, false},
        {"flag cleared", [&] { pB->SetInternalFlags(0); }, false},
        {"added", [&] { pAdded = NewShape(pA, "a3", -6.0f, pS2); }, false},
        {"removed", [&] { QorMFRemoveRefs(static_cast<XInteriorNode*>(pA), &XInteriorNode::m_Children, 0, 1); },
         false},
        {"removed and another added", [&] {
             QorMFRemoveRefs(static_cast<XInteriorNode*>(pA), &XInteriorNode::m_Children, 1, 1);
             NewShape(pA, "a4", -7.0f, pS1);
         }, false},
        {"shader swapped", [&] { pA2->m_pShader.Set(pS2); }, false},
        {"shader removed", [&] { pB1->m_pShader.Set(nullptr); }, false},
        {"turned blended", [&] { pB1->m_uFlags = kGeomClassTransparent << 1; }, false},
        {"core replaced", [&] {
             XTransform* pOther = XTransform::Create();
             pOther->SetTranslate(0.0f, -1.0f, 0.0f);
             pB->SetCore(pOther);
             pOther->Release();
         }, false},
        {"nothing after a new core", [] {}, true},
        {"one shape: moved by the setter", [&] { pMoveE->SetTranslate(0.0f, 1.0f, 0.0f); }, false},
        {"one shape: nothing after a move", [] {}, true},
        {"one shape: matrix written directly", [&] { pFixedF->m_Matrix.m42 = 2.0f; }, false},
        {"one shape: hidden by visibility", [&] { pE->m_uVisible = 0; }, false},
        {"one shape: shown again", [&] { pE->m_uVisible = 1; }, false},
        {"one shape: hidden by flag", [&] { pF->SetInternalFlags(0x04); }, false},
        {"one shape: flag cleared", [&] { pF->SetInternalFlags(0); }, false},
        {"one shape: shader swapped", [&] { pE1->m_pShader.Set(pS2); }, false},
        {"one shape: shader removed", [&] { pF1->m_pShader.Set(nullptr); }, false},
        {"one shape: turned blended", [&] { pE1->m_uFlags = kGeomClassTransparent << 1; }, false},
        {"one shape: the shape replaced", [&] {
             QorMFRemoveRefs(static_cast<XInteriorNode*>(pF), &XInteriorNode::m_Children, 0, 1);
             NewShape(pF, "f2", -11.0f, pS1);
         }, false},
        {"one shape: a second shape added", [&] { NewShape(pE, "e2", -12.0f, pS1); }, false},
        {"one shape: back to one", [&] {
             QorMFRemoveRefs(static_cast<XInteriorNode*>(pE), &XInteriorNode::m_Children, 1, 1);
         }, false},
        {"one shape: core replaced", [&] {
             XMatrix* pOther = XsNew<XMatrix>();
             pOther->m_Matrix.m41 = 3.0f;
             pF->SetCore(pOther);
             pOther->Release();
         }, false},
        {"one shape: nothing after the changes", [] {}, true},
        {"a kind that is not kept", [&] {
             XGroup* pLit = NewGroup(pInner, XsNew<XLightScope>());
             NewShape(pLit, "l", -8.0f, pS1);
         }, false},
        {"still not kept", [] {}, false},
    };
    frame(m_pAction, true);
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.pszName);
        change.fn();
        const uint32_t nReusesBefore = m_pAction->GetKeptReuseCount();
        const std::string strKept = frame(m_pAction, true);
        EXPECT_EQ(strKept, frame(pFresh, false));
        QorSetFastPathsEnabled(false);
        const std::string strPlain = frame(pPlain, false);
        QorSetFastPathsEnabled(true);
        EXPECT_EQ(strKept, strPlain);
        EXPECT_EQ(m_pAction->GetKeptReuseCount() - nReusesBefore, change.bKeptAfter ? 1u : 0u);
    }
    EXPECT_NE(pAdded, nullptr);
    (void)pA1;
    // With fast paths off every frame walks.
    QorSetFastPathsEnabled(false);
    const uint32_t nReuses = m_pAction->GetKeptReuseCount();
    EXPECT_EQ(frame(m_pAction, true), frame(pFresh, false));
    EXPECT_EQ(frame(m_pAction, true), frame(pFresh, false));
    EXPECT_EQ(m_pAction->GetKeptReuseCount(), nReuses);
    QorSetFastPathsEnabled(true);
    pFresh->Release();
    pPlain->Release();
    pS1->Release();
    pS2->Release();
}
