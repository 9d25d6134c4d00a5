// The records a team and a stable are made of: badges on match grubs, the
// team record with its handles, loadouts and their current slot, the name
// rules and the team builders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/UserMatchGrub.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

using namespace XPlatform;

namespace UserRecordsTest
{
// The tests build match grubs, teams and stables in memory, change them through their public calls
// and read the result back. Small builders supply the records: Badge and Grub feed the grub and
// team tests, Loadout the stable tests. Limits are checked from two sides: the record must keep
// its earlier contents, and an AssertCatcher alive during the call must have collected the report.
// Tests that ask about ownership or build a team from a stable run on the Tracked fixture, which
// starts progress tracking before the body and shuts it down afterwards.
GrubBadge Badge(const char* pszName, uint8_t uSlots, uint8_t uValue = 1)
{
    GrubBadge badge;
    badge.m_Name = pszName;
    badge.m_Slots = uSlots;
    badge.m_Value = uValue;
    return badge;
}

// Walks the badges by index up to the grub's own count, so one comparison of the result covers
// number, order and names together.
std::vector<std::string> BadgeNames(const UserMatchGrub& grub)
{
    std::vector<std::string> names;
    for (uint32_t u = 0; u < grub.GetNumBadges(); ++u)
        names.push_back(std::string(grub.GetBadge(u).m_Name));
    return names;
}

// Each row adds its badges to a new grub: what is worn and what is left.
TEST(UserMatchGrub, BadgesFillTheSlotsAndOverflowIsRefused)
{
    struct Case
    {
        const char* pszRow;
        std::vector<GrubBadge> add;
        std::vector<std::string> worn;
        uint8_t uFree;
        // A refused badge can raise several reports. A badge of 3 with 2 slots free raises one, a
        // badge on a grub without free slots raises two, and a fifth badge, which finds both the
        // slots and the four badge places used up, raises three.
        size_t nReports;
    } cases[] = {
        {"2, 1 and 1 fill", {Badge("A", 2), Badge("B", 1), Badge("C", 1)}, {"A", "B", "C"}, 0, 0},
        {"a fourth on a full grub", {Badge("A", 2), Badge("B", 1), Badge("C", 1), Badge("D", 1)}, {"A", "B", "C"}, 0, 2},
        {"3 on 2 free", {Badge("A", 2), Badge("B", 3)}, {"A"}, 2, 1},
        {"a fifth badge", {Badge("A", 1), Badge("B", 1), Badge("C", 1), Badge("D", 1), Badge("E", 1)},
         {"A", "B", "C", "D"}, 0, 3},
    };
    for (const Case& c : cases)
    {
        // A new catcher for each row starts the count at zero, so the reports of one row do not
        // leak into the next.
        AssertCatcher reports;
        UserMatchGrub grub;
        for (const GrubBadge& badge : c.add)
            grub.AddBadge(badge);
        EXPECT_EQ(BadgeNames(grub), c.worn) << c.pszRow;
        // A new grub has 4 slots: after A takes 2, the refused badge of 3 leaves the free count at
        // 2 rather than taking part of what it needs.
        EXPECT_EQ(grub.GetSlotsFree(), c.uFree) << c.pszRow;
        EXPECT_EQ(reports.Count(), c.nReports) << c.pszRow;
    }
}

TEST(UserMatchGrub, RemovingABadgeKeepsTheOrderAndGivesItsSlotsBack)
{
    UserMatchGrub grub;
    grub.AddBadge(Badge("A", 2));
    grub.AddBadge(Badge("B", 1));
    grub.AddBadge(Badge("C", 1));
    // The grub is full at 2 + 1 + 1. Taking A out gives back its 2 slots, and B and C move down to
    // indices 0 and 1.
    grub.RemoveBadge("A");
    EXPECT_EQ(BadgeNames(grub), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(grub.GetSlotsFree(), 2);
    AssertCatcher reports;
    // A is gone and neither B nor C answers to this name, so the call is reported and both
    // remaining badges stay.
    grub.RemoveBadge("a");
    EXPECT_TRUE(reports.Saw("badge to be removed not found"));
    EXPECT_EQ(grub.GetNumBadges(), 2);
    EXPECT_EQ(grub.GetBadge(5).m_Name, "") << "outside the count: the empty badge";
    // The empty badge still costs one slot, which matters when a team is built from a loadout that
    // names a badge the grub lacks.
    EXPECT_EQ(grub.GetBadge(5).m_Slots, 1);
}

TEST(UserMatchGrub, ClassesGiveTheirSlotAsset)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Soldier", "FEPlayerSlot02"}, {"Heavy", "FEPlayerSlot01"},     {"Scout", "FEPlayerSlot03"},
        {"Scientist", "FEPlayerSlot04"}, {"Climbing", "FEPlayerSlotEmpty"}, {"heavy", "FEPlayerSlotEmpty"},
    };
    // The class name is matched exactly: "heavy" is stored as given but gets the empty slot asset,
    // just like a class without an asset of its own.
    for (const auto& [pszClass, pszAsset] : cases)
    {
        UserMatchGrub grub;
        grub.SetClass(pszClass);
        EXPECT_EQ(grub.GetClassSlotAsset(), pszAsset) << pszClass;
        EXPECT_EQ(grub.GetClass(), pszClass);
    }
    EXPECT_TRUE(UserLoadoutGrub().IsEmpty());
}

