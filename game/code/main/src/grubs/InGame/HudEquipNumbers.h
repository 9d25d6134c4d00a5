// A number label in the current team's colours at a point of the world (a
// fuse's seconds, an animal's countdown), on a dark box. The text is built
// again only when the number changes; the place follows every call.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudEquipNumbers : public HudBase
{
public:
    using HudBase::HudBase;
    ~HudEquipNumbers() override;

    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    // The label's world point, its offset (scaled by the unit size) and
    // number.
    void ShowNumber(const XVector2f& vWorld, const XVector2f& vOffset, uint32_t uNumber);
    uint32_t GetNumber() const { return m_uLast; }

private:
    XVector2f m_vWorld = {0.0f, 0.0f};
    XVector2f m_vOffset = {0.0f, 0.0f};
    uint32_t m_uLast = 0xFFFFFFFFu;
    std::unique_ptr<HudTextView> m_pText;
    std::unique_ptr<HudSpriteView> m_pBox;
};
