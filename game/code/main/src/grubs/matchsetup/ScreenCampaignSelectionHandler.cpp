/*
 * Lists the unlocked campaign groups of one type and keeps the screen's buttons, focus links and
 * toys in step with that list. Entering saves the layout's links before the first build. Each
 * return restores them and builds again, because a build rewrites them. A rebuild that finds a toy
 * still busy arms a waiting step, which runs from pump events and ends by clicking that group's
 * button. The list of groups is the shared state: the link walk, the focus and activation events
 * and the waiting step look buttons up in it, so it is filled before them.
 */
#include "grubs/matchsetup/ScreenCampaignSelectionHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/matchsetup/ScreenCampaignHandler.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_Current = 31;
constexpr int32_t kEvent_NotCurrent = 32;
constexpr int32_t kEvent_Returned = 40;
// Has to match the size of SavedNavLink::auTargets, which the loops below index with it.
constexpr uint32_t kDirections = 4;

// Shared by all selection screens. Each hook may be null, so the helpers test it before the call.
CampaignToyHooks g_ToyHooks;

// True without a hook, so a rebuild then finds no busy toy and never locks the player's input.
bool IsToyIdle(const char* pszToyGid)
{
    return !g_ToyHooks.pfnIsToyIdle || g_ToyHooks.pfnIsToyIdle(pszToyGid);
}

// True without a hook, so a wait already under way ends at its next pump.
bool HaveToysSettled(const char* pszToyGid)
{
    return !g_ToyHooks.pfnAreToysInMood || g_ToyHooks.pfnAreToysInMood(pszToyGid, "");
}

// The result may be null, so the callers test it before they touch any links.
Gui::FormItemImpl* FormOf(const Gui::GridItem& screen)
{
    return Gui::Cast<Gui::FormItemImpl>(screen.Get());
}

// An item without a link entry counts as having no target in any direction, so the callers need no
// separate case for it.
uint32_t TargetOf(const Gui::FormItemImpl::Links* pLinks, uint32_t uDirection)
{
    return pLinks ? pLinks->auTargets[uDirection] : ScreenCampaignSelectionHandler::kNoTarget;
}

void SetTarget(Gui::FormItemImpl* pForm, uint32_t uName, uint32_t uDirection, uint32_t uTarget)
{
    pForm->SetNav(Gui::Hash(uName), static_cast<Gui::FormLink>(uDirection), Gui::Hash(uTarget));
}
} // namespace

// Replaces the whole set at once; passing a default-constructed CampaignToyHooks turns the toys
// off again.
void SetCampaignToyHooks(const CampaignToyHooks& hooks)
{
    g_ToyHooks = hooks;
}

ScreenCampaignSelectionHandler::ScreenCampaignSelectionHandler(const Gui::Object& parent, Gui::Hash screenId,
                                                               const char* pszType)
    : FeBaseScreenHandler(parent, screenId), m_CampaignType(pszType ? pszType : "")
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenCampaignSelectionHandler::OnSelectionEvent);
}

ScreenCampaignSelectionHandler::~ScreenCampaignSelectionHandler()
{
    // A screen that goes while it waits for a toy gives the player's input
    // back.
    LockUserInput(false);
    m_SavedNavigation.clear();
    // A screen destroyed while current would otherwise leave the foreground at the 1.2 set by
    // kEvent_Current.
    FeSetForegroundTargetScale(1.0f);
    m_Campaigns.clear();
}

FeBaseScreenHandler* ScreenCampaignSelectionHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                            const FeScreenArgument& argument)
{
    // The argument's text wins. Without it the screen id decides, and any id other than
    // "ScreenPuzzleSelection" gives "Campaign".
    const char* pszType = argument.pszText;
    if (!pszType)
        pszType = screenId == Gui::Hash("ScreenPuzzleSelection") ? "Puzzle" : "Campaign";
    return new ScreenCampaignSelectionHandler(parent, screenId, pszType);
}

// The item's user data is a word that FromUserData turns back into a handler. If that is no
// selection handler, the cast gives null and the event is reported as not handled.
bool ScreenCampaignSelectionHandler::OnSelectionEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler =
        pItem ? dynamic_cast<ScreenCampaignSelectionHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleSelectionEvent(pItem, pEvent);
}

void ScreenCampaignSelectionHandler::OnEnter()
{
    // Must come before the build, which overwrites the links; saved afterwards, they would already
    // bypass the hidden buttons.
    SaveNavigation();
    BuildCampaignList(true);
}

