/*
 * Fills the weapon panel's buttons when the screen is entered, then swaps the name and description
 * texts as the focus moves. Equipment is mapped to a button number on entry, and a focused button
 * is mapped back to its equipment by its name. Both directions rely on the same "WeaponButton%02d"
 * pattern, so the two must change together.
 */
#include "grubs/matchsetup/ScreenHTPWeaponPanelHandler.h"

#include <cstdio>
#include <string>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/framework/EquipEnum.h"

namespace
{
constexpr float kScreenSeconds = 1.5f;
constexpr int32_t kEvent_Back = 30;
constexpr uint32_t kUnlimitedAmmo = 255;

// The first argument holds the flags to clear and the second those to set, so one call covers both
// cases; an invalid item is ignored.
void SetShown(const Gui::BaseItem& item, bool bShown)
{
    if (item.IsValid())
        item->ModifyFlags(bShown ? 0u : Gui::kBaseFlag_Visible, bShown ? Gui::kBaseFlag_Visible : 0u);
}

// The item on the weapon-panel button the item is, or kEquip_Max.
int32_t EquipOfButton(const Gui::BaseItemImpl* pItem)
{
    if (!pItem || !pItem->IsKindOf(GadgetButton::g_TypeId))
        return kEquip_Max;
    // Compares the name with each possible button name: button 3 is looked up as "WeaponButton03".
    // No match gives kEquip_Max, which callers treat as no equipment.
    for (int32_t nButton = 0; nButton < HudDefs::kPanelButtons; ++nButton)
    {
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "WeaponButton%02d", static_cast<int>(nButton));
        if (pItem->GetName() == Gui::Hash(szButton))
            return HudDefs::GetEquipOnButton(nButton);
    }
    return kEquip_Max;
}
} // namespace

ScreenHTPWeaponPanelHandler::ScreenHTPWeaponPanelHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenHTPWeaponPanelHandler::OnPanelEvent);
}

// The base kills the screen's item.
ScreenHTPWeaponPanelHandler::~ScreenHTPWeaponPanelHandler() = default;

FeBaseScreenHandler* ScreenHTPWeaponPanelHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                         const FeScreenArgument&)
{
    return new ScreenHTPWeaponPanelHandler(parent, screenId);
}

// Checks item, handler and event before dispatching, so HandlePanelEvent can use the event without
// testing it.
bool ScreenHTPWeaponPanelHandler::OnPanelEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenHTPWeaponPanelHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandlePanelEvent(pItem, pEvent);
}

// The range is tested before the name lookup; an id outside it yields a key ending in "[unknown
// equip]".
std::string ScreenHTPWeaponPanelHandler::GetDescriptionKey(int32_t EquipID)
{
    return std::string("Gui.HowToPlay.Weapons") +
           (EquipID >= 0 && EquipID < kEquip_Max ? EquipEnum::GetEquipName(EquipID) : "[unknown equip]");
}

void ScreenHTPWeaponPanelHandler::OnEnter()
{
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const int32_t nButton = HudDefs::GetEquipMapping(EquipID).nPanelSlot;
        // Equipment without a place on the panel is skipped, as is any whose button is not found
        // on the screen.
        if (nButton < 0 || nButton >= HudDefs::kPanelButtons)
            continue;
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "WeaponButton%02d", static_cast<int>(nButton));
        auto* pButton = Gui::Cast<GadgetButton>(m_Screen.IsValid() ? m_Screen->FindItem(szButton) : nullptr);
        if (!pButton)
            continue;
        if (EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(EquipID)))
        {
            // Unlimited and at once: view mode 4 shows the icon, hides the
            // ammunition and the delay and makes the icon available.
            pButton->SetEquipment(static_cast<uint32_t>(EquipID), kUnlimitedAmmo, 0);
            pButton->SetViewMode(4, false);
        }
        else
        {
            // Disabled equipment still gets its id on the button, but with no ammunition and view
            // mode 0.
            pButton->SetEquipment(static_cast<uint32_t>(EquipID), 0, 0);
            pButton->SetViewMode(0, false);
        }
    }
    // Nothing is focused yet, so both texts start hidden until a focus event arrives.
    ShowDescription(nullptr);
}

void ScreenHTPWeaponPanelHandler::ShowDescription(const Gui::BaseItemImpl* pFocus)
{
    const int32_t EquipID = EquipOfButton(pFocus);
    // The comparison comes first, so kEquip_Max from a missing or foreign item never reaches the
    // name lookup.
    const bool bShown = EquipID < kEquip_Max && EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(EquipID));
    const Gui::BaseItem name = m_Screen.FindItem("TextWeaponName");
    const Gui::BaseItem description = m_Screen.FindItem("TextItemDescription");
    // The texts are changed just for enabled equipment; otherwise the old ones stay in place and
    // are hidden below.
    if (bShown)
    {
        const std::string strName = std::string("Gui.WeaponPanel.") + EquipEnum::GetEquipName(EquipID) + ".Prompt";
        Gui::TextItem(name).SetTextId(Gui::Hash::Of(strName.c_str()));
        Gui::FlowItem(Gui::Cast<Gui::FlowItemImpl>(description.Get()))
            .SetTextId(Gui::Hash::Of(GetDescriptionKey(EquipID).c_str()));
    }
    SetShown(name, bShown);
    SetShown(description, bShown);
}

bool ScreenHTPWeaponPanelHandler::HandlePanelEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // A focus change updates the texts and still goes on to the base handling, whereas Back is
    // consumed after popping this screen.
    if (pEvent->GetType() == Gui::kGuiEvent_FocusGained)
        ShowDescription(FeEventItem(pEvent));
    else if (pEvent->GetType() == kEvent_Back)
    {
        FePopScreen(kScreenSeconds, m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser));
        return true;
    }
    return HandleEvent(pItem, pEvent);
}
