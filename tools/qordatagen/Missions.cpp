// The single player's missions: for every mission of every campaign group
// ("content/groups/Campaigns.txt") its folder below the group's mapped path
// holds its match spec, a file named after the mission in the match spec's
// binary form (byte-order mark first), and its span file "SpanArray.sam".
// Each mission is the player's team (team 0, replaced by the player's own
// team when the mission starts) against one computer team playing as
// "Veteran", one round on the level the span file stands, the grubs
// placed at random on its land. A group that lacks a key the mission
// screen reads, a text key it shows that the language table lacks, a
// mission this table does not write, or one not named by its place in the
// game's numbering (the name a won mission's leaderboard is found by),
// stops the build.
//
// The playable intro ("common:/Missions/PlayableIntro/PlayableIntro") is
// written the same way from its readable source
// ("content/missions/PlayableIntro.txt", the match spec's datum form): a
// source the match spec's reader refuses, or one whose match the intro
// cannot play (not a round of the intro's kind, no human team first, no
// computer team after it, no surrender for the player), stops the build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecRecords.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
struct Mission
{
    const char* pszFolder; // below "commondata/Missions/"
    const char* pszName;
    uint32_t uSeed;
};
const Mission c_Missions[] = {
    {"Training", "Campaign01", 0x7A110001u},
    {"Training", "Campaign02", 0x7A110002u},
    {"Beach", "Campaign09", 0x7A110003u},
    {"Puzzles", "Puzzle01", 0x7A110004u},
};
// The level every mission stands on: the playable intro's span file.
const char* const kSourceSpans = "commondata/missions/PlayableIntro/SpanArray.sam";
const char* const kMissionRoot = "commondata/Missions/";
const char* const kIntroSource = "missions/PlayableIntro.txt";
const char* const kIntroPath = "commondata/Missions/PlayableIntro/PlayableIntro";
// The round kind that stands a round on the intro's own land.
constexpr uint32_t kIntroRoundKind = 4;

const int32_t c_Items[] = {kEquip_Bazooka,  kEquip_Grenade, kEquip_Shotgun,  kEquip_BaseballBat,
                           kEquip_Teleport, kEquip_JetPack, kEquip_PassTurn, kEquip_Surrender};

// The keys of a group the mission screen and the selection read.
const char* const c_GroupKeys[][2] = {
    {"CampaignData", "MappedPath"},        {"CampaignData", "MappedScriptPath"},
    {"CampaignData", "MappedSceneLibraryPath"}, {"CampaignData", "GlobalCampaignSetNumber"},
    {"CampaignData", "TeamSetByScript"},   {"CampaignData", "Type"},
    {"CampaignGuiData", "GuiControl"},     {"CampaignGuiData", "Button"},
    {"CampaignGuiData", "SetTitle"},       {"CampaignGuiData", "PhotoName"},
    {"CampaignToyData", "ToyGID"},
};

std::string SpecPath(const Mission& m)
{
    return std::string(kMissionRoot) + m.pszFolder + "/" + m.pszName + "/" + m.pszName;
}

std::string SpanPath(const Mission& m)
{
    return std::string(kMissionRoot) + m.pszFolder + "/" + m.pszName + "/SpanArray.sam";
}

const Mission* FindMission(const std::string& strFolder, const char* pszName)
{
    for (const Mission& m : c_Missions)
        if (strFolder == m.pszFolder && std::strcmp(pszName, m.pszName) == 0)
            return &m;
    return nullptr;
}

