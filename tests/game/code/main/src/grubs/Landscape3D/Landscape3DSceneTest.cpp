// The landscape built into a resource manager's scene: the custom resource
// "Landscape" made with "Main:Landscape,ForegroundShadow:Shadow" hands its
// group to "CreateLandscapeGeometry", which receives the two multi-shapes;
// the theme's missing bitmap gives "DummyTexture"; the fort loader copies
// the right fort's blocks into the left one's image and binds it; the
// instance follows the visibility.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Landscape3DTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "support/AssertCatcher.h"
#include "support/TestContainers.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"

namespace landscape3d_scene_test
{
// Saves typed objects as one object list and returns the bytes, in the form the manager's load
// calls take. The list is created held and released here. Callers pass freshly created objects and
// do not use them again afterwards.
std::vector<uint8_t> Archive(const std::vector<std::pair<GUID, XContainer*>>& objects)
{
    XObjectList* pList = QorCreateHeld<XObjectList>();
    for (const auto& [type, pObject] : objects)
        pList->AddObject(type, pObject);
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return bytes;
}

// A DXT5 image of the size with bytes from the seed.
XImage* NewImage(uint32_t uWidth, uint32_t uHeight, uint8_t uSeed)
{
    XImage* p = QorCreateInstance<XImage>();
    EXPECT_TRUE(FillTestImage(p, kImageFormat_DXT5, uWidth, uHeight, uSeed));
    return p;
}

// A loaded bitmap: a texture font whose first binding is a texture map of
// the image.
XBitmapDescriptor* NewBitmap(const char* pszId, XImage* pImage)
{
    XPsTexFont* pShader = QorCreateInstance<XPsTexFont>();
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    XOglTextureMap* pMap = QorCreateInstance<XOglTextureMap>();
    pMap->m_pTexture.Set(pImage);
    pMap->m_eMipFilter = kFilterModeLinear;
    pReference->m_pTextureMap.Set(pMap);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pReference);
    XBitmapDescriptor* p = QorCreateInstance<XBitmapDescriptor>();
    p->SetResourceId(pszId);
    p->SetImageSize(static_cast<uint16_t>(pImage->m_uWidth), static_cast<uint16_t>(pImage->m_uHeight));
    p->SetFrames(1, 1, static_cast<uint16_t>(pImage->m_uWidth), static_cast<uint16_t>(pImage->m_uHeight), 1);
    p->SetShader(pShader);
    return p;
}

// Gives the test a working resource manager: instance limits, cull sort, scene script, string
// tables with the callback, then a bundle with the landscape resource and its bitmaps. The
// landscape itself is built by the test, because it looks these things up while building.
class Landscape3DScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(m_pManager, nullptr);
        // The fixture takes its own reference to the singleton. TearDown gives it back before it
        // asks for the singleton to be released.
        m_pManager->AddRef();
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Custom, 2), S_OK);
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Bitmap, 2), S_OK);
        ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                reinterpret_cast<void**>(&m_pCullSort)),
                  S_OK);
        ASSERT_EQ(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
        m_pScript = new SceneScript(1280, 720);
        m_pScript->AddRef();
        // The pass names and the quoted list names must match the pairs in the string that the
        // landscape's custom resource is made with, or its two shapes would have no pass to be
        // drawn in.
        ASSERT_EQ(m_pScript->Parse("Define Pass 'Main' Using Canvas None { 'Landscape' }\n"
                                   "Define Pass 'ForegroundShadow' Using Canvas None { 'Shadow' }\n"),
                  S_OK);
        ASSERT_EQ(m_pManager->SetSceneScript(m_pScript), S_OK);

        // The callback table names the creation callback; the game hands
        // the landscape's in.
        XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
        *QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, nullptr, 1) =
            "CreateLandscapeGeometry";
        const std::vector<uint8_t> tables = Archive({{GUID_BundleStringTables, pTables}});
        ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
        // Comes after the string tables are loaded, since the function is attached by a name that
        // the callback table supplies.
        ASSERT_EQ(m_pManager->SetCallbackFunction("CreateLandscapeGeometry", &Landscape3D::OnCreateLandscapeGeometry),
                  S_OK);

        XCustomDescriptor* pLandscape = QorCreateInstance<XCustomDescriptor>();
        pLandscape->SetResourceId("Landscape");
        // The 0 is the position of "CreateLandscapeGeometry" in the callback table filled above.
        // The other two callbacks are given as -1, so no entry is named for them. Another name put
        // in front of it in the table would shift this index.
        pLandscape->SetCallbackIndices(-1, 0, -1);
        // What is absent matters as much as what is present: there is no "Landscape01",
        // "Landscape02" or "Fort_02", so the test can follow the missing-bitmap paths. The two
        // fort images have the sizes that the side pair's block copy accepts, and different seeds
        // make copied blocks visible.
        const std::vector<uint8_t> bundle =
            Archive({{GUID_GraphicalResource, pLandscape},
                     {GUID_GraphicalResource, NewBitmap("DummyTexture", NewImage(16, 16, 1))},
                     {GUID_GraphicalResource, NewBitmap("Fort_01", NewImage(1024, 512, 2))},
                     {GUID_GraphicalResource, NewBitmap("Fort_R_01", NewImage(512, 512, 3))}});
        ASSERT_EQ(m_pManager->LoadBundleFrom("Land", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }
    void TearDown() override
    {
        // The bundle is unloaded while the manager still exists, and the fixture's references go
        // before the singleton is released. The cull sort action outlives the manager that was
        // initialised with it.
        m_pManager->UnloadBundle("Land");
        m_pScript->Release();
        m_pManager->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
        if (m_pCullSort)
            m_pCullSort->Release();
        // The global manager pointer must be null again, so that a later test does not pick up
        // this one's manager.
        EXPECT_EQ(GrmGetManager(), nullptr);
    }

    // A missing reference, a missing map or a texture that is not an image gives null, so a
    // comparison fails cleanly.
    static XImage* ImageOf(XPsTextureReference* pRef)
    {
        return pRef && pRef->GetTextureMap() ? QorDynamicCast<XImage>(pRef->GetTextureMap()->m_pTexture.Get()) : nullptr;
    }
    // Returns the image object held by the loaded bitmap itself, not a copy. The test relies on
    // this to see blocks change in place and to compare bindings by pointer.
    XImage* BitmapImage(const char* pszName)
    {
        auto* p = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor(pszName));
        XOglTextureMap* pMap = p ? p->GetTexture() : nullptr;
        return pMap ? QorDynamicCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
    }

    XGraphicalResourceManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
};

