// Small numbers thrown up from where a grub took damage or gained health:
// each flies off with a random sideways drift, falls back under gravity and
// fades out over a fixed number of frames. Up to 50 fly at once; the 51st
// takes the oldest one's place. The drift comes from the presentation
// random stream, never the logic one, so numbers leave the simulation
// untouched.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudDamageNumbers : public HudBase
{
public:
    static constexpr uint32_t kMaxNumbers = 50;

    ~HudDamageNumbers() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Update(float fSeconds) override;

    // Damage when positive ("12"), health gained when negative ("+12");
    // 0 shows nothing. The tag is kept with the number.
    void AddNumber(int32_t nAmount, const XVector2f& vWorld, uint32_t uTag);
    void Clear();

    // The fade's alpha at an age in frames (A at 0, 0 at the fade's end).
    float AlphaAt(float fAge) const { return m_fC * fAge * fAge + m_fB * fAge + m_fAlpha; }
    // Sets the fade from the alpha, the frames it takes and the rate (0.5:
    // a straight fade), as the data file's keys do.
    void SetFade(float fAlpha, float fFrames, float fRate);

    bool IsActive(uint32_t i) const { return m_aActive[i] != 0; }
    const XVector2f& GetPosition(uint32_t i) const { return m_aPos[i]; }
    uint32_t GetTag(uint32_t i) const { return m_aTag[i]; }
    uint32_t GetNextSlot() const { return m_uNext; }

private:
    XVector2f m_vSize = {12.0f, 12.0f};
    float m_fMinLift = 0.5f;
    float m_fLiftVar = 0.5f;
    float m_fSpread = 0.5f;
    float m_fGravity = 0.03f;
    float m_fAlpha = 1.0f;
    float m_fFrames = 30.0f;
    float m_fB = 0.0f;
    float m_fC = 0.0f;

    std::unique_ptr<HudTextView> m_apText[kMaxNumbers];
    uint8_t m_aActive[kMaxNumbers] = {};
    XVector2f m_aPos[kMaxNumbers] = {};
    XVector2f m_aVel[kMaxNumbers] = {};
    float m_aAge[kMaxNumbers] = {};
    uint32_t m_aTag[kMaxNumbers] = {};
    float m_aWidth[kMaxNumbers] = {};
    uint32_t m_uNext = 0;
};
