// The tallies' analytics events: the round's scheme, the match's teams at a
// round's end, the campaign missions' restarts, retries and completions, and
// a quit's team health.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/TallyAnalytics.h"
#include "grubs/PlayerData/TallyClasses.h"
#include "grubs/PlayerData/TallyMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ThemeMan.h"
#include "xbase/Win32Timer.h"

namespace
{
// The pattern must hold exactly one conversion that takes a long long, such as %lld, because
// nValue is passed on as one; the pattern is no literal at the snprintf call, so a mismatch can go
// unnoticed. Format("%lld_SlotsFilled", 2) gives "2_SlotsFilled".
std::string Format(const char* pszPattern, long long nValue)
{
    // snprintf cuts the text to 127 characters and its terminator, so a longer pattern would lose
    // its tail.
    char sz[128];
    std::snprintf(sz, sizeof(sz), pszPattern, nValue);
    return sz;
}

// The value becomes part of the event's name, so every distinct setting counts as an event of its
// own. A bool widens to 0 or 1.
void Scheme(const char* pszPattern, long long nValue)
{
    TallyAnalytics::Get().Event(Format(pszPattern, nValue).c_str(), "Scheme");
}

const char* OnlineCategory() { return MatchSpec::GetIsNetworkGame() ? "Online" : "Offline"; }

// The equipment item of a tally item (the inverse of ToTallyItem; -1 for
// the items that are no equipment).
int32_t EquipOfTallyItem(uint32_t uItem)
{
    // Items 0 to 2 have no equipment row and fall through to -1. Item 3 gives equipment 1 and item
    // 18 gives 16.
    if (uItem >= 3 && uItem <= 18)
        return int32_t(uItem) - 2;
    // The two numberings agree here: the padding rows 17 and 18 use up the lead of two that the
    // tally items had.
    if (uItem >= 19 && uItem <= 44)
        return int32_t(uItem);
    if (uItem == 45)
        return 46;
    // The paddings 45 and 47 put the equipment ahead by two: item 46 is equipment 48 and item 58
    // is 60, the last row. A change to these ranges has to be made in ToTallyItem too.
    if (uItem >= 46 && uItem <= 58)
        return int32_t(uItem) + 2;
    return -1;
}

// "<campaign>_<mission>", empty outside a campaign mission.
std::string MissionKey()
{
    // Both names are needed. The callers take an empty key as the sign that no mission is being
    // played and then count nothing for it.
    const XString campaign = MatchSpec::GetCampaignName();
    const XString mission = MatchSpec::GetMissionName();
    if (campaign.IsEmpty() || mission.IsEmpty())
        return std::string();
    return std::string(campaign) + "_" + static_cast<const char*>(mission);
}

const char* RoundTypeName(uint32_t uType)
{
    static const char* const s_Names[] = {"DeathMatch", "Reduz", "Racing", "Classic"};
    return uType < 4 ? s_Names[uType] : "unknown";
}

// The landscape the round was played on, read from the live round: by the
// time the tallies close the round, a round that draws its landscape anew
// has already written the next draw into the round's own fields. A stored
// landscape (a level or mission, named by at least 4 characters, as the
// generator decides) is no generator shape and sends nothing. A landscape
// made straight from the shape and seed the match drew (no generator
// screen: nobody chose it) counts as "RandomLandscape"; one the players
// chose on the generator screen names its shape and seed, in the
// generator's mask order, an unknown shape being generated as a single
// island.
void SendLandscape(TallyAnalytics& rOut)
{
    if (MatchSpec::GetActiveRoundLandscapeName().GetLength() >= 4)
        return;
    if (!MatchSpec::GetCurrentRoundChooseLandscape())
    {
        rOut.Event("RandomLandscape", OnlineCategory());
        return;
    }
    static const char* const s_Shapes[] = {"SingleIsland_%i", "DoubleIsland_%i", "WideCavern_%i", "3BarCavern_%i"};
    const uint32_t uShape = MatchSpec::GetActiveRoundLandTemplate();
    char sz[64];
    // The cast matches the %i in the patterns. Shape 2 with seed 77 sends "WideCavern_77".
    std::snprintf(sz, sizeof(sz), s_Shapes[uShape < 4 ? uShape : 0], static_cast<int>(MatchSpec::GetActiveRoundLandSeed()));
    rOut.Event(sz, "Landscape");
}

const char* RoundModeName(uint32_t uKind)
{
    static const char* const s_Names[] = {"Normal", "Training", "Campaign", "TimeAttack", "PlayableIntro"};
    return uKind < 5 ? s_Names[uKind] : "unknown";
}

// Adds one to each local gamer's saved "<name>_<key>" counter and sends the
// count before it as the event "<name>" with the key.
void BumpMissionCounter(const char* pszName, const char* pszKey)
{
    // The key is part of the saved name, so each mission has its own count, while the event's name
    // stays the same for all missions.
    const std::string counter = std::string(pszName) + "_" + pszKey;
    // The team count is capped at the size of the tallies' team arrays.
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const uint64_t uGamer = TallyMan::GetTeamGamer(t);
        if (uGamer == 0 || !SaveData::HasGamer(uGamer))
            continue;
        // Starting from 0 keeps the count defined should the read leave it untouched.
        uint32_t uCount = 0;
        SaveGameHelper::GetCounter(uGamer, counter.c_str(), &uCount);
        SaveGameHelper::SetCounter(uGamer, counter.c_str(), ++uCount);
        // The count was already raised for saving, so one is taken off again: a saved 4 is stored
        // as 5 and sent as 4, and a first attempt sends 0.
        TallyAnalytics::Get().Average(pszName, pszKey, int32_t(uCount - 1), true);
    }
}
} // namespace

