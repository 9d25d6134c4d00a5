// The online target's system service against a service of the test's own:
// achievements stored under their service names and answered at the tenth
// tick, the queue of the portal sending and resending through it, the
// connection-lost notices and the keyboard's relay.
#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Local/PortalAchievements.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"
#include "xplatform/XPlatformResult.h"

using namespace XPlatform;
using SteamTest::HandRig;
using SteamTest::SteamScripts;

namespace SystemSteamTest
{
// A text without storage has a null Begin(), from which no std::string can be built, so it is read
// as empty.
std::string TextOf(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}

// Builds a request but doesn't send it, so a test can choose when to despatch it. The items keep
// the order of the names, which the answers are later compared in, and the ticket is what AnswerOf
// finds the answer by.
Handle<DataPageImpl> Award(HandRig& rig, uint32_t uGophid, std::initializer_list<const char*> names)
{
    Handle<DataPageImpl> page = rig.Page("PortalAwardAchievements");
    page->MustSetUint32("Gophid", uGophid);
    page->MustSetUint64("GamerCode", rig.User());
    HandleVector<ObjectImpl> items;
    for (const char* pszName : names)
    {
        Handle<DataPageImpl> item = rig.Page("AchievementsDataItem");
        item->MustSetText("AchievementName", pszName);
        items.PushBack(Handle<ObjectImpl>(item));
    }
    page->MustSetVector("AchievementsData", items);
    return page;
}

// The answer of the ticket among the pages, or an empty handle.
Handle<DataPageImpl> AnswerOf(const std::vector<Handle<DataPageImpl>>& pages, uint32_t uGophid)
{
    // The form is compared before the ticket is read, so Gophid is asked only of answers and never
    // of the other pages in the batch.
    for (const auto& page : pages)
        if (HandRig::Is(page, "TargetAnswer") && page->MustGetUint32("Gophid") == uGophid)
            return page;
    return {};
}

// Each name ends in a semicolon, in the order of the answer's items, so two names read "A;B;" and
// an answer naming nothing reads as an empty text.
std::string Names(const DataPageImpl& answer)
{
    return PlatformTest::RecordedPortal::Names(answer, "Answer", "AchievementName");
}

// Sets the mask that decides what a lost connection raises: the tests below expect a notice with 2
// set, another wording of it with 2 and 8, and none with 8 alone.
void Involve(HandRig& rig, uint32_t uMask)
{
    Handle<DataPageImpl> page = rig.Page("TargetUpdateInvolved");
    page->MustSetUint64("GamerCode", rig.User());
    page->MustSetUint32("Involved", uMask);
    EXPECT_TRUE(rig.Despatch(page)) << "the online service offers it on to the system service";
}
} // namespace SystemSteamTest

using namespace SystemSteamTest;

