// The camera manager's and the switcher's test bed: the cameras' option
// fixture with the keys the switcher, the player's control and the replay
// cameras read, recording hooks in place of the game around them, and a
// camera manager (with its switcher) stepped by hand as the task tree would
// step them: logic first, then the frame, the manager before its switcher.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraMan.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/framework/ReplayMan.h"

class RecordingCameraHooks : public CameraManHooks
{
public:
    bool GetCurrentGrubPosition(float* pfX, float* pfY) override
    {
        if (!m_bGrub)
            return false;
        *pfX = m_fGrubX;
        *pfY = m_fGrubY;
        return true;
    }
    void SetHudCameraLock(bool bLocked) override { m_HudLocks.push_back(bLocked); }
    uint32_t GetRoundStartZoom() override { return m_uStartZoom; }
    bool IsSimulating() override { return m_bSimulating; }
    bool IsReplayPlaying() override { return m_bReplay; }
    const ReplayMarker* FindReplayMarker(uint32_t uKind, uint32_t uIndex) override;
    void SetTimeScale(float fScale) override { m_TimeScales.push_back(fScale); }
    IXListener* GetListener() override { return m_pListener; }
    void RaiseScriptEvent(const char* pszName) override { m_Events.push_back(pszName); }
    void BlockGameChannels(bool bBlock) override { m_Blocks.push_back(bBlock); }
    // The thirteen camera channels at 40 and up, in their order.
    int32_t FindChannel(const char* pszName) override;

    // A marker of the kind at the time and place.
    void AddMarker(uint32_t uKind, uint32_t uTime, int32_t x = 0, int32_t y = 0, int32_t a = 0)
    {
        m_Markers.push_back(ReplayMarker{uKind, a, 0, 0, uTime, x, y});
    }

    bool m_bGrub = false;
    float m_fGrubX = 0.0f, m_fGrubY = 0.0f;
    uint32_t m_uStartZoom = 1;
    bool m_bSimulating = false;
    bool m_bReplay = false;
    IXListener* m_pListener = nullptr;
    int32_t m_nChannelBase = 40;
    std::vector<ReplayMarker> m_Markers;
    std::vector<bool> m_HudLocks;
    std::vector<float> m_TimeScales;
    std::vector<std::string> m_Events;
    std::vector<bool> m_Blocks;
};

// The keys of the switcher, the player's control and the replay cameras
// over the cameras' defaults.
std::map<std::string, std::string> SwitcherOptions();

class CameraManFixture : public CameraFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The options with the changes over SwitcherOptions().
    void SetSwitcherOptions(const std::map<std::string, std::string>& changes = {});
    // One logical step and one frame at the time.
    void Step(uint32_t uTime);
    // A frame only.
    void Frame(uint32_t uTime);
    // An input event to the switcher's link (type, channel index 0..12 of
    // the camera inputs, value).
    void Input(int32_t nType, int32_t nInput = -1, float fValue = 0.0f);
    // The options, the hooks and a camera manager with its switcher, the
    // cameras placed; and their end.
    void CreateManager();
    void ReleaseManager();
    // Every camera over the landscape's middle at the Mid height.
    void PlaceCameras();

    RecordingCameraHooks m_Hooks;
    CameraMan* m_pMan = nullptr;
    BadCameraMan* m_pSwitcher = nullptr;
};
