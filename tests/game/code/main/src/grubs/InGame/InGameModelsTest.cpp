// The shot world's presentation models through the in-game links: while
// they are installed the gadgets' place and clip-length calls reach one mesh
// per name; removing the links drops the meshes.
#include <gtest/gtest.h>

#include "../World/RecordingMeshView.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/World/BaseMesh.h"
#include "support/AssertCatcher.h"

TEST(InGameModels, TheInstalledLinksPlaceOneMeshPerNameAndDropThemWhenRemoved)
{
    RecordingMeshes::Get().Clear();
    RecordingMeshResource plug;
    plug.clips = {{"Idle", 1.0f}, {"PlugRight", 0.5f}};
    RecordingMeshes::Get().Add("3DPlug", plug);
    const MeshViewFactory pOld = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
    AssertCatcher asserts;
    // The engine's start may have installed the links already: start from
    // none and put back what was there.
    ShotWorldHooks* pBefore = &ShotWorld::Get();
    InGameLinks::Install(false);
    const bool bWasInstalled = &ShotWorld::Get() != pBefore;
    // The defaults answer nothing and make no mesh.
    ShotWorld::Get().PlaceModel("3DPlug", 1.0f, 2.0f, true);
    EXPECT_EQ(ShotWorld::Get().GetModelAnimLength("3DPlug", "PlugRight"), 0.0f);
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 0u);

    InGameLinks::Install(true);
    ShotWorld::Get().PlaceModel("3DPlug", 1.0f, 2.0f, true);
    ShotWorld::Get().PlaceModel("3DPlug", 3.0f, 4.0f, true);
    EXPECT_EQ(ShotWorld::Get().GetModelAnimLength("3DPlug", "PlugRight"), 0.5f);
    EXPECT_EQ(ShotWorld::Get().GetModelAnimLength("ReticleSquare", "Idle"), 0.0f);
    ShotWorld::Get().PlayModelAnim("3DPlug", "PlugRight");
    InGameLinks::UpdateModels(0.25f);
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 1u);
    EXPECT_EQ(RecordingMeshes::Get().m_uLive, 1u);
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: position").size(), 2u);
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: pose 1 0.25 1").size(), 1u);
    InGameLinks::Install(false);
    EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
    EXPECT_EQ(asserts.Count(), 0u);

    if (bWasInstalled)
        InGameLinks::Install(true);
    BaseMesh::SetViewFactory(pOld);
}
