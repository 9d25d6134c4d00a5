// The editor's object tool in a live physics world over a live landscape:
// limits, settings, grubs, placement against land and other objects,
// removal after terrain changes, and the round trip through the user
// landscape data.
#include "grubs/LandscapeEditor/LandEditorObjectTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "LandEditorTerrainFixture.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "physstep/PhysStepScene.h"
#include "support/AssertCatcher.h"

namespace
{
// Puts an object tool into a stepped physics world above the terrain fixture's land. Tests choose
// a mode, then place through PlaceAt, which goes by way of Frame so that the world and the tool
// advance together.
class LandEditorObjectToolTest : public LandEditorTerrainFixture
{
protected:
    void SetUp() override
    {
        LandEditorTerrainFixture::SetUp();
        m_pWorld = std::make_unique<PhysStepWorld>(PhysStepScene());
        // A barrel shape of the stepper's: an octagonal drum 22 samples
        // across.
        std::vector<uint32_t> px(32 * 32, 0);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                const int32_t ax = x < 16 ? 16 - x : x - 16, ay = y < 16 ? 16 - y : y - 16;
                // Distances are taken from sample 16, so 11 limits the drum to samples 5 to 27 and
                // the sum of 16 cuts the corners: (11, 5) is inside, (11, 6) is not.
                if (ax <= 11 && ay <= 11 && ax + ay <= 16)
                    px[size_t(y) * 32 + size_t(x)] = 0xFF000000u;
            }
        m_pBarrel = std::make_unique<AvatarDescriptor>();
        m_pBarrel->Compile(px.data(), 32, 32, 1);
        m_pBarrel->m_Name = "Barrel";
        // Read after Compile has processed the samples, because the radius is derived from the
        // descriptor's maximum radius squared.
        m_pBarrel->m_fRadius = std::sqrt(m_pBarrel->m_fMaxRadiusSquared) * 0.5f;
        m_pBarrel->m_bValid = true;
        // The world gets a plain pointer while the fixture keeps ownership. The descriptor
        // therefore has to outlive the world, which it does because TearDown resets the world and
        // leaves m_pBarrel to the fixture's destructor.
        m_pWorld->Man().SetDescriptorSlot(0, m_pBarrel.get());
    }
    void TearDown() override
    {
        // The tool goes before the world in which its objects live, and both go before the terrain
        // underneath is torn down.
        m_pTool.reset();
        m_pWorld.reset();
        LandEditorTerrainFixture::TearDown();
    }
    LandEditorObjectTool& Tool()
    {
        // Created on first use, when SetUp has already built the world, and kept for the rest of
        // the test so that placed objects and settings carry over between calls.
        if (!m_pTool)
        {
            m_pTool = std::make_unique<LandEditorObjectTool>();
            m_pTool->SetActive(true);
        }
        return *m_pTool;
    }
    // One editor frame: the physics step, then the tool's update.
    void Frame()
    {
        m_pWorld->Step();
        Tool().Update();
    }
    // The cursor there, two frames to settle, then "Draw".
    bool PlaceAt(float x, float y)
    {
        Tool().SetCursor({x, y});
        Frame();
        // Frame steps the world before it updates the tool, so what the first update does at the
        // new cursor is only seen by the second step. Placing after one frame could be judged on
        // the old position.
        Frame();
        return Tool().Place();
    }
    void Ground(int32_t nFromRow)
    {
        // Builds a complete mask, empty above nFromRow and solid down to the last row, so the
        // ground does not depend on what a test drew earlier.
        std::vector<uint8_t> mask(static_cast<size_t>(W) * H, 0);
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = nFromRow; y < H; ++y)
                mask[static_cast<size_t>(x) * H + y] = 1;
        SetMask(mask);
    }

    std::unique_ptr<PhysStepWorld> m_pWorld;
    std::unique_ptr<AvatarDescriptor> m_pBarrel;
    std::unique_ptr<LandEditorObjectTool> m_pTool;
};
} // namespace

TEST_F(LandEditorObjectToolTest, AKindsLimitHoldsAndAFullKindHoldsNothing)
{
    Tool().SetObjectMode(kObjectMode_Mine);
    // Six mines stand at x = 100 to 250, 30 units apart. The seventh is tried at 400, well clear
    // of them, so its refusal comes from the limit and not from an overlap.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(PlaceAt(100.0f + 30.0f * static_cast<float>(i), 200.0f)) << i;
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Mine), 6);
    EXPECT_EQ(Tool().CountRemaining(kObjectMode_Mine), 0);
    EXPECT_FALSE(PlaceAt(400.0f, 200.0f));
    EXPECT_EQ(Tool().GetHeld(), nullptr) << "no held mine is shown";
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Mine), 6);
}

