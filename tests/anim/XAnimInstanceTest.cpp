// The animation instance bound to a small scene graph by "|" paths: blended
// components written through the field descriptors, the normalising and
// maximum flags, the targets the flags choose, and the bindings refused.
#include <gtest/gtest.h>

#include <cstring>

#include "AnimTestSupport.h"
#include "anim/XAnimInstance.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"

namespace
{
uint8_t FieldIndex(XContainer* pCtr, const char* pszName)
{
    const std::vector<XFieldDescriptor*>& list = pCtr->GetContainerClass()->GetFieldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i]->GetName(), pszName) == 0)
            return static_cast<uint8_t>(i);
    ADD_FAILURE() << pszName;
    return 0;
}

template <class T>
T* Named(const char* pszName)
{
    T* p = AnimNew<T>();
    p->m_strName = pszName;
    return p;
}

// top ─┬ arm (a decoy, outside "root")
//      └ root ── arm (transform core) ── hand (shape: constant colour set,
//                                             shader with a placement stage)
struct Scene
{
    XGroup* pTop = Named<XGroup>("top");
    XGroup* pDecoy = Named<XGroup>("arm");
    XGroup* pRoot = Named<XGroup>("root");
    XGroup* pArm = Named<XGroup>("arm");
    XShape* pHand = Named<XShape>("hand");
    XTransform* pDecoyCore = AnimNew<XTransform>();
    XTransform* pCore = AnimNew<XTransform>();
    XTriangleSet* pGeometry = AnimNew<XTriangleSet>();
    XConstColorSet* pColours = AnimNew<XConstColorSet>();
    XSimpleShader* pShader = AnimNew<XSimpleShader>();
    XTextureStage* pStage = AnimNew<XTextureStage>();
    XTexturePlacement2D* pPlacement = AnimNew<XTexturePlacement2D>();

    Scene()
    {
        pTop->AddChild(pDecoy);
        pTop->AddChild(pRoot);
        pRoot->AddChild(pArm);
        pArm->AddChild(pHand);
        pDecoy->SetCore(pDecoyCore);
        pArm->SetCore(pCore);
        pCore->m_Translate = {0, 0, 7};
        pHand->m_pGeometry.Set(pGeometry);
        pGeometry->m_pColorSet.Set(pColours);
        pHand->m_pShader.Set(pShader);
        pStage->m_pTextureGen.Set(pPlacement);
        QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pStage);
    }
    ~Scene()
    {
        for (XContainer* p : std::initializer_list<XContainer*>{pDecoy, pRoot, pArm, pHand, pDecoyCore, pCore,
                                                                pGeometry, pColours, pShader, pStage, pPlacement})
            p->Release();
        pTop->Release();
    }
};

XAnimClipLibrary* NewLibrary(std::initializer_list<XAnimAttributeDesc> attributes)
{
    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    pLibrary->AddRef();
    pLibrary->SetAttributeCount(static_cast<uint32_t>(attributes.size()));
    uint32_t i = 0;
    for (const XAnimAttributeDesc& a : attributes)
        *pLibrary->GetAttribute(i++) = a;
    return pLibrary;
}

// A constant curve of attribute a.
XAnimCurve Const(uint16_t a, float v)
{
    return Curve(a, {Key(0, v), Key(10, v)});
}

TEST(AnimInstance, BindsByPathsAndBlendsThroughTheDescriptors)
{
    const uint32_t nLive = AnimLiveObjects();
    {
        Scene scene;
        const uint8_t uTranslate = FieldIndex(scene.pCore, "Translate");
        const uint8_t uBounds = FieldIndex(scene.pHand, "Bounds");
        XAnimClipLibrary* pLibrary = NewLibrary({{"root|arm", uTranslate, 0, XAnimInstance::kFlagCore},
                                                 {"root|arm", uTranslate, 1, XAnimInstance::kFlagCore | 8},
                                                 {"hand", uBounds, 3, 16}});
        std::vector<XAnimCurve>* pCurves = nullptr;
        pLibrary->AddClipCurves({"a", 10}, &pCurves, 0);
        *pCurves = {Const(0, 2), Const(1, 4), Const(2, 3)};
        pLibrary->AddClipCurves({"b", 10}, &pCurves, 0);
        *pCurves = {Const(1, 8), Const(2, 5)};

        XAnimInstance* pInstance = AnimNew<XAnimInstance>();
        ASSERT_EQ(pInstance->Update(), E_FAIL); // nothing bound
        ASSERT_EQ(pInstance->Bind(scene.pTop), E_FAIL); // no library
        pInstance->SetClipLibrary(pLibrary);
        ASSERT_EQ(pInstance->Bind(scene.pTop), S_OK);
        EXPECT_EQ(pInstance->GetRoot(), scene.pTop);
        EXPECT_EQ(pInstance->GetAttribute(0), scene.pCore); // not the decoy's
        EXPECT_EQ(pInstance->GetAttribute(2), scene.pHand);
        // Bound targets are marked.
        EXPECT_EQ(scene.pCore->GetInternalFlags() & 0x09, 0x08);

        pInstance->SetClipWeight(0, 0.5f);
        pInstance->SetClipWeight(1, 0.25f);
        ASSERT_EQ(pInstance->Update(), S_OK);
        EXPECT_FLOAT_EQ(scene.pCore->m_Translate.x, 1.0f);              // 0.5 · 2
        EXPECT_FLOAT_EQ(scene.pCore->m_Translate.y, (2.0f + 2.0f) / 0.75f); // normalised
        EXPECT_FLOAT_EQ(scene.pCore->m_Translate.z, 7.0f);              // never animated
        EXPECT_FLOAT_EQ(scene.pHand->m_Bounds.Radius, 5.0f);            // the larger value
        EXPECT_EQ(scene.pDecoyCore->m_Translate.x, 0.0f);

        // A weight that stays nonzero leaves the touched set as it is; one
        // that turns off marks it for rebuilding.
        EXPECT_FALSE(pInstance->IsDirty());
        pInstance->SetClipWeight(0, 0.7f);
        EXPECT_FALSE(pInstance->IsDirty());
        pInstance->SetClipWeight(0, 0.0f);
        EXPECT_TRUE(pInstance->IsDirty());

        // Posing the end of clip 0 writes its last keys at full weight.
        scene.pCore->m_Translate = {0, 0, 7};
        ASSERT_EQ(pInstance->PoseClipEnd(0), S_OK);
        EXPECT_FLOAT_EQ(scene.pCore->m_Translate.x, 2.0f);
        EXPECT_EQ(pInstance->GetClipState(0)->fWeight, 0.0f);
        pInstance->Release();
        pLibrary->Release();
    }
    EXPECT_EQ(AnimLiveObjects(), nLive);
}

