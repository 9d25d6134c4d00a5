/*
 * Turns the script data of one campaign set, and of one mission in it, into a flat CampaignInfo.
 * The two lookups by name resolve their names to indices and then hand over to GetCampaign, so the
 * fields are filled in one place. Nothing is cached here: each call goes back to the groups that
 * ResourceGroupMan holds. Bad indices and unknown names fail the call, while a missing data block
 * is reported and its fields are skipped.
 */
#include "grubs/framework/ResourceGroupCampaigns.h"

#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

using Script::Datum;

void CampaignInfo::Reset()
{
    *this = CampaignInfo{};
    // All ones marks "no index"; GetCampaign overwrites both indices once they have passed its
    // checks.
    GroupIndex = 0xFFFFFFFFu;
    MissionIndex = 0xFFFFFFFFu;
    TeamSetByScript = true;
    GrubsFromUserTeam = 0xFFFFFFFFu;
    OverrideCamera = true;
}

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Reports a missing block but still returns null, so callers must test the result. Blocks that may
// be absent without a report are looked up with Find directly.
const Datum* Block(const Datum* pGroup, const char* pszName)
{
    const Datum* pBlock = pGroup->Find(pszName);
    QOR_CHECK(pBlock != nullptr, "Child != 0");
    return pBlock;
}

// Null means either that the set index is out of range or that the set has no mission block;
// callers can't tell the two apart. The range test comes first so that GetGroup never gets a bad
// index.
const Datum* Missions(uint32_t uSetIndex)
{
    if (uSetIndex >= ResourceGroupMan::GetGroupCount(kResourceType_Campaigns))
        return nullptr;
    return ResourceGroupMan::GetGroup(kResourceType_Campaigns, uSetIndex)->Find("CampaignGroupDisplayData");
}
} // namespace

namespace ResourceGroupCampaigns
{
uint32_t GetCampaignSetCount()
{
    return ResourceGroupMan::GetGroupCount(kResourceType_Campaigns);
}

// A result of 0 can mean an empty set as well as a failed lookup.
uint32_t GetMissionCount(uint32_t uSetIndex)
{
    const Datum* pMissions = Missions(uSetIndex);
    if (!QOR_CHECK(pMissions != nullptr, "No such campaign index or sub data exists"))
        return 0;
    return static_cast<uint32_t>(pMissions->GetCount());
}

// Resets the output before any check, so a failed call leaves no data from an earlier one. With 3
// missions, indices 0 to 2 pass and 3 fails. Past the checks it returns S_OK, even if blocks or
// single values were missing.
HRESULT GetCampaign(CampaignInfo* pOut, uint32_t uSetIndex, uint32_t uMissionIndex)
{
    pOut->Reset();
    if (!QOR_CHECK(uSetIndex < GetCampaignSetCount(), "Campaign type index it too high"))
        return E_FAIL;
    const Datum* pMissions = Missions(uSetIndex);
    if (!QOR_CHECK(pMissions != nullptr && uMissionIndex < static_cast<uint32_t>(pMissions->GetCount()),
                   "Not that many campaigns in this index"))
        return E_FAIL;
    const Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Campaigns, uSetIndex);
    pOut->GroupName = pGroup->GetName().GetText();
    pOut->GroupIndex = uSetIndex;
    pOut->MissionIndex = uMissionIndex;

    if (const Datum* pData = Block(pGroup, "CampaignData"))
    {
        Script::AsText(pData, "MappedPath", &pOut->MappedPath);
        Script::AsText(pData, "MappedScriptPath", &pOut->MappedScriptPath);
        Script::AsText(pData, "MappedSceneLibraryPath", &pOut->MappedSceneLibraryPath);
        Script::AsText(pData, "?ProgressRequired", &pOut->SetProgressRequired);
        Script::AsText(pData, "?NextCampaignSet", &pOut->NextCampaignSet);
        Script::ToNumber(pData, "GlobalCampaignSetNumber", &pOut->GlobalCampaignSetNumber);
        // Has to follow the read of MappedPath, or it would copy the reset value.
        pOut->MappedPathCopy = pOut->MappedPath;
        Script::ToBool(pData, "TeamSetByScript", &pOut->TeamSetByScript);
        Script::AsText(pData, "Type", &pOut->Type);
        Script::AsText(pData, "?Category", &pOut->Category);
    }