TEST(SystemSteam, AnAwardIsAnsweredAtTheTenthTickNamingOnlyWhatTheServiceStored)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    HandRig rig(SteamScripts(dir.Path(), service, "alice", "Alice"));
    ASSERT_TRUE(rig.Online()->IsSteamStarted());
    // Posted empties the pipe, so dropping the start-up pages here leaves only what the awards
    // cause for the reads below.
    rig.Posted();

    // The catcher has to stand before the despatch, as the unmapped name is reported while the
    // award is being taken and not at a later tick.
    AssertCatcher reports;
    EXPECT_TRUE(rig.Despatch(Award(rig, 1, {"FastLearner", "NoSuchAchievement", "FootSoldier"})));
    EXPECT_TRUE(reports.Saw("AchievementsDefs")) << "a name without a mapping is reported";
    // A second award while one waits is refused at once.
    EXPECT_TRUE(rig.Despatch(Award(rig, 2, {"Grubinator"})));
    // No tick has run yet, so the refusal must come from the despatch itself. This read also
    // empties the pipe: an answer to ticket 1 given too early would be lost here, and the lookup
    // after the tenth tick would then fail.
    const Handle<DataPageImpl> refused = AnswerOf(rig.Posted(), 2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->MustGetUint32("Result"), kResult_Failure);
    // Nine ticks here and one below make the ten; the despatches themselves do not count as ticks.
    rig.Tick(9);
    EXPECT_FALSE(AnswerOf(rig.Posted(), 1)) << "not before the tenth tick";
    rig.Tick();
    const Handle<DataPageImpl> answer = AnswerOf(rig.Posted(), 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(Names(*answer), "FastLearner;NoSuchAchievement;FootSoldier;")
        << "the unmapped name is named, as it can never be stored";
    // Only the two mapped names reach the store, under their service names, although the answer
    // above names all three.
    EXPECT_EQ(Steam::GetClient()->GetStoredAchievements(),
              (std::vector<std::string>{"ACH_FAST_LEARNER", "ACH_FOOT_SOLDIER"}));

    // A stopped service stores nothing: the answer names nothing, so the
    // queue sends the names again.
    service.Stop();
    EXPECT_TRUE(rig.Despatch(Award(rig, 3, {"FieldMedic"})));
    rig.Tick(10);
    // The failed store is still answered at the tenth tick. What tells it from a stored one is the
    // empty list of names, so that is what is checked, not the result.
    const Handle<DataPageImpl> unstored = AnswerOf(rig.Posted(), 3);
    ASSERT_TRUE(unstored);
    EXPECT_EQ(Names(*unstored), "");
}

TEST(SystemSteam, TheConnectionLostNoticeIsRaisedOnceAndItsAnswerLeavesForTheMenus)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    HandRig rig(SteamScripts(dir.Path(), service, "alice", "Alice"));
    ASSERT_TRUE(rig.Online()->IsSteamStarted());
    rig.Tick(2);
    rig.Posted();

    // Lost and back before the next tick: nothing.
    Involve(rig, 2);
    // Both callbacks are posted with no tick between them, so the target first meets the loss when
    // the connection is already back.
    Steam::PostCallback(Steam::SteamServersDisconnected_t());
    Steam::PostCallback(Steam::SteamServersConnected_t());
    rig.Tick(3);
    for (const auto& page : rig.Posted())
        EXPECT_FALSE(HandRig::Is(page, "DialogReq"));

    // The mask in force when the connection is lost, with the dialog text and the request to leave
    // that are expected for it.
    struct Case
    {
        uint32_t uMask;
        const char* pszBody;
        const char* pszRequest;
    };
    for (const Case& c : {Case{2, "Gui.Platform.ConnectionLost.Message", "MainMenuReq"},
                          Case{2 | 8, "Gui.Platform.ConnectionLostInGame.Message", "InGameMenuReq"}})
    {
        // Set anew for each case, because raising the notice clears bit 2 and a second loss would
        // otherwise raise nothing.
        Involve(rig, c.uMask);
        Steam::PostCallback(Steam::SteamServersDisconnected_t());
        const Handle<DataPageImpl> dialog = rig.TickFor("DialogReq");
        ASSERT_TRUE(dialog) << c.uMask;
        EXPECT_EQ(TextOf(*dialog, "BodyIdent"), c.pszBody);
        rig.Tick(5);
        for (const auto& page : rig.Posted())
            EXPECT_FALSE(HandRig::Is(page, "DialogReq")) << "once";
        // Bit 2 is gone before the dialog is answered, so the player no longer counts as being in
        // the online menus while the notice is still up.
        EXPECT_EQ(rig.System()->GetInvolved(rig.User()) & 2u, 0u);

        Handle<DataPageImpl> other = rig.Page("DialogAck");
        // Adding 100 gives a code that is surely not this dialog's. The acknowledgement must be
        // left untaken and must not use up the dialog, since the right code is sent next.
        other->MustSetUint32("DialogCode", dialog->MustGetUint32("DialogCode") + 100);
        EXPECT_FALSE(rig.Despatch(other)) << "another code is left to the others";
        Handle<DataPageImpl> ack = rig.Page("DialogAck");
        ack->MustSetUint32("DialogCode", dialog->MustGetUint32("DialogCode"));
        EXPECT_TRUE(rig.Despatch(ack));
        const std::vector<Handle<DataPageImpl>> posted = rig.Posted();
        // The pipe was last emptied before both acknowledgements, so a single page also shows that
        // the wrong code posted nothing.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_TRUE(HandRig::Is(posted[0], c.pszRequest)) << c.uMask;
        // Brings the connection back and lets a tick see it, so that the next loss starts from a
        // connected state.
        Steam::PostCallback(Steam::SteamServersConnected_t());
        rig.Tick();
    }

    // Without the online menus' bit a loss raises nothing.
    Involve(rig, 8);
    Steam::PostCallback(Steam::SteamServersDisconnected_t());
    rig.Tick(3);
    for (const auto& page : rig.Posted())
        EXPECT_FALSE(HandRig::Is(page, "DialogReq"));
}

