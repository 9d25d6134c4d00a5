/*
 * Turns button presses, row keys, peer messages and a replay's log into weapon picks and purchases
 * for the current team. The input side checks a press against the stock table and the filter
 * stack, then notes it or sends it; LogicalUpdate later applies picks and purchases and closes the
 * panel last. A purchase made while the session is not busy is the exception and is applied at
 * once. Drawing is separate: changes set a dirty flag or move a change counter, and Update
 * rebuilds the shown page from them. Show creates the screen that the page methods work on, and
 * Hide drops it together with the shop's state.
 */
#include "grubs/InGame/HudEquipPanel.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gadgets/EquipList.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Hud/EquipPanelNet.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Hud/HudSettings.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/InGame/EquipPanelState.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/framework/EquipFilter.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kOpenSound = "Fendle/HUD/WP_Open";
constexpr const char* kCloseSound = "Fendle/HUD/WP_Close";
constexpr const char* kPurchaseSound = "Fendle/Frontend/FE_Purchase";
// The page labels' colours, as the text item keeps them (alpha first).
constexpr Gui::Colour kActiveLabel = {0xFF, 0xFF, 0x22, 0x59};
constexpr Gui::Colour kInactiveLabel = {0xFF, 0x80, 0x80, 0x80};
// The channels the open panel keeps from the game.
const char* const c_apszCameraChannels[] = {"CameraLeft",   "CameraRight",  "CameraUp",      "CameraDown",
                                            "CameraZoomIn", "CameraZoomOut", "CameraAxisX",  "CameraAxisY",
                                            "PointerDeltaX", "PointerDeltaY", "CameraCentre", "ToggleHealth"};

// The result of the check is the test itself. The valid range ends at kEquip_Max - 1, so kNoPick,
// which equals kEquip_Max, is refused like any other number outside the table.
bool IsEquip(int32_t EquipID)
{
    return QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)");
}

bool IsChannel(Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    // A name that is not a known channel gives a negative index. The test for 0 or above keeps
    // such a name from matching an event whose own channel is negative.
    const int32_t nWanted = FindInputChannel(pszChannel);
    return nWanted >= 0 && static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() == nWanted;
}

bool IsInputEvent(Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The range test relies on the input events lying next to each other in the event enum, from
    // InputChange to InputClickNegative. A new input event placed outside that span would not be
    // recognised here.
    return nType >= Gui::kGuiEvent_InputChange && nType <= Gui::kGuiEvent_InputClickNegative &&
           pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId);
}

Gui::BaseItemImpl* EventItem(Gui::BaseEventImpl* pEvent)
{
    // Null for an event that carries no item. IsArrow and ButtonItem both accept null, so
    // HandlePage passes the result on unchecked.
    return pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId) ? static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem()
                                                           : nullptr;
}

// The GUI handlers are static functions and get no panel pointer, so they look the panel up
// through the HUD manager on each event. Without a manager they answer false and leave the event
// untaken.
HudEquipPanel* ThePanel()
{
    HudMan* pHud = HudMan::GetInstance();
    return pHud ? pHud->GetEquipPanel() : nullptr;
}
} // namespace

HudEquipPanel::HudEquipPanel()
{
    std::memset(&m_OwnStock, 0, sizeof(m_OwnStock));
    m_OwnStock.m_ChangeCounter = kEquip_Max;
    // All bits set reads as -1 once GetStockRecord casts it to a signed delay. A delay other than
    // 0 counts as delayed, so an entry the team logic has not filled in cannot come out as
    // selectable.
    for (EquipPanelEntry& r : m_OwnStock.m_Entries)
        r.m_Delay = 0xFFFFFFFFu;
}

HudEquipPanel::~HudEquipPanel()
{
    KillScreen();
}

void HudEquipPanel::Load()
{
    // The stack is forgotten here without telling the filters, so a filter pushed before Load has
    // to be pushed again. The panel's own stock table is left as it is; only the constructor
    // clears it.
    m_Top = -1;
    for (EquipFilter*& p : m_apStack)
        p = nullptr;
    m_CachedStock = m_CachedFilter = ~0u;
    m_CurrentEquip = 1;
    m_bInteractive = true;
    m_bShopAvailable = m_bShopActive = m_bCloseRequested = false;
    m_PendingPick = kNoPick;
    m_bDirty = true;
    m_pGrubFilter = nullptr;
    BuildToggles();
}

void HudEquipPanel::Unload()
{
    Hide(false);
    KillScreen();
}

