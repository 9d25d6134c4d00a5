// Bitmap resources: frame grids, textures, the shared per-layer sprite
// sets with their reused slots, and the transform hooks that write an
// instance's sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "XrmTestSupport.h"
#include "qorhelp/IXResourceManager.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xrm/XBitmapResource.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

namespace
{
// A texture font whose first binding holds a texture map of a fresh image.
XPsTexFont* NewAtlasShader()
{
    // The shader returned here holds its reference, map and image through nested fields, so the
    // caller handles a single pointer for the whole chain.
    XPsTexFont* pShader = QorCreateInstance<XPsTexFont>();
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    XOglTextureMap* pMap = QorCreateInstance<XOglTextureMap>();
    pMap->m_pTexture.Set(QorCreateInstance<XImage>());
    // A non-zero handle tells this map from the one ReplaceImage puts in, whose handle is expected
    // to read 0.
    pMap->m_uApiHandle = 7;
    pReference->m_pTextureMap.Set(pMap);
    // The first reference appended becomes binding 0, the one GetTexture(0) returns and the
    // descriptor's GetTexture goes by.
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pReference);
    return pShader;
}

// Builds a descriptor for a 256 by 128 image with a 4 by 2 grid of 8 frames; the caller picks the
// frame size. Nothing here makes size and grid agree: frames of 32 by 16 would fill an 8 by 8
// grid. No reference is taken for the caller, so tests that keep the object call AddRef first and
// Release at the end.
XBitmapDescriptor* NewBitmap(const char* pszId, uint16_t uFlags, uint16_t uFrameWidth, uint16_t uFrameHeight)
{
    XBitmapDescriptor* p = QorCreateInstance<XBitmapDescriptor>();
    p->SetResourceId(pszId);
    p->SetFlags(uFlags);
    p->SetImageSize(256, 128);
    p->SetFrames(4, 2, uFrameWidth, uFrameHeight, 8);
    p->SetShader(NewAtlasShader());
    return p;
}

// Reads element i of one of the set's array fields. T has to be named at the call, as it cannot be
// deduced from the field pointer. An index past the end records a test failure and yields T{}, so
// a short array is reported instead of being read out of bounds.
template <class T> T At(XSpriteSet* pSet, QorMFMember XSpriteSet::*pField, uint32_t i)
{
    uint32_t n = 0;
    const T* p = QorMFGetData<T>(pSet, pField, &n);
    EXPECT_LT(i, n);
    return i < n ? p[i] : T{};
}

bool Hidden(XContainer* p)
{
    return (p->GetInternalFlags() & 0x04) != 0;
}
} // namespace

