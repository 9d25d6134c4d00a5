// The editor's two cameras over a real camera object: the free camera's
// limits and rates, the wheel's zoom, the reset of both cameras by "Erase"
// alone, the detail camera's extents, and the cursor under the pointer in
// both projections (the perspective one against a ray meeting the plane,
// worked out here in doubles).
#include <gtest/gtest.h>

#include <cmath>

#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "xs/XCamera.h"

namespace
{
class LandscapeEditorCamera : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCamera = new XCamera();
        m_pCamera->AddRef();
        // The application's projection: slopes at unit distance.
        m_pCamera->SetFrustum({-0.64f, 0.64f, -0.36f, 0.36f, 30.0f, 4200.0f, 0});
        m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        SetEditorCameraForTests(m_pCamera);
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        // Without a landscape the cameras frame the 768 x 384 world.
        m_pEditor->SetUpCameras();
    }
    void TearDown() override
    {
        m_pEditor->RestoreSavedProjection();
        m_pEditor->Release();
        SetEditorCameraForTests(nullptr);
        m_pCamera->Release();
    }
    LandEditorInput& In() { return m_pEditor->GetInputFlags(); }
    const ::LandEditorCamera& Cam() const { return m_pEditor->GetCamera(); }
    void Step(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; ++i)
            (m_pEditor->*(m_pEditor->GetCameraState()))();
    }

    XCamera* m_pCamera = nullptr;
    LandscapeEditor* m_pEditor = nullptr;
};
} // namespace

TEST_F(LandscapeEditorCamera, TheFreeCameraKeepsItsLimits)
{
    m_pEditor->UseFreeCamera();
    ASSERT_TRUE(m_pEditor->IsFreeCamera());
    // From the panning mode the keys act only with neither button held.
    In().bZoomOut = true;
    Step(10);
    EXPECT_FLOAT_EQ(Cam().fFreeDistance, 1000.0f);
    In().bZoomOut = false;
    In().bZoomIn = true;
    int nSteps = 0;
    while (Cam().fFreeDistance > 150.0f && nSteps < 100)
    {
        Step();
        ++nSteps;
    }
    EXPECT_EQ(nSteps, 39);
    EXPECT_FLOAT_EQ(Cam().fFreeDistance, 150.0f);
    Step(5);
    EXPECT_FLOAT_EQ(Cam().fFreeDistance, 150.0f);
    In().bZoomIn = false;
    // "CameraUp" lowers the pitch, never below 0: the camera never looks
    // from under the landscape.
    In().bCameraUp = true;
    Step(50);
    EXPECT_EQ(Cam().fFreePitch, 0.0f);
    In().bCameraUp = false;
    In().bCameraDown = true;
    Step(50);
    EXPECT_EQ(Cam().fFreePitch, 35.0f);
    In().bCameraDown = false;
    In().bCameraRight = true;
    Step(50);
    EXPECT_EQ(Cam().fFreeYaw, 35.0f);
    EXPECT_GT(m_pCamera->GetPosition().z, 0.0f);
}

TEST_F(LandscapeEditorCamera, TheWheelZoomsInOneStepAndStopsAtZero)
{
    m_pEditor->UseFreeCamera();
    In().nZoomSteps = -3;
    Step();
    EXPECT_NEAR(Cam().fFreeDistance, 1000.0 / (1.05 * 1.05 * 1.05), 0.01);
    EXPECT_NEAR(Cam().fFreeDistance, 863.84f, 0.005f);
    EXPECT_EQ(In().nZoomSteps, 0);

    // The overlay's analog wheel value: 2.7 towards zooming in is two steps;
    // a release ends them.
    UserMan::Init();
    const int32_t nZoomIn = InputSystem::FindChannel("CameraMouseZoomIn");
    ASSERT_GE(nZoomIn, 0);
    Gui::InputEventImpl wheel(Gui::kGuiEvent_InputChange, nullptr, 0, nZoomIn, 0, 2.7f);
    EXPECT_TRUE(m_pEditor->HandleOverlayEvent(nullptr, &wheel));
    EXPECT_EQ(In().nZoomSteps, -2);
    Gui::InputEventImpl released(Gui::kGuiEvent_InputEnd, nullptr, 0, nZoomIn, 0, 0.0f);
    EXPECT_TRUE(m_pEditor->HandleOverlayEvent(nullptr, &released));
    EXPECT_EQ(In().nZoomSteps, 0);
    // "Draw" held sets its flag, released clears it.
    const int32_t nDraw = InputSystem::FindChannel("Draw");
    Gui::InputEventImpl draw(Gui::kGuiEvent_InputPress, nullptr, 0, nDraw, 1, 1.0f);
    EXPECT_TRUE(m_pEditor->HandleOverlayEvent(nullptr, &draw));
    EXPECT_TRUE(In().bDraw);
    Gui::InputEventImpl undraw(Gui::kGuiEvent_InputEnd, nullptr, 0, nDraw, 0, 0.0f);
    EXPECT_TRUE(m_pEditor->HandleOverlayEvent(nullptr, &undraw));
    EXPECT_FALSE(In().bDraw);
    UserMan::Term();
}

