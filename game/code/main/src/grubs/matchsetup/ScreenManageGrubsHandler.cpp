/*
 * Drives a front-end screen that lists the grubs of one stable through a class filter and lets the
 * player rename, buy or pick one. Setup or SetupForGamer fixes the stable and what is permitted,
 * then RefreshScreen rebuilds the list and Refresh paints the visible buttons. Anything that must
 * wait (keyboard, dialogs, another screen, a save) is a step held in m_pfnSub: HandleManageEvent
 * runs it on a pump event, and the step asks for the next pump itself. While a step is set, the
 * list and the filter arrows take no input.
 */
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"

#include <cstdio>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/GrubPurchasedDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"
#include "grubs/matchsetup/ScreenPurchaseClassHandler.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_NoLongerCurrent = 32;
constexpr float kScreenSeconds = 1.5f;

// Outlives the handler, so the filter is still there on the next visit. Its writers store in-range
// modes only, which is why FillGrubList and Refresh use RowOf(s_ClassMode) without a null test.
eClassMode s_ClassMode = kClassMode_All;

struct ModeRow
{
    const char* pszClass;
    const char* pszFilterText;
    const char* pszPurchaseText;
};
// Indexed directly by eClassMode, so the rows must stay in the enum's order. A null class in the
// first row means that no class is filtered out.
const ModeRow c_Modes[kNumClassModes] = {
    {nullptr, "Gui.Customisation.MyGrubs.ViewAll", "Gui.MyGrubs.PurchaseGrub"},
    {"Soldier", "Gui.Customisation.MyGrubs.ViewSol", "Gui.MyGrubs.Buy.Soldier"},
    {"Heavy", "Gui.Customisation.MyGrubs.ViewHev", "Gui.MyGrubs.Buy.Heavy"},
    {"Scout", "Gui.Customisation.MyGrubs.ViewSco", "Gui.MyGrubs.Buy.Scout"},
    {"Scientist", "Gui.Customisation.MyGrubs.ViewSci", "Gui.MyGrubs.Buy.Scientist"},
};

// Null marks a mode outside 0 to kNumClassModes - 1; callers use that to reject it.
const ModeRow* RowOf(eClassMode mode)
{
    return mode >= 0 && mode < kNumClassModes ? &c_Modes[mode] : nullptr;
}

Gui::Text TextOf(const char* pszKey)
{
    Gui::Text text;
    // A key with no text, or with an empty one, is shown as the key itself, so the list entry
    // doesn't come out blank.
    if (!text.SetFromTextId(Gui::Hash::Of(pszKey)) || text.IsEmpty())
        text = pszKey;
    return text;
}

bool SaveManIdle()
{
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    // Without a save manager this reports idle; otherwise the steps that wait for a save would
    // never end.
    return !pSaves || pSaves->IsIdle();
}

void RequestSave()
{
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
}
} // namespace

ScreenManageGrubsHandler::ScreenManageGrubsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId),
      FeListControl(Gui::ListItem(m_Screen.Get()), static_cast<int32_t>(kNumButtons), Gui::Hash("ArrowUp"),
                    Gui::Hash("ArrowDown"), Gui::Hash("Back")),
      m_Peep(kInvalidPeep)
{
    // The handler function is static; it finds its way back to this object through the item's user
    // data.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenManageGrubsHandler::OnManageEvent);
    // Binds the list to MyGrubsSlot0 to MyGrubsSlot4. The same names are built again in Refresh
    // and spelled out in BuildNavLinks, so a change to kNumButtons has to reach the links too.
    SetButtons(StableScreens::ListButtons(m_Screen, "MyGrubsSlot", kNumButtons));
    StableScreens::LogScreenOpened("MyGrubs");
}

ScreenManageGrubsHandler::~ScreenManageGrubsHandler()
{
    // The screen can go away while a step is still waiting, so the keyboard and the dialogs this
    // handler may have opened are closed here.
    ReportTimeOnScreen("MyGrubs");
    m_Keyboard.Close();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    m_UnlockedDialog.Close();
    GrubPurchasedDialog::Close(m_PurchasedDialog);
}

FeBaseScreenHandler* ScreenManageGrubsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                      const FeScreenArgument&)
{
    return new ScreenManageGrubsHandler(parent, screenId);
}

eClassMode ScreenManageGrubsHandler::GetClassMode()
{
    return s_ClassMode;
}

void ScreenManageGrubsHandler::SetClassMode(eClassMode mode)
{
    // A mode without a row becomes kClassMode_All: passing 7, for instance, stores 0.
    s_ClassMode = RowOf(mode) ? mode : kClassMode_All;
}

// Null has two meanings here: the all-classes mode, or a mode out of range. OnPurchaseGrub asks
// RowOf as well to tell them apart.
const char* ScreenManageGrubsHandler::ClassOfMode(eClassMode mode)
{
    const ModeRow* pRow = RowOf(mode);
    return pRow ? pRow->pszClass : nullptr;
}

uint32_t ScreenManageGrubsHandler::GetUser() const
{
    // A negative GUI user would turn into a huge number when cast, so it is taken as user 0.
    return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
}

