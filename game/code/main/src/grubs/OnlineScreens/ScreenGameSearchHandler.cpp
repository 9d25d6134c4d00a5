/*
 * Runs the game search as a small state machine driven by pump events, then leads the player into
 * a joined lobby, a list of results or the creation of a match. OnEnter arms the first step, and
 * each pump of the search screen runs one stored member function, which picks the next by setting
 * m_StepSub or m_UpdateSub. Search criteria and the chosen match pass through FeOnlineCache, while
 * finder and join states are polled from the platform. One handler serves both the search screen
 * and the results screen, so m_Matches, m_FinderChangeCount and the step pointers are shared
 * between them.
 */
#include "grubs/OnlineScreens/ScreenGameSearchHandler.h"

#include <cstdio>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/OnlineScreens/CreateLobbyDialog.h"
#include "grubs/OnlineScreens/OnlineMatchDetails.h"
#include "grubs/OnlineScreens/OnlinePlatform.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xapp/TaskManager.h"

using namespace OnlineScreens;

namespace
{
// Also the last index of the mode texts in OnEnter, where 4 shows as "Gui.Common.Any". It marks a
// search without a fixed mode and is replaced by 0 before a match is created.
constexpr uint32_t kAnyRound = 4;
// Sent in a numeric request field to leave that criterion open.
constexpr uint32_t kAnyField = 0xFFFFFFFFu;

// "Later than": the clock's difference read signed, so a deadline holds
// across the 32-bit clock's wrap.
bool IsLater(uint32_t uNow, uint32_t uThen)
{
    // Equal times give 0 and count as not later. Across the wrap, uNow = 5 and uThen = 0xFFFFFFFB
    // differ by 10, so now is later; with the two swapped the difference reads as -10 and the
    // answer is false. The two times must lie less than 2^31 ticks apart for the sign to be right.
    return static_cast<int32_t>(uNow - uThen) > 0;
}

// Gives an empty page for an invalid match, so callers can read fields from the result without
// testing the match first.
XPlatform::Docket AppletOf(const XPlatform::Match& match)
{
    XPlatform::Docket page;
    if (match.IsValid())
        page = match.GetAppletMatchData();
    return page;
}
} // namespace

ScreenGameSearchHandler::ScreenGameSearchHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId), FeListControl(Gui::Hash("ArrowUp"), Gui::Hash("ArrowDown"), Gui::Hash("Back"))
{
    // The handler is a static function, so it finds its object again through the item's user data.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenGameSearchHandler::OnSearchEvent);
}

ScreenGameSearchHandler::~ScreenGameSearchHandler()
{
    // The dialog is closed here because it can still be open when the handler goes, for instance
    // while the no-games question waits for an answer.
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    m_Matches.clear();
    // The results item belongs to the screen stack, which kills it.
    m_ResultsScreen = nullptr;
}

FeBaseScreenHandler* ScreenGameSearchHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                     const FeScreenArgument&)
{
    return new ScreenGameSearchHandler(parent, screenId);
}

bool ScreenGameSearchHandler::OnSearchEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // A null item, or user data that belongs to another kind of handler, ends in a null pointer
    // here; the event is then reported as unconsumed.
    auto* pHandler = pItem ? dynamic_cast<ScreenGameSearchHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleSearchEvent(pItem, pEvent);
}

bool ScreenGameSearchHandler::OnResultsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The results item is created with this handler's own user data, so the cast leads back to the
    // same object that runs the search.
    auto* pHandler = pItem ? dynamic_cast<ScreenGameSearchHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleResultsEvent(pItem, pEvent);
}

