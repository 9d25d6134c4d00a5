// The camera switcher: blends, cuts and copies, the request table's own
// arbitration, the director rules' switches, the replay camera choice after
// a restore, the audio listener, and the player's camera control (the input
// record's events, steering and zooming).
#include <gtest/gtest.h>

#include <vector>

#include "CameraManTestSupport.h"
#include "CameraTestEntities.h"
#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/TrackingCamera.h"
#include "grubs/Director/FreeViewCam.h"
#include "grubs/Director/IntroCam.h"
#include "grubs/Director/ReplayCamera.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "qorhelp/IXCamera.h"
#include "xbase/Rezur.h"
#include "sound/IXAudioManager.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObject.h"

namespace
{
class FakeListener : public QorObject<IXListener, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FakeListener)
    QOR_BEGIN_INTERFACE_MAP(FakeListener)
        QOR_INTERFACE_ENTRY(IXListener)
    QOR_END_INTERFACE_MAP()
public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT SetPosition(const XVector3f* p) override
    {
        m_Position = *p;
        return E_FAIL;
    }
    HRESULT SetOrientation(const XVector3f* f, const XVector3f* u) override
    {
        m_Forward = *f;
        m_Up = *u;
        return E_FAIL;
    }
    HRESULT SetVelocity(const XVector3f*) override { return E_FAIL; }
    HRESULT GetPosition(XVector3f*) override { return E_FAIL; }
    HRESULT GetOrientation(XVector3f*, XVector3f*) override { return E_FAIL; }
    HRESULT GetVelocity(XVector3f*) override { return E_FAIL; }
    void GetViewMatrix(float[16]) override {}
    void ListenerReserved12() override {}
    bool ListenerReserved13() override { return false; }
    XVector3f m_Position = {0, 0, 0}, m_Forward = {0, 0, 0}, m_Up = {0, 0, 0};
};

class BadCameraManTest : public CameraManFixture
{
protected:
    BaseCamera* Cam(uint32_t uType) { return m_pSwitcher->GetCamera(uType); }
    // The camera standing still at the position, looking straight ahead.
    void Place(uint32_t uType, float x, float y, float z)
    {
        BaseCamera* p = Cam(uType);
        p->WritePosition(x, y, z);
        p->WriteDesiredPosition(x, y, z);
        p->WriteLookAt(x, y, 0);
        p->WriteDesiredLookAt(x, y, 0);
    }
    void BeginTurn(uint32_t uTime)
    {
        m_pMan->NewTurn();
        Step(uTime);
    }
};
} // namespace

// A blend: the new view's weight grows by the increment scaled by the frame
// time; once the factor reaches 1 the render camera is the new camera. Cuts
// and copies show the new camera in their first frame.
TEST_F(BadCameraManTest, BlendsGrowWithFrameTimeCutsAndCopiesShowAtOnce)
{
    Place(kCameraType_Tracking, 1000, 500, 200);
    Place(kCameraType_FreeView, 2000, 700, 300);
    Frame(33);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().x, 1000.0f);
    m_pSwitcher->SwitchTo(kCameraType_FreeView, kCameraSwap_Blend);
    const struct
    {
        uint32_t uTime;
        float fBlendAfter;
        float fWeight;
    } kFrames[] = {{66, 0.5f, 0.25f}, {132, 1.0f, 1.0f}, {165, 1.0f, 1.0f}};
    float x = 1000.0f;
    for (const auto& f : kFrames)
    {
        Frame(f.uTime);
        x = x + f.fWeight * (2000.0f - x);
        EXPECT_NEAR(m_pSwitcher->GetRenderPosition().x, x, 1e-3f) << f.uTime;
        EXPECT_FLOAT_EQ(m_pSwitcher->GetBlendFactor(), f.fBlendAfter) << f.uTime;
    }
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().y, 700.0f);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().z, 300.0f);

    // A copy: the target camera takes the free view's state and shows it.
    m_pSwitcher->SwitchTo(kCameraType_Target, kCameraSwap_CopyCurrent);
    Frame(198);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Target));
    EXPECT_FLOAT_EQ(Cam(kCameraType_Target)->GetPosition().x, 2000.0f);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().x, 2000.0f);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetBlendFactor(), 1.0f);
    // A cut shows the tracking camera where it stands.
    m_pSwitcher->SwitchTo(kCameraType_Tracking, kCameraSwap_Cut);
    Frame(231);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().x, 1000.0f);
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        EXPECT_EQ(Cam(i)->GetFlag(kCameraFlag_Active), i == kCameraType_Tracking) << i;
    // Copying into the intro camera is refused and becomes a cut.
    AssertCatcher asserts;
    m_pSwitcher->SwitchTo(kCameraType_Intro, kCameraSwap_CopyCurrent);
    EXPECT_TRUE(asserts.Saw("eToCamera != kCameraType_Intro"));
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Intro));
}

