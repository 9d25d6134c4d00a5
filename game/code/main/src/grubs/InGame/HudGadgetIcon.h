// The current weapon's icon beside the current grub, on a dark box, with a
// small number on it: the icon mesh's shader picks the picture from its
// atlas by number, and shows a second number over it. The icon sits on the
// side the grub is not facing.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class HudGadgetIcon : public HudBase
{
public:
    using HudBase::HudBase;
    ~HudGadgetIcon() override;

    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;
    void LoadSettings(const Script::Datum* pRoot) override;

    // The icon's atlas frame (64: none); the number goes back to 0.
    void SetIconFrame(float fFrame);
    void SetNumber(uint32_t uNumber);
    float GetIconFrame() const { return m_fFrame; }
    uint32_t GetNumber() const { return m_uNumber; }
    // Where the icon goes for a grub at the HUD point, with the unit size
    // and the grub's facing.
    XVector3f PlaceFor(const XVector2f& vGrub, const XVector2f& vUnit, int32_t nFacing) const;

private:
    XVector2f m_vOffset = {0.0f, 0.0f};
    XVector2f m_vSize = {10.0f, 10.0f};
    std::unique_ptr<HudMeshView> m_pIcon;
    int32_t m_nIconNumber = -1;
    std::unique_ptr<HudSpriteView> m_pBox;
    int32_t m_nSecondary = -1;
    float m_fFrame = 64.0f;
    uint32_t m_uNumber = 0;
};