UserMatchGrub Grub(const char* pszName)
{
    UserMatchGrub grub;
    grub.SetName(pszName);
    return grub;
}

TEST(UserTeamData, ANewTeamIsUnassignedAndCopiesHoldTheirOwnReferences)
{
    // 255 marks a colour not yet assigned. The object is const, so these getters must stay
    // callable on a const team.
    const UserTeamData fresh;
    EXPECT_EQ(fresh.GetColourIndex(), 255);
    EXPECT_EQ(fresh.GetNumGrubs(), 0);
    EXPECT_EQ(fresh.GetStableToken().uFirst, 100u);
    EXPECT_FALSE(fresh.GetGamer().IsValid());

    // The copy outlives the original and every other reference: it holds
    // its own.
    std::optional<UserTeamData> copy;
    {
        Handle<ObjectImpl> local(new GamerImpl(nullptr, 31, "Local", {}));
        // The last argument ties the rival to the local gamer, which is why a team with this rival
        // answers gamer code 31 and not the rival's own 77.
        Handle<RivalImpl> rivalImpl(new RivalImpl(nullptr, 77, "Rival", 77, local));
        UserTeamData team;
        team.SetName("Reds");
        for (const char* psz : {"A", "B", "C"})
            team.AddGrub(Grub(psz));
        team.SetRival(Rival(rivalImpl.Get()));
        // The copy is taken before SetGamer below, so the gamer it reports after the block can
        // come from its rival alone.
        copy.emplace(team);

        // A remote team answers the rival's gamer even with a gamer set.
        Handle<GamerImpl> other(new GamerImpl(nullptr, 5, "Other", {}));
        team.SetGamer(Gamer(other.Get()));
        // With both a rival and a gamer set the rival wins: 31 is the rival's local gamer, 5 would
        // be the one just set.
        EXPECT_EQ(team.GetGamer().GetCode(), 31u);
    }
    EXPECT_EQ(copy->GetName(), "Reds");
    EXPECT_EQ(copy->GetNumGrubs(), 3);
    EXPECT_EQ(copy->GetGrub(2)->GetName(), "C");
    EXPECT_EQ(copy->GetRival().GetCode(), 77u);
    EXPECT_EQ(copy->GetGamer().GetCode(), 31u);
}

TEST(UserTeamData, GrubsKeepTheirOrderAndTheLimitHolds)
{
    UserTeamData team;
    for (const char* psz : {"A", "B", "C", "D"})
        team.AddGrub(Grub(psz));
    AssertCatcher reports;
    // The team holds four grubs. Adding a fifth, writing to index 4 and raising the count to 5 are
    // three separate ways past that limit; each is refused with one report, giving the 3 below.
    team.AddGrub(Grub("E"));
    team.SetGrub(4, Grub("E"));
    team.SetNumGrubs(5);
    EXPECT_EQ(reports.Count(), 3u);
    EXPECT_EQ(team.GetNumGrubs(), 4);
    // Removing the first grub closes the gap, so B, C and D move down one index and any index kept
    // from before now means another grub.
    team.RemoveGrub(0);
    ASSERT_EQ(team.GetNumGrubs(), 3);
    EXPECT_EQ(team.GetGrub(0)->GetName(), "B");
    EXPECT_EQ(team.GetGrub(1)->GetName(), "C");
    EXPECT_EQ(team.GetGrub(2)->GetName(), "D");
}

