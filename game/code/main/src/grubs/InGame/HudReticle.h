// The aiming target in front of the aiming grub: a mesh in the current
// team's colour at a fixed distance along the aim, which spins out into
// place (one turn while it moves out and grows) when it comes up and
// vanishes at once when it goes. Fed through the HUD manager's aim
// indicator; where it stands goes into the HUD's screen data, so that the
// grubs' name plates keep clear of it.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudSlide.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector3.h"

class HudReticle : public HudSlidingElement
{
public:
    // One frame per 33 ms step.
    static constexpr float kFramesPerSecond = 30.30303f;

    // The mesh's half size at the scale of 1 (its square turns as it
    // spins, so its reach is the half diagonal).
    static constexpr float kHalfReach = 5.0f * 1.41421356f;

    using HudSlidingElement::HudSlidingElement;
    HudReticle() = default;
    ~HudReticle() override;

    void Load() override;
    void Unload() override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;
    void LoadSettings(const Script::Datum* pRoot) override;

    void SetAim(const XVector3f& vPoint, const XVector3f& vDirection);
    // The slide length of an animation time, in single precision as the
    // element keeps it (0 frames are taken as 1).
    static uint8_t FramesOf(float fSeconds);
    float GetLength() const { return m_fLength; }
    float GetScale() const { return m_fScale; }

private:
    std::unique_ptr<HudMeshView> m_pMesh;
    int32_t m_nTeamColour = -1;
    float m_fLength = 69.0f;
    float m_fScale = 1.0f;
    XVector3f m_vAimPoint = {0.0f, 0.0f, 0.0f};
    XVector3f m_vAimDirection = {1.0f, 0.0f, 0.0f};
};
