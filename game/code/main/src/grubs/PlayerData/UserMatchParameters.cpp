/*
 * Holds the teams, scheme and round choices made before a match and writes them into MatchSpec.
 * Teams sit packed in g_MatchTeamData from slot 0; the other choices live in one static block that
 * lasts between matches. Teams of one colour form an alliance, and the number of alliances
 * together with the scheme's wins sets the number of rounds. A build therefore counts alliances
 * first, then writes the header, the rounds and the teams, and locks the spec at the end. Random
 * draws come from one generator seeded at the start of the build, so equal choices and an equal
 * seed draw the same rounds.
 */
#include "grubs/PlayerData/UserMatchParameters.h"

#include <algorithm>
#include <cstdio>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Grubs/GrubNameGenerator.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/PlayerDataUnit.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/XPlatformServices.h"

MatchTeamData g_MatchTeamData;

namespace UserMatchParameters
{
namespace
{
// Forts rounds hand out colours 0 and 1 only, so further teams share a colour and with it an
// alliance.
constexpr uint32_t kFortsColours = 2;

// Choices that outlive a single build. ClearTeams does not touch them, so a value set for one
// match holds for the next until it is set again.
struct Parameters
{
    Scheme scheme;
    uint32_t uRoundType = kRoundType_DeathMatch;
    int32_t nRoundKind = 0;
    bool bRandomMap = true;
    uint8_t uSessionSlots = 0;
    std::vector<uint32_t> sharedThemes;
    // The shared themes were found among a session's teams: an empty list
    // then means no theme is everyone's, not "every theme".
    bool bSharedThemesKnown = false;
    // While this is null, BuildMatchSpec seeds its draws from DefaultSeed.
    uint32_t (*pfnSeed)() = nullptr;
};

// The block is made on first use, so a call during the start-up of other static objects still
// finds it constructed.
Parameters& P()
{
    static Parameters s_Parameters;
    return s_Parameters;
}

uint32_t DefaultSeed()
{
    // A scripted run, or a run whose menus a script plays, must draw the
    // same rounds every time.
    return GameApp::IsRepeatableRun() ? 0u : QorGetMilliseconds();
}

uint32_t NumColours()
{
    return P().uRoundType == kRoundType_Forts ? kFortsColours : kTeamColourCount;
}

// A session that exists but is still pending or has ended with another result does not count; only
// a running one does.
bool IsNetworkSession()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsValid() && confab.GetResult() == XPlatform::kResult_Running;
}

// Keeps the themes that every known team of the session owns, in the first team's order. With
// teams owning {A, B, C}, {B, C} and {A, C}, only C is left. Rivals without a cached team take no
// part in the comparison.
void ComputeSharedThemes(bool bNetworkGame)
{
    std::vector<uint32_t>& shared = P().sharedThemes;
    // The old result goes before the early returns, so a local match built after a network one is
    // not held to the themes of that session's players.
    shared.clear();
    P().bSharedThemesKnown = false;
    if (!bNetworkGame)
        return;
    std::vector<const UserTeamData*> teams;
    for (const XPlatform::Rival& rival : Platform::GetConfab().GetRivals())
        if (const UserTeamData* pTeam = FeOnlineCache::FindTeam(rival))
        {
            // The default themes: four, or every theme of a build that has
            // fewer.
            QOR_CHECK(pTeam->GetNumThemeHashes() >= std::min<uint32_t>(4, ThemeMan::GetThemeCount()),
                      "We should at least have the 4 default themes if we're a network game");
            teams.push_back(pTeam);
        }
    if (teams.empty())
        return;
    // Set before the comparison, so that teams with nothing in common leave a known but empty
    // list, which IsThemeShared answers with false for every theme.
    P().bSharedThemesKnown = true;
    for (uint32_t i = 0; i < teams[0]->GetNumThemeHashes(); ++i)
    {
        const uint32_t uHash = teams[0]->GetThemeHash(i);
        bool bEveryone = true;
        for (size_t t = 1; t < teams.size() && bEveryone; ++t)
        {
            bool bHas = false;
            for (uint32_t j = 0; j < teams[t]->GetNumThemeHashes() && !bHas; ++j)
                bHas = teams[t]->GetThemeHash(j) == uHash;
            bEveryone = bHas;
        }
        if (bEveryone)
            shared.push_back(uHash);
    }
}

// Hashes the group's name the same way WriteRound does for the round's theme. The result is
// compared with the hashes the teams bring, so both must go on using the same name and hash. A
// missing group gives 0.
uint32_t GroupHash(uint32_t uIndex)
{
    const Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Themes, uIndex);
    return pGroup ? Script::Token::CalcHash(pGroup->GetName().GetText()) : 0u;
}

// The theme group of a round: forts rounds take their own (the second
// group, or the first when there is only one); others draw among the
// groups every player has, and with none shared take the first.
uint32_t PickTheme()
{
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_Themes);
    if (!QOR_CHECK(uCount > 0, "ThemeCount > 0"))
        return 0;
    if (P().uRoundType == kRoundType_Forts)
        return uCount > 1 ? 1u : 0u;
    std::vector<uint32_t> allowed;
    for (uint32_t u = 0; u < uCount; ++u)
        if (IsThemeShared(GroupHash(u)))
            allowed.push_back(u);
    // The players' own themes decide: with none in common the round takes
    // the first, which every build has.
    if (allowed.empty())
    {
        QorPrintf("Match spec: no theme is every player's; the round takes the first\n");
        return 0;
    }
    // The draw picks a place in the allowed list, whose entry is the group's index. If groups 0, 2
    // and 5 are allowed, drawing 1 gives group 2.
    return allowed[uint32_t(QorGraphicRandIntAny(int32_t(allowed.size())))];
}

