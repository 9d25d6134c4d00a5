/*
 * Follows a bridge from Setup and Open through the choice of a target and the login pages to its
 * end by Kill or by a stop from the target. In most tests the test itself is the target: it waits
 * for the open request, answers with BridgeOpenAck and delivers pages, while the last two let the
 * local target's code answer. Results are read only after the matron has been pumped, since
 * answers take effect there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"

using namespace XPlatform;

namespace BridgeImplTest
{
// The bridge on the project's configuration.
struct Platform : PlatformTest::ProjectPlatform
{
    using ProjectPlatform::ProjectPlatform;
    void OpenBridge(const char* pszName)
    {
        // An empty name leaves the choice of the target to the bridge. Setup ties it to the matron
        // and has to come before Open.
        bridge = new BridgeImpl;
        bridge->Setup(matron.Get(), pszName);
        bridge->Open();
    }
    bool Login(const char* pszForm, uint64_t uCode, uint32_t uTag)
    {
        Handle<DataPageImpl> page = Page(pszForm);
        page->MustSetUint64("LoginCode", uCode);
        // A tag of 0 sends the code alone, which is all that a remove needs.
        if (uTag)
        {
            // The award form is borrowed as a plain carrier for the tag, so that a test can tell
            // which page a login's data came from.
            Handle<DataPageImpl> data = Page("AwardDataItem");
            data->MustSetText("AwardName", std::to_string(uTag).c_str());
            page->MustSetPage("TargetLoginData", data);
            page->SetString("LoginName", XtsVector<char>(("Login" + std::to_string(uTag)).c_str()));
        }
        return Deliver(page);
    }
};

std::string Tag(const LoginImpl& login)
{
    const Handle<DataPageImpl> data = login.GetData();
    return data ? std::string(data->MustGetString("AwardName").Begin()) : std::string("-");
}

TEST(BridgeImpl, ChoosesTheTargetAndKeepsTheLogins)
{
    Platform p(true);
    p.OpenBridge("");
    // The condition also drains the open request, so later calls of Sent show only newer forms.
    p.PumpUntil([&] { return !p.Sent().empty(); });
    EXPECT_EQ(p.bridge->GetTargetName(), "Local") << "the first of the targets";
    EXPECT_EQ(p.recorder->m_Selected, "Local");
    EXPECT_NE(p.matron->GetDataDict()->GetCode("BridgeInsertLogin"), 0u) << "the target's forms are loaded";
    EXPECT_TRUE(p.Answer("BridgeOpenAck", kResult_Running));
    p.matron->Pump();
    EXPECT_EQ(p.bridge->GetResult(), kResult_Running);

    // Insert, update and remove of one code leave the logins as they were;
    // a second insert keeps the first login's data.
    EXPECT_TRUE(p.Login("BridgeInsertLogin", 7, 1));
    EXPECT_TRUE(p.Login("BridgeInsertLogin", 9, 2));
    // Code 7 comes a second time with tag 3. The page is accepted, yet there are still two logins
    // and the first keeps tag 1 and its name.
    EXPECT_TRUE(p.Login("BridgeInsertLogin", 7, 3));
    ASSERT_EQ(p.bridge->GetLogins().size(), 2u);
    EXPECT_EQ(Tag(*p.bridge->GetLogins()[0]), "1");
    EXPECT_EQ(p.bridge->GetLogins()[0]->GetName(), "Login1");
    EXPECT_TRUE(p.Login("BridgeUpdateLogin", 9, 4));
    // An update replaces the data of a known login in place: code 9 goes from tag 2 to 4.
    EXPECT_EQ(Tag(*p.bridge->GetLogins()[1]), "4");
    EXPECT_TRUE(p.Login("BridgeUpdateLogin", 5, 5)) << "an unknown code is taken and changes nothing";
    // Code 11 passes through insert, update and remove, and must leave 7 and 9 in their old order.
    EXPECT_TRUE(p.Login("BridgeInsertLogin", 11, 6));
    EXPECT_TRUE(p.Login("BridgeUpdateLogin", 11, 7));
    EXPECT_TRUE(p.Login("BridgeRemoveLogin", 11, 0));
    EXPECT_TRUE(p.Login("BridgeRemoveLogin", 5, 0));
    ASSERT_EQ(p.bridge->GetLogins().size(), 2u);
    EXPECT_EQ(p.bridge->GetLogins()[0]->GetCode(), 7u);
    EXPECT_EQ(p.bridge->GetLogins()[1]->GetCode(), 9u);

    // The kill sends the kill request; the group "Bridge" goes only when
    // the bridge has ended.
    p.bridge->Kill();
    p.matron->Pump();
    EXPECT_EQ(p.Sent(), "BridgeKillReq;");
    // The form must still be in the dictionary here, because the acknowledgement is yet to be read
    // with it.
    EXPECT_NE(p.matron->GetDataDict()->GetCode("BridgeKillAck"), 0u);
    EXPECT_TRUE(p.Answer("BridgeKillAck", kResult_Success));
    p.matron->Pump();
    EXPECT_TRUE(p.bridge->IsEnded());
    EXPECT_EQ(p.bridge->GetResult(), kResult_Success);
    // A code of 0 means that the dictionary no longer knows the form.
    EXPECT_EQ(p.matron->GetDataDict()->GetCode("BridgeKillAck"), 0u);
    // The ended bridge has also detached itself from the matron.
    EXPECT_EQ(p.matron->GetChildCount(), 0u);
}

TEST(BridgeImpl, StoppedByTheTargetSendsNoKill)
{
    // The result sent with the stop must come out unchanged, whether it is a success or an error.
    for (const Result uStop : {kResult_Success, kResult_Aborted})
    {
        Platform p(true);
        p.OpenBridge("Local");
        p.PumpUntil([&] { return !p.Sent().empty(); });
        EXPECT_TRUE(p.Answer("BridgeOpenAck", kResult_Running));
        p.matron->Pump();
        EXPECT_TRUE(p.Answer("BridgeStopRst", uStop));
        p.PumpUntil([&] { return p.bridge->IsEnded(); });
        EXPECT_TRUE(p.bridge->IsStopped());
        EXPECT_EQ(p.bridge->GetResult(), uStop) << "a success keeps the result";
        EXPECT_EQ(p.Sent(), "") << "no kill request";
    }
}

TEST(BridgeImpl, TargetsThatCannotBeChosen)
{
    {
        Platform p(true);
        AssertCatcher asserts;
        p.OpenBridge("Elsewhere");
        p.PumpUntil([&] { return p.bridge->IsEnded(); });
        EXPECT_TRUE(asserts.Saw("Search != 0"));
        EXPECT_EQ(p.bridge->GetResult(), kResult_Failure);
        // The empty selection shows that no target was chosen before the bridge failed.
        EXPECT_EQ(p.recorder->m_Selected, "");
    }
    {
        // The second argument turns the automatic choice off, so an empty name can no longer be
        // resolved.
        Platform p(true, false);
        AssertCatcher asserts;
        p.OpenBridge("");
        p.PumpUntil([&] { return p.bridge->IsEnded(); });
        EXPECT_TRUE(asserts.Saw("m_Matron->IsAutoBridge()"));
        EXPECT_EQ(p.bridge->GetTargetName(), "");
    }
}

// The worker posts its pages while the main thread pumps, so the main
// thread may take any prefix of them: the game opens its portal the moment
// the bridge runs, and must find the login there by then.
TEST(BridgeImpl, TheLocalTargetsLoginIsKnownOnceTheBridgeRuns)
{
    Platform p(true);
    p.OpenBridge("");
    Handle<DataPageImpl> request;
    // Next takes the page out of the recorder, and the assignment keeps it for the Despatch below.
    ASSERT_TRUE(p.PumpUntil([&] { return bool(request = p.Next()); }));
    // The target is built by hand and runs on the test's own thread, posting into the recorder.
    // The order of its pages is therefore fixed and can be examined one by one.
    const Handle<TargetLocal> target =
        TargetLocal::Create(p.matron->GetConfig(), p.matron->GetDataDict().Get(), p.recorder.Get());
    ASSERT_TRUE(target->Despatch(request));
    std::vector<Handle<DataPageImpl>> posted;
    // All posted pages are collected first, so that the loop below can pump after each one and see
    // every state the main thread could meet.
    for (Handle<DataPageImpl> page; p.recorder->PopMain(page);)
        posted.push_back(page);
    ASSERT_EQ(posted.size(), 2u);
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_TRUE(p.Deliver(posted[i]));
        p.matron->Pump();
        // If the running answer came before the login page, the bridge would be running here with
        // no logins after page 1.
        if (p.bridge->GetResult() == kResult_Running)
        {
            EXPECT_EQ(p.bridge->GetLogins().size(), 1u) << "running after " << i + 1 << " of the pages";
        }
    }
    EXPECT_EQ(p.bridge->GetResult(), kResult_Running);
}

// The whole road: matron, switch, worker, local target.
TEST(BridgeImpl, SignsInThroughTheLocalTarget)
{
    Platform p(false);
    p.OpenBridge("");
    // The worker answers on its own thread, so the test waits for both the result and the login,
    // not for a set number of pumps.
    EXPECT_TRUE(p.PumpUntil([&] { return p.bridge->GetResult() != kResult_Pending && !p.bridge->GetLogins().empty(); }));
    EXPECT_EQ(p.bridge->GetResult(), kResult_Running);
    ASSERT_EQ(p.bridge->GetLogins().size(), 1u);
    EXPECT_EQ(p.bridge->GetLogins()[0]->GetCode(), 1u);
    EXPECT_EQ(p.bridge->GetLogins()[0]->GetName(), "Player One");
    p.bridge->Kill();
    EXPECT_TRUE(p.PumpUntil([&] { return p.bridge->IsEnded(); }));
    EXPECT_EQ(p.bridge->GetResult(), kResult_Success);
    // Once the bridge has ended, its forms are gone from the dictionary on this path as well.
    EXPECT_EQ(p.matron->GetDataDict()->GetCode("BridgeOpenAck"), 0u);
}
} // namespace BridgeImplTest
