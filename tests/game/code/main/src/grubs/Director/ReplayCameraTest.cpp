// The replay cameras: the slow motion around the impact (only the shown
// camera drives the clock), the markers' times, the zoom's progress and its
// edge cases, the static camera's stand and its sideways slide.
#include <gtest/gtest.h>

#include "CameraManTestSupport.h"
#include "grubs/Director/ReplayCamera.h"
#include "support/AssertCatcher.h"

namespace
{
class ReplayCameraTest : public CameraManFixture
{
protected:
    ReplayCamera* Replay(uint32_t uType) { return static_cast<ReplayCamera*>(m_pSwitcher->GetCamera(uType)); }
    void At(ReplayCamera* p, uint32_t uTime)
    {
        m_World.m_uTime = uTime;
        p->GraphicalUpdate(uTime);
    }
};
} // namespace

// Launch at 1000, damage at 1400, 200 before and 500 after at 0.25: the
// shown camera runs the clock at 0.25 from 1200 to 1900 inclusive.
TEST_F(ReplayCameraTest, TheShownCameraSlowsTheClockAroundTheImpact)
{
    m_Hooks.AddMarker(kReplayMarker_Launch, 1000);
    m_Hooks.AddMarker(kReplayMarker_Damage, 1400, 300, 200);
    ReplayCamera* pShown = Replay(kCameraType_ReplayZoomIn);
    ReplayCamera* pHidden = Replay(kCameraType_ReplayStaticPos);
    pShown->SetActive(true);
    pShown->RequestStart();
    pHidden->RequestStart();
    At(pShown, 900);
    At(pHidden, 900);
    EXPECT_EQ(pShown->GetFireTime(), 1000u);
    EXPECT_EQ(pShown->GetImpactTime(), 1400u);
    EXPECT_EQ(pShown->GetStartTime(), 900u);
    EXPECT_TRUE(pShown->GetFlag(kReplayFlag_Running));
    EXPECT_FALSE(pShown->GetFlag(kReplayFlag_StartRequested));
    const struct
    {
        uint32_t uTime;
        float fScale;
    } kTimes[] = {{1199, 1.0f}, {1200, 0.25f}, {1400, 0.25f}, {1900, 0.25f}, {1901, 1.0f}};
    for (const auto& t : kTimes)
    {
        m_Hooks.m_TimeScales.clear();
        At(pShown, t.uTime);
        At(pHidden, t.uTime);
        ASSERT_EQ(m_Hooks.m_TimeScales.size(), 1u) << t.uTime;
        EXPECT_EQ(m_Hooks.m_TimeScales[0], t.fScale) << t.uTime;
        EXPECT_EQ(pHidden->GetTimeScale(), t.fScale) << t.uTime;
    }
    // A running camera resets the clock when it stops, shown or not.
    m_Hooks.m_TimeScales.clear();
    pHidden->RequestStop();
    At(pHidden, 2000);
    EXPECT_EQ(m_Hooks.m_TimeScales, std::vector<float>{1.0f});
    EXPECT_FALSE(pHidden->GetFlag(kReplayFlag_Running));
}

// The comparison is signed: an impact earlier than the span before it does
// not wrap around and slow the wrong times.
TEST(ReplaySloMoTest, TheWindowIsComparedInSignedTime)
{
    const struct
    {
        uint32_t uNow, uImpact, uBefore, uAfter;
        float fScale;
    } kCases[] = {
        {0, 100, 200, 500, 0.25f},     {600, 100, 200, 500, 0.25f}, {601, 100, 200, 500, 1.0f},
        {4000000000u, 100, 200, 500, 1.0f}, {99, 100, 0, 0, 1.0f}, {100, 100, 0, 0, 0.25f},
        {0xFFFFFFFFu, 0xFFFFFF00u, 0, 0x200, 0.25f},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReplayCamera::SloMoScale(c.uNow, c.uImpact, c.uBefore, c.uAfter, 0.25f), c.fScale) << c.uNow;
}

// The zoom's progress: 0 before the launch, linear to the zoom end, 1 after;
// a zoom end at the launch (no span) is 1 at once.
TEST(ReplayZoomTest, ProgressHasNoDivisionByAZeroSpan)
{
    EXPECT_EQ(ReplayZoomCam::Progress(999, 1000, 1800), 0.0f);
    EXPECT_EQ(ReplayZoomCam::Progress(1400, 1000, 1800), 0.5f);
    EXPECT_EQ(ReplayZoomCam::Progress(1800, 1000, 1800), 1.0f);
    EXPECT_EQ(ReplayZoomCam::Progress(1000, 1000, 1000), 1.0f);
    EXPECT_EQ(ReplayZoomCam::Progress(5000, 1000, 1000), 1.0f);
}

