// Custom draw nodes on the renderer's headless GL (SDL's offscreen window
// over Mesa; skipped where no GL context can be made): the draw method the
// entity installs calls its Draw once per traversal, nodes come from
// instances of the custom resource "CustomDraw", and the node class is
// archived with its class id and its two fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "grubs/World/CustomDraw.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/MemoryArchive.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xctr/XAction.h"
#include "xctr/XContainer.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFImpl.h"
#include "xctr/XObjectList.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XResourceInstance.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace custom_draw_test
{
class CountingDraw : public CustomDraw
{
public:
    void Draw(XActionBase*, XCustomDraw* pNode) override
    {
        ++m_uDraws;
        m_uLastUser = pNode->m_uUserId;
    }
    uint32_t m_uDraws = 0;
    uint32_t m_uLastUser = 0;
};

std::vector<uint8_t> Archive(XContainer* pObject, const GUID& type)
{
    XObjectList* pList = QorCreateHeld<XObjectList>();
    pList->AddObject(type, pObject);
    HRESULT hr = E_FAIL;
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    std::vector<uint8_t> bytes = SaveToMemory<std::vector<uint8_t>>(pWriter.Get(), pList, &hr);
    EXPECT_EQ(hr, S_OK);
    pList->Release();
    return bytes;
}

TEST(XCustomDraw, ClassIdAndFieldsGoThroughAnArchive)
{
    const GUID c_Id = {0xE0E43DB5, 0x6A34, 0x4732, {0x90, 0x7A, 0xAE, 0x07, 0xAE, 0x8C, 0x08, 0xBC}};
    EXPECT_EQ(*XCustomDraw::c_class.GetClassGuid(), c_Id);
    XCustomDraw* pNode = QorCreateHeld<XCustomDraw>();
    ASSERT_NE(pNode, nullptr);
    // The two fields follow those of XShape.
    XShape* pShape = QorCreateHeld<XShape>();
    const std::vector<XFieldDescriptor*>& list = pNode->GetContainerClass()->GetFieldList();
    const size_t uShape = pShape->GetContainerClass()->GetFieldList().size();
    pShape->Release();
    ASSERT_EQ(list.size(), uShape + 2);
    EXPECT_STREQ(list[uShape]->GetName(), "Task");
    EXPECT_STREQ(list[uShape + 1]->GetName(), "UserId");

    pNode->m_uUserId = 0xC0FFEE;
    pNode->m_strName = "drawn";
    HRESULT hr = E_FAIL;
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    const std::vector<uint8_t> bytes = SaveToMemory<std::vector<uint8_t>>(pWriter.Get(), pNode, &hr);
    ASSERT_EQ(hr, S_OK);
    pNode->Release();
    QorPtr<IXObjectInputStream> pReader(static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate()));
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadFromMemory(pReader.Get(), bytes.data(), bytes.size(), &pRoot), S_OK);
    XCustomDraw* pRead = QorDynamicCast<XCustomDraw>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_uUserId, 0xC0FFEEu);
    EXPECT_STREQ(pRead->m_strName, "drawn");
    // The drawer is a run-time link: it does not come back.
    EXPECT_EQ(pRead->GetTask(), nullptr);
    pRoot->Release();
}

class CustomDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        XActionClass::InitialiseActionSystem();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        IXRenderManager* pRenderer = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRenderer);
        ASSERT_NE(pRenderer, nullptr);
        m_pRenderer = static_cast<XOpenGLRenderManager*>(pRenderer);
        XDisplaySettings settings;
        settings.uWidth = 32;
        settings.uHeight = 32;
        ASSERT_EQ(m_pRenderer->SetDisplaySettings(settings), S_OK);
        if (XFAILED(m_pRenderer->Initialise()))
            GTEST_SKIP() << "no GL context";
        m_bGl = true;
        m_pScript = new SceneScript(32, 32);
        m_pScript->AddRef();
        ASSERT_EQ(m_pScript->Parse("Define Pass 'Main' Using Canvas None { 'A' 'B' }\n"), S_OK);
        ASSERT_EQ(m_pRenderer->SetSceneScript(m_pScript), S_OK);

        m_pManager = GrmGetManager();
        XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
        XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, nullptr, 2);
        pNames[0] = "CustomDrawCreate";
        pNames[1] = "CustomDrawInstance";
        const std::vector<uint8_t> tables = Archive(pTables, GUID_BundleStringTables);
        ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())),
                  S_OK);
        ASSERT_EQ(
            m_pManager->SetCallbackFunction("CustomDrawCreate", reinterpret_cast<XGrmFunction>(&CustomDraw::OnCreate)),
            S_OK);
        ASSERT_EQ(m_pManager->SetCallbackFunction("CustomDrawInstance",
                                                  reinterpret_cast<XGrmFunction>(&CustomDraw::OnInstance)),
                  S_OK);
        XCustomDescriptor* pCustom = QorCreateInstance<XCustomDescriptor>();
        pCustom->SetResourceId("CustomDraw");
        pCustom->SetCallbackIndices(0, 1, -1);
        const std::vector<uint8_t> bundle = Archive(pCustom, GUID_GraphicalResource);
        ASSERT_EQ(m_pManager->LoadBundleFrom("CDBundle", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }

    void TearDown() override
    {
        CustomDraw::ReleaseStatics();
        if (m_pManager)
            m_pManager->UnloadBundle("CDBundle");
        if (m_pRenderer)
        {
            m_pRenderer->SetSceneScript(nullptr);
            if (m_bGl)
                m_pRenderer->Shutdown();
            m_pRenderer->Release();
        }
        if (m_pScript)
            m_pScript->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }

    XOpenGLRenderManager* m_pRenderer = nullptr;
    SceneScript* m_pScript = nullptr;
    IXGraphicalResourceManager* m_pManager = nullptr;
    bool m_bGl = false;
};

