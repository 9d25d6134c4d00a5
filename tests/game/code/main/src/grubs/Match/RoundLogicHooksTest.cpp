// The round logic's default hooks: each one that forwards to a manager does
// nothing while the manager has no instance, and reaches the instance when
// there is one (the loading screen's tick, the visual landscape's visible
// flag and rebuild, the random landscape objects, the logical GUI input and
// the graphical resource manager's single-resource loads).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/LoadingScreen.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/LodLand.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XGraphicalResourceManager.h"

namespace
{
struct DefaultCall
{
    const char* pszName;
    std::function<void(RoundLogicHooks&)> call;
};

// A plain task that is not the random-object manager.
class OtherTask : public TaskObject
{
};

// Every default that forwards to a manager of its own.
std::vector<DefaultCall> ForwardingDefaults(TaskObject* pTask)
{
    return {
        {"LoadingUpdate", [](RoundLogicHooks& h) { h.LoadingUpdate(); }},
        {"LoadPreviewTextures", [](RoundLogicHooks& h) { h.LoadPreviewTextures(); }},
        {"LoadLandscapeTextures", [](RoundLogicHooks& h) { h.LoadLandscapeTextures(false); }},
        {"LoadFortTextures", [](RoundLogicHooks& h) { h.LoadLandscapeTextures(true); }},
        {"LoadBundle", [](RoundLogicHooks& h) { h.LoadBundle("bundles:/GuiBackMain.bdl"); }},
        {"UnloadBundle", [](RoundLogicHooks& h) { h.UnloadBundle("bundles:/GuiBackMain.bdl"); }},
        {"SetSmokeInGame", [](RoundLogicHooks& h) { h.SetSmokeInGame(true); }},
        {"SetSmokeFrontEnd", [](RoundLogicHooks& h) { h.SetSmokeInGame(false); }},
        {"LoadPhysicsDescriptors", [](RoundLogicHooks& h) { h.LoadPhysicsDescriptors(); }},
        {"ShowLand", [](RoundLogicHooks& h) { h.SetLandVisible(true); }},
        {"HideLand", [](RoundLogicHooks& h) { h.SetLandVisible(false); }},
        {"RebuildLandscape3D", [](RoundLogicHooks& h) { h.RebuildLandscape3D(); }},
        {"PlaceRandomObjects", [pTask](RoundLogicHooks& h) { h.PlaceRandomObjects(pTask); }},
        {"DropRandomObjects", [pTask](RoundLogicHooks& h) { h.DropRandomObjects(pTask); }},
        {"StartBackground", [](RoundLogicHooks& h) { h.StartBackground(); }},
        {"LoadAudioGroup", [](RoundLogicHooks& h) { h.LoadAudioGroup("Fendle/Narrator/Contingency"); }},
        {"UnloadAudioGroup", [](RoundLogicHooks& h) { h.UnloadAudioGroup("Fendle/Narrator/Contingency"); }},
        {"LoadTeamResource", [](RoundLogicHooks& h) { EXPECT_TRUE(h.LoadTeamResource("gravestones:/", "Cross")); }},
        {"ReleaseTeamResource", [](RoundLogicHooks& h) { EXPECT_TRUE(h.ReleaseTeamResource("Cross")); }},
    };
}
} // namespace

// Without their managers the defaults change nothing and report nothing;
// the team resources count as loaded and released. A task that is not the
// random-object manager is not taken for one.
TEST(RoundLogicDefaultHooks, WithoutTheirManagersDoNothing)
{
    ASSERT_EQ(LoadingScreen::GetInstance(), nullptr);
    ASSERT_EQ(LandscapeMan::GetInstance(), nullptr);
    ASSERT_EQ(Landscape3D::GetSelf(), nullptr);
    ASSERT_EQ(g_pLodLand, nullptr);
    ASSERT_EQ(SmokeEffect::GetInstance(), nullptr);
    ASSERT_EQ(PhysicsMan::GetInstance(), nullptr);
    ASSERT_EQ(RandomLandObjectMan::GetInstance(), nullptr);
    ASSERT_EQ(BackgroundMan::GetInstance(), nullptr);
    ASSERT_EQ(SoundResourceMan::GetInstance(), nullptr);
    ASSERT_EQ(GrmGetManager(), nullptr);
    OtherTask other;
    RoundLogicHooks hooks;
    for (TaskObject* pTask : {static_cast<TaskObject*>(nullptr), static_cast<TaskObject*>(&other)})
        for (const DefaultCall& rCall : ForwardingDefaults(pTask))
        {
            AssertCatcher asserts;
            rCall.call(hooks);
            EXPECT_EQ(asserts.Count(), 0u) << rCall.pszName;
        }
    // Nothing made a manager on the way.
    EXPECT_EQ(GrmGetManager(), nullptr);
    EXPECT_EQ(RandomLandObjectMan::GetInstance(), nullptr);
}

// The loading screen refreshes once for the round's update while it loads.
TEST(RoundLogicDefaultHooks, LoadingUpdateTicksTheLoadingScreen)
{
    struct Frames : LoadingScreenHooks
    {
        bool RenderFrame(uint32_t) override
        {
            ++nFrames;
            return true;
        }
        int nFrames = 0;
    } frames;
    LoadingScreen::SetHooks(&frames);
    {
        LoadingScreen screen;
        RoundLogicHooks().LoadingUpdate();
        EXPECT_EQ(frames.nFrames, 1);
    }
    LoadingScreen::SetHooks(nullptr);
}

