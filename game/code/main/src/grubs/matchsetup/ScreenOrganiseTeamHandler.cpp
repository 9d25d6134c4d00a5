/*
 * Fills a scrolling list with the teams of a stable, previews the highlighted team's grubs and
 * opens teams on the edit screens. Events reach the static OnOrganiseEvent, which finds the
 * handler through the item's user data. Whatever has to wait for the keyboard, a dialog or the
 * save manager is held in m_pfnSub, a member function that runs on each pump event and asks for
 * the next pump itself. The edit screens share the stable and team index through the FeSetEdit
 * functions and report back through EditTeamClosedCallback, after which the stable is updated and
 * the list rebuilt.
 */
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"

#include <cstdio>
#include <string>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenEditTeamHandler.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kScreenSeconds = 1.5f;
constexpr const char* kEmptyIcon = "FEPlayerSlotEmpty";

Gui::Colour Word(uint32_t uRgba)
{
    // The colour words read red, green, blue, alpha from the top byte.
    Gui::Colour c;
    // For example 0xF15ED5FF gives red 241, green 94, blue 213 and alpha 255; each cast keeps the
    // low byte of its shifted word.
    c.r = static_cast<uint8_t>(uRgba >> 24);
    c.g = static_cast<uint8_t>(uRgba >> 16);
    c.b = static_cast<uint8_t>(uRgba >> 8);
    c.a = static_cast<uint8_t>(uRgba);
    return c;
}

bool SaveManIdle()
{
    // With no save manager there is nothing to wait for, so this counts as idle; otherwise
    // WaitForSaveThenLeave would never end.
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    return !pSaves || pSaves->IsIdle();
}
} // namespace

// The list control is built from m_Screen, so FeBaseScreenHandler has to stay the first base in
// the class declaration, which sets the order of construction.
ScreenOrganiseTeamHandler::ScreenOrganiseTeamHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId),
      FeListControl(Gui::ListItem(m_Screen.Get()), static_cast<int32_t>(kNumButtons), Gui::Hash("ArrowUp"),
                    Gui::Hash("ArrowDown"), Gui::Hash("Back"))
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenOrganiseTeamHandler::OnOrganiseEvent);
    SetButtons(StableScreens::ListButtons(m_Screen, "TeamSlot", kNumButtons));
    StableScreens::LogScreenOpened("MyFormations");
}

ScreenOrganiseTeamHandler::~ScreenOrganiseTeamHandler()
{
    // The screen can go while a step is still waiting, so a dialog or keyboard that is still up is
    // closed with it.
    ReportTimeOnScreen("MyFormations");
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    m_Keyboard.Close();
}

FeBaseScreenHandler* ScreenOrganiseTeamHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenOrganiseTeamHandler(parent, screenId);
}

uint32_t ScreenOrganiseTeamHandler::GetUser() const
{
    // A negative m_GuiUser means no user is set; user 0 stands in, since the callers need an
    // unsigned index.
    return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
}

