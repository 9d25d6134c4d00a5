// The pieces the HUD's elements share: the slide's eased position and its
// length changes, the pulser's modes, the equipment mapping of the weapon
// panel and the table of the HUD data file's keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "grubs/Hud/HudDefs.h"
#include "grubs/Hud/HudPulser.h"
#include "grubs/Hud/HudSlide.h"
#include "support/AssertCatcher.h"

// The expected values follow 1 - (1 - p)², with p the current frame over the length: 3 of 10 gives
// 1 - 0.49 = 0.51. The slide therefore covers half its time by 0.75 of the way and slows toward
// the shown end.
TEST(HudSlide, EasesOutFromTheHiddenToTheShownOffset)
{
    HudSlide s;
    s.Init(10);
    s.m_Hidden = {0.0f, 100.0f};
    s.m_Shown = {200.0f, 0.0f};
    const struct
    {
        uint8_t uCurrent;
        float fEased;
    } c_aCases[] = {{0, 0.0f}, {3, 0.51f}, {5, 0.75f}, {10, 1.0f}};
    for (const auto& c : c_aCases)
    {
        // The frame is set directly, so the curve is checked apart from the stepping. At frame 3
        // the position is x = 102 and y = 49, one eased value driving both axes.
        s.m_Current = c.uCurrent;
        EXPECT_NEAR(s.Eased(), c.fEased, 1e-6f) << int(c.uCurrent);
        EXPECT_NEAR(s.Position().x, 200.0f * c.fEased, 1e-4f);
        EXPECT_NEAR(s.Position().y, 100.0f - 100.0f * c.fEased, 1e-4f);
    }
}

TEST(HudSlide, StepsOneFrameTowardItsTargetAndKeepsProgressOverALengthChange)
{
    HudSlide s;
    s.Init(10);
    s.ShowAnimated();
    for (int i = 0; i < 5; ++i)
        s.Step();
    EXPECT_TRUE(s.IsShowing());
    EXPECT_EQ(s.m_Current, 5);
    // The progress is computed from the old length before the call changes it: 5 / 10 = 0.5, which
    // lands on frame 10 of 20. The target was the old last frame, so it moves to the new one.
    s.SetFrameCount(20, float(s.m_Current) / float(s.m_Frames));
    EXPECT_EQ(s.m_Frames, 20);
    EXPECT_EQ(s.m_Target, 20);
    EXPECT_EQ(s.m_Current, 10);

    // A hidden target stays hidden over the change.
    s.HideAnimated();
    // Half of 8 frames is frame 4. Hiding has only moved the target to 0, so the slide still
    // counts as hiding until the current frame gets there.
    s.SetFrameCount(8, 0.5f);
    EXPECT_EQ(s.m_Target, 0);
    EXPECT_EQ(s.m_Current, 4);
    EXPECT_TRUE(s.IsHiding());
    s.HideAtOnce();
    EXPECT_TRUE(s.IsHidden());
    s.ShowAtOnce();
    EXPECT_TRUE(s.IsShown());
}

TEST(HudSlide, ALengthOfNoFramesFromTheFileIsTakenAsOne)
{
    EXPECT_EQ(HudSlide::FramesFromFile(0), 1);
    EXPECT_EQ(HudSlide::FramesFromFile(7), 7);
    HudSlide s;
    // Starting shown puts the slide on the last frame of a one-frame length, so its progress is a
    // full 1 rather than a division by zero frames.
    s.Reset(HudSlide::FramesFromFile(0), true);
    EXPECT_FLOAT_EQ(s.Progress(), 1.0f);
}

// The values follow (1 - cos(πk / 4)) / 2 for k from 0 to 4, so the first tick gives 0.146447 and
// the second 0.5.
TEST(HudPulser, OnePulseSwellsAndFallsBackThenIdles)
{
    HudPulser p;
    p.Start(HudPulser::kMode_Once, 4, 0.0f);
    std::vector<float> values;
    // Eleven ticks cover four rising, one that repeats the peak as the direction turns, four
    // falling to 0 and two more at rest.
    for (int i = 0; i < 11; ++i)
    {
        p.Tick();
        values.push_back(p.m_fValue);
    }
    const float c_aExpected[] = {0.146447f, 0.5f, 0.853553f, 1.0f, 1.0f, 0.853553f, 0.5f, 0.146447f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], c_aExpected[i], 1e-5f) << i;
    EXPECT_EQ(p.m_Mode, HudPulser::kMode_Idle);
}

TEST(HudPulser, PulsesWithoutEndAndReportsAnUnknownMode)
{
    HudPulser p;
    p.Start(HudPulser::kMode_Forever, 2, 0.0f);
    int nZeros = 0;
    for (int i = 0; i < 12; ++i)
    {
        p.Tick();
        nZeros += p.m_Current == 0 ? 1 : 0;
    }
    // Only a lower bound is checked, because the pulser may stay at zero for more than one tick
    // per pulse. Two zeros and the unchanged mode show that it went on after the first pulse.
    EXPECT_GE(nZeros, 2);
    EXPECT_EQ(p.m_Mode, HudPulser::kMode_Forever);

    AssertCatcher catcher;
    HudPulser q;
    // Start takes the mode as a plain number, so 7 can be passed in. The catcher is already in
    // place, and a report from either the start or the ticks satisfies the check.
    q.Start(7, 1, 0.0f);
    q.Tick();
    q.Tick();
    EXPECT_TRUE(catcher.Saw("unhandled state in HudPulser"));
}