// The switcher's own arbitration: a second target request while one is in
// control stays waiting; zoom requests follow the zoom value; shakes are in
// control at once; an intro request finishes with the flight.
TEST_F(BadCameraManTest, SwitcherRequestsFollowTheDecision)
{
    const int32_t t1 = m_pSwitcher->CreateCameraRequest(kRequestTypeCamera_Target);
    const int32_t zoomMid = m_pSwitcher->CreateZoomRequest(kRequestTypeZoom_Mid);
    const int32_t zoomFar = m_pSwitcher->CreateZoomRequest(kRequestTypeZoom_Far);
    const int32_t shake = m_pSwitcher->CreateShakeRequest(1.0f);
    m_pSwitcher->SetDecision(kRequestTypeZoom_Far, kRequestTypeCamera_Target);
    Frame(33);
    const int32_t t2 = m_pSwitcher->CreateCameraRequest(kRequestTypeCamera_Target);
    Frame(66);
    EXPECT_EQ(m_pSwitcher->GetRequestState(t1), uint32_t(kRequestState_InControl));
    EXPECT_EQ(m_pSwitcher->GetRequestState(t2), uint32_t(kRequestState_Waiting));
    EXPECT_EQ(m_pSwitcher->GetRequestState(zoomMid), uint32_t(kRequestState_Waiting));
    EXPECT_EQ(m_pSwitcher->GetRequestState(zoomFar), uint32_t(kRequestState_InControl));
    EXPECT_EQ(m_pSwitcher->GetRequestState(shake), uint32_t(kRequestState_InControl));
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Target));
    // The far zoom set the target camera's height; moving and zooming by the
    // player are off while the target camera shows and a zoom is requested.
    EXPECT_FLOAT_EQ(Cam(kCameraType_Target)->GetDesiredPosition().z, 400.0f);
    EXPECT_FALSE(m_pSwitcher->IsEnabled(kEnabled_UserMove));
    EXPECT_FALSE(m_pSwitcher->IsEnabled(kEnabled_UserZoom));
    m_pSwitcher->WithdrawRequest(t1);
    Frame(99);
    EXPECT_EQ(m_pSwitcher->GetRequestState(t2), uint32_t(kRequestState_InControl));
    // Tracking takes over from the target by copy.
    m_pSwitcher->SetDecision(kRequestTypeZoom_Num, kRequestTypeCamera_Tracking);
    m_pSwitcher->WithdrawRequest(t2);
    Frame(132);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Tracking));
    EXPECT_TRUE(m_pSwitcher->IsEnabled(kEnabled_UserMove));
    EXPECT_TRUE(m_pSwitcher->IsEnabled(kEnabled_UserZoom));
    // An intro request without the flight resource cuts to the intro camera
    // and stays in control (the flight never finishes).
    const int32_t intro = m_pSwitcher->CreateCameraRequest(kRequestTypeCamera_Intro);
    m_pSwitcher->SetDecision(kRequestTypeZoom_Num, kRequestTypeCamera_Intro);
    Frame(165);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Intro));
    EXPECT_EQ(m_pSwitcher->GetRequestState(intro), uint32_t(kRequestState_InControl));
    AssertCatcher asserts;
    EXPECT_EQ(m_pSwitcher->GetRequestState(19), uint32_t(kRequestState_Finished));
    EXPECT_TRUE(asserts.Saw("m_Gd.m_Request[tId].IsActive()"));
}