// Each test starts with one bundle loaded, holding the bitmap "Icon". The bundle passes through
// MakeArchive, so m_pIcon is a descriptor read back from bytes and not the object NewBitmap made.
class BitmapTest : public GrmFixture
{
protected:
    std::vector<std::pair<uint32_t, uint32_t>> Pools() override { return {{kRDT_Bitmap, 4}}; }
    void SetUp() override
    {
        // The base class goes first because m_pManager, used right below, comes from it. TearDown
        // mirrors this: the bundle is unloaded while the manager is still there.
        GrmFixture::SetUp();
        const std::vector<uint8_t> bundle = MakeArchive({{GUID_GraphicalResource, NewBitmap("Icon", 0, 32, 16)}});
        ASSERT_EQ(m_pManager->LoadBundleFrom("Bitmaps", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
        m_pIcon = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor("Icon"));
        ASSERT_NE(m_pIcon, nullptr);
    }
    void TearDown() override
    {
        m_pManager->UnloadBundle("Bitmaps");
        GrmFixture::TearDown();
    }
    // Gives an instance of "Icon" in the named layer, or null when the manager refuses. The caller
    // releases what it gets. The static cast holds because "Icon" is a bitmap.
    XBitmapInstance* NewInstance(const char* pszLayer)
    {
        IXResourceInstance* p = nullptr;
        if (XFAILED(m_pManager->CreateInstance("Icon", &p, pszLayer, false)))
            return nullptr;
        return static_cast<XBitmapInstance*>(p);
    }
    // Goes from layer name to index to shape, and takes the sprite set from the shape's geometry.
    // A layer without a shape gives null.
    XSpriteSet* LayerSet(const char* pszLayer)
    {
        XShape* pShape = m_pIcon->GetLayerSpriteShape(m_pScript->FindLayerIndex(pszLayer));
        return pShape ? static_cast<XSpriteSet*>(pShape->m_pGeometry.Get()) : nullptr;
    }

    // Found anew by SetUp for each test and not released by the tests; it is used while the
    // "Bitmaps" bundle is loaded.
    XBitmapDescriptor* m_pIcon = nullptr;
};

TEST(XBitmapDescriptor, LoadFromDerivesTheFrameGridOrSizeAndRefusesAZeroDivisor)
{
    struct Case
    {
        // Flag 0x20 chooses what is derived. With it, a 4 by 2 grid on the 256 by 128 image gives
        // 256 / 4 = 64 and 128 / 2 = 64. Without it, frames of 32 by 16 give 256 / 32 = 8 across
        // and 128 / 16 = 8 up. The last two rows put a zero in a divisor that the chosen direction
        // needs.
        uint16_t uFlags, uAcross, uUp, uWidth, uHeight;
        HRESULT hr;
        uint16_t uWantAcross, uWantUp, uWantWidth, uWantHeight;
    } const cases[] = {
        {0x20, 4, 2, 0, 0, S_OK, 4, 2, 64, 64},   // size from the grid
        {0x00, 0, 0, 32, 16, S_OK, 8, 8, 32, 16}, // grid from the size
        {0x20, 0, 2, 0, 0, E_FAIL, 0, 0, 0, 0},   // zero grid
        {0x00, 4, 2, 32, 0, E_FAIL, 0, 0, 0, 0},  // zero size
    };
    for (const Case& c : cases)
    {
        XBitmapDescriptor* pOld = QorCreateInstance<XBitmapDescriptor>();
        XBitmapDescriptor* pNew = QorCreateInstance<XBitmapDescriptor>();
        pOld->AddRef();
        pNew->AddRef();
        pOld->SetFlags(c.uFlags);
        pOld->SetFrames(c.uAcross, c.uUp, c.uWidth, c.uHeight, 8);
        // Only pNew gets an image size and a shader; pOld carries just flags and frames. The 256
        // by 128 in the division is therefore the loading object's own.
        pNew->SetImageSize(256, 128);
        pNew->SetShader(NewAtlasShader());
        EXPECT_EQ(pNew->LoadFrom(pOld), c.hr) << c.uFlags << " " << c.uAcross << " " << c.uWidth;
        // A refused load must also leave the descriptor unloaded, not half set up.
        EXPECT_EQ(pNew->IsLoaded(), c.hr == S_OK);
        if (c.hr == S_OK)
        {
            EXPECT_EQ(pNew->GetFramesAcross(), c.uWantAcross);
            EXPECT_EQ(pNew->GetFramesUp(), c.uWantUp);
            EXPECT_EQ(pNew->GetFrameWidth(), c.uWantWidth);
            EXPECT_EQ(pNew->GetFrameHeight(), c.uWantHeight);
        }
        pOld->Release();
        pNew->Release();
    }
}

TEST(XBitmapDescriptor, FlagsBecomeTheShadersRenderStates)
{
    // The flags are on pOld while pNew starts with 0, so the states found on pNew's shader below
    // must have come across in LoadFrom.
    XBitmapDescriptor* pOld = NewBitmap("Old", 0x13, 32, 16);
    XBitmapDescriptor* pNew = NewBitmap("New", 0, 32, 16);
    pOld->AddRef();
    pNew->AddRef();
    ASSERT_EQ(pNew->LoadFrom(pOld), S_OK);
    XPsTexFont* pShader = pNew->GetShader();
    // Looks the state up afresh on each call and gives null when the shader has none of that
    // class. The later checks ask again instead of using pDepth or pBlend, because switching
    // replaces those objects.
    auto state = [pShader](QorClass* pClass) {
        const int32_t n = pShader->FindAttributeIndex(pClass);
        return n < 0 ? nullptr : pShader->GetAttribute(static_cast<uint32_t>(n));
    };
    XDepthTest* pDepth = static_cast<XDepthTest*>(state(&XDepthTest::c_class));
    XZBufferWriteEnable* pWrite = static_cast<XZBufferWriteEnable*>(state(&XZBufferWriteEnable::c_class));
    XBlendModeGL* pBlend = static_cast<XBlendModeGL*>(state(&XBlendModeGL::c_class));
    ASSERT_TRUE(pDepth && pWrite && pBlend);
    EXPECT_EQ(pDepth->m_eCompareFunction, kCompareFunctionLessEqual);
    EXPECT_TRUE(pWrite->m_bEnable);
    EXPECT_EQ(pBlend->m_eDestFactor, kBlendFactorOne);
    // Switching back replaces the states rather than adding more.
    pNew->SetAdditiveBlend(false);
    pNew->SetDepthTest(false);
    EXPECT_EQ(static_cast<XBlendModeGL*>(state(&XBlendModeGL::c_class))->m_eDestFactor, kBlendFactorOneMinusSrcAlpha);
    EXPECT_EQ(static_cast<XDepthTest*>(state(&XDepthTest::c_class))->m_eCompareFunction, kCompareFunctionAlways);
    // One depth test, one depth write and one blend state. Had the two switches above each added a
    // state, the count would be 5.
    EXPECT_EQ(pShader->GetAttributeCount(), 3u);
    // 0x13 is 0x10 + 0x02 + 0x01, so the two setters clear 0x10 and 0x02 between them and leave
    // 0x01 alone.
    EXPECT_EQ(pNew->GetFlags(), 0x01);
    pOld->Release();
    pNew->Release();
}

TEST_F(BitmapTest, TheTextureIsTheFirstBindingsMapWhileLoaded)
{
    XOglTextureMap* pMap = m_pIcon->GetTexture();
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap, m_pIcon->GetShader()->GetTexture(0)->GetTextureMap());
    XBitmapDescriptor* pLoose = NewBitmap("Loose", 0, 32, 16);
    pLoose->AddRef();
    // The loose bitmap does have a shader with a map in its first binding; it gives null because
    // it was not loaded.
    EXPECT_EQ(pLoose->GetTexture(), nullptr);
    pLoose->Release();
}

