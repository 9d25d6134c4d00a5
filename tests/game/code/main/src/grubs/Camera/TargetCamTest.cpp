// The target camera's orders: timed flights along the Hermite path, a new
// order during a flight, framing several points, keeping a point in view,
// the easing modes and its bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "grubs/Camera/TargetCam.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// Each test starts with the camera at (1000, 500, 200) looking at (1000, 500, 0); orders are then
// given and time is advanced by hand.
class TargetCamTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_pCam = QorNewTask<TargetCam>();
        m_pCam->AddRef();
        m_pCam->Initialise();
        m_pCam->PlaceAt({1000, 500, 200}, {0, 0});
    }
    void TearDown() override
    {
        m_pCam->Release();
        CameraFixture::TearDown();
    }
    XVector3f StepAt(uint32_t uTime)
    {
        // The logical step comes first, as in the other camera tests; the position returned is the
        // one after the frame.
        m_pCam->LogicalUpdate(uTime);
        m_pCam->GraphicalUpdate(uTime);
        return m_pCam->GetPosition();
    }
    static float Dist(const XVector3f& a, const XVector3f& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    TargetCam* m_pCam = nullptr;
};
} // namespace

TEST(TargetPathTest, EasingModesAndHermiteEnds)
{
    // Mode 0 is linear, 1 eases the first half, 2 the second, 3 both, and an unlisted mode such as
    // 7 is linear too. Eased values follow 3 * s^2 - 2 * s^3: for 0.25 that is 0.1875 - 0.03125 =
    // 0.15625.
    const struct
    {
        uint32_t uMode;
        float s, fOut;
    } kCases[] = {{0, 0.25f, 0.25f},    {0, 0.75f, 0.75f},    {1, 0.25f, 0.15625f}, {1, 0.75f, 0.75f},
                  {2, 0.25f, 0.25f},    {2, 0.75f, 0.84375f}, {3, 0.25f, 0.15625f}, {3, 0.75f, 0.84375f},
                  {3, 0.5f, 0.5f},      {7, 0.25f, 0.25f}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(EaseTargetPath(c.s, c.uMode), c.fOut) << c.uMode << " " << c.s;
    const XVector3f P0{0, 0, 0}, T0{5, 0, 0}, P1{10, 20, 0}, T1{0, 7, 0};
    EXPECT_TRUE(HermitePoint(P0, T0, P1, T1, 0.0f).IsEqual(P0, 1e-6f));
    EXPECT_TRUE(HermitePoint(P0, T0, P1, T1, 1.0f).IsEqual(P1, 1e-6f));
    EXPECT_TRUE(HermitePoint(P0, T0, P1, T1, 3.0f).IsEqual(P1, 1e-6f)); // s clamped
    EXPECT_TRUE(HermiteTangent(P0, T0, P1, T1, 0.0f).IsEqual(T0, 1e-6f));
    EXPECT_TRUE(HermiteTangent(P0, T0, P1, T1, 1.0f).IsEqual(T1, 1e-6f));
}

TEST_F(TargetCamTest, OneTimedPointArrivesInTheFirstStepAtOrAfterTheEndStartingAndEndingAtRest)
{
    // A step at 0 sets the camera's clock, so a 2 second order given now ends at 2000.
    StepAt(0);
    const TargetPoint point{1500, 600};
    m_pCam->MoveTo(&point, 1, 2.0f, 3, {0, 0});
    EXPECT_TRUE(m_pCam->IsPathRunning());
    EXPECT_EQ(m_pCam->GetEndTime(), 2000u);
    XVector3f prev = m_pCam->GetPosition();
    float fFirstStep = -1.0f, fLastStep = 0.0f, fLargest = 0.0f;
    uint32_t t = 33;
    for (; t < 2000; t += 33)
    {
        const XVector3f p = StepAt(t);
        const float d = Dist(p, prev);
        // A negative value marks that no step has been measured yet, since a distance is never
        // negative.
        if (fFirstStep < 0.0f)
            fFirstStep = d;
        fLargest = std::fmax(fLargest, d);
        fLastStep = d;
        prev = p;
        EXPECT_FALSE(p.IsEqual({1500, 600, 200}, 1e-3f)) << t;
    }
    // The loop's last step is 1980 and the next, 2013, is past the end, so the position must be
    // the target itself and not a point beyond it.
    const XVector3f vEnd = StepAt(t); // 2013
    EXPECT_TRUE(vEnd.IsEqual({1500, 600, 200}, 1e-3f));
    EXPECT_FALSE(m_pCam->IsPathRunning());
    // At rest at both ends: the first and last steps are small beside the
    // largest.
    EXPECT_LT(fFirstStep, fLargest * 0.05f);
    EXPECT_LT(Dist(vEnd, prev), fLargest * 0.05f);
    EXPECT_LT(fLastStep, fLargest * 0.1f);
    EXPECT_TRUE(m_pCam->GetLookAt().IsEqual({1500, 600, 0}, 1.0f));
}

TEST_F(TargetCamTest, ASecondOrderMidFlightContinuesWithoutAJump)
{
    StepAt(0);
    const TargetPoint first{2000, 500};
    m_pCam->MoveTo(&first, 1, 2.0f, 0, {0, 0});
    XVector3f a = StepAt(33), b = a;
    // Runs to 990, about half of the 2000 ms flight, and leaves t at 1023; a and b end as the last
    // two positions, whose difference is the movement per step.
    uint32_t t = 66;
    for (; t <= 990; t += 33)
    {
        a = b;
        b = StepAt(t);
    }
    const XVector3f vBefore{b.x - a.x, b.y - a.y, 0};
    const TargetPoint second{2000, 900};
    m_pCam->MoveTo(&second, 1, 2.0f, 0, {0, 0});
    const XVector3f c = StepAt(t);
    const XVector3f vAfter{c.x - b.x, c.y - b.y, 0};
    // No jump in position and the direction carries on.
    EXPECT_LT(vAfter.Length(), vBefore.Length() * 2.0f);
    // This is the cosine of the angle between the two movements; above 0.9 means a turn of less
    // than about 26 degrees.
    EXPECT_GT(XVector3f::Dot(vAfter, vBefore) / (vAfter.Length() * vBefore.Length()), 0.9f);
    // The path now ends at the new point.
    for (t += 33; m_pCam->IsPathRunning() && t < 10000; t += 33)
        StepAt(t);
    EXPECT_TRUE(m_pCam->GetPosition().IsEqual({2000, 900, 200}, 1e-2f));
}

TEST_F(TargetCamTest, SeveralPointsZoomOutInStepsUntilTheyFitOrTheFarDistance)
{
    const TargetPoint near[2] = {{900, 500}, {1100, 500}};
    m_pCam->MoveTo(near, 2, 0.0f, 3, {0, 0});
    const XVector3f p = m_pCam->GetDesiredPosition();
    EXPECT_FLOAT_EQ(p.x, 1000.0f);
    // Distances tried start at Close.Distance, 100, and grow by 50, so the result must be 100 plus
    // a multiple of 50.
    EXPECT_FLOAT_EQ(std::fmod(p.z - 100.0f, 50.0f), 0.0f);
    const XVector3f vLook = m_pCam->GetLookAt();
    // One step closer is checked as well: the points must fit at the chosen distance and not at
    // the one before, which makes it the smallest that fits.
    const XVector3f vAt = p, vCloser{p.x, p.y, p.z - 50.0f};
    for (const TargetPoint& q : near)
    {
        EXPECT_TRUE(m_pCam->IsOnScreen({q.x, q.y, 0}, 0.7f, 0.7f, &vAt, &vLook));
        EXPECT_FALSE(m_pCam->IsOnScreen({q.x, q.y, 0}, 0.7f, 0.7f, &vCloser, &vLook));
    }
    // The look-at goes to the first point, while the position is centred between both.
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual({900, 500, 0}, 0.0f));

    const TargetPoint far[2] = {{100, 500}, {3000, 500}};
    m_pCam->MoveTo(far, 2, 0.0f, 3, {0, 0});
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredPosition().z, 400.0f);
}

