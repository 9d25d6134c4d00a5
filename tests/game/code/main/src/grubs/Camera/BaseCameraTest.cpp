// The camera base through a local camera: blending, the look delay, the
// landscape clamps, the user's optical zoom, the on-screen test, copying,
// the replay camera kinds and the not-overridden operations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "CameraTestSupport.h"
#include "grubs/Camera/BaseCamera.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraProject.h"
#include "grubs/Camera/LocalCamera.h"
#include "qorhelp/IXCamera.h"
#include "script/ScriptReport.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// Drives a LocalCamera through its update, clamp, zoom, projection and copy calls and checks the
// numbers that come out. The fixture supplies a 4000 by 2000 landscape, a 1280 by 720 screen and
// the options, which a test can replace through SetOptions or m_World. A typical test sets current
// and desired values alike with Place, changes one desired value and calls GraphicalUpdate with
// rising absolute times in milliseconds, 33 to a step. The last tests leave the fixture's camera
// aside for the replay camera names and a bare BaseCamera.
class BaseCameraTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        // The fixture must be set up before the camera is made, and TearDown undoes the two in the
        // opposite order.
        CameraFixture::SetUp();
        m_pCam = QorNewTask<LocalCamera>();
        // This reference belongs to the test and is given back by the Release in TearDown.
        m_pCam->AddRef();
        m_pCam->Initialise();
    }
    void TearDown() override
    {
        m_pCam->Release();
        CameraFixture::TearDown();
    }
    // Current and desired values in one go.
    void Place(const XVector3f& p, const XVector3f& q)
    {
        // Writing the desired values as well leaves nothing to blend, so a test starts at rest and
        // only its own later change causes movement.
        m_pCam->WritePosition(p.x, p.y, p.z);
        m_pCam->WriteDesiredPosition(p.x, p.y, p.z);
        m_pCam->WriteLookAt(q.x, q.y, q.z);
        m_pCam->WriteDesiredLookAt(q.x, q.y, q.z);
    }
    LocalCamera* m_pCam = nullptr;
};
} // namespace

TEST_F(BaseCameraTest, PositionBlendCoversAQuarterPerFrameAndSnapsAfterFourFrames)
{
    Place({1000, 500, 300}, {1000, 500, 0});
    m_pCam->WriteDesiredPosition(1400, 500, 300);
    m_pCam->GraphicalUpdate(33);
    // One step covers 0.25 of the remaining 400: 1000 + 100 = 1100. The next covers 0.25 of the
    // remaining 300: 1100 + 75 = 1175.
    EXPECT_FLOAT_EQ(m_pCam->GetPosition().x, 1100.0f);
    EXPECT_TRUE(m_pCam->GetFlag(kCameraFlag_Moving));
    m_pCam->GraphicalUpdate(66);
    EXPECT_FLOAT_EQ(m_pCam->GetPosition().x, 1175.0f);
    // 132 ms is four steps: a = 1.0.
    m_pCam->GraphicalUpdate(66 + 132);
    // The steps of one long update are added, not compounded: 4 x 0.25 = 1.0 reaches the target
    // exactly, while four separate updates would stop near 1329.
    EXPECT_FLOAT_EQ(m_pCam->GetPosition().x, 1400.0f);
    EXPECT_FALSE(m_pCam->GetFlag(kCameraFlag_Moving));
}

