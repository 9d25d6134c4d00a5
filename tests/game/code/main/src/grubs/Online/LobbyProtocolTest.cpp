/*
 * Runs the lobby protocol on several machines inside one process and checks what each ends up
 * believing. A call on a protocol puts a page in its session's outbox, Deliver carries pages to
 * the inboxes, and Pump lets the protocols read them and answer. Nothing moves between these
 * calls, so a test can stop halfway and look at pages in flight. Readiness, revisions and refusals
 * are read from the protocol, while received teams and match data are read from the hooks. The
 * last test sends altered pages through the same route and expects no state to change.
 */
#include "grubs/Online/LobbyProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/code/main/src/grubs/Online/LobbyTestSupport.h"

using namespace LobbyTest;
using XPlatform::Docket;

namespace
{
// Master (device 1, rivals 11 and 12) and a member (device 2, rivals 21
// and 22).
struct TwoMachines
{
    // The device numbers given to Add match those in the rivals list, which is how each rival
    // belongs to a machine. Master and rivals are set before either protocol enters.
    TwoMachines() : master(net.Add(1)), member(net.Add(2))
    {
        net.uMasterDevice = 1;
        net.rivals = {{11, 1, false, "Ann"}, {12, 1, false, "Ben"}, {21, 2, false, "Cid"}, {22, 2, false, "Dee"}};
        master.protocol.Enter();
        member.protocol.Enter();
    }
    // Delivers and pumps until nothing more moves.
    void Settle()
    {
        // A request takes one round to reach the master and its answer a second to reach
        // everybody. Four rounds leave room for that without a test for idleness.
        for (int i = 0; i < 4; ++i)
        {
            net.Deliver();
            net.Pump();
        }
    }
    // Declared before the two references, because members are initialised in this order and both
    // references come from net.Add.
    Net net;
    Member& master;
    Member& member;
};

// Builds a team with every field filled, and with the name worked into most texts, so that a lost
// or swapped field shows up in SameTeam.
LobbyTeam FullTeam(uint64_t uRival, const std::string& name)
{
    LobbyTeam team;
    team.name = name;
    team.loadout = "Loadout of " + name;
    team.uRivalCode = uRival;
    team.uColour = 2;
    for (uint32_t g = 0; g < 4; ++g)
    {
        LobbyGrub grub;
        grub.name = name + " grub " + std::to_string(g);
        grub.grubClass = g % 2 ? "Heavy" : "Soldier";
        grub.uIndex = g;
        grub.badges = {{"Medic", 2}, {"Sniper", 1}, {"Lucky", 1}};
        team.grubs.push_back(grub);
    }
    // Fewer than the four grubs in the list, so the count in use and the number of records are
    // seen to travel separately.
    team.uNumGrubs = 3;
    for (uint32_t i = 0; i < 9; ++i)
        team.appearance[i] = std::string(LobbyTeam::kAppearance[i]) + "." + name;
    team.themeHashes = {0x11, 0x22, 0x33, 0x44, 0x55};
    return team;
}

// Compares field by field, down to each badge. List sizes are compared before elements, so
// indexing b by a's length stays in range.
bool SameTeam(const LobbyTeam& a, const LobbyTeam& b)
{
    if (a.name != b.name || a.loadout != b.loadout || a.uRivalCode != b.uRivalCode || a.uColour != b.uColour ||
        a.uNumGrubs != b.uNumGrubs || a.appearance != b.appearance || a.themeHashes != b.themeHashes ||
        a.grubs.size() != b.grubs.size())
        return false;
    for (size_t g = 0; g < a.grubs.size(); ++g)
    {
        const LobbyGrub &x = a.grubs[g], &y = b.grubs[g];
        if (x.name != y.name || x.grubClass != y.grubClass || x.uIndex != y.uIndex || x.badges.size() != y.badges.size())
            return false;
        for (size_t i = 0; i < x.badges.size(); ++i)
            if (x.badges[i].name != y.badges[i].name || x.badges[i].uSize != y.badges[i].uSize)
                return false;
    }
    return true;
}
} // namespace