// Adds one line per stable slot number, in the order given. Without slots the loadout has a name
// and no lines, which is enough for the tests of names and counts. The slot number is not checked
// here, so a test can pass 255 for a line that points at no grub.
UserStableLoadout Loadout(const char* pszName, std::vector<uint8_t> slots = {})
{
    UserStableLoadout loadout;
    loadout.SetName(pszName);
    for (uint8_t u : slots)
    {
        UserLoadoutGrub line;
        line.SetStableSlot(u);
        loadout.AddGrub(line);
    }
    return loadout;
}

// Each row: a stable of n loadouts with a current one, one removed.
TEST(UserStableData, RemovingALoadoutMovesTheCurrentOne)
{
    // The rows cover the current loadout's position against the removed one. Removing the current
    // loadout 1 steps back to 0; removing the last one left gives 255, meaning none. Removing 0
    // while 2 is current gives 1, so L2 stays current under its new index; removing a later one
    // changes nothing.
    struct Case
    {
        uint32_t uCount, uCurrent, uRemove;
        uint8_t uNewCurrent;
        std::vector<std::string> left;
    } cases[] = {
        {3, 1, 1, 0, {"L0", "L2"}},
        {1, 0, 0, 255, {}},
        {3, 2, 0, 1, {"L1", "L2"}},
        {3, 0, 2, 0, {"L0", "L1"}},
    };
    for (const Case& c : cases)
    {
        UserStableData stable;
        // AddLoadout returns the index of the new loadout, so the names L0, L1 and so on match the
        // positions before the removal.
        for (uint32_t u = 0; u < c.uCount; ++u)
            EXPECT_EQ(stable.AddLoadout(Loadout(("L" + std::to_string(u)).c_str())), u);
        // Set after the loop, so the row's value stands whatever the additions did to the current
        // loadout.
        stable.SetCurrentLoadout(c.uCurrent);
        stable.RemoveLoadout(c.uRemove);
        EXPECT_EQ(stable.GetCurrentLoadout(), c.uNewCurrent) << c.uCount << " remove " << c.uRemove;
        std::vector<std::string> left;
        for (uint32_t u = 0; u < stable.GetNumLoadouts(); ++u)
            left.push_back(std::string(stable.GetLoadout(u)->GetName()));
        EXPECT_EQ(left, c.left);
    }
}

TEST(UserStableData, DuplicateOrElevenLoadoutsAreRefusedWith255)
{
    UserStableData stable;
    stable.AddLoadout(Loadout("Team"));
    AssertCatcher reports;
    // 255 is the refusal value here, so callers must check for it before using the result as an
    // index.
    EXPECT_EQ(stable.AddLoadout(Loadout("Team")), 255);
    EXPECT_TRUE(reports.Saw("duplicate name"));
    EXPECT_EQ(stable.GetNumLoadouts(), 1);
    EXPECT_EQ(stable.AddLoadout(Loadout("team")), 1) << "names compare exactly";
    // Indices 0 and 1 are already taken by "Team" and "team", so the loop starts at 2 and fills
    // the stable up to its limit of 10. The next name is new, so its refusal is due to the count
    // and not to a duplicate.
    for (uint32_t u = 2; u < kMaxLoadoutsPerStable; ++u)
        EXPECT_EQ(stable.AddLoadout(Loadout(("T" + std::to_string(u)).c_str())), u);
    EXPECT_EQ(stable.AddLoadout(Loadout("Eleventh")), 255);
    EXPECT_EQ(stable.GetNumLoadouts(), 10);
}