void HudEquipPanel::BuildToggles()
{
    std::memset(m_aToggles, 0, sizeof(m_aToggles));
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        const int32_t b = HudDefs::GetEquipMapping(e).nPanelSlot;
        if (b < 0)
            continue;
        // A panel row is split over two row keys: its first 7 columns go to key row y, the
        // remaining ones to key row y + 5. With 11 columns, slot 18 is column 7 of row 1 and lands
        // at m_aToggles[6][0]; slot 54 is column 10 of row 4 and lands at m_aToggles[9][3]. Cells
        // without an item keep the 0 from the memset, which readers take as empty.
        const int32_t nColumn = b % HudDefs::kPanelColumns;
        const int32_t y = nColumn < kMaxGadgetsPerToggle ? b / HudDefs::kPanelColumns : b / HudDefs::kPanelColumns + 5;
        const int32_t x = nColumn < kMaxGadgetsPerToggle ? nColumn : nColumn - kMaxGadgetsPerToggle;
        if (QOR_CHECK(y >= 0 && y < kMaxGadgetToggles, "y >= 0 && y < kMaxGadgetToggles") &&
            QOR_CHECK(x >= 0 && x < kMaxGadgetsPerToggle, "x >= 0 && x < kMaxGadgetsPerToggle"))
            m_aToggles[y][x] = e;
    }
}

int32_t HudEquipPanel::GetToggle(int32_t nRow, int32_t nPosition) const
{
    if (nRow < 0 || nRow >= kMaxGadgetToggles || nPosition < 0 || nPosition >= kMaxGadgetsPerToggle)
        return 0;
    return m_aToggles[nRow][nPosition];
}

void HudEquipPanel::LoadSettings(const Script::Datum* pRoot)
{
    for (int32_t e = 1; e < kEquip_Max; ++e)
    {
        // The present cost goes in as the starting value and is written back only when the read
        // succeeds, so an item without this setting keeps its cost.
        int32_t nCost = HudDefs::GetEquipMapping(e).nCost;
        if (HudSettings::Read(pRoot, HudDefs::GetEquipMapping(e).pszCostKey, &nCost))
            HudDefs::SetEquipCost(e, nCost);
    }
}

// ---- the filter stack ----

void HudEquipPanel::RemoveFromList(EquipFilter* pFilter)
{
    // Closes the gap so that the order of the others is kept: removing A from A, B, C leaves B, C
    // and m_Top goes from 2 to 1. One match is enough because PushFilter never stacks a filter
    // twice. The stack holds plain pointers it does not own, so a filter has to be removed before
    // it is destroyed.
    for (int32_t i = 0; i <= m_Top; ++i)
        if (m_apStack[i] == pFilter)
        {
            for (int32_t j = i; j < m_Top; ++j)
                m_apStack[j] = m_apStack[j + 1];
            m_apStack[m_Top--] = nullptr;
            m_bDirty = true;
            return;
        }
}

void HudEquipPanel::PushFilter(EquipFilter* pFilter)
{
    if (!pFilter)
        return;
    // Taking the filter out first moves one that is already stacked to the top instead of doubling
    // it. It also frees its place, so pushing a filter again works even when the stack is full.
    RemoveFromList(pFilter);
    // A fifth filter is refused: the stack holds four.
    if (!QOR_CHECK(m_Top + 1 != kFilter_Max, "m_Stack + 1 != kFilter_Max"))
        return;
    m_apStack[++m_Top] = pFilter;
    m_bDirty = true;
}

void HudEquipPanel::SetFilter(EquipFilter* pFilter)
{
    // Replaces the whole stack, whatever others have pushed. Null leaves it empty, and the panel
    // then shows its own stock table.
    for (EquipFilter*& p : m_apStack)
        p = nullptr;
    m_Top = -1;
    if (pFilter)
        m_apStack[++m_Top] = pFilter;
    m_bDirty = true;
}

void HudEquipPanel::SetCurrentEquip(int32_t EquipID)
{
    if (IsEquip(EquipID))
        m_CurrentEquip = EquipID;
}

// ---- stock and states ----

const EquipList* HudEquipPanel::ActiveList() const
{
    // The topmost filter that has a list decides which stock is shown; filters above it without
    // one are passed over. Null means that the panel's own table applies, and both ActiveCounter
    // and GetStockRecord follow that rule.
    for (int32_t i = m_Top; i >= 0; --i)
        if (const EquipList* pList = m_apStack[i]->GetList())
            return pList;
    return nullptr;
}

uint32_t HudEquipPanel::ActiveCounter() const
{
    const EquipList* pList = ActiveList();
    return pList ? pList->m_Count : m_OwnStock.m_ChangeCounter;
}

uint32_t HudEquipPanel::TopFilterCounter() const
{
    return m_Top >= 0 ? m_apStack[m_Top]->GetChangeCount() : 0;
}

