// The mesh entity against a recording resource manager: names, instance
// creation, the transform kept before the instance exists, colours and the
// remembered shader parameter, snapshots that re-create or drop the
// instance; the channels replayed step by step against float32 values
// worked out here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingMeshView.h"
#include "WorldTestSupport.h"
#include "grubs/World/BaseMesh.h"
#include "support/AssertCatcher.h"

namespace
{
// Fixture that gives a test one fresh mesh whose instances are recording views. The resources and
// the log live in the RecordingMeshes singleton, so SetUp clears it first and TearDown checks that
// no view outlived the mesh.
class BaseMeshTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordingMeshes::Get().Clear();
        RecordingMeshResource grub;
        // A clip's index is its place in this list: Walk 0, Base 1, Jump 2, Swing 3, Wave 4. The
        // tests pass these numbers directly, so reordering the list or changing a length breaks
        // their step counts. "Base" is the name the mesh looks up as its rest clip.
        grub.clips = {{"Walk", 0.5f}, {"Base", 1.0f}, {"Jump", 0.05f}, {"Swing", 0.2f}, {"Wave", 0.1f}};
        grub.bColourSet = true;
        // The kind decides the uniform type the tests cast to: 'c' is read as XUniformVector4f and
        // 'f' as XUniformFloat.
        grub.parameters = {{"Skin|Tint", 'c'}, {"Skin|Glow", 'f'}};
        RecordingMeshes::Get().Add("Grub", grub);
        RecordingMeshResource rock;
        // Rock has no "Base" clip on purpose, which gives the tests a mesh whose rest clip lookup
        // fails.
        rock.clips = {{"Roll", 1.0f}};
        RecordingMeshes::Get().Add("Rock", rock);
        // The factory is global to BaseMesh, so the previous one is kept and put back in TearDown
        // for whatever runs afterwards.
        m_pOldFactory = BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        m_pMesh = QorNewTask<BaseMesh>();
        m_pMesh->AddRef();
    }
    void TearDown() override
    {
        // Balances the AddRef in SetUp. It has to come before the live count below, because the
        // mesh may still hold its view at this point.
        m_pMesh->Release();
        BaseMesh::SetViewFactory(m_pOldFactory);
        EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }
    // Names the resource and creates its instance. A failing ASSERT_NE returns from Load alone;
    // the calling test carries on, so tests that use View() depend on this having passed.
    void Load(const char* pszName = "Grub", const char* pszLayers = "Main:Front")
    {
        m_pMesh->SetResourceName(pszName);
        m_pMesh->CreateInstance(pszLayers);
        ASSERT_NE(m_pMesh->GetView(), nullptr);
    }
    // Null while the mesh has no instance. The cast holds because SetUp installed the factory that
    // makes RecordingMeshView objects.
    RecordingMeshView* View() const { return static_cast<RecordingMeshView*>(m_pMesh->GetView()); }
    std::vector<uint8_t> Save() const
    {
        std::vector<uint8_t> v(m_pMesh->GetDataSize());
        EXPECT_EQ(m_pMesh->SaveData(v.data()), v.size());
        return v;
    }
    // Restoring takes two calls, LoadData for the bytes and then PostLoad. The tests look at the
    // instance after both, when it has been re-created or dropped to match the block.
    void Restore(const std::vector<uint8_t>& v)
    {
        EXPECT_EQ(m_pMesh->LoadData(v.data()), v.size());
        m_pMesh->PostLoad();
    }
    // One 33 ms step at game time uNow.
    void Step(uint32_t uNow)
    {
        SetTime(uNow);
        // The return value is 33 even for a mesh without an instance, as the first test shows.
        EXPECT_EQ(m_pMesh->LogicalUpdate(uNow), 33);
    }
    // Repeats the step in float32, multiplying before adding, because the tests compare times with
    // exact equality. Sixteen calls accumulate rounding that a single product of 16 and 0.033 need
    // not reproduce, so expected values should be built by repeated calls.
    static float Advance(float fTime, float fSpeed) { return fTime + 33.0f / 1000.0f * fSpeed; }

    MeshViewFactory m_pOldFactory = nullptr;
    BaseMesh* m_pMesh = nullptr;
};