// May lower the caller's number of wins so that the rounds fit, so the caller must store that
// number only after this call.
uint32_t CountRounds(uint32_t& uRoundsToWin)
{
    return RoundsForAlliances(g_MatchTeamData.NumAlliances, uRoundsToWin);
}
} // namespace

// Gives the number of rounds after which one alliance must have the wins, if each round has a
// winner: all of them can stand one win short, and one more round decides. Three alliances playing
// for 2 wins need 3 * 1 + 1 = 4 rounds.
uint32_t RoundsForAlliances(uint32_t uAlliances, uint32_t& uRoundsToWin)
{
    if (uAlliances == 0)
        uAlliances = 1;
    // With 0 wins the subtraction below would wrap round to a huge unsigned number.
    if (uRoundsToWin == 0)
        uRoundsToWin = 1;
    bool bFits = true;
    // Lowers the wins until the rounds fit the spec. If there were room for 5 rounds, three
    // alliances asking for 3 wins (7 rounds) would come down to 2 wins (4 rounds). A single win
    // needs one round, so the loop stops there at the latest.
    while (uRoundsToWin > 1 && uAlliances * (uRoundsToWin - 1) + 1 > MatchSpec::kMaxRounds)
    {
        --uRoundsToWin;
        bFits = false;
    }
    QOR_CHECK(bFits, "Count <= size");
    return uAlliances * (uRoundsToWin - 1) + 1;
}