TEST_F(BaseCameraTest, LookDelayHoldsTheLookAtThenBlendsAndIsReArmedOnArrival)
{
    // The camera stands at height 200, the Mid distance, so the Mid delay applies. A blend speed
    // of 1.0 makes the look-at arrive in a single step, which leaves the delay as the only thing
    // that can hold it back.
    SetOptions({{"Mid.DefaultCam.LookDelay", "200"}, {"DefaultCam.LookAtBlendSpeed", "1.0"}});
    Place({1000, 500, 200}, {1000, 500, 0});
    m_pCam->WriteDesiredLookAt(1100, 500, 0);
    m_pCam->GraphicalUpdate(1000);
    // The stored value is the time at which the delay ends, not its length: 1000 + 200 = 1200.
    EXPECT_EQ(m_pCam->GetLookDelayTime(), 1200u);
    EXPECT_FLOAT_EQ(m_pCam->GetLookAt().x, 1000.0f);
    m_pCam->GraphicalUpdate(1166);
    EXPECT_FLOAT_EQ(m_pCam->GetLookAt().x, 1000.0f);
    // One millisecond before the end the look-at must still be held; the update at 1232 is the
    // first one past 1200.
    m_pCam->GraphicalUpdate(1199);
    EXPECT_FLOAT_EQ(m_pCam->GetLookAt().x, 1000.0f);
    m_pCam->GraphicalUpdate(1232);
    EXPECT_FLOAT_EQ(m_pCam->GetLookAt().x, 1100.0f);
    // Arrived: the next update clears the delay for the next change.
    m_pCam->GraphicalUpdate(1265);
    EXPECT_EQ(m_pCam->GetLookDelayTime(), 0u);
    m_pCam->WriteDesiredLookAt(1200, 500, 0);
    m_pCam->GraphicalUpdate(1298);
    // The delay starts anew from the update that first sees the change: 1298 + 200 = 1498. Without
    // the clearing at 1265 the old end time of 1200 would already have passed and the view would
    // turn at once.
    EXPECT_EQ(m_pCam->GetLookDelayTime(), 1498u);
}

TEST_F(BaseCameraTest, AClampPushedPositionTurnsTheLookAtAtOnceAndMovesTheDesiredLookAt)
{
    // With a delay of 5000 an ordinary change at time 1000 would be held until 6000, so a look-at
    // that turns in the first update can only have skipped the delay.
    SetOptions({{"Mid.DefaultCam.LookDelay", "5000"}, {"DefaultCam.LookAtBlendSpeed", "1.0"}});
    Place({3900, 500, 200}, {3900, 500, 0});
    // 200 beyond the right edge (4000): pushed back by 200 in x.
    m_pCam->WriteDesiredPosition(4200, 500, 200);
    m_pCam->WriteDesiredLookAt(3950, 500, 0);
    m_pCam->GraphicalUpdate(1000);
    EXPECT_TRUE(m_pCam->GetFlag(kCameraFlag_PositionClamped));
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 4000.0f);
    // The look-at gets the same push as the position, 3950 - 200 = 3750, although 3950 itself lies
    // inside the landscape. This keeps the viewing direction that was asked for.
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 3750.0f);
    // No look delay: turned in this update.
    EXPECT_FLOAT_EQ(m_pCam->GetLookAt().x, 3750.0f);
}

TEST_F(BaseCameraTest, WaterLimitsTheLookAtOnlyAboveLevelZero)
{
    Place({1000, 300, 200}, {1000, 20, 0});
    m_World.m_fWater = 0.0f;
    m_pCam->ClampDesired();
    // A water level of 0 counts as no water, so a look-at at height 20 is left where it is.
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().y, 20.0f);
    m_World.m_fWater = 100.0f;
    m_pCam->ClampDesired();
    // With water at 100 the look-at is raised from 20 to 85, so it may lie up to 15 below the
    // surface.
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().y, 85.0f);
}