void BuildSpec(const Mission& m, const char* pszGroup)
{
    using namespace MatchSpec;
    ResetForTests();
    Begin();
    OpenMatch();
    SetRoundsToWin(1);
    SetMatchLogicClass(CLSID_BaseMatchLogic);
    SetMatchEnderClass(CLSID_BaseMatchEnder);
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
    SetCampaignName(pszGroup);
    SetMissionName(m.pszName);
    SetNumTeams(2);
    SetNumAlliances(2);
    static const char* const c_apTeams[2] = {"Player", "Rivals"};
    static const char* const c_apGrubs[2][4] = {{"Ada", "Bo", "Cy", "Di"}, {"Ed", "Flo", "Gus", "Hal"}};
    for (uint32_t t = 0; t < 2; ++t)
    {
        SetTeamName(t, c_apTeams[t]);
        SetTeamColourIndex(t, t);
        SetTeamSpeechBank(t, t ? "Classic" : "WiseGuy");
        SetTeamVictoryDance(t, "Victory1");
        SetTeamNumGrubs(t, 4);
        for (uint32_t g = 0; g < 4; ++g)
        {
            SetTeamGrubName(t, g, c_apGrubs[t][g]);
            SetTeamGrubClass(t, g, "Soldier");
        }
        SetAllianceName(t, t ? "Gui.Alliance2" : "Gui.Alliance1");
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);
    }
    SetTeamCpuCharacter(1, "Veteran");
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundRoundLogicClass(0, CLSID_BaseRoundLogic);
    SetRoundRoundEnderClass(0, CLSID_BaseRoundEnder);
    SetRoundTurnLogicClass(0, CLSID_TurnLogic);
    SetRoundTurnEnderClass(0, CLSID_BaseTurnEnder);
    SetRoundBriefLogicClass(0, CLSID_BaseBriefLogic);
    SetRoundGrubPlacerClass(0, CLSID_BaseGrubPlacerLogic);
    // A name of four or more characters: the round stands on the level of
    // the mission's folder, not on a generated landscape.
    SetRoundLandscapeName(0, m.pszName);
    SetRoundLogicSeed(0, m.uSeed);
    SetRoundLandSeed(0, m.uSeed + 1);
    SetRoundLandTemplate(0, 1);
    SetRoundThemeHash(0, Script::Token::CalcHash("Meadow"));
    SetRoundCameraStartPosition(0, {DataGen::kLevelCameraStartX, DataGen::kLevelCameraStartY});
    SetRoundCameraStartZoomMid(0);
    SetRoundTurnTime(0, 45);
    SetRoundWindEnabled(0, true);
    SetRoundCratesPerTurn(0, 0);
    SetRoundSuddenDeathHealth(0, false);
    SetRoundSuddenDeathWater(0, false);
    SetRoundNumRopeSwings(0, 5);
    SetRoundFallDamage(0, 1.0f);
    SetRoundRestitution(0, 0.65f);
    SetRoundFriction(0, 0.925f);
    SetRoundGravityFactor(0, DataGen::kLevelGravity);
    for (uint32_t e = 0; e < static_cast<uint32_t>(kEquip_Max); ++e)
        SetRoundRetreatTime(0, e, 3);
    for (uint32_t t = 0; t < 2; ++t)
    {
        for (const int32_t nItem : c_Items)
            SetRoundTeamEquip(0, t, nItem, TeamLogic::kUnlimited, 0, true);
        SetRoundTeamNumGrubs(0, t, 4);
        for (uint32_t g = 0; g < 4; ++g)
        {
            SetRoundGrubHealth(0, t, g, 100);
            SetRoundGrubPlayable(0, t, g, true);
            SetRoundGrubCanMove(0, t, g, true);
            SetRoundGrubLeavesGravestone(0, t, g, true);
            SetRoundGrubPlacement(0, t, g, 1);
        }
    }
}

// The binary form of the match spec, mark first, in the open state: the
// screen that starts a mission (or the intro) reads it, writes the player's
// team into it and only then locks it.
bool SpecBytes(std::string* pBytes)
{
    MatchSpec::SetState(MatchSpec::kState_Match_Open);
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
    StreamWriter writer;
    if (XFAILED(writer.Attach(false, pStream.Get())) || XFAILED(MatchSpec::WriteBinary(writer)))
        return false;
    writer.Close();
    XStreamStats stats = {};
    pStream->Stat(&stats);
    pBytes->assign(stats.nSize, '\0');
    pStream->Seek(0, kSeekSet, nullptr);
    return XSUCCEEDED(pStream->Read(pBytes->data(), stats.nSize, nullptr));
}

// Whether the language table's text ("key<tab>text" lines) has the key.
bool HasTextKey(const std::string& strTable, const char* pszKey)
{
    const std::string strLine = std::string(pszKey) + "\t";
    return strTable.compare(0, strLine.size(), strLine) == 0 || strTable.find("\n" + strLine) != std::string::npos;
}

