/*
 * Exercises the handles through which the game reaches its platform services, from empty ones to a
 * running session. A handle wraps a reference-counted object and forwards to it; when empty it
 * answers a default. With live services the test plays the other side through RecordedPortal: an
 * open is queued, a pump sends the request, the test answers with an ack page, and a further pump
 * moves the service on to running. Commands are checked by taking the sent pages in order, so
 * leftovers are dropped first with Sent.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/AwarderImpl.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/UmpireImpl.h"
#include "xplatform/Impl/FinderImpl.h"
#include "xplatform/Impl/OskImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/Impl/StorageImpl.h"
#include "xplatform/XPlatformServices.h"

using namespace XPlatform;

namespace XPlatformServicesTest
{
// Every operation of every service handle on an empty handle: its default,
// no report, and commands that do nothing.
TEST(XPlatformServices, EmptyServiceHandlesAnswerTheirDefaults)
{
    // Made before the handles so that the zero count further down covers the calls in between.
    AssertCatcher catcher;
    // Baseline for the end of the test, where equality shows that the three sent pages were
    // destroyed and not just detached from the caller's handle.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    Matron matron;
    Bridge bridge;
    Portal portal;
    Storage storage;
    Finder finder;
    Confab confab;
    Umpire umpire;
    Osk osk;
    const Result results[] = {matron.GetResult(), bridge.GetResult(), portal.GetResult(), storage.GetResult(),
                              finder.GetResult(), confab.GetResult(), umpire.GetResult(), osk.GetResult()};
    for (Result uResult : results)
        EXPECT_EQ(uResult, kResult_Success);
    EXPECT_FALSE(matron.IsBusy() || finder.IsBusy() || confab.IsBusy() || umpire.IsBusy());
    matron.Close();
    portal.Close();
    confab.Close();
    matron.Pump();

    EXPECT_FALSE(matron.CreateDocket("PauseReq").IsValid());
    Docket kept;
    EXPECT_FALSE(matron.ReceiveMessage("PauseReq", kept));
    EXPECT_EQ(matron.GetConfigDatum(), nullptr);
    EXPECT_FALSE(matron.IsAutoBridge());
    EXPECT_FALSE(bridge.IsAutoPortal());
    EXPECT_EQ(bridge.GetLogins().GetTailSize(), 0u);
    EXPECT_EQ(portal.GetGamers().GetTailSize(), 0u);
    EXPECT_FALSE(portal.PromptLogin().IsValid());
    EXPECT_FALSE(portal.HasSocialNetworkCap(0));
    EXPECT_EQ(portal.GetChangeCount(), 0u);
    EXPECT_EQ(finder.GetMatches().GetTailSize(), 0u);
    EXPECT_EQ(finder.GetChangeCount(), 0u);
    EXPECT_FALSE(finder.IsAutoConfab());
    umpire.SetScoreCard(Gamer(), Docket());
    umpire.EnterPlay();
    umpire.LeavePlay();
    // Starts as x, so an untouched output would fail the check: GetInput on an empty handle must
    // clear the text.
    XString text("x");
    osk.GetInput(text);
    EXPECT_STREQ(text, "");
    osk.Deny("no");
    // An empty session counts as master, so a true answer here does not prove that a session
    // exists.
    EXPECT_TRUE(confab.IsMaster());
    EXPECT_EQ(confab.GetSendRate(), FLT_MAX);
    EXPECT_EQ(confab.GetChangeCount(), 0u);
    EXPECT_EQ(confab.GetDeviceCode(), 0u);
    EXPECT_EQ(confab.GetRivals().GetTailSize(), 0u);
    EXPECT_FALSE(confab.FindRival(1).IsValid());
    XtsVector<uint64_t> codes;
    // Seeded with one code because the call must clear the vector it is given, not just append
    // nothing.
    codes.PushBack(5);
    confab.GetDeviceCodes(codes);
    EXPECT_EQ(codes.GetTailSize(), 0u) << "emptied";
    EXPECT_FALSE(confab.HasRemoteRival());
    EXPECT_FALSE(confab.CreateDocket("ConfabMatchData").IsValid());
    EXPECT_FALSE(confab.PeekMessage("Any", kept) || confab.ReceiveMessage("Any", kept) ||
                 confab.ReceiveAnyMessage(kept) || confab.ReceiveMessage(HashName("Any"), kept));
    confab.SetMatchData(Docket());
    confab.SetRoam(true);
    confab.SetLock(true);
    confab.EnableDucking(0.5f);
    for (const Rival& rival : {Rival()})
    {
        rival.ActivateMicrophone(true);
        rival.UseHeadset(rival, true);
        rival.UseSpeakers(true);
        rival.SetOffDelay(10);
        rival.SetMicMode(kMicMode_AlwaysOn);
        rival.EnableVoice(1, 2);
        rival.Kick(rival);
    }
    EXPECT_EQ(catcher.Count(), 0u);

    // Consuming sends take the caller's page even when nothing can carry it.
    Handle<DataFormImpl> form(new DataFormImpl("Any", "Test"));
    Docket page(Handle<DataPageImpl>(DataPageImpl::Create(form.Get())));
    matron.Send(page);
    EXPECT_FALSE(page.IsValid());
    page = Docket(Handle<DataPageImpl>(DataPageImpl::Create(form.Get())));
    EXPECT_FALSE(portal.Send(page).IsValid()) << "an empty portal gives an empty ticket";
    EXPECT_FALSE(page.IsValid());
    page = Docket(Handle<DataPageImpl>(DataPageImpl::Create(form.Get())));
    confab.SendMessage(page);
    EXPECT_FALSE(page.IsValid());
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive) << "the pages released";
}

TEST(XPlatformServices, EmptyPlayerHandlesAnswerTheirDefaults)
{
    AssertCatcher catcher;
    Gamer gamer;
    EXPECT_EQ(gamer.GetCode(), 0u);
    // Empty gamers, logins, buddies and awarders give a bracketed placeholder as name, but an
    // empty rival gives an empty string. The results differ too: an empty gamer reports failure,
    // an empty rival success.
    EXPECT_STREQ(gamer.GetName(), "[Invalid Gamer]");
    EXPECT_FALSE(gamer.GetLogin().IsValid());
    EXPECT_FALSE(gamer.GetAwarder().IsValid());
    EXPECT_EQ(gamer.GetFirstCodeList().GetTailSize(), 0u);
    EXPECT_EQ(gamer.GetSecondCodeList().GetTailSize(), 0u);
    EXPECT_EQ(gamer.GetChangeCount(), 0u);
    EXPECT_EQ(gamer.GetResult(), kResult_Failure);
    EXPECT_FALSE(gamer.IsPartyMember());
    EXPECT_FALSE(gamer.HasBanType6());
    gamer.InsertInvolved(kInvolvedType_Active);
    gamer.RemoveInvolved(kInvolvedType_Active);
    gamer.SetOnlinePresence(3);
    gamer.AwardAchievement("Any");

    Rival rival;
    XString text("x");
    EXPECT_EQ(rival.GetCode(), 0u);
    EXPECT_STREQ(rival.GetName(), "");
    EXPECT_FALSE(rival.GetGamer().IsValid());
    // An empty rival passes for local though it has no gamer, so IsLocal alone does not show that
    // GetGamer gives a valid handle.
    EXPECT_TRUE(rival.IsLocal());
    EXPECT_EQ(rival.GetResult(), kResult_Success);
    EXPECT_FALSE(rival.IsBusy());
    EXPECT_EQ(rival.GetMicMode(), kMicMode_AlwaysOff);
    rival.SetMuted(true);
    EXPECT_FALSE(rival.IsMuted());
    EXPECT_FALSE(rival.IsTalking());
    rival.SetDucking(0.8f);
    rival.GetDebugText(text);
    EXPECT_STREQ(text, "");

    EXPECT_STREQ(Login().GetName(), "[Invalid Login]");
    EXPECT_STREQ(Buddy().GetName(), "[Invalid Buddy]");
    EXPECT_STREQ(Awarder().GetName(), "[Invalid Awarder]");
    EXPECT_EQ(Login().GetCode() + Buddy().GetCode() + Awarder().GetCode(), 0u);
    Awarder().Award("A");
    Awarder().ResendAll();
    EXPECT_FALSE(Match().GetAppletMatchData().IsValid());
    EXPECT_FALSE(FileData().IsValid());
    EXPECT_EQ(catcher.Count(), 0u);

    // Two empty handles are unequal, an empty one unequal to itself.
    EXPECT_FALSE(gamer == gamer);
    // Comparison cannot serve as a test for emptiness, since an empty handle does not even equal
    // itself; IsValid does that.
    EXPECT_TRUE(gamer != Gamer());
    EXPECT_FALSE(Rival() == Rival());
    EXPECT_FALSE(Login() == Login());
}

TEST(XPlatformServices, PlayersCompareByCodeAndReadTheirObjects)
{
    PlatformTest::RecordedPortal p;
    // Both objects carry code 9 but differ in name and login, so the equality below can come from
    // the code alone.
    Handle<GamerImpl> one(new GamerImpl(p.portal.Get(), 9, "Nine", p.bridge->GetLogins()[0]));
    Handle<GamerImpl> two(new GamerImpl(p.portal.Get(), 9, "Other", p.bridge->GetLogins()[1]));
    const Gamer a(one.Get());
    const Gamer b(two.Get());
    EXPECT_TRUE(a == b) << "different objects, one code";
    EXPECT_FALSE(a != b);
    EXPECT_STREQ(a.GetName(), "Nine");
    EXPECT_EQ(a.GetLogin().GetCode(), 1u);
    EXPECT_TRUE(a.GetLogin() != b.GetLogin());
    EXPECT_EQ(a.GetResult(), kResult_Pending);
    one->Insert_Ban(6);
    EXPECT_TRUE(a.HasBanType6());

    // Presence: mode 0 sends nothing; another mode sends its number.
    p.Sent();
    a.SetOnlinePresence(0u);
    EXPECT_EQ(p.Sent(), "");
    a.SetOnlinePresence(3);
    Handle<DataPageImpl> sent = p.Next();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->GetFormCode(), HashName("PortalSetOnlinePresence"));
    // The number 3 travels as text, in the same field that carries a mode given by name.
    EXPECT_STREQ(sent->MustGetString("PresenceMode").Begin(), "3");
    // By name every mode goes out, "Idle" included.
    a.SetOnlinePresence("Idle");
    sent = p.Next();
    ASSERT_TRUE(sent);
    EXPECT_STREQ(sent->MustGetString("PresenceMode").Begin(), "Idle");

    // Awards: a listed name changes nothing.
    Awarder awarder = a.GetAwarder();
    EXPECT_EQ(awarder.GetCode(), 9u);
    awarder.Award("GamerPic1");
    // Counted after the first award, so the checks hold whatever the list contained before: a
    // repeat adds 0, a new name adds 1.
    const size_t uCount = awarder.Get()->GetAwards().size();
    awarder.Award("GamerPic1");
    EXPECT_EQ(awarder.Get()->GetAwards().size(), uCount);
    awarder.Award("GamerPic2");
    EXPECT_EQ(awarder.Get()->GetAwards().size(), uCount + 1);

    // A rival standing for the local gamer, and one for nobody.
    Handle<RivalImpl> local(new RivalImpl(nullptr, 9, "Nine", 1, Handle<ObjectImpl>(one.Get())));
    // The last argument decides: a rival with a gamer object is local and leads back to that
    // gamer, one with an empty handle is remote. The first argument is null in both, so these
    // reads must do without a session.
    Handle<RivalImpl> remote(new RivalImpl(nullptr, 10, "Ten", 2, Handle<ObjectImpl>()));
    EXPECT_TRUE(Rival(local.Get()).IsLocal());
    EXPECT_TRUE(Rival(local.Get()).GetGamer() == a);
    EXPECT_FALSE(Rival(remote.Get()).IsLocal());
    EXPECT_FALSE(Rival(remote.Get()).GetGamer().IsValid());
    EXPECT_TRUE(Rival(remote.Get()).IsBusy()) << "a rival starts pending";
    Rival(remote.Get()).SetMuted(true);
    EXPECT_TRUE(Rival(remote.Get()).IsMuted());

    // A match hands out its applet page, to be cast to a page.
    Handle<MatchImpl> match(new MatchImpl(5));
    match->SetAppletMatchData(p.Page("PortalOpenAck"));
    Docket data;
    data = Match(match.Get()).GetAppletMatchData();
    EXPECT_EQ(data.Get(), match->GetAppletMatchData().Get());
}

TEST(XPlatformServices, PortalSendsConsumeAndCapabilitiesStopAtTwo)
{
    PlatformTest::RecordedPortal p;
    ASSERT_TRUE(p.Insert(100, 1, "Hundred"));
    const Portal portal(p.portal.Get());
    XtsVector<Gamer> gamers = portal.GetGamers();
    ASSERT_EQ(gamers.GetTailSize(), 1u);
    EXPECT_EQ(gamers[0].GetCode(), 100u);
    EXPECT_GT(portal.GetChangeCount(), 0u);

    Handle<DataPageImpl> caps = p.Page("PortalSocialNetworkCaps");
    // 7 is binary 111: bits 0, 1 and 2 are set, and the query answers by bit number.
    caps->MustSetUint32("SocialNetworkCaps", 7);
    ASSERT_TRUE(p.Deliver(caps));
    EXPECT_TRUE(portal.HasSocialNetworkCap(0));
    EXPECT_TRUE(portal.HasSocialNetworkCap(1));
    EXPECT_FALSE(portal.HasSocialNetworkCap(2)) << "bit 2 is set, but only two capabilities exist";

    p.Sent();
    Docket page(p.Page("InviteCheck"));
    // Shares the page with the first handle. Send empties just the handle it is given, so the copy
    // can still read the Gophid under which the answer has to come back.
    Docket copy = page;
    Gopher ticket = portal.Send(page);
    EXPECT_FALSE(page.IsValid()) << "the caller's handle is emptied";
    EXPECT_TRUE(ticket.IsBusy());
    uint32_t uGophid = 0;
    EXPECT_TRUE(copy.GetUint32("Gophid", uGophid));
    // The answer finds its ticket by this number, and the ticket then takes on the answer's
    // result.
    ASSERT_TRUE(p.Ticket(uGophid, kResult_Success));
    EXPECT_EQ(ticket.GetResult(), kResult_Success);
    Docket none;
    EXPECT_FALSE(portal.Send(none).IsValid()) << "an empty page gives an empty ticket";

    // Close acts on the shared object, not just on this handle: the portal seen through the
    // fixture is in the failed state after it.
    Portal closing(p.portal.Get());
    closing.Close();
    EXPECT_TRUE(p.portal->TestState(MethodImpl::kState_Failed));
    closing.Close();
}

TEST(XPlatformServices, OpenReplacesTheHeldService)
{
    PlatformTest::RecordedPortal p;
    // A service is opened under a parent object; the matron's list then keeps a reference beside
    // the handle's.
    Object parent(p.matron.Get());
    Bridge bridge;
    bridge.Open(parent, "");
    EXPECT_EQ(bridge.GetResult(), kResult_Pending);
    // A raw pointer is enough here: the matron's list still holds a reference after the handle
    // moves on to the second bridge.
    BridgeImpl* pFirst = bridge.Get();
    EXPECT_EQ(pFirst->GetRefs(), 2u) << "the handle and the matron's list";
    bridge.Open(parent, "");
    EXPECT_NE(bridge.Get(), pFirst);
    EXPECT_EQ(pFirst->GetRefs(), 1u) << "the old service lost the handle's reference";
    bridge.Close();
    // Close reached the second bridge only, so the first, held now by the matron's list alone, is
    // failed by hand through a temporary handle.
    Handle<BridgeImpl>(pFirst)->Fail();

    Storage storage;
    storage.Open(Object(p.portal.Get()));
    EXPECT_TRUE(storage.IsValid());
    EXPECT_EQ(storage.GetResult(), kResult_Pending);
    EXPECT_EQ(storage.Get()->GetMatron(), p.matron.Get());
}

TEST(XPlatformServices, MatronReceivesPagesOfAFormInOrder)
{
    PlatformTest::RecordedPortal p;
    // A handle over the running matron: typed through the object handle.
    Matron matron;
    // This matron is looked at just after its open and then reset; the pages below go through the
    // fixture's own running matron.
    matron.Open("scripts:/AppletConfig.txt");
    EXPECT_EQ(matron.GetResult(), kResult_Pending);
    matron.Reset();

    // The codes 1 and 2 tell two pages of one form apart, and the page of another form posted
    // between them must be skipped, not block the second.
    Handle<DataPageImpl> first = p.Page("XPlatformSaveReq");
    first->MustSetUint64("GamerCode", 1);
    Handle<DataPageImpl> second = p.Page("XPlatformSaveReq");
    second->MustSetUint64("GamerCode", 2);
    p.matron->PostToApplet(first);
    p.matron->PostToApplet(p.Page("PauseReq"));
    p.matron->PostToApplet(second);
    // The handle reads the same inbox as the matron object it holds.
    struct Reader : Matron
    {
        // Assign binds the handle to an existing matron, where Open would start another. It is
        // called from a derived type, and the parameter hides the fixture named p.
        explicit Reader(MatronImpl* p) { Assign(p); }
    } running(p.matron.Get());
    Docket page;
    uint64_t uCode = 0;
    EXPECT_FALSE(running.ReceiveMessage("UnPauseReq", page));
    EXPECT_FALSE(page.IsValid());
    ASSERT_TRUE(running.ReceiveMessage("XPlatformSaveReq", page));
    EXPECT_TRUE(page.GetUint64("GamerCode", uCode));
    EXPECT_EQ(uCode, 1u);
    ASSERT_TRUE(running.ReceiveMessage("XPlatformSaveReq", page));
    EXPECT_TRUE(page.GetUint64("GamerCode", uCode));
    EXPECT_EQ(uCode, 2u) << "the second call takes the next page of the form";
    EXPECT_FALSE(running.ReceiveMessage("XPlatformSaveReq", page));
    EXPECT_EQ(p.matron->GetInboxCount(), 1u);
    EXPECT_TRUE(running.CreateDocket("DialogAck").IsValid());
    EXPECT_FALSE(running.CreateDocket("NoSuchForm").IsValid());
    EXPECT_NE(running.GetConfigDatum(), nullptr);
    EXPECT_TRUE(running.IsAutoBridge());
}
// An entry accepted empty is a text too (the rename ends), and a keyboard
// the game closed takes no more text: the next keyboard's text reaches the
// next keyboard, not the one closed before it.
TEST(XPlatformServices, AnEmptyEntryIsATextAndAClosedKeyboardTakesNone)
{
    PlatformTest::RecordedPortal p;
    ASSERT_TRUE(p.Insert(10, 1, "Ten"));
    const XtsVector<Gamer> gamers = Portal(p.portal.Get()).GetGamers();
    p.Sent();
    // An ASSERT inside the lambda leaves just the lambda, not the test. The page is given the text
    // and no mention of a keyboard, so the service has to pick the one that is open.
    auto deliver = [&](const char* pszText) {
        Handle<DataPageImpl> syn = p.Page("OskDataSyn");
        syn->MustSetText("Input", pszText);
        ASSERT_TRUE(p.Deliver(syn));
    };
    Osk first;
    first.Open(gamers[0], "Name", "", "", "", 16, false, false);
    // The open takes two pumps: the first sends the request, the second, after the ack, brings the
    // keyboard to running.
    p.matron->Pump();
    ASSERT_TRUE(p.Answer("OskOpenAck", kResult_Running));
    p.matron->Pump();
    EXPECT_FALSE(first.HasInput());
    deliver("");
    EXPECT_TRUE(first.HasInput()) << "accepted empty";
    XString text("x");
    // An empty result cannot tell an accepted empty entry from no entry, so HasInput has to be
    // asked before GetInput.
    first.GetInput(text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(first.HasInput()) << "taken";
    first.Close();

    Osk second;
    second.Open(gamers[0], "Name", "", "", "", 16, false, false);
    p.matron->Pump();
    ASSERT_TRUE(p.Answer("OskOpenAck", kResult_Running));
    p.matron->Pump();
    deliver("Bob");
    EXPECT_FALSE(first.HasInput());
    ASSERT_TRUE(second.HasInput());
    second.GetInput(text);
    EXPECT_STREQ(text, "Bob");
    second.Close();
    p.matron->Pump();
}

TEST(XPlatformServices, KeyboardAndFinderOpenThroughTheirHandles)
{
    PlatformTest::RecordedPortal p;
    ASSERT_TRUE(p.Insert(10, 1, "Ten"));
    const Portal portal(p.portal.Get());
    const XtsVector<Gamer> gamers = portal.GetGamers();
    p.Sent();

    Osk osk;
    osk.Open(gamers[0], "Name", "Grub", "Type", "A name", 8, false, true);
    EXPECT_EQ(osk.GetResult(), kResult_Pending);
    p.matron->Pump();
    Handle<DataPageImpl> open = p.Next();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormCode(), HashName("OskOpenReq"));
    EXPECT_EQ(open->MustGetUint64("GamerCode"), 10u);
    EXPECT_EQ(open->MustGetUint32("MaxLen"), 8u);
    EXPECT_TRUE(open->MustGetBool("ForceFocus"));
    ASSERT_TRUE(p.Answer("OskOpenAck", kResult_Running));
    p.matron->Pump();
    EXPECT_EQ(osk.GetResult(), kResult_Running);
    Handle<DataPageImpl> syn = p.Page("OskDataSyn");
    syn->MustSetText("Input", "Bob");
    ASSERT_TRUE(p.Deliver(syn));
    XString text;
    // Taking the text empties the keyboard's store: the second call overwrites Bob with an empty
    // string.
    osk.GetInput(text);
    EXPECT_STREQ(text, "Bob");
    osk.GetInput(text);
    EXPECT_STREQ(text, "") << "handed out once";
    // A deny goes out at once, without the pump an open needs.
    osk.Deny("Back");
    Handle<DataPageImpl> den = p.Next();
    ASSERT_TRUE(den);
    EXPECT_EQ(den->GetFormCode(), HashName("OskDataDen"));

    Finder finder;
    // The search page sets the form of the request: what goes out has this form, with the opening
    // gamers added as GamerList.
    Docket search(p.Page("FinderAnnounceReq"));
    finder.Open(portal, gamers, search);
    EXPECT_EQ(finder.GetResult(), kResult_Pending);
    EXPECT_EQ(finder.GetChangeCount(), 1u) << "set at open";
    EXPECT_EQ(finder.GetMatches().GetTailSize(), 0u);
    EXPECT_FALSE(finder.IsAutoConfab()) << "the local target's setting";
    p.matron->Pump();
    Handle<DataPageImpl> announce = p.Next();
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->GetFormCode(), HashName("FinderAnnounceReq"));
    EXPECT_EQ(announce->MustGetVector("GamerList").GetTailSize(), 1u);
    // Opened before it is closed, so its kill is asked for and answered below
    // instead of waiting on an open that never comes.
    ASSERT_TRUE(p.Answer("FinderOpenAck", kResult_Running));
    p.matron->Pump();
    finder.Close();
    osk.Close();
}

// The session through its handle over a recorded portal (the test playing
// the target): open, rivals local and remote, messages by form, the voice
// and kick commands of its rivals, and an umpire opened on it.
struct SessionHandle : ::testing::Test
{
    // Members are destroyed in reverse order, so the match and session handles let go before the
    // portal they were opened on.
    PlatformTest::RecordedPortal p;
    Confab confab;
    Handle<MatchImpl> match;

    // A fatal failure here keeps the test body from running. The steps must stay in this order:
    // the ack answers a request that the first pump sends, and the rivals are delivered once the
    // second pump has made the session running.
    void SetUp() override
    {
        ASSERT_TRUE(p.Insert(10, 1, "Ten"));
        p.Sent();
        match = new MatchImpl(0xABC);
        match->SetTargetMatchData(p.Page("TargetConfabData"));
        confab.Open(Portal(p.portal.Get()), Match(match.Get()));
        EXPECT_EQ(confab.GetResult(), kResult_Pending);
        p.matron->Pump();
        Handle<DataPageImpl> open = p.Next();
        ASSERT_TRUE(open);
        EXPECT_EQ(open->GetFormCode(), HashName("ConfabOpenReq"));
        EXPECT_EQ(open->MustGetUint64("ConfabCode"), 0xABCu);
        Handle<DataPageImpl> ack = p.Page("ConfabOpenAck");
        ack->MustSetUint32("Result", kResult_Running);
        // Device 77 and a false master flag differ from the empty handle's 0 and true, so reading
        // them later proves that the ack was taken in.
        ack->MustSetUint64("DeviceCode", 77);
        ack->MustSetBool("Master", false);
        ASSERT_TRUE(p.Deliver(ack));
        p.matron->Pump();
        ASSERT_EQ(confab.GetResult(), kResult_Running);
        // Rival 10 shares its code with the gamer inserted above and its device with the ack, and
        // becomes local. Rivals 30 and 31 sit on one other device, 88.
        Rival(10, 77, "Ten");
        Rival(30, 88, "Thirty");
        Rival(31, 88, "ThirtyOne");
    }
    // Within the fixture this method hides the type of the same name, so the tests write
    // XPlatform::Rival. Its ASSERT ends this method alone, not SetUp.
    void Rival(uint64_t uCode, uint64_t uDevice, const char* pszName)
    {
        Handle<DataPageImpl> page = p.Page("ConfabInsertRival");
        page->MustSetUint64("RivalCode", uCode);
        page->MustSetUint64("DeviceCode", uDevice);
        page->MustSetText("RivalName", pszName);
        ASSERT_TRUE(p.Deliver(page));
    }
    // A match message from the session carrying a page of the form.
    void Message(const char* pszForm, uint64_t uCode)
    {
        Handle<DataPageImpl> inner = p.Page(pszForm);
        inner->MustSetUint64("GamerCode", uCode);
        Handle<DataPageImpl> page = p.Page("ConfabMatchMessage");
        page->MustSetPage("Message", inner);
        ASSERT_TRUE(p.Deliver(page));
    }
};

TEST_F(SessionHandle, RivalsAndMessages)
{
    EXPECT_FALSE(confab.IsMaster());
    EXPECT_EQ(confab.GetDeviceCode(), 77u);
    EXPECT_EQ(confab.GetChangeCount(), 4u) << "one and three rivals";
    const XtsVector<XPlatform::Rival> rivals = confab.GetRivals();
    ASSERT_EQ(rivals.GetTailSize(), 3u);
    EXPECT_TRUE(rivals[0].IsLocal());
    EXPECT_EQ(rivals[0].GetGamer().GetCode(), 10u);
    EXPECT_FALSE(rivals[1].IsLocal());
    EXPECT_STREQ(confab.FindRival(31).GetName(), "ThirtyOne");
    EXPECT_FALSE(confab.FindRival(99).IsValid());
    EXPECT_TRUE(confab.HasRemoteRival());
    XtsVector<uint64_t> codes;
    confab.GetDeviceCodes(codes);
    ASSERT_EQ(codes.GetTailSize(), 2u) << "each device once";
    EXPECT_EQ(codes[0], 77u);
    EXPECT_EQ(codes[1], 88u);

    // Sending consumes the caller's page and wraps it; its size goes to the
    // target's send meter (two sends measured, ten bytes before).
    EXPECT_EQ(confab.GetSendRate(), FLT_MAX) << "nothing measured yet";
    // 10 bytes over 2 sends read as 5.0. A third send lifts that mean once it is larger than five
    // bytes, which the wrapped page must be for the later check to hold.
    p.recorder->GetTarget()->GetOnline()->SetMeter(2, 10);
    EXPECT_EQ(confab.GetSendRate(), 5.0f);
    Docket out = confab.CreateDocket("FinderGamerElem");
    ASSERT_TRUE(out.IsValid());
    confab.SendMessage(out);
    EXPECT_FALSE(out.IsValid());
    Handle<DataPageImpl> sent = p.Next();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->GetFormCode(), HashName("ConfabMatchMessage"));
    EXPECT_GT(confab.GetSendRate(), 5.0f) << "the target measured the send";

    Message("FinderGamerElem", 1);
    Message("PortalPartyMember", 2);
    Message("FinderGamerElem", 3);
    // One read step: the call to make, whether it finds a message, and the code the output page
    // holds afterwards.
    struct Read
    {
        const char* pszHow;
        bool bFound;
        uint64_t uCode;
    };
    // The queue holds codes 1, 2, 3, with 2 of the other form. Peeking twice gives 1 both times,
    // taking gives 1 and then 3 past the 2, and a third take misses and leaves 3 in the output.
    // ReceiveAnyMessage then finds the 2 that was passed over.
    const Read reads[] = {{"peek", true, 1},   {"peek", true, 1},  {"take", true, 1},   {"take", true, 3},
                          {"take", false, 3},  {"any", true, 2},   {"any", false, 2}};
    Docket message;
    for (const Read& read : reads)
    {
        SCOPED_TRACE(read.pszHow);
        bool bFound = false;
        if (std::string(read.pszHow) == "peek")
            bFound = confab.PeekMessage("FinderGamerElem", message);
        else if (std::string(read.pszHow) == "take")
            bFound = confab.ReceiveMessage(HashName("FinderGamerElem"), message);
        else
            bFound = confab.ReceiveAnyMessage(message);
        EXPECT_EQ(bFound, read.bFound);
        uint64_t uCode = 0;
        EXPECT_TRUE(message.GetUint64("GamerCode", uCode)) << "a miss leaves the output as it was";
        EXPECT_EQ(uCode, read.uCode);
    }

    confab.SetRoam(true);
    confab.SetLock(false);
    // Unlike SendMessage, which empties the caller's handle. The page is the one left in message
    // by the last successful read.
    confab.SetMatchData(message);
    EXPECT_TRUE(message.IsValid()) << "the caller keeps its match data";
    const char* const forms[] = {"ConfabRoamReq", "ConfabLockReq", "ConfabMatchData"};
    for (const char* pszForm : forms)
    {
        Handle<DataPageImpl> page = p.Next();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetFormCode(), HashName(pszForm)) << pszForm;
    }
}

TEST_F(SessionHandle, RivalCommandsGoThroughTheSession)
{
    const XPlatform::Rival local = confab.FindRival(10);
    const XPlatform::Rival remote = confab.FindRival(30);
    // fnCommand sends one page; pszField and uValue name a field in it that shows which rival the
    // command concerned.
    struct Row
    {
        const char* pszForm;
        std::function<void()> fnCommand;
        const char* pszField;
        uint64_t uValue;
    };
    // In the headset row the argument, 30, lands in TargetRivalCode. In the kick row the argument
    // is the one who kicks: remote.Kick(local) puts 10 in RivalKicker.
    const Row rows[] = {
        {"ConfabVoiceActivateMicrophone", [&] { local.ActivateMicrophone(true); }, "RivalCode", 10},
        {"ConfabVoiceUseHeadset", [&] { local.UseHeadset(remote, true); }, "TargetRivalCode", 30},
        {"ConfabVoiceUseSpeakers", [&] { remote.UseSpeakers(false); }, "RivalCode", 30},
        {"ConfabVoiceSetOffDelay", [&] { local.SetOffDelay(250); }, "RivalCode", 10},
        {"ConfabVoiceSetMicMode", [&] { local.SetMicMode(kMicMode_AlwaysOn); }, "RivalCode", 10},
        {"ConfabVoiceEnable", [&] { remote.EnableVoice(3, 4); }, "RivalCode", 30},
        {"ConfabRivalKickReq", [&] { remote.Kick(local); }, "RivalKicker", 10},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszForm);
        row.fnCommand();
        Handle<DataPageImpl> page = p.Next();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetFormCode(), HashName(row.pszForm));
        EXPECT_EQ(page->MustGetUint64(row.pszField), row.uValue);
        EXPECT_FALSE(p.Next()) << "one page";
    }
    EXPECT_EQ(remote.Get()->GetUserID(), 3u);

    // A kicker the session does not know is reported and nothing is sent.
    AssertCatcher catcher;
    // The rival is in a running session, so an empty kicker raises an assert; on an empty rival
    // the same command passed silently.
    remote.Kick(XPlatform::Rival());
    EXPECT_TRUE(catcher.Saw("0 && \"Invalid Rival!\""));
    EXPECT_FALSE(p.Next());

    // A rival that left its session drops the commands.
    Handle<DataPageImpl> leave = p.Page("ConfabRemoveRival");
    leave->MustSetUint64("RivalCode", 30);
    leave->MustSetUint32("Result", kResult_Success);
    ASSERT_TRUE(p.Deliver(leave));
    remote.UseSpeakers(true);
    remote.Kick(local);
    EXPECT_FALSE(p.Next());
}

TEST_F(SessionHandle, UmpireOpensOnTheSession)
{
    Umpire umpire;
    umpire.Open(Object(confab));
    EXPECT_EQ(umpire.GetResult(), kResult_Pending);
    EXPECT_EQ(umpire.Get()->GetConfab().Get(), confab.Get());
    EXPECT_EQ(umpire.Get()->GetPortal(), p.portal.Get());
    p.matron->Pump();
    Handle<DataPageImpl> open = p.Next();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormCode(), HashName("UmpireOpenReq"));
    ASSERT_TRUE(p.Answer("UmpireOpenAck", kResult_Running));
    p.matron->Pump();
    // A running umpire counts as busy, so busy does not mean that the open is still waiting.
    EXPECT_TRUE(umpire.IsBusy());
    // Setting a card sends no page of its own: the next page taken is UmpireEnterPlay, with the
    // one card in ScoreCards. A card thus has to be set before play is entered to travel with it.
    umpire.SetScoreCard(confab.FindRival(10).GetGamer(), Docket(p.Page("FinderGamerElem")));
    umpire.EnterPlay();
    Handle<DataPageImpl> enter = p.Next();
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->GetFormCode(), HashName("UmpireEnterPlay"));
    EXPECT_EQ(enter->MustGetVector("ScoreCards").GetTailSize(), 1u);

    // A second open replaces the umpire the handle held.
    Umpire held = umpire;
    umpire.Open(Object(confab));
    EXPECT_NE(umpire.Get(), held.Get());
    held.Close();
    umpire.Close();
}
} // namespace XPlatformServicesTest