TEST(SystemSteam, TheKeyboardsPagesAreRelayedBothWaysAndTheOverlaysAnswer)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    HandRig rig(SteamScripts(dir.Path(), service, "alice", "Alice"));
    rig.Posted();

    Handle<DataPageImpl> open = rig.Page("OskOpenReq");
    open->MustSetBool("GamerUsed", true);
    // The gamer code and length are plain values of the test's own; finding 77 and 12 in the
    // relayed page shows that they are copied from the request.
    open->MustSetUint64("GamerCode", 77);
    open->MustSetUint32("MaxLen", 12);
    open->MustSetText("Title", "Name");
    open->MustSetText("Default", "Grub");
    open->MustSetBool("ForceFocus", true);
    EXPECT_TRUE(rig.Despatch(open));
    std::vector<Handle<DataPageImpl>> posted = rig.Posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_TRUE(HandRig::Is(posted[0], "VkInputOpenReq"));
    EXPECT_EQ(posted[0]->MustGetUint64("GamerCode"), 77u);
    EXPECT_EQ(posted[0]->MustGetUint32("MaxLen"), 12u);
    EXPECT_EQ(TextOf(*posted[0], "Default"), "Grub");
    EXPECT_TRUE(posted[0]->MustGetBool("ForceFocus"));

    // One page and the form it must come out as. With bInput the page carries a text; without it,
    // a result, except for OskKillReq, which is sent with neither.
    struct Relay
    {
        const char* pszFrom;
        const char* pszTo;
        bool bInput;
    };
    // The pairs run both ways: Osk requests and data go out as VkInput pages, and VkInput data and
    // acknowledgements come back as Osk pages. Each page must give exactly one page, at once and
    // without a tick.
    for (const Relay& r : {Relay{"OskDataDen", "VkInputDataDen", true}, Relay{"VkInputDataSyn", "OskDataSyn", true},
                           Relay{"VkInputOpenAck", "OskOpenAck", false}, Relay{"VkInputKillAck", "OskKillAck", false},
                           Relay{"OskKillReq", "VkInputKillReq", false}})
    {
        Handle<DataPageImpl> page = rig.Page(r.pszFrom);
        if (r.bInput)
            page->MustSetText("Input", "typed");
        else if (std::string(r.pszFrom) != "OskKillReq")
            page->MustSetUint32("Result", kResult_Aborted);
        EXPECT_TRUE(rig.Despatch(page)) << r.pszFrom;
        posted = rig.Posted();
        ASSERT_EQ(posted.size(), 1u) << r.pszFrom;
        EXPECT_TRUE(HandRig::Is(posted[0], r.pszTo)) << r.pszFrom;
        if (r.bInput)
        {
            EXPECT_EQ(TextOf(*posted[0], "Input"), "typed");
        }
        else if (std::string(r.pszFrom) != "OskKillReq")
        {
            EXPECT_EQ(posted[0]->MustGetUint32("Result"), kResult_Aborted);
        }
    }

    // Both forms can use ticket 40, as each read of Posted empties the pipe and the second lookup
    // can't find the first answer.
    for (const char* pszForm : {"AchievementsReq", "GamerDetailsReq"})
    {
        Handle<DataPageImpl> page = rig.Page(pszForm);
        page->MustSetUint32("Gophid", 40);
        EXPECT_TRUE(rig.Despatch(page));
        const Handle<DataPageImpl> answer = AnswerOf(rig.Posted(), 40);
        ASSERT_TRUE(answer) << pszForm;
        EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
    }
    EXPECT_TRUE(rig.Despatch(rig.Page("ControllerConnection")));
    EXPECT_TRUE(rig.Posted().empty()) << "taken without effect";
}