// The text keys a block names under these keys (absent ones are not
// checked: the keys are optional), each of which the table must hold.
bool CheckTextKeys(DataGen::Context& context, const std::string& strTable, const Script::Datum* pBlock,
                   std::initializer_list<const char*> keys, const std::string& strWhere)
{
    bool bGood = true;
    for (const char* pszKey : keys)
    {
        const Script::Datum* pValue = pBlock ? pBlock->Find(pszKey) : nullptr;
        const char* pszText = pValue ? pValue->GetValue().GetText() : nullptr;
        if (pszText && pszText[0] != '\0' && !HasTextKey(strTable, pszText))
        {
            context.Error(strWhere + ": the language table lacks the text " + pszText);
            bGood = false;
        }
    }
    return bGood;
}

// Why the imported intro cannot be played as the intro, or empty.
std::string IntroFault()
{
    const MatchSpecRecord& rSpec = g_Ms;
    if (rSpec.m_Match.Rounds.GetCount() == 0)
        return "it has no round";
    for (uint32_t r = 0; r < rSpec.m_Match.Rounds.GetCount(); ++r)
        if (rSpec.m_Match.Rounds[r].Kind != kIntroRoundKind)
            return "a round is not of the intro's kind (4)";
    if (rSpec.m_Match.Teams.GetCount() < 2)
        return "it has fewer than two teams";
    if (!rSpec.m_Match.Teams[0].CpuCharacter.IsEmpty())
        return "its first team, the player's, is a computer team";
    for (uint32_t t = 1; t < rSpec.m_Match.Teams.GetCount(); ++t)
        if (rSpec.m_Match.Teams[t].CpuCharacter.IsEmpty())
            return "a team after the player's is no computer team";
    if (MatchSpec::GetRoundTeamEquipAmmo(0, 0, kEquip_Surrender) == 0 || !MatchSpec::IsRoundEquipEnabled(0, kEquip_Surrender))
        return "the player has no surrender to end it with";
    return {};
}

// The name of the group's mission at the index: "Campaign<nn>" in a
// campaign group, nn = index + 8 x set + 1, "Puzzle<nn>" in a puzzle
// group, nn = index + 5 x set + 1 (as the mission screen numbers them);
// empty for a group of neither type or without a set number.
std::string NameByPlace(const Script::Datum* pData, uint32_t uIndex)
{
    const Script::Datum* pType = pData ? pData->Find("Type") : nullptr;
    const Script::Datum* pSet = pData ? pData->Find("GlobalCampaignSetNumber") : nullptr;
    if (!pType || !pSet)
        return std::string();
    const uint32_t uSet = static_cast<uint32_t>(std::strtoul(pSet->GetValue().GetText(), nullptr, 10));
    const std::string strType = pType->GetValue().GetText();
    char szName[32];
    if (strType == "Campaign")
        std::snprintf(szName, sizeof(szName), "Campaign%02u", static_cast<unsigned>(uIndex + uSet * 8 + 1));
    else if (strType == "Puzzle")
        std::snprintf(szName, sizeof(szName), "Puzzle%02u", static_cast<unsigned>(uIndex + uSet * 5 + 1));
    else
        return std::string();
    return szName;
}

// "common:/Missions/Training" gives "Training".
std::string FolderOf(const char* pszMappedPath)
{
    const std::string strPath = pszMappedPath ? pszMappedPath : "";
    const std::string strPrefix = "common:/Missions/";
    return strPath.compare(0, strPrefix.size(), strPrefix) == 0 ? strPath.substr(strPrefix.size()) : std::string();
}
} // namespace