void ScreenOrganiseTeamHandler::Pump()
{
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenOrganiseTeamHandler::Publish(const char* pszArea) const
{
    // When no gamer belongs to the GUI user, the named value stays as it was and nothing is
    // published.
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    if (!gamer)
        return;
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
}

void ScreenOrganiseTeamHandler::OnEnter()
{
    if (m_Screen.IsValid())
    {
        // The mask has one bit per user, so user 2 gives 1 << 2 = 4. Users 0 to 7 keep it below
        // 256, and the second test keeps a number outside that range from reaching the shift.
        QOR_CHECK(m_GuiUser >= 0 && m_GuiUser < 8, "UserMask < 256");
        if (m_GuiUser >= 0 && m_GuiUser < 8)
            m_Screen->SetUserMask(1u << m_GuiUser);
    }
    for (uint32_t u = 1; u <= 4; ++u)
    {
        char szPath[48];
        std::snprintf(szPath, sizeof(szPath), "GrubIcon0%u.TextDescriptive", u);
        StableScreens::ShowChild(m_Screen, szPath, false);
    }
    m_NavLinks.Clear();
    // The order given here is the order down the screen, from the upper arrow through the six
    // slots to "Back".
    StableScreens::AddColumn(m_NavLinks, {"ArrowUp", "TeamSlot0", "TeamSlot1", "TeamSlot2", "TeamSlot3", "TeamSlot4",
                                          "TeamSlot5", "ArrowDown", "Back"});
    m_pPreviewLoadout = nullptr;
    m_SelectedLoadout = -1;
    m_bSelectMode = m_bClosing = m_bAllowCreate = m_bAllowPurchase = false;
    Publish("FrontEndCustomiseTeam");
    // Entered by a layout target (no opener to set it up): as the
    // customise menu opens it, browsing with create and purchase allowed.
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    Setup(XPlatform::Gamer(gamer.Get()), false, true, true, false);
}

void ScreenOrganiseTeamHandler::Setup(const XPlatform::Gamer& gamer, bool bSelectMode, bool bAllowCreate,
                                      bool bAllowPurchase, bool bGuestTeam)
{
    // The members are stored before the list is filled, because FillTeamList reads the stable and
    // the create flag. A later call with other flags replaces these settings and rebuilds the
    // list.
    m_bGuestTeam = bGuestTeam;
    m_Gamer = gamer;
    m_pStable = StableScreens::FindStable(gamer);
    m_bSelectMode = bSelectMode;
    m_bAllowCreate = bAllowCreate;
    m_bAllowPurchase = bAllowPurchase;
    // The shared edit state is reset for browsing; in select mode it is left as it stands.
    if (!bSelectMode)
        FeResetTeamEdit();
    FillTeamList();
    UpdateTeamPreview();
}

void ScreenOrganiseTeamHandler::AddObserver(Observer pfnCallback, void* pContext)
{
    m_Observers.Add(pfnCallback, pContext);
}

void ScreenOrganiseTeamHandler::NotifyObservers()
{
    m_Observers.Notify();
}

void ScreenOrganiseTeamHandler::FillTeamList()
{
    // Rows come in the order create entry, current team, then the other teams by index. With three
    // teams, team 1 current and creating allowed, the rows hold 255, 1, 0, 2. Each row carries the
    // loadout index and not its own position, so the callbacks do not depend on this order.
    Clear();
    // Without a stable the list stays empty and only Back works.
    if (!m_pStable || m_pStable->GetNumLoadouts() >= kMaxLoadoutsPerStable)
        m_bAllowCreate = false;
    if (m_bAllowCreate)
    {
        Gui::Text label;
        // A text id that cannot be resolved, or resolves to nothing, is shown as it is, so the row
        // does not stay blank.
        if (!label.SetFromTextId(Gui::Hash::Of("Gui.MyTeams.CreateTeam")) || label.IsEmpty())
            label = "Gui.MyTeams.CreateTeam";
        AddItem(label, &OnListEntryCallback, kCreateEntry, this);
    }
    if (m_pStable)
    {
        // If the current index lies past the last loadout, no team is put first and the loop below
        // lists them in plain index order.
        const uint32_t uCurrent = m_pStable->GetCurrentLoadout();
        if (const UserStableLoadout* pCurrent =
                uCurrent < m_pStable->GetNumLoadouts() ? m_pStable->GetLoadout(uCurrent) : nullptr)
            AddItem(Gui::Text(static_cast<const char*>(pCurrent->GetName())), &OnListEntryCallback, uCurrent, this);
        for (uint32_t u = 0; u < m_pStable->GetNumLoadouts(); ++u)
            if (u != uCurrent)
                if (const UserStableLoadout* pLoadout = m_pStable->GetLoadout(u))
                    AddItem(Gui::Text(static_cast<const char*>(pLoadout->GetName())), &OnListEntryCallback, u, this);
        // The log names the teams in stable order, which differs from the order of the rows when
        // the current team is not team 0.
        std::string listed;
        for (uint32_t u = 0; u < m_pStable->GetNumLoadouts(); ++u)
            if (const UserStableLoadout* pLoadout = m_pStable->GetLoadout(u))
                listed += std::string(" \"") + static_cast<const char*>(pLoadout->GetName()) + "\"";
        QorPrintf("Organise teams: %u teams listed:%s\n", static_cast<uint32_t>(m_pStable->GetNumLoadouts()),
                  listed.c_str());
    }
    if (IsInitialised())
        Lock();
    // The create entry takes row 0 when it is shown, which moves the current team to slot 1.
    m_HighlightedSlot = m_bAllowCreate ? 1 : 0;
    // The user's selected child of the screen: the focus starts on the
    // current team when the screen takes it.
    if (m_Screen.IsValid())
        if (Gui::BaseItemImpl* pFocus = m_Screen->FindItem(m_bAllowCreate ? "TeamSlot1" : "TeamSlot0"))
            Gui::ListItem(m_Screen.Get()).SetSelectedItem(GetUser(), pFocus);
}

void ScreenOrganiseTeamHandler::Refresh()
{
    // The base class refreshes first, so that the colours and marks set below go on top of its
    // work.
    FeListControl::Refresh();
    if (!m_Screen.IsValid())
        return;
    // Slots beyond the visible rows are left alone: with three rows visible, TeamSlot0 to
    // TeamSlot2 are dressed.
    for (uint32_t u = 0; u < kNumButtons && static_cast<int32_t>(u) < GetVisibleCount(); ++u)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "TeamSlot%u", u);
        const Gui::GridItem button(m_Screen.FindItem(szName));
        if (!button.IsValid())
            continue;
        // The buttons are reused as the list scrolls, so each mark is hidden here and the current
        // team's is shown again after the loop.
        StableScreens::ShowChild(button, "MeshSelect", false);
        // The look follows the value the button holds now, because scrolling can put the create
        // entry on another button or out of sight.
        const bool bCreate = GetButtonValue(u) == static_cast<int32_t>(kCreateEntry);
        const Gui::Colour text = Word(bCreate ? 0xF15ED5FFu : 0x363636FFu);
        const Gui::Colour back = Word(bCreate ? 0x060606FFu : 0x909199FFu);
        if (FeButtonItemImpl* pButton = FeAsMenuButton(button.Get()))
        {
            pButton->SetLookTextColour(FeButtonItemImpl::kLook_Disabled, text);
            pButton->SetLookTextColour(FeButtonItemImpl::kLook_Normal, text);
            // A highlighted team turns its text white, while the create entry keeps its own text
            // colour in all three looks.
            pButton->SetLookTextColour(FeButtonItemImpl::kLook_Highlighted, bCreate ? text : Word(0xFFFFFFFFu));
            pButton->SetBackColours(back, bCreate);
        }
        Gui::TextItem label(button.FindItem("TextDescriptive"));
        if (label.IsValid())
        {
            if (bCreate)
                label.SetAlignCentre();
            else
                label.SetAlignLeft();
        }
    }
    // This turns the current team's row into a button number. With the create entry present the
    // row is 1: scrolled down by one, 1 - 1 marks TeamSlot0; scrolled by two, the result is -1 and
    // no mark is shown.
    const int32_t nCurrent = (m_bAllowCreate ? 1 : 0) - GetFirstVisibleItem();
    if (m_pStable && m_pStable->GetNumLoadouts() > 0 && nCurrent >= 0 && nCurrent < static_cast<int32_t>(kNumButtons) &&
        nCurrent < GetVisibleCount())
    {
        char szPath[48];
        std::snprintf(szPath, sizeof(szPath), "TeamSlot%d.MeshSelect", nCurrent);
        StableScreens::ShowChild(m_Screen, szPath, true);
    }
    // After a scroll the highlighted button may hold another team, so the preview is read again.
    UpdateTeamPreview();
}

