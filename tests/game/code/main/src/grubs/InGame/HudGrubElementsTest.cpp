// The elements over the grubs and the view's edges, on recording
// instances: the floating damage numbers (texts, slot reuse, fade, random
// streams), the grubs' damage texts (signs, one at a time, tilt, running on
// while slid out), the selection arrow, the tracker arrows (border places,
// limits, the 13-frame delay, leaving and returning), the HUD-to-world
// translation through a real camera and the replay's prompts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/InGame/HudDamageNumbers.h"
#include "grubs/InGame/HudGrubHealth.h"
#include "grubs/InGame/HudGrubSelect.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/HudReplay.h"
#include "grubs/InGame/HudToWorld.h"
#include "grubs/InGame/HudTrackerArrows.h"
#include "qorhelp/IXCamera.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"

namespace
{
constexpr float kGrubPi = 3.14159265358979323846f;

using HudGrubElementsTest = HudFixture;

// The logs of the texts an element made, from the first of them.
std::vector<RecordingHud::TextLog*> TextsFrom(size_t uFirst)
{
    // The pointers are borrowed from entries the recording log owns. Only texts already made are
    // returned, so a test calls this after the element's Load; a start past the end gives an empty
    // list.
    std::vector<RecordingHud::TextLog*> out;
    for (size_t i = uFirst; i < RecordingHud::TheLog().texts.size(); ++i)
        out.push_back(RecordingHud::TheLog().texts[i].get());
    return out;
}
} // namespace

// Slots are handed out in a ring. The four signed cases take one slot each, the loop fills the
// rest up to the last, and the next slot is 0 again, so one more number overwrites the oldest.
TEST_F(HudGrubElementsTest, DamageNumbersPrintTheirSignAndTheFiftyFirstTakesTheOldestSlot)
{
    HudDamageNumbers numbers;
    numbers.Load();
    const auto texts = TextsFrom(0);
    ASSERT_EQ(texts.size(), HudDamageNumbers::kMaxNumbers);
    const struct
    {
        int32_t nAmount;
        const char* pszText;
    } c_aCases[] = {{-12, "+12"}, {12, "12"}, {1, "1"}, {-1, "+1"}};
    for (const auto& c : c_aCases)
    {
        // Read before the call, because adding a non-zero number moves the next slot on.
        const uint32_t uSlot = numbers.GetNextSlot();
        numbers.AddNumber(c.nAmount, {5.0f, 6.0f}, 77u);
        EXPECT_EQ(texts[uSlot]->text, c.pszText);
        EXPECT_TRUE(texts[uSlot]->bVisible);
        EXPECT_EQ(numbers.GetTag(uSlot), 77u);
        // Red at the data's alpha.
        EXPECT_EQ(texts[uSlot]->uColour & 0x00FFFFFFu, 0x00FF0000u);
    }
    const uint32_t uBefore = numbers.GetNextSlot();
    numbers.AddNumber(0, {0.0f, 0.0f}, 0u);
    EXPECT_EQ(numbers.GetNextSlot(), uBefore) << "0 shows nothing";

    // The amount is i + 1 because an amount of 0 would take no slot and the ring would not come
    // round to 0.
    for (uint32_t i = uBefore; i < HudDamageNumbers::kMaxNumbers; ++i)
        numbers.AddNumber(int32_t(i + 1), {0.0f, 0.0f}, i);
    ASSERT_EQ(numbers.GetNextSlot(), 0u);
    // No Update has run since the first number was added, so slot 0 is still showing. The new
    // number replaces its text, tag and position without waiting for it to fade.
    numbers.AddNumber(99, {1.0f, 2.0f}, 5u);
    EXPECT_EQ(texts[0]->text, "99");
    EXPECT_EQ(numbers.GetTag(0), 5u);
    EXPECT_EQ(numbers.GetPosition(0).x, 1.0f);
}