// Gives an invalid gamer until a peep is known; callers that read or write save data test
// IsValid() first.
XPlatform::Gamer ScreenManageGrubsHandler::GetGamer() const
{
    if (m_Peep == kInvalidPeep)
        return XPlatform::Gamer();
    return XPlatform::Gamer(UserMan::GetGamer(m_Peep).Get());
}

uint32_t ScreenManageGrubsHandler::GetPoints() const
{
    const XPlatform::Gamer gamer = GetGamer();
    // No gamer means 0 points, so a class with a price above 0 is then drawn as too expensive.
    return gamer.IsValid() ? StableScreens::GamerPoints(gamer.GetCode()) : 0u;
}

// Asks for one more pump event. The wait steps call this before they can return early, since a
// step that didn't would not be run again. A pump left over after the last step does no harm, as
// HandleManageEvent tests m_pfnSub.
void ScreenManageGrubsHandler::Pump()
{
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenManageGrubsHandler::BuildNavLinks()
{
    using Row = GuiNavLinks::Row;
    // Each row names an item and then its neighbours by direction, listed nearest first. From
    // Back, for example, the list runs from ArrowDown through MyGrubsSlot4 down to MyGrubsSlot0
    // and ends with the arrows at the top.
    const Row rows[] = {
        {"ArrowLeft", {}, {"ArrowUp", "MyGrubsSlot0", "Back"}, {}, {"ArrowRight"}},
        {"ArrowRight", {}, {"ArrowUp", "MyGrubsSlot0", "Back"}, {}, {}},
        {"ArrowUp", {"ArrowLeft"}, {"MyGrubsSlot0", "ArrowDown", "Back"}, {"ArrowLeft"}, {"ArrowRight"}},
        {"MyGrubsSlot0", {"ArrowUp", "ArrowLeft"}, {"MyGrubsSlot1", "ArrowDown", "Back"}, {}, {}},
        {"MyGrubsSlot1", {"MyGrubsSlot0"}, {"MyGrubsSlot2", "ArrowDown", "Back"}, {}, {}},
        {"MyGrubsSlot2", {"MyGrubsSlot1"}, {"MyGrubsSlot3", "ArrowDown", "Back"}, {}, {}},
        {"MyGrubsSlot3", {"MyGrubsSlot2"}, {"MyGrubsSlot4", "ArrowDown", "Back"}, {}, {}},
        {"MyGrubsSlot4", {"MyGrubsSlot3"}, {"ArrowDown", "Back"}, {}, {}},
        {"ArrowDown",
         {"MyGrubsSlot4", "MyGrubsSlot3", "MyGrubsSlot2", "MyGrubsSlot1", "MyGrubsSlot0", "ArrowUp"},
         {"Back"},
         {},
         {}},
        {"Back",
         {"ArrowDown", "MyGrubsSlot4", "MyGrubsSlot3", "MyGrubsSlot2", "MyGrubsSlot1", "MyGrubsSlot0", "ArrowUp",
          "ArrowLeft"},
         {},
         {},
         {}},
    };
    m_NavLinks.Clear();
    m_NavLinks.AddRows(rows);
}

void ScreenManageGrubsHandler::OnEnter()
{
    BuildNavLinks();
    if (m_Screen.IsValid())
    {
        // The mask has one bit per user: user 3 gives 8 and user 7 gives 128. Outside 0 to 7 the
        // shift would leave the eight-bit mask or be undefined, so the mask is then left as it
        // was.
        QOR_CHECK(m_GuiUser >= 0 && m_GuiUser < 8, "UserMask < 256");
        if (m_GuiUser >= 0 && m_GuiUser < 8)
            m_Screen->SetUserMask(1u << m_GuiUser);
    }
    // Drops what an earlier visit left behind. SetupForGamer below sets several of these again,
    // but not m_SelectedLoadout or m_pPurchaseScreen.
    m_pStable = nullptr;
    m_bTeamIsAI = false;
    m_bAllowPurchase = false;
    m_SelectedLoadout = -1;
    m_pPurchaseScreen = nullptr;
    StableScreens::ShowChild(m_Screen, "MyTeams", false);
    // Entered by a layout target (no opener to set it up): browse the
    // stable of the entering player, as the customise menu would.
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    SetupForGamer(uPeep == kInvalidPeep ? XPlatform::Gamer() : XPlatform::Gamer(UserMan::GetGamer(uPeep).Get()));
}

// Finds whose stable and points apply, in order: the team's own gamer, the host of a guest team,
// then the user at this screen. An AI team without a gamer ends at the last of these.
void ScreenManageGrubsHandler::Setup(const UserTeamData& team, uint8_t uStableSlot, bool bSelectMode,
                                     bool bAllowCreate, bool bAllowPurchase)
{
    const XPlatform::Gamer gamer = team.GetGamer();
    if (gamer.IsValid())
        m_Peep = UserMan::FindPeepByGamer(XPlatform::Handle<XPlatform::GamerImpl>(gamer.Get()));
    else if (!team.IsAI() && team.GetGuestHost().IsValid())
        m_Peep = UserMan::FindPeepByGamer(XPlatform::Handle<XPlatform::GamerImpl>(team.GetGuestHost().Get()));
    else
        m_Peep = UserMan::FindPeepByGuiUser(m_GuiUser);
    m_bSelectMode = bSelectMode;
    m_bTeamIsAI = team.IsAI();
    m_bRenameMode = false;
    // An AI team can neither buy nor create, whatever the opener asked for.
    m_bAllowPurchase = bAllowPurchase && !m_bTeamIsAI;
    m_bAllowCreate = bAllowCreate && !m_bTeamIsAI;
    // When choosing, the stable comes from the team: an AI team's is looked up by its token, a
    // player's by peep. Otherwise the stable being edited is used. Either way the pointer is
    // tested for null before use.
    if (bSelectMode)
    {
        const UserDataTokenWords words = team.GetStableToken();
        m_pStable = m_bTeamIsAI ? UserDataCache::PeekByToken(UserDataToken(words.uFirst, words.uSecond))
                                : StableScreens::FindStableOfPeep(m_Peep);
    }
    else
        m_pStable = FeGetEditStable();
    for (bool& bExcluded : m_Excluded)
        bExcluded = false;
    // Marks the stable slots the team's other grubs occupy. With grubs from slots 1, 2 and 3 and
    // uStableSlot 2, slots 1 and 3 are hidden, while 2 stays so that the current grub can be
    // picked again. The range test keeps a slot number beyond the stable from writing past
    // m_Excluded.
    for (uint32_t u = 0; u < team.GetNumGrubs() && u < kMaxGrubsPerLoadout; ++u)
        if (const UserMatchGrub* pGrub = team.GetGrub(u))
            if (pGrub->GetStableSlot() != uStableSlot && pGrub->GetStableSlot() < kMaxGrubsPerStable)
                m_Excluded[pGrub->GetStableSlot()] = true;
    if (gamer.IsValid() && Achievements::IsInstalled())
        Achievements::CheckAchievement(gamer.GetCode(), kPurchaseAchievement);
    // A filter kept from an earlier visit may match nothing here, so it drops back to all classes.
    // The count reads m_pStable, m_bAllowPurchase and m_Excluded, so this has to follow their
    // setup.
    if (CountGrubsToDisplay(s_ClassMode) == 0)
        s_ClassMode = kClassMode_All;
    RefreshScreen();
}

// Browsing has no team to fill, so nothing is excluded, and buying is allowed. Rename mode makes
// ChooseGrub open the keyboard instead of handing the grub back.
void ScreenManageGrubsHandler::SetupForGamer(const XPlatform::Gamer& gamer)
{
    m_Peep = gamer.IsValid() ? UserMan::FindPeepByGamer(XPlatform::Handle<XPlatform::GamerImpl>(gamer.Get()))
                             : kInvalidPeep;
    m_bSelectMode = false;
    m_bTeamIsAI = false;
    m_bRenameMode = true;
    m_pStable = StableScreens::FindStableOfPeep(m_Peep);
    m_bAllowPurchase = true;
    m_bAllowCreate = true;
    for (bool& bExcluded : m_Excluded)
        bExcluded = false;
    StableScreens::ShowChild(m_Screen, "BoxFormationHint", false);
    StableScreens::ShowChild(m_Screen, "FormationHint3", false);
    if (gamer.IsValid() && Achievements::IsInstalled())
        Achievements::CheckAchievement(gamer.GetCode(), kPurchaseAchievement);
    RefreshScreen();
}

void ScreenManageGrubsHandler::AddObserver(Observer pfnCallback, void* pContext)
{
    m_Observers.Add(pfnCallback, pContext);
}

void ScreenManageGrubsHandler::NotifyObservers()
{
    m_Observers.Notify();
}

// Grubs still for sale don't get an entry of their own; they are represented by the single
// purchase entry.
bool ScreenManageGrubsHandler::IsGrubToBeDisplayed(const UserStableGrub& grub, eClassMode mode) const
{
    const ModeRow* pRow = RowOf(mode);
    if (!pRow)
    {
        QOR_CHECK(false, "unhandled eClassMode in ScreenManageGrubsHandler::IsGrubToBeDisplayed()");
        return false;
    }
    return grub.IsOwned() && (!pRow->pszClass || grub.GetClass() == pRow->pszClass);
}

bool ScreenManageGrubsHandler::AnyGrubsToPurchase(eClassMode mode) const
{
    const ModeRow* pRow = RowOf(mode);
    if (!pRow)
    {
        QOR_CHECK(false, "unhandled eClassMode in ScreenManageGrubsHandler::AnyGrubsToPurchase()");
        return false;
    }
    if (!m_pStable)
        return false;
    // One class looks for a grub of that class for sale; the all-classes mode is content with a
    // grub of whichever class.
    if (pRow->pszClass)
        return m_pStable->FindGrubForSale(pRow->pszClass) != nullptr;
    return m_pStable->HasGrubForSale();
}

// Must apply the same tests as FillGrubList, because StepMode uses this count to pass over filters
// with an empty list. The purchase entry counts as one: two owned Scouts and a third for sale give
// 3 with buying allowed and 2 without.
uint32_t ScreenManageGrubsHandler::CountGrubsToDisplay(eClassMode mode) const
{
    if (!m_pStable)
        return 0;
    uint32_t uCount = m_bAllowPurchase && AnyGrubsToPurchase(mode) ? 1u : 0u;
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        if (const UserStableGrub* pGrub = m_pStable->GetGrub(u); pGrub && !m_Excluded[u] && IsGrubToBeDisplayed(*pGrub, mode))
            ++uCount;
    return uCount;
}

// Also -1 when there is no stable or the class has nothing left for sale. The grub is found with
// the same call OnPurchaseGrub makes, so the price shown belongs to the grub on offer.
int32_t ScreenManageGrubsHandler::GetPurchasePrice() const
{
    const char* pszClass = ClassOfMode(s_ClassMode);
    if (!pszClass || !m_pStable)
        return -1;
    const UserStableGrub* pGrub = m_pStable->FindGrubForSale(pszClass);
    return pGrub ? static_cast<int32_t>(pGrub->GetPrice()) : -1;
}

void ScreenManageGrubsHandler::StepClassMode(int32_t nStep)
{
    // A visit without a stable must not move the mode kept for the next.
    if (!m_pStable)
        return;
    FePlaySound("Fendle/Frontend/FE_HighlightShift");
    // StepMode adds kNumClassModes before the remainder so that stepping back from 0 stays
    // positive: (0 - 1 + 5) % 5 = 4, Scientist. The starting mode is tried last, so from Heavy a
    // step of +1 tries 3, 4, 0, 1 and then 2 again.
    s_ClassMode = StepMode(s_ClassMode, nStep, [this](eClassMode mode) { return CountGrubsToDisplay(mode); });
    RefreshScreen();
}

void ScreenManageGrubsHandler::RefreshScreen()
{
    const ModeRow* pRow = RowOf(s_ClassMode);
    StableScreens::SetChildTextId(m_Screen, "GrubClass.TextValue", pRow ? pRow->pszFilterText : "");
    if (m_bAllowPurchase)
    {
        char szPoints[16];
        // Pads to six characters, so shorter numbers stay right-aligned. The largest 32-bit value
        // has ten digits and still fits the buffer.
        std::snprintf(szPoints, sizeof(szPoints), "%6u", GetPoints());
        StableScreens::SetChildText(m_Screen, "TextValueXP", szPoints);
    }
    StableScreens::ShowChild(m_Screen, "TextValueXP", m_bAllowPurchase);
    StableScreens::ShowChild(m_Screen, "TextDescriptivePoints", m_bAllowPurchase);
    // Without a stable there is nothing to filter: only Back works.
    for (const char* pszArrow : {"ArrowLeft", "ArrowRight"})
        StableScreens::SetChildActive(m_Screen, pszArrow, m_pStable != nullptr);
    FillGrubList();
    // Links are applied last, once the arrows and the list have their new state.
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

// An entry's value is its stable slot, not its place in the list: with slots 0 and 3 shown and
// buying allowed, the values are 255, 0 and 3. Stable slots must therefore stay below
// kPurchaseEntry.
void ScreenManageGrubsHandler::FillGrubList()
{
    Clear();
    if (m_pStable)
    {
        // The purchase entry goes in first, which puts it on MyGrubsSlot0 at the head of the list;
        // OnListEntry relies on that when it asks whether the entry is active.
        if (m_bAllowPurchase && AnyGrubsToPurchase(s_ClassMode))
            AddItem(TextOf(RowOf(s_ClassMode)->pszPurchaseText), &OnListEntryCallback, kPurchaseEntry, this);
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
            if (const UserStableGrub* pGrub = m_pStable->GetGrub(u);
                pGrub && !m_Excluded[u] && IsGrubToBeDisplayed(*pGrub, s_ClassMode))
                AddItem(Gui::Text(static_cast<const char*>(pGrub->GetName())), &OnListEntryCallback, u, this);
    }
    if (IsInitialised())
        Lock();
}

// Paints the visible buttons after the base class has done its own refresh. The buttons are reused
// for different entries, so each branch sets the children that the other one changes.
void ScreenManageGrubsHandler::Refresh()
{
    FeListControl::Refresh();
    if (!m_Screen.IsValid())
        return;
    const uint32_t uPoints = GetPoints();
    for (uint32_t u = 0; u < kNumButtons && static_cast<int32_t>(u) < GetVisibleCount(); ++u)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "MyGrubsSlot%u", u);
        const Gui::GridItem button(m_Screen.FindItem(szName));
        if (!button.IsValid())
            continue;
        const int32_t nValue = GetButtonValue(u);
        if (nValue == static_cast<int32_t>(kPurchaseEntry))
        {
            StableScreens::ShowChild(button, "BoxImage01", false);
            StableScreens::ShowChild(button, "TextDescriptive", false);
            StableScreens::ShowChild(button, "TextDescriptiveName", true);
            // With all classes shown there is no single price yet, so the entry stays active and
            // leads to the class screen.
            bool bAffordable = true;
            if (s_ClassMode == kClassMode_All)
            {
                StableScreens::SetChildTextId(button, "TextDescriptiveName", "Gui.MyGrubs.PurchaseGrub");
                StableScreens::ShowChild(button, "TextDescriptivePoints", false);
                StableScreens::ShowChild(button, "TextDescriptivePointsValue", false);
            }
            else
            {
                StableScreens::SetChildTextId(button, "TextDescriptiveName", RowOf(s_ClassMode)->pszPurchaseText);
                const int32_t nPrice = GetPurchasePrice();
                // The sign is tested first because -1 cast to unsigned would be 4294967295. Having
                // exactly the price is enough, as in OnPurchaseGrub: 300 points buy a grub at 300,
                // 299 don't.
                bAffordable = nPrice >= 0 && uPoints >= static_cast<uint32_t>(nPrice);
                const auto look = bAffordable ? ScreenPurchaseClassHandler::kLook_Affordable
                                              : ScreenPurchaseClassHandler::kLook_TooExpensive;
                char szPrice[16];
                std::snprintf(szPrice, sizeof(szPrice), "%d", nPrice);
                StableScreens::SetChildText(button, "TextDescriptivePointsValue", szPrice);
                for (const char* pszText : {"TextDescriptivePoints", "TextDescriptivePointsValue"})
                {
                    StableScreens::ShowChild(button, pszText, true);
                    Gui::TextItem text(button.FindItem(pszText));
                    if (text.IsValid())
                    {
                        text.SetColour(ScreenPurchaseClassHandler::MainColour(look));
                        text.SetBackColour(ScreenPurchaseClassHandler::BackColour(look));
                    }
                }
            }
            // This state does more than change the look: OnListEntry reads it back to refuse a
            // purchase.
            StableScreens::SetChildActive(m_Screen, szName, bAffordable);
        }
        else
        {
            QOR_CHECK(nValue >= 0 && nValue < static_cast<int32_t>(kMaxGrubsPerStable), "Slot < kMaxGrubsPerStable");
            // A value below zero or a missing stable gives no grub; the icon then keeps the mesh
            // it had.
            const UserStableGrub* pGrub =
                m_pStable && nValue >= 0 ? m_pStable->GetGrub(static_cast<uint32_t>(nValue)) : nullptr;
            Gui::MeshItem icon(button.FindItem("BoxImage01"));
            if (icon.IsValid() && pGrub)
                icon.SetMeshName(UserDataCache::GetClassSlotAsset(pGrub->GetClass()));
            // Undoes the purchase look in case this button showed that entry before.
            StableScreens::ShowChild(button, "BoxImage01", true);
            StableScreens::ShowChild(button, "TextDescriptiveName", false);
            StableScreens::ShowChild(button, "TextDescriptivePoints", false);
            StableScreens::ShowChild(button, "TextDescriptivePointsValue", false);
            StableScreens::ShowChild(button, "TextDescriptive", true);
            StableScreens::SetChildActive(m_Screen, szName, true);
        }
    }
}

