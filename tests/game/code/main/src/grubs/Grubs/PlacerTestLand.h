// The grub placer tests' landscape: a task manager and a landscape manager
// over an empty landscape of half scale without the visual landscape, the
// logical update running; everything is put back on destruction.
#pragma once

#include "grubs/Landscape3D/LandscapeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xapp/TaskManager.h"

class PlacerTestLand
{
public:
    PlacerTestLand()
    {
        SetLodLandFactory(nullptr);
        m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pTm->AddRef();
        m_pMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
        m_pMan->AddRef();
        m_pMan->GetLandscape().SetScale(0.5f);
        m_pMan->GetLandscape().InitLandscape(false);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
    }
    ~PlacerTestLand()
    {
        TaskManager::SetUpdateType(kUpdateTypeNone);
        LandscapeMan::ResetHooks();
        m_pMan->Release();
        m_pTm->Release();
        SetLodLandFactory(m_pFactory);
    }
    PlacerTestLand(const PlacerTestLand&) = delete;
    PlacerTestLand& operator=(const PlacerTestLand&) = delete;

    BaseLandscape& Land() { return m_pMan->GetLandscape(); }

private:
    LodLandFactory m_pFactory = GetLodLandFactory();
    TaskManager* m_pTm = nullptr;
    LandscapeMan* m_pMan = nullptr;
};