namespace
{

// Sets the match-wide fields for a versus match, which has no campaign, mission or unlock texts.
// It must run before WriteRounds, which reads the network flag back.
void WriteMatchHeader()
{
    using namespace MatchSpec;
    // The live session decides this flag, not the argument given to BuildMatchSpec. WriteRounds
    // combines it with the online game type to recognise a ranked match.
    SetIsNetworkGame(IsNetworkSession());
    SetMatchLogicClass(CLSID_BaseMatchLogic);
    SetMatchEnderClass(CLSID_BaseMatchEnder);
    SetUnlockCriterion("");
    SetAchievementCriterion("");
    SetCampaignName("");
    SetMissionName("");
    for (uint32_t u = 0; u < kMaxMatchFlags; ++u)
        ClearMatchFlag(u);
    SetIdleScenes();
    ClearMatchMode();
    ClearScripts();
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
}

// Writes the part of a round that comes from the theme, the random draws and the fixed versus
// classes; WriteRounds adds the scheme's values afterwards. The draws run in a fixed order: theme,
// logic seed, land seed, template. Moving one, or adding another between them, changes which
// rounds a given seed produces, and it does so for all later rounds too.
void WriteRound(uint32_t r, bool bRanked)
{
    using namespace MatchSpec;
    const uint32_t uTheme = PickTheme();
    const Script::Datum* pTheme = ResourceGroupMan::GetGroup(kResourceType_Themes, uTheme);
    QOR_CHECK(pTheme && pTheme->Find("Theme"), "Child != 0");
    MatchSpec::SetRoundKind(r, uint32_t(P().nRoundKind));
    SetRoundRoundLogicClass(r, CLSID_BaseRoundLogic);
    SetRoundRoundEnderClass(r, CLSID_BaseRoundEnder);
    SetRoundTurnLogicClass(r, CLSID_TurnLogic);
    SetRoundTurnEnderClass(r, CLSID_BaseTurnEnder);
    SetRoundBriefLogicClass(r, CLSID_BaseBriefLogic);
    SetRoundRoundEndScreenClass(r, CLSID_RoundEndScreenWithTally);
    SetRoundGrubPlacerClass(r, CLSID_BaseGrubPlacerLogic);
    SetRoundLogicSeed(r, QorGraphicRandAny());
    SetRoundLandSeed(r, QorGraphicRandAny());
    SetRoundLandTemplate(r, uint32_t(QorGraphicRandIntAny(4)));
    // "Random map" on: each round's landscape is made from its seed
    // straight away; off, the players choose or make it in the chooser.
    SetRoundChooseLandscape(r, !P().bRandomMap);
    SetRoundLandscapeName(r, "");
    SetRoundThemeHash(r, pTheme ? Script::Token::CalcHash(pTheme->GetName().GetText()) : 0u);
    SetRoundReduz(r, P().uRoundType == kRoundType_Forts);
    SetRoundIntroText(r, "");
    SetRoundNarrationBank(r, "");
    SetRoundIntroScene(r, "");
    SetRoundAwaitedScene(r, "");
    // The theme's own data supplies the physics values. A value that cannot be read is reported,
    // and the build goes on.
    float fFriction = 0.0f, fGravity = 0.0f, fRestitution = 0.0f;
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.Friction", &fFriction)), "XSUCCEEDED(hRes)");
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.GravityFactor", &fGravity)), "XSUCCEEDED(hRes)");
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.Restitution", &fRestitution)), "XSUCCEEDED(hRes)");
    SetRoundFriction(r, fFriction);
    SetRoundGravityFactor(r, fGravity);
    SetRoundRestitution(r, fRestitution);
    SetRoundLandscapeMode(r, bRanked ? 0u : 2u);
    SetRoundCameraStartPosition(r, {384.0f, 192.0f});
    SetRoundDefaultCamera(r, true);
    SetRoundWindEnabled(r, true);
    SetRoundSolidOutsideMap(r, true);
}

// Needs an up-to-date NumAlliances, since the number of rounds is worked out from it. Every round
// gets the same scheme values; only what WriteRound draws differs from round to round.
void WriteRounds(bool bNetworkGame)
{
    using namespace MatchSpec;
    const Scheme& scheme = P().scheme;
    if (IsNetworkSession())
        QOR_CHECK(scheme.IsValid(), "g_Scheme.IsValid()");
    // A copy, because CountRounds may lower it. The spec gets the lowered number, while the stored
    // scheme keeps the one the players chose.
    uint32_t uRoundsToWin = scheme.GetRoundsToWin();
    const uint32_t uRounds = CountRounds(uRoundsToWin);
    SetNumTeams(g_MatchTeamData.NumTeams);
    SetNumRounds(uRounds);
    InitRoundEquipment();
    SetRoundsToWin(uRoundsToWin);
    // A network build goes without replays even when the scheme asks for them.
    SetReplays(scheme.GetReplays() && !bNetworkGame);
    SetStockpiling(scheme.GetStockpiling());
    const bool bRanked = GetIsNetworkGame() && FeOnlineCache::GetGameType() == kNetGame_Ranked;
    const Script::Datum* pSchemeDatum = scheme.GetDatum();
    const uint8_t uRetreat = scheme.GetRetreatTime();
    for (uint32_t r = 0; r < uRounds; ++r)
    {
        WriteRound(r, bRanked);
        SetRoundGameType(r, scheme.GetGameType());
        SetRoundTurnTime(r, scheme.GetTurnTime());
        SetRoundRoundTime(r, scheme.GetRoundTime());
        SetRoundHotSeatTime(r, scheme.GetHotSeatTime());
        SetRoundShowRoundTime(r, scheme.GetShowRoundTime());
        const eSuddenDeathType eSudden = scheme.GetSuddenDeathType();
        // The comparison relies on None being the highest of the known types. Both turns on water
        // and health together, None leaves both off, and the other two turn on one each.
        QOR_CHECK(eSudden <= kSuddenDeath_None, "unhandled sudden death type");
        SetRoundSuddenDeathWater(r, eSudden == kSuddenDeath_Both || eSudden == kSuddenDeath_Water);
        SetRoundSuddenDeathHealth(r, eSudden == kSuddenDeath_Both || eSudden == kSuddenDeath_Health);
        SetRoundWaterRiseRate(r, scheme.GetWaterRiseRate());
        SetRoundIndestructibleTerrain(r, scheme.GetIndestructibleTerrain());
        SetRoundDudMines(r, scheme.GetDudMines());
        SetRoundRestrictedGirders(r, scheme.GetRestrictedGirders());
        SetRoundFallDamage(r, scheme.GetFallDamageScale());
        SetRoundCratesPerTurn(r, scheme.GetCratesPerTurn());
        SetRoundHealthInCrate(r, scheme.GetHealthInCrate());
        SetRoundWeaponCrateChance(r, scheme.GetWeaponCrateChance());
        SetRoundHealthCrateChance(r, scheme.GetHealthCrateChance());
        SetRoundUtilityCrateChance(r, scheme.GetUtilityCrateChance());
        SetRoundCoinChance(r, scheme.GetCoinChance());
        SetRoundMineFuse(r, scheme.GetMineFuse());
        // 255 stands for unlimited, here and for the jetpack fuel. The round then gets the flag
        // and a count of 1 instead of 255; a value of 5 is stored as 5 with the flag off.
        const uint8_t uSwings = scheme.GetNumRopeSwings();
        SetRoundInfiniteRope(r, uSwings == 255);
        SetRoundNumRopeSwings(r, uSwings == 255 ? 1 : uSwings);
        const uint8_t uFuel = scheme.GetJetpackFuel();
        SetRoundInfiniteJetpackFuel(r, uFuel == 255);
        SetRoundJetpackFuel(r, uFuel == 255 ? 1 : uFuel);
        SetRoundMines(r, scheme.GetMines());
        SetRoundBarrels(r, scheme.GetBarrels());
        SetRoundSentryGuns(r, scheme.GetSentryGuns());
        SetRoundMagnets(r, scheme.GetMagnets());
        SetRoundPhysicsObjects(r, scheme.GetPhysicsObjects());
        SetRoundDynamicWater(r, scheme.GetDynamicWater());

        // The "nothing" entry is written by itself, not enabled and with no retreat time, because
        // the loop over the real items starts at 1.
        SetRoundRetreatTime(r, kEquip_Nothing, 0);
        for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
            SetRoundTeamEquip(r, t, kEquip_Nothing, 255, 0, false);
        for (int32_t e = 1; e < kEquip_Max; ++e)
        {
            // An item the scheme does not mention keeps these values: no ammo, no delay and the
            // scheme's general retreat time.
            uint8_t uAmmo = 0, uDelay = 0, uItemRetreat = uRetreat;
            const char* pszItem = EquipEnum::GetEquipName(e);
            if (const Script::Datum* pItem = pSchemeDatum ? pSchemeDatum->Find(pszItem) : nullptr)
            {
                QOR_CHECK(XSUCCEEDED(Script::ToNumber(pItem, "ammo", &uAmmo)), "((HRESULT)(Result) >= 0)");
                QOR_CHECK(XSUCCEEDED(Script::ToNumber(pItem, "delay", &uDelay)), "((HRESULT)(Result) >= 0)");
                // The retreat entry is optional, so it is looked for first and its absence is not
                // reported, unlike that of ammo and delay. With a general retreat of 3, an item
                // giving ammo 2 and delay 1 but no retreat is written as 2, 1 and 3.
                if (pItem->Find("retreat"))
                    Script::ToNumber(pItem, "retreat", &uItemRetreat);
            }
            const bool bEnabled = EquipEnum::IsEquipEnabled(pszItem);
            // A disabled item is still written for every team, with zero ammo and delay, whatever
            // the scheme grants.
            if (!bEnabled)
                uAmmo = uDelay = 0;
            SetRoundRetreatTime(r, uint32_t(e), uItemRetreat);
            for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
                SetRoundTeamEquip(r, t, e, uAmmo, uDelay, bEnabled);
        }
    }
}

// Groups the teams by colour and numbers the alliances by the first slot in which each colour
// turns up. Slot colours 2, 0, 2 give alliance 0 the teams 0 and 2, and alliance 1 the team 1.
// GetAllianceColour counts the same way, and the two must stay in step.
void WriteAlliances()
{
    using namespace MatchSpec;
    SetNumAlliances(g_MatchTeamData.NumAlliances);
    bool abSeen[kTeamColourCount] = {};
    uint32_t uAlliance = 0;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        const uint8_t uColour = g_MatchTeamData.Teams[s].GetColourIndex();
        // Teams without a valid colour join no alliance. The last test keeps the writing within
        // the count set above, should the colours have changed since UpdateAlliances.
        if (uColour >= kTeamColourCount || abSeen[uColour] || uAlliance >= g_MatchTeamData.NumAlliances)
            continue;
        abSeen[uColour] = true;
        char szName[32];
        // The name follows the colour and not the alliance's number: colour 2 is called
        // "Gui.Alliance3" even when it is alliance 0.
        std::snprintf(szName, sizeof(szName), "Gui.Alliance%d", int(uColour) + 1);
        SetAllianceName(uAlliance, szName);
        uint32_t uCount = 0;
        // The count can start at s because no earlier slot has this colour; otherwise it would
        // already be marked as seen.
        for (uint32_t t = s; t < g_MatchTeamData.NumTeams; ++t)
            uCount += g_MatchTeamData.Teams[t].GetColourIndex() == uColour ? 1u : 0u;
        SetAllianceNumTeams(uAlliance, uCount);
        uCount = 0;
        for (uint32_t t = s; t < g_MatchTeamData.NumTeams; ++t)
            if (g_MatchTeamData.Teams[t].GetColourIndex() == uColour)
                SetAllianceTeam(uAlliance, uCount++, t);
        ++uAlliance;
    }
}

