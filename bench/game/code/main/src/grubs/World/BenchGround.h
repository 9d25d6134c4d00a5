// The world benchmarks' ground: flat land from row 600 to the bottom and no
// visual landscape, a postmaster and physics manager of their own, the one
// game task manager of the process (the sound benchmarks' one when it is
// there) and an activity manager. The landscape factory comes back when it
// goes.
#pragma once

#include <memory>

#include "grubs/World/ActivityMan.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "physstep/PhysStepScene.h"

struct BenchGround
{
    explicit BenchGround(bool bIndestructible)
    {
        SetLodLandFactory(nullptr);
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        pLand->SetIndestructible(bIndestructible);
        SpanArray& rMap = pLand->GetCollisionMap();
        rMap.BeginBuild(768);
        for (int32_t x = 0; x < 1536; ++x)
        {
            rMap.NewLine(x);
            rMap.OpenSpan(600);
            rMap.CloseSpan(767);
        }
        pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
        pTaskMan = TaskMan::GetInstance();
        if (!pTaskMan)
            pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        pActivities = static_cast<ActivityMan*>(ActivityMan::c_class.GetCreateFunction()());
        pActivities->AddRef();
        pActivities->Initialise();
    }
    ~BenchGround()
    {
        pActivities->Release();
        pTaskMan->Release();
        pWorld.reset();
        pLand.reset();
        SetLodLandFactory(pFactory);
    }
    BenchGround(const BenchGround&) = delete;
    BenchGround& operator=(const BenchGround&) = delete;

    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
    std::unique_ptr<PhysStepWorld> pWorld;
    TaskMan* pTaskMan = nullptr;
    ActivityMan* pActivities = nullptr;
};