TEST_F(BaseMeshTest, BlockIsFixedAndStartsAtItsDefaults)
{
    // The size of a snapshot. Adding, removing or resizing a saved field changes it and has to be
    // matched here.
    EXPECT_EQ(m_pMesh->GetDataSize(), 413u);
    const BaseMesh::Data& d = m_pMesh->GetData();
    EXPECT_EQ(d.m_RestClip, -1);
    EXPECT_EQ(d.m_Visible, 1);
    EXPECT_EQ(d.m_fShaderValue, 1e38f);
    EXPECT_EQ(d.m_afScale[2], 1.0f);
    for (int32_t i = 0; i < 4; ++i)
    {
        // Clip -1 marks a free channel. Mode 2 is the one that plays a clip to its end and stops.
        EXPECT_EQ(d.m_ChanClip[i], -1);
        EXPECT_EQ(d.m_ChanMode[i], 2);
    }
    EXPECT_EQ(m_pMesh->Reserved(), 3);
    // Unloaded: an update changes nothing.
    const std::vector<uint8_t> before = Save();
    Step(1000);
    // Comparing the whole block also shows that an update without an instance does not stamp the
    // update time.
    EXPECT_EQ(Save(), before);
}

TEST_F(BaseMeshTest, ResourceNameLengths)
{
    struct Case
    {
        size_t n;
        bool bReported;
        bool bStored;
    };
    // The field has room for 39 characters and the terminator. 38 is accepted silently, 39 is
    // stored but already reported, and from 40 on the name is refused whole rather than cut.
    for (const Case& c : {Case{38, false, true}, Case{39, true, true}, Case{40, true, false}, Case{64, true, false}})
    {
        m_pMesh->Reset();
        // Set before the catcher exists, so that a refused name has an earlier value to leave
        // standing and this call is not counted.
        m_pMesh->SetResourceName("Rock");
        AssertCatcher catcher;
        const std::string name(c.n, 'n');
        m_pMesh->SetResourceName(name.c_str());
        EXPECT_EQ(catcher.Count() > 0, c.bReported) << c.n;
        EXPECT_EQ(std::string(m_pMesh->GetData().m_Name), c.bStored ? name : std::string("Rock")) << c.n;
        EXPECT_EQ(m_pMesh->GetData().m_Name[39], '\0');
    }
}

TEST_F(BaseMeshTest, OneInstanceAndTheTransformKeptBeforeIt)
{
    m_pMesh->SetResourceName("Grub");
    m_pMesh->SetPosition(1.0f, 2.0f, 3.0f);
    m_pMesh->SetRotation(0.0f, 0.5f, 0.0f);
    m_pMesh->SetScale(2.0f, 2.0f, 2.0f);
    m_pMesh->SetInstanceColour(0.5f, 0.5f, 0.5f, 1.0f);
    m_pMesh->SetVisible(false);
    // Without an instance the setters write to the block alone, so nothing has reached a view yet.
    EXPECT_TRUE(RecordingMeshes::Get().m_Log.empty());
    // A clock value other than 0 makes it visible below that creating the instance stamps the
    // update time.
    SetTime(4000);
    m_pMesh->CreateInstance("Main:Front");
    // Ignored because an instance exists: the created count stays 1 and the layers stay those of
    // the first call.
    m_pMesh->CreateInstance("Main:Back");
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 1u);
    // Creation replays the kept state in this exact order, then looks up the rest clip and poses
    // it: clip 1 at time 0. The whole log is compared, so an extra or reordered call to the view
    // fails the test.
    EXPECT_EQ(RecordingMeshes::Get().m_Log,
              (std::vector<std::string>{"Grub: create Main:Front", "Grub: position 1 2 3", "Grub: rotation 0 0.5 0",
                                        "Grub: scale 2 2 2", "Grub: colour 0.5 0.5 0.5 1", "Grub: visible 0",
                                        "Grub: find Base", "Grub: pose 1 0 1"}));
    EXPECT_EQ(std::string(m_pMesh->GetData().m_Layers), "Main:Front");
    EXPECT_EQ(m_pMesh->GetData().m_LastUpdateTime, 4000u);
    EXPECT_FALSE(m_pMesh->IsSuspended());
    EXPECT_EQ(m_pMesh->GetData().m_MeshFlags, BaseMesh::kMeshFlag_Initialised | BaseMesh::kMeshFlag_Instanced);

    // Unload keeps the name and layers and puts the transform back.
    m_pMesh->Unload();
    EXPECT_TRUE(m_pMesh->IsSuspended());
    EXPECT_EQ(RecordingMeshes::Get().m_uLive, 0u);
    EXPECT_EQ(std::string(m_pMesh->GetData().m_Name), "Grub");
    EXPECT_EQ(std::string(m_pMesh->GetData().m_Layers), "Main:Front");
    EXPECT_EQ(m_pMesh->GetData().m_afScale[0], 1.0f);
    EXPECT_EQ(m_pMesh->GetData().m_MeshFlags, BaseMesh::kMeshFlag_Initialised);
}

