// The scripted match's level ("common:/Levels/ScriptedMatch.txt"): the
// match the game program plays headless from an input script. Two human
// teams of two soldiers, one alliance each, every grub at a fixed start
// point on the landscape generated from a fixed seed; 30 s turns, 3 s
// retreats, no crates, no wind, no sudden death, and the items that need
// no payload. The HUD's match ("common:/Levels/HudMatch.txt") is the same
// match with a weapon whose shot is charged (the bazooka) beside them. The
// computer's match ("common:/Levels/ComputerMatch.txt") puts the second
// team in the hands of a "Veteran" computer player and gives both teams
// the projectiles and strikes as well, without limit. The arsenal's match
// ("common:/Levels/PayloadMatch.txt") is the scripted match with weapon and
// health crates dropping, a few mines and barrels on the landscape and the
// rest of the arsenal (thrown, fused, fired, placed and dropped weapons,
// strikes, animals, fire, poison, the objects set down and the girder) in place of the
// bazooka; its grubs start with 400 health, so that they live through them.
// The debriefed match ("common:/Levels/DebriefedMatch.txt") is the scripted
// match whose round ends with the tally screen; the others name no round-end screen, so that
// a scripted run leaves the round at once.
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"

namespace
{
const char* const kPath = "commondata/Levels/ScriptedMatch.txt";
const char* const kHudPath = "commondata/Levels/HudMatch.txt";
const char* const kComputerPath = "commondata/Levels/ComputerMatch.txt";
const char* const kPayloadPath = "commondata/Levels/PayloadMatch.txt";
const char* const kDebriefedPath = "commondata/Levels/DebriefedMatch.txt";

struct GrubStart
{
    const char* pszName;
    float x, y;
};
// The landscape from the level's seed and template is 768 units wide with
// two islands (x from about 48 to 368 and from 416 to 720); each grub starts
// a little above the ground at its x, so it settles at once.
const GrubStart c_Grubs[2][2] = {{{"Ada", 150.0f, 220.0f}, {"Bo", 300.0f, 212.0f}},
                                 {{"Cy", 500.0f, 231.0f}, {"Di", 650.0f, 233.0f}}};
// The debriefed match's grubs stand close together on the first island, the
// second team's first between the first team's and the gap, so that its
// shots reach them: its round has tallies to show.
const GrubStart c_DebriefedGrubs[2][2] = {{{"Ada", 250.0f, 214.0f}, {"Bo", 275.0f, 213.0f}},
                                          {{"Cy", 300.0f, 212.0f}, {"Di", 650.0f, 233.0f}}};
const char* const c_Teams[2] = {"Reds", "Blues"};
// The items of the ten hot keys, in key order (see GrubControlHooks).
const int32_t c_Items[] = {kEquip_Shotgun, kEquip_MachinePistol, kEquip_Prod,      kEquip_BaseballBat, kEquip_Teleport,
                           kEquip_JetPack, kEquip_PassTurn,      kEquip_Surrender, kEquip_Bazooka};
// What the computer's match adds: the projectiles and the strikes.
const int32_t c_ComputerItems[] = {kEquip_Bazooka,      kEquip_HomingMissile, kEquip_Grenade,    kEquip_ClusterBomb,
                                   kEquip_ScatterBomb,  kEquip_MegaGrenade,   kEquip_PetrolBomb, kEquip_AirStrike,
                                   kEquip_NapalmStrike, kEquip_WaterStrike};
// The arsenal's match: no bazooka, so the first row's key takes the grenade
// and, pressed again, the cluster bomb, the petrol bomb and the water bomb; the second
// row's key takes the mine and then the dynamite (the row's other items are
// not held); the third row's the shotgun, the flame thrower, the poison gun
// and the sentry gun; the fourth's the air strike and then the bunker
// buster; the fifth's the six animals and then the monolith, in the panel's
// order (yak, mole, skunk, tortoise, rocket yak, bison); the eighth row's
// takes the electromagnet, the seventh's the girder and the ninth's the
// plug hole.
const int32_t c_PayloadItems[] = {kEquip_Shotgun,      kEquip_Grenade,     kEquip_ClusterBomb, kEquip_Dynamite,
                                  kEquip_Mine,         kEquip_AirStrike,   kEquip_PassTurn,    kEquip_Surrender,
                                  kEquip_SentryGun,    kEquip_Electromagnet, kEquip_PetrolBomb, kEquip_FlameThrower,
                                  kEquip_PoisonGun,    kEquip_BunkerBuster, kEquip_Monolith,   kEquip_PlugHole,
                                  kEquip_Yak,          kEquip_Mole,        kEquip_Skunk,       kEquip_Tortoise,
                                  kEquip_RocketYak,    kEquip_RagingBison,  kEquip_WaterBomb,    kEquip_Girder};

enum class Kind
{
    kScripted,
    kCharged,
    kComputer,
    kPayloads,
    kDebriefed,
};
} // namespace

