// The weapon icon, the number label, the general arrow, the power bar and
// the reticle over recording instances: the icon frames of the items, the
// sides they take with the grub's facing, the label built only for a new
// number, the bar's angle, intro and self-harm probe, and the reticle's
// slide length.
#include <gtest/gtest.h>

#include <cmath>

#include "HudTestSupport.h"
#include "grubs/InGame/HudEquipNumbers.h"
#include "grubs/InGame/HudGadgetIcon.h"
#include "grubs/InGame/HudGeneralArrow.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/HudPowerBar.h"
#include "grubs/InGame/HudReticle.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

namespace
{
// Feeds chosen aims, facings and settings to the aiming elements and compares what they leave in
// the recording log with worked values. One test goes through a whole HudMan; those on single
// elements build them on the stack and call Load first, since that creates the recorded instances
// the checks look up. The fixture's m_State supplies the grub, facing, shot power and probe
// result, and the probes an element makes are recorded there too.
constexpr float kPi = 3.14159265358979323846f;

class HudAimTest : public HudFixture
{
protected:
    // m_pHud stays null in tests that build their elements alone. Where it is set, the HUD is shut
    // down and released before the base fixture takes down what the HUD runs on.
    void TearDown() override
    {
        if (m_pHud)
        {
            m_pHud->Shutdown();
            m_pHud->Release();
        }
        HudFixture::TearDown();
    }
    // The AddRef here is paired with the Release in TearDown, so the pointer stays valid for the
    // whole test. Call it once per test: a second call would overwrite the pointer and lose the
    // first reference.
    HudMan* StartHud()
    {
        m_pHud = QorNewTask<HudMan>();
        m_pHud->AddRef();
        m_pHud->Initialise();
        return m_pHud;
    }
    HudMan* m_pHud = nullptr;
};
} // namespace