TEST_F(BitmapTest, InstancesShareOneSpriteSetPerLayerAndReuseFreedSlots)
{
    // Nothing exists for a layer before its first instance.
    EXPECT_EQ(m_pIcon->GetLayerGroup(m_pScript->FindLayerIndex("P:A")), nullptr);
    XBitmapInstance* pFirst = NewInstance("P:A");
    XBitmapInstance* pSecond = NewInstance("P:A");
    XBitmapInstance* pOther = NewInstance("P:B");
    ASSERT_TRUE(pFirst && pSecond && pOther);
    EXPECT_EQ(pFirst->GetSpriteIndex(), 0);
    EXPECT_EQ(pSecond->GetSpriteIndex(), 1);
    // Slots are counted per layer, so the first sprite of P:B is 0 again.
    EXPECT_EQ(pOther->GetSpriteIndex(), 0);
    XSpriteSet* pSet = LayerSet("P:A");
    ASSERT_NE(pSet, nullptr);
    EXPECT_NE(pSet, LayerSet("P:B"));
    EXPECT_EQ(pSet->m_FrameNumber.GetCount(), 2u);
    EXPECT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, 1).x, 16.0f); // half the frame
    EXPECT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, 1).y, 8.0f);
    XGroup* pGroup = m_pIcon->GetLayerGroup(m_pScript->FindLayerIndex("P:A"));
    XInteriorNode* pRoot = m_pScript->FindLayer("P:A")->GetNode();
    // The group hangs under the layer's own node, behind any children already there.
    EXPECT_EQ(pRoot->GetChild(pRoot->GetChildCount() - 1), pGroup);

    // Releasing an instance does not shrink the arrays, since that would shift the index pSecond
    // still holds. The slot is switched off through its enable byte, and the next instance takes
    // slot 0 instead of adding a third.
    pFirst->Release();
    EXPECT_EQ(At<uint8_t>(pSet, &XSpriteSet::m_Enable, 0), 0);
    XBitmapInstance* pThird = NewInstance("P:A");
    ASSERT_NE(pThird, nullptr);
    EXPECT_EQ(pThird->GetSpriteIndex(), 0);
    EXPECT_EQ(At<uint8_t>(pSet, &XSpriteSet::m_Enable, 0), 1);
    EXPECT_EQ(pSet->m_FrameNumber.GetCount(), 2u);

    // The last instance of a layer hides the layer's group and set; a new
    // one shows them again.
    pSecond->Release();
    pThird->Release();
    EXPECT_TRUE(Hidden(pGroup));
    EXPECT_TRUE(Hidden(pSet));
    // P:B still has pOther, so hiding goes layer by layer and not for the whole descriptor.
    EXPECT_FALSE(Hidden(m_pIcon->GetLayerGroup(m_pScript->FindLayerIndex("P:B"))));
    // pGroup and pSet were fetched before the layer emptied and are read again here: the emptied
    // layer keeps its group and set, and the new instance shows the same objects.
    XBitmapInstance* pAgain = NewInstance("P:A");
    ASSERT_NE(pAgain, nullptr);
    EXPECT_FALSE(Hidden(pGroup));
    EXPECT_FALSE(Hidden(pSet));
    pAgain->Release();
    pOther->Release();
    EXPECT_EQ(XBitmapDescriptor::GetNumAllocatedInstances(), 0u);
}

