// The labels over the places where grubs collected crates ("Bazooka x2"):
// up to 16 at once, each on a dark box, living 100 frames (counted while
// the element is hidden too) and lifted clear of the labels already shown.
// Labels are compared where they are drawn: a new label's world point is
// projected to the HUD frame like the others' (without a camera the world
// point stands for itself).
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudCrateCollect : public HudBase
{
public:
    static constexpr uint32_t kSlots = 16;
    static constexpr int32_t kLifeFrames = 100;
    static constexpr uint32_t kMaxMoves = 16;

    ~HudCrateCollect() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    // A label of the text over the world point (false: not shown, every
    // slot busy or no room found within 16 moves up).
    bool ShowContents(const XVector2f& vWorld, const char* pszText);

    int32_t GetFramesLeft(uint32_t uSlot) const { return uSlot < kSlots ? m_aSlots[uSlot].nFrames : 0; }
    // Where the slot's label stands in the HUD frame (its world point's
    // projection, lifted).
    XVector2f GetPlace(uint32_t uSlot) const;
    float GetSize() const { return m_fSize; }

private:
    struct Slot
    {
        int32_t nFrames = 0;
        XVector2f vWorld = {0.0f, 0.0f};
        float fLift = 0.0f;
        float fWidth = 0.0f;
        std::unique_ptr<HudTextView> pText;
        std::unique_ptr<HudSpriteView> pBox;
    };
    static XVector2f Project(const XVector2f& vWorld);

    Slot m_aSlots[kSlots];
    float m_fSize = 10.0f;
    XVector2f m_vOffset = {0.0f, 0.0f};
};