// A camera nobody has placed keeps the one point it was made with as both
// position and look-at, and the landscape clamp moves both alike: its
// updates leave the look-at clamp alone (it has no view to turn) and report
// nothing. Once placed, the look-at clamp turns its view as before.
TEST_F(BaseCameraTest, ACameraNobodyPlacedIsUpdatedWithoutAskingTheLookAtClamp)
{
    // All three levels get the same offsets, so the expected corner does not depend on which level
    // the camera's height selects.
    std::map<std::string, std::string> offsets;
    for (const char* pszLevel : {"Close", "Mid", "Far"})
    {
        offsets[std::string(pszLevel) + ".LandscapeOffsets.Width"] = "100";
        offsets[std::string(pszLevel) + ".LandscapeOffsets.Bottom"] = "40";
    }
    SetOptions(offsets);
    AssertCatcher asserts;
    // Ten updates, from 33 to 330, because a report could also come from a later step and not just
    // the first.
    for (uint32_t uTime = 33; uTime <= 330; uTime += 33)
        m_pCam->GraphicalUpdate(uTime);
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports()[0] : "");
    EXPECT_FALSE(m_pCam->GetFlag(kCameraFlag_LookAtClamped));
    // The clamp moved position and look-at together, off the landscape's
    // corner.
    EXPECT_TRUE(m_pCam->GetDesiredPosition().IsEqual({100, 40, 0}, 1e-3f));
    // The tolerance is 0: position and look-at must stay exactly the same point, or the camera
    // would gain a view direction nobody gave it.
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual(m_pCam->GetDesiredPosition(), 0.0f));

    Place({1000, 500, 200}, {1000, 500, 0});
    // 4500 lies beyond the right edge at 4000, and the position is now apart from the look-at, so
    // the clamp has a view to turn.
    m_pCam->WriteDesiredLookAt(4500, 500, 0);
    m_pCam->GraphicalUpdate(363);
    EXPECT_TRUE(m_pCam->GetFlag(kCameraFlag_LookAtClamped));
    EXPECT_LT(m_pCam->GetDesiredLookAt().x, 4500.0f);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(BaseCameraTest, BoundsMasksLimitTheSidesAndTheFarLimitReplacesTheCloseLimit)
{
    // Equal offsets on every level keep the limits the same at each tested height. They give x
    // from 10 to 3990 and y from 20 + 30 (bottom offset plus water) = 50 up to 2000.
    SetOptions({{"Close.LandscapeOffsets.Width", "10"}, {"Mid.LandscapeOffsets.Width", "10"},
                {"Far.LandscapeOffsets.Width", "10"}, {"Close.LandscapeOffsets.Bottom", "20"},
                {"Mid.LandscapeOffsets.Bottom", "20"}, {"Far.LandscapeOffsets.Bottom", "20"}});
    m_World.m_fWater = 30.0f;
    const struct
    {
        // Bit 1 limits x, bit 2 limits y, bit 4 sets the close limit of 100 and bit 8 the far
        // limit of 400. Once bit 8 is set the close limit no longer applies: a height of 50
        // becomes 100 under mask 4 but stays 50 under masks 11 and 15.
        XVector3f in;
        uint32_t uMask;
        XVector3f out;
        bool bChanged;
    } kCases[] = {
        {{-5, 100, 200}, 1, {10, 100, 200}, true},     {{5000, 100, 200}, 1, {3990, 100, 200}, true},
        {{500, 10, 200}, 2, {500, 50, 200}, true},     {{500, 2500, 200}, 2, {500, 2000, 200}, true},
        {{500, 100, 50}, 4, {500, 100, 100}, true},    {{500, 100, 900}, 8, {500, 100, 400}, true},
        {{500, 100, 50}, 15, {500, 100, 50}, false},   {{500, 100, 900}, 11, {500, 100, 400}, true},
        {{500, 100, 50}, 11, {500, 100, 50}, false},   {{500, 100, 200}, 15, {500, 100, 200}, false},
    };
    for (const auto& c : kCases)
    {
        XVector3f p = c.in;
        // The return value tells whether the point was moved, so a point already inside must
        // answer false and come back unaltered.
        EXPECT_EQ(ClampToLandscapeBounds(p, 1.0f, c.uMask), c.bChanged) << c.uMask << " " << c.in.x;
        EXPECT_TRUE(p.IsEqual(c.out, 1e-3f)) << c.uMask << ": " << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(BaseCameraTest, UserOpticalZoomStaysBetweenOneAndTheMaximum)
{
    // The argument is a duration: four steps of 33 ms at 0.1 each give 1 + 0.4 = 1.4. Current and
    // desired zoom change together, so no blend follows.
    m_pCam->ZoomInByUser(33 * 4);
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.4f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredZoom(), 1.4f);
    // The projection's first four values are divided by the zoom.
    EXPECT_FLOAT_EQ(m_pCam->GetProjection().m_afValues[1], m_pCam->GetBaseProjection().m_afValues[1] / 1.4f);
    EXPECT_FLOAT_EQ(m_pCam->GetProjection().m_afValues[4], m_pCam->GetBaseProjection().m_afValues[4]);
    m_pCam->ZoomInByUser(33 * 100);
    // A hundred steps would reach far beyond the limit; the zoom stops at 2.0, and the three steps
    // back count from there: 2.0 - 0.3 = 1.7.
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 2.0f);
    m_pCam->ZoomOutByUser(33 * 3);
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.7f);
    m_pCam->ZoomOutByUser(33 * 100);
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.0f);
}

