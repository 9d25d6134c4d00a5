// The grub poser core on a recorded face rig: meshes built once, attachments
// and their resource files, the slots' clock, the class-wide emote settings
// table, and snapshots of the pose state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GrubPoserTestSupport.h"
#include "RecordingMeshView.h"
#include "support/AssertCatcher.h"

namespace
{
// Checks the poser core against recordings: MakePoser gives a poser with a mesh on the test rig,
// the tests drive it, and the results are read back from the poser, the loader's list of calls and
// the recorded mesh log. Clip turns a rig clip's name into the number the poser uses. Posers from
// MakePoser are held in m_Posers and live on after a test's own pointer is gone, which matters for
// the instance count and the emote settings table, as the class shares both.
class GrubPoserCoreTest : public GrubPoserFixture
{
protected:
    uint32_t Clip(const char* pszName)
    {
        const auto& clips = TestRigClips();
        for (uint32_t i = 0; i < clips.size(); ++i)
            if (clips[i].first == pszName)
                return i;
        return ~0u;
    }
};

TEST_F(GrubPoserCoreTest, MeshIsBuiltOnceAndKeepsTheNewClass)
{
    GrubPoserCore* p = MakePoser();
    MeshView* pFirst = p->GetMesh();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(p->GetElectrocutedMesh(), nullptr);
    EXPECT_EQ(p->GetPoseClip(GrubPoserCore::kClip_EyesLR), Clip("EyesLR"));
    EXPECT_FLOAT_EQ(p->GetProperties().Neck, 2.5f);
    EXPECT_FLOAT_EQ(p->GetProperties().NBln, 6.5f);
    EXPECT_FLOAT_EQ(p->GetProperties().Coyn, 10.0f);
    EXPECT_FLOAT_EQ(p->GetProperties().IZon, 20.0f);
    // A second CreateMesh succeeds without building: the mesh pointer stays the first one, while
    // the class name moves on to "Big".
    EXPECT_EQ(p->CreateMesh("Big", "Main:Grubs", false), S_OK);
    EXPECT_EQ(p->GetMesh(), pFirst);
    EXPECT_STREQ(p->GetGrubClassGID(), "Big");
    EXPECT_EQ(GrubPoserCore::GetInstanceCount(), 1u);

    AssertCatcher catcher;
    GrubPoserCore* pNone = QorNewTask<GrubPoserCore>();
    pNone->AddRef();
    EXPECT_EQ(pNone->CreateMesh("Nobody", "", false), E_FAIL);
    EXPECT_TRUE(catcher.Saw("Can't find the grubclass group resource"));
    EXPECT_EQ(pNone->CreateMesh("", "", false), E_FAIL);
    EXPECT_TRUE(catcher.Saw("There needs to be a GrubClassGID"));
    pNone->Release();
}

// What a grub wears is made on the accessory layer until its poser names
// layers of its own (a match's grub names its body's, so that the pass that
// draws the body draws the hat over it); the choice holds for what is put
// on later, and null gives the accessory layer back.
TEST_F(GrubPoserCoreTest, AttachmentsAreMadeOnTheLayersThePoserNames)
{
    const struct
    {
        const char* pszLayers; // null: as a new poser has them
        const char* pszMade;
    } cases[] = {
        {nullptr, "MainBack:Accessories,ForegroundShadow:Shadow"},
        {"Main:Grubs,ForegroundShadow:Shadow", "Main:Grubs,ForegroundShadow:Shadow"},
    };
    for (const auto& c : cases)
    {
        GrubPoserCore* p = MakePoser();
        if (c.pszLayers)
            p->SetAttachmentLayers(c.pszLayers);
        EXPECT_STREQ(p->GetAttachmentLayers(), c.pszMade);
        // Both rows make meshes of the same names, so creations left in the log by the first row
        // would be found again in the second and break the one-entry comparisons.
        RecordingMeshes::Get().m_Log.clear();
        ASSERT_EQ(p->PutOnAttachment("Hat01", "Sco", false), S_OK);
        ASSERT_EQ(p->PutOnAttachment("Glasses01", "Sco", false), S_OK);
        // The mesh name joins the first two arguments, Hat01 and Sco giving Hat01Sco. Comparing
        // with a one-entry list checks the layers and also that the mesh was made once.
        EXPECT_EQ(RecordingMeshes::Get().Find("Hat01Sco: create"),
                  std::vector<std::string>{std::string("Hat01Sco: create ") + c.pszMade});
        EXPECT_EQ(RecordingMeshes::Get().Find("Glasses01Sco: create"),
                  std::vector<std::string>{std::string("Glasses01Sco: create ") + c.pszMade});
    }
    GrubPoserCore* p = MakePoser();
    p->SetAttachmentLayers("Main:Grubs,ForegroundShadow:Shadow");
    p->SetAttachmentLayers(nullptr);
    EXPECT_STREQ(p->GetAttachmentLayers(), GrubPoserCore::kAttachmentLayers);
}

TEST_F(GrubPoserCoreTest, AttachmentsLoadOnceAndReleaseTheOldFirst)
{
    GrubPoserCore* p = MakePoser();
    ASSERT_EQ(p->PutOnAttachment("Hat01", "Sco", false), S_OK);
    ASSERT_EQ(p->PutOnAttachment("Hat01", "Sco", false), S_OK);
    EXPECT_EQ(m_Loader.m_Calls, (std::vector<std::string>{"load Attachments/Hat01 Hat01"}));
    EXPECT_NE(p->GetAttachment(kGrubAttachment_Head), nullptr);
    ASSERT_EQ(p->PutOnAttachment("Hat02", "Sco", false), S_OK);
    // The whole call list is compared because order counts: Hat01 is released before Hat02 is
    // loaded, so the two are not held at once.
    EXPECT_EQ(m_Loader.m_Calls, (std::vector<std::string>{"load Attachments/Hat01 Hat01", "release Hat01",
                                                          "load Attachments/Hat02 Hat02"}));
    EXPECT_STREQ(p->GetAttachmentName(kGrubAttachment_Head), "Hat02");
    EXPECT_EQ(RecordingMeshes::Get().Find("GrubScout: attach Hat02Sco HeadTop").size(), 1u);

    // Head and eyes covered: the head slot.
    ASSERT_EQ(p->PutOnAttachment("Helmet01", "Sco", false), S_OK);
    EXPECT_STREQ(p->GetAttachmentName(kGrubAttachment_Head), "Helmet01");
    EXPECT_TRUE(p->GetAttachmentName(kGrubAttachment_Eyes).IsEmpty());

    // Trinkets say which locator they hang on.
    ASSERT_EQ(p->PutOnAttachment("Trinket02", "Sco", false), S_OK);
    // Masking with both trinket flags shows that exactly one is set. Putting on Trinket01 next
    // must clear flag 2 as well as set flag 1.
    EXPECT_EQ(p->GetProperties().Flag & (ActorProperties::kFlag_Trinket1 | ActorProperties::kFlag_Trinket2),
              ActorProperties::kFlag_Trinket2);
    ASSERT_EQ(p->PutOnAttachment("Trinket01", "Sco", false), S_OK);
    EXPECT_EQ(p->GetProperties().Flag & (ActorProperties::kFlag_Trinket1 | ActorProperties::kFlag_Trinket2),
              ActorProperties::kFlag_Trinket1);

    EXPECT_EQ(p->PutOnAttachment("", "Sco", true), E_FAIL);
    EXPECT_EQ(p->PutOnAttachment("Nothing", "Sco", false), E_FAIL);
    // The default stands in for an unknown name of five letters or more.
    EXPECT_EQ(p->PutOnAttachment("Nothing", "Sco", true), S_OK);
    // The slot keeps the name that was asked for, not the default's.
    EXPECT_STREQ(p->GetAttachmentName(kGrubAttachment_Trinket), "Nothing");

    p->RemoveAttachment(kGrubAttachment_Head);
    EXPECT_EQ(p->GetAttachment(kGrubAttachment_Head), nullptr);
    EXPECT_EQ(m_Loader.m_Calls.back(), "release Helmet01");
    AssertCatcher catcher;
    EXPECT_EQ(p->GetAttachment(4), nullptr);
    EXPECT_TRUE(catcher.Saw("Attachment does not exist"));
}

TEST_F(GrubPoserCoreTest, SlotsAdvanceOnTheLogicalClock)
{
    GrubPoserCore* p = MakePoser();
    // "Happy" is 1.0 s long.
    const int32_t nLoop = p->PlaySlotAnim(Clip("Happy"), 1.0f, true, 1.0f, "loop");
    const int32_t nOnce = p->PlaySlotAnim(Clip("Shrug"), 1.0f, false, 1.0f, "once");
    ASSERT_EQ(nLoop, 0);
    ASSERT_EQ(nOnce, 1);
    for (int i = 0; i < 30; ++i)
        p->AdvanceSlots();
    // Each advance adds 0.033 s: thirty make 0.99, and the thirty-first makes 1.023, which wraps
    // to 0.023 on the 1.0 s loop. The single play stops at its clip's end, 0.5, instead of running
    // on to 1.023.
    EXPECT_NEAR(p->GetSlot(0).Time, 0.99f, 1e-5f);
    p->AdvanceSlots();
    EXPECT_NEAR(p->GetSlot(0).Time, 0.023f, 1e-5f);
    EXPECT_EQ(p->GetSlot(1).Time, 0.5f);
    EXPECT_TRUE(p->IsSlotFinished(nOnce));
    EXPECT_EQ(p->GetSlotTimeLeft(nOnce), 0.0f);
    // PlaySlotAnim returns -1 when it has no slot to give, so the queries and StopSlot must accept
    // that handle: it counts as not finished, with no time left.
    EXPECT_FALSE(p->IsSlotFinished(-1));
    EXPECT_EQ(p->GetSlotTimeLeft(-1), 0.0f);
    p->StopSlot(-1);

    // Slot 1 has finished but was not stopped, so it is still taken and the fill starts at 2. Six
    // more plays use up all eight slots.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(p->PlaySlotAnim(Clip("Wave"), 2.0f, false, 0.5f, "fill"), i);
    EXPECT_FLOAT_EQ(p->GetSlot(7).Speed, 0.5f);
    AssertCatcher catcher;
    EXPECT_EQ(p->PlaySlotAnim(Clip("Wave"), 1.0f, false, 1.0f, "ninth"), -1);
    EXPECT_TRUE(catcher.Saw("Not enough concurrent anims in the grub poser!"));
    p->StopSlot(3);
    EXPECT_TRUE(p->GetSlot(3).IsFree());
    EXPECT_EQ(p->PlaySlotAnim(Clip("Wave"), 1.0f, false, 1.0f, "again"), 3);
}

TEST_F(GrubPoserCoreTest, EmoteSettingsTableLivesWithTheGrubs)
{
    const uint32_t uClips = static_cast<uint32_t>(TestRigClips().size());
    float af[3];
    {
        GrubPoserCore* a = MakePoser();
        EXPECT_EQ(GrubPoserCore::GetEmoteSettingsCount(), uClips);
        GrubPoserCore::GetEmoteSettings(Clip("Happy"), af);
        EXPECT_EQ(af[0], 1.0f);
        EXPECT_EQ(af[1], 0.0f);
        EXPECT_FLOAT_EQ(af[2], 0.8f);
        // A change survives the second grub: the table is not rebuilt.
        GrubPoserCore::SetEmoteSettings(a->GetMesh(), "Happy", 0.5f, 0.5f, 0.5f);
        MakePoser();
        GrubPoserCore::GetEmoteSettings(Clip("Happy"), af);
        EXPECT_EQ(af[0], 0.5f);
        // A mesh with more clips grows the table to its clip count.
        MakePoser("Big");
        // Entries run from 0 to uClips + 5 after the growth; the last of them, new to the table,
        // starts with 1 as its first setting.
        EXPECT_EQ(GrubPoserCore::GetEmoteSettingsCount(), uClips + 6);
        GrubPoserCore::GetEmoteSettings(uClips + 5, af);
        EXPECT_EQ(af[0], 1.0f);
    }
    {
        AssertCatcher catcher;
        GrubPoserCore::GetEmoteSettings(uClips + 6, af);
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(af[2], 1.0f);
    }
    // Leaving the blocks above released nothing, as the posers live on in m_Posers. The table
    // empties once no poser is left, so every one is released here.
    for (GrubPoserCore* p : m_Posers)
        p->Release();
    m_Posers.clear();
    EXPECT_EQ(GrubPoserCore::GetInstanceCount(), 0u);
    EXPECT_EQ(GrubPoserCore::GetEmoteSettingsCount(), 0u);
    MakePoser();
    GrubPoserCore::GetEmoteSettings(Clip("Happy"), af);
    // The rebuilt table is back at the default 1; the 0.5 set earlier went with the old one.
    EXPECT_EQ(af[0], 1.0f);
    GrubPoserCore::GetEmoteSettings(Clip("Terror"), af);
    EXPECT_FLOAT_EQ(af[0], 0.1f);
    EXPECT_EQ(af[1], 1.0f);
}

TEST_F(GrubPoserCoreTest, SnapshotRoundTrip)
{
    GrubPoserCore* a = MakePoser();
    // A playing slot, a poked property and seven updates move the state away from a new poser's,
    // so a load that did nothing would be noticed.
    a->PlaySlotAnim(Clip("Wave"), 1.0f, true, 0.25f, "x");
    PokeFloat(a, PropertyCode::Coyn, 33.0f);
    for (int i = 0; i < 7; ++i)
        Step(a);
    ASSERT_EQ(a->GetDataSize(), 481u);
    // The two buffers start with different bytes, so a byte that SaveData leaves unwritten stays
    // 0xAB in one and 0xCD in the other and fails the comparison.
    std::vector<uint8_t> bytes(481, 0xAB), again(481, 0xCD);
    EXPECT_EQ(a->SaveData(bytes.data()), 481u);
    GrubPoserCore* b = MakePoser();
    EXPECT_EQ(b->LoadData(bytes.data()), 481u);
    b->SaveData(again.data());
    EXPECT_EQ(bytes, again);
    EXPECT_EQ(std::memcmp(&a->GetPoseState(), &b->GetPoseState(), GrubPoserCore::kPoseStateSize), 0);
}
} // namespace
