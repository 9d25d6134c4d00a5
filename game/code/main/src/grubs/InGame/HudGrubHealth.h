// The damage and healing texts next to the grubs: a grub that loses 25
// shows "-25" in its team's colour over a black shadow, growing in, then
// drifting off as it fades. One text per grub at a time; a new value for a
// grub whose text still runs is dropped. The element's own slide only
// fades the texts: slid out, they keep running unseen.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudSlide.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudGrubHealth : public HudSlidingElement
{
public:
    static constexpr uint32_t kSlots = HudGrubScreenData::kSlots;

    using HudSlidingElement::HudSlidingElement;
    ~HudGrubHealth() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void PostLoad() override;
    void Update(float fSeconds) override;
    void OnGrubAtExit(uint32_t uGrub) override;

    // Damage when positive, healing when negative; 0, or a grub whose text
    // still runs, changes nothing.
    void ShowDamage(uint32_t uGrub, int32_t nValue, uint32_t uWord);

    int32_t GetValue(uint32_t uGrub) const { return m_aRecord[uGrub].nValue; }
    float GetTilt(uint32_t uGrub) const { return m_afTilt[uGrub]; }
    uint32_t GetReachedExit() const { return m_uReachedExit; }

private:
    struct Record
    {
        int32_t nValue = 0;
        uint32_t uWord = 0;
        uint8_t uShowFrames = 1, uShowTarget = 0, uShowCurrent = 0;
        uint8_t uHideFrames = 1, uHideTarget = 0, uHideCurrent = 0;
    };
    // Every tracked grub's colours and tilt from its team, its display
    // ended and its texts hidden.
    void ResetDisplays();
    void EndDisplay(uint32_t uGrub);

    std::unique_ptr<HudTextView> m_apShadow[kSlots];
    std::unique_ptr<HudTextView> m_apColour[kSlots];
    uint32_t m_auShadowColour[kSlots] = {};
    uint32_t m_auTeamColour[kSlots] = {};
    XVector2f m_vInitSize = {6.0f, 6.0f};
    XVector2f m_vShowSize = {14.0f, 14.0f};
    XVector2f m_vShowPos = {0.0f, 20.0f};
    XVector2f m_vHidePos = {0.0f, 40.0f};
    uint8_t m_uShowFrames = 10;
    uint8_t m_uHideFrames = 30;
    Record m_aRecord[kSlots];
    float m_afTilt[kSlots] = {};
    uint32_t m_uReachedExit = 0;
};