const char* ScreenOrganiseTeamHandler::PreviewIcon(const UserStableData* pStable, const UserStableLoadout* pLoadout,
                                                   uint32_t uIcon)
{
    // Icons beyond the team's size are empty slots: for a team of three grubs, icon number 3
    // already stops here.
    if (!pStable || !pLoadout || uIcon >= pLoadout->GetNumGrubs())
        return kEmptyIcon;
    const UserLoadoutGrub* pLine = pLoadout->GetGrub(uIcon);
    // A line naming no grub of the stable (255 among them) shows the empty
    // slot rather than reading past the stable.
    if (!pLine || pLine->GetStableSlot() >= kMaxGrubsPerStable)
        return kEmptyIcon;
    // The loadout line holds a slot number of the stable and no grub, so the class that decides
    // the mesh has to be looked up there.
    const UserStableGrub* pGrub = pStable->GetGrub(pLine->GetStableSlot());
    return pGrub ? UserDataCache::GetClassSlotAsset(pGrub->GetClass()) : kEmptyIcon;
}

void ScreenOrganiseTeamHandler::UpdateTeamPreview()
{
    // Cleared first, so that no earlier team stays in the preview when the highlight is off the
    // slots (-1) or on a row without a team.
    m_pPreviewLoadout = nullptr;
    if (m_HighlightedSlot >= 0 && m_pStable && m_HighlightedSlot < GetVisibleCount())
    {
        const int32_t nValue = GetButtonValue(static_cast<uint32_t>(m_HighlightedSlot));
        // A value outside the stable's loadouts names no team and leaves the preview null.
        if (nValue >= 0 && nValue < m_pStable->GetNumLoadouts())
            m_pPreviewLoadout = m_pStable->GetLoadout(static_cast<uint32_t>(nValue));
    }
    for (uint32_t u = 0; u < kMaxGrubsPerLoadout; ++u)
    {
        char szPath[48];
        std::snprintf(szPath, sizeof(szPath), "GrubIcon0%u.GrubIcon", u + 1);
        Gui::MeshItem icon(m_Screen.IsValid() ? m_Screen.FindItem(szPath) : Gui::BaseItem());
        // This runs without a preview team too: PreviewIcon then returns the empty slot's mesh,
        // which wipes the icons of the team shown before.
        if (icon.IsValid())
            icon.SetMeshName(PreviewIcon(m_pStable, m_pPreviewLoadout, u));
    }
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

void ScreenOrganiseTeamHandler::OnListEntryCallback(uint32_t uValue, void* pContext)
{
    // The context is the handler that FillTeamList passed along with each row.
    if (pContext)
        static_cast<ScreenOrganiseTeamHandler*>(pContext)->OnListEntry(uValue);
}

void ScreenOrganiseTeamHandler::OnListEntry(uint32_t uValue)
{
    if (uValue == kCreateEntry)
        CreateTeam();
    else
        EditTeam(uValue);
}

void ScreenOrganiseTeamHandler::EditTeam(uint32_t uLoadout)
{
    if (!QOR_CHECK(m_pStable && uLoadout < m_pStable->GetNumLoadouts(), "LoadoutIndex < m_pStable->GetNumLoadouts()"))
        return;
    // Stored before the edit screen opens, because observers told of a selection can read it
    // through GetSelectedLoadout.
    if (m_bSelectMode)
        m_SelectedLoadout = static_cast<int32_t>(uLoadout);
    // Stable and index are set before the screen change; EditTeamScreenClosed later reads the same
    // index to know which team the action concerns.
    FeSetEditStable(m_pStable);
    FeSetEditTeamIndex(static_cast<int32_t>(uLoadout));
    // The edit screen belongs to the GUI user of the gamer whose teams these are; if that gamer
    // has none, this screen's own user is taken.
    const int32_t nUser = UserMan::FindGuiUserByGamer(XPlatform::Handle<XPlatform::GamerImpl>(m_Gamer.Get()));
    auto* pEdit = dynamic_cast<ScreenEditTeamHandler*>(
        FeGotoScreen(Gui::Hash("ScreenEditTeam"), kScreenSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : GetUser()));
    if (!pEdit)
        return;
    // The edit screen gets a plain pointer to this handler, which therefore has to be alive when
    // the callback comes.
    pEdit->AddObserver(&ScreenOrganiseTeamHandler::EditTeamClosedCallback, this);
    pEdit->SetModes(m_bSelectMode, m_bAllowCreate, m_bAllowPurchase);
}

void ScreenOrganiseTeamHandler::CreateTeam()
{
    if (!m_pStable)
        return;
    // A full stable gets a message instead of the keyboard, and m_pfnSub is left alone, so no step
    // follows the message.
    if (m_pStable->GetNumLoadouts() >= kMaxLoadoutsPerStable)
    {
        QOR_CHECK(!m_Dialog.IsActive(), "!m_Dialog.IsActive()");
        StableScreens::ShowMessage(m_Dialog, "Gui.MyTeams.CreateTeam", "Gui.MyTeams.MaxTeams");
        return;
    }
    m_Keyboard.Open(m_Gamer, "Gui.MyTeams.CreateTeam", "", "Gui.MyTeams.NameTeamPrompt",
                    "Gui.Customisation.MyFormations.Help1", true);
    // From here the pump events drive the wait: HandleOrganiseEvent calls the step, and Pump asks
    // for the first event.
    m_pfnSub = &ScreenOrganiseTeamHandler::WaitForTeamName;
    Pump();
}

void ScreenOrganiseTeamHandler::WaitForTeamName()
{
    // The next pump is requested before the poll, so the wait goes on when the keyboard has no
    // result yet.
    Pump();
    XString text;
    if (!m_Keyboard.Poll(text))
        return;
    // The step is cleared before the name is judged, since a refused name sets a step of its own
    // below.
    m_pfnSub = nullptr;
    if (!m_pStable)
        return;
    const StableScreens::NameVerdict verdict = StableScreens::JudgeName(
        m_Dialog, StableScreens::NameKind::Team, m_pStable, text, nullptr, "Gui.MyTeams.NameTeam");
    // A refused name waits for the dialog and then opens the keyboard again. A verdict that is
    // neither refused nor accepted ends the creation without a new team.
    if (StableScreens::IsRefused(verdict))
        m_pfnSub = &ScreenOrganiseTeamHandler::WaitForDialogThenCreate;
    if (verdict != StableScreens::kName_Accepted)
        return;
    const uint8_t uIndex = m_pStable->AddLoadout(StableScreens::NewLoadout(*m_pStable, text));
    // The index is tested before it becomes the shared edit index; one at the limit or above ends
    // here.
    if (!QOR_CHECK(uIndex < kMaxLoadoutsPerStable, "Have attempted to create too many loadouts"))
        return;
    QorPrintf("Organise teams: team %u \"%s\" created\n", uIndex, static_cast<const char*>(text));
    FeSetEditStable(m_pStable);
    FeSetEditTeamIndex(uIndex);
    // The list is rebuilt before the screen changes, so it already holds the new team when the
    // player returns, even if he cancels there.
    FillTeamList();
    const int32_t nUser = UserMan::FindGuiUserByGamer(XPlatform::Handle<XPlatform::GamerImpl>(m_Gamer.Get()));
    auto* pEdit = dynamic_cast<ScreenEditTeamHandler*>(FeGotoScreen(
        Gui::Hash("ScreenEditTeamGrubs"), kScreenSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : GetUser()));
    if (pEdit)
    {
        pEdit->AddObserver(&ScreenOrganiseTeamHandler::EditTeamClosedCallback, this);
        pEdit->SetModes(m_bSelectMode, m_bAllowCreate, m_bAllowPurchase);
    }
}

void ScreenOrganiseTeamHandler::WaitForDialogThenCreate()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    // CreateTeam opens the keyboard again, so the previous one has to be closed by now.
    QOR_CHECK(!m_Keyboard.IsOpen(), "!m_Osk.IsValid()");
    // Cleared before the call, because CreateTeam sets WaitForTeamName; the other way round, that
    // new step would be lost.
    m_pfnSub = nullptr;
    CreateTeam();
}

