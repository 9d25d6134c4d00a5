// The pool of shared render-state attributes against a plain first-match
// scan, and the attribute optimiser sharing through it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XResourceManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Optimise.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Transparency.h"

namespace
{
// Gives each test the pool singleton and checks at the end that no attribute outlives it. A test
// therefore has to release everything it got from New, or the counts in TearDown fail.
class SharedAttributePool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_pPool = QorGetSingleton<XResourceManager>();
        ASSERT_NE(m_pPool, nullptr);
        m_pPool->AddRef();
    }
    void TearDown() override
    {
        m_pPool->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XResourceManager), S_OK);
        // These counts hold only once the singleton is gone, since the pool itself may keep
        // attributes alive until then.
        EXPECT_EQ(XAlphaTest::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XBlendModeGL::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XZBufferWriteEnable::c_class.GetInstanceCount(), 0u);
    }
    // The object comes back with one reference, which the caller must release.
    template <class T>
    static T* New()
    {
        T* p = QorCreateInstance<T>();
        p->AddRef();
        return p;
    }
    XResourceManager* m_pPool = nullptr;
};

// Attributes drawn from few states (disabled and shared tests among them,
// -0 beside +0) get exactly the answer of a first-match scan.
TEST_F(SharedAttributePool, AnswersAsAFirstMatchScan)
{
    // The fixed seed gives the same sequence on every run, so the attribute number in a failure
    // message can be reproduced. With at most 36 alpha tests and 9 blend modes to draw from, 600
    // draws must repeat many states.
    std::mt19937 rng(7);
    std::vector<XAttribute*> reference, all;
    for (int n = 0; n < 600; ++n)
    {
        XAttribute* p = nullptr;
        if (rng() % 2)
        {
            XAlphaTest* pTest = New<XAlphaTest>();
            pTest->m_bEnable = rng() % 2;
            pTest->m_eCompareFunction = static_cast<CompareFunction>(rng() % 3);
            // The two zeros compare equal as floats but differ in their bits, so a lookup keyed on
            // raw bits could disagree with IsEqual here.
            const float af[] = {0.0f, -0.0f, 0.5f};
            pTest->m_fRefValue = af[rng() % 3];
            if (rng() % 2)
                pTest->SetInternalFlags(pTest->GetInternalFlags() | 0x01);
            p = pTest;
        }
        else
        {
            XBlendModeGL* pBlend = New<XBlendModeGL>();
            pBlend->m_eSourceFactor = static_cast<BlendFactor>(rng() % 3);
            pBlend->m_eDestFactor = static_cast<BlendFactor>(rng() % 3);
            p = pBlend;
        }
        // Keeps the reference from New until the end of the test. The bare pointers in reference
        // thus stay valid, and no address is reused while pointers are being compared.
        all.push_back(p);
        XAttribute* pWant = nullptr;
        // The scan runs in order of first arrival, so the oldest equal attribute wins. If none is
        // equal, p itself joins the list and is the expected answer.
        for (XAttribute* pPooled : reference)
            if (pPooled->IsEqual(p))
            {
                pWant = pPooled;
                break;
            }
        if (!pWant)
            reference.push_back(pWant = p);
        XAttribute* pGot = m_pPool->ShareAttribute(p);
        ASSERT_EQ(pGot, pWant) << "attribute " << n;
        // ShareAttribute returns a reference of its own, apart from the one kept in all.
        pGot->Release();
        // Purging in mid-run lets the remaining 299 attributes show that lookups still work
        // afterwards.
        if (n == 300)
        {
            // Purging keeps what is still held, and the answers with it.
            EXPECT_EQ(m_pPool->Purge(false), S_OK);
            EXPECT_EQ(m_pPool->GetSharedAttributeCount(), reference.size());
        }
    }
    for (XAttribute* p : all)
        p->Release();
}

TEST_F(SharedAttributePool, OptimiserSharesShareableAttributes)
{
    XGroup* pRoot = QorCreateInstance<XGroup>();
    pRoot->AddRef();
    std::vector<XSimpleShader*> shaders;
    std::vector<XBlendModeGL*> blends;
    for (int i = 0; i < 3; ++i)
    {
        XShape* pShape = New<XShape>();
        XSimpleShader* pShader = New<XSimpleShader>();
        XBlendModeGL* pBlend = New<XBlendModeGL>();
        pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, pBlend);
        pShape->m_pShader.Set(pShader);
        pRoot->AddChild(pShape);
        // The group now holds the shape. The references to the shader and blend mode stay with the
        // test, so the pointers can still be compared after the optimiser has replaced an
        // attribute.
        pShape->Release();
        shaders.push_back(pShader);
        blends.push_back(pBlend);
    }
    // Each shader got one attribute, so element 0 is its blend mode; the cast allows a direct
    // comparison with the pointers in blends.
    auto BlendOf = [](XSimpleShader* p) { return static_cast<XContainer*>(p->m_Attributes.Elements<IXSerializable*>()[0]); };

    XOptimizeAttributesAction* pAction = New<XOptimizeAttributesAction>();
    // Without the shareable flag nothing is shared.
    ASSERT_EQ(pAction->Apply(pRoot), S_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BlendOf(shaders[i]), blends[i]);
    pAction->SetMarkShareable(1);
    ASSERT_EQ(pAction->Apply(pRoot), S_OK);
    // The three blend modes have equal states. The first one visited becomes the shared object,
    // and the shaders of the other two are switched over to it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BlendOf(shaders[i]), blends[0]);
    EXPECT_EQ(blends[0]->GetInternalFlags() & 0x01, 0x01);
    pAction->Release();
    for (int i = 0; i < 3; ++i)
    {
        shaders[i]->Release();
        blends[i]->Release();
    }
    pRoot->Release();
    // The shaders, the scene and the test have let go by now, so the purge can drop what only the
    // pool still holds.
    m_pPool->Purge(false);
}
// The render states the transparency set-up gives shaders come from the
// pool: two set-up actions hand out the same objects.
TEST_F(SharedAttributePool, TransparencySetUpSharesItsStates)
{
    XInitTransparencyAction* pFirst = New<XInitTransparencyAction>();
    XInitTransparencyAction* pSecond = New<XInitTransparencyAction>();
    // Both actions stay alive throughout the comparison, so equal pointers mean one shared object
    // and not a reused address. GetShared passes on no reference, hence no release in the loop.
    for (auto e : {XInitTransparencyAction::kBlend, XInitTransparencyAction::kNoDepthWrite,
                   XInitTransparencyAction::kSoftAlphaTest, XInitTransparencyAction::kHardAlphaTest})
    {
        ASSERT_NE(pFirst->GetShared(e), nullptr);
        EXPECT_EQ(pFirst->GetShared(e), pSecond->GetShared(e));
    }
    // Sharing must stop at equal states: these two differ and have to remain separate objects.
    EXPECT_NE(pFirst->GetShared(XInitTransparencyAction::kSoftAlphaTest),
              pFirst->GetShared(XInitTransparencyAction::kHardAlphaTest));
    pFirst->Release();
    pSecond->Release();
    m_pPool->Purge(false);
}
} // namespace