// Writes each team's looks and grubs, then the state of every grub for each round, so the rounds
// must already be in the spec. BuildMatchSpec passes false to clear the positions and choose a
// placement; RebuildTeams passes true and leaves stored positions as they are.
void WriteTeams(bool bKeepPositions)
{
    using namespace MatchSpec;
    WriteAlliances();
    const Scheme& scheme = P().scheme;
    const bool bArtillery = scheme.GetArtilleryMode();
    const bool bSelect = scheme.GetSelectGrub();
    const bool bTeleport = scheme.GetTeleportIn();
    const uint32_t uHealth = scheme.GetGrubHealth();
    // In a classic round every grub is written as a Soldier without badges. Only the spec is
    // affected; the slot's own grubs keep their classes and badges.
    const bool bClassic = P().uRoundType == kRoundType_Classic;
    for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
    {
        const UserTeamData& team = g_MatchTeamData.Teams[t];
        const UserTeamAppearance& looks = team.GetAppearance();
        SetTeamCpuCharacter(t, team.IsAI() ? static_cast<const char*>(team.GetAICharacter()) : "");
        SetTeamSelectGrub(t, bSelect);
        SetTeamColourIndex(t, team.GetColourIndex());
        SetTeamName(t, team.GetName());
        SetTeamFort(t, looks.m_FortGID);
        SetTeamSpeechBank(t, looks.m_SpeechBankGID);
        SetTeamHealthBar(t, looks.m_HealthBarGID);
        SetTeamGravestone(t, looks.m_GravestoneGID);
        // The spec wants the animation's name, while the team holds only its id. An id that cannot
        // be resolved falls back to a fixed dance, so the team still has one.
        XString dance;
        if (XFAILED(ResourceGroupMan::GetVictoryDanceAnimName(looks.m_VictoryDanceAnimGID, &dance)))
            dance = "Victory1";
        SetTeamVictoryDance(t, dance);
        SetTeamHeadAttachment(t, looks.m_HeadAttachmentGID);
        SetTeamEyesAttachment(t, looks.m_EyesAttachmentGID);
        SetTeamMouthAttachment(t, looks.m_MouthAttachmentGID);
        SetTeamTrinket(t, looks.m_TrinketAttachmentGID);
        SetTeamNumGrubs(t, team.GetNumGrubs());
        for (uint32_t g = 0; g < team.GetNumGrubs(); ++g)
        {
            const UserMatchGrub& grub = *team.GetGrub(g);
            SetTeamGrubName(t, g, grub.GetName());
            SetTeamGrubClass(t, g, bClassic ? "Soldier" : static_cast<const char*>(grub.GetClass()));
            SetTeamGrubNumBadges(t, g, bClassic ? 0u : grub.GetNumBadges());
            for (uint32_t b = 0; !bClassic && b < grub.GetNumBadges(); ++b)
                SetTeamGrubBadge(t, g, b, grub.GetBadge(b).m_Name);
        }
        for (uint32_t r = 0; r < GetNumRounds(); ++r)
        {
            SetRoundTeamNumGrubs(r, t, team.GetNumGrubs());
            for (uint32_t g = 0; g < team.GetNumGrubs(); ++g)
            {
                // Artillery mode takes away only the grubs' movement; they stay playable.
                SetRoundGrubCanMove(r, t, g, !bArtillery);
                SetRoundGrubPlayable(r, t, g, true);
                ClearRoundGrubVital(r, t, g);
                ClearRoundGrubBonus(r, t, g);
                ClearRoundGrubDormant(r, t, g);
                if (bKeepPositions)
                    SetRoundGrubPlacement(r, t, g, 0);
                else
                {
                    ClearRoundGrubPosition(r, t, g);
                    SetRoundGrubPlacement(r, t, g, bTeleport ? 2u : 1u);
                }
                SetRoundGrubHealth(r, t, g, uHealth);
                SetRoundGrubLeavesGravestone(r, t, g, true);
            }
        }
    }
}
} // namespace

