// The match spec of an online match, built with a session running behind
// the platform bridge: the themes every player of the session has are the
// only ones a round draws, the match is marked a network one, and a ranked
// game draws its landscapes by the ranked rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/code/main/src/grubs/Platform/PlatformTestGame.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"

namespace UserMatchParametersOnline
{
namespace UMP = UserMatchParameters;

const char c_Groups[] = "Groups = {"
                        " Meadow = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.5; GravityFactor = -300.0;"
                        " Restitution = 0.25; } } }"
                        " Mars = { Type = \"Theme\"; Theme = { Physics = { Friction = 0.75; GravityFactor = -100.0;"
                        " Restitution = 0.5; } } }"
                        " Shotgun = { Type = \"EquipEnabled\"; Enabled = true; } }";
const char c_Scheme[] = "Scheme = { Name = \"Test\"; GameType = \"deathmatch\"; RoundsToWin = \"3\"; RetreatTime = \"5\";"
                        " NumRopeSwings = \"5\"; TeleportIn = \"off\"; ArtilleryMode = \"off\"; GrubHealth = \"100\"; }";

uint32_t ZeroSeed()
{
    return 0;
}

struct OnlineBuild : PlatformTest::RecordedBridge
{
    static constexpr uint64_t kHost = 11, kGuest = 12;
    ResourceGroupMan* pGroups = nullptr;
    Script::Datum* pSchemeDatum = nullptr;
    Scheme scheme;

    void SetUp() override
    {
        PlatformTest::RecordedBridge::SetUp();
        Script::Datum::Init();
        SchemeValueMapping::Initialise();
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        Script::Datum* pRoot = Script::Datum::LoadText(c_Groups, sizeof(c_Groups) - 1, "groups");
        ASSERT_NE(pRoot, nullptr);
        ResourceGroupMan::ReadGroups("test:/", pRoot);
        pRoot->Release();
        pSchemeDatum = Script::Datum::LoadText(c_Scheme, sizeof(c_Scheme) - 1, "scheme");
        ASSERT_NE(pSchemeDatum, nullptr);
        scheme = Scheme(0, pSchemeDatum, Scheme::kAccess_User, 1, 1);
        MatchSpec::ResetForTests();
        UMP::ClearTeams();
        FeOnlineCache::Clear();
        UMP::SetRoundType(kRoundType_DeathMatch);
        UMP::SetDrawSeedSource(&ZeroSeed);
    }
    void TearDown() override
    {
        UMP::ClearTeams();
        UMP::ClearScheme();
        UMP::SetDrawSeedSource(nullptr);
        FeOnlineCache::Clear();
        scheme.Clear();
        MatchSpec::ResetForTests();
        if (pSchemeDatum)
            pSchemeDatum->Release();
        pGroups->Release();
        SchemeValueMapping::Shutdown();
        Script::Datum::Term();
        PlatformTest::RecordedBridge::TearDown();
    }
    static uint32_t Hash(const char* psz) { return Script::Token::CalcHash(psz); }
    // The session's rival of the code, as the bridge lists it.
    static XPlatform::Rival RivalOf(uint64_t uCode)
    {
        for (const XPlatform::Rival& rival : Platform::GetConfab().GetRivals())
            if (rival.GetCode() == uCode)
                return rival;
        return XPlatform::Rival();
    }
    // Each rival's team with its themes, in the match and in the online
    // cache (where the lobby keeps every member's team).
    void AddTeams(const std::vector<std::pair<uint64_t, std::vector<uint32_t>>>& teams)
    {
        XtsVector<XPlatform::Rival> rivals;
        for (const XPlatform::Rival& rival : Platform::GetConfab().GetRivals())
            rivals.PushBack(rival);
        FeOnlineCache::UpdateTeamsFrom(rivals);
        uint8_t uColour = 0;
        for (const auto& [uCode, themes] : teams)
        {
            UserTeamData team;
            team.SetName(("T" + std::to_string(uCode)).c_str());
            team.SetColourIndex(uColour++);
            UserMatchGrub grub;
            grub.SetName("G");
            grub.SetClass("Scout");
            team.AddGrub(grub);
            const XPlatform::Rival rival = RivalOf(uCode);
            ASSERT_TRUE(rival.IsValid()) << uCode;
            team.SetRival(rival);
            team.SetThemeHashes(std::vector<uint32_t>(themes));
            ASSERT_TRUE(UMP::AddTeam(team));
            FeOnlineCache::UpdateTeam(&team);
        }
        UMP::SetScheme(scheme);
    }
};

// Only Mars is every player's: every round of the online match draws it
// (offline, with the same teams, either theme may come). The session makes
// the match a network one; the ranked game type draws the landscape by
// the ranked rule (mode 0), any other by the usual one (mode 2).
TEST_F(OnlineBuild, RoundsDrawTheSharedThemesAndRankedGamesTheRankedLandscapes)
{
    OpenSession({kHost, kGuest});
    AddTeams({{kHost, {Hash("Meadow"), Hash("Mars")}}, {kGuest, {Hash("Mars")}}});
    for (const int32_t nType : {kNetGame_Ranked, kNetGame_Unranked})
    {
        SCOPED_TRACE(nType);
        FeOnlineCache::SetGameType(nType);
        MatchSpec::ResetForTests();
        UMP::BuildMatchSpec(true);
        EXPECT_TRUE(UMP::IsThemeShared(Hash("Mars")));
        EXPECT_FALSE(UMP::IsThemeShared(Hash("Meadow")));
        EXPECT_TRUE(MatchSpec::GetIsNetworkGame());
        ASSERT_EQ(MatchSpec::GetNumRounds(), 5u);
        for (uint32_t r = 0; r < MatchSpec::GetNumRounds(); ++r)
        {
            EXPECT_EQ(MatchSpec::GetRoundThemeHash(r), Hash("Mars")) << r;
            EXPECT_EQ(MatchSpec::GetRoundLandscapeMode(r), nType == kNetGame_Ranked ? 0u : 2u) << r;
        }
        EXPECT_FALSE(MatchSpec::GetReplays()) << "no replays in a network match";
    }
}

// No theme in common: a round takes the first group rather than none.
TEST_F(OnlineBuild, WithNoSharedThemeARoundTakesTheFirst)
{
    OpenSession({kHost, kGuest});
    AddTeams({{kHost, {Hash("Meadow")}}, {kGuest, {Hash("Mars")}}});
    FeOnlineCache::SetGameType(kNetGame_Unranked);
    UMP::BuildMatchSpec(true);
    EXPECT_FALSE(UMP::IsThemeShared(Hash("Mars")));
    EXPECT_FALSE(UMP::IsThemeShared(Hash("Meadow")));
    EXPECT_EQ(MatchSpec::GetRoundThemeHash(0), Hash("Meadow"));
}
} // namespace UserMatchParametersOnline