TEST_F(HudGrubElementsTest, DamageNumbersFadeOverTheirFramesAndDrawOnlyThePresentationStream)
{
    HudDamageNumbers numbers;
    numbers.Load();
    // The fade: alpha at half-way for a straight fade, higher for a slow
    // start.
    const struct
    {
        // The rate bends the curve but not its ends: both rates give 1 at frame 0 and 0 at frame
        // 30, and differ only in between.
        float fRate, fAt15;
    } c_aFades[] = {{0.5f, 0.5f}, {0.25f, 0.625f}};
    for (const auto& c : c_aFades)
    {
        numbers.SetFade(1.0f, 30.0f, c.fRate);
        EXPECT_NEAR(numbers.AlphaAt(15.0f), c.fAt15, 1e-5f) << c.fRate;
        EXPECT_NEAR(numbers.AlphaAt(0.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(numbers.AlphaAt(30.0f), 0.0f, 1e-5f);
    }
    // The loop leaves the rate at 0.25, which would give 0.625 at half-way. The frame checks
    // further down count on the straight fade.
    numbers.SetFade(1.0f, 30.0f, 0.5f);

    // Both random streams are saved before and after one AddNumber. The logic state must not
    // change at all, since a draw made for show would shift the results of everything that draws
    // from it later.
    uint32_t auLogic[5], auLogicAfter[5], auGraphic[5], auGraphicAfter[5], auTwoDraws[5];
    QorGetLogicRandState(auLogic);
    QorGetGraphicRandState(auGraphic);
    numbers.AddNumber(25, {0.0f, 0.0f}, 0u);
    QorGetLogicRandState(auLogicAfter);
    QorGetGraphicRandState(auGraphicAfter);
    // Rewinds the presentation stream to where it stood before the number and draws twice by hand.
    // Ending in the same state as AddNumber shows that it made exactly two draws, no more and no
    // fewer.
    QorSetGraphicRandState(auGraphic);
    QorGraphicRandFloatAny();
    QorGraphicRandFloatAny();
    QorGetGraphicRandState(auTwoDraws);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(auLogic[i], auLogicAfter[i]) << "the logic stream is the simulation's";
        EXPECT_EQ(auGraphicAfter[i], auTwoDraws[i]) << "two presentation draws a number";
    }

    const auto texts = TextsFrom(0);
    for (int nFrame = 1; nFrame <= 30; ++nFrame)
    {
        // Life is counted in calls, not in seconds: thirty calls of 0.033 add up to only 0.99 s,
        // yet the alpha is exactly 0 on the 30th.
        numbers.Update(0.033f);
        ASSERT_TRUE(numbers.IsActive(0)) << nFrame;
        if (nFrame == 15)
        {
            // The alpha is the top byte of the colour. Half of 255 is 127.5, which is cut to 127,
            // not rounded up.
            EXPECT_EQ(texts[0]->uColour >> 24, 127u);
        }
    }
    EXPECT_EQ(texts[0]->uColour >> 24, 0u) << "faded out on its 30th frame";
    EXPECT_TRUE(texts[0]->bVisible);
    numbers.Update(0.033f);
    EXPECT_FALSE(numbers.IsActive(0));
    EXPECT_FALSE(texts[0]->bVisible) << "gone on the next";
}

TEST_F(HudGrubElementsTest, GrubDamageTextsShowOneValueAtATimeTiltedByTheGrubsSlot)
{
    // The element gets this record by address, so the record is declared first and is destroyed
    // last.
    HudGrubScreenData tracker;
    tracker.Init(4);
    tracker.m_ScreenPos[1] = {100.0f, 50.0f};
    HudGrubHealth health(&tracker);
    health.Load();
    health.PostLoad();
    health.Show(false);
    // Each grub's shadow and colour texts, in slot order.
    const auto texts = TextsFrom(0);
    ASSERT_EQ(texts.size(), 2 * HudGrubHealth::kSlots);
    // Each slot owns two neighbouring texts, the shadow at 2g and the colour at 2g + 1. For grub 1
    // these are texts 2 and 3.
    auto Colour = [&](uint32_t g) { return texts[2 * g + 1]; };

    // Even slots lean by -30 degrees and odd ones by +30, so neighbouring slots tilt opposite
    // ways.
    for (uint32_t g = 0; g < 4; ++g)
        EXPECT_FLOAT_EQ(health.GetTilt(g), g % 2 == 0 ? -kGrubPi / 6.0f : kGrubPi / 6.0f) << g;

    // The sign rule differs from the floating numbers: a positive value prints with a minus here,
    // where a floating 12 prints bare. A negative value prints with a plus in both, and 0 leaves
    // the text empty.
    const struct
    {
        uint32_t uGrub;
        int32_t nValue;
        const char* pszText;
    } c_aCases[] = {{0, 25, "-25"}, {1, -25, "+25"}, {2, 0, ""}};
    for (const auto& c : c_aCases)
        health.ShowDamage(c.uGrub, c.nValue, 0u);
    health.ShowDamage(0, 40, 0u); // still showing: dropped
    health.Update(0.033f);
    for (const auto& c : c_aCases)
    {
        EXPECT_EQ(Colour(c.uGrub)->text, c.pszText) << c.uGrub;
        EXPECT_EQ(health.GetValue(c.uGrub), c.nValue);
    }
    // Grub 1 is in an odd slot, so its tilt is +30 degrees. The sine of that is 0.5, so the 2-unit
    // offset from the shadow (text 2) comes to 1 unit in x.
    EXPECT_FLOAT_EQ(Colour(1)->rot.z, kGrubPi / 6.0f);
    // The colour text sits 2 units off its shadow along the tilt.
    EXPECT_NEAR(Colour(1)->pos.x - texts[2]->pos.x, 2.0f * std::sin(kGrubPi / 6.0f), 1e-5f);
    EXPECT_GT(Colour(1)->pos.y, 50.0f) << "placed from the grub's screen point";
}

TEST_F(HudGrubElementsTest, GrubDamageTextsOfASlidOutElementAreUnseenButRunOn)
{
    HudGrubScreenData tracker;
    tracker.Init(2);
    HudGrubHealth health(&tracker);
    health.Load();
    health.PostLoad();
    health.Hide(false);
    const auto texts = TextsFrom(0);
    health.ShowDamage(0, 10, 0u);
    int nFrames = 0;
    // A value of 0 marks the slot as free again. The bound of 1000 only keeps the test from
    // hanging if the value is never cleared.
    while (health.GetValue(0) != 0 && nFrames < 1000)
    {
        health.Update(0.033f);
        ++nFrames;
        // Checked on every frame, so the text may not flash up in either phase while the element
        // is out, even though its counter runs.
        EXPECT_EQ(texts[1]->uColour >> 24, 0u);
        EXPECT_FALSE(texts[1]->bVisible);
    }
    // The default phases: 10 frames in, 30 out.
    EXPECT_EQ(nFrames, 40);
    health.ShowDamage(0, 10, 0u);
    EXPECT_EQ(health.GetValue(0), 10) << "a new value once the last one ended";
}

TEST_F(HudGrubElementsTest, TheSelectionArrowFollowsItsGrubOnlyWhilePlacing)
{
    HudGrubScreenData tracker;
    tracker.Init(3);
    tracker.m_ScreenPos[2] = {200.0f, 100.0f};
    HudGrubSelect select(&tracker);
    select.Load();
    RecordingHud::MeshLog* pArrow = RecordingHud::TheLog().Mesh("GrubSelectRotatingArrow");
    ASSERT_NE(pArrow, nullptr);
    EXPECT_EQ(pArrow->clips, std::vector<std::string>{"Go2"});
    select.Show(false);
    EXPECT_EQ(pArrow->floats["TeamcolourNum"], 3.0f) << "the current team's colour";

    select.Update(0.033f);
    EXPECT_FALSE(pArrow->bVisible) << "no grub: hidden";
    select.SetGrub(2);
    select.Update(0.033f);
    EXPECT_TRUE(pArrow->bVisible);
    EXPECT_FLOAT_EQ(pArrow->pos.x, 200.0f);
    EXPECT_FLOAT_EQ(pArrow->pos.y, 100.0f);
    // With the flag clear the arrow keeps its last place: the grub's point moves from 200 to 300,
    // but the arrow stays at 200.
    select.SetPlacing(false);
    tracker.m_ScreenPos[2] = {300.0f, 100.0f};
    select.Update(0.033f);
    EXPECT_FLOAT_EQ(pArrow->pos.x, 200.0f) << "not placed while the flag is clear";
}

namespace
{
// The tracker over a view of its own: the world rectangle (0..480, 0..270)
// seen one to one in a 480 × 270 frame, and objects of the test's choosing.
class TestTracker : public HudTrackerArrows
{
public:
    // The test steers the tracker through this list: editing a point moves an object, and removing
    // the entry makes ReadPosition fail, which stands for an object no longer tracked.
    std::vector<std::pair<TrackableHandle, XVector2f>> m_Objects;

protected:
    void GetCandidates(std::vector<TrackableHandle>* p) override
    {
        for (const auto& o : m_Objects)
            p->push_back(o.first);
    }
    bool ReadPosition(TrackableHandle h, XVector2f* p) override
    {
        for (const auto& o : m_Objects)
            if (o.first == h)
            {
                *p = o.second;
                return true;
            }
        return false;
    }
    bool GetView(XVector2f* pMin, XVector2f* pMax) override
    {
        *pMin = {0.0f, 0.0f};
        *pMax = {480.0f, 270.0f};
        return true;
    }
    bool GetFrame(float* w, float* h) override
    {
        *w = 480.0f;
        *h = 270.0f;
        return true;
    }
    // World and HUD coordinates are the same here, so the expected arrow places can be worked out
    // directly from the object points.
    bool Project(const XVector2f& v, XVector2f* p) override
    {
        *p = v;
        return true;
    }
};
} // namespace

TEST_F(HudGrubElementsTest, TrackerArrowsSitOnTheBorderTowardsTheirObject)
{
    // The offset is taken from the frame's centre (240, 135) and scaled until it meets the border,
    // 10 units in, which leaves half extents of 230 and 125. For (400, 10) the scale is 230 / 400,
    // so y is 135 + 5.75 = 140.75. For (10, 400) it is 125 / 400, so x is 240 + 3.125 = 243.125.
    const struct
    {
        XVector2f d, vArrow;
    } c_aCases[] = {
        {{400.0f, 10.0f}, {470.0f, 140.75f}},    // right
        {{-400.0f, 10.0f}, {10.0f, 140.75f}},    // left
        {{10.0f, 400.0f}, {243.125f, 260.0f}},   // top, to the right
        {{-10.0f, 400.0f}, {236.875f, 260.0f}},  // top, to the left
    };
    for (const auto& c : c_aCases)
    {
        const HudTrackerArrows::Place p = HudTrackerArrows::PlaceFor(c.d, 480.0f, 270.0f, {10.0f, 10.0f});
        EXPECT_NEAR(p.vArrow.x, c.vArrow.x, 1e-3f) << c.d.x << "," << c.d.y;
        EXPECT_NEAR(p.vArrow.y, c.vArrow.y, 1e-3f) << c.d.x << "," << c.d.y;
        // atan2 takes x first, so the angle is measured from straight up: an object directly above
        // gives a rotation of pi.
        EXPECT_NEAR(p.fRotation, kGrubPi - std::atan2(c.d.x, c.d.y), 1e-6f);
    }
}

TEST_F(HudGrubElementsTest, TrackerArrowsShowFromTheThirteenthFrameOutsideAndKeepToEight)
{
    TestTracker tracker;
    tracker.Load();
    tracker.Show(true);
    const auto& meshes = RecordingHud::TheLog().meshes;
    // One mesh is made per entry, and mesh i belongs to entry i; the visibility checks below rely
    // on that.
    ASSERT_EQ(meshes.size(), HudTrackerArrows::kMaxEntries);
    // Ten objects out to the right and one below the view.
    for (uint32_t i = 0; i < 10; ++i)
        tracker.m_Objects.push_back({TrackableHandle(100 + i), {600.0f, 100.0f + float(i)}});
    // Added last because candidates are taken from the end. It would get the first entry if
    // objects below the view were not left out, so its absence is not just the entry limit at
    // work.
    tracker.m_Objects.push_back({TrackableHandle(300), {240.0f, -50.0f}});
    for (int nFrame = 1; nFrame <= 12; ++nFrame)
    {
        tracker.Update(0.033f);
        EXPECT_FALSE(meshes[0]->bVisible) << nFrame;
    }
    tracker.Update(0.033f);
    EXPECT_TRUE(meshes[0]->bVisible) << "from the 13th frame";
    EXPECT_EQ(tracker.GetCount(), HudTrackerArrows::kMaxEntries);
    for (uint32_t i = 0; i < tracker.GetCount(); ++i)
        EXPECT_NE(tracker.GetHandle(i).m_uValue, 300u) << "nothing below the view";
    // The objects lie about 360 to the right of the centre and at most 35 below it, so their
    // arrows meet the right border at 480 - 10.
    EXPECT_FLOAT_EQ(meshes[0]->pos.x, 470.0f);

    // The last candidate (taken first) comes back into view: its arrow goes
    // at once, the others stay.
    const uint32_t uFirst = tracker.GetHandle(0).m_uValue;
    for (auto& o : tracker.m_Objects)
        if (o.first.m_uValue == uFirst)
            o.second = {240.0f, 100.0f};
    tracker.Update(0.033f);
    EXPECT_FALSE(meshes[0]->bVisible);
    EXPECT_TRUE(meshes[1]->bVisible);

    // Every object stops being tracked: all hidden at once, freed as the
    // counters run down (255 in steps of 30).
    tracker.m_Objects.clear();
    tracker.Update(0.033f);
    for (const auto& p : meshes)
        EXPECT_FALSE(p->bVisible);
    // Hiding an arrow does not free its entry; the entry is held until its counter has run out.
    EXPECT_GT(tracker.GetCount(), 0u);
    // Nine steps of 30 take off 270, which covers the full 255; eight would take off only 240.
    for (int i = 0; i < 9; ++i)
        tracker.Update(0.033f);
    EXPECT_EQ(tracker.GetCount(), 0u);
}

namespace
{
// The application's camera for the translation: a real engine camera.
class OneCamera : public CameraWorldHooks
{
public:
    IXCamera* m_pCamera = nullptr;
    bool GetScreenSize(float* w, float* h) override
    {
        *w = 960.0f;
        *h = 540.0f;
        return true;
    }
    IXCamera* GetAppCamera() override
    {
        // The caller gets a reference of its own, as is usual for COM getters, so the test's
        // reference lasts until its Release at the end.
        if (m_pCamera)
            m_pCamera->AddRef();
        return m_pCamera;
    }
};
} // namespace

TEST_F(HudGrubElementsTest, HudPointsGoBackToTheWorldPointsTheyWereProjectedFrom)
{
    OneCamera hooks;
    ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&hooks.m_pCamera)),
              S_OK);
    // The frustum's 0.5 by 0.28125 has the same 16:9 shape as the 960 by 540 screen. At distance
    // 900 it spans 450 to each side and about 253 up and down, so the plane z = 0 is seen from x
    // -150 to 750 and y -53 to 453. The points tested below all lie inside.
    hooks.m_pCamera->SetFrustum({-0.5f, 0.5f, -0.28125f, 0.28125f, 1.0f, 5000.0f, 0});
    hooks.m_pCamera->SetPosition(300.0f, 200.0f, 900.0f);
    hooks.m_pCamera->SetTarget(300.0f, 200.0f, 0.0f);
    hooks.m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
    CameraWorldHooks* pOld = SetCameraWorldHooks(&hooks);

    // The centre of the frame is the focus.
    XVector2f vCentre{240.0f, 135.0f};
    // The point is translated in place: HUD units go in and world units come out of the same
    // variable.
    ASSERT_TRUE(HudToWorldTranslate(1, &vCentre));
    EXPECT_NEAR(vCentre.x, 300.0f, 0.05f);
    EXPECT_NEAR(vCentre.y, 200.0f, 0.05f);
    // Points all over the view round-trip.
    for (const XVector2f& w : {XVector2f{0.0f, 0.0f}, XVector2f{550.0f, 320.0f}, XVector2f{120.0f, 390.0f}})
    {
        XVector3f vHud;
        // The point is projected from z = 0, the plane the translation leads back to. The depth is
        // dropped afterwards, so the way back has only x and y to work from.
        ASSERT_TRUE(HudFrame::ProjectWorld({w.x, w.y, 0.0f}, &vHud));
        XVector2f v{vHud.x, vHud.y};
        ASSERT_TRUE(HudToWorldTranslate(1, &v));
        EXPECT_NEAR(v.x, w.x, 0.05f);
        EXPECT_NEAR(v.y, w.y, 0.05f);
    }
    // The old hooks go back before the camera is released, so that nothing can reach the camera
    // through this local object any more.
    SetCameraWorldHooks(pOld);
    hooks.m_pCamera->Release();
}