// Only the counts go back to zero. Old teams stay in the array, but the slot functions refuse
// indices at or beyond the count, and adding a team overwrites its slot completely.
void ClearTeams()
{
    g_MatchTeamData.NumTeams = 0;
    g_MatchTeamData.NumAlliances = 0;
}

// Copies the team into the next free slot as a human team, even if the source was a computer team.
// A colour the team brings is kept, also when another team has it, which makes the two allies;
// only a team without one is given a colour.
bool AddTeam(const UserTeamData& team)
{
    if (!QOR_CHECK(g_MatchTeamData.NumTeams < kMaxTeamsPerRound, "g_MatchTeamData.NumTeams < kMaxTeamsPerRound"))
        return false;
    const uint32_t uSlot = g_MatchTeamData.NumTeams;
    UserTeamData& slot = g_MatchTeamData.Teams[uSlot];
    slot = team;
    slot.SetIsAI(false);
    if (slot.GetColourIndex() == kNoColour)
        slot.SetColourIndex(FirstFreeColour(uSlot));
    // Raised last, so that FirstFreeColour looks only at the teams already in and not at the slot
    // being filled.
    ++g_MatchTeamData.NumTeams;
    return true;
}

void AddGamerTeam(const XPlatform::Gamer& gamer, const UserTeamData& team)
{
    if (AddTeam(team))
        g_MatchTeamData.Teams[g_MatchTeamData.NumTeams - 1].SetGamer(gamer);
}

// A guest plays on another gamer's machine account, so his slot has no gamer of its own.
void AddGuestTeam(const UserTeamData& team, uint32_t uGuestPeep, const XPlatform::Gamer& host)
{
    if (!AddTeam(team))
        return;
    UserTeamData& slot = g_MatchTeamData.Teams[g_MatchTeamData.NumTeams - 1];
    // The invalid gamer is what makes IsSlotGuest recognise the slot. The host stored below lets
    // RemoveSlot take the guest out together with him.
    slot.SetGamer(XPlatform::Gamer());
    slot.SetGuestPeep(uGuestPeep);
    slot.SetGuestHost(host);
}

// Unlike AddTeam, this replaces any colour the team brings with a free one. The two token words
// are kept with the slot so that it still names the cached stable it came from.
void AddAITeam(const UserTeamData& team, const char* pszCharacter, uint32_t uTokenFirst, uint32_t uTokenSecond)
{
    if (!QOR_CHECK(g_MatchTeamData.NumTeams < kMaxTeamsPerRound, "g_MatchTeamData.NumTeams < kMaxTeamsPerRound"))
        return;
    const uint32_t uSlot = g_MatchTeamData.NumTeams;
    UserTeamData& slot = g_MatchTeamData.Teams[uSlot];
    slot = team;
    slot.SetColourIndex(kNoColour);
    slot.SetColourIndex(FirstFreeColour(uSlot));
    slot.SetIsAI(true);
    slot.SetStableToken(uTokenFirst, uTokenSecond);
    slot.SetAICharacter(pszCharacter);
    ++g_MatchTeamData.NumTeams;
}

bool IsSlotInUse(uint32_t uSlot)
{
    return uSlot < g_MatchTeamData.NumTeams;
}

void SetTeamData(uint32_t uSlot, const UserTeamData& team)
{
    if (QOR_CHECK(IsSlotInUse(uSlot), "IsSlotInUse(Slot)"))
        g_MatchTeamData.Teams[uSlot] = team;
}

// Closes the gap by moving later teams down one slot, so slot numbers and team pointers held from
// before may then mean another team. Removing a gamer first removes his guests in higher slots.
// With slots host, his guest, another gamer and a second guest of the host, removing slot 0 takes
// out slots 3 and 1, and the other gamer ends up in slot 0.
void RemoveSlot(uint32_t uSlot)
{
    if (!QOR_CHECK(IsSlotInUse(uSlot), "IsSlotInUse(SlotToRemove)"))
        return;
    if (!IsSlotAI(uSlot) && !IsSlotGuest(uSlot))
    {
        // A gamer code of 0 identifies nobody, so such a slot takes no guests with it.
        const uint64_t uHost = g_MatchTeamData.Teams[uSlot].GetGamer().GetCode();
        // Running downwards keeps the slots still to be visited, and uSlot itself, in place while
        // guests go. The inner call is for a guest and so skips this branch, which keeps the
        // recursion one level deep.
        for (uint32_t s = g_MatchTeamData.NumTeams; s-- > uSlot + 1;)
            if (IsSlotGuest(s) && uHost != 0 && g_MatchTeamData.Teams[s].GetGuestHost().GetCode() == uHost)
                RemoveSlot(s);
    }
    for (uint32_t s = uSlot + 1; s < g_MatchTeamData.NumTeams; ++s)
        g_MatchTeamData.Teams[s - 1] = g_MatchTeamData.Teams[s];
    g_MatchTeamData.Teams[--g_MatchTeamData.NumTeams] = UserTeamData();
}

// The pointer leads straight into the slot array, so it shows later changes to that slot and
// should not be kept across a removal.
const UserTeamData* GetTeamData(uint32_t uSlot)
{
    if (!QOR_CHECK(IsSlotInUse(uSlot), "IsSlotInUse(Slot)"))
        return nullptr;
    return &g_MatchTeamData.Teams[uSlot];
}

XPlatform::Gamer GetSlotGamer(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return pTeam ? pTeam->GetGamer() : XPlatform::Gamer();
}

