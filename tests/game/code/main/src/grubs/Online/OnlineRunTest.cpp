// The online run's seating: the session's rivals in match team order (the
// master's first, whatever order the session lists them in on each
// machine) and the players given those teams' slots, the local gamer's own
// player made when the front end made none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FixedSession.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/OnlineRun.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

using XPlatform::Handle;
using XPlatform::Rival;
using XPlatform::RivalImpl;

namespace
{
struct Rivals
{
    std::vector<Handle<RivalImpl>> owned;
    std::vector<Rival> list;
    Handle<XPlatform::GamerImpl> localGamer;

    void Add(uint64_t uCode, uint64_t uDevice, bool bLocal)
    {
        Handle<XPlatform::ObjectImpl> gamer;
        if (bLocal)
        {
            localGamer = Handle<XPlatform::GamerImpl>(new XPlatform::GamerImpl(nullptr, uCode, "Own", {}));
            gamer = Handle<XPlatform::ObjectImpl>(localGamer.Get());
        }
        owned.push_back(Handle<RivalImpl>(new RivalImpl(nullptr, uCode, "Rival", uDevice, gamer)));
        list.push_back(Rival(owned.back().Get()));
    }
};

std::vector<uint64_t> Codes(const std::vector<Rival>& rivals)
{
    std::vector<uint64_t> codes;
    for (const Rival& rival : rivals)
        codes.push_back(rival.GetCode());
    return codes;
}
} // namespace

TEST(OnlineRunSeating, TheMastersRivalsComeFirstThenEachDeviceInCodeOrder)
{
    struct Row
    {
        const char* pszCase;
        std::vector<std::pair<uint64_t, uint64_t>> rivals; // code, device
        uint64_t uMaster;
        std::vector<uint64_t> expected;
    };
    const Row rows[] = {
        {"the master listed last", {{21, 9}, {11, 7}}, 7, {11, 21}},
        {"the master listed first", {{11, 7}, {21, 9}}, 7, {11, 21}},
        {"a master with the higher device", {{11, 7}, {21, 9}}, 9, {21, 11}},
        {"two players on the master, three devices", {{31, 3}, {12, 7}, {41, 9}, {11, 7}}, 7, {11, 12, 31, 41}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszCase);
        Rivals rivals;
        for (const auto& [uCode, uDevice] : row.rivals)
            rivals.Add(uCode, uDevice, false);
        EXPECT_EQ(Codes(OnlineRun::OrderByTeam(rivals.list, row.uMaster)), row.expected);
    }
}

// On the joining machine: its own rival is team 1, the host's team 0. A
// player the front end left without a gamer would take the first place of
// the match's mapping; it goes.
TEST(OnlineRunSeating, EachRivalsPlayerTakesItsTeamsSlot)
{
    InputSystem::Init();
    UserMan::Init();
    const uint32_t uLeftOver = UserMan::AddPeep();
    ASSERT_NE(uLeftOver, UserMan::kInvalidPeep);
    FixedSession session(3, 7);
    session.Add(22, 3);
    session.Add(11, 7);
    ASSERT_TRUE(OnlineRun::SeatRivals(session, session.LocalGamer()));
    EXPECT_EQ(session.m_Locks, std::vector<bool>{true}) << "the match's session takes no one else";

    const uint32_t uHost = UserMan::FindPeepBySlot(0);
    const uint32_t uOwn = UserMan::FindPeepBySlot(1);
    ASSERT_NE(uHost, UserMan::kInvalidPeep);
    ASSERT_NE(uOwn, UserMan::kInvalidPeep);
    EXPECT_EQ(UserMan::GetLogin(uHost)->GetCode(), 11u);
    EXPECT_FALSE(UserMan::GetGamer(uHost)) << "the host's player has no gamer here";
    EXPECT_EQ(UserMan::GetLogin(uOwn)->GetCode(), 22u);
    EXPECT_EQ(UserMan::GetGamer(uOwn)->GetGamerCode(), 22u);
    uint32_t auPeeps[UserMan::kMaxGuiUsers] = {};
    EXPECT_EQ(UserMan::GetActivePeeps(auPeeps), 2u) << "the gamerless player went";
    // Seated again (a second match of the session): nobody is added.
    ASSERT_TRUE(OnlineRun::SeatRivals(session, session.LocalGamer()));
    EXPECT_EQ(UserMan::GetActivePeeps(auPeeps), 2u);
    EXPECT_EQ(UserMan::FindPeepBySlot(0), uHost);

    UserMan::Term();
    InputSystem::Clear();
}