// Records the four targets of every button that is a direct child of the screen; buttons nested
// deeper are not seen. Clearing first lets a later call replace the old record instead of adding
// to it.
void ScreenCampaignSelectionHandler::SaveNavigation()
{
    m_SavedNavigation.clear();
    const Gui::FormItemImpl* pForm = FormOf(m_Screen);
    if (!pForm)
        return;
    for (int32_t i = 0; i < m_Screen->GetCount(); ++i)
    {
        const Gui::BaseItemImpl* pChild = m_Screen->GetChild(i);
        if (!pChild || !pChild->IsKindOf(FeButtonItemImpl::g_TypeId))
            continue;
        const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(pChild->GetName());
        SavedNavLink saved = {static_cast<uint32_t>(pChild->GetName()), {}};
        for (uint32_t d = 0; d < kDirections; ++d)
            saved.auTargets[d] = TargetOf(pLinks, d);
        m_SavedNavigation.push_back(saved);
    }
}

// BuildNavigation takes its first step from the saved links, but FollowNavigation reads the links
// of hidden items from the form. A button that was listed in an earlier build and is hidden now
// must therefore have its layout links back before the walk passes through it.
void ScreenCampaignSelectionHandler::RestoreNavigation()
{
    Gui::FormItemImpl* pForm = FormOf(m_Screen);
    if (!pForm)
        return;
    for (const SavedNavLink& saved : m_SavedNavigation)
        for (uint32_t d = 0; d < kDirections; ++d)
            SetTarget(pForm, saved.uName, d, saved.auTargets[d]);
}

// Null for an item SaveNavigation did not record; BuildNavigation then gives that item no target
// in all four directions.
const ScreenCampaignSelectionHandler::SavedNavLink* ScreenCampaignSelectionHandler::FindSaved(uint32_t uName) const
{
    for (const SavedNavLink& saved : m_SavedNavigation)
        if (saved.uName == uName)
            return &saved;
    return nullptr;
}

// Answers from m_Campaigns, not from the buttons' visible flags, so the list has to be complete
// before any walk starts.
bool ScreenCampaignSelectionHandler::IsOwnItem(uint32_t uTarget) const
{
    if (uTarget == static_cast<uint32_t>(Gui::Hash("Back")))
        return true;
    for (const CampaignInfo& info : m_Campaigns)
        if (info.ButtonHash == uTarget)
            return true;
    return false;
}

// Keeps one direction for the whole walk. If button 1 points right to hidden 2 and 2 points right
// to shown 3, the result for 1 is 3. If hidden 2 leads to hidden 4 and 4 back to 2, the second
// meeting with 2 gives kNoTarget. A chain leading back to the starting button returns that button,
// and a target of 0 is returned as it is.
uint32_t ScreenCampaignSelectionHandler::FollowNavigation(uint32_t uTarget, uint32_t uDirection) const
{
    const Gui::FormItemImpl* pForm = FormOf(m_Screen);
    std::vector<uint32_t> visited;
    while (uTarget != kNoTarget && uTarget != 0 && !IsOwnItem(uTarget))
    {
        // Each hidden item is passed once: a chain that comes back to one
        // leads nowhere.
        for (const uint32_t uSeen : visited)
            if (uSeen == uTarget)
                return kNoTarget;
        visited.push_back(uTarget);
        uTarget = pForm ? TargetOf(pForm->FindLinks(Gui::Hash(uTarget)), uDirection) : kNoTarget;
    }
    return uTarget;
}

void ScreenCampaignSelectionHandler::BuildNavigation()
{
    Gui::FormItemImpl* pForm = FormOf(m_Screen);
    if (!pForm)
        return;
    std::vector<uint32_t> items = {static_cast<uint32_t>(Gui::Hash("Back"))};
    for (const CampaignInfo& info : m_Campaigns)
        items.push_back(info.ButtonHash);
    // Links are written only for listed items, while the walk reads form links only of items not
    // listed. The order of rewriting therefore cannot change the result.
    for (const uint32_t uItem : items)
    {
        const SavedNavLink* pSaved = FindSaved(uItem);
        for (uint32_t d = 0; d < kDirections; ++d)
            SetTarget(pForm, uItem, d, FollowNavigation(pSaved ? pSaved->auTargets[d] : kNoTarget, d));
    }
}

