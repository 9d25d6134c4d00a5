// The application's front doors to the graphical resource manager forward
// to the singleton the registry holds.
#include <gtest/gtest.h>

#include "XrmTestSupport.h"
#include "xapp/QorTaskAppBase.h"

namespace
{
using HelperTest = GrmFixture;

TEST_F(HelperTest, ResourceCallsReachTheManagerSingleton)
{
    const std::vector<uint8_t> bytes = MakeBundle<XNullDescriptor>({"One", "Two"});
    ASSERT_EQ(QorHelp::GrmLoadBundleFrom("Pair", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    EXPECT_EQ(QorHelp::GrmGetBundleResourceCount("Pair"), 2u);
    XString strName;
    EXPECT_EQ(QorHelp::GrmGetBundleResourceName(&strName, "Pair", 1), S_OK);
    EXPECT_STREQ(strName, "Two");
    EXPECT_EQ(QorHelp::GrmFindResourceId("one"), m_pManager->FindDescriptor("One"));
    EXPECT_EQ(QorHelp::GrmFindResourceId("Three"), nullptr);
    IXResourceInstance* pInstance = nullptr;
    ASSERT_EQ(QorHelp::GrmCreateInstance("Two", &pInstance, "P:C", false), S_OK);
    EXPECT_EQ(pInstance->GetResourceType(), kRDT_Null);
    pInstance->Release();
    // The descriptor table is filled by no loader.
    EXPECT_EQ(QorHelp::GrmGetResourceCount(), 0u);
    uint32_t uCursor = 0;
    IXBaseResourceDescriptor* pNext = nullptr;
    EXPECT_FALSE(QorHelp::GrmNextResource(&uCursor, &pNext));
    EXPECT_EQ(QorHelp::GrmUnloadBundle("Pair"), S_OK);
    EXPECT_EQ(QorHelp::GrmUnloadSection(3), S_OK);
    EXPECT_EQ(QorHelp::GrmReleaseResource("Never"), S_OK);
}
} // namespace