TEST(LobbyProtocol, ReadinessFollowsTheMastersAnswersAtTheCurrentRevision)
{
    TwoMachines m;
    // The member readies its rival: nothing changes until the master's
    // answer, which only the master sends.
    m.member.protocol.ToggleReady(21);
    // Asking locks the rival at once on the asking machine; ready comes only with the master's
    // answer.
    EXPECT_TRUE(m.member.protocol.IsLocked(21));
    EXPECT_FALSE(m.member.protocol.IsReady(21));
    m.member.protocol.ToggleReady(11) /* not its rival: nothing */;
    // One round by hand instead of Settle, to catch the master's answer while it still waits in
    // the outbox.
    m.net.Deliver();
    m.net.Pump();
    EXPECT_EQ(m.member.session.m_Outbox.size(), 0u) << "a member never answers a ready request";
    ASSERT_EQ(m.master.session.m_Outbox.size(), 1u);
    m.Settle();
    for (Member* pMember : {&m.master, &m.member})
    {
        EXPECT_TRUE(pMember->protocol.IsReady(21));
        EXPECT_GT(pMember->hooks.redraws, 0);
    }
    // The master's own request comes back to it through the loop-back and
    // is answered like any other.
    m.master.protocol.ToggleReady(11);
    m.Settle();
    EXPECT_TRUE(m.member.protocol.IsReady(11));
    // The list keeps the order in which the rivals became ready, not the order of their codes.
    EXPECT_EQ(m.member.protocol.GetReadyRivals(), (std::vector<uint64_t>{21, 11}));

    // A reset moves everybody on; a request of the old revision is dropped
    // by everybody.
    m.member.protocol.ToggleReady(22);
    // The request for 22 was made at revision 0 and is still in flight when this reset moves the
    // master to 1. The lock it left on the member must go as well, or 22 would stay locked with no
    // answer coming.
    m.master.protocol.ResetReady();
    m.net.Deliver({0, 1});
    m.net.Pump();
    m.Settle();
    for (Member* pMember : {&m.master, &m.member})
    {
        EXPECT_EQ(pMember->protocol.GetRevision(), 1u);
        EXPECT_TRUE(pMember->protocol.GetReadyRivals().empty());
        EXPECT_TRUE(pMember->protocol.GetLockedRivals().empty());
    }
    // Not-ready takes the rival out of both lists.
    m.member.protocol.ToggleReady(21);
    m.Settle();
    ASSERT_TRUE(m.member.protocol.IsReady(21));
    // The same call withdraws readiness when the rival is already ready.
    m.member.protocol.ToggleReady(21);
    m.Settle();
    EXPECT_FALSE(m.member.protocol.IsReady(21));
    EXPECT_FALSE(m.member.protocol.IsLocked(21));
    EXPECT_EQ(m.member.protocol.GetRefusedCount(), 0u);
}

TEST(LobbyProtocol, CrossingResetsEndEveryMemberAtTheHigherRevision)
{
    TwoMachines m;
    // The member is two resets ahead that the master has not seen yet.
    Docket ahead = m.member.session.CreatePage("ReadyRst");
    ahead.SetUint32("Revision", 2);
    // Put straight into the member's inbox, so the master hears nothing of it. The member jumps
    // from 0 to 2, which shows that it takes the page's number instead of counting resets.
    m.member.session.m_Inbox.push_back({ahead, 1});
    m.member.protocol.DrainReadyRst();
    ASSERT_EQ(m.member.protocol.GetRevision(), 2u);
    m.master.protocol.ToggleReady(11);
    m.master.protocol.ResetReady(); // revision 1
    // Both resets are now in flight. The master at 1 receives 3 and moves up; the member at 3
    // receives 1 and stays. Following the latest page instead of the higher number would leave the
    // two apart. The request for 11, made at revision 0, is out of date on both.
    m.member.protocol.ResetReady(); // revision 3
    m.net.Deliver({1, 0});
    m.net.Pump();
    m.Settle();
    for (Member* pMember : {&m.master, &m.member})
    {
        EXPECT_EQ(pMember->protocol.GetRevision(), 3u);
        EXPECT_TRUE(pMember->protocol.GetReadyRivals().empty());
        EXPECT_TRUE(pMember->protocol.GetLockedRivals().empty());
    }
}

