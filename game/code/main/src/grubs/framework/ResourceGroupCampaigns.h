// Campaign groups: each group of the campaign row is a set of missions shown
// together, with its data paths, its look in the campaign menu, its missions
// in menu order and its toy. One mission of one set reads into a flat record
// whose texts point into the group's datum tree.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

struct CampaignMedal
{
    uint32_t Time;
    uint32_t Reward;
};

struct CampaignInfo
{
    static constexpr uint32_t kMaxGrubClasses = 4;
    enum Medal : uint32_t
    {
        kMedal_Bronze = 0,
        kMedal_Silver = 1,
        kMedal_Gold = 2,
        kMedal_Count = 3,
    };

    const char* GroupName;
    uint32_t GroupIndex;
    uint32_t MissionIndex;
    uint32_t MissionCount;
    uint32_t GlobalCampaignSetNumber;
    const char* MissionName;
    const char* MappedPath;
    const char* MappedScriptPath;
    const char* MappedSceneLibraryPath;
    const char* MappedPathCopy;
    bool TeamSetByScript;
    const char* Type;
    uint32_t GrubClassCount;
    const char* GrubClasses[kMaxGrubClasses];
    uint32_t GrubsFromUserTeam;
    const char* Title;
    const char* Briefing;
    const char* Category;
    bool OverrideCamera;
    XVector3f CameraPosition;
    XVector3f CameraRotation;
    const char* GuiControl;
    const char* SetProgressRequired;
    const char* MissionProgressRequired;
    const char* NextCampaignSet;
    const char* Button;
    uint32_t ButtonHash; // 0 until "Button" is read
    const char* SetTitle;
    // The single-player menu's entry for the group ("?MenuText"), or null:
    // only groups that name one are offered there directly.
    const char* MenuText;
    const char* PhotoPath;
    const char* PhotoName;
    const char* PreStartHelpGIDs;
    const char* ToyGID;
    bool HasToy;
    CampaignMedal Medals[kMedal_Count];
    bool Valid;
    const char* LevelBin;
    const char* LandscapeTextures;

    // The values before reading.
    void Reset();
};

namespace ResourceGroupCampaigns
{
uint32_t GetCampaignSetCount();
// 0 (asserted) when the set or its mission block is missing.
uint32_t GetMissionCount(uint32_t uSetIndex);
HRESULT GetCampaign(CampaignInfo* pOut, uint32_t uSetIndex, uint32_t uMissionIndex);
HRESULT GetCampaignByGid(const char* pszSetName, CampaignInfo* pOut, uint32_t uMissionIndex);
// Set and mission found by name without regard to case.
HRESULT GetCampaignInfo(CampaignInfo* pOut, const char* pszSetName, const char* pszMissionName);
} // namespace ResourceGroupCampaigns
