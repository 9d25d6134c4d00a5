// What the tele-swap and tele-shield tests share: presses of the gadget's
// own controls sent through the logical GUI input, and recording fakes of
// the strike hooks (sounds, shields, camera) and the weapon panel.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Hud/LogicalGuiInput.h"

class UtilityStrikeLog : public StrikeHooks
{
public:
    void OnSoundPlayed(const char* pszPath, float x, float y) override { m_Sounds.emplace_back(pszPath); }
    bool IsGrubShielded(int32_t GrubIdent) override { return m_Shielded.count(GrubIdent) != 0; }
    void ShieldGrub(int32_t GrubIdent) override { m_Shielded.insert(GrubIdent); }
    int32_t RequestCameraLock(uint32_t OwnerHandle) override
    {
        ++m_CameraRequests;
        return 5;
    }
    void WithdrawCameraRequest(int32_t RequestId) override { --m_CameraRequests; }
    size_t Count(const std::string& s) const { return static_cast<size_t>(std::count(m_Sounds.begin(), m_Sounds.end(), s)); }

    std::vector<std::string> m_Sounds;
    std::set<int32_t> m_Shielded;
    int32_t m_CameraRequests = 0;
};

class PanelLog : public MovementHooks
{
public:
    void OpenEquipPanel(bool bOpen) override { m_Opened += bOpen ? 1 : 0; }
    int32_t m_Opened = 0;
};

// One event of the gadget's channel for a named control.
inline void SendControl(const char* pszChannel, int32_t Type)
{
    const PropertyInputEvent Event = {Type, FindInputChannel(pszChannel), 1.0f};
    LogicalGuiInput::DispatchToChannel(BaseGadget::kInputLink_Channel, Event, LogicalGuiInput::kNoUser);
}
inline void Press(const char* pszChannel) { SendControl(pszChannel, kInputEvent_LevelPositive); }
inline void Hold(const char* pszChannel) { SendControl(pszChannel, kInputEvent_ClickPositive); }
