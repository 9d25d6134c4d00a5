/*
 * Edits one team through a working copy: the constructor loads it from the stable, the handlers
 * change it, and Finish reports an action code to the observers before moving to another screen.
 * One handler serves both the team screen and the grubs screen, each with its own event callback.
 * Slow steps (keyboard, dialogs) are sub-states held in m_pfnSub, run from the pump event of the
 * screen on top and kept going by requesting the next pump. Grub names bypass the working copy and
 * go directly into the stable. Replacing a grub is handed to the grub management screen, which
 * calls back when it closes.
 */
#include "grubs/matchsetup/ScreenEditTeamHandler.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kScreenSeconds = 1.5f;
const Gui::Hash c_GrubsScreen("ScreenEditTeamGrubs");
} // namespace

ScreenEditTeamHandler::ScreenEditTeamHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    // The working copy of the team being edited.
    const UserStableData* pStable = FeGetEditStable();
    // The index is checked against the loadout count before use: with two loadouts, index 2 or -1
    // gives no loadout, and an empty one becomes the working copy instead of whatever an earlier
    // edit left there.
    const int32_t nIndex = FeGetEditTeamIndex();
    const UserStableLoadout* pLoadout =
        pStable && nIndex >= 0 && nIndex < pStable->GetNumLoadouts() ? pStable->GetLoadout(static_cast<uint32_t>(nIndex))
                                                                     : nullptr;
    FeSetEditLoadout(pLoadout ? *pLoadout : UserStableLoadout());
    // The link tables are filled once here; ApplyLinks is then called again wherever items have
    // been switched on or off.
    StableScreens::AddColumn(m_NavLinks, {"SelectTeam", "RenameTeam", "ManageTeam", "RenameGrubs", "DeleteTeam", "Back"});
    StableScreens::AddColumn(m_GrubsLinks,
                             {"PlayerCardGrub01", "PlayerCardGrub02", "PlayerCardGrub03", "PlayerCardGrub04", "Back"});
    if (screenId == c_GrubsScreen)
    {
        // Opened straight on the grubs (a new team): the one screen carries
        // the sub-states' pumps too.
        m_bGrubsFirst = true;
        m_bRenameGrubs = false;
        // Both handles now refer to the same item, so code written for the grubs screen works
        // unchanged. The destructor must therefore not kill it through this handle, which is what
        // m_bGrubsFirst guards.
        m_EditGrubsScreen = m_Screen;
        if (m_Screen.IsValid())
            m_Screen->SetHandler(&ScreenEditTeamHandler::OnGrubsItemEvent);
        // Must follow the assignment of m_EditGrubsScreen, because the set-up fills the cards
        // through that handle.
        SetUpGrubsScreen();
    }
    else if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenEditTeamHandler::OnTeamItemEvent);
}

ScreenEditTeamHandler::~ScreenEditTeamHandler()
{
    m_Keyboard.Close();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    // A grubs screen opened from the team screen was created by this handler, so it is killed
    // here. In grubs-first mode the handle is just a second reference to m_Screen and is merely
    // dropped.
    if (!m_bGrubsFirst && m_EditGrubsScreen.IsValid())
    {
        // A local handle keeps hold of the item while the member is cleared first, since the
        // killed event handler also writes to that member.
        Gui::BaseItem grubs(m_EditGrubsScreen.Get());
        m_EditGrubsScreen = nullptr;
        grubs.Kill();
    }
    m_EditGrubsScreen = nullptr;
}

FeBaseScreenHandler* ScreenEditTeamHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                   const FeScreenArgument&)
{
    return new ScreenEditTeamHandler(parent, screenId);
}

UserStableData* ScreenEditTeamHandler::GetStable() const
{
    return FeGetEditStable();
}

// A negative user, meaning none is set, becomes user 0 for the screen calls, which take an
// unsigned index.
uint32_t ScreenEditTeamHandler::GetUser() const
{
    return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
}

XPlatform::Gamer ScreenEditTeamHandler::GetGamer() const
{
    return XPlatform::Gamer(UserMan::GetGamerByGuiUser(m_GuiUser).Get());
}