TEST_F(LandEditorObjectToolTest, SettingsCycleRoundTheirRanges)
{
    Tool().SetObjectMode(kObjectMode_SentryGun);
    std::vector<int32_t> seen;
    // Eleven readings for ten settings: the last one must show the return from 9 to 0.
    for (int32_t i = 0; i < 11; ++i)
    {
        seen.push_back(Tool().GetSetting(kObjectMode_SentryGun));
        Tool().NextSetting();
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    // One setting number carries two values that are separated on storing. 7 comes out as alliance
    // 2 and facing 1, which fits 1 * 5 + 2 over the ten settings.
    Tool().SetSetting(kObjectMode_SentryGun, 7);
    ASSERT_TRUE(PlaceAt(300.0f, 200.0f));
    UserLandscapeData data;
    Tool().StoreToData(&data);
    ASSERT_EQ(data.GetNumObjects(UserLandscapeObject::kType_SentryGun), 1u);
    EXPECT_EQ(data.GetSentryGun(0).GetAlliance(), 2) << "7 is alliance 2";
    EXPECT_EQ(data.GetSentryGun(0).GetSetting(), 1) << "facing 1";

    Tool().SetObjectMode(kObjectMode_Magnet);
    // One step back from the initial 0 gives 1, so the magnet has two settings and the cycle also
    // closes in this direction.
    Tool().PriorSetting();
    EXPECT_EQ(Tool().GetSetting(kObjectMode_Magnet), 1);
    Tool().SetObjectMode(kObjectMode_Mine);
    Tool().NextSetting();
    EXPECT_EQ(Tool().GetSetting(kObjectMode_Mine), 0) << "mines have no setting";
    Tool().SetObjectMode(kObjectMode_Grub);
    Tool().NextObjectMode();
    EXPECT_EQ(Tool().GetObjectMode(), kObjectMode_Mine) << "grubs round to mines";
}

TEST_F(LandEditorObjectToolTest, SixteenGrubsLeaveNoneHeldAndARemovedGrubIsOfferedNext)
{
    Tool().SetObjectMode(kObjectMode_Grub);
    // The test never chooses a grub: the tool must move on to an unused one after each placement
    // for sixteen to succeed. Grub i stands at x = 30 + 40 * i.
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_TRUE(PlaceAt(30.0f + 40.0f * static_cast<float>(i), 300.0f)) << i;
    Frame();
    EXPECT_EQ(Tool().GetHeld(), nullptr);
    for (int32_t g = 0; g < 16; ++g)
        EXPECT_TRUE(Tool().IsGrubUsed(g));
    // Grub 5 (team 1, slot 1) stands at x = 230: the probe takes it.
    Tool().SetCursor({230.0f, 300.0f});
    Frame();
    Frame();
    ASSERT_TRUE(Tool().RemoveUnderCursor());
    EXPECT_FALSE(Tool().IsGrubUsed(5));
    // With the other fifteen still placed, 5 is the one free number, so the tool has to return to
    // it to have a grub to offer.
    EXPECT_EQ(Tool().GetSetting(kObjectMode_Grub), 5);
    UserLandscapeData data;
    Tool().StoreToData(&data);
    EXPECT_EQ(data.GetNumObjects(UserLandscapeObject::kType_Grub), 15u);
}

TEST_F(LandEditorObjectToolTest, ObjectsMayNotOverlapEachOtherTheLandOrTheEdges)
{
    // Row 600 is (768 - 600) / 2 = 84 units above the bottom.
    Ground(600); // land from world y 84 down
    Tool().SetObjectMode(kObjectMode_Mine);
    ASSERT_TRUE(PlaceAt(300.0f, 200.0f));
    EXPECT_FALSE(PlaceAt(301.0f, 200.0f)) << "on the first mine";
    // Read directly after the refused placement, while the cursor still sits on the first mine;
    // the next PlaceAt would move it.
    EXPECT_TRUE(Tool().IsInvalid());
    EXPECT_NE(Tool().GetCursorObject(), Tool().GetHeld()) << "the invalid-placement cursor shows";
    EXPECT_FALSE(PlaceAt(300.0f, 84.0f)) << "in the land";
    EXPECT_FALSE(PlaceAt(2.0f, 200.0f)) << "over the edge";
    // Twenty units from the first mine is far enough. This success shows that the earlier refusals
    // were due to their positions and did not leave the tool stuck.
    EXPECT_TRUE(PlaceAt(320.0f, 200.0f));
    Tool().SetObjectMode(kObjectMode_Barrel);
    // The overlap rule also holds between kinds: the mine blocks a barrel just as it blocks
    // another mine.
    EXPECT_FALSE(PlaceAt(320.0f, 200.0f)) << "a barrel on a mine";
    EXPECT_TRUE(PlaceAt(500.0f, 200.0f));
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Mine), 2);
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Barrel), 1);
}