HudEquipPanel::StockRecord HudEquipPanel::GetStockRecord(int32_t EquipID) const
{
    StockRecord r;
    // Out of range gives the default record, which has no ammunition and is not allowed, so
    // callers can treat it as an item the team does not have.
    if (EquipID < 0 || EquipID >= kEquip_Max)
        return r;
    if (const EquipList* pList = ActiveList())
    {
        const EquipListEntry& e = pList->m_Entries[EquipID];
        r = {e.m_bCanChoose != 0, static_cast<int32_t>(e.m_Ammo), e.m_Value, e.m_Flag != 0};
    }
    else
    {
        const EquipPanelEntry& e = m_OwnStock.m_Entries[EquipID];
        r = {e.m_bUsable != 0, static_cast<int32_t>(e.m_Ammo), static_cast<int32_t>(e.m_Delay),
             e.m_bPoolExhausted != 0};
    }
    return r;
}

int32_t HudEquipPanel::GetButtonState(int32_t EquipID) const
{
    if (!IsEquip(EquipID))
        return kView_NotAvailable;
    const StockRecord r = GetStockRecord(EquipID);
    // The order of the tests decides which look wins: an item without ammunition is shown as not
    // available even when it is also forbidden or blocked.
    if (r.nAmmo == 0)
        return kView_NotAvailable;
    if (!r.bAllowed)
        return kView_NotAllowed;
    if (r.bBlocked)
        return kView_Blocked;
    // Asked from the top down, and the first filter with an opinion settles it. If the top filter
    // has none and the next one allows the item, a refusal further down is not looked at. A
    // refusal shows as blocked; anything else still has to pass the delay test below.
    for (int32_t i = m_Top; i >= 0; --i)
    {
        const uint32_t uState = m_apStack[i]->GetState(EquipID);
        if (uState == EquipFilter::kState_NoOpinion)
            continue;
        if (uState == EquipFilter::kState_NotAllowed)
            return kView_Blocked;
        break;
    }
    return r.nDelay != 0 ? kView_Delayed : kView_Selectable;
}

HudEquipPanel::ShopLook HudEquipPanel::GetShopLook(int32_t EquipID) const
{
    ShopLook look;
    if (EquipID < 0 || EquipID >= kEquip_Max)
        return look;
    const StockRecord r = GetStockRecord(EquipID);
    const int32_t nCost = HudDefs::GetEquipMapping(EquipID).nCost;
    // Any of these leaves the default look, which is not available with the number 0: no cost, not
    // allowed by the stock, unlimited or already at 9, or not enabled. Filters have no say in the
    // shop.
    if (nCost <= 0 || !r.bAllowed || r.nAmmo == kUnlimited || r.nAmmo == kMaxAmmo ||
        !EquipPanelState::Get().IsEquipEnabled(EquipID))
        return look;
    look.uNumber = static_cast<uint32_t>(nCost);
    look.uDelay = static_cast<uint32_t>(r.nDelay);
    // A cost equal to the coins can still be paid: with 3 coins an item at 3 is selectable and one
    // at 4 is blocked. Blocked items keep their cost as the number on the button.
    look.nMode = nCost > EquipPanelState::Get().GetCoins() ? kView_Blocked : kView_Selectable;
    return look;
}

bool HudEquipPanel::CanPurchase(int32_t EquipID) const
{
    return GetShopLook(EquipID).nMode == kView_Selectable;
}

// ---- picks, purchases and closing ----

bool HudEquipPanel::GetSelectPrompt(uint32_t uRow, XString* pText)
{
    if (!QOR_CHECK(uRow < uint32_t(kMaxGadgetToggles), "uGadgetRow >= 0 && uGadgetRow < kMaxGadgetToggles"))
        return false;
    const int32_t* pRow = m_aToggles[uRow];
    int32_t j = -1;
    // Finds the current item's place in the row, or leaves j at -1 when it is elsewhere. The test
    // against 0 keeps an empty cell from passing for the current item.
    for (int32_t p = 0; p < kMaxGadgetsPerToggle; ++p)
        if (pRow[p] != 0 && pRow[p] == m_CurrentEquip)
            j = p;
    for (int32_t i = 0; i < 8; ++i)
    {
        // Starts one place after the current item and wraps round. With the current item at place
        // 2 the order is 3, 4, 5, 6, 0, 1, 2, so the item itself is reached again after all the
        // others and is picked if nothing else can be; the eighth round repeats the first. From
        // outside the row the search starts at place 0.
        const int32_t p = j >= 0 ? (i + j + 1) % kMaxGadgetsPerToggle : i % kMaxGadgetsPerToggle;
        const int32_t e = pRow[p];
        if (e == 0 || GetButtonState(e) != kView_Selectable)
            continue;
        // One pick at a time: until LogicalUpdate has cleared the pending one, a further key press
        // counts as handled, but it sends nothing and leaves the text untouched.
        if (m_PendingPick != kNoPick)
            return true;
        m_PendingPick = e;
        EquipPanelNet::Get().SendSelect(e);
        // An item taken by its row key with the panel open closes it, as a
        // pick made on the panel does: the panel otherwise stood over the
        // turn with the item already in the grub's hands.
        if (m_bShown && m_Screen.Get())
            RequestClose();
        if (pText)
        {
            std::string strId = std::string("Gui.WeaponPanel.") + EquipEnum::GetEquipName(e) + ".Prompt";
            *pText = EquipPanelState::Get().Translate(strId.c_str());
        }
        return true;
    }
    return false;
}

