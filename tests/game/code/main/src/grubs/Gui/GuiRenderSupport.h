// The engine's render side for GUI tests that draw: the engine started once,
// a graphical resource manager and a render manager (no window) sharing a
// scene script of the GUI's layers, the data root's "Font" and a "white"
// sprite set built here.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "support/EngineStart.h"
#include "support/RenderTestSupport.h"
#include "support/TestContainers.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"

namespace GuiTest
{
// Builds the drawing side first and the base fixture's GUI last, then takes them down the other
// way round, so the managers, the scene script and both bundles outlast whatever the base fixture
// tears down. The scene script is shared: the render manager is given it, and DrawPosition looks
// up layers in the same object. The fixture keeps its own references and gives them up in
// TearDown, asking for each singleton's release only after dropping its own reference to it.
struct RenderFixture : CoreFixture
{
    void SetUp() override
    {
        // A function-local static runs its initialiser once per process, so later tests skip the
        // engine start and only rebuild what follows.
        static const bool s_bActions = [] {
            QorStartEngineOnce();
            XActionClass::InitialiseActionSystem();
            return true;
        }();
        (void)s_bActions;
        m_pGrm = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(m_pGrm, nullptr);
        m_pGrm->AddRef();
        ASSERT_EQ(m_pGrm->SetMaxInstances(kRDT_Text, 64), S_OK);
        ASSERT_EQ(m_pGrm->SetMaxInstances(kRDT_SpriteSet, 32), S_OK);
        ASSERT_EQ(m_pGrm->SetMaxInstances(kRDT_Mesh, 8), S_OK);
        ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                reinterpret_cast<void**>(&m_pCullSort)),
                  S_OK);
        ASSERT_EQ(m_pGrm->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
        IXRenderManager* pInterface = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface);
        // A null pointer stays null through the cast, so the assertion below also catches a failed
        // creation or query.
        m_pRender = static_cast<XOpenGLRenderManager*>(pInterface);
        ASSERT_NE(m_pRender, nullptr);
        m_pScript = new SceneScript(1024, 576);
        m_pScript->AddRef();
        // Pass and layer names join with a colon for lookups: 'Gui1' in this pass is found as
        // "PostProcess:Gui1".
        ASSERT_EQ(m_pScript->Parse("Define Pass 'PostProcess' Using Canvas None { 'Gui1' 'Gui2' }"), S_OK);
        ASSERT_EQ(m_pRender->SetSceneScript(m_pScript), S_OK);
        const std::vector<uint8_t> font = ReadFileBytes(std::filesystem::path(QOR_DATA_ROOT) / "DataPC/Bundles/font.bdl");
        ASSERT_FALSE(font.empty());
        ASSERT_EQ(m_pGrm->LoadBundleFrom("font", font.data(), static_cast<uint32_t>(font.size())), S_OK);
        // Starts as a failure, so a save that never sets it cannot pass the assertion below.
        HRESULT hr = E_FAIL;
        XObjectList* pList = QorCreateInstance<XObjectList>();
        pList->AddRef();
        pList->AddObject(GUID_GraphicalResource, NewPlainSpriteSet("white"));
        const std::vector<uint8_t> white = SaveGraph(pList, &hr);
        // Released before the result is asserted, because a failed assertion returns at once and
        // would leak the list.
        pList->Release();
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(m_pGrm->LoadBundleFrom("white", white.data(), static_cast<uint32_t>(white.size())), S_OK);
        CoreFixture::SetUp();
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        // Counted once the GUI is down but before the bundles go, so a text or sprite instance
        // still initialised here was left behind by the test.
        EXPECT_EQ(XTextInstance::GetInitialisedCount(), 0u);
        EXPECT_EQ(XSpriteSetInstance::GetInitialisedCount(), 0u);
        // TearDown also runs after a fatal failure in SetUp, so members it never reached are still
        // null here.
        if (m_pGrm)
        {
            m_pGrm->UnloadBundle("white");
            m_pGrm->UnloadBundle("font");
        }
        if (m_pRender)
        {
            // Detaches the script while the fixture's own reference still keeps it alive.
            m_pRender->SetSceneScript(nullptr);
            m_pRender->Release();
            EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
        }
        if (m_pScript)
            m_pScript->Release();
        if (m_pGrm)
            m_pGrm->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
        // Goes last because the resource manager was initialised with it.
        if (m_pCullSort)
            m_pCullSort->Release();
    }
    // The position of the instance's root among the layer's children, -1
    // when it is not there.
    int32_t DrawPosition(XGraphBasedInstance* pInstance, const char* pszLayer = "PostProcess:Gui1") const
    {
        // The layer is dereferenced unchecked, so the name must be one that the script defines.
        const XInteriorNode* pNode = m_pScript->FindLayer(pszLayer)->GetNode();
        for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
            if (pNode->GetChild(i) == pInstance->GetRootNode())
                return static_cast<int32_t>(i);
        return -1;
    }
    float FontWidth(const char* pszText) const
    {
        auto* pFont = static_cast<XTextDescriptor*>(m_pGrm->FindDescriptor("Font"));
        // The end pointer excludes the terminator: "abc" passes three bytes. Without the font the
        // result is -1, which no real width can be mistaken for.
        return pFont ? pFont->GetByteTextWidth(pszText, pszText + std::char_traits<char>::length(pszText)) : -1.0f;
    }

    XGraphicalResourceManager* m_pGrm = nullptr;
    XOpenGLRenderManager* m_pRender = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
};
} // namespace GuiTest