// Works in a fixed order: collect the groups, hide all numbered buttons, show those of the groups,
// rebuild the links, then deal with the toys. On the first build the toys are only started; only a
// later build can begin a wait.
void ScreenCampaignSelectionHandler::BuildCampaignList(bool bFirstBuild)
{
    m_Campaigns.clear();
    // A negative m_GuiUser means no particular user, and user 0 stands in, as everywhere in this
    // file. Without a gamer the progress is asked for code 0.
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser < 0 ? 0 : m_GuiUser);
    const uint64_t uGamer = gamer ? XPlatform::Gamer(gamer.Get()).GetCode() : 0;
    const uint32_t uSets = ResourceGroupCampaigns::GetCampaignSetCount();
    for (uint32_t g = 0; g < uSets; ++g)
    {
        CampaignInfo info;
        // Mission 0 speaks for its whole set; a set whose first mission cannot be fetched is left
        // out.
        if (XFAILED(ResourceGroupCampaigns::GetCampaign(&info, g, 0)))
            continue;
        // Has to precede the comparison below, since comparing a std::string with a null pointer
        // is undefined.
        if (!QOR_CHECK(info.Type != nullptr, "ERROR - all campaigns should have a type"))
            continue;
        if (m_CampaignType != info.Type)
            continue;
        // A set that names no requirement is open from the start.
        if (info.SetProgressRequired && info.SetProgressRequired[0] != '\0')
        {
            uint32_t uIndex = 0;
            ProgressTracking::CriteriaIndexOf(info.SetProgressRequired, &uIndex);
            if (!ProgressTracking::IsUnlocked(uGamer, uIndex))
                continue;
        }
        m_Campaigns.push_back(info);
    }
    // Buttons are named "1", "2", "3" and so on, and the loop stops at the first number not found.
    // The names must have no gap: with "1", "2" and "4", button 4 would not be hidden here.
    for (int32_t n = 1;; ++n)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "%d", n);
        const Gui::BaseItem button = m_Screen.FindItem(szName);
        if (!button.IsValid())
            break;
        button->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        if (const Gui::GridItem grid(Gui::Cast<Gui::GridItemImpl>(button.Get())); grid.IsValid())
            Gui::TextItem(grid.FindItem("NameHelp")).SetText("");
    }
    for (const CampaignInfo& info : m_Campaigns)
        if (m_Screen.IsValid())
            for (int32_t i = 0; i < m_Screen->GetCount(); ++i)
                if (Gui::BaseItemImpl* pChild = m_Screen->GetChild(i);
                    pChild && static_cast<uint32_t>(pChild->GetName()) == info.ButtonHash)
                    pChild->ModifyFlags(0, Gui::kBaseFlag_Visible);
    BuildNavigation();
    bool bPending = false;
    for (uint32_t i = 0; i < m_Campaigns.size(); ++i)
    {
        const CampaignInfo& info = m_Campaigns[i];
        if (!info.HasToy)
            continue;
        // On the first build every toy gets its in mood and none is waited for. On a rebuild an
        // idle toy is left alone, while a busy one gets the mood and becomes the pending group. If
        // several are busy, the last in the list is the one waited for.
        const bool bBusy = !IsToyIdle(info.ToyGID);
        if (bBusy || bFirstBuild)
            SetMood(info.ToyGID, "%sInMood", false);
        if (!bBusy || bFirstBuild)
            continue;
        if (m_HighlightedToy)
            SetMood(m_HighlightedToy, "%sStaticMood", true);
        m_HighlightedToy = nullptr;
        m_PendingCampaign = static_cast<int32_t>(i);
        bPending = true;
        if (m_Screen.IsValid())
            for (int32_t c = 0; c < m_Screen->GetCount(); ++c)
                if (const Gui::BaseItemImpl* pChild = m_Screen->GetChild(c);
                    pChild && static_cast<uint32_t>(pChild->GetName()) == info.ButtonHash)
                    Gui::ListItem(m_Screen.Get()).SetSelectedItem(static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser), pChild);
    }
    if (bPending)
    {
        // The waiting step runs only from pump events, so the first one is requested here and
        // WaitForToy requests each further one.
        m_UpdateSub = &ScreenCampaignSelectionHandler::WaitForToy;
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        LockUserInput(true);
    }
    QorPrintf("Campaign selection: %u group(s) of type \"%s\"\n", static_cast<unsigned>(m_Campaigns.size()),
              m_CampaignType.c_str());
}

// A held lock is released first, so two calls with true still leave just one lock. The locked user
// is remembered because m_GuiUser may have changed by the time of the release.
void ScreenCampaignSelectionHandler::LockUserInput(bool bTake)
{
    if (m_LockedUser != -1)
    {
        Gui::LockUserInput(static_cast<uint32_t>(m_LockedUser), false);
        m_LockedUser = -1;
    }
    if (bTake)
    {
        const int32_t nUser = m_GuiUser < 0 ? 0 : m_GuiUser;
        Gui::LockUserInput(static_cast<uint32_t>(nUser), true);
        m_LockedUser = nUser;
    }
}