TEST_F(BaseCameraTest, OnScreenTestAcceptsExactlyTheProjectedScreenEdgesIncluded)
{
    // The projection goes through the engine camera, so nothing below means anything without one.
    ASSERT_NE(m_pCam->GetEngineCamera(), nullptr);
    Place({1000, 500, 300}, {1000, 500, 0});
    XVector3f s;
    ASSERT_TRUE(m_pCam->ProjectPoint({1000, 500, 0}, &s));
    EXPECT_NEAR(s.x, 640.0f, 1e-2f);
    EXPECT_NEAR(s.y, 360.0f, 1e-2f);
    EXPECT_TRUE(m_pCam->IsOnScreen({1000, 500, 0}, 0.0f, 0.0f));
    // A point to the right: on screen exactly up to its own share of the
    // half width.
    ASSERT_TRUE(m_pCam->ProjectPoint({1100, 450, 0}, &s));
    // The offset from the centre as a share of half the screen, 0 at the centre and 1 at the edge,
    // which is the unit of IsOnScreen's two limits.
    const float nx = (s.x - 640.0f) / 640.0f, ny = std::fabs(s.y - 360.0f) / 360.0f;
    EXPECT_GT(nx, 0.0f);
    EXPECT_TRUE(m_pCam->IsOnScreen({1100, 450, 0}, nx, ny));
    // Shrinking one limit by a thousandth while the other still fits shows that each axis is
    // tested on its own and both must pass.
    EXPECT_FALSE(m_pCam->IsOnScreen({1100, 450, 0}, nx * 0.999f, ny));
    EXPECT_FALSE(m_pCam->IsOnScreen({1100, 450, 0}, nx, ny * 0.999f));
    // Far outside the view.
    EXPECT_FALSE(m_pCam->IsOnScreen({3000, 500, 0}, 1.0f, 1.0f));
    EXPECT_TRUE(m_pCam->IsOnScreen({1100, 450, 0}, 1.0f, 1.0f));
    // Above the centre is up on the screen (smaller y).
    ASSERT_TRUE(m_pCam->ProjectPoint({1000, 550, 0}, &s));
    EXPECT_LT(s.y, 360.0f);
    // From another place given for the test only.
    const XVector3f vFrom{3000, 500, 300}, vTo{3000, 500, 0};
    // This point was off screen from the camera's own place. Seen from vFrom towards vTo it is the
    // exact centre, so even limits of 0.01 accept it.
    EXPECT_TRUE(m_pCam->IsOnScreen({3000, 500, 0}, 0.01f, 0.01f, &vFrom, &vTo));
}

TEST_F(BaseCameraTest, ProjectionOfTheViewCentreIsTheScreenCentre)
{
    // The projection of the point on the view axis, from a tilted view.
    IXCamera* pEngine = m_pCam->GetEngineCamera();
    ASSERT_NE(pEngine, nullptr);
    pEngine->SetFrustum(m_pCam->GetBaseProjection().ToFrustum());
    pEngine->SetPosition(100, 200, 300);
    pEngine->SetTarget(150, 260, 0);
    XVector3f s;
    ASSERT_TRUE(ProjectWorldToScreen({150, 260, 0}, &s, pEngine));
    EXPECT_NEAR(s.x, 640.0f, 1e-2f);
    EXPECT_NEAR(s.y, 360.0f, 1e-2f);
    // Behind the camera: no screen point.
    EXPECT_FALSE(ProjectWorldToScreen({50, 140, 600}, &s, pEngine));
    // The point was projected successfully above; with a screen width of 0 there is no screen to
    // map it to, and the call must fail.
    m_World.m_fScreenW = 0.0f;
    EXPECT_FALSE(ProjectWorldToScreen({150, 260, 0}, &s, pEngine));
}