TEST(LobbyProtocol, ALateEntrantHearsTheRevisionThenOneAnswerPerReadyRival)
{
    TwoMachines m;
    m.master.protocol.ToggleReady(11);
    m.master.protocol.ToggleReady(12);
    // Takes the lobby to revision 1, so that a newcomer starting at 0 has a revision to learn. It
    // also empties the ready list, which is why both rivals are readied again below.
    m.master.protocol.ResetReady();
    m.Settle();
    m.master.protocol.ToggleReady(11);
    m.master.protocol.ToggleReady(12);
    m.Settle();
    ASSERT_EQ(m.master.protocol.GetReadyRivals().size(), 2u);

    // Joins after the earlier pages have settled, so what it knows can come only from the master's
    // answer. The references to the other two machines must outlive this Add.
    Member& late = m.net.Add(3);
    m.net.rivals.push_back({31, 3, false, "Eve"});
    late.protocol.Enter();
    late.protocol.SendEnterReq();
    m.net.Deliver();
    m.master.session.m_Sent.clear();
    m.net.Pump();
    // The master's answer: the revision, then the two ready rivals.
    ASSERT_EQ(m.master.session.m_Outbox.size(), 3u);
    // The revision has to come first: ready answers count at the current revision, and the
    // newcomer would still be at 0 when they arrived.
    EXPECT_EQ(m.master.session.m_Outbox[0].Get()->GetFormCode(), XPlatform::HashName("EnterAck"));
    EXPECT_EQ(m.master.session.m_Outbox[1].Get()->GetFormCode(), XPlatform::HashName("ReadyAck"));
    EXPECT_EQ(m.master.session.m_Outbox[2].Get()->GetFormCode(), XPlatform::HashName("ReadyAck"));
    m.Settle();
    EXPECT_EQ(late.protocol.GetRevision(), 1u);
    EXPECT_EQ(late.protocol.GetReadyRivals(), (std::vector<uint64_t>{11, 12}));
    EXPECT_GT(late.hooks.redraws, 0);
}

