// The two-team test round: a level file in the match spec's datum form
// ("common:/Levels/TwoTeamRound.txt") for the round logic's tests and
// benchmark and the headless matches. Two human teams of two grubs in two
// alliances, one round played by the built turn logic, its grubs placed at
// a fixed point, at random and by teleport-in; the stories and the theme are
// the data root's, the round draws its landscape from a fixed seed.
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"

namespace
{
const char* const kPath = "commondata/Levels/TwoTeamRound.txt";

// Per team, per grub: its placement (0 fixed, 1 random, 2 teleport in) and
// a fixed point where it has one. The landscape template makes two islands
// (x from about 48 to 368 and from 416 to 720 of the 768 x 384 world); a
// fixed grub starts high over one of them and falls onto it.
struct GrubPlan
{
    const char* pszName;
    const char* pszClass;
    uint32_t uPlacement;
    float x, y;
};
const GrubPlan c_Grubs[2][2] = {{{"Ada", "Soldier", 0, 150.0f, 360.0f}, {"Bo", "Scout", 1, 0.0f, 0.0f}},
                                {{"Cy", "Heavy", 2, 0.0f, 0.0f}, {"Di", "Scientist", 0, 650.0f, 360.0f}}};
const char* const c_Teams[2] = {"Reds", "Blues"};
} // namespace

namespace DataGen
{
std::vector<std::string> RoundLevelPaths() { return {kPath}; }

bool WriteRoundLevel(Context& context)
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
            SetTeamGrubClass(t, g, c_Grubs[t][g].pszClass);
        }
        SetAllianceName(t, t ? "Gui.Alliance2" : "Gui.Alliance1");
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
    SetRoundRoundEnderClass(0, CLSID_BaseRoundEnder);
    SetRoundTurnLogicClass(0, CLSID_TurnLogic);
    SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
    SetRoundBriefLogicClass(0, CLSID_BaseBriefLogic);
    SetRoundGrubPlacerClass(0, CLSID_BaseGrubPlacerLogic);
    SetRoundLogicSeed(0, 0x5EED0001u);
    SetRoundLandSeed(0, 0x5EED0002u);
    SetRoundLandTemplate(0, 1);
    // The landscape is drawn and its collision read with a theme's files:
    // the data root's one.
    SetRoundThemeHash(0, Script::Token::CalcHash("Meadow"));
    SetRoundCameraStartPosition(0, {kLevelCameraStartX, kLevelCameraStartY});
    SetRoundCameraStartZoomMid(0);
    SetRoundTurnTime(0, 45);
    SetRoundNumRopeSwings(0, 5);
    SetRoundFallDamage(0, 1.0f);
    SetRoundRestitution(0, 0.65f);
    SetRoundFriction(0, 0.925f);
    SetRoundGravityFactor(0, kLevelGravity);
    for (uint32_t t = 0; t < 2; ++t)
    {
        SetRoundTeamNumGrubs(0, t, 2);
        for (uint32_t g = 0; g < 2; ++g)
        {
            const GrubPlan& rGrub = c_Grubs[t][g];
            SetRoundGrubHealth(0, t, g, 100);
            SetRoundGrubPlayable(0, t, g, true);
            SetRoundGrubCanMove(0, t, g, true);
            SetRoundGrubLeavesGravestone(0, t, g, true);
            SetRoundGrubPlacement(0, t, g, rGrub.uPlacement);
            if (rGrub.uPlacement == 0)
                SetRoundGrubPosition(0, t, g, {rGrub.x, rGrub.y});
        }
    }
    LockMatch();
    Script::Datum* pRoot = ExportDatum();
    if (!pRoot)
    {
        context.Error(std::string("cannot make ") + kPath);
        return false;
    }
    const bool bDone = context.WriteDatum(kPath, pRoot);
    pRoot->Release();
    Kill();
    return bDone;
}
} // namespace DataGen