// Fills the header texts from the online cache and starts the search. The pump requested at the
// end sets the steps going; after that HandleSearchEvent keeps requesting the next one itself.
void ScreenGameSearchHandler::OnEnter()
{
    // The type is used directly as an index into the table below, so the order of the texts must
    // follow the enum: 0 quick, 1 ranked, 2 unranked. The range test must stay ahead of the
    // lookup.
    const int32_t nGameType = FeOnlineCache::GetGameType();
    static const char* const c_apszTypes[] = {"Gui.Online.Quick.Header", "Gui.Online.Ranked.Header",
                                              "Gui.Online.Unranked.Header"};
    if (nGameType >= kNetGame_Quick && nGameType <= kNetGame_Unranked)
        SetTextKey(m_Screen, "TextGameType", c_apszTypes[nGameType]);
    else
    {
        QOR_CHECK(false, "unhandled eNetGameType in ScreenGameSearchHandler::Initialise()");
        Show(m_Screen, "TextGameType", false);
    }
    // A quick game is described by its mode, the other types by the name of their scheme. Without
    // a valid scheme the text item is hidden.
    if (nGameType == kNetGame_Quick)
    {
        static const char* const c_apszModes[] = {"Gui.GameMode.DeathMatch", "Gui.GameMode.Reduz", "Gui.GameMode.Racing",
                                                  "Gui.GameMode.Classic", "Gui.Common.Any"};
        const int32_t nRound = FeOnlineCache::GetRoundType();
        if (nRound >= 0 && nRound <= 4)
            SetTextKey(m_Screen, "TextGameMode", c_apszModes[nRound]);
        else
        {
            QOR_CHECK(false, "Round type not handled");
            Show(m_Screen, "TextGameMode", false);
        }
    }
    else
    {
        const Scheme scheme = FeOnlineCache::GetScheme();
        if (scheme.IsValid())
            Gui::TextItem(m_Screen.FindItem("TextGameMode")).SetTextId(Gui::Hash(static_cast<const char*>(scheme.GetName())));
        else
            Show(m_Screen, "TextGameMode", false);
    }
    StartSearch();
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

// With both pointers null, the next pump runs nothing and requests no further pump, so the chain
// stops. The finder is not touched: callers that are done with it abort it themselves, while the
// unranked path leaves it running for the results screen.
void ScreenGameSearchHandler::EndSteps()
{
    m_StepSub = nullptr;
    m_UpdateSub = nullptr;
}

void ScreenGameSearchHandler::StartSearch()
{
    // A finder still at work is aborted first, since DoSearch opens a new one. This happens when
    // the player asks to search again while the old search is still running.
    const XPlatform::Result uResult = GetPlatform().GetFinderResult();
    if (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running)
    {
        GetPlatform().AbortFinder();
        m_UpdateSub = nullptr;
    }
    m_SearchDeadline = Now();
    // The search is only armed here and opens on the next pump, so the caller must see to it that
    // a pump is coming.
    m_StepSub = &ScreenGameSearchHandler::DoSearch;
}

// Turns the criteria in the online cache into a request page, opens the finder with it for the
// cached gamers and hands over to WaitForSearch. It also serves as the retry step, so the cache is
// read afresh each time.
void ScreenGameSearchHandler::DoSearch()
{
    SetTextKey(m_Screen, "TextDescriptive", "Gui.Common.Searching");
    OnlinePlatform& platform = GetPlatform();
    XPlatform::Docket request = platform.CreatePage("DiscoverQuickMatch");
    const int32_t nGameType = FeOnlineCache::GetGameType();
    // Quick and unranked games share the "Public" mode; the "GameType" field set below still tells
    // them apart.
    if (nGameType == kNetGame_Ranked)
        request.SetString("Mode", "Ranked");
    else if (nGameType == kNetGame_Quick || nGameType == kNetGame_Unranked)
        request.SetString("Mode", "Public");
    else
        QOR_CHECK(false, "Unhandled game type");
    const int32_t nRound = FeOnlineCache::GetRoundType();
    const Scheme scheme = FeOnlineCache::GetScheme();
    request.SetUint32("MinSlots", static_cast<uint32_t>(FeOnlineCache::GetMinSlots()));
    request.SetUint32("MaxSlots", static_cast<uint32_t>(FeOnlineCache::GetMaxSlots()));
    request.SetUint32("GameType", static_cast<uint32_t>(nGameType));
    // Round 4 becomes 0xFFFFFFFF, while 2, for example, is sent as 2. The scheme hash below uses
    // the same value when no scheme was chosen.
    request.SetUint32("RoundType", nRound == static_cast<int32_t>(kAnyRound) ? kAnyField : static_cast<uint32_t>(nRound));
    request.SetUint32("SchemeHash", scheme.IsValid() ? scheme.GetNameHash() : kAnyField);
    request.SetUint32("MaxWins", static_cast<uint32_t>(FeOnlineCache::GetMaxWins()));
    platform.OpenFinder(request, FeOnlineCache::GetGamers());
    // Taken after the finder is opened, so that OnSearchRunning reacts to changes of this search
    // and not to a count left from an earlier one.
    m_FinderChangeCount = platform.GetFinderChangeCount();
    m_StepSub = &ScreenGameSearchHandler::WaitForSearch;
}

void ScreenGameSearchHandler::WaitForSearch()
{
    // The step stays set, so the result is looked at again on a later pump. This keeps the screen
    // changes below from starting during a transition.
    if (FeIsTransitioning())
        return;
    switch (GetPlatform().GetFinderResult())
    {
    case XPlatform::kResult_Pending:
        // Pushed forward on each pump that finds the search pending. The delay before a retry thus
        // counts from the last pending look, not from the moment the search ends without matches.
        m_RetryTime = Now() + kRetryMs;
        break;
    case XPlatform::kResult_Running:
        OnSearchRunning();
        break;
    case XPlatform::kResult_Success:
        OnSearchSucceeded();
        break;
    default:
        // Every other result counts as a failed search. The steps end before the screen change, so
        // no later pump can act on this search or ask for the change twice.
        EndSteps();
        FeGotoScreen(Gui::Hash("ScreenOnline"), kSeconds, User());
        break;
    }
}

void ScreenGameSearchHandler::OnSearchRunning()
{
    QOR_CHECK(GetPlatform().GetFinderResult() == XPlatform::kResult_Running,
              "Platform::GetFinder().GetResult() == XPlatform::kResult_Running");
    const uint32_t uCount = GetPlatform().GetFinderChangeCount();
    // The match list is fetched only when the change count has moved, which spares a fetch on each
    // pump. A change can also leave the list empty, in which case the search goes on to the
    // deadline test.
    if (uCount != m_FinderChangeCount)
    {
        m_FinderChangeCount = uCount;
        m_Matches = GetPlatform().GetMatches();
        if (!m_Matches.empty())
        {
            OnMatchesFound();
            return;
        }
    }
    if (IsLater(Now(), m_SearchDeadline))
        ShowNoGamesDialog();
}

void ScreenGameSearchHandler::OnSearchSucceeded()
{
    QOR_CHECK(GetPlatform().GetFinderResult() == XPlatform::kResult_Success,
              "Platform::GetFinder().GetResult() == XPlatform::kResult_Success");
    m_Matches = GetPlatform().GetMatches();
    if (!m_Matches.empty())
        OnMatchesFound();
    else if (IsLater(Now(), m_SearchDeadline))
        ShowNoGamesDialog();
    else
    {
        // The pump prefers m_UpdateSub to m_StepSub, so DoSearch is held back until
        // WaitForRetryTime clears the former. Both must be set here: one is the wait, the other
        // what follows it.
        m_UpdateSub = &ScreenGameSearchHandler::WaitForRetryTime;
        m_StepSub = &ScreenGameSearchHandler::DoSearch;
    }
}

void ScreenGameSearchHandler::WaitForRetryTime()
{
    if (IsLater(Now(), m_RetryTime))
        m_UpdateSub = nullptr;
}

// Decides by game type what becomes of the matches: an unranked search lets the player choose from
// a list, while quick and ranked ones pick a match and join it at once.
void ScreenGameSearchHandler::OnMatchesFound()
{
    // Holds because the matches are found by a step, and the pump runs a step only while
    // m_UpdateSub is null.
    QOR_CHECK(m_UpdateSub == nullptr, "m_UpdateSub == 0");
    switch (FeOnlineCache::GetGameType())
    {
    case kNetGame_Unranked:
        QOR_CHECK(!GetPlatform().GetMatches().empty(), "MatchList.GetTailSize()");
        // The search steps end but the finder goes on, as the results screen follows its change
        // count to keep the list current.
        EndSteps();
        OpenResultsScreen();
        break;
    case kNetGame_Quick:
    case kNetGame_Ranked:
    {
        m_UpdateSub = nullptr;
        m_StepSub = &ScreenGameSearchHandler::WaitForJoin;
        m_Matches = GetPlatform().GetMatches();
        if (m_Matches.empty())
            break;
        // The choice is the player's interface's, made outside the logic's
        // steps: it draws from the graphical stream, so the logic stream
        // (and with it every later match's hash) is left as it is.
        int32_t nIndex = QorGraphicRandIntAny(static_cast<int32_t>(m_Matches.size()));
        // Keeps the index inside the list whatever the draw returns. With three matches, 0 to 2
        // pass unchanged, while -1 or 3 becomes 2.
        if (nIndex < 0 || nIndex >= static_cast<int32_t>(m_Matches.size()))
            nIndex = static_cast<int32_t>(m_Matches.size()) - 1;
        // The match must be in the cache before the join begins, since WaitForJoin reads its
        // applet data from there.
        FeOnlineCache::SetMatch(m_Matches[static_cast<size_t>(nIndex)]);
        GetPlatform().OpenJoinPopup();
        break;
    }
    default:
        QOR_CHECK(false, "unhandled Game Type");
        break;
    }
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

// Polls the join, whether the match was drawn by OnMatchesFound or chosen in the results list.
// Pending waits for another pump, running means the lobby is joined, and every other state returns
// to "ScreenOnline".
void ScreenGameSearchHandler::WaitForJoin()
{
    switch (GetPlatform().GetConfabResult())
    {
    case XPlatform::kResult_Pending:
        break;
    case XPlatform::kResult_Running:
    {
        uint32_t uMode = 0;
        // The applet data's "Mode" is a number, the round type of the match; the search request's
        // "Mode" is a string. Storing it replaces the round type searched for, so a search for any
        // mode (4) ends with the mode of the joined match.
        AppletOf(FeOnlineCache::GetMatch()).GetUint32("Mode", uMode);
        FeOnlineCache::SetRoundType(static_cast<int32_t>(uMode));
        // The search has served: a finder left running would go on telling
        // the results screen of the match list, which empties as the joined
        // lobby locks, and send the results (and the lobby above them) back
        // to the set-up.
        GetPlatform().AbortFinder();
        EndSteps();
        FeGotoScreen(Gui::Hash("ScreenNetworkGameLobby"), kSeconds, User());
        break;
    }
    default:
        GetPlatform().AbortFinder();
        EndSteps();
        FeGotoScreen(Gui::Hash("ScreenOnline"), kSeconds, User());
        break;
    }
}

void ScreenGameSearchHandler::ShowNoGamesDialog()
{
    const char* pszBody = "";
    switch (FeOnlineCache::GetGameType())
    {
    case kNetGame_Quick:
        pszBody = "Gui.Online.QuickGame.NoResults";
        break;
    case kNetGame_Ranked:
        pszBody = "Gui.Online.Ranked.NoResults";
        break;
    case kNetGame_Unranked:
        pszBody = "Gui.Common.NoGames";
        break;
    default:
        QOR_CHECK(false, "unhandled NetGameType");
        break;
    }
    // The button order is tied to OnNoGamesAnswer: A creates a match, B searches again, C cancels.
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Common.Search"), Gui::Text(pszBody),
                  Gui::Text("Gui.Common.Create"), Gui::Text("Gui.Common.Search"), Gui::Text("Gui.Common.Cancel"), true,
                  FeStandardDialog::kHighlight_ButtonA, nullptr, nullptr);
    m_StepSub = &ScreenGameSearchHandler::OnNoGamesAnswer;
}

void ScreenGameSearchHandler::OnNoGamesAnswer()
{
    // Polled on each pump while the dialog is open; the result is read only once it has closed.
    if (m_Dialog.IsActive())
        return;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        CreateFromSearch();
        break;
    case FeStandardDialog::kResult_ButtonB:
        StartSearch();
        break;
    // Closing the dialog without a choice is treated like the cancel button.
    case FeStandardDialog::kResult_ButtonC:
    case FeStandardDialog::kResult_Cancelled:
        CancelSearch();
        break;
    default:
        QOR_CHECK(false, "Shouldn't get here... (famous last words)");
        CancelSearch();
        break;
    }
}

