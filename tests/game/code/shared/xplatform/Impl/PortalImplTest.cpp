/*
 * Drives a portal and its gamers through notices from the target and checks the state, change
 * counters and pages that result. Most tests use a recorded portal, where Deliver and Answer play
 * the target and Next and Sent read and drain what the portal sent. Because that record builds up,
 * tests empty it before the step they want to look at. The tests on the local target run the whole
 * path instead, pumping until a ticket or state settles and then checking the award files on disk.
 * Portal bookkeeping for achievements is shared through PortalAchievements and follows the
 * portal's life.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/Targ/Local/PortalAchievements.h"

using namespace XPlatform;

namespace PortalImplTest
{
using PlatformTest::RecordedPortal;

// Returns what act prints to standard output. The flush comes before the capture is read, so text
// still in the stdio buffer is not lost.
std::string CaptureOf(const std::function<void()>& act)
{
    testing::internal::CaptureStdout();
    act();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Passing false leaves the open request unanswered, so the test can read it and see the portal
// pending until the acknowledgement has been pumped.
TEST(PortalImpl, OpensWithTheBridgesLogins)
{
    RecordedPortal p(false);
    Handle<DataPageImpl> open = p.Next();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormCode(), HashName("PortalOpenReq"));
    EXPECT_EQ(RecordedPortal::Names(*open, "LoginList", "LoginName"), "One;Two;") << "auto_portal copies the logins";
    EXPECT_EQ(p.portal->GetLogins().size(), 2u);
    EXPECT_EQ(p.portal->GetResult(), kResult_Pending);
    EXPECT_EQ(PortalAchievements::GetPortal(), p.portal.Get()) << "the bookkeeping knows the portal";
    EXPECT_TRUE(p.Answer("PortalOpenAck", kResult_Running));
    p.matron->Pump();
    EXPECT_EQ(p.portal->GetResult(), kResult_Running);
    EXPECT_EQ(p.portal->GetSocialNetworkCaps(), 0u);
}

// Gamers come and go by the target's notices; each visible change counts.
TEST(PortalImpl, GamerNoticesAndChangeCounts)
{
    RecordedPortal p;
    EXPECT_EQ(p.portal->GetChangeCount(), 1u);

    const std::string added = CaptureOf([&] { EXPECT_TRUE(p.Insert(10, 1, "Ten")); });
    EXPECT_NE(added.find("**** added gamer '[Debug Only]' with result '"), std::string::npos) << added;
    ASSERT_EQ(p.portal->GetGamers().size(), 1u);
    const Handle<GamerImpl> ten = p.portal->GetGamers()[0];
    EXPECT_EQ(ten->GetName(), "Ten");
    EXPECT_EQ(ten->GetResult(), kResult_Running);
    EXPECT_EQ(ten->GetLogin()->GetCode(), 1u);
    EXPECT_EQ(p.Sent(), "TargetUpdateInvolved;PortalSetOnlinePresence;PortalReadAchievements;PartyMembersReq;");
    EXPECT_EQ(p.portal->GetChangeCount(), 2u);

    // Login 99 does not exist. The page still counts as taken, so Deliver's result alone does not
    // tell whether a gamer was added; the unchanged list and counter do.
    const std::string dropped = CaptureOf([&] { EXPECT_TRUE(p.Insert(11, 99, "Nobody")); });
    EXPECT_EQ(dropped, "  ******  Despatch_InsertGamer    ERROR   \n") << "an unknown login";
    EXPECT_EQ(p.portal->GetGamers().size(), 1u);
    EXPECT_EQ(p.Sent(), "");
    EXPECT_EQ(p.portal->GetChangeCount(), 2u);

    // Each notice: form, gamer, ban type; then the portal's and the
    // gamer's counter steps and the ban mask afterwards.
    auto notice = [&](const char* pszForm, uint64_t uGamer, int32_t nBan) {
        Handle<DataPageImpl> page = p.Page(pszForm);
        page->MustSetUint64("GamerCode", uGamer);
        // -100 marks a row without a ban: the page then carries a result and a new name for
        // PortalUpdateGamer. It lies outside the ban values tried, which include -1.
        if (nBan != -100)
            page->MustSetSint32("BanType", nBan);
        else
        {
            page->MustSetUint32("Result", kResult_Running);
            page->MustSetText("GamerName", "Renamed");
        }
        return p.Deliver(page);
    };
    // The rows run in order on one gamer, so each mask builds on the row before. Ban 2 sets bit 2,
    // 0x04; ban 7 adds 0x80 to make 0x84; removing ban 2 leaves 0x80. Repeating an insert or a
    // removal steps the portal's counter but not the gamer's, since the mask stays the same. An
    // unknown gamer or a ban type out of range steps neither.
    struct
    {
        const char* pszForm;
        uint64_t uGamer;
        int32_t nBan;
        uint32_t uPortalStep;
        uint32_t uGamerStep;
        uint32_t uMask;
        const char* pszReport;
    } const aCases[] = {
        {"PortalUpdateGamer", 10, -100, 1, 1, 0, nullptr},
        {"PortalUpdateGamer", 12, -100, 0, 0, 0, nullptr},
        {"PortalInsertBan", 10, 2, 1, 1, 0x04, nullptr},
        {"PortalInsertBan", 10, 2, 1, 0, 0x04, nullptr},
        {"PortalInsertBan", 12, 3, 0, 0, 0x04, nullptr},
        {"PortalInsertBan", 10, 9, 0, 0, 0x04, "(0 <= BanType) && (BanType <= kBanType_Limit)"},
        {"PortalInsertBan", 10, -1, 0, 0, 0x04, "(0 <= BanType) && (BanType <= kBanType_Limit)"},
        {"PortalRemoveBan", 10, 40, 0, 0, 0x04, "(0 <= BanType) && (BanType <= kBanType_Limit)"},
        {"PortalInsertBan", 10, 7, 1, 1, 0x84, nullptr},
        {"PortalRemoveBan", 10, 2, 1, 1, 0x80, nullptr},
        {"PortalRemoveBan", 10, 2, 1, 0, 0x80, nullptr},
        {"PortalRemoveBan", 12, 7, 0, 0, 0x80, nullptr},
    };
    for (const auto& c : aCases)
    {
        // Counters are read before the notice and compared as differences, so a row can be added
        // without working out running totals.
        const uint32_t uPortal = p.portal->GetChangeCount();
        const uint32_t uGamer = ten->GetChangeCount();
        AssertCatcher asserts;
        EXPECT_TRUE(notice(c.pszForm, c.uGamer, c.nBan));
        EXPECT_EQ(p.portal->GetChangeCount() - uPortal, c.uPortalStep) << c.pszForm << " " << c.uGamer << " " << c.nBan;
        EXPECT_EQ(ten->GetChangeCount() - uGamer, c.uGamerStep) << c.pszForm << " " << c.uGamer << " " << c.nBan;
        EXPECT_EQ(ten->GetBanMask(), c.uMask) << c.pszForm << " " << c.nBan;
        // Passes when the expected report was seen or none was expected; a row with a null report
        // does not check that the notice was silent.
        EXPECT_EQ(c.pszReport == nullptr || asserts.Saw(c.pszReport), true) << c.nBan;
    }
    EXPECT_EQ(ten->GetName(), "Renamed");
    EXPECT_EQ(p.Sent(), "") << "no notice goes back for a ban";

    // Removal: the gamer says it is idle, then leaves with its result.
    EXPECT_TRUE(p.Insert(20, 2, "Twenty"));
    // Empties the record of the pages sent for the new gamer, so Next below finds the idle
    // presence sent by the removal.
    p.Sent();
    // This handle keeps the gamer alive after the portal drops it, which lets its final result and
    // cleared portal be read.
    const Handle<GamerImpl> twenty = p.portal->GetGamers()[1];
    const uint32_t uBefore = p.portal->GetChangeCount();
    Handle<DataPageImpl> remove = p.Page("PortalRemoveGamer");
    remove->MustSetUint64("GamerCode", 20);
    remove->MustSetUint32("Result", kResult_Aborted);
    EXPECT_TRUE(p.Deliver(remove));
    Handle<DataPageImpl> idle = p.Next();
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->GetFormCode(), HashName("PortalSetOnlinePresence"));
    EXPECT_EQ(idle->MustGetUint64("GamerCode"), 20u);
    EXPECT_STREQ(idle->MustGetString("PresenceMode").Begin(), "Idle");
    EXPECT_EQ(p.portal->GetGamers().size(), 1u);
    EXPECT_EQ(p.portal->GetChangeCount(), uBefore + 1);
    EXPECT_EQ(twenty->GetResult(), kResult_Aborted) << "the holder keeps the final result";
    EXPECT_EQ(twenty->GetPortal(), nullptr);
    // Removing the same gamer again is taken but changes nothing: no count and no page.
    Handle<DataPageImpl> unknown = p.Page("PortalRemoveGamer");
    unknown->MustSetUint64("GamerCode", 20);
    EXPECT_TRUE(p.Deliver(unknown));
    EXPECT_EQ(p.portal->GetChangeCount(), uBefore + 1);
    EXPECT_EQ(p.Sent(), "");

    // Capabilities: the two known bits only.
    Handle<DataPageImpl> caps = p.Page("PortalSocialNetworkCaps");
    // 0x7 sets bits 0, 1 and 2; bit 2 is not kept.
    caps->MustSetUint32("SocialNetworkCaps", 0x7);
    EXPECT_TRUE(p.Deliver(caps));
    EXPECT_TRUE(p.portal->HasSocialNetworkCap(0));
    EXPECT_TRUE(p.portal->HasSocialNetworkCap(1));
    EXPECT_FALSE(p.portal->HasSocialNetworkCap(2));

    // The kill: the bookkeeping forgets the portal, the kill request goes,
    // and the end counts once.
    const uint32_t uLive = p.portal->GetChangeCount();
    // The bookkeeping lets go during Kill itself, before any pump. The request is looked for after
    // one pump, and the end after the acknowledgement and another.
    p.portal->Kill();
    EXPECT_EQ(PortalAchievements::GetPortal(), nullptr);
    p.matron->Pump();
    EXPECT_EQ(p.Sent(), "PortalKillReq;");
    EXPECT_TRUE(p.Answer("PortalKillAck", kResult_Success));
    p.matron->Pump();
    EXPECT_TRUE(p.portal->IsEnded());
    EXPECT_EQ(p.portal->GetResult(), kResult_Success);
    EXPECT_EQ(p.portal->GetChangeCount(), uLive + 1);
    EXPECT_EQ(p.bridge->GetChildCount(), 0u);
}

// Party flags: fewer than two members clear every flag; elements that are
// not pages are skipped after the report.
TEST(PortalImpl, PartyMembers)
{
    RecordedPortal p;
    EXPECT_TRUE(p.Insert(10, 1, "Ten"));
    EXPECT_TRUE(p.Insert(20, 2, "Twenty"));
    const Handle<GamerImpl> ten = p.portal->GetGamers()[0];
    const Handle<GamerImpl> twenty = p.portal->GetGamers()[1];
    // Members travel as plain object handles, so the list can also hold elements that are not
    // pages, as the last case needs.
    auto member = [&](uint64_t uCode) {
        Handle<DataPageImpl> page = p.Page("PortalPartyMember");
        page->MustSetUint64("GamerCode", uCode);
        return Handle<ObjectImpl>(std::move(page));
    };
    // Returns one letter for each gamer, ten first and then twenty: "T-" means only ten is in the
    // party.
    auto party = [&](std::initializer_list<Handle<ObjectImpl>> members) {
        HandleVector<ObjectImpl> list;
        for (const Handle<ObjectImpl>& m : members)
            list.PushBack(m);
        Handle<DataPageImpl> page = p.Page("PortalPartyMembers");
        page->MustSetVector("Members", list);
        const uint32_t uCount = p.portal->GetChangeCount();
        EXPECT_TRUE(p.Deliver(page));
        EXPECT_EQ(p.portal->GetChangeCount(), uCount) << "party flags are not counted";
        return std::string(ten->IsInParty() ? "T" : "-") + (twenty->IsInParty() ? "T" : "-");
    };
    // Setting both flags first makes the next call a real test that they are cleared. Further
    // down, gamer 30 is not in the portal but still counts towards the two members needed, so
    // twenty is flagged.
    EXPECT_EQ(party({member(10), member(20)}), "TT");
    EXPECT_EQ(party({member(10)}), "--") << "one member, a local one at that";
    EXPECT_EQ(party({member(30), member(20)}), "-T");
    EXPECT_EQ(party({}), "--");
    AssertCatcher asserts;
    // Only one of the three elements is a page, yet ten is flagged, while a lone page cleared
    // everything above. The minimum of two therefore counts the elements in the list, not the
    // usable ones. The buddy with code 20 does not flag twenty.
    EXPECT_EQ(party({Handle<ObjectImpl>(), member(10), Handle<ObjectImpl>(new BuddyImpl(20, "Buddy"))}), "T-");
    EXPECT_TRUE(asserts.Saw("Members[member]->IsKindOf(kClassId_DataPage)"));
}

// The target stops the portal: a success keeps the result, and no kill
// request goes.
TEST(PortalImpl, StoppedByTheTarget)
{
    // An aborted stop goes the same way as a successful one: the portal takes the result it is
    // given and steps its counter once, from 1 to 2.
    for (const Result uStop : {kResult_Success, kResult_Aborted})
    {
        RecordedPortal p;
        EXPECT_TRUE(p.Answer("PortalStopRst", uStop));
        p.PumpUntil([&] { return p.portal->IsEnded(); });
        EXPECT_TRUE(p.portal->IsStopped());
        EXPECT_EQ(p.portal->GetResult(), uStop);
        EXPECT_EQ(p.Sent(), "") << "no kill request";
        EXPECT_EQ(p.portal->GetChangeCount(), 2u) << "once at the end";
    }
}

// An open acknowledgement after the deadline finds no wait armed.
TEST(PortalImpl, LateOpenAcknowledgementIgnored)
{
    // The fake clock is in place before the portal opens; moving it one millisecond past kTickerMs
    // ends the open as expired without a real wait.
    PlatformTest::FakeClock clock;
    RecordedPortal p(false);
    clock.Advance(MethodImpl::kTickerMs + 1);
    p.PumpUntil([&] { return p.portal->IsEnded(); });
    EXPECT_EQ(p.portal->GetResult(), kResult_Expired);
    EXPECT_FALSE(p.Answer("PortalOpenAck", kResult_Running)) << "taken by nobody";
    EXPECT_EQ(p.portal->GetResult(), kResult_Expired);
}

// Awards resent on the target's word; requests the portal sends for others.
TEST(PortalImpl, ResendsAndRequests)
{
    RecordedPortal p;
    EXPECT_TRUE(p.Insert(10, 1, "Ten"));
    const Handle<AwarderImpl> awarder = p.portal->GetGamers()[0]->GetAwarder();
    // Nothing is due at first. The resend notice sets the time to 0, which makes a send due at
    // once.
    EXPECT_EQ(awarder->GetNextSendTime(), AwarderImpl::kNever);
    EXPECT_TRUE(p.Deliver(p.Page("PortalResendAwards")));
    EXPECT_EQ(awarder->GetNextSendTime(), 0u);

    p.Sent();
    Handle<GopherImpl> prompt = p.portal->PromptLogin();
    Handle<DataPageImpl> sent = p.Next();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->GetFormCode(), HashName("PortalPromptLoginReq"));
    EXPECT_EQ(sent->MustGetUint32("MaxLogins"), 4u);
    // The answer is matched to its request by the gopher's id, so the prompt has its result
    // without the test pumping.
    EXPECT_TRUE(p.Ticket(prompt->GetId(), kResult_Success));
    EXPECT_EQ(prompt->GetResult(), kResult_Success);

    AssertCatcher asserts;
    // An unknown form name yields no page, which is reported, and the caller gets an empty ticket
    // that it has to test before use.
    EXPECT_FALSE(p.portal->SendNamed("NoSuchForm"));
    EXPECT_TRUE(asserts.Saw("DataPage != 0"));
    EXPECT_FALSE(p.Deliver(p.Page("DialogAck"))) << "a dialog's answer is for the children";
}

// A gamer held after its portal is gone sends nothing and reaches nothing.
TEST(PortalImpl, GamersOutliveThePortal)
{
    // Declared outside the block so that the gamer outlives the portal, which goes at the closing
    // brace. The calls after it must cope with a null portal: the presence returns no ticket, and
    // sending an award leaves the awarder without one.
    Handle<GamerImpl> kept;
    {
        RecordedPortal p;
        EXPECT_TRUE(p.Insert(10, 1, "Ten"));
        kept = p.portal->GetGamers()[0];
    }
    EXPECT_EQ(kept->GetPortal(), nullptr);
    kept->InsertInvolved(kInvolvedType_OnlineMenus);
    EXPECT_FALSE(kept->SetOnlinePresence("Menus"));
    kept->GetAwarder()->AddAward("GamerPic1");
    kept->GetAwarder()->Send();
    EXPECT_FALSE(kept->GetAwarder()->GetTicket());
}

// Signed in through the bridge, the portal and the local target, whose
// files keep the gamer's awards and achievements from one run to the next.
TEST(PortalImpl, SignsInThroughTheLocalTarget)
{
    // Declared ahead of the platforms so that it is destroyed after them and the files last for
    // both runs. The inner block ends the first run before the second starts on the same scripts.
    TempDir dir;
    const std::string scripts = PlatformTest::LocalScripts(dir.Path(), dir.Path());
    {
        PlatformTest::ProjectPlatform p(false, true, scripts);
        const Handle<GamerImpl> gamer = p.SignIn();
        ASSERT_TRUE(gamer);
        EXPECT_EQ(gamer->GetGamerCode(), 4096u);
        EXPECT_EQ(gamer->GetName(), "Player One");
        EXPECT_EQ(gamer->GetResult(), kResult_Running);
        EXPECT_EQ(p.portal->GetResult(), kResult_Running);
        EXPECT_FALSE(gamer->IsInParty()) << "a party of one";

        Handle<GopherImpl> presence = gamer->SetOnlinePresence("InMenus");
        ASSERT_TRUE(p.PumpUntil([&] { return presence->GetResult() != kResult_Pending; }));
        EXPECT_EQ(presence->GetResult(), kResult_Success);
        // The cast is unchecked and holds only because these scripts run the local target.
        const auto* pOnline = static_cast<const OnlineLocal*>(p.matron->GetSwitch()->GetTarget()->GetOnline().Get());
        EXPECT_EQ(pOnline->GetPresence(4096), "InMenus");
        Handle<GopherImpl> prompt = p.portal->PromptLogin();
        ASSERT_TRUE(p.PumpUntil([&] { return prompt->GetResult() != kResult_Pending; }));
        EXPECT_EQ(prompt->GetResult(), kResult_Success);

        gamer->GetAwarder()->AddAward("GamerPic1");
        gamer->GetAwarder()->AddAward("GamerPic2");
        QueueGamerAchievement(4096, "FirstBlood");
        // Polled during pumping, so the sizes are tested before any element is read; the lists may
        // still be short on early calls.
        auto confirmed = [&] {
            const auto& awards = gamer->GetAwarder()->GetAwards();
            const auto& records = PortalAchievements::GetRecords();
            return awards.size() == 2 && awards[0].uState == AwarderImpl::kAward_Confirmed &&
                   awards[1].uState == AwarderImpl::kAward_Confirmed && records.size() == 1 &&
                   records[0].items.size() == 1 && records[0].items[0].uState == PortalAchievements::kItem_Confirmed;
        };
        ASSERT_TRUE(p.PumpUntil(confirmed));
        // The file lists GamerPic2 ahead of GamerPic1, although it was added second, and puts
        // achievements after the awards.
        EXPECT_EQ(dir.Read("Awards/4096.txt"), "awards 1\naward GamerPic2\naward GamerPic1\nachievement FirstBlood\n");

        // Ending the bridge ends the portal below it with success and empties the achievement
        // records, so the next run starts without any left in memory.
        p.bridge->Kill();
        ASSERT_TRUE(p.PumpUntil([&] { return p.bridge->IsEnded(); }));
        EXPECT_EQ(p.portal->GetResult(), kResult_Success);
        EXPECT_EQ(PortalAchievements::GetRecords().size(), 0u);
    }
    // The next run reads the achievements the gamer holds when it joins.
    PlatformTest::ProjectPlatform p(false, true, scripts);
    ASSERT_TRUE(p.SignIn());
    // This run queues no achievement, so the one record can only come from the file written
    // before.
    ASSERT_TRUE(p.PumpUntil([&] {
        const auto& records = PortalAchievements::GetRecords();
        return records.size() == 1 && records[0].items.size() == 1;
    }));
    const PortalAchievements::Record& record = PortalAchievements::GetRecords()[0];
    EXPECT_EQ(record.items[0].name, "FirstBlood");
    EXPECT_EQ(record.items[0].uState, PortalAchievements::kItem_Confirmed);
    EXPECT_EQ(record.uNextSend, PortalAchievements::kNever) << "known by the read only";
}

// A gamer's details asked for through the portal: the local target has no
// profile viewer, so it answers at once with success and logs who asked
// for whom; the page carries both codes and the leaderboard flag.
TEST(PortalImpl, TheLocalTargetAnswersAGamerDetailsRequestAtOnce)
{
    TempDir dir;
    PlatformTest::ProjectPlatform p(false, true, PlatformTest::LocalScripts(dir.Path(), dir.Path()));
    const Handle<GamerImpl> gamer = p.SignIn();
    ASSERT_TRUE(gamer);
    for (const bool bForLeaderBoard : {false, true})
    {
        SCOPED_TRACE(bForLeaderBoard);
        Handle<DataPageImpl> page = p.Page("GamerDetailsReq");
        ASSERT_TRUE(page);
        page->MustSetUint64("RequesterGamerCode", gamer->GetGamerCode());
        page->MustSetUint64("GamerCode", 0x123456789abcdef0ull);
        page->MustSetBool("ForLeaderBoard", bForLeaderBoard);
        // Declared outside the lambda because the ASSERT inside it returns from the lambda alone;
        // the test goes on, so the ticket is checked again before it is used.
        Handle<GopherImpl> ticket;
        const std::string log = CaptureOf([&] {
            ticket = p.portal->Send(page);
            ASSERT_TRUE(ticket);
            EXPECT_TRUE(p.PumpUntil([&] { return ticket->GetResult() != kResult_Pending; }));
        });
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->GetResult(), kResult_Success);
        // Codes are logged as 16 hexadecimal digits: 4096 is 0x1000, printed as 0000000000001000.
        EXPECT_NE(log.find("GamerDetailsReq requester 0000000000001000 target 123456789abcdef0\n"), std::string::npos)
            << log;
    }
}

// A damaged award file is reported (on the worker) and left as it is:
// awards fail, and nothing overwrites what the player had.
TEST(PortalImpl, DamagedAwardFileLeftAlone)
{
    TempDir dir;
    // Written before the platform starts, under the name made from the local gamer's code, 4096,
    // so it is the file this gamer's awards use.
    dir.Write("Awards/4096.txt", "not an award file\n");
    PlatformTest::ProjectPlatform p(false, true, PlatformTest::LocalScripts(dir.Path(), dir.Path()));
    const Handle<GamerImpl> gamer = p.SignIn();
    ASSERT_TRUE(gamer);
    gamer->GetAwarder()->AddAward("GamerPic1");
    // Stops waiting when the award has failed or the next send has moved away from 0, meaning it
    // is no longer due at once. Either may come first, so the check that follows asks only that
    // the award was not confirmed.
    ASSERT_TRUE(p.PumpUntil([&] { return gamer->GetAwarder()->GetAwards()[0].uState == AwarderImpl::kAward_Failed ||
                                          gamer->GetAwarder()->GetNextSendTime() != 0; }));
    EXPECT_NE(gamer->GetAwarder()->GetAwards()[0].uState, AwarderImpl::kAward_Confirmed);
    EXPECT_EQ(dir.Read("Awards/4096.txt"), "not an award file\n");
}
} // namespace PortalImplTest
