/*
 * Sets up, steps and tears down a camera manager and its switcher without a running game. Option
 * maps are layered, with the cameras' defaults lowest, then the switcher's keys, then a test's
 * changes, while the hooks answer marker and channel look-ups from data the test holds. Creation
 * puts options and hooks in place before the manager exists and places the cameras last; the
 * teardown releases the manager before the cameras' own teardown runs. Step and Frame give one
 * time to the world, the manager and the switcher, in that order.
 */
#include "CameraManTestSupport.h"

// The cameras' test bed is compiled into the camera tests' program only (its
// file is one of theirs), so this program takes its definitions from here.
#include "CameraTestSupport.cpp"

#include <cstring>

#include "grubs/Hud/LogicalGuiInput.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xrm/GRM_Defines.h"

namespace
{
// The place in this table is the channel's input index, which FindChannel and Input both add to
// m_nChannelBase. With the base at 40, "CameraZoomIn" at index 4 is channel 44, so a name moved
// here no longer matches the index a test passes to Input.
const char* const kChannels[kCameraInput_Num] = {
    "CameraLeft",  "CameraRight", "CameraUp",      "CameraDown",    "CameraZoomIn",      "CameraZoomOut",
    "CameraAxisX", "CameraAxisY", "PointerDeltaX", "PointerDeltaY", "CameraCentre",      "CameraMouseZoomIn",
    "CameraMouseZoomOut"};
}

const ReplayMarker* RecordingCameraHooks::FindReplayMarker(uint32_t uKind, uint32_t uIndex)
{
    // uIndex counts down on markers of the right kind only, since && stops before the decrement on
    // the others. With kinds 1, 2, 1, asking for kind 1 at index 1 gives the third marker. The
    // pointer goes into m_Markers, so an AddMarker that makes the vector grow invalidates it.
    for (const ReplayMarker& m : m_Markers)
        if (m.m_Kind == uKind && uIndex-- == 0)
            return &m;
    return nullptr;
}

int32_t RecordingCameraHooks::FindChannel(const char* pszName)
{
    for (int32_t i = 0; i < int32_t(kCameraInput_Num); ++i)
        if (std::strcmp(kChannels[i], pszName) == 0)
            return m_nChannelBase + i;
    return -1;
}

std::map<std::string, std::string> SwitcherOptions()
{
    std::map<std::string, std::string> o = DefaultCameraOptions();
    const std::map<std::string, std::string> extra = {
        {"BlendInitialSpeed", "0.25"}, {"BlendSpeedIncrement", "0.25"}, {"UserInputHoldTime", "3000"},
        {"UseLandCamNumEvents", "3"}, {"UseLandCamSpreadX", "400"}, {"UseLandCamSpreadY", "300"},
        {"UserInputMoveSpeed", "100"}, {"UserInputMouseMoveSpeed", "10"},
        {"FreeCam.LookAwayInterestLevel", "4"},
        {"FreeCam.Keyboard.PositionBlendSpeed", "0.2"}, {"FreeCam.Keyboard.LookAtBlendSpeed", "0.21"},
        {"FreeCam.Gamepad.PositionBlendSpeed", "0.3"}, {"FreeCam.Gamepad.LookAtBlendSpeed", "0.31"},
        {"FreeCam.Mouse.PositionBlendSpeed", "0.4"}, {"FreeCam.Mouse.LookAtBlendSpeed", "0.41"},
        {"ReplayStaticPosCam.OffsetY", "50"}, {"ReplayStaticPosCam.Distance", "300"},
        {"ReplayStaticPosCam.OverrunPct", "0.5"},
    };
    for (const auto& [k, v] : extra)
        o[k] = v;
    for (const char* pszBand : {"Close", "Mid", "Far"})
    {
        const std::string b = pszBand;
        o[b + ".CropCamSwitch.NumObjects"] = "2";
        o[b + ".CropCamSwitch.DistanceX"] = "200";
        o[b + ".CropCamSwitch.DistanceY"] = "150";
        o[b + ".FreeCam.Bounds.Hori"] = "0.8";
        o[b + ".FreeCam.Bounds.Vert"] = "0.8";
        o[b + ".FreeCam.LookDelay"] = "0";
    }
    for (const char* pszName :
         {"ReplayZoomInCam", "ReplayZoomOutCam", "ReplayVertigoCam", "ReplayStaticPosCam", "ReplayLandscapeCam"})
    {
        const std::string n = pszName;
        o[n + ".SloMoBeforeImpact"] = "200";
        o[n + ".SloMoAfterImpact"] = "500";
        o[n + ".SloMoRate"] = "0.25";
        o[n + ".InitialDist"] = "400";
        o[n + ".FinalDist"] = "100";
        o[n + ".InitialZoom"] = "1";
        o[n + ".FinalZoom"] = "2";
        o[n + ".MinZoomTime"] = "800";
    }
    return o;
}