void ScreenGameSearchHandler::CancelSearch()
{
    EndSteps();
    GetPlatform().AbortFinder();
    FePopScreen(kSeconds, User());
}

// Completes the search criteria so that they describe one definite match, then arms the
// create-lobby dialog.
void ScreenGameSearchHandler::CreateFromSearch()
{
    // A search may leave the mode open, but a match needs one, so 4 becomes 0, the first mode.
    // This must come before the scheme is cloned below, because the clone is chosen by round type.
    if (FeOnlineCache::GetRoundType() == static_cast<int32_t>(kAnyRound))
        FeOnlineCache::SetRoundType(0);
    const int32_t nGameType = FeOnlineCache::GetGameType();
    if (nGameType < kNetGame_Quick || nGameType > kNetGame_Unranked)
    {
        QOR_CHECK(false, "unhandled Game Type");
        return;
    }
    // All places are offered publicly: a search for at most 4 players creates a match with 4
    // public and 0 private slots.
    FeOnlineCache::SetPublicSlots(FeOnlineCache::GetMaxSlots());
    FeOnlineCache::SetPrivateSlots(0);
    // A scheme already chosen for the search is kept; only without one is the default for the game
    // type and round cloned.
    if (!FeOnlineCache::GetScheme().IsValid())
    {
        const eRoundType round = static_cast<eRoundType>(FeOnlineCache::GetRoundType());
        FeOnlineCache::SetScheme(nGameType == kNetGame_Quick    ? SchemeMan::CloneQuickGameScheme(round)
                                 : nGameType == kNetGame_Ranked ? SchemeMan::CloneRankedGameScheme(round)
                                                                : SchemeMan::CloneUnrankedGameScheme(round));
    }
    m_UpdateSub = nullptr;
    m_StepSub = &ScreenGameSearchHandler::OpenCreateLobbyDialog;
}

