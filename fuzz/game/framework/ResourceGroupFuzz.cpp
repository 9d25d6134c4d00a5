// Feeds arbitrary datum text to the group-file reader, then walks every row
// and runs every typed reader over it: each filed group must be found again
// by its name hash at or before its own position, its row must be at or after
// the lowest row of its name, and every attachment is plain or covering. The
// default storage resolves nothing, so a pack header mounts nothing real.
// The attachment counts belong to each input's manager, so they must add up
// to its own attachment row even when the input failed to parse.
// The toy, mood and theme readers run over their rows too. Every node must be
// freed with the manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../script/KeepDatumPool.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static XMultiStorage* s_pEmpty = [] {
        XMultiStorage* p = XMultiStorage::CreateInstance();
        p->AddRef();
        return p;
    }();
    QorSetDefaultStorage(s_pEmpty);
    KeepDatumPool();
    Script::Datum::Init();
    const int32_t nLive = Script::Datum::GetLiveCount();
    ResourceGroupMan* pMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pMan->AddRef();
    if (nSize <= Script::Datum::kMaxTextSize)
    {
        Script::Datum* pRoot =
            Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz");
        if (pRoot)
        {
            ResourceGroupMan::ReadGroups("fuzz:/", pRoot);
            pRoot->Release();
        }
    }
    for (uint32_t uType = 0; uType < kResourceType_Count; ++uType)
    {
        for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(uType); ++u)
        {
            const Script::Datum* pGroup = ResourceGroupMan::GetGroup(uType, u);
            uint32_t uFound = 0xFFFFFFFFu;
            if (!pGroup ||
                ResourceGroupMan::FindGroup(uType, ResourceGroupMan::GetGroupNameHash(uType, u), &uFound) != S_OK ||
                uFound > u || ResourceGroupMan::FindTypeOfGroup(pGroup->GetName().GetText()) > uType)
                std::abort();
        }
    }
    // Every reader over every group of its row (and one past the end).
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_Speech); ++u)
    {
        SpeechEntry e;
        ResourceGroupSpeech::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_GraveStones); ++u)
    {
        GravestoneEntry e;
        ResourceGroupGravestone::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments); ++u)
    {
        GrubAttachment e;
        ResourceGroupGrubAttachments::GetAttachment(u, "SD", &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses); ++u)
    {
        GrubClassEntry e;
        ResourceGroupGrubClass::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_VictoryDances); ++u)
    {
        VictoryDanceEntry e;
        ResourceGroupVictoryDance::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_Forts); ++u)
    {
        FortEntry e;
        ResourceGroupForts::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_HealthBars); ++u)
    {
        HealthBarEntry e;
        ResourceGroupHealthBars::GetEntry(u, &e);
    }
    for (uint32_t u = 0; u <= ResourceGroupMan::GetGroupCount(kResourceType_Help); ++u)
    {
        HelpDialogEntry e;
        ResourceGroupHelpDialog::GetEntry(u, 0, &e);
    }
    for (uint32_t uType : {kResourceType_FeToys, kResourceType_GameToys})
    {
        ResourceGroupToys::SelectToyGroup(uType);
        for (uint32_t u = 0; u <= ResourceGroupToys::GetToyCount(); ++u)
        {
            ToyCursorData cursor;
            ToyGrubData grub;
            ToyCameraData camera;
            ToyParticleData particle;
            ToyMeshData mesh;
            ResourceGroupToys::GetCursorData(u, &cursor);
            ResourceGroupToys::GetGrubData(u, &grub);
            ResourceGroupToys::GetCameraData(u, &camera);
            ResourceGroupToys::GetParticleData(u, &particle);
            ResourceGroupToys::GetMeshData(u, &mesh);
        }
        ResourceGroupToys::CountToysOfType("Mesh");
    }
    // Moods: their counts, and every step of their start action (the random
    // pick needs a logical update and is left to the tests).
    for (uint32_t u = 0; u <= ResourceGroupMoods::GetMoodCount(); ++u)
    {
        ResourceGroupMoods::GetNumActions(u);
        if (u == ResourceGroupMoods::GetMoodCount())
            break;
        uint32_t uCommand = 0;
        const char* pszArguments = nullptr;
        const char* pszName = ResourceGroupMan::GetGroup(kResourceType_Moods, u)->GetName().GetText();
        if (ResourceGroupMoods::StartMood(pszName, &uCommand, &pszArguments) == S_OK)
            while (ResourceGroupMoods::NextStep(&uCommand, &pszArguments, "Do") == S_OK)
            {
            }
        ResourceGroupMoods::ClearCursor();
    }
    for (uint32_t u = 0; u <= ThemeMan::GetThemeCount(); ++u)
    {
        ThemeInfo info;
        ThemeMan::GetThemeInfo(u, &info);
    }
    GrubAttachment attachment;
    if (ResourceGroupGrubAttachments::GetPlainCount() + ResourceGroupGrubAttachments::GetCoveringCount() !=
        ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments))
        std::abort();
    ResourceGroupGrubAttachments::FindPlainAttachment(&attachment, "SD", true);
    XString name;
    ResourceGroupMan::GetDefaultGravestoneName(&name);
    pMan->Release();
    if (Script::Datum::GetLiveCount() != nLive)
        std::abort();
    Script::Datum::Term();
    return 0;
}
