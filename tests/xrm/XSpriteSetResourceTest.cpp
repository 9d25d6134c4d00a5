// Sprite-set resources: loading with render states, instances with their
// own sprite nodes and frames, and the per-sprite arrays.
#include <gtest/gtest.h>

#include <string>

#include "XrmTestSupport.h"
#include "xctr/XMFImpl.h"
#include "xrm/XSpriteSetResource.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

namespace
{
// A group holding one shape: a sprite-set node of the class drawn with a
// texture font of two frames whose first binding repeats nothing.
template <class TNode> XSpriteSetDescriptor* NewSprites(const char* pszId, uint16_t uFlags)
{
    // The node class is the template argument because instances later get a node of the same class
    // as this geometry.
    XPsTexFont* pFont = QorCreateInstance<XPsTexFont>();
    XCoord2f* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, nullptr, 2);
    // Frame 1 starts at x 0.5, a value the instance tests look for when they check which copy of
    // the frames was changed.
    pCoords[0] = {0, 0};
    pCoords[1] = {0.5f, 0};
    QorMFGetWritableData<XVector2f>(pFont, &XPsTexFont::m_CharSizes, nullptr, 2);
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    XOglTextureMap* pMap = QorCreateInstance<XOglTextureMap>();
    // Clamp is the opposite of what flag 0x80 asks for, so a repeat mode found after loading must
    // have been set by the load.
    pMap->m_eAddressModeS = kAddressModeClamp;
    pMap->m_eAddressModeT = kAddressModeClamp;
    pReference->m_pTextureMap.Set(pMap);
    QorMFAppendRef(pFont, &XPsShaderInstance::m_Textures, pReference);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_pGeometry.Set(QorCreateInstance<TNode>());
    pShape->m_pShader.Set(pFont);
    XGroup* pGroup = QorCreateInstance<XGroup>();
    pGroup->AddChild(pShape);
    XSpriteSetDescriptor* p = QorCreateInstance<XSpriteSetDescriptor>();
    p->SetResourceId(pszId);
    p->SetFlags(uFlags);
    p->SetFrames(2, 1, 16, 16, 2);
    p->m_pGroup.Set(pGroup);
    p->m_pShape.Set(pShape);
    // No reference is taken here. A caller that keeps the descriptor calls AddRef first and
    // Release when done.
    return p;
}
} // namespace

TEST(XSpriteSetDescriptor, LoadFromTakesTheShapeAndAppliesTheFlags)
{
    // Only the source carries flags. The target starts with 0, so every state checked below must
    // have come through LoadFrom.
    XSpriteSetDescriptor* pOld = NewSprites<XSpriteSet>("Old", 0x93);
    XSpriteSetDescriptor* pNew = NewSprites<XSpriteSet>("New", 0);
    pOld->AddRef();
    pNew->AddRef();
    // Clearing the shape that NewSprites set makes LoadFrom supply it; otherwise the checks below
    // could pass on the old pointer.
    pNew->m_pShape.Set(nullptr);
    ASSERT_EQ(pNew->LoadFrom(pOld), S_OK);
    ASSERT_NE(pNew->GetShape(), nullptr);
    EXPECT_EQ(pNew->GetShape(), pNew->GetGroup()->GetChild(0));
    // With getters that give 0 or 1, a sum of 3 needs all three states on.
    EXPECT_EQ(pNew->GetDepthTest() + pNew->GetDepthWrite() + pNew->GetAdditiveBlend(), 3u);
    XPsTexFont* pFont = static_cast<XPsTexFont*>(pNew->GetShape()->m_pShader.Get());
    // A negative index means the font has no attribute of that class. The lambda turns it into
    // null before the cast to unsigned could make it a huge index.
    auto state = [pFont](QorClass* pClass) {
        const int32_t n = pFont->FindAttributeIndex(pClass);
        return n < 0 ? nullptr : pFont->GetAttribute(static_cast<uint32_t>(n));
    };
    ASSERT_NE(state(&XDepthTest::c_class), nullptr);
    EXPECT_EQ(static_cast<XDepthTest*>(state(&XDepthTest::c_class))->m_eCompareFunction, kCompareFunctionLessEqual);
    EXPECT_TRUE(static_cast<XZBufferWriteEnable*>(state(&XZBufferWriteEnable::c_class))->m_bEnable);
    // A destination factor of one keeps the colour already drawn and adds the sprite to it, which
    // is additive blending.
    EXPECT_EQ(static_cast<XBlendModeGL*>(state(&XBlendModeGL::c_class))->m_eDestFactor, kBlendFactorOne);
    // Flag 0x80: the atlas repeats.
    XTextureMap* pMap = pFont->GetTexture(0)->GetTextureMap();
    EXPECT_EQ(pMap->m_eAddressModeS, kAddressModeRepeat);
    EXPECT_EQ(pMap->m_eAddressModeT, kAddressModeRepeat);
    pOld->Release();
    pNew->Release();
}