    if (const Datum* pGui = Block(pGroup, "CampaignGuiData"))
    {
        Script::AsText(pGui, "GuiControl", &pOut->GuiControl);
        Script::ToBool(pGui, "OverrideCamera", &pOut->OverrideCamera);
        Script::AsText(pGui, "?PreStartHelpGIDs", &pOut->PreStartHelpGIDs);
        float fAngle = 0.0f;
        // The angle is in degrees and becomes the second rotation component in radians: 90 gives
        // about 1.571. Without a readable angle the rotation keeps its reset value.
        if (Script::ToNumber(pGui, "CameraAngle", &fAngle) == S_OK)
            pOut->CameraRotation = {0.0f, fAngle * kDegreesToRadians, 0.0f};
        Script::ToVector(pGui, "CameraPosition", &pOut->CameraPosition);
        if (Script::AsText(pGui, "Button", &pOut->Button) == S_OK)
            pOut->ButtonHash = GuiNameHash(pOut->Button);
        Script::AsText(pGui, "SetTitle", &pOut->SetTitle);
        Script::AsText(pGui, "?MenuText", &pOut->MenuText);
        Script::AsText(pGui, "?PhotoPath", &pOut->PhotoPath);
        Script::AsText(pGui, "PhotoName", &pOut->PhotoName);
    }

    pOut->MissionCount = static_cast<uint32_t>(pMissions->GetCount());
    const Datum* pMission = pMissions->GetChild(static_cast<int32_t>(uMissionIndex));
    pOut->MissionName = pMission->GetName().GetText();
    if (const Datum* pClasses = pMission->Find("GrubClasses"))
    {
        const uint32_t uCount = static_cast<uint32_t>(pClasses->GetCount());
        // Classes beyond the limit are dropped without a report; the clamped count also bounds the
        // loop below.
        pOut->GrubClassCount = uCount < CampaignInfo::kMaxGrubClasses ? uCount : CampaignInfo::kMaxGrubClasses;
        for (uint32_t u = 0; u < pOut->GrubClassCount; ++u)
            pOut->GrubClasses[u] = pClasses->GetChild(static_cast<int32_t>(u))->GetValue().GetText();
    }
    Script::AsText(pMission, "?Title", &pOut->Title);
    Script::AsText(pMission, "?Briefing", &pOut->Briefing);
    Script::AsText(pMission, "?ProgressRequired", &pOut->MissionProgressRequired);
    Script::ToNumber(pMission, "?GrubsFromUserTeam", &pOut->GrubsFromUserTeam);
    if (const Datum* pMedals = Block(pMission, "Medals"))
    {
        // Row u fills Medals[u], so the rows must stay in the order of the medal indices.
        static const char* const s_apKeys[CampaignInfo::kMedal_Count][2] = {
            {"Bronze.Time", "Bronze.Reward"}, {"Silver.Time", "Silver.Reward"}, {"Gold.Time", "Gold.Reward"}};
        for (uint32_t u = 0; u < CampaignInfo::kMedal_Count; ++u)
        {
            Script::ToNumber(pMedals, s_apKeys[u][0], &pOut->Medals[u].Time);
            Script::ToNumber(pMedals, s_apKeys[u][1], &pOut->Medals[u].Reward);
        }
    }
    Script::AsText(pMission, "?LevelBin", &pOut->LevelBin);
    Script::AsText(pMission, "?LandscapeTextures", &pOut->LandscapeTextures);

    if (const Datum* pToy = Block(pGroup, "CampaignToyData"))
        Script::AsText(pToy, "ToyGID", &pOut->ToyGID);
    // A null or empty id counts as no toy; the null test must come first because the second test
    // reads the text.
    pOut->HasToy = pOut->ToyGID && pOut->ToyGID[0] != '\0';
    // Set last, so the early failure returns never reach it.
    pOut->Valid = true;
    return S_OK;
}

HRESULT GetCampaignByGid(const char* pszSetName, CampaignInfo* pOut, uint32_t uMissionIndex)
{
    uint32_t uSet = 0;
    if (!QOR_CHECK(ResourceGroupMan::FindGroupByName(kResourceType_Campaigns, pszSetName, &uSet) == S_OK,
                   "Failed to find the campaign GID"))
    {
        // GetCampaign is not reached on this path, so the output is reset here.
        pOut->Reset();
        return E_FAIL;
    }
    return GetCampaign(pOut, uSet, uMissionIndex);
}

HRESULT GetCampaignInfo(CampaignInfo* pOut, const char* pszSetName, const char* pszMissionName)
{
    uint32_t uSet = 0;
    if (!QOR_CHECK(ResourceGroupMan::FindGroupByName(kResourceType_Campaigns, pszSetName, &uSet) == S_OK,
                   "Failed to find the campaign GID"))
    {
        pOut->Reset();
        return E_FAIL;
    }
    const Datum* pMissions = Missions(uSet);
    // A set without a mission block gives -1 too, and so fails as a mission not found. The check
    // below must precede the unsigned cast, which would turn -1 into 4294967295.
    const int32_t nMission = pMissions ? pMissions->IndexOf(pszMissionName) : -1;
    if (!QOR_CHECK(nMission >= 0, "GetCampaignInfo() Mission not found"))
    {
        pOut->Reset();
        return E_FAIL;
    }
    return GetCampaign(pOut, uSet, static_cast<uint32_t>(nMission));
}
} // namespace ResourceGroupCampaigns