namespace
{
// Whether the panel's choices go into the match log (and, in a view, come
// from it) now: not in a simulated shot or an instant replay's playback,
// which repeat steps the log has counted already.
bool IsLoggedStep()
{
    return !HudIsSimulating() && !EquipPanelState::Get().IsReplayPlayingBack();
}

// While a replay is viewed its log decides the panel's choices.
bool ChoicesComeFromLog()
{
    return IsLoggedStep() && EquipPanelState::Get().IsViewingReplay();
}
} // namespace

void HudEquipPanel::ApplySelection(int32_t EquipID)
{
    if (!IsEquip(EquipID))
        return;
    if (IsLoggedStep())
        EquipPanelState::Get().LogChoice(EquipPanelState::kChoice_Pick, EquipID);
    // The filters are handed over bottom first, with m_Top + 1 as their number, which is 0 for an
    // empty stack.
    EquipFilter::RouteSelection(m_apStack, static_cast<uint32_t>(m_Top + 1), EquipID);
    if (!HudIsSimulating())
        EquipPanelState::Get().NoteWeaponPicked();
}

void HudEquipPanel::Purchase(int32_t EquipID)
{
    // Checked where it is applied, on every peer alike: a page that asks for
    // what the team cannot buy changes nothing.
    if (!IsEquip(EquipID) || !CanPurchase(EquipID))
        return;
    EquipPanelState& rState = EquipPanelState::Get();
    if (IsLoggedStep())
        rState.LogChoice(EquipPanelState::kChoice_Purchase, EquipID);
    // The check above has just compared this cost with the coins, so the balance cannot fall below
    // 0. Of two purchases at 3 waiting in the same step with 5 coins, the first leaves 2 and the
    // second is refused.
    const int32_t nCost = HudDefs::GetEquipMapping(EquipID).nCost;
    rState.AddAmmo(EquipID);
    rState.SetCoins(rState.GetCoins() - nCost);
    rState.PlaySound(kPurchaseSound);
    if (rState.HasCurrentGamer())
        rState.ReportShop(EquipEnum::GetEquipName(EquipID));
    // The ammunition, the coins and what is still affordable have changed, so the next Update
    // redraws the page.
    m_bDirty = true;
}

void HudEquipPanel::RequestClose()
{
    // A panel that only mirrors a remote player's turn cannot be closed from here, nor can one
    // whose top filter insists on staying open.
    if (!m_bInteractive)
        return;
    if (m_Top >= 0 && !m_apStack[m_Top]->IsClosable())
        return;
    // The flag lets the close message go out once however often closing is asked for before the
    // next logical step. The panel itself stays up until LogicalUpdate acts on the flag.
    if (!m_bCloseRequested)
        EquipPanelNet::Get().SendSelect(kNoPick);
    m_bCloseRequested = true;
    EquipPanelState::Get().PlaySound(kCloseSound);
}