// Requests one more pump for the current sub-state. Each waiting state calls this first, before it
// can return early, so that it is entered again.
void ScreenEditTeamHandler::Pump()
{
    // The sub-states run on the pumps of the screen on top: the grubs
    // screen while it is open, else the team screen.
    if (m_EditGrubsScreen.IsValid())
        m_EditGrubsScreen->RequestPump();
    else if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenEditTeamHandler::OnEnter()
{
    // The mask has one bit per user, so user 2 gives 4. A user outside 0 to 7 leaves the item's
    // mask as it was.
    if (m_Screen.IsValid() && m_GuiUser >= 0 && m_GuiUser < 8)
        m_Screen->SetUserMask(1u << m_GuiUser);
    // The items handled below belong to the team screen; the grubs were already set up in the
    // constructor.
    if (m_bGrubsFirst)
        return;
    const UserStableData* pStable = GetStable();
    // The current team cannot be deleted; without a stable nothing can.
    const bool bCurrent = !pStable || FeGetEditTeamIndex() == pStable->GetCurrentLoadout();
    StableScreens::SetChildActive(m_Screen, "DeleteTeam", !bCurrent);
    if (!pStable)
        for (const char* pszItem : {"SelectTeam", "RenameTeam", "ManageTeam", "RenameGrubs"})
            StableScreens::SetChildActive(m_Screen, pszItem, false);
    Gui::BaseItemImpl* pMesh = m_Screen.IsValid() ? m_Screen->FindItem("GrubMesh") : nullptr;
    if (pMesh && pMesh->IsKindOf(FeGrubItemImpl::g_TypeId) && pStable)
    {
        // The first grub of the working copy stands for the team in the picture. A team without
        // grubs, or one whose grub can't be read from the stable, leaves the mesh untouched.
        const UserLoadoutGrub* pLine = FeGetEditLoadout().GetNumGrubs() > 0 ? FeGetEditLoadout().GetGrub(0) : nullptr;
        FeTeamLook look;
        FeGrubRecordView view;
        if (pLine && StableScreens::SetGrubFromStable(*pStable, pLine->GetStableSlot(), look, view))
        {
            auto* pGrub = static_cast<FeGrubItemImpl*>(pMesh);
            pGrub->SetGrubFromTeam(look, view);
            pGrub->SetMood(FeGrubItemImpl::kMood_Content);
        }
    }
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

void ScreenEditTeamHandler::AddObserver(Observer pfnCallback, void* pContext)
{
    m_Observers.Add(pfnCallback, pContext);
}

// Stores the modes for later: Finish reads the select mode to choose the next screen, and
// SelectGrubCard passes all three on to the grub management screen. They have to be set before
// either runs.
void ScreenEditTeamHandler::SetModes(bool bSelectMode, bool bAllowCreate, bool bAllowPurchase)
{
    m_bSelectMode = bSelectMode;
    m_bAllowCreate = bAllowCreate;
    m_bAllowPurchase = bAllowPurchase;
    if (bSelectMode && !m_bGrubsFirst)
    {
        StableScreens::SetChildTextId(m_Screen, "SelectTeam.TextDescriptive", "Gui.MyTeams.SelectFormation");
        StableScreens::SetChildActive(m_Screen, "RenameTeam", false);
    }
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

// Ends the edit with an action code. Observers are notified before the screen change, while the
// working copy still holds the result they are to read.
void ScreenEditTeamHandler::Finish(int32_t nAction)
{
    m_Observers.Notify(nAction);
    if (m_bSelectMode && nAction == kEditTeam_Select)
    {
        // Selecting a team in select mode returns to a player card: the versus card if its index
        // is found (not -1), else the campaign card. All other outcomes lead to the team list.
        const Gui::Hash card = FeFindScreenIndex(Gui::Hash("ScreenVersusPlayerCard")) != -1
                                   ? Gui::Hash("ScreenVersusPlayerCard")
                                   : Gui::Hash("ScreenPlayerCampaignCard");
        FeGotoScreen(card, kScreenSeconds, GetUser());
        return;
    }
    FeGotoScreen(Gui::Hash("ScreenOrganiseTeam"), kScreenSeconds, GetUser());
}

// Starts naming a team or a grub. A team's current name is offered for editing, while a grub
// starts from an empty text.
void ScreenEditTeamHandler::OpenKeyboard(StableScreens::NameKind kind)
{
    // Remembered because WaitForName needs it to route the text, and WaitForDialogThenRename needs
    // it to reopen the keyboard for the same kind.
    m_Naming = kind;
    if (kind == StableScreens::NameKind::Team)
        m_Keyboard.Open(GetGamer(), "Gui.MyTeams.RenameTeam", FeGetEditLoadout().GetName(),
                        "Gui.MyTeams.NameTeamPrompt", nullptr, true);
    else
        m_Keyboard.Open(GetGamer(), "Gui.MyTeams.RenameGrub", "", "Gui.MyTeams.NameGrubPrompt", nullptr, true);
    m_pfnSub = &ScreenEditTeamHandler::WaitForName;
    Pump();
}

void ScreenEditTeamHandler::WaitForName()
{
    Pump();
    XString text;
    if (!m_Keyboard.Poll(text))
        return;
    // Cleared before the text is judged, because a refused name sets a new sub-state inside the
    // calls below; clearing afterwards would lose the retry.
    m_pfnSub = nullptr;
    if (m_Naming == StableScreens::NameKind::Team)
        TakeTeamName(text);
    else
        TakeGrubName(text);
}

void ScreenEditTeamHandler::TakeTeamName(const XString& text)
{
    const StableScreens::NameVerdict verdict =
        StableScreens::JudgeName(m_Dialog, StableScreens::NameKind::Team, GetStable(), text,
                                 FeGetEditLoadout().GetName(), "Gui.MyTeams.NameTeam");
    // No pump is requested here, as WaitForName already asked for one before polling. That pump
    // enters the dialog wait, which reopens the keyboard once the message is closed.
    if (StableScreens::IsRefused(verdict))
        m_pfnSub = &ScreenEditTeamHandler::WaitForDialogThenRename;
    // A verdict that is neither refused nor accepted ends the renaming with nothing changed and no
    // sub-state left.
    if (verdict != StableScreens::kName_Accepted)
        return;
    // The name must be in the working copy before Finish, which tells the observers about it.
    FeGetEditLoadout().SetName(text);
    Finish(kEditTeam_Rename);
}

void ScreenEditTeamHandler::TakeGrubName(const XString& text)
{
    UserStableData* pStable = GetStable();
    const UserLoadoutGrub* pLine = FeGetEditLoadout().GetGrub(m_GrubSlot);
    // m_GrubSlot picks the line in the team, and the line names the grub's slot in the stable. The
    // slot is range-checked because a line may name no grub.
    UserStableGrub* pGrub =
        pStable && pLine && pLine->GetStableSlot() < kMaxGrubsPerStable ? pStable->GetGrub(pLine->GetStableSlot())
                                                                        : nullptr;
    if (!pGrub)
        return;
    const StableScreens::NameVerdict verdict = StableScreens::JudgeName(
        m_Dialog, StableScreens::NameKind::Grub, pStable, text, pGrub->GetName(), "Gui.MyTeams.NameGrub");
    if (StableScreens::IsRefused(verdict))
        m_pfnSub = &ScreenEditTeamHandler::WaitForDialogThenRename;
    if (verdict != StableScreens::kName_Accepted)
        return;
    // Straight into the stable: a grub's name is no part of the team.
    pGrub->SetName(text);
    RefreshGrubCards();
}

// Holds until the refusal message is closed, then starts over. OpenKeyboard replaces the
// sub-state, so the loop repeats until a name is no longer refused.
void ScreenEditTeamHandler::WaitForDialogThenRename()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    OpenKeyboard(m_Naming);
}

void ScreenEditTeamHandler::ConfirmDelete()
{
    StableScreens::ShowQuestion(m_Dialog, "Gui.MyTeams.DeleteTeam", "Gui.MyTeams.DeleteTeamYES");
    m_pfnSub = &ScreenEditTeamHandler::WaitForDeleteAnswer;
    Pump();
}

void ScreenEditTeamHandler::WaitForDeleteAnswer()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    // Cleared first, so any answer other than button A simply leaves the team screen usable again
    // with the team intact.
    m_pfnSub = nullptr;
    if (m_Dialog.GetResult() == FeStandardDialog::kResult_ButtonA)
        Finish(kEditTeam_Delete);
}

// Opens the grubs screen over the team screen. bRename decides what choosing a card does later:
// rename the grub, or pick another for its place.
void ScreenEditTeamHandler::OpenGrubsScreen(bool bRename)
{
    if (!QOR_CHECK(!m_EditGrubsScreen.IsValid(), "!m_EditGrubsScreen.IsValid()"))
        return;
    m_bRenameGrubs = bRename;
    Gui::ListItem main(Gui::GetMainItem().Get());
    // The new item carries this handler as its user data, which is how OnGrubsItemEvent finds its
    // way back here.
    m_EditGrubsScreen =
        Gui::GridItem(main.CreateChild(c_GrubsScreen, &ScreenEditTeamHandler::OnGrubsItemEvent, GetUserData()).Get());
    if (!m_EditGrubsScreen.IsValid())
        return;
    if (m_GuiUser >= 0 && m_GuiUser < 8)
        m_EditGrubsScreen->SetUserMask(1u << m_GuiUser);
    // Pushed with this same handler, so the team screen and the grubs screen share the working
    // copy and the sub-state.
    FePushScreenWithHandler(m_EditGrubsScreen.Get(), this, kScreenSeconds, GetUser());
    SetUpGrubsScreen();
}

void ScreenEditTeamHandler::SetUpGrubsScreen()
{
    StableScreens::SetChildText(m_EditGrubsScreen, "TextHeader", FeGetEditLoadout().GetName());
    m_pManageGrubsScreen = nullptr;
    RefreshGrubCards();
}

// Redraws all cards from the working copy and the stable; called at set-up and after a rename or a
// replacement. With three grubs in the team, cards 01 to 03 are filled and card 04 is hidden and
// inactive.
void ScreenEditTeamHandler::RefreshGrubCards()
{
    const UserStableData* pStable = GetStable();
    const UserStableLoadout& loadout = FeGetEditLoadout();
    for (uint32_t u = 0; u < kNumCards; ++u)
    {
        char szCard[32];
        std::snprintf(szCard, sizeof(szCard), "PlayerCardGrub0%u", u + 1);
        const UserLoadoutGrub* pLine = u < loadout.GetNumGrubs() ? loadout.GetGrub(u) : nullptr;
        const bool bShown = pLine != nullptr;
        StableScreens::ShowChild(m_EditGrubsScreen, szCard, bShown);
        StableScreens::SetChildActive(m_EditGrubsScreen, szCard, bShown);
        if (!bShown || !m_EditGrubsScreen.IsValid())
            continue;
        const Gui::GridItem card(m_EditGrubsScreen.FindItem(szCard));
        // A line naming no grub of the stable (255) shows the empty slot and
        // cannot be chosen.
        const UserStableGrub* pGrub = pStable && pLine->GetStableSlot() < kMaxGrubsPerStable
                                          ? pStable->GetGrub(pLine->GetStableSlot())
                                          : nullptr;
        StableScreens::SetChildText(card, "TextDescriptive", pGrub ? static_cast<const char*>(pGrub->GetName()) : "");
        Gui::MeshItem icon(card.IsValid() ? card.FindItem("BoxImage01") : Gui::BaseItem());
        if (icon.IsValid())
            icon.SetMeshName(pGrub ? UserDataCache::GetClassSlotAsset(pGrub->GetClass()) : "FEPlayerSlotEmpty");
        if (!pGrub)
            StableScreens::SetChildActive(m_EditGrubsScreen, szCard, false);
    }
    // Done after the loop so that the links are applied to the cards' final states.
    StableScreens::ApplyLinks(m_GrubsLinks, m_EditGrubsScreen);
}

// Counts by the visible flag and not by whether a card can be chosen, so a visible card with an
// empty slot counts too.
uint32_t ScreenEditTeamHandler::CountShownCards() const
{
    uint32_t uShown = 0;
    for (uint32_t u = 0; u < kNumCards && m_EditGrubsScreen.IsValid(); ++u)
    {
        char szCard[32];
        std::snprintf(szCard, sizeof(szCard), "PlayerCardGrub0%u", u + 1);
        const Gui::BaseItemImpl* pCard = m_EditGrubsScreen->FindItem(szCard);
        if (pCard && (pCard->GetFlags() & Gui::kBaseFlag_Visible))
            ++uShown;
    }
    return uShown;
}

// Acts on a chosen card according to the mode given to OpenGrubsScreen. Cards without a line, or
// whose line names no grub of the stable, are ignored.
void ScreenEditTeamHandler::SelectGrubCard(uint32_t uCard)
{
    const UserStableLoadout& loadout = FeGetEditLoadout();
    const UserLoadoutGrub* pLine = uCard < loadout.GetNumGrubs() ? loadout.GetGrub(uCard) : nullptr;
    if (!pLine || pLine->GetStableSlot() >= kMaxGrubsPerStable || !GetStable())
        return;
    // This is the position in the team, not the slot in the stable. TakeGrubName and
    // ManageGrubsScreenClosed use it later to find the line again.
    m_GrubSlot = static_cast<uint8_t>(uCard);
    if (m_bRenameGrubs)
    {
        OpenKeyboard(StableScreens::NameKind::Grub);
        return;
    }
    if (!QOR_CHECK(m_pManageGrubsScreen == nullptr, "m_pManageGrubsScreen == 0"))
        return;
    m_pManageGrubsScreen = dynamic_cast<ScreenManageGrubsHandler*>(
        FeGotoScreen(Gui::Hash("ScreenManageGrubs"), kScreenSeconds, GetUser()));
    if (!m_pManageGrubsScreen)
        return;
    // Built from the working copy and not the stored team, so replacements made earlier in this
    // edit are included.
    UserTeamData team;
    GetStable()->SetTeamFromLoadout(team, loadout);
    m_pManageGrubsScreen->Setup(team, pLine->GetStableSlot(), m_bSelectMode, m_bAllowCreate, m_bAllowPurchase);
    m_pManageGrubsScreen->AddObserver(&ScreenEditTeamHandler::ManageGrubsClosedCallback, this);
}

void ScreenEditTeamHandler::ManageGrubsClosedCallback(void* pContext)
{
    if (QOR_CHECK(pContext, "Context"))
        static_cast<ScreenEditTeamHandler*>(pContext)->ManageGrubsScreenClosed();
}

void ScreenEditTeamHandler::ManageGrubsScreenClosed()
{
    if (!QOR_CHECK(m_pManageGrubsScreen != nullptr, "m_pManageGrubsScreen != 0"))
        return;
    // Copied before the pointer is dropped. An empty choice keeps the grub that was there.
    const UserLoadoutGrub chosen = m_pManageGrubsScreen->GetChosenGrub();
    if (!chosen.IsEmpty())
        FeGetEditLoadout().SetGrub(m_GrubSlot, chosen);
    // The pointer is cleared so that SelectGrubCard, which insists on null, can open the
    // management screen again.
    m_pManageGrubsScreen = nullptr;
    RefreshGrubCards();
}

// The item's user data leads to the handler; the cast turns down a handler of another type, and
// the event is then reported as not handled.
bool ScreenEditTeamHandler::OnTeamItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenEditTeamHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleTeamEvent(pItem, pEvent);
}