TEST_F(CustomDrawTest, NodesCallTheirEntityOncePerTraversal)
{
    CountingDraw* pEntity = new CountingDraw();
    pEntity->AddRef();
    const uint32_t uBefore = XCustomInstance::GetInitialisedCount();
    IXResourceInstance* pFirst = nullptr;
    XCustomDraw* pNode = pEntity->CreateNode(&pFirst, "Main:A", 7);
    ASSERT_NE(pNode, nullptr);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pNode->GetTask(), pEntity);
    EXPECT_EQ(pNode->m_uUserId, 7u);
    EXPECT_EQ(CustomDraw::GetWaitingGroup(), nullptr);
    XGroup* pFirstGroup = pEntity->GetGroup();
    ASSERT_NE(pFirstGroup, nullptr);
    EXPECT_EQ(pFirstGroup->GetChild(0), pNode);
    EXPECT_GT(pNode->m_Bounds.Radius, 1.0e8f);

    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(pEntity->m_uDraws, 1u);
    EXPECT_EQ(pEntity->m_uLastUser, 7u);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(pEntity->m_uDraws, 2u);

    // A second node: a second instance, and the entity keeps its group.
    IXResourceInstance* pSecond = nullptr;
    XCustomDraw* pOther = pEntity->CreateNode(&pSecond, "Main:B", 9);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(XCustomInstance::GetInitialisedCount(), uBefore + 2);
    EXPECT_NE(pEntity->GetGroup(), pFirstGroup);
    EXPECT_EQ(pEntity->GetGroup()->GetChild(0), pOther);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(pEntity->m_uDraws, 4u);

    // A node without a drawer only flushes.
    pNode->SetTask(nullptr);
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(pEntity->m_uDraws, 5u);
    EXPECT_EQ(pEntity->m_uLastUser, 9u);

    // Shutting down removes the method: the nodes draw nothing any more.
    pEntity->Shutdown();
    ASSERT_EQ(m_pRenderer->Render(16), S_OK);
    EXPECT_EQ(pEntity->m_uDraws, 5u);

    pOther->SetTask(nullptr);
    pNode->Release();
    pOther->Release();
    pFirst->Release();
    pSecond->Release();
    pEntity->Release();
}

TEST_F(CustomDrawTest, AWaitingGroupIsReleasedByTheNextInstance)
{
    CustomDraw::OnInstance(nullptr);
    XGroup* pWaiting = CustomDraw::GetWaitingGroup();
    ASSERT_NE(pWaiting, nullptr);
    pWaiting->AddRef();
    CustomDraw::OnInstance(nullptr);
    EXPECT_NE(CustomDraw::GetWaitingGroup(), pWaiting);
    // Only the test's reference is left on the first group.
    EXPECT_EQ(pWaiting->Release(), 0u);

    // Without the resource: reported, and the node still comes (under the
    // group that waits).
    m_pManager->UnloadBundle("CDBundle");
    CountingDraw* pEntity = new CountingDraw();
    pEntity->AddRef();
    AssertCatcher catcher;
    XCustomDraw* pNode = pEntity->CreateNode(nullptr, "Main:A", 1);
    EXPECT_TRUE(catcher.Saw("Couldn't create the CustomDraw resource"));
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pEntity->GetGroup()->GetChild(0), pNode);
    catcher.Clear();
    XCustomDraw* pLost = pEntity->CreateNode(nullptr, "Main:A", 2);
    EXPECT_TRUE(catcher.Saw("c_Group was not created!"));
    ASSERT_NE(pLost, nullptr);
    pNode->SetTask(nullptr);
    pLost->SetTask(nullptr);
    pNode->Release();
    pLost->Release();
    pEntity->Shutdown();
    pEntity->Release();
}
} // namespace custom_draw_test