class SpriteSetTest : public GrmFixture
{
protected:
    // Each pair is a resource type and the size of its instance pool.
    std::vector<std::pair<uint32_t, uint32_t>> Pools() override { return {{kRDT_SpriteSet, 4}}; }
    void SetUp() override
    {
        GrmFixture::SetUp();
        const std::vector<uint8_t> bundle =
            MakeArchive({{GUID_GraphicalResource, NewSprites<XSpriteSet>("Dots", 0)},
                         {GUID_GraphicalResource, NewSprites<XPlaneAlignedSpriteSet>("Flat", 0)}});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // "Dots" and "Flat" being there.
        ASSERT_EQ(m_pManager->LoadBundleFrom("Sprites", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }
    void TearDown() override
    {
        // The bundle goes first, while the fixture's manager still exists. The count is read last,
        // after the base class has torn down.
        m_pManager->UnloadBundle("Sprites");
        GrmFixture::TearDown();
        EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u);
    }
    // Gives null on failure, so callers check before use, and they release what they get. The cast
    // is unchecked: the name must be that of a sprite set.
    XSpriteSetInstance* NewInstance(const char* pszName)
    {
        IXResourceInstance* p = nullptr;
        if (XFAILED(m_pManager->CreateInstance(pszName, &p, "P:A", false)))
            return nullptr;
        return static_cast<XSpriteSetInstance*>(p);
    }
};

TEST_F(SpriteSetTest, InstancesOwnTheirSpritesAndFrames)
{
    XSpriteSetInstance* pA = NewInstance("Dots");
    XSpriteSetInstance* pB = NewInstance("Dots");
    ASSERT_TRUE(pA && pB);
    XSpriteSetDescriptor* pDescriptor = GrmGetDescriptor<XSpriteSetDescriptor>(pA);
    // A new, empty node of the descriptor's kind.
    EXPECT_NE(pA->GetSpriteSet(), pDescriptor->GetShape()->m_pGeometry.Get());
    EXPECT_NE(pA->GetSpriteSet(), pB->GetSpriteSet());
    // Comparing class pointers demands exactly XSpriteSet; a dynamic cast would also accept a
    // derived node.
    EXPECT_EQ(pA->GetSpriteSet()->GetClass(), &XSpriteSet::c_class);
    // Sprites start empty, but the two frames come from the descriptor's font.
    EXPECT_EQ(pA->GetSpriteCount(), 0u);
    EXPECT_EQ(pA->GetFrameCount(), 2u);

    // Frames changed on one instance stay its own.
    ASSERT_EQ(pA->SetFrameCount(3), S_OK);
    uint32_t n = 0;
    XCoord2f* pCoords = pA->GetFrameCoords(&n);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(pCoords[1].x, 0.5f); // kept
    // Writes through A's pointer. If the array were shared, 0.25 would show up in B or in the
    // descriptor's font, so both are read back and must still give 0.5.
    pCoords[1].x = 0.25f;
    EXPECT_EQ(pB->GetFrameCount(), 2u);
    EXPECT_EQ(pB->GetFrameCoords(&n)[1].x, 0.5f);
    XPsTexFont* pDescriptorFont = static_cast<XPsTexFont*>(pDescriptor->GetShape()->m_pShader.Get());
    EXPECT_EQ(pDescriptorFont->m_CharCoords.GetCount(), 2u);
    EXPECT_EQ(QorMFGetData<XCoord2f>(pDescriptorFont, &XPsTexFont::m_CharCoords, &n)[1].x, 0.5f);
    pA->Release();
    pB->Release();
    // This count is static and covers the whole pool, so both releases must have given their
    // instances back.
    EXPECT_EQ(XSpriteSetDescriptor::GetNumAllocatedInstances(), 0u);
}

TEST_F(SpriteSetTest, SpriteCountSetsTheArraysAndHidesAnEmptySet)
{
    XSpriteSetInstance* p = NewInstance("Dots");
    ASSERT_NE(p, nullptr);
    uint32_t n = 99;
    EXPECT_EQ(p->GetSizes(&n), nullptr); // no sprites: nothing to make
    ASSERT_EQ(p->SetSpriteCount(4), S_OK);
    XSpriteSet* pSet = p->GetSpriteSet();
    // Bit 0x04 hides the node. It is clear with four sprites and must be set again once the count
    // drops to 0 below.
    EXPECT_EQ((pSet->GetInternalFlags() & 0x04), 0);
    // Sizes and colours are optional arrays: asking for them here makes them with one entry per
    // sprite.
    XVector2f* pSizes = p->GetSizes(&n);
    ASSERT_NE(pSizes, nullptr);
    EXPECT_EQ(n, 4u);
    XColor4ub* pColours = p->GetColours(&n);
    ASSERT_NE(pColours, nullptr);
    // Marks one entry so that the next SetSpriteCount(4) can be seen to keep the contents and not
    // just the length.
    pColours[2] = {9, 9, 9, 9};
    EXPECT_EQ(p->GetEnables(&n)[3], 1);
    EXPECT_TRUE(pSet->HasValidArrays());

    // The same count keeps everything, sizes and colours included.
    ASSERT_EQ(p->SetSpriteCount(4), S_OK);
    EXPECT_EQ(pSet->m_Size.GetCount(), 4u);
    EXPECT_EQ(p->GetColours(&n)[2].r, 9);
    // Another count starts over without the optional arrays.
    ASSERT_EQ(p->SetSpriteCount(2), S_OK);
    // The fields are counted directly, since GetColours and GetSizes would make the arrays again
    // and hide that they were dropped.
    EXPECT_EQ(pSet->m_Color.GetCount(), 0u);
    EXPECT_EQ(pSet->m_Size.GetCount(), 0u);
    EXPECT_EQ(p->ReadColours(&n)[1].r, 1); // defaults of the read-only view
    EXPECT_EQ(p->ReadSizes(&n)[0].x, 1.0f);
    ASSERT_EQ(p->SetSpriteCount(0), S_OK);
    EXPECT_NE((pSet->GetInternalFlags() & 0x04), 0);
    EXPECT_EQ(p->GetRotations(&n), nullptr);
    p->Release();
}

TEST_F(SpriteSetTest, APlaneAlignedDescriptorGivesPlaneAlignedNodes)
{
    XSpriteSetInstance* p = NewInstance("Flat");
    ASSERT_NE(p, nullptr);
    // The dynamic cast gives null for any other node class, so the check below proves the kind.
    XPlaneAlignedSpriteSet* pSet = QorDynamicCast<XPlaneAlignedSpriteSet>(p->GetSpriteSet());
    ASSERT_NE(pSet, nullptr);
    // The axis starts with x at 0, so the 1 read after the setter shows that it reached this node.
    EXPECT_EQ(pSet->m_PlaneXAxis.x, 0.0f);
    EXPECT_EQ(p->SetPlaneXAxis({1, 0, 0}), S_OK);
    EXPECT_EQ(pSet->m_PlaneXAxis.x, 1.0f);
    p->Release();
}

TEST_F(SpriteSetTest, ANewInstanceStartsAtTheOrigin)
{
    ExpectANewInstanceStartsAtTheOrigin(m_pManager, "Dots");
}

TEST_F(SpriteSetTest, TheFuzzSeedBundleLoads)
{
    // The bytes come from the committed seed, so a change to this lambda takes effect only once
    // the seed is written afresh.
    const std::vector<uint8_t> bytes = FuzzSeedBundle("sprites.bin", [&] {
        return MakeArchive({{GUID_GraphicalResource, NewSprites<XBillboardSpriteSet>("SeedBillboards", 0x93)},
                            {GUID_GraphicalResource, NewSprites<XPlaneAlignedSpriteSet>("SeedFlat", 0)}});
    });
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(m_pManager->LoadBundleFrom("Seed", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    XSpriteSetInstance* p = NewInstance("SeedBillboards");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(QorDynamicCast<XBillboardSpriteSet>(p->GetSpriteSet()), nullptr);
    EXPECT_EQ(p->GetFrameCount(), 2u);
    p->Release();
    // TearDown unloads only "Sprites", so this bundle is unloaded here, after its instance is
    // released.
    m_pManager->UnloadBundle("Seed");
}