TEST_F(BaseMeshTest, MissingResourceAndOverlongLayerList)
{
    {
        AssertCatcher catcher;
        m_pMesh->CreateInstance("Main:Front");
        // The text is matched as the mesh reports it, spelling included.
        EXPECT_TRUE(catcher.Saw("Mesh not initailised with a resource name"));
        m_pMesh->SetResourceName("Nothing");
        m_pMesh->CreateInstance("Main:Front");
        EXPECT_TRUE(catcher.Saw("Failed to mesh instance"));
        EXPECT_EQ(m_pMesh->GetView(), nullptr);
        // A failed creation must not leave the flag set, since the block would then claim an
        // instance that does not exist.
        EXPECT_EQ(m_pMesh->GetData().m_MeshFlags & BaseMesh::kMeshFlag_Instanced, 0u);
    }
    // 81 characters, of which 63 are kept: the 40 a's, the colon and 22 b's. Unlike a resource
    // name, an overlong layer list is cut rather than refused, and the instance is still created.
    const std::string layers = std::string(40, 'a') + ":" + std::string(40, 'b');
    // A fresh catcher, so the count of 1 covers the shortened layer list and none of the failures
    // above.
    AssertCatcher catcher;
    m_pMesh->SetResourceName("Rock");
    m_pMesh->CreateInstance(layers.c_str());
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(std::string(m_pMesh->GetData().m_Layers), layers.substr(0, 63));
}

TEST_F(BaseMeshTest, ColourClampsOnlyWithABoundUniform)
{
    Load();
    // With no parameter bound, the values are stored as given, even outside 0 to 1.
    float afFree[4] = {2.0f, -1.0f, 0.5f, 3.0f};
    m_pMesh->SetColour(afFree);
    EXPECT_EQ(std::vector<float>(m_pMesh->GetData().m_afShaderColour, m_pMesh->GetData().m_afShaderColour + 4),
              (std::vector<float>{2.0f, -1.0f, 0.5f, 3.0f}));

    m_pMesh->SetShaderOverride("Skin", "Tint");
    auto* pTint = static_cast<XUniformVector4f*>(View()->FindShaderParameter("Skin", "Tint"));
    // The same values again in their own array, so the clamped call starts from untouched input.
    // The first three components are limited to 0 to 1 (2 becomes 1, -1 becomes 0), while the
    // fourth keeps its 3.
    float afBound[4] = {2.0f, -1.0f, 0.5f, 3.0f};
    m_pMesh->SetColour(afBound);
    EXPECT_EQ(std::vector<float>(m_pMesh->GetData().m_afShaderColour, m_pMesh->GetData().m_afShaderColour + 4),
              (std::vector<float>{1.0f, 0.0f, 0.5f, 3.0f}));
    EXPECT_EQ(pTint->m_Value.x, 1.0f);
    EXPECT_EQ(pTint->m_Value.y, 0.0f);
    EXPECT_EQ(pTint->m_Value.w, 3.0f);
}

