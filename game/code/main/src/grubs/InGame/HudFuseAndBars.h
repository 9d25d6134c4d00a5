// Two small elements. The fuse box pops up beside the current grub with the
// fuse time in seconds whenever the player changes the fuse of a timed
// weapon: it swells once, stays for 60 updates and fades away, drifting as
// it fades and kept inside the screen. The cut-scene bars slide the letter
// box in and out with their two clips.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudPulser.h"
#include "grubs/Hud/HudSlide.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudFuseTime : public HudSlidingElement
{
public:
    // Updates the box stays at full strength after a change.
    static constexpr int32_t kVisibleUpdates = 60;
    // The margin the box keeps from every screen edge.
    static constexpr float kMargin = 25.0f;

    using HudSlidingElement::HudSlidingElement;
    ~HudFuseTime() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Update(float fSeconds) override;

    // The fuse time or its side changed: the box comes up (or stays) with
    // the new seconds and swells once.
    void FuseChanged();

    // A point outside the frame inset by the margin moved along the line
    // from the frame's centre to it onto that inset rectangle.
    static XVector2f KeepOnScreen(const XVector2f& v, float fWidth, float fHeight);

    bool IsActive() const { return m_bActive; }
    int32_t GetCountdown() const { return m_nCountdown; }
    const HudPulser& GetPulser() const { return m_Pulser; }

private:
    // The element's slide fades the box in on Show and out on Hide; this
    // second counter fades it out once the stay after a change is over.
    HudSlide m_B;
    HudPulser m_Pulser;
    bool m_bActive = false;
    int32_t m_nCountdown = 0;
    int32_t m_nSide = 2;
    float m_fSize = 1.0f;
    float m_fPulseSize = 0.0f;
    uint32_t m_uPulseLength = 0;
    float m_fAnimDistance = 0.0f;
    XVector2f m_Offset = {0.0f, 0.0f};
    std::unique_ptr<HudTextView> m_pText;
    std::unique_ptr<HudSpriteView> m_pBox;
};

class HudEfmvBars : public HudBase
{
public:
    // The frame's time step in milliseconds.
    static constexpr uint32_t kStepMs = 33;

    ~HudEfmvBars() override;
    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    bool IsShowing() const { return m_bShowing; }
    uint32_t GetMsLeft() const { return m_uMsLeft; }

private:
    float m_fScale = 1.0f;
    bool m_bShowing = false;
    bool m_bOnScreen = false;
    std::unique_ptr<HudMeshView> m_pBars;
    float m_fUpLength = 0.0f;
    uint32_t m_uMsLeft = 0;
    bool m_bMeshVisible = false;
};
