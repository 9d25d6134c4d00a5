// The grub's face, gaze and acting: blinking on the logic stream, damage on
// the skin, emotes and acting clips driven by poked properties, the frame
// that poses only the state reached, and the same pose states at any frame
// rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "GrubPoserTestSupport.h"
#include "RecordingMeshView.h"
#include "grubs/World/Smoothing.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_Shaders.h"

namespace
{
namespace PC = PropertyCode;

// Drives the poser's face through its two separate paths. Values are poked into its properties and
// Step runs one logical update that takes them in, so a poked value shows in the pose state only
// after the next Step. CatchUpPose stands for a drawn frame and poses the mesh from the states
// reached. The results are read from the pose state and its slots, from shader parameters and from
// the recorded mesh log; the last tests compare whole snapshots or single floats bit for bit.
class GrubPoserFaceTest : public GrubPoserFixture
{
protected:
    float Uniform(GrubPoserCore* p, const char* pszShader, const char* pszParameter)
    {
        auto* pU = QorDynamicCast<XUniformFloat>(p->GetMesh()->FindShaderParameter(pszShader, pszParameter));
        return pU ? pU->m_fValue : -1.0f;
    }
    uint32_t Clip(const char* pszName)
    {
        const auto& clips = TestRigClips();
        for (uint32_t i = 0; i < clips.size(); ++i)
            if (clips[i].first == pszName)
                return i;
        return ~0u;
    }
};

TEST_F(GrubPoserFaceTest, BlinkOnTheFifthUpdateThenAFreshCountdown)
{
    GrubPoserCore* p = MakePoser();
    EXPECT_EQ(p->GetPoseState().BlinkCountdown, 100);
    for (int i = 0; i < 4; ++i)
    {
        Step(p);
        EXPECT_FALSE(p->TakeBlinkRequest()) << i;
    }
    Step(p);
    EXPECT_TRUE(p->TakeBlinkRequest());
    // The new countdown is already drawn in the update that blinks; it varies, so just its range
    // of 500 to 3499 is checked.
    EXPECT_GE(p->GetPoseState().BlinkCountdown, 500);
    EXPECT_LE(p->GetPoseState().BlinkCountdown, 3499);
    EXPECT_FALSE(p->TakeBlinkRequest());
}

TEST_F(GrubPoserFaceTest, DamageShading)
{
    GrubPoserCore* p = MakePoser();
    // Damage is a tenth of the health missing from 100: 25 gives 7.5 and 0 gives 10. A health of
    // 150 writes no damage unless forced, when it is held at 0, and -1 writes none either. The
    // second row shows poison being written even where damage is not.
    const struct
    {
        int32_t nHealth;
        bool bPoisoned;
        bool bForce;
        float fDamage; // -1: untouched
        float fPoison;
    } cases[] = {
        {25, false, false, 7.5f, 0.0f},  {150, true, false, -1.0f, 1.0f}, {150, false, true, 0.0f, 0.0f},
        {-1, false, false, -1.0f, 0.0f}, {0, false, false, 10.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto* pDamage = QorDynamicCast<XUniformFloat>(p->GetMesh()->FindShaderParameter("GrubShader", "DamageNum"));
        // Preset to a value no written damage takes here, so that a call that skips the parameter
        // can be told from one that writes 0.
        pDamage->m_fValue = -1.0f;
        p->SetDamageShading(c.nHealth, c.bPoisoned, c.bForce);
        EXPECT_EQ(Uniform(p, "GrubShader", "DamageNum"), c.fDamage) << c.nHealth;
        EXPECT_EQ(Uniform(p, "GrubShader", "PoisonNum"), c.fPoison) << c.nHealth;
    }
    // Through the properties: "Heal" with "Sick".
    TrackableValue v;
    v.SetInt32(25);
    v.Poke(p->GetHandle(), PC::Heal);
    v.SetBool(true);
    v.Poke(p->GetHandle(), PC::Sick);
    Step(p);
    EXPECT_EQ(Uniform(p, "GrubShaderMorph", "q"), 7.5f);
    EXPECT_EQ(Uniform(p, "GrubShader", "PoisonNum"), 1.0f);
    // Heal falls back to -1 once taken in, the value that leaves the damage alone in the table
    // above.
    EXPECT_EQ(p->GetProperties().Heal, -1);
}

TEST_F(GrubPoserFaceTest, SameEmoteTwiceKeepsItsSlots)
{
    GrubPoserCore* p = MakePoser();
    PokeName(p, PC::Emot, "Happy");
    Step(p);
    const int32_t nEmote = p->GetPoseState().SlotUse[GrubPoserCore::kUse_Emote];
    const int32_t nMouth = p->GetPoseState().SlotUse[GrubPoserCore::kUse_Mouth];
    ASSERT_GE(nEmote, 0);
    ASSERT_GE(nMouth, 0);
    EXPECT_EQ(p->GetSlot(nEmote).Clip, Clip("Happy"));
    EXPECT_EQ(p->GetSlot(nMouth).Clip, Clip("HappyMouth"));
    EXPECT_EQ(p->GetPoseState().EmoteNow[1], 0.0f);
    Step(p);
    std::vector<uint8_t> before(sizeof(GrubPoserCore::PoseState));
    // GetPoseState refers to the live state, so the bytes are copied out before the repeated call.
    std::memcpy(before.data(), &p->GetPoseState(), before.size());
    p->PlayEmote("Happy");
    EXPECT_EQ(std::memcmp(before.data(), &p->GetPoseState(), before.size()), 0);

    // Another emote moves the pair to the previous slots.
    p->PlayEmote("Terror");
    EXPECT_EQ(p->GetPoseState().SlotUse[GrubPoserCore::kUse_PrevEmote], nEmote);
    EXPECT_EQ(p->GetPoseState().SlotUse[GrubPoserCore::kUse_PrevMouth], nMouth);
    EXPECT_FLOAT_EQ(p->GetPoseState().EmoteNow[0], 0.1f);
}

TEST_F(GrubPoserFaceTest, StopFadesTheActingClipByATenthPerUpdate)
{
    GrubPoserCore* p = MakePoser();
    PokeName(p, PC::Anim, "Wave");
    Step(p);
    const int32_t n = p->GetPoseState().SlotUse[GrubPoserCore::kUse_Acting];
    ASSERT_GE(n, 0);
    EXPECT_EQ(p->GetSlot(n).Weight, 1.0f);
    PokeFloat(p, PC::Stop, 200.0f);
    Step(p);
    EXPECT_FLOAT_EQ(p->GetPoseState().ActingFadeOut, 0.1f);
    float fLast = p->GetSlot(n).Weight;
    for (int i = 0; i < 5; ++i)
    {
        Step(p);
        EXPECT_NEAR(p->GetSlot(n).Weight, fLast - 0.1f, 1e-5f);
        fLast = p->GetSlot(n).Weight;
    }
}

TEST_F(GrubPoserFaceTest, PoseClipTimesOfAngles)
{
    const float kHalfPi = 1.5707964f;
    const struct
    {
        float fAngle;
        // Straight ahead is the middle of a range of two seconds, and a quarter turn to either
        // side is one of its ends.
        float fTime;
    } cases[] = {{-kHalfPi, 0.0f}, {0.0f, 1.0f}, {kHalfPi, 2.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(GrubPoserCore::AngleToClipTime(c.fAngle), c.fTime, 1e-6f);
}

// Twelve updates without a frame: the frame poses the head once, from the
// latest state.
TEST_F(GrubPoserFaceTest, FrameAfterMissedUpdatesPosesOnlyTheLatest)
{
    GrubPoserCore* p = MakePoser();
    // Uses up whatever a new poser has waiting, so the count below covers the twelve updates
    // alone.
    p->CatchUpPose();
    p->SetPlacement(0, 0, 0, 0.5f);
    for (int i = 0; i < 12; ++i)
        Step(p);
    RecordingMeshes::Get().m_Log.clear();
    EXPECT_EQ(p->CatchUpPose(), 1u);
    char acEntry[64];
    // The space after the clip number keeps a search for clip 1 from also finding clips 10 to 19.
    std::snprintf(acEntry, sizeof(acEntry), "GrubScout: pose %u ", Clip("HeadRotY"));
    const std::vector<std::string> heads = RecordingMeshes::Get().Find(acEntry);
    ASSERT_EQ(heads.size(), 1u);
    const std::string expect =
        std::string(acEntry) + RecordingMeshView::Num(GrubPoserCore::AngleToClipTime(p->GetPoseState().HeadYaw)) + " 1";
    EXPECT_EQ(heads[0], expect);
    // Nothing new: nothing posed.
    EXPECT_EQ(p->CatchUpPose(), 0u);
    Step(p);
    Step(p);
    EXPECT_EQ(p->CatchUpPose(), 2u);
}

// One grub run for 1,000 logical steps, drawn at 20 and at 144 frames per
// second, with emotes, acting, focus and gesture poked along the way: the
// pose states are the same bytes.
TEST_F(GrubPoserFaceTest, FrameRateDoesNotChangeThePoseState)
{
    GrubPoserCore* pTarget = MakePoser();
    pTarget->SetPlacement(50, 0, 30, 0);
    auto Run = [&](uint32_t uFps) {
        GrubPoserCore* p = MakePoser();
        p->SetPlacement(0, 0, 0, 0.3f);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        // Both runs start the logic stream from the same numbers; otherwise the random blink
        // countdowns would differ between them whatever the frame rate did.
        QorSetLogicRandState(std::array<uint32_t, 5>{1, 2, 3, 4, 5}.data());
        TaskManager::SetUpdateType(kUpdateTypeNone);
        uint32_t uFrameMs = 0;
        for (uint32_t uStep = 0; uStep < 1000; ++uStep)
        {
            if (uStep % 97 == 5)
                PokeName(p, PC::Emot, uStep % 2 ? "Happy" : "Terror");
            if (uStep % 131 == 7)
                PokeName(p, PC::Anim, "Wave");
            if (uStep % 151 == 9)
            {
                TrackableValue v;
                // Steps 9, 160, 311 and so on: odd ones poke the target and even ones an empty
                // handle, so focus and gesture are given and taken away in turn.
                v.SetTrackableHandle(uStep % 2 ? pTarget->GetHandle() : TrackableHandle());
                v.Poke(p->GetHandle(), PC::Focu);
                v.Poke(p->GetHandle(), PC::Gest);
            }
            Step(p);
            // The frames drawn during this step.
            const uint32_t uStepEnd = (uStep + 1) * 33;
            // Frame times are whole milliseconds. At 20 a second a frame takes 50 ms, so the first
            // step (to 33) draws none and the second (to 66) draws one; at 144 the division gives
            // 6 ms, so the first step draws five, at 6 to 30. uFrameMs carries over between steps.
            while (uFrameMs + 1000 / uFps <= uStepEnd)
            {
                uFrameMs += 1000 / uFps;
                p->CatchUpPose();
            }
        }
        EXPECT_EQ(p->GetPoseState().UpdateCount, 1000u);
        std::vector<uint8_t> bytes(GrubPoserCore::kSnapshotSize);
        p->SaveData(bytes.data());
        return bytes;
    };
    // The mesh log is not read here, and the faster run alone makes 5,500 frames (33,000 ms at 6
    // ms each).
    RecordingMeshes::Get().m_bLogging = false;
    const std::vector<uint8_t> a = Run(20);
    const std::vector<uint8_t> b = Run(144);
    EXPECT_EQ(a, b);
}

// A head at rest looking straight ahead skips its smoothing only where that
// gives the same bits: for every neck inertia the head's angles after an
// idle update are those the smoothing gives from +0 towards 0 (-0 or NaN
// for some).
TEST_F(GrubPoserFaceTest, AnIdleHeadKeepsTheSmoothingsBits)
{
    const float afNeck[] = {0.0f,  2.0f,  -0.5f, -2.0f, std::numeric_limits<float>::infinity(),
                            -5.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    for (const float fNeck : afNeck)
    {
        GrubPoserCore* p = MakePoser();
        PokeFloat(p, PC::Neck, fNeck);
        Step(p);
        const float fBlend = p->GetProperties().NBln;
        float fExpected = 0.0f;
        SmoothTowards(fExpected, 0.0f, fNeck, fBlend > 0.0f ? 3.14159265f / fBlend : 3.14159265f);
        const GrubPoserCore::PoseState& s = p->GetPoseState();
        // Compared as bits because -0 equals +0 and NaN equals nothing, itself included, when
        // compared as floats.
        EXPECT_EQ(std::bit_cast<uint32_t>(s.HeadYaw), std::bit_cast<uint32_t>(fExpected)) << fNeck;
        EXPECT_EQ(std::bit_cast<uint32_t>(s.HeadPitch), std::bit_cast<uint32_t>(fExpected)) << fNeck;
    }
}
} // namespace