TEST_F(BaseMeshTest, ShaderNamesThatDoNotFitAreRefused)
{
    Load();
    m_pMesh->SetShaderOverride("Skin", "Tint");
    const std::string n39(39, 's');
    const std::string n40(40, 's');
    {
        AssertCatcher catcher;
        // Same limit as for resource names: 39 characters are stored with one report. Grub has no
        // shader of this name, yet the name is still kept in the block.
        m_pMesh->SetShaderOverride(n39.c_str(), "Tint");
        EXPECT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(std::string(m_pMesh->GetData().m_ShaderName), n39);
    }
    // The 39 character name replaced the remembered pair, so the known one is bound again before
    // the refusals.
    m_pMesh->SetShaderOverride("Skin", "Tint");
    // One name is too long in each round. Neither field may change, not even the one whose new
    // name would fit, or the block would hold a mixed pair.
    for (const auto& [pszShader, pszParam] : {std::pair{n40.c_str(), "Tint"}, std::pair{"Skin", n40.c_str()}})
    {
        AssertCatcher catcher;
        m_pMesh->SetShaderOverride(pszShader, pszParam);
        EXPECT_GE(catcher.Count(), 1u);
        EXPECT_EQ(std::string(m_pMesh->GetData().m_ShaderName), "Skin");
        EXPECT_EQ(std::string(m_pMesh->GetData().m_ParameterName), "Tint");
        // SetShaderFloat refuses the same names, and its value is dropped too: the float stays at
        // the 1e38f default.
        m_pMesh->SetShaderFloat(pszShader, pszParam, 7.0f);
        EXPECT_EQ(std::string(m_pMesh->GetData().m_ShaderName), "Skin");
        EXPECT_EQ(m_pMesh->GetData().m_fShaderValue, 1e38f);
    }
    // The binding stayed: the colour still reaches the uniform.
    float af[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    m_pMesh->SetColour(af);
    EXPECT_EQ(static_cast<XUniformVector4f*>(View()->FindShaderParameter("Skin", "Tint"))->m_Value.x, 0.25f);
}

TEST_F(BaseMeshTest, SnapshotRestoresTheInstanceFromTheBlock)
{
    Load("Grub", "Main:Front");
    m_pMesh->SetPosition(5.0f, 6.0f);
    m_pMesh->SetScale(1.0f, 2.0f, 3.0f);
    m_pMesh->SetShaderFloat("Skin", "Glow", 0.75f);
    // The block remembers a single shader parameter, so this replaces "Glow". The order of these
    // two calls is what the uniform checks after the restore depend on.
    m_pMesh->SetShaderOverride("Skin", "Tint");
    float af[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    m_pMesh->SetColour(af);
    const std::vector<uint8_t> withInstance = Save();

    m_pMesh->Unload();
    // Cleared after the unload, so the log begins with the creation made by the restore.
    RecordingMeshes::Get().m_Log.clear();
    Restore(withInstance);
    ASSERT_NE(View(), nullptr);
    // One instance from Load and one from the restore.
    EXPECT_EQ(RecordingMeshes::Get().m_uCreated, 2u);
    const std::vector<std::string>& log = RecordingMeshes::Get().m_Log;
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "Grub: create Main:Front");
    EXPECT_EQ(log[1], "Grub: position 5 6 0");
    EXPECT_EQ(log[3], "Grub: scale 1 2 3");
    // Rebuilding the instance must leave the block byte for byte as it was loaded, so a second
    // save gives the same snapshot.
    EXPECT_EQ(Save(), withInstance);
    // Only the colour binding was remembered: the float is not set again.
    auto* pTint = static_cast<XUniformVector4f*>(View()->FindShaderParameter("Skin", "Tint"));
    auto* pGlow = static_cast<XUniformFloat*>(View()->FindShaderParameter("Skin", "Glow"));
    EXPECT_EQ(pTint->m_Value.y, 0.25f);
    EXPECT_EQ(pGlow->m_fValue, 0.0f);

    // A float remembered is set again.
    m_pMesh->SetShaderFloat("Skin", "Glow", 0.75f);
    const std::vector<uint8_t> withFloat = Save();
    m_pMesh->Unload();
    Restore(withFloat);
    EXPECT_EQ(static_cast<XUniformFloat*>(View()->FindShaderParameter("Skin", "Glow"))->m_fValue, 0.75f);

    // A snapshot without an instance unloads.
    m_pMesh->Unload();
    // This block still carries the name and layers, but Unload cleared the instanced flag, and
    // that decides what a restore does.
    const std::vector<uint8_t> without = Save();
    // Gives the restore an instance to drop; without it the null check below would pass for no
    // reason.
    m_pMesh->CreateInstance("Main:Front");
    ASSERT_NE(View(), nullptr);
    Restore(without);
    EXPECT_EQ(View(), nullptr);
    EXPECT_TRUE(m_pMesh->IsSuspended());
}

// ---------------------------------------------------------------------------
// Channels

TEST_F(BaseMeshTest, OnceClipFinishesOnTheStepItReachesItsLength)
{
    SetTime(0);
    Load();
    // With the fourth argument false the clip takes a channel at time 0 but does not run until
    // ResumeAnim.
    m_pMesh->PlayAnim(0, 1.0f, false, false, 0.3f, BaseMesh::kAnimOnce, 0);
    EXPECT_FALSE(m_pMesh->IsAnimRunning(0));
    m_pMesh->ResumeAnim(0);
    EXPECT_EQ(m_pMesh->GetAnimTime(0), 0.0f);
    float fExpected = 0.0f;
    uint32_t uNow = 0;
    int32_t nSteps = 0;
    while (true)
    {
        uNow += 33;
        fExpected = Advance(fExpected, 1.0f);
        // Cleared before each step, so after the loop the log holds the finishing step alone.
        RecordingMeshes::Get().m_Log.clear();
        Step(uNow);
        ++nSteps;
        // Uses the same float sum as the mesh. 15 steps reach about 0.495 and the 16th about
        // 0.528, past the 0.5 s of "Walk".
        if (fExpected >= 0.5f)
            break;
        ASSERT_TRUE(m_pMesh->IsAnimRunning(0)) << nSteps;
        EXPECT_EQ(m_pMesh->GetAnimTime(0), fExpected);
        EXPECT_EQ(View()->m_fLastPoseTime, fExpected);
    }
    EXPECT_EQ(nSteps, 16);
    // The last step poses clip 0 at its exact length of 0.5, not at the overshot 0.528, and then
    // once more with time and last value 0. Both poses share one updatepose.
    EXPECT_EQ(RecordingMeshes::Get().Find("Grub: pose"),
              (std::vector<std::string>{"Grub: pose 0 0.5 1", "Grub: pose 0 0 0"}));
    EXPECT_EQ(RecordingMeshes::Get().Find("Grub: updatepose").size(), 1u);
    EXPECT_FALSE(m_pMesh->IsAnimRunning(0));
    // A finished clip no longer runs but keeps its channel until it is stopped.
    EXPECT_TRUE(m_pMesh->IsAnimPlaying(0));
    EXPECT_EQ(m_pMesh->GetChannelClip(0), 0);
    // A held clip is not loaded twice.
    m_pMesh->PlayAnim(0, 1.0f, true, false, 0.0f, 0, 0);
    EXPECT_EQ(m_pMesh->GetData().m_ChanClip[1], -1);
    EXPECT_FALSE(m_pMesh->IsAnimLooping(0));
    // Stopped, it may be played again.
    m_pMesh->StopAnim(0, false);
    EXPECT_FALSE(m_pMesh->IsAnimPlaying(0));
    // The loop argument wins over the mode: 2 is passed, but the channel ends up in kAnimLoop.
    m_pMesh->PlayAnim(0, 1.0f, true, true, 0.0f, 2, 0);
    EXPECT_TRUE(m_pMesh->IsAnimLooping(0));
    EXPECT_EQ(m_pMesh->GetData().m_ChanMode[0], BaseMesh::kAnimLoop);
    EXPECT_EQ(m_pMesh->GetData().m_ChanFlags[0], 3u);
}

TEST_F(BaseMeshTest, EndModesAsATable)
{
    // One row: how the clip is played, how many 33 ms steps are run, and the time, loop count and
    // direction expected afterwards. Direction 1 plays backwards.
    struct Case
    {
        const char* pszWhat;
        int32_t nClip;
        float fSpeed;
        int32_t nMode;
        int32_t nDirection;
        int32_t nSteps;
        float fTime;
        int32_t nLoops;
        int32_t nDirectionAfter;
    };
    // "Jump" lasts 0.05 s and "Swing" 0.2 s.
    const float fOne = Advance(0.0f, 1.0f);       // 0.033
    const float fTwo = Advance(fOne, 1.0f);       // 0.066
    // "Jump" in numbers: the second step reaches 0.066, past 0.05, so a loop goes to 0 and counts
    // 1. At speed 4 one step covers 0.132, more than two lengths, and still counts as one loop.
    // Backwards from 0, a step gives -0.033, so the loop restarts at 0.05. Ping-pong keeps the
    // 0.066 or -0.033, turns round and counts no loop.
    const Case aCases[] = {
        // Loop: a step past the end (even past a whole length) restarts at 0.
        {"loop overshoot", 2, 1.0f, 0, 0, 2, 0.0f, 1, 0},
        {"loop beyond a whole length", 2, 4.0f, 0, 0, 1, 0.0f, 1, 0},
        {"loop one step short", 2, 1.0f, 0, 0, 1, fOne, 0, 0},
        {"loop backwards", 2, 1.0f, 0, 1, 1, 0.05f, 1, 1},
        // Ping-pong: the direction flips at the end, the time runs on.
        {"ping-pong forwards end", 2, 1.0f, 1, 0, 2, fTwo, 0, 1},
        {"ping-pong backwards end", 2, 1.0f, 1, 1, 1, -fOne, 0, 0},
        // Speed 0 holds; a negative speed runs on without an end test.
        {"speed 0 holds", 2, 0.0f, 2, 0, 5, 0.0f, 0, 0},
        {"negative speed runs on", 2, -1.0f, 2, 0, 2, -fTwo, 0, 0},
        {"unknown mode runs on", 2, 1.0f, 7, 0, 2, fTwo, 0, 0},
    };
    for (const Case& c : aCases)
    {
        // A reset mesh has its channels free, so the clip lands in channel 0, where the direction
        // is read below.
        m_pMesh->Reset();
        SetTime(0);
        Load();
        m_pMesh->PlayAnim(c.nClip, c.fSpeed, false, false, 0.0f, c.nMode, c.nDirection);
        m_pMesh->ResumeAnim(c.nClip);
        for (int32_t i = 1; i <= c.nSteps; ++i)
            Step(33u * static_cast<uint32_t>(i));
        EXPECT_EQ(m_pMesh->GetAnimTime(c.nClip), c.fTime) << c.pszWhat;
        EXPECT_EQ(m_pMesh->GetLoopCount(c.nClip), c.nLoops) << c.pszWhat;
        EXPECT_EQ(m_pMesh->GetData().m_ChanDirection[0], c.nDirectionAfter) << c.pszWhat;
        // No row ends its clip, not even the mode 2 rows, because at speed 0 or below the end test
        // does not stop them.
        EXPECT_TRUE(m_pMesh->IsAnimRunning(c.nClip)) << c.pszWhat;
    }
}

TEST_F(BaseMeshTest, ChannelsFinishIndependently)
{
    SetTime(0);
    Load();
    // "Wave" 0.1 s finishes on step 4, "Swing" 0.2 s on step 7.
    m_pMesh->PlayAnim(4, 1.0f, false, false, 0.0f, 2, 0);
    m_pMesh->PlayAnim(3, 1.0f, false, false, 0.0f, 2, 0);
    m_pMesh->ResumeAnim(4);
    m_pMesh->ResumeAnim(3);
    std::vector<std::pair<bool, bool>> running;
    for (uint32_t i = 1; i <= 7; ++i)
    {
        Step(33u * i);
        running.emplace_back(m_pMesh->IsAnimRunning(4), m_pMesh->IsAnimRunning(3));
    }
    const std::vector<std::pair<bool, bool>> expected = {{true, true},   {true, true},   {true, true}, {false, true},
                                                         {false, true}, {false, true}, {false, false}};
    EXPECT_EQ(running, expected);
    // A fifth clip finds no free channel once four are held.
    m_pMesh->PlayAnim(0, 1.0f, false, false, 0.0f, 2, 0);
    m_pMesh->PlayAnim(1, 1.0f, false, false, 0.0f, 2, 0);
    m_pMesh->PlayAnim(2, 1.0f, false, false, 0.0f, 2, 0);
    EXPECT_TRUE(m_pMesh->IsAnimPlaying(1));
    EXPECT_FALSE(m_pMesh->IsAnimPlaying(2));
}

TEST_F(BaseMeshTest, NoneClipAndRestClipAndNoInstance)
{
    // Without an instance: lengths answer 10 and nothing is loaded.
    EXPECT_EQ(m_pMesh->GetAnimLength(0), 10.0f);
    EXPECT_EQ(m_pMesh->GetAnimLength(-1), 0.0f);
    EXPECT_EQ(m_pMesh->PlayAnim("Walk", 1.0f, false, false, 0.0f, 2, 0), -1);

    m_pMesh->SetResourceName("Rock");
    m_pMesh->CreateInstance("Main:Front");
    EXPECT_EQ(m_pMesh->GetData().m_RestClip, BaseMesh::kNoRestClip);
    m_pMesh->ApplyRestPose();
    m_pMesh->StopAllAnims();
    m_pMesh->StopAnim(0, true);
    // The failed search is remembered as kNoRestClip, so the three calls above do not search the
    // instance again.
    EXPECT_EQ(RecordingMeshes::Get().Find("Rock: find").size(), 1u);

    // Clip -1 (none) touches nothing; a clip no channel holds reaches
    // channel 0 without handing -1 to the instance.
    RecordingMeshes::Get().m_Log.clear();
    AssertCatcher catcher;
    m_pMesh->StopAnim(-1, true);
    m_pMesh->ResumeAnim(-1);
    m_pMesh->PauseAnim(-1);
    m_pMesh->SetAnimSpeed(-1, 3.0f);
    m_pMesh->ResumeAnim(0);
    m_pMesh->PauseAnim(0);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_TRUE(RecordingMeshes::Get().Find("Rock: pose").empty());
    EXPECT_EQ(m_pMesh->GetAnimTimeLeft(-1), 0.0f);
    EXPECT_EQ(m_pMesh->FindChannel(-1), -1);
    // Clip 0 was not played, yet the answer is channel 0. A result other than -1 does not show
    // that the clip is held; IsAnimPlaying tells that.
    EXPECT_EQ(m_pMesh->FindChannel(0), 0);

    // A new resource name looks the rest clip up again.
    m_pMesh->SetResourceName("Grub");
    // No Unload comes before this. Creating again under the same name is ignored, but after a new
    // resource name the call goes through, and the rest clip becomes an index into the new clip
    // list.
    m_pMesh->CreateInstance("Main:Front");
    EXPECT_EQ(m_pMesh->GetData().m_RestClip, 1);
}

TEST_F(BaseMeshTest, ChannelsContinueAfterARestoreWithoutAStep)
{
    SetTime(0);
    Load();
    m_pMesh->PlayAnim(1, 1.0f, true, false, 0.0f, 0, 0);
    m_pMesh->ResumeAnim(1);
    for (uint32_t i = 1; i <= 5; ++i)
        Step(33u * i);
    const std::vector<uint8_t> saved = Save();
    const float fSaved = m_pMesh->GetAnimTime(1);
    // Runs on past the snapshot, so that the restore has to bring back an earlier time of about
    // 0.165.
    for (uint32_t i = 6; i <= 9; ++i)
        Step(33u * i);
    m_pMesh->Unload();

    Restore(saved);
    EXPECT_EQ(m_pMesh->GetAnimTime(1), fSaved);
    // The new view is posed at the saved time by the restore itself, before a step is taken.
    EXPECT_EQ(View()->m_fLastPoseTime, fSaved);
    EXPECT_EQ(View()->m_uLastPoseClip, 1u);
    EXPECT_EQ(Save(), saved);
    // Time 198 follows the 165 of the snapshot, although the mesh had already reached 297 before
    // the restore.
    Step(33u * 6);
    EXPECT_EQ(m_pMesh->GetAnimTime(1), Advance(fSaved, 1.0f));
}

TEST_F(BaseMeshTest, RunningClockIgnoresTheHandedTime)
{
    Load();
    m_pMesh->SetRunningClock(true);
    m_pMesh->PlayAnim(1, 1.0f, true, false, 0.0f, 0, 0);
    m_pMesh->ResumeAnim(1);
    // The handed time is ignored: the running logical clock still stands at 0.
    Step(5000);
    EXPECT_EQ(m_pMesh->GetAnimTime(1), 0.0f);
    EXPECT_EQ(m_pMesh->GetData().m_LastUpdateTime, m_pTaskMan->GetLogicalTotal());
}

TEST_F(BaseMeshTest, TwoRunsGiveEqualBlocks)
{
    // Plays a repeatable pseudo-random sequence from the seed and returns the final block. It
    // resets the mesh and the clock first, so the second run does not inherit anything from the
    // first.
    auto run = [this](uint32_t uSeed) {
        m_pMesh->Reset();
        SetTime(0);
        Load();
        uint32_t x = uSeed;
        for (uint32_t i = 1; i <= 2000; ++i)
        {
            // Unsigned arithmetic wraps by definition, so the sequence is the same on every
            // platform. Seed 7 first gives 1025555898, which picks clip 2 and case 0: play at
            // speed 3.5 in mode 0, backwards.
            x = x * 1664525u + 1013904223u;
            const int32_t nClip = static_cast<int32_t>((x >> 8) % 5);
            switch ((x >> 16) % 6)
            {
            case 0: m_pMesh->PlayAnim(nClip, 0.5f + static_cast<float>((x >> 4) % 4), false, false, 0.0f,
                                      static_cast<int32_t>((x >> 20) % 3), static_cast<int32_t>((x >> 24) % 2));
                break;
            case 1: m_pMesh->ResumeAnim(nClip); break;
            case 2: m_pMesh->StopAnim(nClip, true); break;
            // Half of the six values act on a clip and the rest just step. With five clips for
            // four channels, a play can also find no channel free.
            default: break;
            }
            Step(33u * i);
        }
        return Save();
    };
    // The two runs take 4000 steps and compare blocks alone, so their view calls need not be
    // recorded.
    RecordingMeshes::Get().m_bLogging = false;
    const std::vector<uint8_t> a = run(7);
    const std::vector<uint8_t> b = run(7);
    EXPECT_EQ(a, b);
}
} // namespace