void ScreenManageGrubsHandler::OnListEntryCallback(uint32_t uValue, void* pContext)
{
    if (pContext)
        static_cast<ScreenManageGrubsHandler*>(pContext)->OnListEntry(uValue);
}

void ScreenManageGrubsHandler::OnListEntry(uint32_t uValue)
{
    // Has to be tested before ChooseGrub, since 255 is a marker and not a stable slot.
    if (uValue == kPurchaseEntry)
    {
        // An entry drawn too expensive does nothing.
        if (m_bAllowPurchase && StableScreens::IsChildActive(m_Screen, "MyGrubsSlot0"))
            OnPurchaseGrub(s_ClassMode);
        return;
    }
    ChooseGrub(uValue);
}

// Records the slot only, then either starts the rename or hands the grub back, depending on
// m_bRenameMode.
void ScreenManageGrubsHandler::ChooseGrub(uint32_t uSlot)
{
    const UserStableGrub* pGrub = m_pStable ? m_pStable->GetGrub(uSlot) : nullptr;
    if (!QOR_CHECK(pGrub && pGrub->IsOwned(), "pGrub->IsOwned()"))
        return;
    m_ChosenGrub = UserLoadoutGrub();
    m_ChosenGrub.SetStableSlot(static_cast<uint8_t>(uSlot));
    if (m_bRenameMode)
    {
        OpenGrubKeyboard();
        return;
    }
    // Observers are told before the screen is popped, so they can still read GetChosenGrub() from
    // this handler.
    NotifyObservers();
    FePopScreen(kScreenSeconds, GetUser());
}