void ScreenGameSearchHandler::OpenCreateLobbyDialog()
{
    // No pointer is kept here. The dialog's progress is followed through its static c_State, and
    // the step moves on at once so that the next pump does not create a second dialog.
    new CreateLobbyDialog(User());
    m_StepSub = &ScreenGameSearchHandler::WaitForCreateLobby;
}

void ScreenGameSearchHandler::WaitForCreateLobby()
{
    switch (CreateLobbyDialog::c_State)
    {
    case CreateLobbyDialog::kState_LobbyReached:
        // The steps end without a screen change from here, as the lobby has already been reached.
        EndSteps();
        break;
    case CreateLobbyDialog::kState_Announcing:
        break;
    default:
        QOR_CHECK(CreateLobbyDialog::c_State == CreateLobbyDialog::kState_Closed, "unhandled CreateLobbyDialog state");
        EndSteps();
        GetPlatform().AbortFinder();
        break;
    }
}

bool ScreenGameSearchHandler::HandleSearchEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case kEvent_Pump:
        // One function runs per pump, the wait before the step. The next pump is requested even if
        // that function has just ended the steps; that last pump then finds both pointers null and
        // the chain stops.
        if (m_UpdateSub || m_StepSub)
        {
            if (m_UpdateSub)
                (this->*m_UpdateSub)();
            else
                (this->*m_StepSub)();
            if (m_Screen.IsValid())
                m_Screen->RequestPump();
        }
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    case kEvent_Current:
        FeSetForegroundTargetScale(1.2f);
        return true;
    case kEvent_Left:
        FeSetForegroundTargetScale(1.0f);
        // Leaving the screen closes the question and drops the step, so no answer is evaluated for
        // a screen that is no longer current.
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        m_StepSub = nullptr;
        return true;
    case kEvent_Back:
        m_StepSub = nullptr;
        CancelSearch();
        return true;
    default:
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    }
}