TEST_F(BaseCameraTest, CopyFromTakesTheSourcesViewAndEngineCamera)
{
    QorPtr<LocalCamera> pSource(QorNewTask<LocalCamera>());
    pSource->Initialise();
    pSource->WritePosition(10, 20, 300);
    pSource->WriteLookAt(15, 25, 0);
    // Current and desired zoom differ on purpose, so a copy that used one for both would be
    // noticed.
    pSource->ApplyZoom(1.5f);
    pSource->SetDesiredZoom(1.25f);
    // The engine camera gets a view unlike the source's own position and look-at, which shows that
    // the two are copied separately.
    pSource->GetEngineCamera()->SetPosition(1, 2, 3);
    pSource->GetEngineCamera()->SetTarget(4, 5, 6);
    m_pCam->CopyFrom(pSource.Get());
    EXPECT_TRUE(m_pCam->GetPosition().IsEqual({10, 20, 300}, 0.0f));
    // Only the source's current position was written, yet the copy's desired one matches it too,
    // so the copy does not start to blend away.
    EXPECT_TRUE(m_pCam->GetDesiredPosition().IsEqual({10, 20, 300}, 0.0f));
    EXPECT_TRUE(m_pCam->GetLookAt().IsEqual({15, 25, 0}, 0.0f));
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual({15, 25, 0}, 0.0f));
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.5f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredZoom(), 1.25f);
    EXPECT_FLOAT_EQ(m_pCam->GetProjection().m_afValues[0], pSource->GetProjection().m_afValues[0]);
    EXPECT_TRUE(m_pCam->GetEngineCamera()->GetPosition().IsEqual({1, 2, 3}, 0.0f));
    EXPECT_TRUE(m_pCam->GetEngineCamera()->GetTarget().IsEqual({4, 5, 6}, 0.0f));

    // From an engine camera: its view, zoom 1.
    m_pCam->CopyFromEngineCamera(pSource->GetEngineCamera());
    EXPECT_TRUE(m_pCam->GetPosition().IsEqual({1, 2, 3}, 0.0f));
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual({4, 5, 6}, 0.0f));
    EXPECT_FLOAT_EQ(m_pCam->GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetProjection().m_afValues[1],
                    pSource->GetEngineCamera()->GetFrustum().fRight);
}

TEST(ReplayCameraKindTest, NamesAreMatchedWithoutRegardToCase)
{
    EXPECT_EQ(ReplayCameraKindFromName("kReplayCamera_Tracking"), 0u);
    EXPECT_EQ(ReplayCameraKindFromName("KREPLAYCAMERA_ZOOMOUT"), 3u);
    EXPECT_EQ(ReplayCameraKindFromName("kreplaycamera_staticpos"), 5u);
    // The full name with its prefix is needed. 6 is one past the last kind and stands for no
    // match.
    EXPECT_EQ(ReplayCameraKindFromName("Tracking"), 6u);
    EXPECT_STREQ(ReplayCameraKindName(4), "kReplayCamera_Vertigo");
    EXPECT_STREQ(ReplayCameraKindName(6), "[Invalid CameraEnums]");
    AssertCatcher asserts;
    // A null name gives the same answer as an unknown one but is also reported, once.
    EXPECT_EQ(ReplayCameraKindFromName(nullptr), 6u);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(BaseCameraPureTest, NotOverriddenOperationsReportAndAnswerNeutralValues)
{
    QorPtr<BaseCamera> pCam(QorNewTask<BaseCamera>());
    AssertCatcher asserts;
    EXPECT_FLOAT_EQ(pCam->GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(pCam->GetDesiredZoom(), 1.0f);
    EXPECT_FALSE(pCam->GetFlag(3));
    EXPECT_EQ(pCam->GetLookDelayTime(), 0u);
    EXPECT_TRUE(pCam->GetPosition().IsEqual({0, 0, 0}, 0.0f));
    // One report for each of the five getters above, so none of them answers silently.
    EXPECT_EQ(asserts.Count(), 5u);
    EXPECT_TRUE(asserts.Saw("This virtual method should always be overridden!"));
    EXPECT_STREQ(pCam->GetName(), "DefaultCam");
    // 15 is 1 + 2 + 4 + 8: unless a camera says otherwise, every bounds bit is set.
    EXPECT_EQ(pCam->GetBoundsMask(), 15u);
}

TEST_F(BaseCameraTest, AReloadedOptionsFileTakesEffectAtOnce)
{
    EXPECT_FLOAT_EQ(m_pCam->GetPositionBlendSpeed(), 0.25f);
    SetOptions({{"DefaultCam.PositionBlendSpeed", "0.5"}});
    // The same camera object must see the new value, so nothing read before the reload may be
    // kept.
    EXPECT_FLOAT_EQ(m_pCam->GetPositionBlendSpeed(), 0.5f);
    // A missing key is reported and reads 0.
    const uint32_t uReports = Script::GetReportCount();
    EXPECT_EQ(BaseCamera::ReadUnsigned("NoSuchKey", nullptr, nullptr), 0u);
    EXPECT_GT(Script::GetReportCount(), uReports);
}