// Works from the slot in m_ChosenGrub, so it can be called again for the same grub after a name
// was refused.
void ScreenManageGrubsHandler::OpenGrubKeyboard()
{
    const UserStableGrub* pGrub = m_pStable ? m_pStable->GetGrub(m_ChosenGrub.GetStableSlot()) : nullptr;
    m_Keyboard.Open(GetGamer(), "Gui.MyTeams.RenameGrub", pGrub ? static_cast<const char*>(pGrub->GetName()) : "",
                    "Gui.MyTeams.NameGrubPrompt", nullptr, true);
    m_pfnSub = &ScreenManageGrubsHandler::WaitForGrubName;
    Pump();
}

// Polls until the keyboard has an answer. A refused name goes on to WaitForDialogThenRenameGrub,
// an accepted one is stored, and any other verdict ends the rename with the name unchanged.
void ScreenManageGrubsHandler::WaitForGrubName()
{
    Pump();
    XString text;
    if (!m_Keyboard.Poll(text))
        return;
    // Cleared before the checks below, so each early return leaves the screen usable again; a
    // refusal then sets the next step.
    m_pfnSub = nullptr;
    UserStableGrub* pGrub = m_pStable ? m_pStable->GetGrub(m_ChosenGrub.GetStableSlot()) : nullptr;
    if (!pGrub)
        return;
    const StableScreens::NameVerdict verdict = StableScreens::JudgeName(
        m_Dialog, StableScreens::NameKind::Grub, m_pStable, text, pGrub->GetName(), "Gui.MyTeams.RenameGrub");
    if (StableScreens::IsRefused(verdict))
        m_pfnSub = &ScreenManageGrubsHandler::WaitForDialogThenRenameGrub;
    if (verdict != StableScreens::kName_Accepted)
        return;
    // No save is requested here. The back event writes the stable to the save before leaving.
    m_pStable->RenameOwnedGrub(m_ChosenGrub.GetStableSlot(), text);
    QorPrintf("Manage grubs: grub %u named \"%s\"\n", m_ChosenGrub.GetStableSlot(), static_cast<const char*>(text));
    FillGrubList();
}

