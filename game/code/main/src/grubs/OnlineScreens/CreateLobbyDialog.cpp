/*
 * Announces a match from the online cache and polls the finder until the lobby exists, the search
 * fails or the player cancels. The constructor builds the item and calls Announce, which requests
 * the first pump; each pump event runs Update, and Update requests the next one while the result
 * is open. Close and Cancel both set m_bDone, queue the item's kill and choose the next screen.
 * The killed event then deletes the dialog, so it must be created with new.
 */
#include "grubs/OnlineScreens/CreateLobbyDialog.h"

#include <cstdio>
#include <map>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/OnlineScreens/OnlinePlatform.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xbase/XDebug.h"

using namespace OnlineScreens;

// Static, so the outcome can still be read after the dialog has deleted itself.
int32_t CreateLobbyDialog::c_State = CreateLobbyDialog::kState_Closed;

namespace
{
// Live dialogs by word. The GUI item carries the word rather than a pointer, so an event arriving
// after the dialog has gone finds no entry instead of a dead object.
std::map<uint32_t, CreateLobbyDialog*> g_Dialogs;
uint32_t g_uNextWord = 0;
} // namespace

CreateLobbyDialog::CreateLobbyDialog(uint32_t uUser) : m_User(uUser)
{
    // Zero is skipped when the counter wraps: after 4294967295 the next word is 1.
    if (++g_uNextWord == 0)
        ++g_uNextWord;
    m_uWord = g_uNextWord;
    // Registered before the item is created, so an event raised during creation can already be
    // resolved to this dialog.
    g_Dialogs[m_uWord] = this;
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_Item = Gui::GridItem(main.CreateChild(Gui::Hash("StandardDialog1"), &CreateLobbyDialog::OnItemEvent, m_uWord));
    if (m_Item.IsValid())
    {
        Gui::TextItem(m_Item.FindItem("Title")).SetTextId(Gui::Hash("Gui.Common.CreateLobby"));
        Gui::FlowItem(m_Item.FindItem("Body")).SetTextId(Gui::Hash("Gui.Common.CreatingLobby"));
        Gui::TextItem(m_Item.FindItem("ButtonA.TextDescriptive")).SetTextId(Gui::Hash("Gui.Common.Cancel"));
        Gui::SetUserFocus(uUser, m_Item.FindItem("ButtonA").Get());
    }
    Announce();
}

CreateLobbyDialog::~CreateLobbyDialog()
{
    g_Dialogs.erase(m_uWord);
}

CreateLobbyDialog* CreateLobbyDialog::Find(uint32_t uWord)
{
    const auto it = g_Dialogs.find(uWord);
    return it == g_Dialogs.end() ? nullptr : it->second;
}

void CreateLobbyDialog::Announce()
{
    c_State = kState_Announcing;
    OnlinePlatform& platform = GetPlatform();
    XPlatform::Docket request = platform.CreatePage("AnnounceQuickMatch");
    // The replacement is written back to the cache, so the request below and later readers of the
    // cache agree on round type 0.
    if (FeOnlineCache::GetRoundType() == 4)
        FeOnlineCache::SetRoundType(0);
    const eRoundType round = static_cast<eRoundType>(FeOnlineCache::GetRoundType());
    // The cache keeps its own scheme; the announce describes the match with
    // the game type's built-in one when the player chose none.
    Scheme scheme = FeOnlineCache::GetScheme();
    const int32_t nGameType = FeOnlineCache::GetGameType();
    // Stays null for an unhandled game type; the request then goes out without a "Mode" field and
    // the log prints "-".
    const char* pszMode = nullptr;
    // Quick and unranked matches are both announced as "Public"; they differ in the built-in
    // scheme cloned when the cache has no valid one.
    switch (nGameType)
    {
    case kNetGame_Quick:
        pszMode = "Public";
        if (!scheme.IsValid())
            scheme = SchemeMan::CloneQuickGameScheme(round);
        break;
    case kNetGame_Ranked:
        pszMode = "Ranked";
        if (!scheme.IsValid())
            scheme = SchemeMan::CloneRankedGameScheme(round);
        break;
    case kNetGame_Unranked:
        pszMode = "Public";
        if (!scheme.IsValid())
            scheme = SchemeMan::CloneUnrankedGameScheme(round);
        break;
    default:
        QOR_CHECK(false, "Unhandled game type");
        break;
    }
    char szEvent[32];
    std::snprintf(szEvent, sizeof(szEvent), "%d_FriendSlots", static_cast<int>(FeOnlineCache::GetPrivateSlots()));
    platform.LogAnalytics(szEvent, "Friends");

    if (pszMode)
        request.SetString("Mode", pszMode);
    request.SetUint32("PubSlots", static_cast<uint32_t>(FeOnlineCache::GetPublicSlots()));
    request.SetUint32("PriSlots", static_cast<uint32_t>(FeOnlineCache::GetPrivateSlots()));
    request.SetUint32("GameType", static_cast<uint32_t>(nGameType));
    request.SetUint32("RoundType", static_cast<uint32_t>(round));
    request.SetUint32("SchemeHash", scheme.GetNameHash());
    request.SetUint32("MaxWins", scheme.GetRoundsToWin());

    XPlatform::Docket match = platform.CreatePage("MatchData");
    const XPlatform::Gamer gamer = GamerOfUser(static_cast<int32_t>(m_User));
    const XString host = gamer.GetName();
    const XString schemeName = scheme.GetName();
    match.SetString("HostName", host);
    match.SetUint32("Mode", static_cast<uint32_t>(round));
    match.SetUint32("SchemeHash", scheme.GetNameHash());
    match.SetString("SchemeName", schemeName);
    match.SetUint32("RoundTime", scheme.GetRoundTime());
    match.SetUint32("TurnTime", scheme.GetTurnTime());
    match.SetUint32("Wins", scheme.GetRoundsToWin());
    // The teleport setting is read only from a valid scheme, since after an unhandled game type
    // the scheme may still be invalid.
    match.SetUint32("Teleport", scheme.IsValid() && scheme.GetTeleportIn() ? 1u : 0u);
    match.SetUint32("AutoMap", UserMatchParameters::GetRandomMap() ? 1u : 0u);
    // Searchers see one total: 2 public and 2 private slots are described as 4, while the request
    // above keeps the two counts apart.
    match.SetUint32("Slots", static_cast<uint32_t>(FeOnlineCache::GetPublicSlots() + FeOnlineCache::GetPrivateSlots()));
    match.SetUint32("SlotsTaken", static_cast<uint32_t>(FeOnlineCache::GetGamers().size()));
    // Attached after its last field is set, so the description is complete however the request
    // holds it.
    request.SetDocket("AppletData", match);
    platform.OpenFinder(request, FeOnlineCache::GetGamers());
    QorPrintf("Create-lobby dialog: announced %s game type %d, %d public and %d private slots\n",
              pszMode ? pszMode : "-", static_cast<int>(nGameType), static_cast<int>(FeOnlineCache::GetPublicSlots()),
              static_cast<int>(FeOnlineCache::GetPrivateSlots()));
    // Starts the polling; without this first request no pump would reach Update.
    if (m_Item.IsValid())
        m_Item->RequestPump();
}