TEST(UserStableData, NamesCountCharactersAndRefuseWhatTheSaveCannotHold)
{
    std::string twoByte16, twoByte17;
    // Each pass appends one character of two bytes. Sixteen of them make 32 bytes and must pass,
    // while seventeen must fail: the limit of 16 counts characters, not bytes.
    for (int i = 0; i < 16; ++i)
        twoByte16 += "\xC3\xA9";
    twoByte17 = twoByte16 + "\xC3\xA9";
    struct Case
    {
        std::string name;
        // The two rules part in a single row: a trailing space is accepted in a loadout name and
        // refused in a grub name.
        bool bGrub, bLoadout;
    } cases[] = {
        {"Inner space", true, true},
        {" Leading", false, false},
        {"\tLeading", false, false},
        {"Trailing ", false, true},
        {"Trailing\t", false, false}, // a tab is a control character
        {"", false, false},
        {"abcdefghijklmnop", true, true},
        {"abcdefghijklmnopq", false, false},
        {twoByte16, true, true},
        {twoByte17, false, false},
        {"Say \"hi\"", false, false},
        {"Bell\a", false, false},
        {"Line\nbreak", false, false},
        // Not UTF-8: a lead byte without its continuation, a stray
        // continuation, an overlong slash and a cut-off sequence at the end.
        {"Bad\xC3\x28", false, false},
        {"Bad\x80", false, false},
        {"Bad\xC0\xAF", false, false},
        {"Cut\xE2\x82", false, false},
        {"Euro\xE2\x82\xAC", true, true},
    };
    // Both checks are static and need no stable. The brackets in the message make leading and
    // trailing blanks visible when a row fails.
    for (const Case& c : cases)
    {
        EXPECT_EQ(UserStableData::IsValidGrubName(c.name.c_str()), c.bGrub) << '[' << c.name << ']';
        EXPECT_EQ(UserStableData::IsValidLoadoutName(c.name.c_str()), c.bLoadout) << '[' << c.name << ']';
    }
}

// Progress tracking started, the tracker of the owner answering.
struct Tracked : ::testing::Test
{
    static constexpr uint64_t kOwner = 4242;
    // The gamer's code equals the one given to AddGamer, so a lock asked for this gamer finds the
    // tracker that SetUp adds. A gamer with another code would have none here.
    Handle<GamerImpl> owner{new GamerImpl(nullptr, kOwner, "Owner", {})};
    void SetUp() override
    {
        // Tracking has to be running before a gamer can be added to it, so these two calls keep
        // their order.
        ProgressTracking::Initialise();
        ProgressTracking::AddGamer(kOwner);
    }
    void TearDown() override { ProgressTracking::Shutdown(); }
};

TEST_F(Tracked, ClassicTeamsTakeSoldiersFirstAndMakeOthersSoldiers)
{
    UserStableData stable;
    stable.SetName("Stable");
    // Fills the whole stable, so the builder has enough grubs to make up four even though two of
    // them are soldiers.
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
    {
        // Scouts everywhere but slots 3 and 9.
        stable.GetGrub(u)->SetClass(u == 3 || u == 9 ? "Soldier" : "Scout");
        stable.GetGrub(u)->SetName(("G" + std::to_string(u)).c_str());
    }
    UserTeamData team;
    AssertCatcher reports;
    // Real soldiers come first in slot order, G3 and G9. The two missing places go to the lowest
    // other slots, G0 and G1, whose scouts join the team as soldiers. The shortage is reported,
    // but the team is still complete.
    stable.SetTeamFromSoldiers(team);
    EXPECT_TRUE(reports.Saw("failed to find four soldier grubs"));
    ASSERT_EQ(team.GetNumGrubs(), 4);
    const char* const names[] = {"G3", "G9", "G0", "G1"};
    for (uint32_t u = 0; u < 4; ++u)
    {
        EXPECT_EQ(team.GetGrub(u)->GetName(), names[u]);
        EXPECT_EQ(team.GetGrub(u)->GetClass(), "Soldier");
        EXPECT_EQ(team.GetGrub(u)->GetNumBadges(), 0);
    }
    EXPECT_EQ(team.GetName(), "Stable");
}

TEST_F(Tracked, LoadoutTeamsCarryBadgesAndSkipEmptyLines)
{
    UserStableData stable;
    stable.GetGrub(2)->SetName("Two");
    stable.GetGrub(2)->SetClass("Heavy");
    stable.GetGrub(2)->AddBadge(Badge("Helmet", 2));
    UserStableLoadout loadout = Loadout("Squad", {2, 255});
    UserLoadoutGrub line;
    line.SetStableSlot(2);
    line.AddBadgeName("Helmet");
    line.AddBadgeName("Missing");
    // Replaces the first line with one that also names badges. The second line keeps slot 255,
    // which is outside the stable.
    loadout.SetGrub(0, line);
    ASSERT_EQ(stable.AddLoadout(loadout), 0);
    stable.SetCurrentLoadout(0);
    UserTeamData team;
    // A grub from before the call shows that the team is rebuilt: the count of 1 below leaves no
    // room for it beside "Two".
    team.AddGrub(Grub("Old"));
    AssertCatcher reports;
    // The call takes no index, so it works on the loadout made current above; the loadout name
    // read back below confirms this.
    stable.SetTeamFromStable(team);
    EXPECT_TRUE(reports.Saw("Slot < kMaxGrubsPerStable")) << "the empty line is skipped";
    ASSERT_EQ(team.GetNumGrubs(), 1);
    const UserMatchGrub& grub = *team.GetGrub(0);
    EXPECT_EQ(grub.GetName(), "Two");
    EXPECT_EQ(grub.GetClassSlotAsset(), "FEPlayerSlot01");
    // A badge name the stable grub does not have becomes the empty badge instead of being dropped.
    // It takes a slot too: 4 - 2 for Helmet - 1 for the empty badge leaves 1 free.
    EXPECT_EQ(BadgeNames(grub), (std::vector<std::string>{"Helmet", ""}));
    EXPECT_EQ(grub.GetSlotsFree(), 1);
    EXPECT_EQ(team.GetLoadoutName(), "Squad");
}