// Camera value 2 while the free view shows changes nothing; the free view
// goes back to tracking when a new turn begins. No rule runs before the
// first new turn.
TEST_F(BadCameraManTest, FreeViewReturnsToTrackingOnANewTurn)
{
    Place(kCameraType_Tracking, 1000, 500, 200);
    Step(33);
    Input(13, kCameraInput_Left, 1.0f);
    Step(66);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_FreeView));
    Input(14, kCameraInput_Left, 0.0f);
    const CameraRequestId tracking = m_pMan->RequestCamera(kRequestTypeCamera_Tracking);
    Step(99);
    Step(132);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_FreeView));
    // Long after the last steering, but the director is still suspended.
    Step(9000);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_FreeView));
    EXPECT_TRUE(m_pSwitcher->IsDirectorSuspended());
    BeginTurn(9033);
    EXPECT_FALSE(m_pSwitcher->IsDirectorSuspended());
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Tracking));
    // The first new turn reset the zoom to the round's starting zoom (Mid).
    EXPECT_FLOAT_EQ(Cam(kCameraType_Tracking)->GetDesiredPosition().z, 200.0f);
    // Steering again within the hold time keeps the free view, also without
    // a new turn after it.
    Input(13, kCameraInput_Right, 1.0f);
    Step(9066);
    Input(14, kCameraInput_Right, 0.0f);
    Step(9099);
    Step(9099 + 2900);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_FreeView));
    m_pMan->WithdrawRequest(tracking);
}

// Two activities far apart make the switcher frame both with the
// crop-to-fit camera once the director runs; not while a replay camera
// shows.
TEST_F(BadCameraManTest, CropToFitTakesOverOnlyOutsideReplaysAfterTheFirstTurn)
{
    Spot a(600, 400), b(2800, 400);
    m_World.AddActivity(a.GetHandle(), 5);
    m_World.AddActivity(b.GetHandle(), 5);
    uint32_t t = 33;
    for (; t < 1500; t += 33)
        Step(t);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Tracking));
    // A replay camera showing: no automatic switch either.
    m_pSwitcher->SwitchTo(kCameraType_ReplayZoomIn, kCameraSwap_Cut);
    BeginTurn(t);
    for (t += 33; t < 4000; t += 33)
        Step(t);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_ReplayZoomIn));
    m_pSwitcher->SwitchTo(kCameraType_Tracking, kCameraSwap_Cut);
    bool bCrop = false;
    for (t += 33; t < 9000 && !bCrop; t += 33)
    {
        Step(t);
        bCrop = m_pSwitcher->GetCurrentType() == kCameraType_CropToFit;
    }
    EXPECT_TRUE(bCrop);
    // The action gathers again: back to tracking.
    m_World.EndActivity(b.GetHandle());
    bool bBack = false;
    for (t += 33; t < 15000 && !bBack; t += 33)
    {
        Step(t);
        bBack = m_pSwitcher->GetCurrentType() == kCameraType_Tracking;
    }
    EXPECT_TRUE(bBack);
    m_World.EndActivity(a.GetHandle());
}

// The landscape replay camera is used when enough events spread far enough
// in x or y; after a restore in playback the switcher cuts to it, or to the
// camera the shot marker names; outside playback to tracking.
TEST_F(BadCameraManTest, RestoresChooseTheReplayCamera)
{
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> points;
        bool bLandscape;
    } kCases[] = {
        {{}, false},
        {{{0, 0}, {500, 0}}, false},               // too few
        {{{0, 0}, {200, 0}, {399, 100}}, false},   // too close
        {{{0, 0}, {200, 0}, {400, 100}}, true},    // x spread
        {{{0, 0}, {10, 150}, {20, 300}}, true},    // y spread
        {{{0, 0}, {10, 150}, {20, 299}, {30, 0}}, false},
    };
    for (const auto& c : kCases)
    {
        m_Hooks.m_Markers.clear();
        const uint32_t kKinds[] = {6, 1, 7};
        for (size_t i = 0; i < c.points.size(); ++i)
            m_Hooks.AddMarker(kKinds[i % 3], 1000, c.points[i].first, c.points[i].second);
        EXPECT_EQ(m_pSwitcher->ShouldUseLandscapeReplay(), c.bLandscape) << c.points.size();
    }
    m_Hooks.m_Markers.clear();
    for (int32_t x : {0, 250, 500})
        m_Hooks.AddMarker(6, 1000, x, 0);
    m_Hooks.m_bReplay = true;
    m_pSwitcher->PostLoad();
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_ReplayLandscape));
    EXPECT_TRUE(m_pSwitcher->IsReplayMode());
    m_Hooks.m_Markers.clear();
    m_Hooks.AddMarker(kReplayMarker_Shot, 900, 0, 0, kReplayCamera_StaticPos);
    m_pSwitcher->PostLoad();
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_ReplayStaticPos));
    EXPECT_NE(m_pSwitcher->GetCurrentReplay(), nullptr);
    for (uint32_t i = kCameraType_ReplayLandscape; i < kCameraType_Num; ++i)
        EXPECT_TRUE(Cam(i)->GetFlag(kReplayFlag_StartRequested)) << i;
    m_Hooks.m_bReplay = false;
    m_pSwitcher->PostLoad();
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_Tracking));
    EXPECT_EQ(m_pSwitcher->GetCurrentReplay(), nullptr);
    EXPECT_FALSE(m_pSwitcher->IsReplayMode());
    for (uint32_t i = kCameraType_ReplayLandscape; i < kCameraType_Num; ++i)
        EXPECT_TRUE(Cam(i)->GetFlag(kReplayFlag_StopRequested)) << i;
}