// Everything is read from the current round's settings, not from the tallies. SendMatchEvents
// calls this once, ahead of its team loop, so the scheme is not repeated for each local team.
void TallyMan::SendSchemeEvents() const
{
    using namespace MatchSpec;
    Scheme("RoundTime_%lld", GetCurrentRoundRoundTime());
    Scheme("RoundTimerVisible_%lld", GetCurrentRoundShowRoundTime());
    Scheme("HotSeatTime_%lld", GetCurrentRoundHotSeatTime());
    Scheme("TurnTime_%lld", GetCurrentRoundTurnTime());
    Scheme("JetPackInfiniteFuel_%lld", GetCurrentRoundInfiniteJetpackFuel());
    // The amount is sent only when it limits play, so a fuel event also tells that fuel was
    // finite. The rope swings follow the same rule.
    if (!GetCurrentRoundInfiniteJetpackFuel())
        Scheme("JetPackFuel_%lld", GetCurrentRoundJetpackFuel());
    Scheme("InfiniteRopeSwings_%lld", GetCurrentRoundInfiniteRope());
    if (!GetCurrentRoundInfiniteRope())
        Scheme("NumRopeSwings_%lld", GetCurrentRoundNumRopeSwings());
    Scheme("AreGirdersRestricted_%lld", GetCurrentRoundRestrictedGirders());
    Scheme("AreDudMinesEnabled_%lld", GetCurrentRoundDudMines());
    Scheme("MineFuse_%lld", GetCurrentRoundMineFuse());
    // The pattern takes whole numbers, so the multiplier goes out in hundredths: 1.5 is sent as
    // 150. The cast drops any remaining fraction.
    Scheme("FallDamageMultiplier_%lld", static_cast<long long>(GetCurrentRoundFallDamage() * 100.0f));
    Scheme("WindEnabled_%lld", GetCurrentRoundWindEnabled());
    if (GetCurrentRoundWindEnabled())
    {
        Scheme("WindDirection_%lld", GetCurrentRoundWindDirection());
        Scheme("WindPower_%lld", GetCurrentRoundWindPower());
    }
    Scheme("NumCratesPerTurn_%lld", GetCurrentRoundCratesPerTurn());
    Scheme("CrateHealthValue_%lld", GetCurrentRoundHealthInCrate());
    Scheme("CrateWeaponChance_%lld", GetCurrentRoundWeaponCrateChance());
    Scheme("CrateHealthChance_%lld", GetCurrentRoundHealthCrateChance());
    Scheme("CoinChance_%lld", GetCurrentRoundCoinChance());
    Scheme("CrateUtilityChance_%lld", GetCurrentRoundUtilityCrateChance());
    Scheme("LandMines_%lld", GetCurrentRoundMines());
    Scheme("LandMagnets_%lld", GetCurrentRoundMagnets());
    Scheme("LandBarrels_%lld", GetCurrentRoundBarrels());
    Scheme("LandPhysicsObjects_%lld", GetCurrentRoundPhysicsObjects());
    Scheme("LandDynamicWater_%lld", GetCurrentRoundDynamicWater());
    const int32_t nRound = GetCurrentRoundIndex();
    for (int32_t e = 0; e <= 60; ++e)
    {
        const char* pszName = EquipEnum::GetEquipName(e);
        // The null test has to come before strstr, which must not be given a null pointer. Padding
        // rows are recognised by their name.
        if (!pszName || std::strstr(pszName, "PADDING"))
            continue;
        // Team 0's ammo and delay stand for the whole round. A negative round index would turn
        // into a huge unsigned one, so it is caught here and both values are sent as 0.
        const uint32_t uAmmo = nRound >= 0 ? GetRoundTeamEquipAmmo(uint32_t(nRound), 0, e) : 0;
        const uint32_t uDelay = nRound >= 0 ? GetRoundTeamEquipDelay(uint32_t(nRound), 0, e) : 0;
        // 255 is the mark for infinite in both values; an ammo of 3 ends the name in "_Ammo_3".
        std::string ammo = std::string(pszName) + (uAmmo == 255 ? "_Ammo_Infinite" : "_Ammo_" + std::to_string(uAmmo));
        std::string delay =
            std::string(pszName) + (uDelay == 255 ? "_Delay_Infinite" : "_Delay_" + std::to_string(uDelay));
        TallyAnalytics::Get().Event(ammo.c_str(), "Scheme");
        TallyAnalytics::Get().Event(delay.c_str(), "Scheme");
    }
}

