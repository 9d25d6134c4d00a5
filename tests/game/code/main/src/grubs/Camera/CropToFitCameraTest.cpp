// The crop-to-fit camera: which activities it frames, its distance steps,
// the hold against reversing and its limits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CameraTestEntities.h"
#include "CameraTestSupport.h"
#include "grubs/Camera/CropToFitCamera.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// Holds one camera and the spots it may frame. Current and desired values start equal at distance
// 200, so a change in the desired ones comes from the step under test.
class CropToFitCameraTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        SetOptions({{"Close.CropCam.OffsetY", "30"}, {"Mid.CropCam.OffsetY", "30"}, {"Far.CropCam.OffsetY", "30"}});
        m_pCam = QorNewTask<CropToFitCamera>();
        m_pCam->AddRef();
        m_pCam->Initialise();
        m_pCam->WritePosition(1000, 500, 200);
        m_pCam->WriteDesiredPosition(1000, 500, 200);
        m_pCam->WriteLookAt(1000, 500, 0);
        m_pCam->WriteDesiredLookAt(1000, 500, 0);
    }
    void TearDown() override
    {
        m_pCam->Release();
        m_Spots.clear();
        CameraFixture::TearDown();
    }
    Spot& Add(float x, float y, int32_t nLevel)
    {
        // Spots are held by pointer, so a reference returned by Add stays valid when the vector
        // grows.
        m_Spots.push_back(std::make_unique<Spot>(x, y));
        m_World.AddActivity(m_Spots.back()->GetHandle(), nLevel);
        return *m_Spots.back();
    }
    void Step(uint32_t uTime)
    {
        // The fake clock is set first so that code reading time through the hooks sees the same
        // time as the two updates.
        m_World.m_uTime = uTime;
        m_pCam->LogicalUpdate(uTime);
        m_pCam->GraphicalUpdate(uTime);
    }
    CropToFitCamera* m_pCam = nullptr;
    std::vector<std::unique_ptr<Spot>> m_Spots;
};
} // namespace

TEST_F(CropToFitCameraTest, FramesOnlyTheHighestLevelsCountingAboveFourAsFour)
{
    Add(1000, 500, 5);
    Add(1040, 500, 4);
    Add(3000, 500, 3);
    Step(0);
    EXPECT_EQ(m_pCam->GetNumPositions(), 2u);
    // Levels 5 and 4 share the top rank, giving (1000 + 1040) / 2 = 1020; the spot at 3000 would
    // have pulled the centre far to the right.
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1020.0f);
}

TEST_F(CropToFitCameraTest, OneActivityIsCentredAtOffsetYAtCloseWhenItFits)
{
    Add(1000, 600, 4);
    Step(0);
    // Height is 600 plus the OffsetY of 30, distance is Close.Distance; the look-at point keeps
    // the activity's own height.
    EXPECT_TRUE(m_pCam->GetDesiredPosition().IsEqual({1000, 630, 100}, 1e-4f));
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual({1000, 600, 0}, 1e-4f));
}

TEST_F(CropToFitCameraTest, PositionsThatNeverFitLeaveTheCameraAtFar)
{
    Add(100, 500, 4);
    Add(3900, 500, 4);
    Step(0);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, 400.0f);
}

TEST_F(CropToFitCameraTest, MovesOutAtOnceAndInOnlyAfterTheHoldTime)
{
    Spot& a = Add(1000, 500, 4);
    Spot& b = Add(1200, 500, 4);
    // Spread out: from 200 farther at once.
    Step(0);
    const float fOut = m_pCam->GetDesiredPosition().z;
    EXPECT_GT(fOut, 200.0f);
    // Gathered: held until ZoomChangeTime (1000) after the move out.
    b.MoveTo(1020, 500);
    Step(33);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, fOut);
    // The move out happened at 0, so 990 is still inside the hold and 1000 is the first time that
    // ends it.
    Step(990);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, fOut);
    Step(1000);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, 100.0f);
    // Moved in at 1000: out again waits as well, in again does not.
    a.MoveTo(700, 500);
    Step(1033);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, 100.0f);
    Step(2000);
    // The spots now stand at 700 and 1020, 320 apart against 200 in the first step, so the camera
    // settles beyond fOut.
    EXPECT_GT(m_pCam->GetDesiredPosition().z, fOut);
    // Once out, farther out is at once.
    a.MoveTo(100, 500);
    Step(2033);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, 400.0f);
}

TEST_F(CropToFitCameraTest, AnActivityWithoutAPositionIsLeftOut)
{
    Add(1000, 500, 4);
    // Were this spot counted, the centre would be (1000 + 5000) / 2 = 3000 instead of 1000.
    Add(5000, 500, 4).m_bAnswers = false;
    Step(0);
    EXPECT_EQ(m_pCam->GetNumPositions(), 1u);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().x, 1000.0f);
}

TEST_F(CropToFitCameraTest, FiftyActivitiesAreReportedAndFrameNothing)
{
    for (int i = 0; i < 50; ++i)
        Add(1000.0f + float(i), 500, 4);
    AssertCatcher asserts;
    Step(0);
    EXPECT_TRUE(asserts.Saw("kActivityPosMax too low, please increase appropriately"));
    // Over the limit, no position is kept at all, not even those that would have fitted.
    EXPECT_EQ(m_pCam->GetNumPositions(), 0u);
    // Nothing framed: the desired values stay.
    EXPECT_TRUE(m_pCam->GetDesiredPosition().IsEqual({1000, 500, 200}, 0.0f));
}

TEST_F(CropToFitCameraTest, WithoutAnActivityManagerTheLastPositionsStay)
{
    Add(1000, 600, 4);
    Step(0);
    m_World.m_bHasManager = false;
    // The list is emptied as well, so the count of 1 below can only be left from the first step.
    m_World.m_Activities.clear();
    Step(33);
    EXPECT_EQ(m_pCam->GetNumPositions(), 1u);
}
