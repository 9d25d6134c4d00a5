// The base of every front-end and weapon-panel button: a grid item that
// turns each GUI user's focus, hover and presses into the set of users for
// whom it is highlighted, calls hooks for its subclasses' looks and sounds,
// and on a click activates: event 29 to itself, climbing to the screen.
// Beside it, the front end's one switch between pointer and navigation
// input.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"

// The one word some buttons' records carry after their list part, read
// and not used.
struct FeSpareWordRecord
{
    uint32_t uUnused = 0;
    template <class V>
    void Fields(V&& v)
    {
        v("unused", uUnused);
    }
};

// The fields an item button's record adds after its list part.
struct FeItemButtonRecord
{
    uint32_t uItemValue = 0;
    Gui::Text itemName;
    template <class V>
    void Fields(V&& v)
    {
        v("itemValue", uItemValue);
        v("itemName", itemName);
    }
};

class FeBaseButtonImpl : public Gui::GridItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeBaseButtonImpl");
    // A click keeps the button pressed for this many pumps.
    static constexpr int32_t kPressPumps = 4;

    FeBaseButtonImpl();
    explicit FeBaseButtonImpl(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || GridItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override;
    void CreateResources() override {}
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;

    // Queues the kill; a dead button ignores clicks.
    virtual void Kill();
    virtual void ApplyLooks() { UpdateHighlight(); }
    // Focused users (in pointer mode: focused and hovering); nobody while
    // the button is inactive.
    virtual void UpdateHighlight();
    // Activation: event 29 to the button itself, pressed for four pumps.
    virtual void OnClick(uint32_t uUser);
    virtual void OnPump();
    virtual void OnFocusGained(uint32_t uUser);
    virtual void OnFocusLost(uint32_t uUser);
    // The highlight begins (with the first user) and ends (with the last).
    virtual void OnFocusEnter(uint32_t uUser);
    virtual void OnFocusLeave(uint32_t uUser);
    virtual void OnPress();
    virtual void OnRelease();

    uint8_t GetFocusUsers() const { return m_FocusUsers; }
    uint8_t GetHighlightUsers() const { return m_HighlightUsers; }
    // Whether a press of Select and a focus given without the pointer set
    // the front end's pointer mode (every menu button does).
    bool FollowsTheKeys() const;
    uint8_t GetHoverUsers() const { return m_HoverUsers; }
    uint8_t GetPressedUsers() const { return m_PressedUsers; }
    int32_t GetPressTimer() const { return m_PressTimer; }
    bool IsDead() const { return m_Dead; }
    void SetNoNavigation(bool bNoNavigation) { m_NoNavigation = bNoNavigation; }

protected:
    enum PressSource : int32_t
    {
        kPress_None = 0,
        kPress_Select = 1,
        kPress_Fire = 2,
    };

    int32_t m_PressTimer = 0;
    bool m_NoNavigation = false;
    bool m_Dead = false;
    uint8_t m_FocusUsers = 0;
    uint8_t m_HighlightUsers = 0;
    uint8_t m_HoverUsers = 0;
    uint8_t m_PressedUsers = 0;
    int32_t m_PressSource = kPress_None;
};

// The lowest user in a set of users (bit u for user u).
uint32_t FeLowestUser(uint8_t uUsers);
// Pointer mode: every GUI user's pointer is switched with it.
void FeSetPointerMode(bool bPointerMode);
bool FeIsPointerMode();