// After the scheme, each team with a local gamer sends its own set of events. The theme, landscape
// and round type are inside that loop, so two local teams on one machine report them twice. The
// grubs' figures come from the round's tallies, which must still be in place when this is called.
void TallyMan::SendMatchEvents() const
{
    using namespace MatchSpec;
    TallyAnalytics& rOut = TallyAnalytics::Get();
    SendSchemeEvents();
    const uint32_t uTeams = std::min<uint32_t>(GetNumTeams(), Tally::kNumTeams);
    const bool bOnline = GetIsNetworkGame();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // The counter is signed because the loop runs down to 0: an unsigned one would never fail the
    // test t >= 0.
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
    {
        const uint32_t uTeam = uint32_t(t);
        if (uTeam >= uTeams || GetTeamGamer(uTeam) == 0)
            continue;
        // One machine of an online match sends the slots: the session's
        // master, or the only one.
        const XPlatform::Confab confab = Platform::GetConfab();
        if (!bOnline || confab.IsMaster())
            rOut.Event(Format("%lld_SlotsFilled", uTeams).c_str(), OnlineCategory());
        if (const char* pszTheme = ThemeMan::GetThemeName())
            rOut.Event(pszTheme, "Theme");
        // Without a TeamLogic instance only the grub events are left out; the team's other events
        // still go.
        for (uint32_t s = 0; s < GetTeamNumGrubs(uTeam) && pTeams; ++s)
        {
            // Two numberings meet here: s is the grub's slot in its team, nGrub its index in the
            // round's tallies. An ident outside the tallies is skipped.
            const int32_t nGrub = pTeams->GetGrubIdent(t, int32_t(s));
            if (nGrub < 0 || nGrub >= Tally::kNumGrubs)
                continue;
            const GrubTally& r = m_Ld.m_RoundGrubs[nGrub];
            for (uint32_t i = 0; i < uint32_t(Tally::kNumItems); ++i)
            {
                const int32_t nEquip = EquipOfTallyItem(i);
                const char* pszItem = nEquip >= 0 ? EquipEnum::GetEquipName(nEquip) : nullptr;
                // One event is sent per shot, so an item fired three times sends three. Items
                // without an equipment name send nothing, as a null name ends the loop at once.
                for (uint32_t n = 0; pszItem && n < r.m_Items[int32_t(i)].m_NumFired; ++n)
                    rOut.Event(pszItem, "Weapon");
            }
            const XString grubClass = GetTeamGrubClass(uTeam, s);
            for (uint32_t n = 0; n < r.m_Deaths; ++n)
                rOut.Event(grubClass, "ClassDeath");
        }
        rOut.Event(Format("%lld_GrubsPerTeam", GetTeamNumGrubs(uTeam)).c_str(), OnlineCategory());
        const XString signature = GetTeamClassSignature(uTeam);
        rOut.Event(signature, "ClassesUsed");
        // The winner is an alliance, not a team, so each local team in it sends the event. A
        // negative winner matches no team.
        if (m_Ld.m_MatchWinner >= 0 && GetTeamAlliance(uTeam) == m_Ld.m_MatchWinner)
            rOut.Event(signature, "ClassesWon");
        if (GetCurrentRoundReduz())
            rOut.Event(GetTeamFort(uTeam), "Fort");
        rOut.Event(GetTeamSpeechBank(uTeam), "Speechbank");
        rOut.Event(GetTeamGravestone(uTeam), "Gravestone");
        rOut.Event(GetTeamTrinket(uTeam), "Trinket");
        rOut.Event(GetTeamVictoryDance(uTeam), "VictoryDance");
        bool bHat = false;
        for (const XString& hat : {GetTeamHeadAttachment(uTeam), GetTeamEyesAttachment(uTeam), GetTeamMouthAttachment(uTeam)})
            if (!hat.IsEmpty())
            {
                rOut.Event(hat, "Hat");
                bHat = true;
            }
        // "None" is sent only if the head, eyes and mouth are all bare; a team with two
        // attachments sends two hat events instead.
        if (!bHat)
            rOut.Event("None", "Hat");
        SendLandscape(rOut);
        // An offline round of type 0 and kind 2 gives "RoundType:DeathMatch RoundMode:Campaign";
        // the same type in a ranked online game gives "RoundType:DeathMatch Ranked".
        std::string roundType = std::string("RoundType:") + RoundTypeName(GetCurrentRoundGameType());
        if (bOnline)
            roundType += GetRoundLogicHooks().IsRankedGame() ? " Ranked" : " Quick";
        else
            roundType += std::string(" RoundMode:") + RoundModeName(GetCurrentRoundKind());
        rOut.Event(roundType.c_str(), OnlineCategory());
    }
}