void CreateLobbyDialog::Close(const char* pszScreen, int32_t nState)
{
    // Set before the kill is queued, so a pump arriving in between does not run Update again and
    // change the screen twice. The dialog itself lives on until the killed event, which is why
    // m_User can still be used below.
    m_bDone = true;
    c_State = nState;
    if (m_Item.IsValid())
        m_Item->QueueKill();
    FeGotoScreen(Gui::Hash(pszScreen), kSeconds, m_User);
}

void CreateLobbyDialog::Update()
{
    OnlinePlatform& platform = GetPlatform();
    switch (platform.GetFinderResult())
    {
    case XPlatform::kResult_Pending:
        break;
    case XPlatform::kResult_Running:
    {
        // The host enters its own lobby: the finder lists it once made.
        const std::vector<XPlatform::Match> matches = platform.GetMatches();
        // The finder can be running before it lists the match; the break leads to another pump, so
        // the dialog looks again.
        if (matches.empty())
            break;
        platform.OpenConfab(matches.front());
        Close("ScreenNetworkGameLobby", kState_LobbyReached);
        return;
    }
    case XPlatform::kResult_Success:
        QOR_CHECK(platform.GetMatches().size() == 1, "MatchList.GetTailSize() == 1");
        Close("ScreenNetworkGameLobby", kState_LobbyReached);
        return;
    // Any other result counts as failure and returns the player to the online menu. Like the other
    // closing cases it returns, so no further pump is requested.
    default:
        Close("ScreenOnline", kState_Closed);
        return;
    }
    if (m_Item.IsValid())
        m_Item->RequestPump();
}

void CreateLobbyDialog::Cancel(uint32_t uUser)
{
    m_bDone = true;
    if (m_Item.IsValid())
        m_Item->QueueKill();
    // Both the session and the finder are dropped, whatever stage the announce had reached, so
    // that no announced match outlives the cancel.
    GetPlatform().AbortConfab();
    GetPlatform().AbortFinder();
    c_State = kState_Closed;
    FeGotoScreen(Gui::Hash("ScreenOnline"), kSeconds, uUser);
}

bool CreateLobbyDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Resolves the item's word to a dialog; an event for one that has gone is reported as not
    // handled.
    CreateLobbyDialog* pDialog = pItem ? Find(pItem->GetUserData()) : nullptr;
    return pDialog && pDialog->HandleEvent(pItem, pEvent);
}

bool CreateLobbyDialog::HandleEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case kEvent_Killed:
    {
        // A separate handle keeps the item reachable while m_Item is cleared. After the delete no
        // member may be touched, so the case returns a constant straight away.
        Gui::BaseItem item(m_Item.Get());
        m_Item = nullptr;
        item.Kill();
        delete this;
        return true;
    }
    case kEvent_Pump:
        // A pump still queued after the dialog moved on does nothing.
        if (c_State != kState_Closed && !m_bDone)
            Update();
        return true;
    case kEvent_Back:
        // The user who pressed the button may not be the one who opened the dialog; m_User is
        // passed as the fallback.
        Cancel(FeEventUser(pEvent, m_User));
        return true;
    case kEvent_Button:
        if (IsFrom(pEvent, "ButtonA"))
        {
            Cancel(FeEventUser(pEvent, m_User));
            return true;
        }
        return false;
    default:
        return false;
    }
}
