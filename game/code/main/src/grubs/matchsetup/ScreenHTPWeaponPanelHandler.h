// How to play's weapon panel ("ScreenHTPWeaponPanel"): every item the
// weapon panel has a button for, shown with unlimited ammunition when the
// item is enabled and empty when not; highlighting an enabled one shows its
// name and what it does.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenHTPWeaponPanelHandler : public FeBaseScreenHandler
{
public:
    ScreenHTPWeaponPanelHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenHTPWeaponPanelHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnPanelEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // The description's text key of an item ("Gui.HowToPlay.Weapons" and the
    // item's name in its weapon-panel key).
    static std::string GetDescriptionKey(int32_t EquipID);

private:
    bool HandlePanelEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // Name and description of the highlighted button; both hidden for any
    // other item or a disabled one.
    void ShowDescription(const Gui::BaseItemImpl* pFocus);
};
