// The HUD element that shows up to 20 short texts attached to points of
// the world, each on a dark name box, and keeps them on their points as
// the camera moves (in the HUD frame). The HUD manager owns it and passes on add, remove,
// set-text and set-position; it switches the element on while it holds
// items.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Hud/HudViews.h"
#include "xbase/XString.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class HudWorldTextItems : public HudBase
{
public:
    static constexpr uint32_t kMaxTextItems = 20;
    static constexpr uint32_t kFreeHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kBoxColour = HudDefs::kBoxColour;

    struct Item
    {
        uint32_t Handle = kFreeHandle;
        XVector3f Position = {0.0f, 0.0f, 0.0f};
        XString Text;
        uint32_t Colour = 0;
        std::unique_ptr<HudTextView> pText;
    };

    // The HUD manager's pointer is kept (not owned).
    explicit HudWorldTextItems(void* pHud = nullptr);
    ~HudWorldTextItems() override;

    void Update(float fSeconds) override;
    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void OnGrubAtExit(uint32_t) override {}

    // The new item's handle, or kFreeHandle when all 20 are in use.
    uint32_t Add(const XVector2f& vPosition, const char* pszText, uint32_t uColour);
    void Remove(uint32_t uHandle);
    void SetText(const char* pszText, const XVector2f& vPosition, uint32_t uHandle);
    void SetPosition(uint32_t uHandle, const XVector2f& vPosition);

    uint32_t GetCount() const { return m_uCount; }
    const Item& GetItem(uint32_t i) const { return m_aItems[i < kMaxTextItems ? i : 0]; }
    HudSpriteView* GetNameBoxes() const { return m_pBoxes.get(); }

private:
    Item* Find(uint32_t uHandle);
    void SizeBox(uint32_t uSlot);

    Item m_aItems[kMaxTextItems];
    std::unique_ptr<HudSpriteView> m_pBoxes;
    uint32_t m_uCount = 0;
    [[maybe_unused]] void* m_pHud = nullptr;
};
