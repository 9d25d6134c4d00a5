// Custom draw nodes on the renderer's headless GL (SDL's offscreen window
// over Mesa; skipped where no GL context can be made): the draw method the
// entity installs calls its Draw once per traversal, nodes come from
// instances of the custom resource "CustomDraw", and the node class is
// archived with its class id and its two fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RenderTestSupport.h"
#include "grubs/World/CustomDraw.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "support/AssertCatcher.h"
#include "support/MemoryArchive.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xctr/XContainer.h"
#include "xctr/XFieldDescriptor.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"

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
        if (!m_Render.Start(32, 32, "Define Pass 'Main' Using Canvas None { 'A' 'B' }\n"))
            GTEST_SKIP() << "no GL context";
        m_pRenderer = m_Render.Renderer();
        m_Render.LoadCustom({{"CustomDrawCreate", &CustomDraw::OnCreate},
                             {"CustomDrawInstance", &CustomDraw::OnInstance}},
                            "CDBundle", "CustomDraw", 0, 1);
    }

    void TearDown() override
    {
        CustomDraw::ReleaseStatics();
        m_Render.Stop();
    }

    HeadlessRender m_Render;
    XOpenGLRenderManager* m_pRenderer = nullptr;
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
    m_Render.Manager()->UnloadBundle("CDBundle");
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