// A negative round winner is ruled out first, so it can't be matched against a team's alliance.
// The answer holds only as long as m_RoundWinner belongs to the round being asked about.
bool TallyMan::IsMissionCompleted() const
{
    // The round was won by an alliance a local gamer plays in.
    if (m_Ld.m_RoundWinner < 0)
        return false;
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    for (uint32_t t = 0; t < uTeams; ++t)
        if (MatchSpec::GetTeamAlliance(t) == m_Ld.m_RoundWinner && GetTeamGamer(t) != 0)
            return true;
    return false;
}

void TallyMan::CountRetries() const
{
    const std::string key = MissionKey();
    if (!key.empty())
        BumpMissionCounter("Retries", key.c_str());
}

// A mission that was not won counts as a retry, online or offline. A won one sends its completion
// only offline.
void TallyMan::SendMissionEvents() const
{
    const std::string key = MissionKey();
    if (key.empty())
        return;
    if (!IsMissionCompleted())
        CountRetries();
    else if (!MatchSpec::GetIsNetworkGame())
        TallyAnalytics::Get().Counter("Completed", key.c_str());
}

// Each restart from the menu reports the seconds since the previous one; the first has nothing to
// measure from and only stores its time.
void TallyMan::OnRestartFromMenu()
{
    const std::string key = MissionKey();
    if (key.empty())
        return;
    const uint32_t uNow = QorGetMilliseconds();
    if (m_Ld.m_LastRestartTime != -1)
    {
        // Subtracting as unsigned stays right when the millisecond clock wraps: from 4294966296 to
        // 2000 is 3000 ms, sent as 3 seconds. Part seconds are dropped.
        const int32_t nSeconds = int32_t((uNow - uint32_t(m_Ld.m_LastRestartTime)) / 1000);
        TallyAnalytics::Get().Average("RestartTime", key.c_str(), nSeconds, false);
    }
    // Stored only after the difference was taken, or each interval would come out as 0.
    m_Ld.m_LastRestartTime = int32_t(uNow);
    // A restart after a win is no retry, so the round's winner must not be reset before this
    // point.
    if (!IsMissionCompleted())
        CountRetries();
}

void TallyMan::OnQuitMatch() const
{
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), Tally::kNumTeams);
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    for (int32_t t = Tally::kNumTeams - 1; t >= 0; --t)
    {
        const uint32_t uTeam = uint32_t(t);
        // The round index is tested inside the loop, so a missing round skips only the health
        // events and the mission's quit is still counted below.
        if (uTeam >= uTeams || GetTeamGamer(uTeam) == 0 || nRound < 0)
            continue;
        const uint32_t uStart = MatchSpec::GetRoundTeamHealthTotal(uint32_t(nRound), uTeam);
        // A team that started with no health has no share to report.
        if (uStart == 0)
            continue;
        uint32_t uHealth = 0;
        for (uint32_t s = 0; pRound && pTeams && s < pTeams->GetTeam(t).m_NumGrubs; ++s)
            uHealth += pRound->GetGrubHealth(t, int32_t(s));
        // The product is widened to 64 bits so that it can't overflow, and the division rounds
        // down: 50 health left of 300 gives 16. Health above the starting total gives more than
        // 100.
        const uint32_t uPercent = uint32_t(uint64_t(uHealth) * 100u / uStart);
        // The doubled percent sign prints as one, so 16 gives "16%_TeamHealthOnQuit".
        TallyAnalytics::Get().Event(Format("%lld%%_TeamHealthOnQuit", uPercent).c_str(), OnlineCategory());
    }
    const std::string key = MissionKey();
    if (key.empty())
        return;
    // Outside the team loop, as BumpMissionCounter goes through the local gamers itself.
    BumpMissionCounter("RageQuits", key.c_str());
}
