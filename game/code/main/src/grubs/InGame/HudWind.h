// The wind indicator: two panels at one point whose shaders draw the
// wind's strength, its direction and the current team's colour. A new wind
// is put on the panels only while the indicator is fully off screen, so the
// player never sees it change under the eye; it shows from the next slide
// in.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"

class HudWind : public HudSlidingElement
{
public:
    static constexpr uint8_t kSlideFrames = 30;
    // No wind shown yet: the first update always refreshes.
    static constexpr float kNoWind = -999999.0f;

    ~HudWind() override;
    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Update(float fSeconds) override;

    float GetShownWind() const { return m_fShownWind; }
    uint8_t GetTextAlpha() const { return m_TextAlpha; }
    uint8_t GetIndicatorAlpha() const { return m_IndicatorAlpha; }

private:
    std::unique_ptr<HudMeshView> m_pClouds; // "windpanel02"
    std::unique_ptr<HudMeshView> m_pPower;  // "windpanel01"
    float m_fShownWind = kNoWind;
    float m_fWind = kNoWind;
    uint8_t m_TextAlpha = 255;
    uint8_t m_IndicatorAlpha = 255;
    float m_fTiltClouds = 0.0f;
    float m_fTiltPower = 0.0f;
    int32_t m_nCloudTeam = -1;
    int32_t m_nArrowFlip = -1;
    int32_t m_nArrowCross = -1;
    int32_t m_nAmount = -1;
    int32_t m_nPowerTeam = -1;
};
