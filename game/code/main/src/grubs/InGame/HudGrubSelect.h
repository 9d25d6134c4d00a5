// The rotating arrow over the grub that grub selection points at, in the
// current team's colour; it slides in over the grub and is placed only
// while the gadget asks for placing.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudGrubSelect : public HudSlidingElement
{
public:
    using HudSlidingElement::HudSlidingElement;
    ~HudGrubSelect() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Update(float fSeconds) override;

    // The grub pointed at (-1: none) and whether the arrow is placed.
    void SetGrub(int32_t nGrub) { m_nGrub = nGrub; }
    void SetPlacing(bool bPlacing) { m_bPlacing = bPlacing ? 1 : 0; }
    int32_t GetGrub() const { return m_nGrub; }

private:
    std::unique_ptr<HudMeshView> m_pArrow;
    int32_t m_nColour = -1;
    XVector2f m_vSize = {1.0f, 1.0f};
    int32_t m_nLastTeam = -1;
    float m_fYOffset = 0.0f;
    int32_t m_nGrub = -1;
    uint8_t m_bPlacing = 0;
};