XPlatform::Rival GetSlotRival(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return pTeam ? pTeam->GetRival() : XPlatform::Rival();
}

bool IsSlotAI(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return pTeam && pTeam->IsAI();
}

// A guest is known by elimination: neither a computer team nor one with a valid gamer. An unused
// slot answers false without a report, unlike IsSlotAI, so this can be asked of any slot number.
bool IsSlotGuest(uint32_t uSlot)
{
    if (!IsSlotInUse(uSlot))
        return false;
    const UserTeamData& team = g_MatchTeamData.Teams[uSlot];
    return !team.IsAI() && !team.GetGamer().IsValid();
}

XPlatform::Gamer GetGuestHost(uint32_t uSlot)
{
    if (!QOR_CHECK(IsSlotGuest(uSlot), "IsSlotGuest(Slot)"))
        return XPlatform::Gamer();
    return g_MatchTeamData.Teams[uSlot].GetGuestHost();
}

uint32_t GetSlotGuestPeep(uint32_t uSlot)
{
    if (!QOR_CHECK(IsSlotGuest(uSlot), "IsSlotGuest(Slot)"))
        return kInvalidPeep;
    return g_MatchTeamData.Teams[uSlot].GetGuestPeep();
}

XString GetSlotName(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return pTeam ? pTeam->GetName() : XString();
}

uint32_t GetSlotNumGrubs(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return pTeam ? pTeam->GetNumGrubs() : 0u;
}

// Counts above the versus limit are cut down to it, without a report.
void SetSlotNumGrubs(uint32_t uSlot, uint32_t uCount)
{
    if (QOR_CHECK(IsSlotInUse(uSlot), "Slot < g_MatchTeamData.NumTeams"))
        g_MatchTeamData.Teams[uSlot].SetNumGrubs(uCount < kMaxVersusGameGrubs ? uCount : kMaxVersusGameGrubs);
}

const UserMatchGrub* GetSlotGrub(uint32_t uSlot, uint32_t uGrub)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    if (!pTeam || !QOR_CHECK(uGrub < pTeam->GetNumGrubs(), "ActiveGrub < pTeam->GetNumGrubs()"))
        return nullptr;
    return pTeam->GetGrub(uGrub);
}

namespace
{
// An index beyond the team colours, kNoColour among them, is reported and becomes
// kTeamColourCount, so the colour tables are asked for at most one entry past the real colours.
TeamColour ColourOf(uint32_t uColour)
{
    if (!QOR_CHECK(uColour < kTeamColourCount, "uTeamColourIndex < kTeamColourCount"))
        uColour = kTeamColourCount;
    return {TeamColours::GetColour(uColour), TeamColours::GetColourLight(uColour), TeamColours::GetColourDark(uColour)};
}
} // namespace

TeamColour GetSlotColour(uint32_t uSlot)
{
    const UserTeamData* pTeam = GetTeamData(uSlot);
    return ColourOf(pTeam ? pTeam->GetColourIndex() : kNoColour);
}

// Finds the colour by counting distinct colours over the slots, without using NumAlliances, so it
// is right even before UpdateAlliances. Slot colours 2, 0, 2 give colour 2 for alliance 0 and
// colour 0 for alliance 1; a higher number gets the "no colour" answer.
TeamColour GetAllianceColour(uint32_t uAlliance)
{
    QOR_CHECK(uAlliance < kMaxTeamsPerRound, "Alliance < kMaxTeamsPerRound");
    bool abSeen[kTeamColourCount] = {};
    uint32_t uFound = 0;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        const uint8_t uColour = g_MatchTeamData.Teams[s].GetColourIndex();
        if (uColour >= kTeamColourCount || abSeen[uColour])
            continue;
        abSeen[uColour] = true;
        if (uFound++ == uAlliance)
            return ColourOf(uColour);
    }
    return ColourOf(kNoColour);
}

// Adding or removing teams or changing their colours does not refresh the stored count, so this
// must run before the count is used for rounds or alliances.
void UpdateAlliances()
{
    g_MatchTeamData.NumAlliances = uint8_t(CountColours());
}

// Teams sharing a colour count once: colours 2, 0, 2 make two. A team without a valid colour is
// reported and left out.
uint32_t CountColours()
{
    bool abSeen[kTeamColourCount] = {};
    uint32_t uCount = 0;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        const uint8_t uColour = g_MatchTeamData.Teams[s].GetColourIndex();
        if (!QOR_CHECK(uColour < kTeamColourCount, "uTeamColourIndex < kTeamColourCount") || abSeen[uColour])
            continue;
        abSeen[uColour] = true;
        ++uCount;
    }
    return uCount;
}

// Gives the lowest colour no team has yet. Once all are in use, the slot number wraps round them:
// in a forts round with colours 0 and 1 taken, slot 2 gets 0 and slot 3 gets 1.
uint8_t FirstFreeColour(uint32_t uSlot)
{
    const uint32_t uColours = NumColours();
    for (uint32_t c = 0; c < uColours; ++c)
    {
        bool bUsed = false;
        for (uint32_t s = 0; s < g_MatchTeamData.NumTeams && !bUsed; ++s)
            bUsed = g_MatchTeamData.Teams[s].GetColourIndex() == c;
        if (!bUsed)
            return uint8_t(c);
    }
    return uint8_t(uSlot % uColours);
}