void CameraManFixture::SetUp()
{
    CameraFixture::SetUp();
    CreateManager();
}

void CameraManFixture::CreateManager()
{
    SetSwitcherOptions();
    SetCameraManHooks(&m_Hooks);
    LogicalGuiInput::Reset();
    m_pMan = QorNewTask<CameraMan>();
    m_pMan->AddRef();
    m_pMan->Initialise();
    m_pSwitcher = m_pMan->GetSwitcher();
    PlaceCameras();
}

void CameraManFixture::PlaceCameras()
{
    // As the round's set-up leaves them: over the landscape, looking at it.
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (BaseCamera* p = m_pSwitcher->GetCamera(i))
        {
            // Desired and current values are equal, so no camera starts with a move to finish.
            p->WritePosition(2000, 1000, 200);
            p->WriteDesiredPosition(2000, 1000, 200);
            p->WriteLookAt(2000, 1000, 0);
            p->WriteDesiredLookAt(2000, 1000, 0);
        }
}

void CameraManFixture::TearDown()
{
    ReleaseManager();
    // The cameras' resource look-ups made the manager; it goes with the test.
    if (GrmGetManager())
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    CameraFixture::TearDown();
}

void CameraManFixture::ReleaseManager()
{
    // The null test lets a test release the manager early and the teardown still call this. The
    // hooks go last, so they are in place while the manager is released.
    if (m_pMan)
        m_pMan->Release();
    m_pMan = nullptr;
    LogicalGuiInput::Reset();
    SetCameraManHooks(nullptr);
}

void CameraManFixture::SetSwitcherOptions(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> all = SwitcherOptions();
    const std::map<std::string, std::string> defaults = DefaultCameraOptions();
    for (const auto& [k, v] : changes)
        all[k] = v;
    // SetOptions lays its changes over the cameras' defaults.
    std::map<std::string, std::string> over;
    // Only keys that are new or differ from the defaults go on. A change of "UserInputHoldTime" to
    // "1000" first replaces the "3000" of SwitcherOptions and is then compared with the default,
    // not with "3000".
    for (const auto& [k, v] : all)
        if (!defaults.count(k) || defaults.at(k) != v)
            over[k] = v;
    SetOptions(over);
}

void CameraManFixture::Step(uint32_t uTime)
{
    m_World.m_uTime = uTime;
    m_pMan->LogicalUpdate(uTime);
    m_pSwitcher->LogicalUpdate(uTime);
    Frame(uTime);
}

void CameraManFixture::Frame(uint32_t uTime)
{
    m_World.m_uTime = uTime;
    m_pMan->GraphicalUpdate(uTime);
    m_pSwitcher->GraphicalUpdate(uTime);
}

void CameraManFixture::Input(int32_t nType, int32_t nInput, float fValue)
{
    // A negative index becomes channel -1, for events that belong to no channel.
    const PropertyInputEvent e = {nType, nInput < 0 ? -1 : m_Hooks.m_nChannelBase + nInput, fValue};
    LogicalGuiInput::DispatchToChannel(BadCameraMan::kLinkChannel, e, LogicalGuiInput::kNoUser);
}