TEST_F(BitmapTest, AnUnknownLayerGivesNoInstance)
{
    EXPECT_EQ(NewInstance("Nowhere"), nullptr);
    // A failed creation must undo its own bookkeeping, so both the class-wide count and the
    // descriptor's count are back at zero.
    EXPECT_EQ(XBitmapDescriptor::GetNumAllocatedInstances(), 0u);
    EXPECT_EQ(m_pIcon->GetNumInstances(), 0u);
}

TEST_F(BitmapTest, TransformsColoursAndFramesGoIntoTheSprite)
{
    // pKeep takes slot 0 so that p gets slot 1. A write that ignored the index would land in slot
    // 0, which the checks on element 0 would notice.
    XBitmapInstance* pKeep = NewInstance("P:A");
    XBitmapInstance* p = NewInstance("P:A");
    ASSERT_TRUE(pKeep && p);
    XSpriteSet* pSet = LayerSet("P:A");
    const uint32_t i = p->GetSpriteIndex();

    p->SetPosition({1, 2, 3}, false);
    EXPECT_EQ(At<XCoord3f>(pSet, &XSpriteSet::m_Position, i).y, 2.0f);
    // The sprite's angle is the z component; x and y are zero here.
    p->SetRotation({0, 0, 0.5f}, false);
    EXPECT_EQ(pSet->m_Rotation.GetCount(), 2u); // made for every sprite
    EXPECT_EQ(At<float>(pSet, &XSpriteSet::m_Rotation, i), 0.5f);
    EXPECT_EQ(At<float>(pSet, &XSpriteSet::m_Rotation, 0), 0.0f);
    // A NaN angle is stored as 0 and does not leave the previous 0.5 in place.
    p->SetRotation({0, 0, std::numeric_limits<float>::quiet_NaN()}, false);
    EXPECT_EQ(At<float>(pSet, &XSpriteSet::m_Rotation, i), 0.0f);
    p->SetRotation({0, 0, std::numeric_limits<float>::infinity()}, false);
    EXPECT_EQ(At<float>(pSet, &XSpriteSet::m_Rotation, i), 0.0f);
    // The scale overwrites the size instead of multiplying it: the height was 8, and 6 gives 6,
    // not 48.
    p->SetScale({5, 6, 1}, false);
    EXPECT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, i).y, 6.0f);
    p->SetVisible(false);
    EXPECT_EQ(At<uint8_t>(pSet, &XSpriteSet::m_Enable, i), 0);

    p->SetColour({10, 20, 30, 40});
    // Like the rotations, the colours cover both sprites as soon as one is set; the sprite that
    // was not coloured reads 255.
    ASSERT_EQ(pSet->m_Color.GetCount(), 2u);
    EXPECT_EQ(At<XColor4ub>(pSet, &XSpriteSet::m_Color, i).g, 20);
    EXPECT_EQ(At<XColor4ub>(pSet, &XSpriteSet::m_Color, 0).g, 255);
    p->SetFrame(3);
    EXPECT_EQ(At<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, i), 3);

    // Matrices: the x axis gives the angle and width, the y axis the
    // height, negative when the image is mirrored.
    struct Case
    {
        // The expected values fit an angle of -atan2(ay, ax), the axis lengths as width and
        // height, and the sign of ax * by - ay * bx on the height. The quarter turn has ax = 0 and
        // ay = 2, so the angle is -pi/2, and 0 * 0 - 2 * -3 = 6 keeps the height at +3. The
        // mirrored row gives 2 * -3 = -6, hence -3.
        float ax, ay, bx, by;
        float fRotation, fWidth, fHeight;
    } const cases[] = {
        {2, 0, 0, 3, 0.0f, 2, 3},
        {2, 0, 0, -3, 0.0f, 2, -3},              // mirrored
        {0, 2, -3, 0, -1.5707964f, 2, 3},        // a quarter turn
        {-2, 0, 0, -3, -3.1415927f, 2, 3},       // a half turn
        {0, -2, 3, 0, 1.5707964f, 2, 3},         // a quarter turn back
    };
    for (const Case& c : cases)
    {
        // Three axis rows are followed by the translation row, so 7, 8, 9 becomes the position.
        XMatrix43f m = {c.ax, c.ay, 0, c.bx, c.by, 0, 0, 0, 1, 7, 8, 9};
        ASSERT_EQ(p->ApplyMatrix(m), S_OK);
        EXPECT_NEAR(At<float>(pSet, &XSpriteSet::m_Rotation, i), c.fRotation, 1e-6f) << c.ax << " " << c.ay;
        EXPECT_FLOAT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, i).x, c.fWidth);
        EXPECT_FLOAT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, i).y, c.fHeight);
        EXPECT_EQ(At<XCoord3f>(pSet, &XSpriteSet::m_Position, i).z, 9.0f);
    }
    // An x axis of length zero has no direction to take an angle from. It is still accepted and
    // simply gives a width of 0.
    XMatrix43f flat = {0, 0, 0, 0, 3, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(p->ApplyMatrix(flat), S_OK);
    EXPECT_EQ(At<XVector2f>(pSet, &XSpriteSet::m_Size, i).x, 0.0f);
    p->Release();
    pKeep->Release();
}

