// The match spec as the framework's game flow and script editor
// reach it: the "?Level" start imports a level file and locks it, and the
// editor's default test match is written straight into the match spec.
#include <cstring>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchUnit.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/ScriptEditorMan.h"
#include "xbase/IXStream.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
using namespace MatchSpec;

// The physics the editor takes from the first theme before the round is
// made; applied to the round when it is.
struct
{
    bool bSet = false;
    float fFriction = 0.0f, fGravityFactor = 0.0f, fRestitution = 0.0f;
} g_Physics;

uint32_t EditorState()
{
    switch (GetState())
    {
    case kState_Dead:
        return ScriptEditorHooks::kState_Dead;
    case kState_Match_Open:
        return ScriptEditorHooks::kState_Match_Open;
    case kState_Match_Sync:
        return ScriptEditorHooks::kState_Match_Sync;
    case kState_Match_Lock:
        return ScriptEditorHooks::kState_Match_Locked;
    default:
        // Any other state is none the editor acts on.
        return 0x100u + GetState();
    }
}

void EditorBegin()
{
    g_Physics.bSet = false;
    Begin();
}

void EditorSetHeader(const TestMatchHeader& header)
{
    ClearMatchMode();
    SetIsNetworkGame(header.bNetworkGame);
    SetReplays(true);
    SetRoundsToWin(1);
    SetStoryLexiconFile(header.pszStoryLexicon);
    SetStoryGrammarFile(header.pszStoryGrammar);
    SetUnlockCriterion(header.pszUnlockCriteria);
    SetAchievementCriterion(header.pszAchievementCriteria);
    SetCampaignName(header.pszCampaign);
    SetMissionName(header.pszMission);
    ClearScripts();
    for (uint32_t i = 0; i < kMaxMatchFlags; ++i)
        ClearMatchFlag(i);
    SetIdleScenes();
    SetNumTeams(0);
    SetNumAlliances(0);
    SetNumRounds(0);
}

void EditorSetPhysics(float fFriction, float fGravityFactor, float fRestitution)
{
    g_Physics.bSet = true;
    g_Physics.fFriction = fFriction;
    g_Physics.fGravityFactor = fGravityFactor;
    g_Physics.fRestitution = fRestitution;
}

void EditorAddTeam(const TestMatchTeam& team)
{
    const uint32_t t = GetNumTeams();
    SetNumTeams(t + 1);
    if (GetNumTeams() != t + 1)
        return;
    SetTeamCpuCharacter(t, "");
    SetTeamName(t, team.pszName);
    SetTeamColourIndex(t, t);
    SetTeamFort(t, team.pszFort);
    SetTeamSpeechBank(t, team.pszSpeechBank);
    SetTeamHeadAttachment(t, team.pszHead);
    SetTeamEyesAttachment(t, team.pszEyes);
    SetTeamMouthAttachment(t, team.pszMouth);
    SetTeamTrinket(t, team.pszTrinket);
    SetTeamGravestone(t, team.pszGravestone);
    SetTeamHealthBar(t, team.pszHealthBar);
    SetTeamVictoryDance(t, team.pszVictoryDance);
    SetTeamSelectGrub(t, false);
    SetTeamNumGrubs(t, kMaxGrubsPerTeam);
    for (uint32_t g = 0; g < kMaxGrubsPerTeam; ++g)
    {
        SetTeamGrubName(t, g, team.aGrubs[g].strName);
        SetTeamGrubNumBadges(t, g, 1);
        SetTeamGrubBadge(t, g, 0, team.aGrubs[g].pszBadge);
        SetTeamGrubClass(t, g, team.aGrubs[g].pszClass);
    }
}

// One alliance per team, in the order the teams were added.
void EditorAddAlliance(const char* pszName)
{
    const uint32_t a = GetNumAlliances();
    SetNumAlliances(a + 1);
    if (GetNumAlliances() != a + 1)
        return;
    SetAllianceName(a, pszName);
    SetAllianceNumTeams(a, 1);
    SetAllianceTeam(a, 0, a);
}