// --- The results screen -----------------------------------------------------------

void ScreenGameSearchHandler::OpenResultsScreen()
{
    // A results screen left from before is queued for killing, and its handle is then replaced.
    // The kEvent_Killed case compares items for this reason, so the late end of the old screen
    // does not clear the new handle.
    if (!QOR_CHECK(!m_ResultsScreen.IsValid(), "!m_ResultsScreen.IsValid()"))
        m_ResultsScreen->QueueKill();
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_ResultsScreen =
        Gui::GridItem(main.CreateChild(Gui::Hash("ScreenResultGame"), &ScreenGameSearchHandler::OnResultsEvent, GetUserData()));
    if (!m_ResultsScreen.IsValid())
        return;
    // Pushed above the search screen with this same handler. The search screen stays below, and
    // its pump is needed again once a result is chosen.
    FePushScreenWithHandler(m_ResultsScreen.Get(), this, kSeconds, User());
    FillResults();
}

void ScreenGameSearchHandler::FillResults()
{
    m_HighlightIndex = 0;
    // The list control is bound and given its buttons once. The buttons are registered by name, in
    // the order of their number, which is also the order m_HighlightIndex counts in.
    if (!IsInitialised())
    {
        Init(Gui::ListItem(m_ResultsScreen.Get()));
        XtsVector<uint32_t> buttons;
        for (uint32_t u = 0; u < kResultButtons; ++u)
        {
            const Gui::BaseItem button = m_ResultsScreen.FindItemF("SearchResult%u", u);
            if (QOR_CHECK(button.IsValid(), "Button.IsValid()"))
                buttons.PushBack(button->GetName());
        }
        SetButtons(buttons);
    }
    RefreshMatches();
    FillResultList();
    // Starts the pump of the results screen, which then renews itself as long as the finder runs
    // and the results are on top.
    if (m_ResultsScreen.IsValid())
        m_ResultsScreen->RequestPump();
}