void HudEquipPanel::LogicalUpdate(uint32_t)
{
    // A new turn's grub: picks go to its filter from now on.
    if (EquipFilter* pGrub = EquipPanelState::Get().GetCurrentGrubFilter(); pGrub != m_pGrubFilter)
    {
        // Null is remembered but leaves the stack as it stands. When a filter follows, even the
        // same one as before, it counts as new and becomes the only one on the stack.
        m_pGrubFilter = pGrub;
        if (pGrub)
            SetFilter(pGrub);
    }
    const bool bFromLog = ChoicesComeFromLog();
    // A local pick is dropped while the shop page is active or when a replay's log decides. It is
    // cleared in every case, since a pick left pending would block all later ones.
    if (m_PendingPick != kNoPick)
    {
        if (!m_bShopActive && !bFromLog)
            ApplySelection(m_PendingPick);
        m_PendingPick = kNoPick;
    }
    if (bFromLog)
    {
        EquipPanelState& rState = EquipPanelState::Get();
        // A close asked for by the viewer's own input is discarded first, so that the log's
        // entries decide. Each loop empties its kind of entry before the next kind is read.
        m_bCloseRequested = false;
        int32_t nLogged = kNoPick;
        while (rState.ReadLoggedChoice(EquipPanelState::kChoice_Pick, &nLogged))
            ApplySelection(nLogged);
        while (rState.ReadLoggedChoice(EquipPanelState::kChoice_Purchase, &nLogged))
            Purchase(nLogged);
        while (rState.ReadLoggedChoice(EquipPanelState::kChoice_Close, &nLogged))
            m_bCloseRequested = true;
    }
    EquipPanelNet& rNet = EquipPanelNet::Get();
    int32_t nPick = kNoPick;
    while (rNet.ReceiveSelect(&nPick))
    {
        // The pick message has two meanings: kNoPick stands for a close, any other number for an
        // item.
        if (nPick == kNoPick)
            m_bCloseRequested = true;
        else
            ApplySelection(nPick);
    }
    int32_t nBought = kNoPick;
    while (rNet.ReceivePurchase(&nBought))
        Purchase(nBought);
    // Closing comes last, so that a pick which also asked for the close is applied first in the
    // same step.
    if (m_bCloseRequested)
    {
        m_bCloseRequested = false;
        if (!HudIsSimulating())
        {
            if (!bFromLog && IsLoggedStep())
                EquipPanelState::Get().LogChoice(EquipPanelState::kChoice_Close, 0);
            if (HudMan* pHud = HudMan::GetInstance())
                pHud->SetComponentShown(kHudComponent_EquipPanel, false, false);
            // Also covers the case without a HUD manager. A second Hide does no harm: it finds no
            // screen and only resets flags.
            Hide(false);
        }
    }
}

// ---- the screen ----

bool HudEquipPanel::IsRemote() const
{
    return EquipPanelState::Get().IsCurrentPlayerRemote();
}

namespace
{
// The panel's screen hangs under the grub manager's input node, so that
// what the panel does not take climbs on to the turn's links, never to the
// grub's or the gadget's; without the chain (outside a round) under the
// main item.
Gui::ListItemImpl* ScreenParent()
{
    Gui::BaseItemImpl* pNode = LogicalGuiInput::GetChannelItem(LogicalGuiInput::kChannel_GameControls);
    if (pNode && pNode->IsKindOf(Gui::ListItemImpl::g_TypeId))
        return static_cast<Gui::ListItemImpl*>(pNode);
    Gui::BaseItemImpl* pMain = Gui::GetMainItem().Get();
    return pMain && pMain->IsKindOf(Gui::ListItemImpl::g_TypeId) ? static_cast<Gui::ListItemImpl*>(pMain) : nullptr;
}

Gui::GridItem CreatePanelScreen(const char* pszScreen, Gui::HookFunction pfnHandler)
{
    // Without a parent the result is an empty handle, so whoever creates a screen has to test it
    // before use.
    Gui::ListItemImpl* pParent = ScreenParent();
    if (!pParent)
        return Gui::GridItem();
    return Gui::GridItem(Gui::ListItem(pParent).CreateChild(Gui::Hash(pszScreen), pfnHandler, 0));
}
} // namespace

void HudEquipPanel::CreateScreen()
{
    const char* pszScreen = m_bInteractive ? "ScreenWeaponPanel" : "BlankScreen";
    m_bBlankScreen = !m_bInteractive;
    m_Screen = CreatePanelScreen(pszScreen, &InventoryHandler);
}

void HudEquipPanel::KillScreen()
{
    if (!m_Screen.Get())
        return;
    // The member is emptied before the kill, so that anything which looks at the panel while the
    // item goes down finds no screen. The local handle keeps the item reachable until then.
    Gui::BaseItem item(m_Screen.Get());
    m_Screen = Gui::GridItem();
    item.Kill();
    m_bBlankScreen = false;
}

void HudEquipPanel::SetArrowHighlight(const char* pszArrow, bool bHighlight)
{
    if (!m_Screen.Get())
        return;
    if (auto* pArrow = Gui::Cast<FeButtonItemImpl>(m_Screen.FindItem(pszArrow).Get()))
    {
        pArrow->SetLookEnabled(bHighlight);
        pArrow->SetVisualState(pArrow->GetVisualState());
    }
}