// Land is shown only over a landscape the landscape manager holds, hidden
// with or without one; the rebuild redraws the whole span array of the
// landscape it holds into the visual landscape.
TEST(RoundLogicDefaultHooks, LandVisibilityAndRebuildFollowTheHeldLandscape)
{
    struct Rebuilds : Landscape3D
    {
        void RebuildRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SpanArray* pSpans) override
        {
            regions.push_back({x0, y0, x1, y1});
            pLast = pSpans;
        }
        std::vector<std::vector<int32_t>> regions;
        const SpanArray* pLast = nullptr;
    };
    const LodLandFactory pFactory = GetLodLandFactory();
    SetLodLandFactory(nullptr);
    TaskManager* pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    pTm->AddRef();
    LandscapeMan* pMan = static_cast<LandscapeMan*>(LandscapeMan::c_class.GetCreateFunction()());
    ASSERT_NE(pMan, nullptr);
    pMan->AddRef();
    {
        Rebuilds land;
        g_pLodLand = &land;
        RoundLogicHooks hooks;

        pMan->SetActive(false);
        hooks.SetLandVisible(true);
        EXPECT_FALSE(land.IsVisible());
        hooks.RebuildLandscape3D();
        EXPECT_TRUE(land.regions.empty());

        pMan->SetActive(true);
        hooks.SetLandVisible(true);
        EXPECT_TRUE(land.IsVisible());
        hooks.RebuildLandscape3D();
        EXPECT_EQ(land.regions, (std::vector<std::vector<int32_t>>{{0, 0, 768, 384}}));
        EXPECT_EQ(land.pLast, &pMan->GetLandscape().GetCollisionMap());

        pMan->SetActive(false);
        hooks.SetLandVisible(false);
        EXPECT_FALSE(land.IsVisible());
        g_pLodLand = nullptr;
    }
    pMan->Release();
    pTm->Release();
    SetLodLandFactory(pFactory);
}

// The objects are fixed for the landscape into the match's lists, and the
// round's objects are dropped from those lists.
TEST(RoundLogicDefaultHooks, RandomObjectsArePlacedAndDroppedByTheirManager)
{
    static int s_nBarrels = 0;
    s_nBarrels = 0;
    RandomLandObjectHooks::StandInClear();
    RandomLandObjectMan::GetHooks().DropBarrel = [](const float*) { ++s_nBarrels; };
    RandomLandObjectMan* pMan = QorNewTask<RandomLandObjectMan>();
    pMan->AddRef();
    pMan->Initialise();
    RoundLogicHooks hooks;

    // No landscape object asked for: placing empties the lists.
    PreviewLandData data;
    g_pPlacementLandData = &data;
    RandomLandObjectHooks::StandInSetCount(LandObjectList::Barrels, 2);
    hooks.PlaceRandomObjects(pMan);
    EXPECT_EQ(RandomLandObjectHooks::StandInGetCount(LandObjectList::Barrels), 0u);
    EXPECT_FALSE(pMan->ArePositionsChosen());

    RandomLandObjectHooks::StandInSetCount(LandObjectList::Barrels, 3);
    hooks.DropRandomObjects(pMan);
    EXPECT_EQ(s_nBarrels, 3);

    g_pPlacementLandData = nullptr;
    pMan->Release();
    RandomLandObjectMan::ResetHooks();
    RandomLandObjectHooks::StandInClear();
}

// The logical GUI input loses every link and channel at the round's end.
TEST(RoundLogicDefaultHooks, ClearGuiInputEmptiesTheLogicalGuiInput)
{
    LogicalGuiInput::Reset();
    const uint32_t uOwner = LogicalGuiInput::NewOwnerId();
    auto handle = [](void*, const PropertyInputEvent&) { return true; };
    ASSERT_TRUE(LogicalGuiInput::DefineLink("Fire", uOwner, handle, nullptr));
    ASSERT_TRUE(LogicalGuiInput::AttachLink("Fire", 5, uOwner));
    LogicalGuiInput::Enable(5);
    RoundLogicHooks().ClearGuiInput();
    EXPECT_EQ(LogicalGuiInput::GetLinkCount(5), 0u);
    EXPECT_FALSE(LogicalGuiInput::IsEnabled(5));
    EXPECT_FALSE(LogicalGuiInput::IsLinkDefined("Fire", uOwner));
}

// A team resource goes to the graphical resource manager's single-resource
// load with the progress callback taken off for the load and put back
// after; a resource that cannot be loaded answers false.
TEST(RoundLogicDefaultHooks, TeamResourcesGoToTheGraphicalResourceManager)
{
    const bool bRegister = !QorGetRezur()->FindClass(XGraphicalResourceManager::c_class.GetClassGuid());
    if (bRegister)
        QorGetRezur()->RegisterClass(&XGraphicalResourceManager::c_class);
    XGraphicalResourceManager* pManager = QorGetSingleton<XGraphicalResourceManager>();
    ASSERT_NE(pManager, nullptr);
    pManager->AddRef();
    static int s_nProgress = 0;
    const XGrmProgressCallback pfnProgress = [](uint32_t, uint32_t) { ++s_nProgress; };
    const XGrmProgressCallback pfnBefore = pManager->SetProgressCallback(pfnProgress);
    {
        AssertCatcher asserts;
        EXPECT_FALSE(RoundLogicHooks().LoadTeamResource("nowhere:/", "NoSuchGravestone"));
        EXPECT_GT(asserts.Count(), 0u);
    }
    EXPECT_EQ(s_nProgress, 0);
    EXPECT_EQ(pManager->SetProgressCallback(pfnBefore), pfnProgress);
    // Releasing a name the manager does not hold is no failure.
    EXPECT_TRUE(RoundLogicHooks().ReleaseTeamResource("NoSuchGravestone"));
    pManager->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
    EXPECT_EQ(GrmGetManager(), nullptr);
    if (bRegister)
        QorGetRezur()->UnregisterClass(&XGraphicalResourceManager::c_class);
}