// The listener stands at the render camera's x and y, 100 units out,
// facing the look-at; the render camera's position and the target camera's
// pending position go into the turn statistics.
TEST_F(BadCameraManTest, TheListenerFollowsTheRenderCamera)
{
    FakeListener* pListener = new FakeListener;
    pListener->AddRef();
    m_Hooks.m_pListener = pListener;
    Place(kCameraType_Tracking, 1200, 600, 250);
    Frame(33);
    EXPECT_FLOAT_EQ(pListener->m_Position.x, 1200.0f);
    EXPECT_FLOAT_EQ(pListener->m_Position.y, 600.0f);
    EXPECT_FLOAT_EQ(pListener->m_Position.z, 100.0f);
    EXPECT_FLOAT_EQ(pListener->m_Forward.z, -250.0f);
    EXPECT_FLOAT_EQ(pListener->m_Up.y, 1.0f);
    m_Hooks.m_pListener = nullptr;
    pListener->Release();
}

// The input record from the logical GUI input's events, as state bytes.
TEST_F(BadCameraManTest, InputEventsSetTheRecordsStateBytes)
{
    const struct
    {
        int32_t nType;
        int32_t nInput;
        uint8_t uState;
        uint8_t uActive;
    } kEvents[] = {
        {7, -1, 0x00, 1},                  // focus
        {13, kCameraInput_Up, 0x21, 1},    // press
        {-1, -1, 0x01, 1},                 // step: marks cleared
        {15, kCameraInput_Up, 0x84, 1},    // repeat
        {16, kCameraInput_Up, 0x8C, 1},
        {17, kCameraInput_Up, 0x9C, 1},
        {14, kCameraInput_Up, 0xDA, 1},    // release keeps the other marks
        {12, kCameraInput_Up, 0xDA, 1},    // a value only
        {8, -1, 0x02, 0},                  // focus lost
        {13, kCameraInput_Up, 0x21, 0},
        {-2, -1, 0x00, 0},                 // detached: cleared
    };
    for (const auto& e : kEvents)
    {
        Input(e.nType, e.nInput, 0.5f);
        EXPECT_EQ(m_pSwitcher->GetUserInput().m_States[kCameraInput_Up], e.uState) << e.nType;
        EXPECT_EQ(m_pSwitcher->GetUserInput().m_Active, e.uActive) << e.nType;
    }
    EXPECT_EQ(m_pSwitcher->GetUserInput().m_Present, 0xFFFF);
    // An unmapped channel is ignored; a camera channel of 83 or more is
    // reported once, at the first event.
    Input(13, 30, 1.0f);
    for (uint8_t s : m_pSwitcher->GetUserInput().m_States)
        EXPECT_EQ(s, 0u);
}

TEST_F(BadCameraManTest, AChannelBeyondTheLimitIsReported)
{
    m_Hooks.m_nChannelBase = 75;
    AssertCatcher asserts;
    Input(-1);
    EXPECT_TRUE(asserts.Saw("Channel < LOGICAL_GUI_INPUT_LIMIT"));
    Input(13, 7, 1.0f); // channel 82, the last that fits
    EXPECT_EQ(m_pSwitcher->GetUserInput().m_States[7], 0x21);
}