TEST(LobbyProtocol, TeamsAndMatchDataTravelWholeAndInTeamOrder)
{
    TwoMachines m;
    // The member's team goes to the master, which keeps it and sends the
    // match data: its own team, its other local team, then remote teams
    // with a name.
    const LobbyTeam theirs = FullTeam(21, "Cids");
    m.member.protocol.SendTeam(theirs);
    // Rival 12 is second in the cache below, so its team coming first in the match data shows that
    // this value, not cache order, decides.
    m.master.hooks.ownRival = 12;
    m.master.hooks.cache = {FullTeam(11, "Anns"), FullTeam(12, "Bens")};
    LobbyTeam nameless = FullTeam(22, "");
    // Stays in the cache but not in the match data: with the member's team there are four cached
    // teams and three sent.
    m.master.hooks.cache.push_back(nameless);
    m.master.hooks.settings.uMode = 3;
    m.master.hooks.settings.uSchemeHash = 0x1234;
    m.master.hooks.settings.schemeName = "Custom";
    // These are positions in value tables, while the advert's aValues hold the values themselves:
    // the turn time is 60 there.
    m.master.hooks.settings.aSettings = {1, 2, 3, 1, 0};
    m.master.hooks.settings.uSlots = 4;
    m.master.hooks.advert.hostName = "Ann";
    m.master.hooks.advert.aValues = {5, 60, 3, 1, 0};
    m.net.Deliver();
    m.net.Pump();
    ASSERT_EQ(m.master.hooks.cache.size(), 4u);
    LobbyTeam kept;
    ASSERT_TRUE(m.master.hooks.GetCachedTeam(21, kept));
    LobbyTeam expected = theirs;
    // A member's team comes without a colour; a badge that does not fit in
    // the four slots is left out (2 + 1 + 1 fill them).
    expected.uColour = LobbyProtocol::kNoColour;
    EXPECT_TRUE(SameTeam(kept, expected));
    EXPECT_TRUE(m.master.protocol.IsDirty());

    // The received team only marked the master dirty. This call sends the match data and the
    // advert, then clears the mark.
    m.master.protocol.PumpMaster();
    EXPECT_FALSE(m.master.protocol.IsDirty());
    ASSERT_EQ(m.master.session.m_Adverts.size(), 1u);
    const Docket& advert = m.master.session.m_Adverts[0];
    XString host;
    uint32_t uTurn = 0, uTaken = 0;
    EXPECT_TRUE(advert.GetString("HostName", host));
    EXPECT_STREQ(host, "Ann");
    EXPECT_TRUE(advert.GetUint32("TurnTime", uTurn));
    EXPECT_EQ(uTurn, 60u) << "the advert carries values, not entries";
    EXPECT_TRUE(advert.GetUint32("SlotsTaken", uTaken));
    EXPECT_EQ(uTaken, 4u);
    m.Settle();
    // The master applies its match data from the page that comes back to it, so both machines take
    // the same path and must end up equal.
    for (Member* pMember : {&m.master, &m.member})
    {
        ASSERT_EQ(pMember->hooks.applied.size(), 1u);
        const LobbyMatchData& data = pMember->hooks.applied[0];
        EXPECT_EQ(data.uMode, 3u);
        EXPECT_EQ(data.uSchemeHash, 0x1234u);
        EXPECT_EQ(data.schemeName, "Custom");
        EXPECT_EQ(data.aSettings, (std::array<uint32_t, kLobbySetting_Count>{1, 2, 3, 1, 0}));
        ASSERT_EQ(data.teams.size(), 3u);
        EXPECT_EQ(data.teams[0].name, "Bens") << "the master's own first";
        EXPECT_EQ(data.teams[1].name, "Anns") << "then its other local team";
        EXPECT_TRUE(SameTeam(data.teams[2], expected)) << "then the remote one with a name";
    }
    // Applying match data also fills the member's cache, which held nothing before.
    LobbyTeam cached;
    EXPECT_TRUE(m.member.hooks.GetCachedTeam(11, cached));

    // A badge of three after one of two does not fit and is left out.
    LobbyTeam tight = FullTeam(21, "Tight");
    // Medic takes 2 of the four slots, Heavy would bring that to 5 and is skipped, and Lucky still
    // fits at 3. A badge that does not fit does not end the list.
    tight.grubs[0].badges = {{"Medic", 2}, {"Heavy", 3}, {"Lucky", 1}};
    Docket page = LobbyProtocol::WriteTeam(m.member.session, tight);
    LobbyTeam read;
    ASSERT_TRUE(LobbyProtocol::ReadTeam(page, read, nullptr));
    ASSERT_EQ(read.grubs[0].badges.size(), 2u);
    EXPECT_EQ(read.grubs[0].badges[0].name, "Medic");
    EXPECT_EQ(read.grubs[0].badges[1].name, "Lucky");
    EXPECT_EQ(read.grubs.size(), 4u) << "always four grub records";
    EXPECT_EQ(read.uNumGrubs, 3u);
}