namespace DataGen
{
std::vector<std::string> MissionPaths()
{
    std::vector<std::string> paths;
    for (const Mission& m : c_Missions)
    {
        paths.push_back(SpecPath(m));
        paths.push_back(SpanPath(m));
    }
    paths.push_back(kIntroPath);
    return paths;
}

static bool WriteIntro(Context& context)
{
    Script::Datum* pSource = context.LoadContent(kIntroSource);
    if (!pSource)
        return false;
    MatchSpec::ResetForTests();
    const HRESULT hr = MatchSpec::ImportDatum(pSource);
    pSource->Release();
    if (XFAILED(hr))
    {
        context.Error(std::string("the playable intro's source ") + kIntroSource +
                      " is no match spec the reader takes (the log of the unit \"Match\" says why)");
        MatchSpec::Kill();
        return false;
    }
    const std::string strFault = IntroFault();
    std::string bytes;
    const bool bDone = strFault.empty() && SpecBytes(&bytes) && context.WriteBytes(kIntroPath, bytes.data(), bytes.size());
    MatchSpec::Kill();
    if (!strFault.empty())
        context.Error(std::string("the playable intro cannot be played: ") + strFault);
    return bDone;
}

bool WriteMissions(Context& context)
{
    const uint8_t* pSpans = nullptr;
    uint32_t uSpans = 0;
    if (!context.GetBytes(kSourceSpans, &pSpans, &uSpans))
    {
        context.Error(std::string("the missions need the level's span file ") + kSourceSpans);
        return false;
    }
    std::string strTable;
    if (!context.ReadContent("gui/AllText.txt", &strTable))
        return false;
    Script::Datum* pGroups = context.LoadContent("groups/Campaigns.txt");
    if (!pGroups)
        return false;
    bool bDone = true;
    uint32_t uWritten = 0;
    for (int32_t i = 0; bDone && i < pGroups->GetCount(); ++i)
    {
        const Script::Datum* pGroup = pGroups->GetChild(i);
        const std::string strGroup = pGroup->GetName().GetText();
        for (const auto& key : c_GroupKeys)
        {
            const Script::Datum* pBlock = pGroup->Find(key[0]);
            if (!pBlock || !pBlock->Find(key[1]))
            {
                context.Error("campaign group " + strGroup + " lacks " + key[0] + "." + key[1]);
                bDone = false;
            }
        }
        bDone = CheckTextKeys(context, strTable, pGroup->Find("CampaignGuiData"), {"SetTitle", "MenuText"},
                              "campaign group " + strGroup) &&
                bDone;
        const Script::Datum* pData = pGroup->Find("CampaignData");
        const Script::Datum* pPath = pData ? pData->Find("MappedPath") : nullptr;
        const std::string strFolder = FolderOf(pPath ? pPath->GetValue().GetText() : nullptr);
        const Script::Datum* pMissions = pGroup->Find("CampaignGroupDisplayData");
        if (!pMissions || pMissions->GetCount() == 0 || strFolder.empty())
        {
            context.Error("campaign group " + strGroup + " has no missions below common:/Missions/");
            bDone = false;
            continue;
        }
        for (int32_t j = 0; bDone && j < pMissions->GetCount(); ++j)
        {
            const Script::Datum* pMission = pMissions->GetChild(j);
            const Mission* pM = FindMission(strFolder, pMission->GetName().GetText());
            if (!pM || !pMission->Find("Medals"))
            {
                context.Error("campaign group " + strGroup + ": no mission file or medals for " +
                              pMission->GetName().GetText());
                bDone = false;
                continue;
            }
            const std::string strExpected = NameByPlace(pData, static_cast<uint32_t>(j));
            if (strExpected != pM->pszName)
            {
                context.Error("campaign group " + strGroup + ": mission " + pM->pszName + " stands where " +
                              (strExpected.empty() ? std::string("no mission can") : strExpected + " does") +
                              " (its leaderboard, saved time and presence go by that name)");
                bDone = false;
                continue;
            }
            if (!CheckTextKeys(context, strTable, pMission, {"Title", "Briefing"},
                               "campaign group " + strGroup + ", mission " + pM->pszName))
            {
                bDone = false;
                continue;
            }
            BuildSpec(*pM, strGroup.c_str());
            std::string bytes;
            bDone = SpecBytes(&bytes) && context.WriteBytes(SpecPath(*pM), bytes.data(), bytes.size()) &&
                    context.WriteBytes(SpanPath(*pM), pSpans, uSpans);
            MatchSpec::Kill();
            ++uWritten;
        }
    }
    pGroups->Release();
    if (bDone && uWritten != sizeof(c_Missions) / sizeof(c_Missions[0]))
    {
        context.Error("a mission written here belongs to no campaign group");
        bDone = false;
    }
    return bDone && WriteIntro(context);
}
} // namespace DataGen