TEST_F(BitmapTest, LayerMatrixPlacesTheLayersGroup)
{
    const XMatrix43f m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 0};
    // No instance has been made in P:C, yet its group can be used right afterwards: placing a
    // layer is enough to give it one.
    EXPECT_EQ(m_pIcon->SetLayerMatrix(m, "P:C"), S_OK);
    XMatrix* pCore = static_cast<XMatrix*>(m_pIcon->GetLayerGroup(m_pScript->FindLayerIndex("P:C"))->GetCore());
    EXPECT_EQ(pCore->m_Matrix.m42, 20.0f);
    // Declared after the successful call, so it catches just the report of the unknown layer.
    AssertCatcher asserts;
    EXPECT_EQ(m_pIcon->SetLayerMatrix(m, "Nowhere"), E_FAIL);
    EXPECT_TRUE(asserts.Saw("iLayerIndex >= 0"));
}

TEST_F(BitmapTest, ReplaceImageSwapsTheTextureAndKeepsItOnFailure)
{
    IXResourceManager* pImages = QorGetResourceManager();
    ASSERT_NE(pImages, nullptr);
    XImage* pImage = QorCreateInstance<XImage>();
    pImage->AddRef();
    // ReplaceImage finds its image by name, so the image has to be registered under that name
    // first.
    ASSERT_EQ(pImages->AddImage("bitmap-test-new.tga", pImage), S_OK);
    XOglTextureMap* pOld = m_pIcon->GetTexture();
    // Keeps the old map alive after the swap. Without this reference the later reads through pOld
    // could touch a freed object, and a new map could even turn up at the same address.
    pOld->AddRef();

    EXPECT_EQ(m_pIcon->ReplaceImage("bitmap-test-missing.tga"), E_FAIL);
    EXPECT_EQ(m_pIcon->GetTexture(), pOld);

    m_pIcon->SetFlags(m_pIcon->GetFlags() | kSpriteFlag_KeepReplacedImage);
    ASSERT_EQ(m_pIcon->ReplaceImage("bitmap-test-new.tga"), S_OK);
    XOglTextureMap* pNew = m_pIcon->GetTexture();
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, pOld);
    EXPECT_EQ(pNew->m_pTexture.Get(), pImage);
    EXPECT_EQ(pNew->m_uApiHandle, 0u);
    EXPECT_NE(pOld->m_pTexture.Get(), pImage); // the old map is untouched
    // The binding has to be marked as modified too, since it is the same binding now pointing at
    // another map.
    EXPECT_TRUE(m_pIcon->GetShader()->GetTexture(0)->m_bDataModified);
    // Instances draw with the descriptor's shader, so they see it too.
    XBitmapInstance* p = NewInstance("P:A");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetTextureMap(), pNew);
    EXPECT_EQ(p->GetTextureImage(), pImage);
    p->Release();
    // Without flag 0x0040 the new map is customised as well.
    m_pIcon->SetFlags(0);
    // The same name gives the same image again, but in yet another map.
    ASSERT_EQ(m_pIcon->ReplaceImage("bitmap-test-new.tga"), S_OK);
    EXPECT_EQ(m_pIcon->GetTexture()->m_pTexture.Get(), pImage);
    EXPECT_NE(m_pIcon->GetTexture(), pNew);
    pOld->Release();
    pImage->Release();
    pImages->Purge(true);
}