TEST_F(TargetCamTest, KeepInViewMovesOnlyForPointsOutsideTheWindow)
{
    m_pCam->KeepInView({1010, 505}, 0.5f, 0.5f, 40.0f);
    EXPECT_TRUE(m_pCam->GetDesiredPosition().IsEqual({1000, 500, 200}, 1e-4f));
    EXPECT_TRUE(m_pCam->GetDesiredLookAt().IsEqual({1000, 500, 0}, 1e-4f));
    // Beyond the right edge with limit 0.5: the full speed to the right.
    m_pCam->KeepInView({1100, 500}, 0.5f, 0.5f, 40.0f);
    // The whole speed of 40 is applied once, 1000 + 40 = 1040, and the look-at moves along with
    // it.
    EXPECT_NEAR(m_pCam->GetDesiredPosition().x, 1040.0f, 1e-3f);
    EXPECT_NEAR(m_pCam->GetDesiredPosition().y, 500.0f, 1e-3f);
    EXPECT_NEAR(m_pCam->GetDesiredLookAt().x, 1040.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_pCam->GetDesiredLookAt().z, 0.0f);
    // Above the window: up.
    m_pCam->KeepInView({1000, 600}, 0.5f, 0.5f, 40.0f);
    EXPECT_NEAR(m_pCam->GetDesiredPosition().y, 540.0f, 1e-3f);
}

TEST_F(TargetCamTest, BelowCloseIsAllowedBeyondFarIsNot)
{
    m_pCam->PlaceAt({1000, 500, 50}, {0, 0});
    StepAt(33);
    EXPECT_FLOAT_EQ(m_pCam->GetPosition().z, 50.0f);
    m_pCam->WriteDesiredPosition(1000, 500, 900);
    // Each step is checked, not just the last, so an overshoot past Far.Distance on the way to 900
    // would show.
    for (uint32_t t = 66; t < 3000; t += 33)
        EXPECT_LE(StepAt(t).z, 400.0f);
    EXPECT_NEAR(m_pCam->GetPosition().z, 400.0f, 1e-3f);
}

TEST_F(TargetCamTest, ATimeUnderAMillisecondIsNoPath)
{
    StepAt(0);
    const TargetPoint point{1500, 600};
    AssertCatcher asserts;
    // 0.0005 s is half a millisecond. The finite checks below would catch a division by a zero
    // duration, and no report is expected for it.
    m_pCam->MoveTo(&point, 1, 0.0005f, 3, {0, 0});
    EXPECT_FALSE(m_pCam->IsPathRunning());
    const XVector3f p = StepAt(33);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GT(p.x, 1000.0f); // the base update blends towards it
    EXPECT_EQ(asserts.Count(), 0u);
    // An order with zero points is reported, unlike the short time before it.
    m_pCam->MoveTo(&point, 0, 1.0f, 3, {0, 0});
    EXPECT_EQ(asserts.Count(), 1u);
}