TEST(HudDefs, MapsTheItemsToTheirButtonsCostsAndKeys)
{
    const struct
    {
        int32_t e;
        int32_t nSlot;
        int32_t nCost;
        const char* pszKey;
    } c_aCases[] = {
        {kEquip_Bazooka, 0, 20, "BazookaCost"},        {kEquip_ScatterBomb, 6, 80, "ScatterBombCost"},
        {kEquip_Teleport, 10, 60, "TeleportCost"},     {kEquip_ClimbingRope, 8, 40, "RopeCost"},
        {kEquip_UFO, 30, 60, "UfoCost"},               {kEquip_Teleswap, 51, 40, "TeleSwapCost"},
        {kEquip_Teleshield, 41, 40, "TeleShieldCost"}, {kEquip_StickUp, 43, 40, "StickUpCost"},
        {kEquip_Monolith, 50, 80, "MonolithCost"},     {kEquip_Surrender, 54, 0, "SurrenderCost"},
        {kEquip_Hammer, -1, 0, "HammerCost"},          {kEquip_PADDING3, -1, -1, "PADDING3Cost"},
        {kEquip_Nothing, -1, -1, "NothingCost"},
    };
    for (const auto& c : c_aCases)
    {
        const HudDefs::EquipMapping& r = HudDefs::GetEquipMapping(c.e);
        EXPECT_EQ(r.nPanelSlot, c.nSlot) << c.pszKey;
        EXPECT_EQ(r.nCost, c.nCost) << c.pszKey;
        EXPECT_STREQ(r.pszCostKey, c.pszKey);
        // A slot of -1 means the item has no panel button, so there is no way back from button to
        // item to check. The hammer is such an item, yet its cost is 0 and not -1.
        if (c.nSlot >= 0)
        {
            EXPECT_EQ(HudDefs::GetEquipOnButton(c.nSlot), c.e);
        }
    }
    // The set drops duplicates, so two buttons sharing an item would bring the size below 55.
    std::set<int32_t> items;
    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
        items.insert(HudDefs::GetEquipOnButton(b));
    EXPECT_EQ(items.size(), 55u);
    // Button 55 is one past surrender's slot 54, and kEquip_Max is the answer for no item.
    EXPECT_EQ(HudDefs::GetEquipOnButton(55), kEquip_Max);

    HudDefs::SetEquipCost(kEquip_Bazooka, 33);
    EXPECT_EQ(HudDefs::GetEquipMapping(kEquip_Bazooka).nCost, 33);
    // Costs are shared by the whole program, so the reset also keeps the 33 from reaching later
    // tests.
    HudDefs::ResetEquipCosts();
    EXPECT_EQ(HudDefs::GetEquipMapping(kEquip_Bazooka).nCost, 20);

    AssertCatcher catcher;
    // An id out of range is reported but still yields a usable mapping, one without a button.
    EXPECT_EQ(HudDefs::GetEquipMapping(kEquip_Max).nPanelSlot, -1);
    EXPECT_TRUE(catcher.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
}

TEST(HudDefs, TheKeyTableHoldsEveryKeyOnce)
{
    uint32_t uCount = 0;
    const HudDefs::KeyDef* pKeys = HudDefs::GetKeyTable(&uCount);
    // This has to stop the test on failure, since the loop below reads as many entries as the
    // count says.
    ASSERT_EQ(uCount, 159u);
    std::set<std::string> names;
    for (uint32_t i = 0; i < uCount; ++i)
        names.insert(pKeys[i].pszName);
    // As many distinct names as entries means that no key is listed twice.
    EXPECT_EQ(names.size(), 159u);
    EXPECT_EQ(pKeys[0].eType, HudDefs::kKey_I32);
    EXPECT_STREQ(pKeys[0].pszName, "BazookaCost");
    for (const char* psz : {"ReticleAnimTime", "WeaponIconSize", "EfmvBarScale", "TimerTurnTextAlpha", "PADDING4Cost"})
        EXPECT_EQ(names.count(psz), 1u) << psz;
}

TEST(HudDefs, DigitFramesAndTheirBound)
{
    EXPECT_EQ(HudDefs::GetDigitFrame(1).uWidth, 9);
    EXPECT_EQ(HudDefs::GetDigitFrame(9).x, 49);
    AssertCatcher catcher;
    // Past the last digit the lookup reports and falls back to the frame of digit 0.
    EXPECT_EQ(HudDefs::GetDigitFrame(10).x, HudDefs::GetDigitFrame(0).x);
    EXPECT_TRUE(catcher.Saw("uSpriteIndex < HudDefs::k3dFrameNum"));
}