TEST_F(Landscape3DScene, BuildHangsTheShapesUnderTheLandscapeInstance)
{
    AssertCatcher catcher;
    // Read before the build as a baseline, so the checks below measure this landscape's instance
    // and do not depend on what was there already.
    const uint32_t nCustomBefore = XCustomInstance::GetInitialisedCount();
    auto land = std::make_unique<Landscape3D>();
    land->Build(768.0f, 384.0f, 150.0f, true);
    ASSERT_NE(land->GetInstance(), nullptr);
    EXPECT_EQ(XCustomInstance::GetInitialisedCount(), nCustomBefore + 1);
    XGroup* pGroup = land->GetGroup();
    ASSERT_NE(pGroup, nullptr);
    // Children of other types are skipped. The remaining names are compared in child order, main
    // shape first and shadow shape second.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pGroup->GetChildCount(); ++i)
        if (auto* pShape = QorDynamicCast<XPsMultiShape>(pGroup->GetChild(i)))
            names.push_back(static_cast<const char*>(pShape->m_strName));
    EXPECT_EQ(names, (std::vector<std::string>{"3DLandscape", "3DLandscapeShadow"}));

    // The theme has no "Landscape02" or "Landscape01": both maps take the
    // stand-in, without a report.
    XPsShaderInstance* pMain = land->GetMainShader();
    XOglTextureMap* pDummy =
        GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor("DummyTexture"))->GetTexture();
    EXPECT_EQ(pMain->FindTexture("MainMap")->GetTextureMap(), pDummy);
    EXPECT_EQ(pMain->FindTexture("SideMap")->GetTextureMap(), pDummy);
    EXPECT_EQ(pDummy->m_eMipFilter, kFilterModeNone);
    // The programs are not in the library: each main one is reported.
    EXPECT_TRUE(catcher.Saw("m_pTransformLodLandProg"));
    EXPECT_TRUE(catcher.Saw("m_pRenderLodLandProg"));
    EXPECT_TRUE(catcher.Saw("m_pRenderLodLandShadowProg"));
    EXPECT_FALSE(catcher.Saw("Landscape texture file not loaded"));

    // Hidden until visible; the draw lists follow.
    EXPECT_FALSE(land->GetInstance()->IsVisible());
    // Land goes in before the landscape is shown, and Update runs after each visibility change and
    // before the checks. Showing it must give 72 batches in the main shape, and hiding it must
    // empty the list again.
    FillWithLand(*land);
    land->SetVisible(true);
    land->Update();
    EXPECT_TRUE(land->GetInstance()->IsVisible());
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 72u);
    land->SetVisible(false);
    land->Update();
    EXPECT_FALSE(land->GetInstance()->IsVisible());
    EXPECT_EQ(land->GetMainShape()->m_Batches.GetCount(), 0u);

    // The fort textures: "Fort_02" is missing (reported, the main map kept);
    // the side pair is combined block by block and bound.
    catcher.Clear();
    XImage* pSide = BitmapImage("Fort_01");
    XImage* pRight = BitmapImage("Fort_R_01");
    ASSERT_NE(pSide, nullptr);
    ASSERT_NE(pRight, nullptr);
    // The expected bytes are built before the loader runs, because the loader writes into this
    // same image. Columns that no source block reaches keep the left image's bytes.
    std::vector<uint8_t> expected(pSide->m_Data.Elements<uint8_t>(),
                                  pSide->m_Data.Elements<uint8_t>() + pSide->m_Data.GetCount());
    const uint8_t* pSrc = pRight->m_Data.Elements<uint8_t>();
    for (int32_t r = 0; r < 128; ++r)
        for (int32_t c = 0; c < 128; ++c)
        {
            // Source block columns 0-63 go to 64-127, 64-127 to 192-255,
            // on the same block rows.
            const int32_t d = c < 64 ? c + 64 : c + 128;
            // For source row 1, column 70 the destination column is 198, so 16 bytes go from
            // offset (128 + 70) * 16 = 3168 to (256 + 198) * 16 = 7264.
            std::memcpy(&expected[(static_cast<size_t>(r) * 256 + d) * 16], pSrc + (static_cast<size_t>(r) * 128 + c) * 16,
                        16);
        }
    land->LoadFortTextures();
    EXPECT_TRUE(catcher.Saw("Landscape texture file not loaded"));
    EXPECT_EQ(pMain->FindTexture("MainMap")->GetTextureMap(), pDummy);
    // The side map is bound to the left fort's image itself, so the combined picture replaces that
    // bitmap's old content and no third image is made.
    EXPECT_EQ(ImageOf(pMain->FindTexture("SideMap")), pSide);
    EXPECT_EQ(std::memcmp(pSide->m_Data.Elements<uint8_t>(), expected.data(), expected.size()), 0);

    // The instance goes with the landscape.
    land.reset();
    EXPECT_EQ(XCustomInstance::GetInitialisedCount(), nCustomBefore);
}
} // namespace landscape3d_scene_test