void ScreenManageGrubsHandler::WaitForDialogThenRenameGrub()
{
    Pump();
    // Once the message is gone the keyboard opens again, so the player stays in this loop until a
    // name is no longer refused or back is pressed.
    if (m_Dialog.IsActive())
        return;
    OpenGrubKeyboard();
}

// Takes one of two routes: without a class it opens the purchase screen and waits for
// OnClassChosen, with a class it asks in a dialog on this screen.
void ScreenManageGrubsHandler::OnPurchaseGrub(eClassMode mode)
{
    const char* pszClass = ClassOfMode(mode);
    if (!RowOf(mode))
    {
        QOR_CHECK(false, "unhandled eClassMode in ScreenManageGrubsHandler::OnPurchaseGrub()");
        return;
    }
    if (!pszClass)
    {
        // A target already on top gives no handler: nothing to set up.
        FeBaseScreenHandler* pScreen = FeGotoScreen(Gui::Hash("BuyGrubClass"), kScreenSeconds, GetUser());
        m_pPurchaseScreen = dynamic_cast<ScreenPurchaseClassHandler*>(pScreen);
        if (!m_pPurchaseScreen)
            return;
        m_pPurchaseScreen->SetGamer(GetGamer());
        m_pPurchaseScreen->SetCallback(this, &ScreenManageGrubsHandler::OnClassChosen);
        m_pfnSub = &ScreenManageGrubsHandler::WaitForPurchaseScreen;
        Pump();
        return;
    }
    const UserStableGrub* pGrub = m_pStable ? m_pStable->FindGrubForSale(pszClass) : nullptr;
    if (!QOR_CHECK(pGrub != nullptr, "m_pGrubToPurchase != NULL"))
        return;
    // The sale lookup gives a pointer, while the later steps keep a slot number, so the slot is
    // found by comparing pointers. CompletePurchase fetches the grub again from it.
    m_PurchaseSlot = -1;
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        if (m_pStable->GetGrub(u) == pGrub)
            m_PurchaseSlot = static_cast<int32_t>(u);
    if (GetPoints() < pGrub->GetPrice())
    {
        StableScreens::ShowMessage(m_Dialog, "Gui.MyGrubs.PurchaseGrub", "Gui.MyGrubs.PurchaseGrubNO");
        m_pfnSub = &ScreenManageGrubsHandler::WaitForDialogThenClose;
    }
    else
    {
        StableScreens::ShowQuestion(m_Dialog, "Gui.MyGrubs.PurchaseGrub", "Gui.MyGrubs.PurchaseGrubYES");
        m_pfnSub = &ScreenManageGrubsHandler::WaitForPurchaseAnswer;
    }
    Pump();
}