// The portal's queue over the online target: the test carries the pages
// between the portal (on a recording switch) and the target, and drives the
// clock and the target's ticks.
namespace SystemSteamTest
{
// The order of the set-up matters: the bridge is opened and acknowledged, the target is made on
// the recording switch, its user is logged in at the bridge, and only then is the portal opened on
// that bridge. From there on Frame carries the pages.
struct QueueRig : PlatformTest::ProjectPlatform
{
    explicit QueueRig(const std::string& scripts) : ProjectPlatform(true, true, scripts)
    {
        const Script::Datum* pSteam = matron->GetConfig()->Find("targets.Steam");
        EXPECT_TRUE(pSteam && matron->LoadTargetConfig(pSteam->GetValue().GetText()));
        bridge = new BridgeImpl;
        bridge->Setup(matron.Get(), "");
        bridge->Open();
        PumpUntil([&] { return !Sent().empty(); });
        Answer("BridgeOpenAck", kResult_Running);
        matron->Pump();
        target = TargetSteam::Create(matron->GetConfig(), matron->GetDataDict().Get(), recorder.Get());
        // Stays 0 when there is no signed-in user, which the test checks before it queues
        // anything.
        uUser = Steam::SteamUser() ? Steam::SteamUser()->GetSteamID().ConvertToUint64() : 0;
        Handle<DataPageImpl> login = Page("BridgeInsertLogin");
        login->MustSetUint64("LoginCode", uUser);
        login->MustSetText("LoginName", "Alice");
        Deliver(login);
        recorder->SetTarget(target.Get());
        portal = new PortalImpl;
        portal->Setup({}, bridge.Get());
        portal->Open();
        matron->Pump();
        Answer("PortalOpenAck", kResult_Running);
        matron->Pump();
        Sent();
    }
    ~QueueRig()
    {
        bridge->Kill();
        // The bridge ends only once its services' kill requests are answered, and no one else
        // answers them here. Each name gives both forms, as "PortalKill" gives PortalKillReq and
        // PortalKillAck; other pages are dropped.
        PumpUntil([&] {
            for (Handle<DataPageImpl> page = Next(); page; page = Next())
                for (const char* psz : {"PortalKill", "BridgeKill", "OskKill", "FinderKill", "ConfabKill", "UmpireKill"})
                    if (page->GetFormCode() == HashName((std::string(psz) + "Req").c_str()))
                        Answer((std::string(psz) + "Ack").c_str(), kResult_Success);
            return bridge->IsEnded();
        });
        // The recorder was given a plain pointer, so it must let go of the target before the
        // target is released.
        recorder->SetTarget(nullptr);
        target.Reset();
        Steam::SteamAPI_Shutdown();
    }
    // One frame: the portal's pump, its award requests to the target (as
    // "<gamer>:<names>"), one tick of the target, its answers to the portal
    // and the portal's pump that takes them.
    std::string Frame()
    {
        // This pump lets the portal put its requests out, so awards queued since the last frame
        // are carried in this one.
        matron->Pump();
        std::string sent;
        for (Handle<DataPageImpl> page = Next(); page; page = Next())
        {
            if (page->GetFormCode() == HashName("PortalAwardAchievements"))
                sent += std::to_string(page->MustGetUint64("GamerCode") == uUser ? 1 : 2) + ":" +
                        PlatformTest::RecordedPortal::Names(*page, "AchievementsData", "AchievementName") + " ";
            // Every page goes to the target, not only the awards, and before its tick. An award
            // therefore has its first tick in the frame that sends it and its tenth nine frames
            // later.
            target->Despatch(page);
        }
        target->Pump();
        Handle<DataPageImpl> answer;
        while (recorder->PopMain(answer))
            Deliver(answer);
        // Without this second pump the portal would take the answers only in the next frame, and
        // States would lag behind by one.
        matron->Pump();
        return sent;
    }
    // Gives one gamer's record, such as "Grubinator=1;". In the test below record 0 is the
    // signed-in user and record 1 the other gamer; state 1 is an award not yet confirmed and 2 a
    // confirmed one.
    std::string States(size_t uRecord) const
    {
        std::string states;
        for (const PortalAchievements::Item& item : PortalAchievements::GetRecords()[uRecord].items)
            states += item.name + "=" + std::to_string(item.uState) + ";";
        return states;
    }
    Handle<TargetSteam> target;
    uint64_t uUser = 0;
};
} // namespace SystemSteamTest