// Fetches the list again and leaves the results when nothing remains. Follow it with
// FillResultList, because the list entries carry indices into m_Matches.
void ScreenGameSearchHandler::RefreshMatches()
{
    m_Matches = GetPlatform().GetMatches();
    if (m_Matches.empty() && m_ResultsScreen.IsValid())
    {
        // An emptied list is answered with a Back event sent to the results item itself, so it
        // leaves the way the player would. The event is handled inside this call, and callers
        // therefore test m_ResultsScreen again before using it.
        Gui::UserEventImpl back(kEvent_Back, m_ResultsScreen.Get(), User());
        m_ResultsScreen->HandleEvent(&back);
    }
}

void ScreenGameSearchHandler::FillResultList()
{
    Clear();
    for (uint32_t u = 0; u < m_Matches.size(); ++u)
    {
        const MatchDetails details = ReadMatchDetails(AppletOf(m_Matches[u]));
        // The entry's value is its index in m_Matches and the context is this handler;
        // OnResultChosen gets both back.
        AddItem(Gui::Text(details.hostName.c_str()), &ScreenGameSearchHandler::OnResultChosen, u, this);
    }
    Lock();
}

void ScreenGameSearchHandler::OnResultChosen(uint32_t uValue, void* pContext)
{
    auto* pScreen = static_cast<ScreenGameSearchHandler*>(pContext);
    if (!QOR_CHECK(pScreen != nullptr, "Context"))
        return;
    // WaitForJoin runs on the search screen's pump, not on that of the results. That chain stopped
    // when OnMatchesFound ended the steps, so it has to be started again here.
    if (pScreen->m_Screen.IsValid())
        pScreen->m_Screen->RequestPump();
    pScreen->m_StepSub = &ScreenGameSearchHandler::WaitForJoin;
    if (!QOR_CHECK(uValue < pScreen->m_Matches.size(), "Index < MatchList.GetTailSize()"))
        return;
    FeOnlineCache::SetMatch(pScreen->m_Matches[uValue]);
    GetPlatform().OpenJoinPopup();
}