// Records what the purchase asks of the achievements.
struct AchievementProbe : RoundLogicHooks
{
    std::vector<std::pair<uint64_t, uint32_t>> checks;
    void CheckAchievement(uint64_t uGamer, uint32_t uAchievement) override { checks.push_back({uGamer, uAchievement}); }
};

TEST_F(Tracked, OwnershipSaleAndPurchaseFollowTheLocks)
{
    UserStableGrub grub;
    grub.SetOwner(Gamer(owner.Get()));
    EXPECT_TRUE(grub.IsOwned()) << "NO_LOCK both ways: owned";
    EXPECT_FALSE(grub.IsForSale());

    const uint32_t uLock = ProgressTracking::GetCriteriaIndex("Scout01");
    // The owner has not met this criterion, so the lock turns the same grub from owned into one
    // for sale.
    grub.SetOwnedLock(uLock);
    EXPECT_FALSE(grub.IsOwned());
    EXPECT_TRUE(grub.IsForSale());

    UserStableData stable;
    stable.GetGrub(5)->SetOwner(Gamer(owner.Get()));
    stable.GetGrub(5)->SetOwnedLock(uLock);
    stable.GetGrub(5)->SetClass("Scout");
    stable.GetGrub(5)->SetName("Sam");
    // The class and the lock must both fit: slot 5 is found as a scout for sale, while asking for
    // a heavy gives null, which callers have to expect.
    EXPECT_EQ(stable.FindGrubForSale("Scout"), stable.GetGrub(5));
    EXPECT_EQ(stable.FindGrubByName("Sam"), stable.GetGrub(5));
    EXPECT_EQ(stable.FindGrubForSale("Heavy"), nullptr);

    AchievementProbe probe;
    // The probe is a local object, so the earlier hooks go back right after the purchase;
    // otherwise later code would call into a destroyed probe.
    RoundLogicHooks* pOld = SetRoundLogicHooks(&probe);
    grub.Purchase();
    SetRoundLogicHooks(pOld);
    EXPECT_TRUE(grub.IsOwned());
    EXPECT_FALSE(grub.IsForSale());
    // Comparing the whole list also proves that the purchase asks exactly once, for the owner's
    // code.
    EXPECT_EQ(probe.checks, (std::vector<std::pair<uint64_t, uint32_t>>{{kOwner, 5u}}));
}

TEST(UserStableGrub, TheFilteredCursorPassesOverZeroValues)
{
    UserStableGrub grub;
    grub.AddBadge(Badge("A", 1, 1));
    grub.AddBadge(Badge("B", 1, 0));
    grub.AddBadge(Badge("C", 1, 2));
    // Each cursor keeps its own position, so the two walk the same grub side by side without
    // disturbing each other.
    UserStableGrub::BadgeCursor a(grub), b(grub);
    std::string plainNames, filteredNames;
    // Four steps over three badges run past the end, where both cursors give the empty badge,
    // shown as a dash. The plain one reads A, B, C and then a dash; the filtered one skips B,
    // whose value is 0, and reaches its end one step earlier.
    for (int i = 0; i < 4; ++i)
    {
        const GrubBadge& p = a.Next();
        plainNames += p.m_Name.IsEmpty() ? std::string("-") : std::string(p.m_Name);
        const GrubBadge& f = b.NextFiltered();
        filteredNames += f.m_Name.IsEmpty() ? std::string("-") : std::string(f.m_Name);
    }
    EXPECT_EQ(plainNames, "ABC-");
    EXPECT_EQ(filteredNames, "AC--");
}
} // namespace UserRecordsTest
