// The gadgets' named models against the recording resource manager: one
// mesh per name however often it is placed, clip lengths read from the mesh,
// a clip played once to its end and held, and names or clips the data does
// not have answered quietly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingMeshView.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/NamedModels.h"
#include "support/AssertCatcher.h"

namespace
{
class NamedModelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingMeshes::Get().Clear();
        RecordingMeshResource plug;
        plug.clips = {{"Idle", 1.0f}, {"PlugRight", 0.5f}, {"PlugLeft", 0.75f}};
        RecordingMeshes::Get().Add("3DPlug", plug);
        m_pOldFactory = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
    }
    void TearDown() override
    {
        m_Models.Clear();
        BaseMesh::SetViewFactory(m_pOldFactory);
        EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
    }
    RecordingMeshView* Plug() const { return static_cast<RecordingMeshView*>(m_Models.FindView("3DPlug")); }

    NamedModels m_Models;
    MeshViewFactory m_pOldFactory = nullptr;
};

TEST_F(NamedModelsTest, PlacingMakesOneMeshPerNameAndPlacingAgainMovesIt)
{
    m_Models.Place("3DPlug", 10.0f, 20.0f, true);
    ASSERT_NE(Plug(), nullptr);
    m_Models.Place("3DPlug", 30.0f, 40.0f, false);
    m_Models.Place("3DPlug", 50.0f, 60.0f, true);
    EXPECT_EQ(m_Models.GetCount(), 1u);
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 1u);
    // Made hidden on the grubs' layer, then moved and shown as asked.
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: "),
              (std::vector<std::string>{"3DPlug: create Main:Grubs", "3DPlug: visible 0", "3DPlug: position 10 20 0",
                                        "3DPlug: visible 1", "3DPlug: position 30 40 0", "3DPlug: visible 0",
                                        "3DPlug: position 50 60 0", "3DPlug: visible 1"}));
    m_Models.Clear();
    EXPECT_EQ(m_Models.GetCount(), 0u);
    EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
}

TEST_F(NamedModelsTest, AClipLengthAnswersFromTheMeshAndUnknownNamesAnswerZeroQuietly)
{
    AssertCatcher asserts;
    // Asked before it was ever placed: the mesh is made (hidden) to answer,
    // so the answer does not depend on what was shown first.
    EXPECT_EQ(m_Models.GetClipLength("3DPlug", "PlugRight"), 0.5f);
    EXPECT_EQ(m_Models.GetClipLength("3DPlug", "PlugLeft"), 0.75f);
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: visible"), std::vector<std::string>{"3DPlug: visible 0"});
    EXPECT_EQ(m_Models.GetClipLength("3DPlug", "NoSuchClip"), 0.0f);
    EXPECT_EQ(m_Models.GetClipLength("3DPlug", ""), 0.0f);
    EXPECT_EQ(m_Models.GetClipLength("3DPlug", nullptr), 0.0f);
    // A name the data lacks is looked up once and answers 0 from then on;
    // placing and playing it do nothing.
    EXPECT_EQ(m_Models.GetClipLength("NoSuchModel", "PlugRight"), 0.0f);
    m_Models.Place("NoSuchModel", 1.0f, 2.0f, true);
    m_Models.Play("NoSuchModel", "PlugRight");
    m_Models.Update(0.1f);
    EXPECT_EQ(m_Models.GetClipLength("NoSuchModel", "PlugRight"), 0.0f);
    EXPECT_EQ(m_Models.FindView("NoSuchModel"), nullptr);
    m_Models.Place(nullptr, 0.0f, 0.0f, true);
    m_Models.Place("", 0.0f, 0.0f, true);
    EXPECT_EQ(m_Models.GetClipLength(nullptr, "PlugRight"), 0.0f);
    EXPECT_EQ(m_Models.GetCount(), 2u);
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 1u);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(NamedModelsTest, AClipPlaysOnceToItsEndAndHoldsAndAnEmptyNameStopsIt)
{
    // Playing a model never placed does not make it.
    m_Models.Play("3DPlug", "PlugRight");
    EXPECT_EQ(m_Models.GetCount(), 0u);

    m_Models.Place("3DPlug", 0.0f, 0.0f, true);
    m_Models.Play("3DPlug", "PlugLeft");
    EXPECT_EQ(Plug()->m_uLastPoseClip, 2u);
    EXPECT_EQ(Plug()->m_fLastPoseTime, 0.0f);
    m_Models.Update(0.5f);
    EXPECT_EQ(Plug()->m_fLastPoseTime, 0.5f);
    m_Models.Update(0.5f);
    EXPECT_EQ(Plug()->m_fLastPoseTime, 0.75f);
    EXPECT_EQ(Plug()->m_fLastPoseWeight, 1.0f);
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: updatepose").size(), 1u);
    // Played out: later frames pose nothing.
    const uint64_t uPoses = RecordingMeshes::Get().m_uPoses;
    m_Models.Update(0.5f);
    EXPECT_EQ(RecordingMeshes::Get().m_uPoses, uPoses);

    // A clip the mesh lacks leaves the model as it is; "" stops a playing
    // one and puts the mesh back at rest.
    m_Models.Play("3DPlug", "PlugRight");
    m_Models.Play("3DPlug", "NoSuchClip");
    m_Models.Update(0.25f);
    EXPECT_EQ(Plug()->m_uLastPoseClip, 1u);
    EXPECT_EQ(Plug()->m_fLastPoseTime, 0.25f);
    m_Models.Play("3DPlug", "");
    EXPECT_EQ(RecordingMeshes::Get().Find("3DPlug: stopanims -1").size(), 1u);
    m_Models.Update(0.1f);
    EXPECT_EQ(RecordingMeshes::Get().m_uPoses, uPoses + 2);
}
} // namespace
