/*
 * Checks the root publisher singleton and the HTML text helpers. The fixture registers the
 * publisher and browse manager classes before a test and, afterwards, releases the singletons
 * before unregistering them. The HTML test needs no registration: it writes into a string through
 * a text stream and compares the whole result.
 */
#include <gtest/gtest.h>

#include "xbase/XRootPublisher.h"
#include "xbase/XStringStream.h"
#include "xbase/XTextStream.h"

namespace
{
class RootPublisher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (QorClass* p : {static_cast<QorClass*>(&XRootPublisher::c_class), static_cast<QorClass*>(&XBrowseManager::c_class)})
            QorGetRezur()->RegisterClass(p);
    }
    void TearDown() override
    {
        // Must come first: the checks below expect both instance pointers to be cleared by this
        // call.
        QorGetRezur()->ReleaseUnusedSingletons();
        EXPECT_EQ(XRootPublisher::c_pTheInstance, nullptr);
        EXPECT_EQ(XBrowseManager::c_pTheInstance, nullptr);
        for (QorClass* p : {static_cast<QorClass*>(&XRootPublisher::c_class), static_cast<QorClass*>(&XBrowseManager::c_class)})
            QorGetRezur()->UnregisterClass(p);
    }
};

TEST_F(RootPublisher, IsOneSingletonThatHoldsTheBrowseManagerAndPublishesNothing)
{
    IXUnknown* pFirst = QorGetRezur()->GetSingleton(CLSID_XRootPublisher);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(QorGetRezur()->GetSingleton(CLSID_XRootPublisher), pFirst);
    IXPublisher* pPublisher = nullptr;
    ASSERT_EQ(QorQueryInterface(pFirst, &pPublisher), S_OK);
    EXPECT_EQ(pPublisher->Publish(1, 2), E_FAIL);
    EXPECT_EQ(pPublisher->GetPublisherInfo(), nullptr);
    IXBrowseManager* pBrowse = XRootPublisher::c_pTheInstance->GetBrowseManager();
    ASSERT_NE(pBrowse, nullptr);
    EXPECT_EQ(static_cast<IXUnknown*>(pBrowse), QorGetRezur()->GetSingleton(CLSID_XBrowseManager));
    EXPECT_EQ(pBrowse->Refresh(), S_OK);
    IXUnknown* pFound = nullptr;
    EXPECT_EQ(pBrowse->FindObject("x", &pFound), E_FAIL);
    // Gives back the reference from QorQueryInterface before the singletons are released; pFirst
    // is used without a matching Release.
    pPublisher->Release();

    // Released everywhere, asked again: a new one, which again gets the manager.
    QorGetRezur()->ReleaseUnusedSingletons();
    EXPECT_EQ(XRootPublisher::c_pTheInstance, nullptr);
    EXPECT_EQ(XBrowseManager::c_pTheInstance, nullptr);
    ASSERT_NE(QorGetRezur()->GetSingleton(CLSID_XRootPublisher), nullptr);
    EXPECT_NE(XRootPublisher::c_pTheInstance->GetBrowseManager(), nullptr);
}

TEST(HtmlManipulators, WriteTheirTextsThroughTheStringOutput)
{
    XString text;
    XStringStream* pStream = new XStringStream(&text);
    // The test's own reference, returned by the Release at the end.
    pStream->AddRef();
    {
        XTextStream s(pStream);
        XHtml::BeginHtml(s);
        XHtml::Li(s);
        XHtml::WriteAnchor(s, {"Home", "/index", "Start page"});
        // A null title drops the attribute: this gives <A href="y">x</A>.
        XHtml::WriteAnchor(s, {"x", "y", nullptr});
        XHtml::EndUl(s);
        // From here markup is escaped like ordinary text, so Hr's <HR> arrives as &lt;HR&gt;,
        // while the earlier tags stay raw.
        s.SetEscaping(true);
        XHtml::Hr(s);
    }
    EXPECT_STREQ(text, "<HTML>\n<LI><A href=\"/index\" title=\"Start page\">Home</A><A href=\"y\">x</A></UL>\n&lt;HR&gt;");
    pStream->Release();
}
} // namespace