TEST_F(BitmapTest, TheShaderReadsBackFromTheArchive)
{
    // The bundle of the fixture went through an archive: its shader, image
    // size and frames came back.
    ASSERT_NE(m_pIcon->GetShader(), nullptr);
    EXPECT_EQ(m_pIcon->GetShader()->GetTextureCount(), 1u);
    EXPECT_EQ(m_pIcon->GetFrameWidth(), 32);
    // Still the 4 that NewBitmap stored. LoadFrom would derive 256 / 32 = 8 from this frame size,
    // so loading a bundle keeps the saved grid as it is.
    EXPECT_EQ(m_pIcon->GetFramesAcross(), 4);
    m_pIcon->SetFrameCount(8);
    EXPECT_EQ(m_pIcon->GetFrameCount(), 8u);
}

TEST_F(BitmapTest, TheFuzzSeedBundleLoads)
{
    const std::vector<uint8_t> bytes = FuzzSeedBundle("bitmaps.bin", [&] {
        // The two seeds cover both directions: SeedGrid has bit 0x20 set and a frame size of 0,
        // leaving only the grid to go by, while SeedSize lacks the bit and gives a frame size.
        return MakeArchive({{GUID_GraphicalResource, NewBitmap("SeedGrid", 0x33, 0, 0)},
                            {GUID_GraphicalResource, NewBitmap("SeedSize", 0, 32, 16)}});
    });
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(m_pManager->LoadBundleFrom("Seed", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    IXResourceInstance* p = nullptr;
    ASSERT_EQ(m_pManager->CreateInstance("SeedSize", &p, "P:A", false), S_OK);
    // GetTexture is null for a bitmap that is not loaded, so this also shows that the descriptor
    // got through its load.
    EXPECT_NE(GrmDescriptorCast<XBitmapDescriptor>(p->GetDescriptor())->GetTexture(), nullptr);
    // The instance goes before its bundle is unloaded.
    p->Release();
    m_pManager->UnloadBundle("Seed");
}