TEST_F(HudAimTest, TheCurrentItemPicksItsIconFrameAndClearsTheNumber)
{
    HudMan* pHud = StartHud();
    RecordingHud::MeshLog* pIcon = RecordingHud::TheLog().Mesh("WeaponsPanelIcons");
    ASSERT_NE(pIcon, nullptr);
    // The hammer, the empty hand and the two padding values share frame 64; the remaining rows
    // have a frame of their own.
    const struct
    {
        int32_t e;
        float fFrame;
    } c_aCases[] = {{kEquip_Bazooka, 1.0f},   {kEquip_Monolith, 29.0f}, {kEquip_StickUp, 54.0f},
                    {kEquip_Hammer, 64.0f},   {kEquip_Nothing, 64.0f},  {kEquip_PADDING1, 64.0f},
                    {kEquip_PADDING4, 64.0f}, {kEquip_Shotgun, 15.0f},  {kEquip_JetPack, 19.0f},
                    {kEquip_Teleport, 22.0f}, {kEquip_PassTurn, 40.0f}};
    for (const auto& c : c_aCases)
    {
        // A nonzero number goes in before each item, so the zero checked below must come from
        // SetCurrentEquip and not from the starting state.
        pHud->SetGadgetIconNumber(18);
        EXPECT_EQ(pIcon->floats["SecondaryiconnumberNum"], 18.0f);
        pHud->SetCurrentEquip(c.e);
        EXPECT_EQ(pIcon->floats["IconnumberNum"], c.fFrame) << c.e;
        EXPECT_EQ(pIcon->floats["SecondaryiconnumberNum"], 0.0f);
    }
    AssertCatcher catcher;
    // kEquip_Max is the first value past the valid range. The catcher matches the text of the
    // asserted condition, so rewording that condition breaks this check.
    pHud->SetCurrentEquip(kEquip_Max);
    EXPECT_TRUE(catcher.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
}

TEST_F(HudAimTest, TheIconAndTheArrowTakeOppositeSidesAndSwapWithTheFacing)
{
    HudGrubScreenData tracker;
    HudGadgetIcon icon(&tracker);
    HudGeneralArrow arrow(&tracker);
    icon.Load();
    arrow.Load();
    WriteHudFile("HUD = { WeaponIconShow = { x = 12; y = 0; } WeaponIconSize = { x = 8; y = 6; } }\n");
    Script::Datum* pRoot = Script::Datum::Load("scripts:/Scripts/HUD.txt");
    ASSERT_NE(pRoot, nullptr);
    icon.LoadSettings(pRoot);
    pRoot->Release();
    arrow.SetOffset(16.0f, 12.0f);
    const XVector2f vGrub{200.0f, 100.0f}, vUnit{0.5f, 0.25f};
    for (int32_t nFacing : {1, 0})
    {
        // With facing 1 the icon lands at x = 200 - 12 * 0.5 = 194 and the arrow at 200 + 16 * 0.5
        // = 208; with facing 0 they swap sides, to 206 and 192. The height does not depend on the
        // facing: 3.75 + 100 + 6 + 2 = 111.75 for the icon, where the 6 is its own height, and 103
        // for the arrow.
        const XVector3f a = icon.PlaceFor(vGrub, vUnit, nFacing);
        const XVector3f b = arrow.PlaceFor(vGrub, vUnit, nFacing);
        const float fSide = nFacing == 1 ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(a.x, 200.0f - fSide * 12.0f * 0.5f);
        EXPECT_FLOAT_EQ(a.y, 15.0f * 0.25f + 100.0f + 6.0f + 2.0f);
        EXPECT_FLOAT_EQ(b.x, 200.0f + fSide * 16.0f * 0.5f);
        EXPECT_FLOAT_EQ(b.y, 100.0f + 0.25f * 12.0f);
    }
    // The grub's place through the tracker, on show.
    tracker.m_ScreenPos[2] = vGrub;
    tracker.m_UnitSize = vUnit;
    // The grub number must name the tracker slot filled above, or the icon would be placed from
    // another entry.
    m_State.m_nGrub = 2;
    m_State.m_nFacing = 0;
    icon.Show(true);
    icon.Update(0.0f);
    RecordingHud::MeshLog* pIcon = RecordingHud::TheLog().Mesh("WeaponsPanelIcons");
    EXPECT_FLOAT_EQ(pIcon->pos.x, 206.0f);
    EXPECT_TRUE(pIcon->bVisible);
    // The size is taken as set: 8, not 8 * 0.5, so the unit scales the offset but not the icon.
    EXPECT_EQ(pIcon->scale.x, 8.0f);
}

TEST_F(HudAimTest, ARepeatedNumberDoesNotRebuildTheLabelButItsPlaceFollows)
{
    HudGrubScreenData tracker;
    HudEquipNumbers label(&tracker);
    label.Load();
    ASSERT_EQ(RecordingHud::TheLog().texts.size(), 1u);
    RecordingHud::TextLog& text = *RecordingHud::TheLog().texts[0];
    label.ShowNumber({10.0f, 20.0f}, {0.0f, 5.0f}, 3);
    // Same number at another place: the text count must stay at 1, since only a changed number
    // sets the text again.
    label.ShowNumber({40.0f, 20.0f}, {0.0f, 5.0f}, 3);
    EXPECT_EQ(text.nTexts, 1);
    EXPECT_EQ(text.text, "3");
    EXPECT_EQ(text.uTop, 0xFF112233u);
    EXPECT_EQ(text.uBottom, 0xFF445566u);
    // At ten units a character "12" is 20 wide, which makes the box 20 / 2 + 3 = 13.
    label.ShowNumber({40.0f, 20.0f}, {0.0f, 5.0f}, 12);
    EXPECT_EQ(text.nTexts, 2);
    EXPECT_EQ(text.text, "12");
    // The box fits the text: half its width and 3 more.
    EXPECT_FLOAT_EQ(RecordingHud::TheLog().sprites[0]->size.x, 13.0f);
    label.Show(true);
    label.Show(true);
    EXPECT_TRUE(text.bVisible);
    label.Hide(true);
    EXPECT_FALSE(text.bVisible);
}

TEST_F(HudAimTest, ThePowerBarsAngleFollowsTheAim)
{
    const struct
    {
        XVector3f d;
        float fAngle;
    } c_aCases[] = {
        {{-1.0f, 1.0f, 0.0f}, 3.0f * kPi / 4.0f}, {{0.0f, -1.0f, 0.0f}, -kPi / 2.0f}, {{0.0f, 1.0f, 0.0f}, kPi / 2.0f},
        {{1.0f, 0.0f, 0.0f}, 0.0f},               {{-1.0f, 0.0f, 0.0f}, kPi},         {{0.0f, 0.0f, 0.0f}, 0.0f},
        // Straight up and straight down from a grub facing left: the launch
        // mirrors x, so a vertical aim's x is minus zero.
        {{-0.0f, 1.0f, 0.0f}, kPi / 2.0f},        {{-0.0f, -1.0f, 0.0f}, -kPi / 2.0f},
    };
    for (const auto& c : c_aCases)
    {
        // A plain quotient y / x would fail here: 1 / -0 is minus infinity and turns a shot
        // straight up into one straight down, and 0 / 0 is not a number.
        const float f = HudPowerBar::AimAngle(c.d);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_NEAR(f, c.fAngle, 1e-6f) << c.d.x << "," << c.d.y;
    }
}

TEST_F(HudAimTest, ThePowerBarPlaysItsIntroOncePerShowAfterAHide)
{
    HudGrubScreenData tracker;
    HudPowerBar bar(&tracker);
    bar.Load();
    RecordingHud::MeshLog* pLocator = RecordingHud::TheLog().Mesh("PowerbarLocator");
    RecordingHud::MeshLog* pMesh = RecordingHud::TheLog().Mesh("ShotPowerBar");
    ASSERT_TRUE(pLocator && pMesh);
    EXPECT_EQ(pMesh->attachedAt, (std::vector<std::string>{"PowerbarLocator:PowerbarLocator"}));
    bar.Hide(true);
    EXPECT_FALSE(pMesh->bVisible);
    // Show may be called every frame; the calls after the first must not start the intro clip
    // again.
    for (int i = 0; i < 5; ++i)
        bar.Show(true);
    EXPECT_EQ(pLocator->clips, (std::vector<std::string>{"In"}));
    EXPECT_TRUE(pMesh->bVisible);
    bar.Hide(true);
    EXPECT_FALSE(pMesh->bVisible);
    // A show without animation still plays the clip after a hide, but puts the slide counter at
    // its end straight away.
    bar.Show(false);
    EXPECT_EQ(pLocator->clips.size(), 2u);
    EXPECT_EQ(bar.GetSlideCurrent(), HudPowerBar::kSlideFrames);
    // An animated hide takes the mesh at once; the counter runs down.
    bar.Hide(true);
    bar.Update(0.0f);
    EXPECT_EQ(bar.GetSlideCurrent(), HudPowerBar::kSlideFrames - 1);
}

TEST_F(HudAimTest, ThePowerBarFillsToTheShotPowerAndProbesEitherSideOfTheAim)
{
    HudGrubScreenData tracker;
    HudPowerBar bar(&tracker);
    bar.Load();
    RecordingHud::MeshLog* pMesh = RecordingHud::TheLog().Mesh("ShotPowerBar");
    // The aim is straight up from (100, 50), so the bar's angle is a quarter turn.
    bar.SetAim({100.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    bar.Show(false);
    m_State.m_fPower = 0.4f;
    bar.Update(0.0f);
    EXPECT_FLOAT_EQ(pMesh->floats["StrengthNum"], 0.4f);
    EXPECT_FLOAT_EQ(pMesh->floats["SelfharmNum"], 0.0f);
    EXPECT_NEAR(pMesh->rot.z, kPi / 2.0f, 1e-6f);
    ASSERT_EQ(m_State.m_Probes.size(), 2u);
    EXPECT_EQ(m_State.m_uMask, 0x1Du);
    // Each probe ends 40 units from the start, 0.08 radians off the aim. The first is turned
    // anticlockwise and ends near (96.8, 89.9), the second near (103.2, 89.9).
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& probe = m_State.m_Probes[i];
        EXPECT_FLOAT_EQ(probe.first.x, 100.0f);
        const float a = std::atan2(probe.second.y - 50.0f, probe.second.x - 100.0f);
        EXPECT_NEAR(a, kPi / 2.0f + (i == 0 ? 0.08f : -0.08f), 1e-5f);
        EXPECT_NEAR(std::hypot(probe.second.x - 100.0f, probe.second.y - 50.0f), 40.0f, 1e-3f);
    }
    // The same aim now reports a hit, and the next Update alone has to raise the self-harm value.
    m_State.m_bHit = true;
    bar.Update(0.0f);
    EXPECT_FLOAT_EQ(pMesh->floats["SelfharmNum"], 1.0f);
}

TEST_F(HudAimTest, TheReticleTakesTenFramesFromAThirdOfASecondAndGoesAtOnce)
{
    EXPECT_EQ(HudReticle::FramesOf(0.33f), 10);
    // The same product in double precision falls short of 10.
    EXPECT_EQ(static_cast<int>(0.33 * 30.30303), 9);
    // A time of zero still gives one frame, so the slide has a length to run through.
    EXPECT_EQ(HudReticle::FramesOf(0.0f), 1);

    HudReticle reticle;
    reticle.Load();
    RecordingHud::MeshLog* pMesh = RecordingHud::TheLog().Mesh("aimingtarget");
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->layer, "PostProcess:Hud2");
    reticle.SetAim({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    reticle.Show(true);
    int nFrames = 0;
    // The limit of 50 ends the loop if the slide does not finish, and the count check below then
    // fails instead of the test hanging.
    while (reticle.GetSlide().m_Current < reticle.GetSlide().m_Frames && nFrames < 50)
    {
        reticle.Update(0.0f);
        ++nFrames;
    }
    EXPECT_EQ(nFrames, 10);
    EXPECT_FLOAT_EQ(pMesh->scale.x, 1.0f);
    // Whole turns are taken off first, so a reticle that has spun into place counts as lying along
    // the aim's angle of 0.
    EXPECT_NEAR(std::fmod(std::fabs(pMesh->rot.z), 2.0f * kPi), 0.0f, 1e-5f);
    EXPECT_EQ(pMesh->floats["TeamcolourNum"], 3.0f);
    reticle.Hide(true);
    // Even an animated hide resets the slide at once, unlike the power bar, whose counter runs
    // down frame by frame.
    EXPECT_EQ(reticle.GetSlide().m_Current, 0);
    EXPECT_FALSE(pMesh->bVisible);
    // A direction of no length keeps the angle of atan2(0, 0).
    reticle.SetAim({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    reticle.Show(false);
    reticle.Update(0.0f);
    EXPECT_FALSE(std::isnan(pMesh->rot.z));
}