TEST_F(LandscapeEditorCamera, EraseAlonePressedAndReleasedResetsEitherCamera)
{
    m_pEditor->UseFreeCamera();
    LandEditorCamera& c = m_pEditor->GetCameraRecord();
    c.fFreeYaw = 20.0f;
    c.fFreePitch = 10.0f;
    c.fFreeDistance = 400.0f;
    c.fLookAtX = 300.0f;
    m_pEditor->UpdateFreeCamera();
    In().bErase = true;
    Step();
    In().bErase = false;
    Step();
    EXPECT_EQ(Cam().fFreeYaw, 0.0f);
    EXPECT_EQ(Cam().fFreePitch, 0.0f);
    EXPECT_EQ(Cam().fFreeDistance, 1000.0f);
    EXPECT_EQ(Cam().fLookAtX, 384.0f);
    EXPECT_EQ(Cam().fLookAtY, 192.0f);
    EXPECT_TRUE(m_pEditor->IsFreeCamera());

    m_pEditor->UseDetailCamera(true);
    c.fDetailOffsetX = 100.0f;
    c.fDetailOffsetY = -50.0f;
    c.fDetailDistance = 500.0f;
    m_pEditor->UpdateDetailCamera();
    In().bErase = true;
    Step();
    In().bErase = false;
    Step();
    EXPECT_EQ(Cam().fDetailOffsetX, 0.0f);
    EXPECT_EQ(Cam().fDetailOffsetY, 0.0f);
    EXPECT_EQ(Cam().fDetailDistance, 1000.0f);
    EXPECT_TRUE(m_pEditor->IsDetailCamera());
    // Both buttons pan and never paint: held, then let go, the camera waits
    // for both to be released.
    In().bDraw = true;
    Step();
    In().bErase = true;
    Step();
    EXPECT_EQ(m_pEditor->GetCameraState(), &LandscapeEditor::CamDetailPan);
}

TEST_F(LandscapeEditorCamera, TheDetailCameraScalesTheSavedExtentsAndCentresTheCursor)
{
    m_pEditor->UseDetailCamera(false);
    const XCameraFrustum full = m_pCamera->GetFrustum();
    EXPECT_EQ(full.bOrthographic, 1);
    EXPECT_FLOAT_EQ(full.fRight, 1000.0f * 0.64f);
    m_pEditor->GetCameraRecord().fDetailDistance = 500.0f;
    m_pEditor->UpdateDetailCamera();
    const XCameraFrustum half = m_pCamera->GetFrustum();
    EXPECT_FLOAT_EQ(half.fLeft, full.fLeft * 0.5f);
    EXPECT_FLOAT_EQ(half.fTop, full.fTop * 0.5f);

    m_pEditor->GetCameraRecord().fDetailOffsetX = 40.0f;
    m_pEditor->GetCameraRecord().fDetailOffsetY = -30.0f;
    m_pEditor->UpdateDetailCamera();
    // The pointer at the GUI's centre.
    m_pEditor->UpdateCursor(0.0f, 0.0f);
    float x = 0.0f, y = 0.0f;
    m_pEditor->GetCursorWorldPos(&x, &y);
    EXPECT_FLOAT_EQ(x, 384.0f + 40.0f);
    EXPECT_FLOAT_EQ(y, 192.0f - 30.0f);
    // The top right corner of the GUI is the top right of the view.
    m_pEditor->UpdateCursor(512.0f, 288.0f);
    m_pEditor->GetCursorWorldPos(&x, &y);
    EXPECT_FLOAT_EQ(x, 424.0f + half.fRight);
    EXPECT_FLOAT_EQ(y, 162.0f + half.fTop);
}