void ScreenCampaignSelectionHandler::WaitForToy()
{
    if (m_PendingCampaign == -1)
        return;
    if (m_PendingCampaign >= static_cast<int32_t>(m_Campaigns.size()))
    {
        m_PendingCampaign = -1;
        return;
    }
    const CampaignInfo& info = m_Campaigns[static_cast<size_t>(m_PendingCampaign)];
    if (!HaveToysSettled(info.ToyGID))
    {
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    LockUserInput(false);
    // Cleared before the click below, because HandleSelectionEvent ignores button activations
    // while a campaign is pending and the group would not be recorded.
    m_PendingCampaign = -1;
    m_UpdateSub = nullptr;
    if (!m_Screen.IsValid())
        return;
    for (int32_t c = 0; c < m_Screen->GetCount(); ++c)
        if (auto* pButton = Gui::Cast<FeButtonItemImpl>(m_Screen->GetChild(c));
            pButton && static_cast<uint32_t>(pButton->GetName()) == info.ButtonHash)
        {
            pButton->OnClick(static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
            return;
        }
}

// The format must hold exactly one %s, which takes the toy's GID: "%sInMood" with "Toy1" asks for
// "Toy1InMood". Names longer than 127 characters are cut.
void ScreenCampaignSelectionHandler::SetMood(const char* pszToyGid, const char* pszFormat, bool bEveryToy) const
{
    if (!g_ToyHooks.pfnChangeMoods || !pszToyGid)
        return;
    char szMood[128];
    std::snprintf(szMood, sizeof(szMood), pszFormat, pszToyGid);
    g_ToyHooks.pfnChangeMoods(pszToyGid, szMood, bEveryToy);
}

void ScreenCampaignSelectionHandler::SetThemeText(const char* pszTextKey) const
{
    const Gui::TextItem theme(m_Screen.FindItem("TextTheme"));
    if (pszTextKey && pszTextKey[0] != '\0')
        theme.SetTextId(Gui::Hash(pszTextKey));
    else
        theme.SetText("");
}

// Cases that return true end the event here; those that break still pass it on to the base
// handler.
bool ScreenCampaignSelectionHandler::HandleSelectionEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    switch (nType)
    {
    case Gui::kGuiEvent_Pump:
        if (m_UpdateSub)
            (this->*m_UpdateSub)();
        else
            m_PendingCampaign = -1;
        return true;
    case kEvent_ButtonActivated:
        // While a toy is awaited neither activation nor focus changes the choice or the highlight.
        if (m_PendingCampaign != -1)
            break;
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (const CampaignInfo& info : m_Campaigns)
                if (static_cast<uint32_t>(pFrom->GetName()) == info.ButtonHash)
                {
                    ScreenCampaignHandler::SetCampaignGid(info.GroupName);
                    if (info.HasToy)
                        SetMood(info.ToyGID, "%sSelectedMood", true);
                    break;
                }
        break;
    case Gui::kGuiEvent_FocusGained:
    {
        if (m_PendingCampaign != -1)
            break;
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (!pFrom)
            break;
        if (pFrom->GetName() == Gui::Hash("Back"))
        {
            if (m_HighlightedToy)
            {
                SetMood(m_HighlightedToy, "%sStaticMood", true);
                SetThemeText(nullptr);
            }
            m_HighlightedToy = nullptr;
            break;
        }
        for (const CampaignInfo& info : m_Campaigns)
            if (static_cast<uint32_t>(pFrom->GetName()) == info.ButtonHash)
            {
                // The old toy is put to rest before its GID is overwritten, as this pointer is the
                // only record of which toy is highlighted.
                if (m_HighlightedToy)
                    SetMood(m_HighlightedToy, "%sStaticMood", true);
                m_HighlightedToy = info.ToyGID;
                if (info.HasToy)
                {
                    SetMood(info.ToyGID, "%sHighMood", false);
                    SetThemeText(info.SetTitle);
                }
                break;
            }
        break;
    }
    case kEvent_Current:
        FeSetForegroundTargetScale(1.2f);
        return true;
    case kEvent_NotCurrent:
        FeSetForegroundTargetScale(1.0f);
        return true;
    case kEvent_Returned:
        RestoreNavigation();
        BuildCampaignList(false);
        return true;
    case kEvent_Back:
        // The toys of all listed groups are sent out before the base handles the event.
        for (const CampaignInfo& info : m_Campaigns)
            if (info.HasToy)
                SetMood(info.ToyGID, "%sOutMood", false);
        m_HighlightedToy = nullptr;
        break;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}
