// The shot-power bar beside the aiming grub: a mesh hung from a locator
// that lies along the aim, filled to the grub's shot power through its
// shader, and a warning value lit when a short probe along the aim would
// hit something at once. Placed every frame through the HUD manager's aim
// indicator; where it stands goes into the HUD's screen data, so that the
// grubs' name plates keep clear of it.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector3.h"

class HudPowerBar : public HudBase
{
public:
    static constexpr uint8_t kSlideFrames = 30;
    // The physics categories the probe hits: grubs, landscape, dynamite and
    // magnets.
    static constexpr uint32_t kProbeMask = 0x1D;
    // The bar mesh's length from its locator and half its thickness, at the
    // scale of 1 (the data's "ShotPowerBar", anchored at its left end).
    static constexpr float kLength = 40.0f;
    static constexpr float kHalfThickness = 3.0f;

    using HudBase::HudBase;
    ~HudPowerBar() override;

    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;
    void LoadSettings(const Script::Datum* pRoot) override;

    void SetAim(const XVector3f& vPoint, const XVector3f& vDirection);
    // atan(y / x), turned by pi for a negative x; 0 for a direction of zero
    // length (whose quotient has no angle).
    static float AimAngle(const XVector3f& vDirection);
    float GetAimAngle() const { return m_fAimAngle; }
    bool IsSelfHarmAhead() const;
    uint8_t GetSlideCurrent() const { return m_SlideCurrent; }
    float GetOffset() const { return m_fOffset; }
    float GetSelfHarmDistance() const { return m_fSelfHarmDist; }
    float GetSelfHarmSpread() const { return m_fSelfHarmSpread; }

private:
    uint8_t m_SlideFrames = kSlideFrames;
    uint8_t m_SlideTarget = 0;
    uint8_t m_SlideCurrent = 0;
    std::unique_ptr<HudMeshView> m_pMesh;
    std::unique_ptr<HudMeshView> m_pLocator;
    int32_t m_nStrength = -1;
    int32_t m_nSelfHarm = -1;
    float m_fOffset = 0.0f;
    float m_fScale = 1.0f;
    XVector3f m_vAimPoint = {0.0f, 0.0f, 0.0f};
    XVector3f m_vAimDirection = {1.0f, 0.0f, 0.0f};
    float m_fAimAngle = 0.0f;
    float m_fSelfHarmDist = 40.0f;
    float m_fSelfHarmSpread = 0.08f;
    bool m_bIntroPlayed = false;
};