TEST(AnimInstance, FlagsChooseTheColourSetAndTheTextureGenerator)
{
    Scene scene;
    const uint8_t uColor = FieldIndex(scene.pColours, "Color");
    const uint8_t uOffset = FieldIndex(scene.pPlacement, "Offset");
    XAnimClipLibrary* pLibrary = NewLibrary({{"hand", uColor, 2, XAnimInstance::kFlagColorSet},
                                             {"hand", uOffset, 1, XAnimInstance::kFlagTextureGen}});
    std::vector<XAnimCurve>* pCurves = nullptr;
    pLibrary->AddClipCurves({"a", 10}, &pCurves, 0);
    *pCurves = {Const(0, 0.25f), Const(1, 0.75f)};
    XAnimInstance* pInstance = AnimNew<XAnimInstance>();
    pInstance->SetClipLibrary(pLibrary);
    ASSERT_EQ(pInstance->Bind(scene.pRoot), S_OK);
    pInstance->SetClipWeight(0, 1.0f);
    ASSERT_EQ(pInstance->Update(), S_OK);
    EXPECT_FLOAT_EQ(scene.pColours->m_Color.b, 0.25f);
    EXPECT_FLOAT_EQ(scene.pColours->m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(scene.pPlacement->m_Offset.y, 0.75f);
    // Bound directly to the shape, flag 4 no longer reaches the shader: the
    // shape itself has no field of that index.
    AssertCatcher catcher;
    EXPECT_EQ(pInstance->BindDirect(nullptr), E_FAIL);
    pInstance->Release();
    pLibrary->Release();
}

TEST(AnimInstance, BindingsThatCannotBeMadeFail)
{
    Scene scene;
    XShape* pBare = Named<XShape>("bare"); // no geometry, no shader
    scene.pRoot->AddChild(pBare);
    const uint8_t uTranslate = FieldIndex(scene.pCore, "Translate");
    const uint8_t uChildren = FieldIndex(scene.pRoot, "Children");
    struct Case
    {
        const char* pszName;
        XAnimAttributeDesc attribute;
        const char* pszReport; // null: no report expected
    } cases[] = {
        {"no such node", {"root|leg", 0, 0, 0}, nullptr},
        {"a core on a shape", {"hand", uTranslate, 0, XAnimInstance::kFlagCore}, "IsKindOf"},
        {"a colour set of a shape without geometry", {"bare", 0, 0, XAnimInstance::kFlagColorSet}, nullptr},
        {"a texture stage of a shape without a shader", {"bare", 0, 0, XAnimInstance::kFlagTextureGen}, nullptr},
        {"a field past the list", {"root", 200, 0, 0}, "pFD != 0"},
        {"an array field", {"root", uChildren, 0, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        XAnimClipLibrary* pLibrary = NewLibrary({{"root|arm", uTranslate, 0, XAnimInstance::kFlagCore}, c.attribute});
        XAnimInstance* pInstance = AnimNew<XAnimInstance>();
        pInstance->SetClipLibrary(pLibrary);
        AssertCatcher catcher;
        EXPECT_EQ(pInstance->Bind(scene.pTop), E_FAIL);
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport));
        }
        // The binding made before the failure remains; the root is not taken.
        EXPECT_EQ(pInstance->GetAttribute(0), scene.pCore);
        EXPECT_EQ(pInstance->GetRoot(), nullptr);
        pInstance->Release();
        pLibrary->Release();
    }
    pBare->Release();
}

// Paths name a chain of ancestors in order, not consecutive levels; the
// first name is looked for anywhere below the root. Found through the scene
// search action, which works in a process where nothing set the action
// system up first (each test runs alone under ctest).
TEST(AnimInstance, PathsFollowAncestorsInOrder)
{
    Scene scene;
    const uint8_t uBounds = FieldIndex(scene.pHand, "Bounds");
    const struct
    {
        const char* pszPath;
        XContainer* pExpected; // null: the binding fails
    } cases[] = {
        {"arm", scene.pDecoy},
        {"root|arm", scene.pArm},
        {"root|hand", scene.pHand}, // levels need not be consecutive
        {"top|root|arm|hand", scene.pHand},
        {"hand|root", nullptr},
        {"leg", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszPath);
        XAnimClipLibrary* pLibrary = NewLibrary({{c.pszPath, uBounds, 3, 0}});
        XAnimInstance* pInstance = AnimNew<XAnimInstance>();
        pInstance->SetClipLibrary(pLibrary);
        EXPECT_EQ(pInstance->Bind(scene.pTop), c.pExpected ? S_OK : E_FAIL);
        if (c.pExpected)
        {
            EXPECT_EQ(pInstance->GetAttribute(0), c.pExpected);
        }
        pInstance->Release();
        pLibrary->Release();
    }
}
} // namespace