void ScreenManageGrubsHandler::WaitForPurchaseScreen()
{
    Pump();
    // OnClassChosen clears this pointer, which is what ends the wait. If it also completes a
    // purchase, that replaces m_pfnSub and this step doesn't run again.
    if (m_pPurchaseScreen)
        return;
    m_pfnSub = nullptr;
}

void ScreenManageGrubsHandler::OnClassChosen(void* pObject, int32_t nClass)
{
    auto* pThis = static_cast<ScreenManageGrubsHandler*>(pObject);
    if (!pThis)
        return;
    // Cleared for whichever answer came, including one that buys nothing; WaitForPurchaseScreen
    // would otherwise go on waiting.
    pThis->m_pPurchaseScreen = nullptr;
    const char* pszClass = nullptr;
    // The number follows the purchase screen's own class constants, not eClassMode, so it is
    // mapped to a name instead of being cast.
    switch (nClass)
    {
    case 1:
        pszClass = "Soldier";
        break;
    case kPurchaseClass_Scout:
        pszClass = "Scout";
        break;
    case kPurchaseClass_Scientist:
        pszClass = "Scientist";
        break;
    case kPurchaseClass_Heavy:
        pszClass = "Heavy";
        break;
    default:
        return;
    }
    const UserStableGrub* pGrub = pThis->m_pStable ? pThis->m_pStable->FindGrubForSale(pszClass) : nullptr;
    pThis->m_PurchaseSlot = -1;
    // A grub found here implies a stable, so the test on pGrub also guards m_pStable inside the
    // loop.
    for (uint32_t u = 0; pGrub && u < kMaxGrubsPerStable; ++u)
        if (pThis->m_pStable->GetGrub(u) == pGrub)
            pThis->m_PurchaseSlot = static_cast<int32_t>(u);
    if (pThis->m_PurchaseSlot >= 0)
        pThis->CompletePurchase();
}

