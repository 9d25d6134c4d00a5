// An arrow in the current team's colour beside the current grub, for
// pointing at things (a mode a gadget is in, the way it will go): placed at
// an offset on the side the grub faces, turned as its owner asks.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class HudGeneralArrow : public HudBase
{
public:
    using HudBase::HudBase;
    ~HudGeneralArrow() override;

    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    void SetOffset(float x, float y) { m_vOffset = {x, y}; }
    void SetRotation(const XVector3f& vRadians);
    const XVector2f& GetOffset() const { return m_vOffset; }
    XVector3f PlaceFor(const XVector2f& vGrub, const XVector2f& vUnit, int32_t nFacing) const;

private:
    std::unique_ptr<HudSpriteView> m_pBox;
    std::unique_ptr<HudMeshView> m_pArrow;
    int32_t m_nTeamColour = -1;
    XVector2f m_vOffset = {0.0f, 0.0f};
};