void HudEquipPanel::Show(bool)
{
    m_bShown = true;
    // Showing twice keeps the existing screen. If creation fails below, the panel counts as shown
    // without a screen, and a later Show tries again.
    if (m_Screen.Get())
        return;
    EquipPanelState& rState = EquipPanelState::Get();
    m_bInteractive = !IsRemote();
    CreateScreen();
    if (!m_Screen.Get())
        return;
    const int32_t nUser = rState.GetCurrentGuiUser();
    if (m_bInteractive)
    {
        // One bit for each user, so only the player whose turn it is drives the panel: user 2
        // gives the mask 4. The mirrored panel below takes 255, the bits of all eight users.
        if (nUser >= 0 && nUser < 8)
            m_Screen->SetUserMask(1u << nUser);
        // The current item's cell takes the focus, then the cells get their
        // items and looks.
        const int32_t b = HudDefs::GetEquipMapping(m_CurrentEquip).nPanelSlot;
        if (b >= 0 && nUser >= 0 && uint32_t(nUser) < Gui::kMaxUsers)
            if (Gui::BaseItemImpl* pButton = m_Screen.FindItemF("WeaponButton%02d", b).Get())
                Gui::SetUserFocus(uint32_t(nUser), pButton);
        // Rebuild fills the cells only when the screen already has its visible flag. SwitchPage
        // does not ask for it, and so fills them in either case.
        Rebuild();
        SwitchPage(false);
        RefreshCoins();
        Gui::InvalidateLayout();
    }
    else
        m_Screen->SetUserMask(255);
    // SwitchPage has just lit the right arrow whatever the shop's state; this puts it out again
    // when there is no shop to go to.
    SetArrowHighlight("ArrowRight", m_bShopAvailable);
    SetArrowHighlight("ArrowLeft", false);
    for (const char* pszShoulder : {"LB", "RB"})
        if (Gui::BaseItemImpl* p = m_Screen.FindItem(pszShoulder).Get())
            p->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
    {
        // Links the arrows below the grid to its bottom corners by hand: 44 is the first button of
        // the last row and 54 the last one, with 11 to a row. Left and right lead from one arrow
        // to the other.
        pForm->SetNavDown(Gui::Hash("WeaponButton54"), Gui::Hash("ArrowRight"));
        pForm->SetNavUp(Gui::Hash("ArrowRight"), Gui::Hash("WeaponButton54"));
        pForm->SetNavDown(Gui::Hash("WeaponButton44"), Gui::Hash("ArrowLeft"));
        pForm->SetNavUp(Gui::Hash("ArrowLeft"), Gui::Hash("WeaponButton44"));
        pForm->SetNavRight(Gui::Hash("ArrowLeft"), Gui::Hash("ArrowRight"));
        pForm->SetNavLeft(Gui::Hash("ArrowRight"), Gui::Hash("ArrowLeft"));
    }
    m_Screen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
}

void HudEquipPanel::Hide(bool)
{
    m_bShown = false;
    KillScreen();
    m_bInteractive = true;
    // The shop is offered for one showing only: EnableShop has to be called again after each Hide.
    m_bShopAvailable = false;
    m_bShopActive = false;
}

void HudEquipPanel::Update(float)
{
    // The counters are compared for inequality, so a counter that jumps or starts again is noticed
    // too. With an empty stack they are not compared, and only the dirty flag brings a rebuild.
    if (m_Top >= 0 && (ActiveCounter() != m_CachedStock || TopFilterCounter() != m_CachedFilter))
        m_bDirty = true;
    if (m_bDirty && m_Screen.Get())
        Rebuild();
}

void HudEquipPanel::Rebuild()
{
    // Cleared before the early returns, so a mirrored or blank panel does not ask for a rebuild
    // again on each Update.
    m_bDirty = false;
    if (!m_bInteractive)
        return;
    if (EquipPanelState::Get().IsReplayPlayingBack())
    {
        // An instant replay gets an empty screen in the panel's place. KillScreen resets the blank
        // flag, so it has to be set after the swap; with it set, the refresh methods do not search
        // for buttons the blank screen lacks.
        if (!m_bBlankScreen)
        {
            KillScreen();
            m_Screen = CreatePanelScreen("BlankScreen", &InventoryHandler);
            m_bBlankScreen = true;
        }
        return;
    }
    if (m_Top >= 0)
    {
        m_CachedStock = ActiveCounter();
        m_CachedFilter = TopFilterCounter();
    }
    if (m_Screen.Get() && m_Screen->AreAnyFlags(Gui::kBaseFlag_Visible) && !m_bBlankScreen)
    {
        if (m_bShopActive)
            RefreshShop();
        else
            RefreshInventory();
        RefreshCoins();
    }
}