bool ScreenEditTeamHandler::OnGrubsItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenEditTeamHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleGrubsEvent(pItem, pEvent);
}

bool ScreenEditTeamHandler::HandleTeamEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        // While the grubs screen is open its own pump drives the sub-state, so the team screen's
        // pump must not run it as well.
        if (m_pfnSub && !m_EditGrubsScreen.IsValid())
            (this->*m_pfnSub)();
        break;
    case kEvent_ButtonActivated:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (!pFrom)
            break;
        // While a keyboard or dialog is pending, button presses are swallowed so that a second
        // action can't replace the running sub-state.
        if (m_pfnSub)
            return true;
        const Gui::Hash name = pFrom->GetName();
        // Without a stable there is nothing to edit, so buttons other than Back are consumed here.
        if (!GetStable() && name != Gui::Hash("Back"))
            return true;
        if (name == Gui::Hash("RenameTeam"))
            OpenKeyboard(StableScreens::NameKind::Team);
        else if (name == Gui::Hash("SelectTeam"))
            Finish(kEditTeam_Select);
        else if (name == Gui::Hash("RenameGrubs"))
            OpenGrubsScreen(true);
        else if (name == Gui::Hash("DeleteTeam"))
            ConfirmDelete();
        else if (name == Gui::Hash("ManageTeam"))
            OpenGrubsScreen(false);
        else
            break;
        return true;
    }
    case kEvent_Back:
        // The keyboard is closed and the sub-state dropped before leaving, so a late pump can't
        // take a name after the cancel.
        m_Keyboard.Close();
        m_pfnSub = nullptr;
        Finish(kEditTeam_Cancel);
        return true;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

bool ScreenEditTeamHandler::HandleGrubsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        if (m_pfnSub)
            (this->*m_pfnSub)();
        break;
    case Gui::kGuiEvent_Killed:
        // When the team screen opened this one, the event is kept from the base handling and just
        // the handle is cleared. In grubs-first mode the killed item is the handler's own screen,
        // so the base has to see it.
        if (!m_bGrubsFirst)
        {
            // The handler lives on with its team screen.
            m_EditGrubsScreen = nullptr;
            return true;
        }
        break;
    case kEvent_ButtonActivated:
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (uint32_t u = 0; u < kNumCards; ++u)
            {
                char szCard[32];
                std::snprintf(szCard, sizeof(szCard), "PlayerCardGrub0%u", u + 1);
                if (pFrom->GetName() == Gui::Hash(szCard))
                {
                    // A card press during a pending sub-state is consumed without effect.
                    if (!m_pfnSub)
                        SelectGrubCard(u);
                    return true;
                }
            }
        break;
    case kEvent_Back:
        m_Keyboard.Close();
        m_pfnSub = nullptr;
        // Replacements are already in the working copy by now, so leaving reports them as changed
        // rather than as a cancel.
        Finish(kEditTeam_GrubsChanged);
        return true;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}