void ScreenOrganiseTeamHandler::WaitForSaveThenLeave()
{
    Pump();
    if (!SaveManIdle())
        return;
    m_pfnSub = nullptr;
    m_bClosing = false;
    // The observers are told before the screen is popped, while this handler can still answer
    // their questions.
    NotifyObservers();
    const int32_t nUser = UserMan::FindGuiUserByGamer(XPlatform::Handle<XPlatform::GamerImpl>(m_Gamer.Get()));
    FePopScreen(kScreenSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : GetUser());
}

void ScreenOrganiseTeamHandler::EditTeamClosedCallback(void* pContext, int32_t nAction)
{
    if (!QOR_CHECK(pContext, "Context"))
        return;
    static_cast<ScreenOrganiseTeamHandler*>(pContext)->EditTeamScreenClosed(nAction);
}

void ScreenOrganiseTeamHandler::EditTeamScreenClosed(int32_t nAction)
{
    const int32_t nIndex = FeGetEditTeamIndex();
    // The index is shared state and may name no team, so each change to the stable below depends
    // on this test.
    const bool bValid = m_pStable && nIndex >= 0 && nIndex < m_pStable->GetNumLoadouts();
    switch (nAction)
    {
    // Cancelling returns before the refill, so the list and the highlight stay where they were.
    case kEditTeam_Cancel:
        return;
    case kEditTeam_Select:
        // In select mode the stable's current team is not touched; the observers take the choice
        // from m_SelectedLoadout, which is reset after the switch.
        if (m_bSelectMode)
            NotifyObservers();
        else if (bValid)
            m_pStable->SetCurrentLoadout(static_cast<uint32_t>(nIndex));
        break;
    case kEditTeam_Rename:
    // Both actions write the whole edited loadout back, so a new name and new grubs need no
    // separate handling.
    case kEditTeam_GrubsChanged:
        if (bValid)
            m_pStable->SetLoadout(static_cast<uint32_t>(nIndex), FeGetEditLoadout());
        break;
    case kEditTeam_Delete:
        if (bValid)
            m_pStable->RemoveLoadout(static_cast<uint32_t>(nIndex));
        break;
    default:
        QOR_CHECK(false, "unhandled eEditTeamAction in ScreenOrganiseTeamHandler::EditTeamScreenClosed");
        break;
    }
    m_SelectedLoadout = -1;
    // A removed, renamed or newly current team changes the rows and the indexes they carry, and
    // the preview pointer may be out of date, so both are renewed.
    FillTeamList();
    UpdateTeamPreview();
}

