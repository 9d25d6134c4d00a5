// Feeds arbitrary datum text as toy and mood groups to the front end's toy
// manager: every toy it loads is shown, its moods run for a few seconds of
// logical steps (the step language splits, resolves and carries out whatever
// the text holds), then the toys change moods by ID and the manager goes.
// The mood cursor must be free after every run, and every datum node must be
// freed with the manager and the groups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../script/KeepDatumPool.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
class FuzzRoot : public TaskObject
{
    QOR_DECLARE_CLASS(FuzzRoot)
};
QOR_IMPLEMENT_CLASS(FuzzRoot, TaskObject, nullptr, nullptr)
} // namespace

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
    {
        TaskManager* pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
        pEngine->AddRef();
        pEngine->Init();
        pEngine->SetSplitMode(true);
        TaskMan* pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        pTaskMan->AddRef();
        pEngine->AddTask(pTaskMan);
        pTaskMan->SetRoot(static_cast<FuzzRoot*>(FuzzRoot::QorCreate()));
        ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        if (nSize <= Script::Datum::kMaxTextSize)
            if (Script::Datum* pRoot =
                    Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz"))
            {
                ResourceGroupMan::ReadGroups("fuzz:/", pRoot);
                pRoot->Release();
            }

        Property::g_Mode = Property::kMode_Logical;
        ToyMan* pMan = ToyMan::CreateFrontEnd();
        if (pMan)
        {
            for (uint32_t u = 0; u < ToyMan::kMaxToys; ++u)
                if (ToyBase* pToy = pMan->GetToy(u, false))
                    pToy->Show(true);
            Property::g_Mode = Property::kMode_Outside;
            uint32_t uTime = 0;
            for (int i = 0; i < 120; ++i)
            {
                uTime += 33;
                pEngine->Update(&uTime);
                if (ResourceGroupMoods::GetCurrentAction() != nullptr)
                    std::abort();
            }
            Property::g_Mode = Property::kMode_Logical;
            for (uint32_t u = 0; u < ResourceGroupMan::GetGroupCount(kResourceType_Moods); ++u)
                pMan->ChangeMoods("Mood,Grub,Mesh,Particle,Camera", ResourceGroupMan::GetGroup(kResourceType_Moods, u)
                                                                         ->GetName()
                                                                         .GetText(),
                                  "fuzz", u & 1u);
            Property::g_Mode = Property::kMode_Outside;
            for (int i = 0; i < 30; ++i)
            {
                uTime += 33;
                pEngine->Update(&uTime);
            }
        }
        Property::g_Mode = Property::kMode_Outside;
        ToyMan::Destroy();
        pTaskMan->RemoveChildren(pTaskMan->GetRoot());
        pTaskMan->SetRoot(nullptr);
        pEngine->Shutdown();
        pEngine->Release();
        pTaskMan->Release();
        pGroups->Release();
        if (ResourceGroupMoods::GetCurrentAction() != nullptr)
            std::abort();
        // The names and criteria the toys took are the input's alone.
        Dictionary::Shutdown();
        if (ProgressTracking::IsInitialised())
            ProgressTracking::Shutdown();
    }
    if (Script::Datum::GetLiveCount() != nLive)
        std::abort();
    Script::Datum::Term();
    return 0;
}
