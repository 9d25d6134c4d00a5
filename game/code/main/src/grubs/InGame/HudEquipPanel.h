// The weapon panel: the screen of 55 weapon buttons in a 5 by 11 grid
// through which the current team's player picks a weapon or utility, by
// pointer or pad, by a row key that steps through a row, or buys one on the
// shop page with the team's coins. Gadgets and turn logic restrict the
// picks by pushing equipment filters on the panel's stack (at most 4); a
// pick goes to the lowest filter that routes the item to itself, else to
// the top one, and its owner takes it up from there. Picks and purchases
// travel through the panel's network seam, so every peer applies them at
// the same step; each is checked again when it is applied.
//
// The panel's own stock table is the list the team logic keeps up to date
// for the current team; a filter with a list of its own shows that one
// instead. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Hud/HudBase.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/framework/EquipEnum.h"
#include "xbase/XString.h"

class EquipFilter;

namespace Gui
{
class BaseEventImpl;
class BaseItemImpl;
} // namespace Gui

class HudEquipPanel : public HudBase
{
public:
    static constexpr int32_t kFilter_Max = 4;
    static constexpr int32_t kMaxGadgetToggles = 10;
    static constexpr int32_t kMaxGadgetsPerToggle = 7;
    // No pick pending; as a "Select" message: a close.
    static constexpr int32_t kNoPick = kEquip_Max;
    static constexpr uint8_t kMaxAmmo = 9;
    static constexpr uint8_t kUnlimited = 255;

    enum eViewMode : int32_t
    {
        kView_NotAvailable = 0,
        kView_Delayed = 1,
        kView_Blocked = 2,
        kView_NotAllowed = 3,
        kView_Selectable = 4,
    };

    // One item of the active stock table.
    struct StockRecord
    {
        bool bAllowed = false;
        int32_t nAmmo = 0;
        int32_t nDelay = 0;
        bool bBlocked = false;
    };

    // How the shop page shows a button: its view mode and the number in the
    // ammunition's place (the cost, or 0).
    struct ShopLook
    {
        int32_t nMode = kView_NotAvailable;
        uint32_t uNumber = 0;
        uint32_t uDelay = 0;
    };

    HudEquipPanel();
    ~HudEquipPanel() override;

    void Load() override;
    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void LogicalUpdate(uint32_t uClock) override;
    void Update(float fSeconds) override;
    void LoadSettings(const Script::Datum* pRoot) override;

    // The filter stack (ppStack[0] the bottom).
    void PushFilter(EquipFilter* pFilter);
    void RemoveFromList(EquipFilter* pFilter);
    void SetFilter(EquipFilter* pFilter);
    int32_t GetFilterCount() const { return m_Top + 1; }
    EquipFilter* GetFilter(int32_t i) const { return i >= 0 && i <= m_Top ? m_apStack[i] : nullptr; }

    void EnableShop() { m_bShopAvailable = true; }
    void SetCurrentEquip(int32_t EquipID);
    int32_t GetCurrentEquip() const { return m_CurrentEquip; }
    EquipPanelList* GetStock() { return &m_OwnStock; }

    // The row key: the row's next selectable item after the current one
    // (its first from outside the row) becomes the pending pick and is sent;
    // the out text gets its prompt. True when a pick was made or one is
    // pending, false when the row has nothing to pick.
    bool GetSelectPrompt(uint32_t uRow, XString* pText);
    int32_t GetButtonState(int32_t EquipID) const;
    ShopLook GetShopLook(int32_t EquipID) const;
    StockRecord GetStockRecord(int32_t EquipID) const;
    // Whether the item may be bought now: a cost above 0 within the coins,
    // allowed, enabled, and neither at 9 nor unlimited.
    bool CanPurchase(int32_t EquipID) const;
    void ApplySelection(int32_t EquipID);
    void Purchase(int32_t EquipID);
    void RequestClose();

    // Pages of the shown screen.
    void SwitchToShop();
    void SwitchToInventory();

    bool IsInteractive() const { return m_bInteractive; }
    bool IsShopAvailable() const { return m_bShopAvailable; }
    bool IsShopActive() const { return m_bShopActive; }
    int32_t GetPendingPick() const { return m_PendingPick; }
    bool IsCloseRequested() const { return m_bCloseRequested; }
    bool IsDirty() const { return m_bDirty; }
    // The toggle grid's item at a row key's position (0: empty).
    int32_t GetToggle(int32_t nRow, int32_t nPosition) const;
    bool HasScreen() const { return m_Screen.Get() != nullptr; }
    const Gui::GridItem& GetScreen() const { return m_Screen; }
    bool IsBlankScreen() const { return m_bBlankScreen; }

    // The GUI handlers of the two pages and what both share.
    static bool InventoryHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool ShopHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

private:
    // A page's events: its input channel and the arrows switch to the
    // other page (pfnSwitch) while the shop is available, a weapon button
    // goes to pfnPress, the rest to HandleCommon.
    bool HandlePage(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent, const char* pszSwitchChannel,
                    void (HudEquipPanel::*pfnSwitch)(), void (HudEquipPanel::*pfnPress)(int32_t));
    // A weapon button pressed on the inventory page: a pick.
    void PressToPick(int32_t EquipID);
    // A weapon button pressed on the shop page: a purchase.
    void PressToBuy(int32_t EquipID);
    bool HandleCommon(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // The item of a weapon button the event came from; kEquip_Max when it
    // came from none.
    static int32_t ButtonItem(Gui::BaseItemImpl* pItem);
    static bool IsArrow(Gui::BaseItemImpl* pItem);

    const EquipPanelList* OwnList() const { return &m_OwnStock; }
    const struct EquipList* ActiveList() const;
    uint32_t ActiveCounter() const;
    uint32_t TopFilterCounter() const;
    bool IsRemote() const;
    void BuildToggles();
    void CreateScreen();
    void KillScreen();
    void Rebuild();
    void RefreshInventory();
    void RefreshShop();
    void RefreshCoins();
    void SwitchPage(bool bShop);
    void SetArrowHighlight(const char* pszArrow, bool bHighlight);

    Gui::GridItem m_Screen;
    bool m_bBlankScreen = false;
    bool m_bInteractive = true;
    int32_t m_CurrentEquip = 1;
    EquipPanelList m_OwnStock;
    int32_t m_Top = -1;
    EquipFilter* m_apStack[kFilter_Max] = {};
    // The current grub's filter as last seen (not owned).
    EquipFilter* m_pGrubFilter = nullptr;
    uint32_t m_CachedStock = ~0u;
    uint32_t m_CachedFilter = ~0u;
    bool m_bDirty = true;
    bool m_bShopAvailable = false;
    bool m_bShopActive = false;
    int32_t m_PendingPick = kNoPick;
    bool m_bCloseRequested = false;
    int32_t m_aToggles[kMaxGadgetToggles][kMaxGadgetsPerToggle] = {};
};