bool ScreenOrganiseTeamHandler::OnOrganiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenOrganiseTeamHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleOrganiseEvent(pItem, pEvent);
}

bool ScreenOrganiseTeamHandler::HandleOrganiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The waiting step runs before the event is looked at further, and it may replace or clear
    // m_pfnSub for the tests below.
    if (nType == Gui::kGuiEvent_Pump && m_pfnSub)
        (this->*m_pfnSub)();
    // While the save is pending each event is swallowed, so a second Back cannot start another
    // save.
    if (m_bClosing)
        return true;
    // The list control gets its turn when no step is waiting, which keeps the player from opening
    // a team behind the keyboard or a dialog.
    if (nType != Gui::kGuiEvent_Pump && !m_pfnSub && FeListControl::HandleEvent(pEvent))
        return true;
    switch (nType)
    {
    case Gui::kGuiEvent_FocusGained:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        // Focus on an item that is no team slot, such as "Back", leaves -1 here and so empties the
        // preview.
        m_HighlightedSlot = -1;
        for (uint32_t u = 0; pFrom && u < kNumButtons; ++u)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "TeamSlot%u", u);
            if (pFrom->GetName() == Gui::Hash(szName))
                m_HighlightedSlot = static_cast<int32_t>(u);
        }
        UpdateTeamPreview();
        break;
    }
    case kEvent_ButtonActivated:
        if (m_pfnSub)
            return true;
        break;
    case kEvent_Back:
        Publish("FrontEndGeneral");
        // Browsing one's own stable saves before leaving. Select mode, a guest's team or a missing
        // stable skips the save and goes on to the base handler.
        if (!m_bSelectMode && !m_bGuestTeam && m_pStable)
        {
            // If the save manager is busy, the press is used up and the screen stays open without
            // starting a save.
            if (SaveManIdle())
            {
                m_bClosing = true;
                m_Keyboard.Close();
                // The stable is written before the save is triggered, so that the save can take in
                // the edits made here.
                if (m_Gamer.IsValid())
                    SaveGameHelper::WriteStable(m_Gamer.GetCode(), *m_pStable);
                if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
                    pSaves->TriggerSaveGame();
                // This replaces a step that may still be waiting, such as the one for the keyboard
                // just closed.
                m_pfnSub = &ScreenOrganiseTeamHandler::WaitForSaveThenLeave;
                Pump();
            }
            return true;
        }
        m_Keyboard.Close();
        m_pfnSub = nullptr;
        NotifyObservers();
        break;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