void SetScheme(const Scheme& scheme) { P().scheme = scheme; }
const Scheme& GetScheme() { return P().scheme; }
void ClearScheme() { P().scheme.Clear(); }
uint32_t GetRoundType() { return P().uRoundType; }
// Best set before teams are added, because FirstFreeColour takes the number of colours from it.
// Colours already given out are not changed.
void SetRoundType(uint32_t uType) { P().uRoundType = uType; }
int32_t GetRoundKind() { return P().nRoundKind; }
void SetRoundKind(int32_t nKind) { P().nRoundKind = nKind; }
bool GetRandomMap() { return P().bRandomMap; }
void SetRandomMap(bool bRandom) { P().bRandomMap = bRandom; }
uint8_t GetSessionSlots() { return P().uSessionSlots; }
void SetSessionSlots(uint8_t uSlots) { P().uSessionSlots = uSlots; }
void SetDrawSeedSource(uint32_t (*pfnSeed)()) { P().pfnSeed = pfnSeed; }

// Without a known shared list every theme is allowed, as in a local match. A known list decides
// strictly, so an empty one allows none and PickTheme falls back to the first group.
bool IsThemeShared(uint32_t uThemeHash)
{
    const std::vector<uint32_t>& shared = P().sharedThemes;
    if (!P().bSharedThemesKnown)
    {
        QOR_CHECK(!MatchSpec::GetIsNetworkGame(), "Should never get here if we're in a network game");
        return true;
    }
    for (uint32_t u : shared)
        if (u == uThemeHash)
            return true;
    return false;
}

// Writes a whole new spec from the stored choices, which is possible only while no other spec is
// alive. The steps depend on each other: the alliances set the number of rounds, the header holds
// the network flag the rounds read, and the teams fill in grubs for rounds that must already
// exist.
void BuildMatchSpec(bool bNetworkGame)
{
    ComputeSharedThemes(bNetworkGame);
    // Seeded once, before the first draw; themes, seeds and templates of all rounds then follow
    // from this one value.
    QorSeedGraphicRand(P().pfnSeed ? P().pfnSeed() : DefaultSeed());
    if (!QOR_CHECK(MatchSpec::GetState() == MatchSpec::kState_Dead, "g_State == kState_Dead"))
        return;
    MatchSpec::Begin();
    MatchSpec::OpenMatch();
    UpdateAlliances();
    WriteMatchHeader();
    WriteRounds(bNetworkGame);
    WriteTeams(false);
    MatchSpec::LockMatch();
}

// Brings changed teams into a spec whose rounds are already written. Themes, seeds and the number
// of rounds stay, and so do the grubs' positions, but health and the other grub states are written
// afresh for every round.
void RebuildTeams()
{
    UpdateAlliances();
    WriteTeams(true);
}

// Adds the team of a gamer known only by his code, taking his cached stable when there is one and
// reading his save data otherwise.
bool AddInvitedTeam(uint64_t uGamerCode)
{
    const XPlatform::Gamer gamer = SaveGameHelper::FindGamer(uGamerCode);
    if (!QOR_CHECK(gamer.IsValid(), "Gamer.IsValid()"))
        return false;
    UserStableData stable;
    // Peek is used because a gamer without a cache entry is an ordinary case here, which
    // FindByToken would report.
    if (const UserStableData* pCached = UserDataCache::PeekByToken(UserDataToken::FromGamer(gamer)))
        stable = *pCached;
    else
        SaveGameHelper::ReadStable(uGamerCode, stable);
    UserTeamData team;
    // The current loadout counts only if it points at a stored one. A stable with no loadouts, for
    // example, plays with its first grubs.
    if (stable.GetCurrentLoadout() < stable.GetNumLoadouts())
        stable.SetTeamFromLoadoutSlot(team, stable.GetCurrentLoadout());
    else
        stable.SetTeamFromFirstGrubs(team);
    AddGamerTeam(gamer, team);
    return true;
}

// Sets up a deathmatch of the main gamer against computer teams without any menu, and returns true
// only when the spec ends up locked. A failure to read his stable leaves the slots untouched;
// later failures come after the slots and the round type have been replaced.
bool BuildQuickVersus(uint32_t uComputerTeams)
{
    // The main gamer: the first the portal lists.
    XPlatform::Gamer gamer;
    for (const XPlatform::Gamer& g : Platform::GetPortal().GetGamers())
        if (g.IsValid())
        {
            gamer = g;
            break;
        }
    UserStableData stable;
    if (!QOR_CHECK(gamer.IsValid() && SaveGameHelper::ReadStable(gamer.GetCode(), stable), "MainGamer.IsValid()"))
        return false;
    ClearTeams();
    // Set before the first team joins, so that its colour is chosen from the full range and not
    // from a forts round's two.
    SetRoundType(kRoundType_DeathMatch);
    SetRoundKind(0);
    UserTeamData team;
    stable.SetTeamFromStable(team);
    AddGamerTeam(gamer, team);

    UserDataCache::LoadAIStables();
    const uint32_t uStables = UserDataCache::CountAIStables();
    // Takes usable stables in file order until the gamer's team and the wanted number are in; for
    // 3 computer teams it stops at 4 slots. Stables that are missing or not available in normal
    // play are passed over.
    for (uint32_t i = 0; i < uStables && g_MatchTeamData.NumTeams < uComputerTeams + 1; ++i)
    {
        const UserDataToken token = UserDataToken::FromAIIndex(i);
        const UserStableData* pStable = UserDataCache::FindByToken(token);
        if (!pStable || !pStable->IsAvailableInNormal())
            continue;
        UserTeamData cpu;
        pStable->SetTeamFromStable(cpu);
        AddAITeam(cpu, "Veteran", token.m_First, token.m_Second);
    }
    // Too few stables are only reported. The match goes ahead with fewer opponents as long as
    // there is at least one.
    QOR_CHECK(g_MatchTeamData.NumTeams == uComputerTeams + 1, "enough computer stables for the match");

    Scheme scheme;
    // The loop ends at the first built-in scheme that is valid, so the order of the list decides
    // which one is played.
    for (uint32_t u = 0; u < SchemeMan::GetNumSchemes(kRoundType_DeathMatch) && !scheme.IsValid(); ++u)
        if (SchemeMan::IsBuiltInScheme(kRoundType_DeathMatch, u))
            scheme = SchemeMan::GetScheme(kRoundType_DeathMatch, u);
    if (!QOR_CHECK(scheme.IsValid(), "a built-in deathmatch scheme") || g_MatchTeamData.NumTeams < 2)
        return false;
    SetScheme(scheme);
    if (MatchSpec::GetState() != MatchSpec::kState_Dead)
        return false;
    // No one is there to look at the landscape generator's screen: the
    // rounds' landscapes are made straight from their seeds.
    SetRandomMap(true);
    BuildMatchSpec(false);
    for (uint32_t t = 0; t < g_MatchTeamData.NumTeams; ++t)
        PlayerDataLog(XUnitContext::kInfo, "QuickVersus team %u %s", t,
                      static_cast<const char*>(g_MatchTeamData.Teams[t].GetName()));
    // BuildMatchSpec returns nothing, so the state shows whether it got as far as the lock.
    return MatchSpec::GetState() == MatchSpec::kState_Match_Lock;
}