void EditorSetRound(const TestMatchRound& round)
{
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundGameType(0, 4);
    SetRoundLandscapeMode(0, 0);
    SetRoundLandscapeName(0, round.pszLandscape);
    SetRoundIntroText(0, round.pszIntroText);
    SetRoundNarrationBank(0, round.pszNarrationBank);
    SetRoundCameraStartPosition(0, {384.0f, 192.0f});
    SetRoundCameraStartZoomMid(0);
    SetRoundDefaultCamera(0, true);
    SetRoundFallDamage(0, 1.0f);
    SetRoundWindEnabled(0, true);
    // No scheme: the rope never runs out, which counts as one swing.
    SetRoundInfiniteRope(0, true);
    SetRoundNumRopeSwings(0, 1);
    if (g_Physics.bSet)
    {
        SetRoundFriction(0, g_Physics.fFriction);
        SetRoundGravityFactor(0, g_Physics.fGravityFactor);
        SetRoundRestitution(0, g_Physics.fRestitution);
    }
    for (uint32_t t = 0; t < GetRoundNumTeams(0) && t < round.uTeamCount; ++t)
    {
        SetRoundTeamNumGrubs(0, t, GetTeamNumGrubs(t));
        for (uint32_t g = 0; g < GetRoundTeamNumGrubs(0, t); ++g)
        {
            const TestMatchRoundGrub& grub = round.aaGrubs[t][g];
            SetRoundGrubHealth(0, t, g, grub.uHealth);
            ClearRoundGrubBonus(0, t, g);
            SetRoundGrubPlayable(0, t, g, grub.bPlayable);
            SetRoundGrubCanMove(0, t, g, grub.bCanMove);
            SetRoundGrubLeavesGravestone(0, t, g, grub.bLeavesGravestone);
            SetRoundGrubPlacement(0, t, g, 1);
            ClearRoundGrubPosition(0, t, g);
            ClearRoundGrubVital(0, t, g);
            ClearRoundGrubDormant(0, t, g);
        }
        for (uint32_t e = 0; e < TestMatchRound::kEquipCount; ++e)
            SetRoundTeamEquip(0, t, static_cast<int32_t>(e), round.auEquipment[e], 0, true);
    }
}

// The binary form, mark first, written whole into memory.
HRESULT WriteBinaryBytes(std::vector<uint8_t>* pBytes)
{
    QorPtr<XMemoryStream> pMemory(XMemoryStream::CreateInstance());
    StreamWriter writer;
    HRESULT hr = writer.Attach(false, pMemory.Get());
    if (XSUCCEEDED(hr))
        hr = WriteBinary(writer);
    writer.Close();
    XStreamStats stats = {};
    if (XSUCCEEDED(hr))
        hr = pMemory->Stat(&stats);
    XStreamBuffer buffer = {};
    if (XSUCCEEDED(hr))
        hr = pMemory->GetBuffer(&buffer);
    if (XFAILED(hr))
        return hr;
    const auto* pFirst = static_cast<const uint8_t*>(buffer.pBuffer);
    pBytes->assign(pFirst, pFirst + stats.nSize);
    return S_OK;
}

// The form without its mark, which the editor has written already.
HRESULT EditorWriteBinary(IXStream* pStream)
{
    std::vector<uint8_t> bytes;
    HRESULT hr = WriteBinaryBytes(&bytes);
    if (XSUCCEEDED(hr) && bytes.size() >= 2)
        hr = pStream->Write(bytes.data() + 2, static_cast<uint32_t>(bytes.size() - 2), nullptr);
    return hr;
}
// The match's start as a replay keeps it: the binary form with its mark.
HRESULT WriteStart(std::vector<uint8_t>* pBytes)
{
    return pBytes ? WriteBinaryBytes(pBytes) : E_FAIL;
}

// A kept start read back (through the bounded reader: the bytes come from
// the player's replay file).
HRESULT ReadStart(const uint8_t* pBytes, uint32_t uSize)
{
    if (!pBytes || uSize == 0)
        return E_FAIL;
    QorPtr<XMemoryStream> pMemory(XMemoryStream::CreateFromData(pBytes, uSize));
    StreamReader reader;
    HRESULT hr = reader.Attach(pMemory.Get());
    if (XSUCCEEDED(hr))
        hr = ReadBinary(reader);
    reader.Close();
    return hr;
}
} // namespace

void MatchSpec::InstallGameLinks(bool bInstall)
{
    GameFlowMatchSpec flow;
    ScriptEditorMatchSpec editor;
    if (bInstall)
    {
        flow.pfnLoadLevel = &ImportFile;
        flow.pfnWriteStart = &WriteStart;
        flow.pfnReadStart = &ReadStart;
        editor.pfnGetState = &EditorState;
        editor.pfnLock = &LockMatch;
        editor.pfnBegin = &EditorBegin;
        editor.pfnOpen = &OpenMatch;
        editor.pfnSetHeader = &EditorSetHeader;
        editor.pfnSetPhysics = &EditorSetPhysics;
        editor.pfnAddTeam = &EditorAddTeam;
        editor.pfnAddAlliance = &EditorAddAlliance;
        editor.pfnSetRound = &EditorSetRound;
        editor.pfnWriteBinary = &EditorWriteBinary;
    }
    SetGameFlowMatchSpec(flow);
    SetScriptEditorMatchSpec(editor);
    SetSnapshotNetworkGame(bInstall ? &GetIsNetworkGame : nullptr);
}