void ScreenManageGrubsHandler::WaitForPurchaseAnswer()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    // On a yes the dialog isn't closed here; WaitForSaveThenCloseDialog does that at the end of
    // the purchase chain. Any other result closes it and ends the step.
    if (m_Dialog.GetResult() == FeStandardDialog::kResult_ButtonA)
    {
        CompletePurchase();
        return;
    }
    m_Dialog.Close();
    m_pfnSub = nullptr;
}

void ScreenManageGrubsHandler::WaitForDialogThenClose()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    m_Dialog.Close();
    m_pfnSub = nullptr;
}

// Charges the gamer, marks the grub as bought, requests a save and redraws, then starts a chain of
// steps: WaitForPurchasedDialog, ShowUnlocks, WaitForSaveThenCloseDialog.
void ScreenManageGrubsHandler::CompletePurchase()
{
    UserStableGrub* pGrub =
        m_pStable && m_PurchaseSlot >= 0 ? m_pStable->GetGrub(static_cast<uint32_t>(m_PurchaseSlot)) : nullptr;
    // Cleared first so that the early return below doesn't leave the screen stuck in the step that
    // led here.
    m_pfnSub = nullptr;
    // A grub that is no longer for sale is left alone, so it can't be charged a second time.
    if (!pGrub || !pGrub->IsForSale())
        return;
    const XPlatform::Gamer gamer = GetGamer();
    if (gamer.IsValid())
    {
        const uint32_t uSpent = SaveGameHelper::GetCreditsSpent(gamer.GetCode());
        const uint32_t uPrice = pGrub->GetPrice();
        // Spending is kept as a running total that stops at the maximum instead of wrapping. With
        // 10 left below UINT32_MAX and a price of 25, the total becomes UINT32_MAX; a wrap would
        // make it 14. Comparing against UINT32_MAX - uPrice avoids overflowing in the test itself.
        SaveGameHelper::SetCreditsSpent(gamer.GetCode(), uSpent > UINT32_MAX - uPrice ? UINT32_MAX : uSpent + uPrice);
    }
    FePlaySound("Fendle/Frontend/FE_Purchase");
    pGrub->Purchase();
    // Comes after the charge and Purchase(), so both are in place when the save is triggered.
    RequestSave();
    RefreshScreen();
    TrackClassUnlockOrder(pGrub->GetClass());
    FeTeamLook look;
    FeGrubRecordView view;
    StableScreens::SetGrubFromStable(*m_pStable, static_cast<uint32_t>(m_PurchaseSlot), look, view);
    GrubPurchasedDialog::Show(m_PurchasedDialog, Gui::GetMainItem().Get(), 255, &look, &view);
    m_pfnSub = &ScreenManageGrubsHandler::WaitForPurchasedDialog;
    Pump();
}

void ScreenManageGrubsHandler::TrackClassUnlockOrder(const char* pszClass)
{
    const XPlatform::Gamer gamer = GetGamer();
    if (!gamer.IsValid())
        return;
    XString order = SaveGameHelper::GetClassUnlockOrder(gamer.GetCode());
    // An order that this class doesn't extend is neither stored again nor logged.
    if (!StableScreens::ExtendClassOrder(order, pszClass))
        return;
    SaveGameHelper::SetClassUnlockOrder(gamer.GetCode(), order);
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(order, "ClassUnlockOrder", false);
}

void ScreenManageGrubsHandler::WaitForPurchasedDialog()
{
    Pump();
    // The handle turning invalid is the sign that the dialog has gone.
    if (m_PurchasedDialog.IsValid())
        return;
    m_pfnSub = &ScreenManageGrubsHandler::ShowUnlocks;
}

// Runs once per pump and stays the current step while CheckAndShow finds something to show, so
// several unlocks appear one after another. When nothing is left it moves on to the save.
void ScreenManageGrubsHandler::ShowUnlocks()
{
    Pump();
    if (m_UnlockedDialog.IsOpen())
        return;
    if (m_UnlockedDialog.CheckAndShow(Gui::ListItem(Gui::GetMainItem().Get())))
        return;
    m_pfnSub = &ScreenManageGrubsHandler::WaitForSaveThenCloseDialog;
}

void ScreenManageGrubsHandler::WaitForSaveThenCloseDialog()
{
    Pump();
    if (!SaveManIdle())
        return;
    m_Dialog.Close();
    m_pfnSub = nullptr;
}