// Steering: a stick at 0.1 is steering (free view) but moves nothing below
// the 0.2 dead zone; left and right together cancel; the keys move by the
// speed and the frame time; nothing switches while the intro shows or a
// replay plays.
TEST_F(BadCameraManTest, SteeringSwitchesToFreeViewAndMoves)
{
    Place(kCameraType_Tracking, 1000, 500, 200);
    Frame(33);
    auto* pFree = static_cast<FreeViewCam*>(Cam(kCameraType_FreeView));
    Input(12, kCameraInput_AxisX, 0.1f);
    Frame(66);
    EXPECT_EQ(m_pSwitcher->GetCurrentType(), uint32_t(kCameraType_FreeView));
    EXPECT_FLOAT_EQ(pFree->GetDesiredPosition().x, 1000.0f);
    Input(12, kCameraInput_AxisX, 0.0f);
    Input(13, kCameraInput_Left, 1.0f);
    Input(13, kCameraInput_Right, 1.0f);
    Frame(99);
    EXPECT_FLOAT_EQ(pFree->GetDesiredPosition().x, 1000.0f);
    Input(14, kCameraInput_Right, 0.0f);
    Frame(132); // 33 ms at 100 units a second
    EXPECT_NEAR(pFree->GetDesiredPosition().x, 1000.0f - 3.3f, 1e-3f);
    EXPECT_EQ(pFree->GetDevice(), uint32_t(FreeViewCam::kDevice_Keyboard));
    Input(14, kCameraInput_Left, 0.0f);
    Input(12, kCameraInput_AxisY, -0.5f);
    Frame(165);
    EXPECT_NEAR(pFree->GetDesiredPosition().y, 500.0f + 0.5f * 3.3f, 1e-3f);
    EXPECT_EQ(pFree->GetDevice(), uint32_t(FreeViewCam::kDevice_Gamepad));
    Input(12, kCameraInput_AxisY, 0.0f);
    Input(12, kCameraInput_PointerDeltaX, 2.0f);
    Frame(198);
    EXPECT_EQ(pFree->GetDevice(), uint32_t(FreeViewCam::kDevice_Mouse));
    Input(12, kCameraInput_PointerDeltaX, 0.0f);
    // The centre key puts the free view over the current grub.
    m_Hooks.m_bGrub = true;
    m_Hooks.m_fGrubX = 1500.0f;
    m_Hooks.m_fGrubY = 800.0f;
    Input(13, kCameraInput_Centre, 1.0f);
    Frame(231);
    EXPECT_FLOAT_EQ(pFree->GetDesiredLookAt().x, 1500.0f);
    EXPECT_FLOAT_EQ(pFree->GetDesiredPosition().y, 800.0f);
    Input(14, kCameraInput_Centre, 0.0f);

    const struct
    {
        const char* pszCase;
        uint32_t uShown;
        bool bReplay;
    } kBlocked[] = {{"intro", kCameraType_Intro, false}, {"replay", kCameraType_Tracking, true}};
    for (const auto& c : kBlocked)
    {
        m_pSwitcher->SwitchTo(c.uShown, kCameraSwap_Cut);
        m_Hooks.m_bReplay = c.bReplay;
        const XVector3f before = pFree->GetDesiredPosition();
        Input(13, kCameraInput_Left, 1.0f);
        Frame(300);
        EXPECT_EQ(m_pSwitcher->GetCurrentType(), c.uShown) << c.pszCase;
        EXPECT_FLOAT_EQ(pFree->GetDesiredPosition().x, before.x) << c.pszCase;
        Input(14, kCameraInput_Left, 0.0f);
    }
}