TEST(SystemSteam, ThePortalsQueueSendsTogetherAndSendsARefusedAwardAgainAfterTheDelay)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // Made before the rig, so the fake time holds from the rig's set-up until after its end.
    PlatformTest::FakeClock clock;
    QueueRig q(SteamScripts(dir.Path(), service, "alice", "Alice"));
    ASSERT_NE(q.uUser, 0u);
    AssertCatcher reports;

    // Two awards of one frame, and the first again: one request, in award
    // order; a second gamer's request meanwhile is refused at once.
    QueueGamerAchievement(q.uUser, "FastLearner");
    QueueGamerAchievement(q.uUser, "FootSoldier");
    QueueGamerAchievement(q.uUser, "FastLearner");
    QueueGamerAchievement(q.uUser + 1, "Grubinator");
    clock.Advance(1);
    EXPECT_EQ(q.Frame(), "1:FastLearner;FootSoldier; 2:Grubinator; ");
    EXPECT_EQ(q.States(1), "Grubinator=1;") << "refused: named by no answer, so still to be confirmed";
    // With the sending frame these make nine ticks. The clock stands still meanwhile, so the
    // refused award is not due again, and the answer can only come from the count of ticks.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q.Frame(), "");
    EXPECT_EQ(q.States(0), "FastLearner=1;FootSoldier=1;") << "nine ticks";
    q.Frame();
    EXPECT_EQ(q.States(0), "FastLearner=2;FootSoldier=2;") << "answered at the tenth";
    EXPECT_EQ(Steam::GetClient()->GetStoredAchievements(),
              (std::vector<std::string>{"ACH_FAST_LEARNER", "ACH_FOOT_SOLDIER"}));

    // The refused one goes again after the retry delay.
    clock.Advance(4990);
    EXPECT_EQ(q.Frame(), "");
    clock.Advance(20);
    EXPECT_EQ(q.Frame(), "2:Grubinator; ");
    // The frame that sent the award had the first tick, so nine of these reach the tenth and one
    // is to spare.
    for (int i = 0; i < 10; ++i)
        q.Frame();
    EXPECT_EQ(q.States(1), "Grubinator=2;");

    // A store the stopped service refuses is not confirmed, and is sent
    // again after the delay.
    service.Stop();
    QueueGamerAchievement(q.uUser, "FieldMedic");
    clock.Advance(1);
    EXPECT_EQ(q.Frame(), "1:FieldMedic; ");
    for (int i = 0; i < 10; ++i)
        q.Frame();
    // The answer has come by now but names nothing, so FieldMedic stays at 1 while the awards
    // confirmed earlier keep their 2.
    EXPECT_EQ(q.States(0), "FastLearner=2;FootSoldier=2;FieldMedic=1;");
    // The clock has not moved since the award was sent, so this one step covers the whole delay.
    clock.Advance(5001);
    EXPECT_EQ(q.Frame(), "1:FieldMedic; ");
}