TEST_F(HudGrubElementsTest, ReplayPromptsStackAtTheLeftAndANewShowBringsBackTheSavePrompt)
{
    HudReplay replay;
    replay.Load();
    const auto texts = TextsFrom(0);
    ASSERT_EQ(texts.size(), 3u);
    replay.Show(true);
    // HUD y grows upwards, so the first prompt is the top line and the save prompt, the third, is
    // the lowest.
    const float afY[3] = {60.0f, 40.0f, 20.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(texts[i]->bVisible) << i;
        EXPECT_EQ(texts[i]->pos.x, 16.0f);
        EXPECT_EQ(texts[i]->uAlignment, HudTextView::kAlignLeft) << "a line centred on x 16 leaves the screen";
        EXPECT_EQ(texts[i]->pos.y, afY[i]);
        EXPECT_EQ(texts[i]->scale.x, 15.0f);
        // Without language tables a key shows as itself.
        EXPECT_EQ(texts[i]->text, HudReplay::kTextKeys[i]);
    }
    replay.HideSavePrompt();
    // Showing an element that is already shown does not count as a new show, so the save prompt
    // stays withdrawn. It takes a Hide in between to bring it back.
    replay.Show(true);
    EXPECT_TRUE(texts[0]->bVisible);
    EXPECT_TRUE(texts[1]->bVisible);
    EXPECT_FALSE(texts[2]->bVisible) << "withdrawn while shown";
    replay.Hide(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(texts[i]->bVisible);
    replay.Show(true);
    EXPECT_TRUE(texts[2]->bVisible) << "a new show brings it back";
}