TEST_F(LandEditorObjectToolTest, LandOverAnObjectRemovesItAndErasingUnderAPhysicsObjectRemovesThat)
{
    Tool().SetObjectMode(kObjectMode_Barrel);
    ASSERT_TRUE(PlaceAt(300.0f, 200.0f));
    // Checked before the land changes, so that the later true can only be due to the stamp.
    // Floating free is valid for a barrel.
    EXPECT_FALSE(Tool().RemoveInvalidObjects());
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetSize(10);
    brush.Stamp(false, kStroke_DrawLand, {300.0f, 200.0f});
    EXPECT_TRUE(Tool().RemoveInvalidObjects());
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Barrel), 0);

    // A physics object stands on land; the land erased under it, it goes.
    Ground(600);
    Tool().SetObjectMode(kObjectMode_PhysicsObject);
    EXPECT_FALSE(PlaceAt(300.0f, 200.0f)) << "a physics object must touch the land";
    // The surface is at y = 84, so at 86 the object reaches down to it, while at 200 it hung in
    // the air and was refused.
    ASSERT_TRUE(PlaceAt(300.0f, 86.0f));
    EXPECT_FALSE(Tool().RemoveInvalidObjects());
    // The erasing stamp is centred on the surface below the object. Nothing overlaps it
    // afterwards; it becomes invalid by losing its contact.
    brush.Stamp(false, kStroke_Erase, {300.0f, 84.0f});
    EXPECT_TRUE(Tool().RemoveInvalidObjects());
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_PhysicsObject), 0);
}

TEST_F(LandEditorObjectToolTest, StoreThenLoadKeepsEveryObjectSettingAndRotation)
{
    Ground(600);
    Tool().SetObjectMode(kObjectMode_Magnet);
    // The settings stored in this test are not 0, so a value lost on the way would differ from a
    // default and show up.
    Tool().SetSetting(kObjectMode_Magnet, 1);
    ASSERT_TRUE(PlaceAt(100.0f, 200.0f));
    Tool().SetObjectMode(kObjectMode_PhysicsObject);
    Tool().SetSetting(kObjectMode_PhysicsObject, 3);
    for (int32_t i = 0; i < 20; ++i)
    {
        // The input is given again before every frame, and twenty frames add up to a rotation. The
        // check after the loop makes sure it is not 0, otherwise the rotation comparison would
        // prove nothing.
        Tool().SetRotationInput(LandEditorObjectTool::kRotateSpeed);
        Frame();
    }
    EXPECT_GT(Tool().GetRotation(), 0.0f);
    ASSERT_TRUE(PlaceAt(200.0f, 86.0f));
    Tool().SetObjectMode(kObjectMode_SentryGun);
    Tool().SetSetting(kObjectMode_SentryGun, 8);
    ASSERT_TRUE(PlaceAt(300.0f, 200.0f));
    Tool().SetObjectMode(kObjectMode_Grub);
    Tool().SetSetting(kObjectMode_Grub, 9);
    ASSERT_TRUE(PlaceAt(400.0f, 200.0f));
    Tool().SetObjectMode(kObjectMode_Plughole);
    ASSERT_TRUE(PlaceAt(500.0f, 200.0f));

    UserLandscapeData data;
    Tool().StoreToData(&data);
    std::vector<uint8_t> first;
    data.Write(&first);
    LandEditorObjectTool other;
    // The first tool's objects still stand at these positions in the same world, so loading must
    // accept them without the overlap test that PlaceAt is subject to.
    other.LoadFromData(data);
    UserLandscapeData back;
    other.StoreToData(&back);
    std::vector<uint8_t> second;
    back.Write(&second);
    // Comparing the written bytes covers whatever Write puts out, including the order of the
    // objects. The field checks below name what went wrong if a single value is lost.
    EXPECT_EQ(first, second);
    EXPECT_EQ(back.GetPhysicsObject(0).GetMeshIndex(), 3);
    EXPECT_FLOAT_EQ(back.GetPhysicsObject(0).GetRotation(), data.GetPhysicsObject(0).GetRotation());
    // Four grubs to a team: 9 = 2 * 4 + 1, hence team 2, slot 1.
    EXPECT_EQ(back.GetGrub(0).GetTeam(), 2);
    EXPECT_EQ(back.GetGrub(0).GetSlot(), 1);
    EXPECT_EQ(other.GetSetting(kObjectMode_Grub), 0) << "the first unused grub";
    EXPECT_TRUE(other.AnyPlaced());

    // Values another source gives that the tool cannot place are reported
    // and skipped.
    UserLandscapeData bad;
    auto* pMagnet = static_cast<UserLandscapeElectromagnet*>(bad.AddObject(UserLandscapeObject::kType_Electromagnet));
    // Just outside the range, as magnets have settings 0 and 1 only. Team 9 below is likewise
    // beyond the four teams that sixteen grubs make up.
    pMagnet->SetPolarity(2);
    auto* pGrub = static_cast<UserLandscapeGrub*>(bad.AddObject(UserLandscapeObject::kType_Grub));
    pGrub->SetTeam(9);
    pGrub->SetSlot(0);
    AssertCatcher reports;
    other.LoadFromData(bad);
    // Neither bad object was placed, and the objects of the earlier load are gone too, so loading
    // replaces the tool's contents and does not add to them.
    EXPECT_FALSE(other.AnyPlaced());
    EXPECT_TRUE(reports.Saw("cannot place"));

    // A theme change takes only the physics objects.
    EXPECT_TRUE(Tool().RemovePhysicsObjects());
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_PhysicsObject), 0);
    EXPECT_EQ(Tool().GetNumPlaced(kObjectMode_Magnet), 1);
}