void ScreenManageGrubsHandler::OpenTeams()
{
    FeBaseScreenHandler* pScreen = FeGotoScreen(Gui::Hash("ScreenOrganiseTeam"), kScreenSeconds, GetUser());
    m_pOrganiseScreen = dynamic_cast<ScreenOrganiseTeamHandler*>(pScreen);
    if (!m_pOrganiseScreen)
        return;
    m_pOrganiseScreen->Setup(GetGamer(), m_bSelectMode, m_bAllowCreate, m_bAllowPurchase, false);
    // Only choosing needs an answer back, so the observer is added in select mode alone.
    if (m_bSelectMode)
        m_pOrganiseScreen->AddObserver(&ScreenManageGrubsHandler::OrganiseClosedCallback, this);
}

void ScreenManageGrubsHandler::OrganiseClosedCallback(void* pContext)
{
    if (!QOR_CHECK(pContext, "Context"))
        return;
    auto* pThis = static_cast<ScreenManageGrubsHandler*>(pContext);
    // Copies the loadout here before passing the news on, so this screen's observers can read it
    // through GetSelectedLoadout(); -1 stands for none.
    pThis->m_SelectedLoadout = pThis->m_pOrganiseScreen ? pThis->m_pOrganiseScreen->GetSelectedLoadout() : -1;
    pThis->NotifyObservers();
}

// Last step of leaving by back: holds the screen until the save is done, then tells the observers
// and pops.
void ScreenManageGrubsHandler::WaitForSaveThenLeave()
{
    Pump();
    if (!SaveManIdle())
        return;
    m_pfnSub = nullptr;
    m_bClosing = false;
    NotifyObservers();
    FePopScreen(kScreenSeconds, GetUser());
}

bool ScreenManageGrubsHandler::OnManageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The user data could belong to another kind of handler, so the cast is checked and the event
    // is reported as unhandled if it doesn't match.
    auto* pHandler = pItem ? dynamic_cast<ScreenManageGrubsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleManageEvent(pItem, pEvent);
}

// The order matters: a pump first runs the current step, a closing screen then swallows the event,
// and the list gets its turn only when no step is set. What is left is matched by type, and
// unhandled events go to the base class.
bool ScreenManageGrubsHandler::HandleManageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_Pump && m_pfnSub)
        (this->*m_pfnSub)();
    // While the save before leaving runs, input is consumed, so a second back can't start the save
    // again.
    if (m_bClosing)
        return true;
    if (nType != Gui::kGuiEvent_Pump && !m_pfnSub && FeListControl::HandleEvent(pEvent))
        return true;
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    const Gui::Hash from = pFrom ? pFrom->GetName() : Gui::Hash();
    switch (nType)
    {
    case kEvent_ButtonActivated:
        if (m_pfnSub)
            return true;
        if (from == Gui::Hash("MyTeams"))
        {
            OpenTeams();
            return true;
        }
        if (from == Gui::Hash("ArrowLeft"))
        {
            // Left steps forward through the modes and right steps back: from all classes, left
            // tries Soldier first and right tries Scientist. The prior and next channels below
            // follow the same directions.
            StepClassMode(+1);
            return true;
        }
        if (from == Gui::Hash("ArrowRight"))
        {
            StepClassMode(-1);
            return true;
        }
        break;
    case Gui::kGuiEvent_InputClick:
        if (const auto* pInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId)
                                     ? static_cast<const Gui::InputEventImpl*>(pEvent)
                                     : nullptr)
        {
            if (m_pfnSub)
                break;
            // The test for zero or more keeps two negative channel numbers from counting as a
            // match.
            if (pInput->GetChannel() >= 0 && pInput->GetChannel() == FePriorChannel())
            {
                StepClassMode(+1);
                return true;
            }
            if (pInput->GetChannel() >= 0 && pInput->GetChannel() == FeNextChannel())
            {
                StepClassMode(-1);
                return true;
            }
        }
        break;
    case kEvent_NoLongerCurrent:
        m_Dialog.Close();
        // Dropping the step doesn't lose a class picked on the purchase screen, since
        // OnClassChosen works without one.
        m_pfnSub = nullptr;
        return true;
    case kEvent_Back:
        // A keyboard that never answers (its entry cancelled) is given up:
        // back leaves as it would without it, renames made so far saved.
        if (m_pfnSub == &ScreenManageGrubsHandler::WaitForGrubName)
        {
            m_Keyboard.Close();
            m_pfnSub = nullptr;
        }
        // In these cases nothing is written: observers are told and the base class handles the
        // back event.
        if (m_bSelectMode || m_pfnSub || !m_pStable)
        {
            NotifyObservers();
            break;
        }
        // If a save is already running, back is consumed without effect and has to be pressed
        // again.
        if (SaveManIdle())
        {
            // Set before the save starts so that HandleManageEvent blocks input from here on. The
            // stable is written before the save is requested, so that renames are part of it.
            m_bClosing = true;
            const XPlatform::Gamer gamer = GetGamer();
            if (gamer.IsValid())
                SaveGameHelper::WriteStable(gamer.GetCode(), *m_pStable);
            RequestSave();
            m_pfnSub = &ScreenManageGrubsHandler::WaitForSaveThenLeave;
            Pump();
        }
        return true;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
