// The HUD element that shows up to 20 short texts attached to points of
// the world, each on a dark name box, and keeps them on their points as
// the camera moves. The HUD manager owns it and passes on add, remove,
// set-text and set-position; it switches the element on while it holds
// items.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "xbase/XString.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

// What the element asks of one engine text instance.
class HudTextView
{
public:
    virtual ~HudTextView() = default;
    // Whether the fresh instance asks to be laid out.
    virtual bool NeedsLayout() = 0;
    virtual void UpdateLayout() = 0;
    virtual void SetScale(const XVector3f& v) = 0;
    virtual void SetPosition(const XVector3f& v) = 0;
    // UTF-8 text, set as 16-bit characters (laid out again).
    virtual void SetText(const char* pszText) = 0;
    // 0xAARRGGBB.
    virtual void SetColour(uint32_t uColour) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    // The laid-out width times the horizontal scale.
    virtual float GetScaledWidth() = 0;
};

// What the element asks of the name boxes' sprite set.
class HudSpriteView
{
public:
    virtual ~HudSpriteView() = default;
    virtual void SetSpriteCount(uint32_t uCount) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetColour(uint32_t uSprite, uint32_t uColour) = 0;
    virtual void SetFrame(uint32_t uSprite, uint8_t uFrame) = 0;
    virtual void SetEnabled(uint32_t uSprite, bool bEnabled) = 0;
    virtual void SetPosition(uint32_t uSprite, const XVector3f& v) = 0;
    virtual void SetSize(uint32_t uSprite, const XVector2f& v) = 0;
};

// Makes the views of new instances of the named resources on the layer;
// null when the resource cannot be instanced. The defaults go through the
// engine's resource manager.
struct HudWorldTextViews
{
    std::unique_ptr<HudTextView> (*MakeText)(const char* pszFont, const char* pszLayer) = nullptr;
    std::unique_ptr<HudSpriteView> (*MakeSprites)(const char* pszResource, const char* pszLayer) = nullptr;
};

class HudWorldTextItems : public HudBase
{
public:
    static constexpr uint32_t kMaxTextItems = 20;
    static constexpr uint32_t kFreeHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kBoxColour = 0xFF28282Eu;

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

    // Installs the view makers (null entries: the engine's); returns the
    // previous ones.
    static HudWorldTextViews SetViews(const HudWorldTextViews& views);

    void Update(float fSeconds) override;
    void Load() override;
    void Unload() override;
    void Show() override;
    void Hide() override;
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
    void* m_pHud = nullptr;
};