// Zooming: a press of 250 ms is a tap (one level), 251 ms a hold
// (continuous, and no tap on release); the wheel zooms with factor 3 at
// least; at Close with no optical zoom holding zoom-out rises, and the
// zoom-in keys narrow the optical zoom.
TEST_F(BadCameraManTest, TapsHoldsAndTheWheelZoom)
{
    Place(kCameraType_Tracking, 1000, 500, 200); // Mid
    BaseCamera* pTrack = Cam(kCameraType_Tracking);
    Frame(1000);
    Input(13, kCameraInput_ZoomIn, 1.0f);
    Frame(1033);
    Input(14, kCameraInput_ZoomIn, 0.0f);
    Frame(1283); // released 250 ms after the press was seen
    EXPECT_FLOAT_EQ(pTrack->GetDesiredPosition().z, 100.0f);
    EXPECT_EQ(m_Hooks.m_Events, std::vector<std::string>{"OnZoomIn"});
    Place(kCameraType_Tracking, 1000, 500, 200);
    Input(13, kCameraInput_ZoomOut, 1.0f);
    Frame(2000);
    Frame(2251); // held: 251 ms at 100 units a second rise
    const float z = pTrack->GetDesiredPosition().z;
    EXPECT_NEAR(z, 200.0f + 25.1f, 1e-2f);
    Input(14, kCameraInput_ZoomOut, 0.0f);
    Frame(2284);
    EXPECT_FLOAT_EQ(pTrack->GetDesiredPosition().z, z); // no tap
    EXPECT_EQ(m_Hooks.m_Events.size(), 1u);

    // The wheel: a value of 1 zooms with factor 3.
    Place(kCameraType_Tracking, 1000, 500, 300);
    Input(12, kCameraInput_MouseZoomOut, 1.0f);
    Frame(2317);
    EXPECT_NEAR(pTrack->GetDesiredPosition().z, 300.0f + 3.0f * 3.3f, 1e-3f);
    Input(12, kCameraInput_MouseZoomOut, 0.0f);

    // At Close without optical zoom: holding zoom-out rises.
    Place(kCameraType_Tracking, 1000, 500, 100);
    Input(13, kCameraInput_ZoomOut, 1.0f);
    Frame(3000);
    Frame(3300);
    EXPECT_GT(pTrack->GetDesiredPosition().z, 100.0f);
    EXPECT_FLOAT_EQ(pTrack->GetDesiredZoom(), 1.0f);
    Input(14, kCameraInput_ZoomOut, 0.0f);
    Frame(3333);
    // Holding zoom-in there narrows the optical zoom instead.
    Place(kCameraType_Tracking, 1000, 500, 100);
    Input(13, kCameraInput_ZoomIn, 1.0f);
    Frame(4000);
    Frame(4300);
    EXPECT_FLOAT_EQ(pTrack->GetDesiredPosition().z, 100.0f);
    EXPECT_GT(pTrack->GetDesiredZoom(), 1.0f);
    Input(14, kCameraInput_ZoomIn, 0.0f);
}

// The renderer's game hook reaches the switcher while it lives; the render
// camera it is given is copied by the spectator camera and driven every
// frame.
// The round's set-up gives only the tracking camera a view (and the
// spectator the render camera's); the target, free-view and replay cameras
// keep the point they were made with until they are switched to or ordered.
// The switcher updates them all every step and frame without reports, and
// the target camera copied into shows the view it was switched from.
TEST_F(BadCameraManTest, CamerasNobodyPlacedAreUpdatedWithoutReports)
{
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (i != kCameraType_Tracking)
        {
            BaseCamera* p = Cam(i);
            p->WritePosition(0, 0, 0);
            p->WriteDesiredPosition(0, 0, 0);
            p->WriteLookAt(0, 0, 0);
            p->WriteDesiredLookAt(0, 0, 0);
        }
    Place(kCameraType_Tracking, 1000, 500, 200);
    AssertCatcher asserts;
    BeginTurn(33);
    for (uint32_t uTime = 66; uTime <= 660; uTime += 33)
        Step(uTime);
    EXPECT_FALSE(asserts.Saw("LookAt is equal to Position!"));
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports()[0] : "");
    m_pSwitcher->SwitchTo(kCameraType_Target, kCameraSwap_CopyCurrent);
    Step(693);
    EXPECT_FLOAT_EQ(Cam(kCameraType_Target)->GetPosition().x, Cam(kCameraType_Tracking)->GetPosition().x);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetRenderPosition().x, Cam(kCameraType_Tracking)->GetPosition().x);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(BadCameraManTest, TheRenderCameraIsTakenAndDriven)
{
    EXPECT_NE(OglGameRenderEventHandler::GetHooks().CameraManTakeCamera, nullptr);
    IXCamera* pEngine = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        QorQueryInterface(pUnknown, &pEngine);
    ASSERT_NE(pEngine, nullptr);
    pEngine->SetPosition(700, 300, 250);
    pEngine->SetTarget(700, 300, 0);
    m_pSwitcher->SetRenderCamera(pEngine);
    EXPECT_EQ(m_pSwitcher->GetRenderCamera(), pEngine);
    EXPECT_FLOAT_EQ(Cam(kCameraType_LocalSpectator)->GetPosition().x, 700.0f);
    Place(kCameraType_Tracking, 1100, 450, 220);
    Frame(33);
    EXPECT_FLOAT_EQ(pEngine->GetPosition().x, 1100.0f);
    EXPECT_FLOAT_EQ(pEngine->GetTarget().y, 450.0f);
    m_pSwitcher->SetRenderCamera(nullptr);
    pEngine->Release();
    m_pMan->Release();
    m_pMan = nullptr;
    EXPECT_EQ(OglGameRenderEventHandler::GetHooks().CameraManTakeCamera, nullptr);
}