TEST_F(LandscapeEditorCamera, ThePerspectiveCursorIsWhereThePointersRayMeetsThePlane)
{
    m_pEditor->UseFreeCamera();
    const float afPointers[][2] = {{0.0f, 0.0f}, {200.0f, -100.0f}, {-400.0f, 250.0f}};
    for (float fYaw : {-35.0f, 0.0f, 35.0f})
        for (float fPitch : {0.0f, 35.0f})
            for (const auto& p : afPointers)
            {
                LandEditorCamera& c = m_pEditor->GetCameraRecord();
                c.fFreeYaw = fYaw;
                c.fFreePitch = fPitch;
                c.fFreeDistance = 700.0f;
                m_pEditor->UpdateFreeCamera();
                m_pEditor->UpdateCursor(p[0], p[1]);
                float x = 0.0f, y = 0.0f;
                m_pEditor->GetCursorWorldPos(&x, &y);

                // The ray through the pointer, in doubles: the camera's
                // basis from its position and target.
                const double yaw = fYaw * 3.14159265358979 / 180.0, pitch = fPitch * 3.14159265358979 / 180.0;
                const double px = 384.0 + std::sin(yaw) * std::cos(pitch) * 700.0;
                const double py = 192.0 + std::sin(pitch) * 700.0;
                const double pz = std::cos(yaw) * std::cos(pitch) * 700.0;
                double f[3] = {384.0 - px, 192.0 - py, -pz};
                const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
                for (double& d : f)
                    d /= fl;
                double s[3] = {f[1] * 0.0 - f[2] * 1.0, f[2] * 0.0 - f[0] * 0.0, f[0] * 1.0 - f[1] * 0.0};
                const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                for (double& d : s)
                    d /= sl;
                double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
                const double X = -0.64 + 1.28 * (p[0] + 512.0) / 1024.0;
                const double Y = -0.36 + 0.72 * (p[1] + 288.0) / 576.0;
                const double d[3] = {f[0] + Y * u[0] + X * s[0], f[1] + Y * u[1] + X * s[1],
                                     f[2] + Y * u[2] + X * s[2]};
                ASSERT_LT(d[2], 0.0);
                const double t = -pz / d[2];
                EXPECT_NEAR(x, px + d[0] * t, 0.001 * std::max(1.0, std::fabs(px + d[0] * t)))
                    << fYaw << " " << fPitch << " " << p[0] << " " << p[1];
                EXPECT_NEAR(y, py + d[1] * t, 0.001 * std::max(1.0, std::fabs(py + d[1] * t)))
                    << fYaw << " " << fPitch << " " << p[0] << " " << p[1];
            }
}

TEST_F(LandscapeEditorCamera, ARayThatMissesThePlaneKeepsThePreviousCursor)
{
    m_pEditor->UseFreeCamera();
    m_pEditor->UpdateCursor(0.0f, 0.0f);
    float x0 = 0.0f, y0 = 0.0f;
    m_pEditor->GetCursorWorldPos(&x0, &y0);
    ASSERT_TRUE(std::isfinite(x0) && std::isfinite(y0));
    // A camera looking level over the plane (the ray under the pointer runs
    // parallel to it), and one looking away from it (the ray would meet it
    // behind the camera): either way it meets the plane nowhere ahead, so
    // the cursor stays put.
    const struct
    {
        const char* pszWhat;
        float fTargetZ;
    } c_Cases[] = {{"parallel", 700.0f}, {"leaving", 1400.0f}};
    for (const auto& c : c_Cases)
    {
        SCOPED_TRACE(c.pszWhat);
        float x = 0.0f, y = 0.0f;
        m_pCamera->SetPosition(384.0f, 192.0f, 700.0f);
        m_pCamera->SetTarget(384.0f, 900.0f, c.fTargetZ);
        m_pEditor->UpdateViewBasis();
        m_pEditor->UpdateCursor(0.0f, 0.0f);
        m_pEditor->GetCursorWorldPos(&x, &y);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
    }
}