namespace DataGen
{
namespace
{
bool WriteMatchLevel(Context& context, const char* pszPath, Kind eKind)
{
    using namespace MatchSpec;
    // The match spec keeps whatever a level before this one set and this
    // one does not: start from the empty record, so every run writes the
    // same bytes.
    ResetForTests();
    Begin();
    OpenMatch();
    SetRoundsToWin(1);
    SetMatchLogicClass(CLSID_BaseMatchLogic);
    SetMatchEnderClass(CLSID_BaseMatchEnder);
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
    SetNumTeams(2);
    SetNumAlliances(2);
    for (uint32_t t = 0; t < 2; ++t)
    {
        SetTeamName(t, c_Teams[t]);
        SetTeamColourIndex(t, t);
        SetTeamSpeechBank(t, t ? "Classic" : "WiseGuy");
        SetTeamVictoryDance(t, "Victory1");
        SetTeamNumGrubs(t, 2);
        for (uint32_t g = 0; g < 2; ++g)
        {
            SetTeamGrubName(t, g, c_Grubs[t][g].pszName);
            SetTeamGrubClass(t, g, "Soldier");
        }
        SetAllianceName(t, t ? "Gui.Alliance2" : "Gui.Alliance1");
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    if (eKind == Kind::kComputer)
        SetTeamCpuCharacter(1, "Veteran");
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
    SetRoundRoundEnderClass(0, CLSID_BaseRoundEnder);
    SetRoundTurnLogicClass(0, CLSID_TurnLogic);
    SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
    SetRoundBriefLogicClass(0, CLSID_BaseBriefLogic);
    SetRoundGrubPlacerClass(0, CLSID_BaseGrubPlacerLogic);
    if (eKind == Kind::kDebriefed)
        SetRoundRoundEndScreenClass(0, CLSID_RoundEndScreenWithTally);
    SetRoundLogicSeed(0, 0x5EED0011u);
    SetRoundLandSeed(0, 0x5EED0012u);
    SetRoundLandTemplate(0, 1);
    SetRoundThemeHash(0, Script::Token::CalcHash("Meadow"));
    SetRoundCameraStartPosition(0, {kLevelCameraStartX, kLevelCameraStartY});
    SetRoundCameraStartZoomMid(0);
    SetRoundTurnTime(0, 30);
    SetRoundWindEnabled(0, false);
    const bool bPayloads = eKind == Kind::kPayloads;
    // The arsenal's match drops a crate every turn, weapons or health, and
    // lays two live mines (no duds) and a few explosive barrels where the
    // landscape has room.
    SetRoundCratesPerTurn(0, bPayloads ? 1 : 0);
    SetRoundWeaponCrateChance(0, bPayloads ? 50 : 0);
    SetRoundHealthCrateChance(0, bPayloads ? 50 : 0);
    SetRoundUtilityCrateChance(0, 0);
    SetRoundCoinChance(0, 0);
    if (bPayloads)
    {
        SetRoundHealthInCrate(0, 25);
        SetRoundMines(0, 2);
        SetRoundBarrels(0, 1);
        SetRoundDudMines(0, false);
        SetRoundMineFuse(0, 3);
    }
    SetRoundSuddenDeathHealth(0, false);
    SetRoundSuddenDeathWater(0, false);
    SetRoundNumRopeSwings(0, 5);
    SetRoundFallDamage(0, 1.0f);
    SetRoundRestitution(0, 0.65f);
    SetRoundFriction(0, 0.925f);
    SetRoundGravityFactor(0, kLevelGravity);
    for (uint32_t e = 0; e < static_cast<uint32_t>(kEquip_Max); ++e)
        SetRoundRetreatTime(0, e, 3);
    for (uint32_t t = 0; t < 2; ++t)
    {
        if (bPayloads)
            for (int32_t nItem : c_PayloadItems)
                SetRoundTeamEquip(0, t, nItem, 99, 0, true);
        else
            for (int32_t nItem : c_Items)
                SetRoundTeamEquip(0, t, nItem, eKind == Kind::kComputer ? TeamLogic::kUnlimited : 99, 0, true);
        if (eKind == Kind::kCharged)
            SetRoundTeamEquip(0, t, kEquip_Bazooka, 99, 0, true);
        if (eKind == Kind::kComputer)
            for (int32_t nItem : c_ComputerItems)
                SetRoundTeamEquip(0, t, nItem, TeamLogic::kUnlimited, 0, true);
        SetRoundTeamNumGrubs(0, t, 2);
        for (uint32_t g = 0; g < 2; ++g)
        {
            const GrubStart& rGrub = eKind == Kind::kDebriefed ? c_DebriefedGrubs[t][g] : c_Grubs[t][g];
            SetRoundGrubHealth(0, t, g, bPayloads ? 400 : 100);
            SetRoundGrubPlayable(0, t, g, true);
            SetRoundGrubCanMove(0, t, g, true);
            SetRoundGrubLeavesGravestone(0, t, g, true);
            SetRoundGrubPlacement(0, t, g, 0);
            SetRoundGrubPosition(0, t, g, {rGrub.x, rGrub.y});
        }
    }
    LockMatch();
    Script::Datum* pRoot = ExportDatum();
    if (!pRoot)
    {
        context.Error(std::string("cannot make ") + pszPath);
        return false;
    }
    const bool bDone = context.WriteDatum(pszPath, pRoot);
    pRoot->Release();
    Kill();
    return bDone;
}
} // namespace

std::vector<std::string> ScriptedMatchLevelPaths()
{
    return {kPath, kHudPath, kComputerPath, kPayloadPath, kDebriefedPath};
}

bool WriteScriptedMatchLevel(Context& context)
{
    const bool bScripted = WriteMatchLevel(context, kPath, Kind::kScripted);
    const bool bCharged = WriteMatchLevel(context, kHudPath, Kind::kCharged);
    const bool bComputer = WriteMatchLevel(context, kComputerPath, Kind::kComputer);
    const bool bDebriefed = WriteMatchLevel(context, kDebriefedPath, Kind::kDebriefed);
    return WriteMatchLevel(context, kPayloadPath, Kind::kPayloads) && bScripted && bCharged && bComputer && bDebriefed;
}
} // namespace DataGen
