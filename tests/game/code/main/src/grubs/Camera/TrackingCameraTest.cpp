// The tracking camera: the choice of activity with its look times, the snap
// to a lost activity, smooth pans and their endings, and the lowest height.
#include <gtest/gtest.h>

#include "CameraTestEntities.h"
#include "CameraTestSupport.h"
#include "grubs/Camera/TrackingCamera.h"
#include "xbase/QorPtr.h"

namespace
{
class TrackingCameraTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_pCam = QorNewTask<TrackingCamera>();
        m_pCam->AddRef();
        m_pCam->Initialise();
        m_pCam->WritePosition(1000, 500, 200);
        m_pCam->WriteDesiredPosition(1000, 500, 200);
        m_pCam->WriteLookAt(1000, 500, 0);
        m_pCam->WriteDesiredLookAt(1000, 500, 0);
        m_pCam->SetFlag(kTrackingCameraFlag_FollowActivities, true);
    }
    void TearDown() override
    {
        m_pCam->Release();
        CameraFixture::TearDown();
    }
    // One logical step and one frame at the time.
    void Step(uint32_t uTime)
    {
        m_World.m_uTime = uTime;
        m_pCam->LogicalUpdate(uTime);
        m_pCam->GraphicalUpdate(uTime);
    }
    TrackableHandle Viewed() const { return m_pCam->GetActivityHandle(); }
    TrackingCamera* m_pCam = nullptr;
};
} // namespace

TEST_F(TrackingCameraTest, TheLaterActivityIsChosenAndReplacedOnlyAfterTheLookTimes)
{
    Spot a(1000, 500), b(1010, 500), c(1020, 500), d(1030, 500);
    m_World.AddActivity(a.GetHandle(), 4);
    m_World.AddActivity(b.GetHandle(), 4);
    Step(0);
    EXPECT_EQ(Viewed(), b.GetHandle());
    // The step of the change only chooses; the next one views.
    EXPECT_FALSE(m_pCam->IsViewingActivity());
    Step(33);
    EXPECT_TRUE(m_pCam->IsViewingActivity());
    EXPECT_EQ(m_pCam->GetActivityLevel(), 4);
    EXPECT_FLOAT_EQ(m_pCam->GetActivityPosition().x, 1010.0f);

    // An equal one waits TrackingMinLookTimeEqual (1000).
    m_World.AddActivity(c.GetHandle(), 4);
    Step(990);
    EXPECT_EQ(Viewed(), b.GetHandle());
    Step(1000);
    EXPECT_EQ(Viewed(), c.GetHandle());
    EXPECT_TRUE(m_pCam->GetFlag(kTrackingCameraFlag_ActivityChanged));

    // A more interesting one waits TrackingMinLookTimeMore (500).
    m_World.AddActivity(d.GetHandle(), 5);
    Step(1490);
    EXPECT_EQ(Viewed(), c.GetHandle());
    Step(1500);
    EXPECT_EQ(Viewed(), d.GetHandle());
    EXPECT_EQ(m_pCam->GetActivityLevel(), 5);

    // A less interesting one never replaces it.
    m_World.EndActivity(c.GetHandle());
    m_World.AddActivity(c.GetHandle(), 3);
    Step(9000);
    EXPECT_EQ(Viewed(), d.GetHandle());
}

TEST_F(TrackingCameraTest, LevelsBelowTheMinimumAreNeverViewed)
{
    SetOptions({{"TrackingMinInterestLevel", "3"}});
    Spot a(1000, 500), b(1010, 500);
    m_World.AddActivity(a.GetHandle(), 1);
    m_World.AddActivity(b.GetHandle(), 2);
    for (uint32_t t = 0; t < 5000; t += 33)
        Step(t);
    EXPECT_FALSE(m_pCam->IsViewingActivity());
    EXPECT_FALSE(Viewed().IsValid());
}

TEST_F(TrackingCameraTest, AnActivityThatDoesNotAnswerItsPositionIsDropped)
{
    Spot a(1000, 500);
    a.m_bAnswers = false;
    m_World.AddActivity(a.GetHandle(), 4);
    Step(0);
    EXPECT_FALSE(Viewed().IsValid());
    EXPECT_FALSE(m_pCam->GetFlag(kTrackingCameraFlag_ViewingActivity));
}