// Without markers the launch and the impact are the start, and the zoom
// runs over MinZoomTime from it; a damage 100 ms after the launch with
// MinZoomTime 800 ends the zoom 800 ms after the launch.
TEST_F(ReplayCameraTest, TheZoomEndsNoSoonerThanMinZoomTimeAfterTheLaunch)
{
    auto* pZoom = static_cast<ReplayZoomCam*>(Replay(kCameraType_ReplayZoomIn));
    pZoom->RequestStart();
    At(pZoom, 500);
    EXPECT_EQ(pZoom->GetFireTime(), 500u);
    EXPECT_EQ(pZoom->GetImpactTime(), 500u);
    EXPECT_EQ(pZoom->GetZoomEnd(), 1300u);
    EXPECT_FLOAT_EQ(pZoom->GetDesiredPosition().z, 400.0f);
    At(pZoom, 900); // halfway: 400 to 100, zoom 1 to 2
    EXPECT_FLOAT_EQ(pZoom->GetDesiredPosition().z, 250.0f);
    EXPECT_FLOAT_EQ(pZoom->GetDesiredZoom(), 1.5f);
    At(pZoom, 1300);
    EXPECT_FLOAT_EQ(pZoom->GetDesiredPosition().z, 100.0f);

    m_Hooks.AddMarker(kReplayMarker_Launch, 2000);
    m_Hooks.AddMarker(kReplayMarker_Damage, 2100, 900, 300);
    auto* pVertigo = static_cast<ReplayZoomCam*>(Replay(kCameraType_ReplayVertigo));
    pVertigo->RequestStart();
    At(pVertigo, 1900);
    EXPECT_EQ(pVertigo->GetZoomEnd(), 2800u);
    // The vertigo camera holds the view on the damage point.
    EXPECT_FLOAT_EQ(pVertigo->GetDesiredLookAt().x, 900.0f);
    EXPECT_FLOAT_EQ(pVertigo->GetDesiredPosition().x, 900.0f);
    At(pVertigo, 2400);
    EXPECT_FLOAT_EQ(pVertigo->GetDesiredPosition().x, 900.0f);
    EXPECT_FLOAT_EQ(pVertigo->GetDesiredPosition().z, 250.0f);

    AssertCatcher asserts;
    ReplayZoomCam unset;
    EXPECT_EQ(unset.GetReplayName(), nullptr);
    EXPECT_TRUE(asserts.Saw("m_Gd.m_eType < kType_Num"));
}

// The static camera stands at the markers' midpoint, OffsetY higher and
// Distance away, and slides in x only while its look-at is clamped.
TEST_F(ReplayCameraTest, TheStaticCameraStandsBetweenLaunchAndImpact)
{
    m_Hooks.AddMarker(kReplayMarker_Launch, 1000, 1000, 200);
    m_Hooks.AddMarker(kReplayMarker_Damage, 1400, 1400, 400);
    ReplayCamera* pStatic = Replay(kCameraType_ReplayStaticPos);
    pStatic->RequestStart();
    At(pStatic, 900);
    EXPECT_FLOAT_EQ(pStatic->GetDesiredPosition().x, 1200.0f);
    EXPECT_FLOAT_EQ(pStatic->GetDesiredPosition().y, 350.0f);
    EXPECT_FLOAT_EQ(pStatic->GetDesiredPosition().z, 300.0f);
    // The tracking camera looks inside the landscape: no slide.
    BaseCamera* pTrack = m_pSwitcher->GetCamera(kCameraType_Tracking);
    pTrack->WriteLookAt(1500, 300, 0);
    for (uint32_t t = 933; t < 1300; t += 33)
        At(pStatic, t);
    EXPECT_FLOAT_EQ(pStatic->GetDesiredPosition().x, 1200.0f);
    EXPECT_FLOAT_EQ(pStatic->GetDesiredLookAt().x, 1500.0f);
    // Beyond the landscape's edge the look-at is clamped and the camera
    // slides past it.
    pTrack->WriteLookAt(-800, 300, 0);
    for (uint32_t t = 1300; t < 1700; t += 33)
        At(pStatic, t);
    EXPECT_LT(pStatic->GetDesiredPosition().x, 1200.0f);
    // The landscape camera starts from the intro camera's view.
    BaseCamera* pIntro = m_pSwitcher->GetCamera(kCameraType_Intro);
    pIntro->WritePosition(384, 500, 350);
    pIntro->WriteDesiredPosition(384, 500, 350);
    ReplayCamera* pLand = Replay(kCameraType_ReplayLandscape);
    pLand->RequestStart();
    At(pLand, 1700);
    EXPECT_FLOAT_EQ(pLand->GetDesiredPosition().x, 384.0f);
    EXPECT_FLOAT_EQ(pLand->GetPosition().z, 350.0f);
}