namespace
{
// Match team 0's name and looks from slot 0.
bool WriteSinglePlayerLooks()
{
    using namespace MatchSpec;
    // Needs a filled slot 0 and a spec that already has a team, as this only overwrites that
    // team's looks. On false both callers stop before they touch any grub.
    const UserTeamData* pTeam = GetTeamData(0);
    if (!pTeam || !QOR_CHECK(GetNumTeams() > 0, "MatchSpec::GetNumTeams() > 0"))
        return false;
    const UserTeamAppearance& looks = pTeam->GetAppearance();
    SetTeamName(0, pTeam->GetName());
    SetTeamFort(0, looks.m_FortGID);
    SetTeamSpeechBank(0, looks.m_SpeechBankGID);
    SetTeamHealthBar(0, looks.m_HealthBarGID);
    SetTeamGravestone(0, looks.m_GravestoneGID);
    XString dance;
    if (XFAILED(ResourceGroupMan::GetVictoryDanceAnimName(looks.m_VictoryDanceAnimGID, &dance)))
        dance = "Victory1";
    SetTeamVictoryDance(0, dance);
    SetTeamHeadAttachment(0, looks.m_HeadAttachmentGID);
    SetTeamEyesAttachment(0, looks.m_EyesAttachmentGID);
    SetTeamMouthAttachment(0, looks.m_MouthAttachmentGID);
    SetTeamTrinket(0, looks.m_TrinketAttachmentGID);
    return true;
}
} // namespace

// Puts the player's own grubs into an existing mission team without changing its size. If the
// mission has 4 grubs and the player's team 3, the fourth keeps what the mission gave it.
void WriteSinglePlayerTeam()
{
    using namespace MatchSpec;
    if (!WriteSinglePlayerLooks())
        return;
    const UserTeamData& team = g_MatchTeamData.Teams[0];
    for (uint32_t g = 0; g < GetTeamNumGrubs(0) && g < team.GetNumGrubs(); ++g)
    {
        const UserMatchGrub& grub = *team.GetGrub(g);
        SetTeamGrubName(0, g, grub.GetName());
        SetTeamGrubClass(0, g, grub.GetClass());
        SetTeamGrubNumBadges(0, g, grub.GetNumBadges());
        for (uint32_t b = 0; b < grub.GetNumBadges(); ++b)
            SetTeamGrubBadge(0, g, b, grub.GetBadge(b).m_Name);
    }
}

// Keeps the mission's classes and badges and gives its grubs only names, taken from the player's
// stable by matching class.
void WriteSinglePlayerGrubNames(uint32_t uPeep)
{
    using namespace MatchSpec;
    if (!WriteSinglePlayerLooks())
        return;
    const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken(uPeep, UserDataToken::kNone));
    bool abTaken[kMaxGrubsPerStable] = {};
    // Hands out the first stable grub of the class not used yet and marks it, so no name is given
    // twice from one stable grub. Without a stable it finds nothing, and every grub asking gets a
    // random name.
    const auto take = [&](const char* pszClass) -> const UserStableGrub* {
        for (uint32_t u = 0; pStable && u < kMaxGrubsPerStable; ++u)
            if (!abTaken[u] && pStable->GetGrub(u)->GetClass() == pszClass)
            {
                abTaken[u] = true;
                return pStable->GetGrub(u);
            }
        return nullptr;
    };
    // A negative index means no round is current, so the first round's data is asked for the vital
    // grubs.
    const uint32_t uRound = GetCurrentRoundIndex() < 0 ? 0u : uint32_t(GetCurrentRoundIndex());
    for (uint32_t g = 0; g < GetTeamNumGrubs(0); ++g)
    {
        // A mission's vital grub keeps its own name.
        if (GetNumRounds() > 0 && IsRoundGrubVital(uRound, 0, g))
            continue;
        const XString grubClass = GetTeamGrubClass(0, g);
        const UserStableGrub* pGrub = take(grubClass);
        // The class itself comes first, then any Soldier left, then a random name. For three
        // mission Scouts and a stable with one Scout and one Soldier, the first takes the Scout's
        // name, the second the Soldier's and the third a random one.
        if (!pGrub)
            pGrub = take("Soldier");
        SetTeamGrubName(0, g, pGrub ? static_cast<const char*>(pGrub->GetName())
                                    : static_cast<const char*>(GrubNameGenerator::GetRandomName()));
    }
}
} // namespace UserMatchParameters