void ScreenGameSearchHandler::ShowMatchDetails()
{
    // The highlight is a button number, so the scroll offset is added to reach the match: button 2
    // with entry 3 first in view is match 5. With only five matches, index 5 is out of range and
    // the texts stay as they were.
    const uint32_t uIndex = m_HighlightIndex + static_cast<uint32_t>(GetFirstVisibleItem());
    if (uIndex >= m_Matches.size() || !m_ResultsScreen.IsValid())
        return;
    const MatchDetails details = ReadMatchDetails(AppletOf(m_Matches[uIndex]));
    const DetailsTexts texts = MakeDetailsTexts(details, GetPlatform().IsConfabMaster());
    const Gui::GridItem& r = m_ResultsScreen;
    SetText(r, "TextDescriptivePlayers", texts.players.c_str());
    if (texts.pszModeKey)
        SetTextKey(r, "TextDescriptiveGameMode", texts.pszModeKey);
    // A scheme the language tables know by its hash shows as its text.
    if (Gui::TextLibImplFind(details.uSchemeHash) && texts.schemeKey == details.schemeName)
        Gui::TextItem(r.FindItem("TextDescriptiveScheme")).SetTextId(details.uSchemeHash);
    else
        SetText(r, "TextDescriptiveScheme", Gui::LookupText(texts.schemeKey.c_str()));
    SetText(r, "TextDescriptiveRounds", texts.rounds.c_str());
    SetText(r, "TextDescriptiveRoundTime", texts.roundTime.c_str());
    SetText(r, "TextDescriptiveTurnTime", texts.turnTime.c_str());
    SetTextKey(r, "TextDescriptiveMap", texts.pszMapKey);
}

bool ScreenGameSearchHandler::HandleResultsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The list control sees each event first. What it consumes may have moved the list, so the
    // details are shown anew and the switch below is skipped.
    if (FeListControl::HandleEvent(pEvent))
    {
        ShowMatchDetails();
        return true;
    }
    switch (pEvent->GetType())
    {
    case kEvent_Pump:
        // Only the results on top follow the finder.
        if (GetPlatform().GetFinderResult() == XPlatform::kResult_Running &&
            FeGetTopScreenName() == Gui::Hash("ScreenResultGame"))
        {
            const uint32_t uCount = GetPlatform().GetFinderChangeCount();
            // The count is shared with the search steps, so changes already seen there do not
            // cause a refill. On a new one the order matters: matches first, then the entries that
            // index them, then the details of the highlighted one.
            if (uCount != m_FinderChangeCount)
            {
                m_FinderChangeCount = uCount;
                RefreshMatches();
                FillResultList();
                ShowMatchDetails();
            }
            if (m_ResultsScreen.IsValid())
                m_ResultsScreen->RequestPump();
        }
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    case kEvent_Focus:
    {
        const Gui::BaseItemImpl* pFocus = FeEventItem(pEvent);
        // Finds the button's number by comparing name hashes. Focus on some other item matches
        // none of them and leaves the highlight alone.
        for (uint32_t u = 0; pFocus && u < kResultButtons; ++u)
        {
            // Large enough for any number: 12 letters, up to 10 digits and the terminator make 23.
            char szName[24];
            std::snprintf(szName, sizeof(szName), "SearchResult%u", u);
            if (pFocus->GetName() == Gui::Hash(szName))
            {
                m_HighlightIndex = u;
                ShowMatchDetails();
            }
        }
        break;
    }
    case kEvent_Killed:
        if (m_ResultsScreen.Get() == pItem)
            m_ResultsScreen = nullptr;
        return true;
    case kEvent_Current:
        FeSetForegroundTargetScale(1.2f);
        return true;
    case kEvent_Left:
        FeSetForegroundTargetScale(1.0f);
        return true;
    case kEvent_Back:
        // Ends the search for good: the finder was still running for the list, so it is aborted
        // before the return to the set-up screen of the unranked game.
        EndSteps();
        GetPlatform().AbortFinder();
        FeGotoScreen(Gui::Hash("ScreenCustomGameOptions"), kSeconds, User());
        return true;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