namespace
{
GadgetButton* FindButton(const Gui::GridItem& screen, int32_t b)
{
    // Button names carry two digits, so index 3 looks for WeaponButton03. A missing button is
    // reported here and skipped by the callers, which go on with the rest.
    GadgetButton* p = Gui::Cast<GadgetButton>(screen.FindItemF("WeaponButton%02d", b).Get());
    QOR_CHECK(p != nullptr, "false && \"couldn't find desired panel button - mismatch between code and gui data\"");
    return p;
}
} // namespace

void HudEquipPanel::RefreshInventory()
{
    if (!m_Screen.Get() || m_bBlankScreen)
        return;
    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
    {
        const int32_t e = HudDefs::GetEquipOnButton(b);
        GadgetButton* pButton = FindButton(m_Screen, b);
        if (!pButton)
            continue;
        const StockRecord r = GetStockRecord(e);
        // The button gets its item and numbers for every cell, also for those the team cannot use;
        // the view mode then tells them apart.
        pButton->SetEquipment(uint32_t(e), uint32_t(r.nAmmo), uint32_t(r.nDelay));
        pButton->SetViewMode(GetButtonState(e), false);
    }
}

void HudEquipPanel::RefreshShop()
{
    if (!m_Screen.Get() || m_bBlankScreen)
        return;
    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
    {
        const int32_t e = HudDefs::GetEquipOnButton(b);
        GadgetButton* pButton = FindButton(m_Screen, b);
        if (!pButton)
            continue;
        const ShopLook look = GetShopLook(e);
        pButton->SetEquipment(uint32_t(e), look.uNumber, look.uDelay);
        if (look.nMode == kView_Selectable)
        {
            pButton->SetIconState(GadgetButton::kIcon_Available);
            pButton->UpdateLabel(true);
        }
        pButton->SetViewMode(look.nMode, false);
    }
}

void HudEquipPanel::RefreshCoins()
{
    if (!m_Screen.Get() || m_bBlankScreen)
        return;
    auto* pCoins = Gui::Cast<Gui::TextItemImpl>(m_Screen.FindItem("TextCoins").Get());
    if (!pCoins)
        return;
    // Room for any 32-bit number: the longest, with its sign, takes 11 characters and the
    // terminator.
    char szCoins[16];
    std::snprintf(szCoins, sizeof(szCoins), "%d", EquipPanelState::Get().GetCoins());
    Gui::Text Text;
    Text.SetFromTextId(Gui::Hash("Gui.WeaponPanel.Coins"));
    Text.ReplaceTag("coins", szCoins);
    pCoins->SetText(Text);
}

void HudEquipPanel::SwitchPage(bool bShop)
{
    EquipPanelState::Get().PlaySound(kOpenSound);
    if (m_Screen.Get() && !m_bBlankScreen)
    {
        // A label is active when being the shop's label agrees with bShop. For the inventory page
        // bShop is false, TextInventory compares as false too, and so it gets the active colour.
        for (const char* pszLabel : {"TextShop", "TextInventory"})
            if (auto* pText = Gui::Cast<Gui::TextItemImpl>(m_Screen.FindItem(pszLabel).Get()))
                pText->SetColour((std::strcmp(pszLabel, "TextShop") == 0) == bShop ? kActiveLabel : kInactiveLabel);
        SetArrowHighlight("ArrowLeft", bShop);
        SetArrowHighlight("ArrowRight", !bShop);
        // The handler decides what a button press means, a pick or a purchase. It must change
        // together with m_bShopActive, which Rebuild and LogicalUpdate go by.
        m_Screen->SetHandler(bShop ? &ShopHandler : &InventoryHandler);
    }
    m_bShopActive = bShop;
    if (bShop)
        RefreshShop();
    else
        RefreshInventory();
}

void HudEquipPanel::SwitchToShop()
{
    QOR_CHECK(!m_bShopActive, "!m_bShopActive");
    SwitchPage(true);
}

void HudEquipPanel::SwitchToInventory()
{
    QOR_CHECK(m_bShopActive, "m_bShopActive");
    SwitchPage(false);
}

// ---- the handlers ----

int32_t HudEquipPanel::ButtonItem(Gui::BaseItemImpl* pItem)
{
    auto* pButton = pItem ? Gui::Cast<GadgetButton>(pItem) : nullptr;
    if (!pButton)
        return kEquip_Max;
    // The button's index from its name: the item on it.
    for (int32_t b = 0; b < HudDefs::kPanelButtons; ++b)
        if (pButton->GetName() == Gui::Hash::Format("WeaponButton%02d", b))
            return HudDefs::GetEquipOnButton(b);
    return kEquip_Max;
}

