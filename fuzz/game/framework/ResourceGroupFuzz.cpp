// Feeds arbitrary datum text to the group-file reader, then walks every row:
// each filed group must be found again by its name hash at or before its own
// position and its row must be at or after the lowest row of its name. The
// default storage resolves nothing, so a pack header mounts nothing real.
// Every node must be freed with the manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static XMultiStorage* s_pEmpty = [] {
        XMultiStorage* p = XMultiStorage::CreateInstance();
        p->AddRef();
        return p;
    }();
    QorSetDefaultStorage(s_pEmpty);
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
    pMan->Release();
    if (Script::Datum::GetLiveCount() != nLive)
        std::abort();
    Script::Datum::Term();
    return 0;
}
