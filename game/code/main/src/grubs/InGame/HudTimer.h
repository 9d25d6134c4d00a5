// The turn and round clock in the corner of the HUD: two team-coloured
// panels with the turn's seconds on the upper one and the round's minutes
// under it. In the last five seconds of a turn the number flushes red and
// swells once a second with a countdown tick; in a race the clock shows the
// team's race time to the hundredth instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudTimer : public HudSlidingElement
{
public:
    static constexpr uint8_t kSlideFrames = 30;
    // The corner of the frame the clock's offsets are measured from.
    static constexpr float kAnchorX = 480.0f;
    static constexpr const char* kCountdownSound = "Fendle/Weapons/FiveSecondCountdown";
    // The round kind whose clock is the race time, and the racing type.
    static constexpr uint32_t kRaceKind = 3;
    static constexpr uint32_t kRacingType = 2;

    ~HudTimer() override;
    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Update(float fSeconds) override;
    // The countdown tick is wanted only while a turn runs.
    void SetValueB(bool bValue) override { m_bCountdownSound = bValue; }

    // The turn's seconds as shown: "%d" below 100, else "%d:%02d"; *pnWhole
    // the whole seconds and *pfFraction how far into the next second the
    // clock stands (the pulse's phase).
    static std::string TurnText(uint32_t uMs, int32_t* pnWhole, float* pfFraction);
    // Minutes, seconds and hundredths of a race time.
    static std::string RaceText(float fMs);
    // Minutes and seconds of the round's time.
    static std::string RoundText(uint32_t uMs);
    // A colour (0xAARRGGBB) flushed towards red by t (0 to 1).
    static uint32_t Flush(uint32_t uColour, float t);

    const XVector2f& GetTurnSize() const { return m_TurnSize; }
    const XVector2f& GetRoundSize() const { return m_RoundSize; }

private:
    std::unique_ptr<HudMeshView> m_pUpper;  // "TimePanel02"
    std::unique_ptr<HudMeshView> m_pLower;  // "TimePanel01"
    std::unique_ptr<HudTextView> m_pTurnText;
    std::unique_ptr<HudTextView> m_pRoundText;
    int32_t m_nTeamColour = -1;
    XVector2f m_TurnPos = {0.0f, 0.0f};
    XVector2f m_TurnSize = {1.0f, 1.0f};
    XVector2f m_RoundPos = {0.0f, 0.0f};
    XVector2f m_RoundSize = {1.0f, 1.0f};
    uint8_t m_RoundTextAlpha = 255;
    uint8_t m_TurnTextAlpha = 255;
    float m_fTiltTop = 0.0f;
    float m_fTiltBottom = 0.0f;
    int32_t m_nLastSecondPlayed = 0;
    bool m_bCountdownSound = false;
};