bool HudEquipPanel::IsArrow(Gui::BaseItemImpl* pItem)
{
    return pItem && (pItem->GetName() == Gui::Hash("ArrowLeft") || pItem->GetName() == Gui::Hash("ArrowRight"));
}

bool HudEquipPanel::InventoryHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    HudEquipPanel* pPanel = ThePanel();
    return pPanel &&
           pPanel->HandlePage(pItem, pEvent, "EquipToShop", &HudEquipPanel::SwitchToShop, &HudEquipPanel::PressToPick);
}

bool HudEquipPanel::ShopHandler(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    HudEquipPanel* pPanel = ThePanel();
    return pPanel && pPanel->HandlePage(pItem, pEvent, "ShopToEquip", &HudEquipPanel::SwitchToInventory,
                                        &HudEquipPanel::PressToBuy);
}

bool HudEquipPanel::HandlePage(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent, const char* pszSwitchChannel,
                               void (HudEquipPanel::*pfnSwitch)(), void (HudEquipPanel::*pfnPress)(int32_t))
{
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_InputClick && IsChannel(pEvent, pszSwitchChannel) && m_bShopAvailable)
    {
        (this->*pfnSwitch)();
        return true;
    }
    if (nType == Gui::kGuiEvent_ButtonActivated)
    {
        Gui::BaseItemImpl* pSource = EventItem(pEvent);
        // Which of the two arrows was pressed makes no difference: either one leads to the other
        // page. Without a shop the press is still taken, so it goes no further.
        if (IsArrow(pSource))
        {
            if (m_bShopAvailable)
                (this->*pfnSwitch)();
            return true;
        }
        const int32_t e = ButtonItem(pSource);
        if (e != kEquip_Max)
        {
            (this->*pfnPress)(e);
            return true;
        }
    }
    return HandleCommon(pItem, pEvent);
}

void HudEquipPanel::PressToPick(int32_t EquipID)
{
    // Sends the pick before RequestClose sends its own message, so that the item goes ahead of the
    // close. Further presses are ignored until LogicalUpdate has dealt with the pending pick.
    if (GetButtonState(EquipID) == kView_Selectable && m_PendingPick == kNoPick)
    {
        m_PendingPick = EquipID;
        EquipPanelNet::Get().SendSelect(EquipID);
        // A pick made on the panel closes it, as far as the filter that
        // takes it allows.
        RequestClose();
    }
}

void HudEquipPanel::PressToBuy(int32_t EquipID)
{
    // Only what the page offers for sale is asked for.
    if (!CanPurchase(EquipID))
        return;
    // In a busy session the purchase is only sent, and takes effect when LogicalUpdate receives
    // it. Otherwise it is applied at once, unless a viewed replay's log makes the choices.
    if (EquipPanelState::Get().IsSessionBusy())
        EquipPanelNet::Get().SendPurchase(EquipID);
    else if (!ChoicesComeFromLog())
        Purchase(EquipID);
}

bool HudEquipPanel::HandleCommon(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    // True means the panel has taken the event; false lets it go on to the parent node.
    const int32_t nType = pEvent->GetType();
    if (nType == kFeEvent_Back || (nType == Gui::kGuiEvent_InputClick && IsChannel(pEvent, "EquipPanel")))
    {
        RequestClose();
        return true;
    }
    if (nType == Gui::kGuiEvent_FocusGained)
        return !m_bBlankScreen;
    if (nType == Gui::kGuiEvent_InputPress)
    {
        // A row key takes its row's next item with the panel open as it
        // does with the panel closed (and the pick closes the panel); every
        // other press stays with the panel.
        if (m_bInteractive && !m_bShopActive)
            for (uint32_t uRow = 0; uRow < uint32_t(kMaxGadgetToggles); ++uRow)
            {
                char szChannel[24];
                // The channels count from 1 and the rows from 0: row 0 listens to ToggleGadget1
                // and row 9 to ToggleGadget10.
                std::snprintf(szChannel, sizeof(szChannel), "ToggleGadget%u", uRow + 1);
                if (IsChannel(pEvent, szChannel))
                {
                    if (HudMan* pHud = HudMan::GetInstance())
                        pHud->SelectEquipRow(uRow);
                    break;
                }
            }
        return true;
    }
    // Presses have been dealt with above, so this catches the other input events, such as changes
    // and clicks, of the camera channels. A mirrored panel takes none of them, and the camera
    // stays free while a remote player chooses.
    if (m_bInteractive && IsInputEvent(pEvent))
        for (const char* pszChannel : c_apszCameraChannels)
            if (IsChannel(pEvent, pszChannel))
                return true;
    return false;
}