TEST_F(TrackingCameraTest, AnActivityEndingOffScreenGivesOneSnapThenTheInactiveWait)
{
    Spot a(1000, 500), b(2000, 500);
    m_World.AddActivity(a.GetHandle(), 4);
    Step(0);
    ASSERT_EQ(Viewed(), a.GetHandle());
    // The view is elsewhere when the activity ends.
    m_pCam->SnapTo(3000, 500);
    m_World.EndActivity(a.GetHandle());
    m_World.AddActivity(b.GetHandle(), 4);
    Step(33);
    EXPECT_FALSE(Viewed().IsValid());
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 1000.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1000.0f);
    // Once only.
    m_pCam->SnapTo(3000, 500);
    Step(66);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().x, 3000.0f);
    // The new activity only after TrackingMinLookTimeInactive (2000) from the
    // last choice.
    Step(1990);
    EXPECT_FALSE(Viewed().IsValid());
    Step(2000);
    EXPECT_EQ(Viewed(), b.GetHandle());
}

TEST_F(TrackingCameraTest, LeavingTheScreenStartsAPanAndComingBackSnaps)
{
    SetOptions({{"Mid.TrackCam.Bounds.Hori", "0.5"}, {"Mid.TrackCam.Bounds.Vert", "0.5"},
                {"TrackCam.SmoothTrackMaxSpeed", "100000"}});
    Spot a(1000, 500);
    m_World.AddActivity(a.GetHandle(), 4);
    Step(0);
    Step(33);
    ASSERT_TRUE(m_pCam->IsViewingActivity());
    // Away from the centre, out of the half-width window but inside 95%.
    a.MoveTo(1070, 500);
    Step(66);
    EXPECT_TRUE(m_pCam->GetFlag(kTrackingCameraFlag_SmoothTracking));
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1000.0f);
    a.MoveTo(1075, 500);
    Step(566);
    EXPECT_TRUE(m_pCam->GetFlag(kTrackingCameraFlag_SmoothTracking));
    // Half the pan time: half way from the start to the activity.
    EXPECT_NEAR(m_pCam->GetDesiredLookAt().x, 1000.0f + 0.5f * 75.0f, 1e-3f);
    EXPECT_NEAR(m_pCam->GetSmoothProgress(), 0.5f, 1e-6f);

    // A frame without a new logical step ends the pan with a snap.
    m_pCam->GraphicalUpdate(566);
    EXPECT_FLOAT_EQ(m_pCam->GetSmoothProgress(), 1.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1075.0f);
    // Coming back towards the centre ends the panning state.
    a.MoveTo(1060, 500);
    Step(599);
    EXPECT_FALSE(m_pCam->GetFlag(kTrackingCameraFlag_SmoothTracking));
}

TEST_F(TrackingCameraTest, APanEndsAtTheMaximumSpeedOrOutsideTheWindow)
{
    SetOptions({{"Mid.TrackCam.Bounds.Hori", "0.5"}, {"Mid.TrackCam.Bounds.Vert", "0.5"},
                {"TrackCam.SmoothTrackMaxSpeed", "1000"}});
    Spot a(1000, 500);
    m_World.AddActivity(a.GetHandle(), 4);
    Step(0);
    Step(33);
    // 70 units in 33 ms is above 1000 per second: the pan ends at once with
    // a snap.
    a.MoveTo(1070, 500);
    Step(66);
    EXPECT_FLOAT_EQ(m_pCam->GetSmoothProgress(), 1.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1070.0f);

    // Far outside the 95% window: a snap even when slow.
    SetOptions({{"Mid.TrackCam.Bounds.Hori", "0.5"}, {"Mid.TrackCam.Bounds.Vert", "0.5"},
                {"TrackCam.SmoothTrackMaxSpeed", "100000"}});
    a.MoveTo(1500, 500);
    Step(99);
    EXPECT_FLOAT_EQ(m_pCam->GetSmoothProgress(), 1.0f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1500.0f);

    // Coming back towards the centre from off screen: a snap.
    m_pCam->SnapTo(1800, 500);
    a.MoveTo(1600, 500);
    Step(132);
    EXPECT_FALSE(m_pCam->GetFlag(kTrackingCameraFlag_SmoothTracking));
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1600.0f);
}

TEST_F(TrackingCameraTest, TheDesiredHeightNeverEndsBelowClose)
{
    m_pCam->WriteDesiredPosition(1000, 500, 40);
    Step(0);
    EXPECT_GE(m_pCam->GetDesiredPosition().z, 100.0f);
    m_pCam->RequestSnap(); // viewing nothing: no snap is requested
    EXPECT_FALSE(m_pCam->GetFlag(kTrackingCameraFlag_SnapToActivity));
}