namespace
{
TEST_F(BaseMeshTest, AttachmentNeedsBothInstances)
{
    RecordingMeshResource lamp;
    lamp.bLit = true;
    RecordingMeshes::Get().Add("Lamp", lamp);
    QorPtr<BaseMesh> pChild(QorNewTask<BaseMesh>());
    pChild->SetResourceName("Lamp");
    {
        AssertCatcher catcher;
        // Neither mesh has an instance yet, and both sides are expected to be reported.
        EXPECT_EQ(m_pMesh->AttachBaseMesh(pChild.Get(), "Hand", true), E_FAIL);
        EXPECT_TRUE(catcher.Saw("No mesh to attach to"));
        EXPECT_TRUE(catcher.Saw("No mesh to attach"));
        EXPECT_EQ(m_pMesh->AttachParticle(nullptr, "Hand"), E_FAIL);
        EXPECT_TRUE(catcher.Saw("No Particle to attach"));
    }
    m_pMesh->SetResourceName("Lamp");
    m_pMesh->CreateInstance("Main:Front");
    pChild->CreateInstance("Main:Front");
    EXPECT_EQ(m_pMesh->AttachBaseMesh(pChild.Get(), "Hand", true), S_OK);
    EXPECT_TRUE(pChild->IsAttached());
    // The last argument asks for shared lights, which works here because the lamp resource is lit.
    EXPECT_EQ(RecordingMeshes::Get().Find("Lamp: sharelights").size(), 1u);
    EXPECT_EQ(m_pMesh->RemoveChildMesh(pChild.Get()), S_OK);
    EXPECT_FALSE(pChild->IsAttached());
    // The child was already removed, so a second removal fails instead of passing quietly.
    EXPECT_EQ(m_pMesh->RemoveChildMesh(pChild.Get()), E_FAIL);
    // The same link made from the child's side; a null node name is accepted.
    EXPECT_EQ(pChild->AttachToBaseMesh(m_pMesh, nullptr), S_OK);
    pChild->Detach();
    EXPECT_FALSE(pChild->IsAttached());
    // Unlit meshes share no lights.
    Load("Rock");
    // The child is still a lit lamp, so one unlit side is enough to fail.
    EXPECT_EQ(BaseMesh::ShareLights(m_pMesh->GetView(), pChild->GetView()), E_FAIL);
    // No paper-clip animation: the wrappers answer their defaults.
    XMatrix43f m;
    EXPECT_EQ(m_pMesh->FindPaperClipNode("Head"), -1);
    EXPECT_FALSE(m_pMesh->GetPaperClipNodeTransform("Head", &m));
    EXPECT_FALSE(m_pMesh->SetPaperClipModifier("Head", 0, 1.0f, 1.0f, 0.0f, 0));
    EXPECT_EQ(m_pMesh->GetPaperClipTexture(), nullptr);
    EXPECT_FALSE(m_pMesh->HasPaperClip());
    // Lets go of the child here, since TearDown expects no view to be left alive.
    pChild = nullptr;
}

TEST_F(BaseMeshTest, DoubleSidedReachesOnlyAPaperClipInstance)
{
    RecordingMeshResource sprite;
    sprite.bPaperClip = true;
    RecordingMeshes::Get().Add("Sprite", sprite);
    // No instance yet: nothing to change.
    m_pMesh->SetResourceName("Sprite");
    m_pMesh->MakeDoubleSided();
    EXPECT_TRUE(RecordingMeshes::Get().Find("Sprite: doublesided").empty());
    m_pMesh->CreateInstance("Main:Front");
    m_pMesh->MakeDoubleSided();
    // Exactly one entry, so the call made before the instance existed was not kept and replayed,
    // unlike the transform and colour.
    EXPECT_EQ(RecordingMeshes::Get().Find("Sprite: doublesided").size(), 1u);
    // A mesh without a paper-clip animation is left as it is.
    QorPtr<BaseMesh> pRock(QorNewTask<BaseMesh>());
    pRock->SetResourceName("Rock");
    pRock->CreateInstance("Main:Front");
    pRock->MakeDoubleSided();
    EXPECT_TRUE(RecordingMeshes::Get().Find("Rock: doublesided").empty());
    pRock = nullptr;
}
} // namespace