TEST(LobbyProtocol, ForgedOrOutOfRangePagesAreRefusedWhole)
{
    // One character over the limit, the shortest text that must be refused.
    const std::string tooLong(LobbyProtocol::kMaxText + 1, 'x');
    struct Case
    {
        const char* pszName;
        // The member that sends (0 master, 1 member) and the page it sends.
        size_t uSender;
        std::function<Docket(const NetSession&)> make;
    };
    // Starts from valid match data and applies one change, so a refusal can be put down to that
    // change or to the sender.
    auto matchData = [](const NetSession& s, const std::function<void(LobbyMatchData&)>& change) {
        LobbyMatchData data;
        data.uMode = 1;
        data.uSlots = 2;
        data.teams = {FullTeam(11, "Anns")};
        change(data);
        return LobbyProtocol::WriteMatchData(s, data);
    };
    // The same for a team of the member's own rival 21. Cases that need a malformed list or count
    // edit the written page afterwards.
    auto teamData = [](const NetSession& s, const std::function<void(LobbyTeam&)>& change) {
        LobbyTeam team = FullTeam(21, "Cids");
        change(team);
        return LobbyProtocol::WriteTeam(s, team);
    };
    const Case aCases[] = {
        {"match data from a member", 1, [&](const NetSession& s) { return matchData(s, [](LobbyMatchData&) {}); }},
        {"enter answer from a member", 1,
         [](const NetSession& s) {
             Docket p = s.CreatePage("EnterAck");
             // If this page were believed, the revision would read 7 and the check for 0 below
             // would fail.
             p.SetUint32("Revision", 7);
             return p;
         }},
        {"ready answer from a member", 1,
         [](const NetSession& s) {
             Docket p = s.CreatePage("ReadyAck");
             // Revision 0 is current on fresh machines, so the page cannot be dropped merely for
             // being out of date. Only its sender is wrong.
             p.SetUint32("Revision", 0);
             p.SetUint64("RivalCode", 21);
             p.SetBool("ReadyState", true);
             return p;
         }},
        {"ready request for the master's rival", 1,
         [](const NetSession& s) {
             Docket p = s.CreatePage("ReadyReq");
             // Current again, which leaves the rival's owner as the reason: 11 plays on device 1,
             // the sender is device 2.
             p.SetUint32("Revision", 0);
             p.SetUint64("RivalCode", 11);
             p.SetBool("ReadyState", true);
             return p;
         }},
        {"team for the master's rival", 1,
         [&](const NetSession& s) { return teamData(s, [](LobbyTeam& t) { t.uRivalCode = 11; }); }},
        {"team of colour 4", 1, [&](const NetSession& s) { return teamData(s, [](LobbyTeam& t) { t.uColour = 4; }); }},
        {"team name too long", 1,
         [&](const NetSession& s) { return teamData(s, [&](LobbyTeam& t) { t.name = tooLong; }); }},
        {"appearance name too long", 1,
         [&](const NetSession& s) { return teamData(s, [&](LobbyTeam& t) { t.appearance[4] = tooLong; }); }},
        {"65 theme hashes", 1,
         [&](const NetSession& s) {
             Docket p = teamData(s, [](LobbyTeam&) {});
             XtsVector<Docket> themes;
             for (uint32_t i = 0; i < 65; ++i)
             {
                 Docket t = s.CreatePage("ThemeHash");
                 t.SetUint32("ThemeHash", i);
                 themes.PushBack(t);
             }
             p.SetDockets("ThemeHashList", themes);
             return p;
         }},
        {"five grubs", 1,
         [&](const NetSession& s) {
             Docket p = teamData(s, [](LobbyTeam&) {});
             XtsVector<Docket> grubs;
             p.GetDockets("Grubs", grubs);
             // An empty record on top of the four that FullTeam wrote.
             grubs.PushBack(s.CreatePage("GrubData"));
             p.SetDockets("Grubs", grubs);
             return p;
         }},
        {"five badges", 1,
         [&](const NetSession& s) {
             Docket p = teamData(s, [](LobbyTeam&) {});
             XtsVector<Docket> grubs, badges;
             p.GetDockets("Grubs", grubs);
             for (uint32_t i = 0; i < 5; ++i)
                 badges.PushBack(s.CreatePage("BadgeData"));
             // Nothing is written back into p, so the case counts on the page and this list
             // sharing the same grub docket.
             grubs[1].SetDockets("Badges", badges);
             return p;
         }},
        {"more grubs in use than sent", 1,
         [&](const NetSession& s) {
             Docket p = teamData(s, [](LobbyTeam&) {});
             // One more than the four grub records the page carries.
             p.SetUint32("NumGrubs", 5);
             return p;
         }},
        {"slots 0", 0, [&](const NetSession& s) { return matchData(s, [](LobbyMatchData& d) { d.uSlots = 0; }); }},
        {"slots 5", 0, [&](const NetSession& s) { return matchData(s, [](LobbyMatchData& d) { d.uSlots = 5; }); }},
        {"entry outside its map", 0,
         [&](const NetSession& s) {
             return matchData(s, [](LobbyMatchData& d) { d.aSettings[kLobbySetting_Wins] = 5; });
         }},
        {"round type 4", 0, [&](const NetSession& s) { return matchData(s, [](LobbyMatchData& d) { d.uMode = 4; }); }},
        {"scheme name too long", 0,
         [&](const NetSession& s) { return matchData(s, [&](LobbyMatchData& d) { d.schemeName = tooLong; }); }},
        {"five teams", 0,
         [&](const NetSession& s) {
             Docket p = matchData(s, [](LobbyMatchData&) {});
             XtsVector<Docket> teams;
             for (uint64_t i = 0; i < 5; ++i)
                 teams.PushBack(LobbyProtocol::WriteTeam(s, FullTeam(11, "T")));
             p.SetDockets("Teams", teams);
             return p;
         }},
        {"a team of colour 7 in the match data", 0,
         [&](const NetSession& s) { return matchData(s, [](LobbyMatchData& d) { d.teams[0].uColour = 7; }); }},
    };
    for (const Case& c : aCases)
    {
        // New machines for each case, so counts and caches start empty and one case cannot hide
        // another.
        TwoMachines m;
        Member& sender = c.uSender == 0 ? m.master : m.member;
        Docket page = c.make(sender.session);
        sender.session.Send(page);
        m.Settle();
        // Both machines are checked, since the sender also gets its own page back.
        for (Member* pMember : {&m.master, &m.member})
        {
            EXPECT_TRUE(pMember->hooks.applied.empty()) << c.pszName;
            EXPECT_TRUE(pMember->hooks.cache.empty()) << c.pszName;
            EXPECT_EQ(pMember->protocol.GetRevision(), 0u) << c.pszName;
            EXPECT_TRUE(pMember->protocol.GetReadyRivals().empty()) << c.pszName;
        }
        // Summed over both machines because which of them refuses depends on the kind of page and
        // its sender.
        EXPECT_EQ(m.master.protocol.GetRefusedCount() + m.member.protocol.GetRefusedCount() > 0, true) << c.pszName;
        EXPECT_TRUE(m.master.session.m_Outbox.empty()) << c.pszName << ": nothing answered";
    }

    // "StartCountdown" and "EnterMatch" count only from the master.
    TwoMachines m;
    m.member.protocol.SendStartCountdown();
    m.member.protocol.SendEnterMatch();
    m.net.Deliver();
    // No Pump is needed: the Take calls find the delivered page themselves.
    EXPECT_FALSE(m.member.protocol.TakeStartCountdown());
    EXPECT_FALSE(m.member.protocol.TakeEnterMatch());
    m.master.protocol.SendStartCountdown();
    m.master.protocol.SendEnterMatch();
    m.net.Deliver();
    EXPECT_TRUE(m.member.protocol.TakeStartCountdown());
    EXPECT_TRUE(m.member.protocol.TakeEnterMatch());
    // The two are the member's own pages, which came back to it and were refused; the master's
    // pair added none.
    EXPECT_EQ(m.member.protocol.GetRefusedCount(), 2u);
}
