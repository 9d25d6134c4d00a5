// The application's front doors to the graphical resource manager forward
// to the singleton the registry holds.
#include <gtest/gtest.h>

#include "XrmTestSupport.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/Rezur.h"
#include "xctr/XMFImpl.h"
#include "xrm/GRM_Defines.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"

namespace
{
using HelperTest = GrmFixture;

TEST_F(HelperTest, ResourceCallsReachTheManagerSingleton)
{
    const std::vector<uint8_t> bytes = MakeBundle<XNullDescriptor>({"One", "Two"});
    ASSERT_EQ(QorHelp::GrmLoadBundleFrom("Pair", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    EXPECT_EQ(QorHelp::GrmGetBundleResourceCount("Pair"), 2u);
    XString strName;
    // Indices count from zero, so index 1 is the second name given to MakeBundle.
    EXPECT_EQ(QorHelp::GrmGetBundleResourceName(&strName, "Pair", 1), S_OK);
    EXPECT_STREQ(strName, "Two");
    // The bundle holds "One", yet "one" finds the same descriptor: the lookup ignores case.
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
    // No resource of this name was loaded here, and the call still answers S_OK.
    EXPECT_EQ(QorHelp::GrmReleaseResource("Never"), S_OK);
}

template <class T>
QorPtr<T> Make()
{
    // CreateInstance hands back one reference in p. The smart pointer takes its own, so p's is
    // released below and the returned pointer is the only owner. If creation fails, p stays null
    // and the caller gets an empty pointer.
    IXSerializable* p = nullptr;
    EXPECT_EQ(QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p)), S_OK);
    QorPtr<T> ptr(static_cast<T*>(static_cast<XContainer*>(p)));
    if (p)
        p->Release();
    return ptr;
}

TEST_F(HelperTest, FontPagesAttributeGoesIntoEveryPage)
{
    QorPtr<XPsMultiTexFont> pFont = Make<XPsMultiTexFont>();
    QorPtr<XPsMultiTexFontPage> apPages[2] = {Make<XPsMultiTexFontPage>(), Make<XPsMultiTexFontPage>()};
    for (auto& pPage : apPages)
        ASSERT_EQ(QorMFAppendRef(pFont.Get(), &XPsMultiTexFont::m_FontPages, pPage.Get()), S_OK);
    // Only the first page holds a depth test already.
    QorPtr<XDepthTest> pOld = Make<XDepthTest>();
    // The result tells whether an attribute of the same class was replaced; the page was still
    // empty, so it is false.
    ASSERT_FALSE(QorSetAttribute(apPages[0].Get(), pOld.Get()));

    QorPtr<XDepthTest> pNew = Make<XDepthTest>();
    // One replacement among the pages is enough for true: the first page swaps pOld for pNew, the
    // second merely gains pNew. Both end with one attribute, which is the same object and not a
    // copy.
    EXPECT_TRUE(QorSetFontPagesAttribute(pFont.Get(), pNew.Get()));
    for (auto& pPage : apPages)
    {
        ASSERT_EQ(pPage->GetAttributeCount(), 1u);
        EXPECT_EQ(pPage->GetAttribute(0), pNew.Get());
    }
    // A class no page holds is appended everywhere and replaces nothing.
    QorPtr<XBlendModeGL> pBlend = Make<XBlendModeGL>();
    // Each page held only the depth test, so the blend mode brings the count from 1 to 2.
    EXPECT_FALSE(QorSetFontPagesAttribute(pFont.Get(), pBlend.Get()));
    for (auto& pPage : apPages)
        EXPECT_EQ(pPage->GetAttributeCount(), 2u);
}
} // namespace
