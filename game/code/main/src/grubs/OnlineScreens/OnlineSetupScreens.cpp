/*
 * Runs the set-up screens for quick, ranked and custom searches and for creating a match, and
 * writes the player's choices into FeOnlineCache. Events reach the static OnSetupEvent(), which
 * finds the handler and calls its virtual HandleSetupEvent(); a derived screen answers its own
 * buttons and leaves the rest to OnlineSetupScreen. OnEnter() has to run before choices are read,
 * as it gives the option buttons their value maps. The search screens fill the cache and then pass
 * the button event on, while the create screen fills it and opens the lobby dialog itself.
 */
#include "grubs/OnlineScreens/OnlineSetupScreens.h"

#include <vector>

#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/OnlineScreens/CreateLobbyDialog.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/matchsetup/SchemeMapView.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"

using namespace OnlineScreens;

namespace
{
// The front end's maps by their index (FeValueMaps.h).
constexpr uint32_t kMap_OnOff = 0;
// A button holds only an entry number, so the map it is given here and the mapping its value is
// later read through must belong together: this one with FeGetSearchRoundTypeMapping(), kMap_Round
// with FeGetRoundTypeMapping().
constexpr uint32_t kMap_SearchRound = 4;
constexpr uint32_t kMap_Round = 5;
constexpr uint32_t kMap_TwoToFour = 6;
constexpr uint32_t kMap_Unlimited = 7;
// First of the friend slot maps, one for each player count. The map for n players is kMap_Slots2 +
// n - 2, which gives 9, 10 and 11 for two, three and four players.
constexpr uint32_t kMap_Slots2 = 9;

constexpr int32_t kMinPlayers = 2;
constexpr int32_t kMaxPlayers = 4;

// Views of the scheme's maps the option buttons keep a pointer to; the maps
// live as long as the scheme manager.
SchemeMapView g_WinsView, g_TurnView;

// Refills the one shared view and returns its address. The buttons keep that pointer, so the view
// has to be a file-level object and not a local one.
const FeValueMapView* WinsView()
{
    g_WinsView = SchemeMapView(SchemeValueMapping::GetRoundsToWinMapping());
    return &g_WinsView;
}

const FeValueMapView* TurnView()
{
    g_TurnView = SchemeMapView(SchemeValueMapping::GetTurnTimeMapping());
    return &g_TurnView;
}

template <class T>
T Value(const Gui::GridItem& screen, const char* pszItem, const ValueMap<T>* pMap, T fallback)
{
    return ValueOf(pMap, Option(screen, pszItem), fallback);
}

// bAny has to match the map OnEnter() gave the button: true on the search screens, false on the
// create screen. With the wrong one the same entry could be read as another round. A missing
// button or an entry off the map gives 0.
uint32_t RoundValue(const Gui::GridItem& screen, const char* pszItem, bool bAny)
{
    return Value<uint32_t>(screen, pszItem, bAny ? FeGetSearchRoundTypeMapping() : FeGetRoundTypeMapping(), 0);
}

// A null context is reported and still returned as null, so callers test the result before using
// it.
template <class T>
T* Context(void* pContext)
{
    QOR_CHECK(pContext != nullptr, "Context");
    return static_cast<T*>(pContext);
}
} // namespace

// --- The common frame ---------------------------------------------------------

OnlineSetupScreen::OnlineSetupScreen(const Gui::Object& parent, Gui::Hash screenId, int32_t nGameType)
    : FeBaseScreenHandler(parent, screenId)
{
    // The cached stables stay where the team button and the card found them.
    UserDataCache::LockAll();
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&OnlineSetupScreen::OnSetupEvent);
    // Stored as early as construction because OpenPlayerSetup() and the create screen read the
    // game type back from the cache.
    FeOnlineCache::SetGameType(nGameType);
}

// Balances the LockAll() of the constructor, so the cached stables stay locked for as long as the
// handler lives.
OnlineSetupScreen::~OnlineSetupScreen()
{
    UserDataCache::UnlockAll();
    ReleasePickList();
}

// Gives back the reference taken with AddRef() when the list was made. Clearing the pointer makes
// a second call do nothing, which lets OnEnter(), the open methods, the pick callbacks and the
// destructor all call it freely.
void OnlineSetupScreen::ReleasePickList()
{
    if (m_pSchemePickList)
        m_pSchemePickList->Release();
    m_pSchemePickList = nullptr;
}

// Finds the handler through the item's user data. If there is no item, or the handler is not an
// OnlineSetupScreen, the event is returned as not handled.
bool OnlineSetupScreen::OnSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<OnlineSetupScreen*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleSetupEvent(pItem, pEvent);
}

bool OnlineSetupScreen::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case kEvent_Entered:
        // The gamer who entered is kept so that OpenPlayerSetup() can look up that gamer's GUI
        // user when the slot is pressed later.
        m_Gamer = GamerOfUser(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        return HandleEvent(pItem, pEvent);
    case kEvent_Button:
        if (IsFrom(pEvent, "PlayerSlot"))
        {
            // No choice is lost by this reset: Commit() or Continue() writes the chosen round type
            // into the cache when the player moves on.
            FeOnlineCache::SetRoundType(0);
            OpenPlayerSetup();
            return true;
        }
        return HandleEvent(pItem, pEvent);
    case kEvent_Current:
        // Paired with the 1.0 in the kEvent_Left case, which undoes the scale when the screen
        // stops being current. Both events end here and do not reach HandleEvent().
        FeSetForegroundTargetScale(1.2f);
        return true;
    case kEvent_Left:
        FeSetForegroundTargetScale(1.0f);
        return true;
    default:
        return HandleEvent(pItem, pEvent);
    }
}

void OnlineSetupScreen::RefreshPlayerSlot()
{
    auto* pButton = Gui::Cast<FeTeamButton>(m_Screen.FindItem("PlayerSlot").Get());
    // The slot shows team 0, so at least one team must exist. Without one this is reported and the
    // button keeps what it showed.
    if (!pButton || !QOR_CHECK(g_MatchTeamData.NumTeams > 0, "Slot < g_MatchTeamData.NumTeams"))
        return;
    FeTeamRecordView view;
    ScreenVsGameSetupHandler::MakeRecordView(0, view);
    FeTeamButton::SetTeam(pButton, view, true, false, -1, false);
}

void OnlineSetupScreen::OpenPlayerSetup()
{
    // A pointer still set means a player card is already open, so a second press opens no other.
    // The pointer is cleared by OnPlayerSetupClosed() and by each screen's OnEnter().
    if (!QOR_CHECK(m_pPlayerSetupScreen == nullptr, "m_pPlayerSetupScreen == 0") || g_MatchTeamData.NumTeams == 0)
        return;
    // A negative result means the gamer has no GUI user at the moment; the card is then opened for
    // the screen's own user, m_GuiUser.
    const int32_t nUser = UserMan::FindGuiUserByGamer(HandleOf(m_Gamer));
    auto* pCard = dynamic_cast<ScreenVersusPlayerCardHandler*>(FeGotoScreen(
        Gui::Hash("ScreenVersusPlayerCard"), kSeconds, static_cast<uint32_t>(nUser >= 0 ? nUser : m_GuiUser)));
    if (!pCard)
        return;
    m_pPlayerSetupScreen = pCard;
    pCard->SetupOnline(0, true, false, false, FeOnlineCache::GetGameType() == kNetGame_Ranked);
    pCard->AddObserver(&OnlineSetupScreen::OnPlayerSetupClosed, this);
}

void OnlineSetupScreen::OnPlayerSetupClosed(void* pContext)
{
    // The slot is redrawn because the card may have changed the team. Clearing the pointer
    // afterwards is what allows the card to be opened again.
    if (OnlineSetupScreen* pScreen = Context<OnlineSetupScreen>(pContext))
    {
        pScreen->RefreshPlayerSlot();
        pScreen->m_pPlayerSetupScreen = nullptr;
    }
}

// Replaces the cached list with a single gamer, the one whose user pressed the button. That need
// not be the gamer who entered the screen, so m_Gamer is not used here.
void OnlineSetupScreen::CacheSearchingGamer(const Gui::BaseEventImpl* pEvent)
{
    FeOnlineCache::SetGamers({GamerOfUser(static_cast<int32_t>(FeEventUser(pEvent, 0)))});
}

// --- Quick ------------------------------------------------------------------------

ScreenQuickGameHandler::ScreenQuickGameHandler(const Gui::Object& parent, Gui::Hash screenId)
    : OnlineSetupScreen(parent, screenId, kNetGame_Quick)
{
}

FeBaseScreenHandler* ScreenQuickGameHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                    const FeScreenArgument&)
{
    return new ScreenQuickGameHandler(parent, screenId);
}

void ScreenQuickGameHandler::OnEnter()
{
    m_pPlayerSetupScreen = nullptr;
    RefreshPlayerSlot();
}

bool ScreenQuickGameHandler::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_Button)
    {
        // Each button stands for a whole game mode, so a press is also the start of the search. A
        // button outside the table, such as PlayerSlot, falls through to the base class.
        static const struct
        {
            const char* pszItem;
            eRoundType round;
        } c_aModes[] = {{"Deathmatch", kRoundType_DeathMatch}, {"Reduz", kRoundType_Forts}, {"Classic", kRoundType_Classic}};
        for (const auto& mode : c_aModes)
            if (IsFrom(pEvent, mode.pszItem))
            {
                // Not consumed: the button goes on to the search.
                Commit(pEvent, mode.round);
                return HandleEvent(pItem, pEvent);
            }
    }
    return OnlineSetupScreen::HandleSetupEvent(pItem, pEvent);
}

// A quick game has no options to read: both slot limits are two, and the scheme and the win limit
// come from the quick game scheme of the round. Everything is in the cache before the caller
// passes the event on.
void ScreenQuickGameHandler::Commit(const Gui::BaseEventImpl* pEvent, eRoundType roundType)
{
    FeOnlineCache::SetMinSlots(kMinPlayers);
    FeOnlineCache::SetMaxSlots(kMinPlayers);
    FeOnlineCache::SetGameType(kNetGame_Quick);
    FeOnlineCache::SetRoundType(roundType);
    const Scheme scheme = SchemeMan::CloneQuickGameScheme(roundType);
    FeOnlineCache::SetScheme(scheme);
    FeOnlineCache::SetMaxWins(scheme.GetRoundsToWin());
    CacheSearchingGamer(pEvent);
}

// --- Ranked -----------------------------------------------------------------------

ScreenRankedGameHandler::ScreenRankedGameHandler(const Gui::Object& parent, Gui::Hash screenId)
    : OnlineSetupScreen(parent, screenId, kNetGame_Ranked)
{
}

FeBaseScreenHandler* ScreenRankedGameHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                     const FeScreenArgument&)
{
    return new ScreenRankedGameHandler(parent, screenId);
}

void ScreenRankedGameHandler::OnEnter()
{
    m_pPlayerSetupScreen = nullptr;
    RefreshPlayerSlot();
    if (FeMultiStateButton* p = Option(m_Screen, "GameMode"))
        p->SetValueMap(FeGetValueMapView(kMap_SearchRound), 3);
    // The second argument is an entry number, not a player count. Entry 0 is the two player entry,
    // the one a forts game is put on.
    if (FeMultiStateButton* p = Option(m_Screen, "MaxPlayers"))
        p->SetValueMap(FeGetValueMapView(kMap_TwoToFour), 2);
    if (FeMultiStateButton* p = Option(m_Screen, "XPRange"))
        p->SetValueMap(FeGetValueMapView(kMap_Unlimited), 0);
}

bool ScreenRankedGameHandler::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_Button)
    {
        // Both buttons need the same check, since either can break the forts rule: choosing forts
        // while more players are set, or raising the players while forts is chosen.
        if (IsFrom(pEvent, "GameMode") || IsFrom(pEvent, "MaxPlayers"))
        {
            // A forts game is always a game of two.
            if (RoundValue(m_Screen, "GameMode", true) == kRoundType_Forts)
                if (FeMultiStateButton* p = Option(m_Screen, "MaxPlayers"))
                    p->SetEntry(0);
            return true;
        }
        if (IsFrom(pEvent, "Search"))
        {
            Commit(pEvent);
            return HandleEvent(pItem, pEvent);
        }
    }
    return OnlineSetupScreen::HandleSetupEvent(pItem, pEvent);
}

void ScreenRankedGameHandler::Commit(const Gui::BaseEventImpl* pEvent)
{
    const uint32_t uRound = RoundValue(m_Screen, "GameMode", true);
    // The fallback 0 lies outside the range of two to four, so a missing button shows up in the
    // check below and does not pass for a real player count.
    const int32_t nPlayers = Value<uint8_t>(m_Screen, "MaxPlayers", FeGetTwoToFourMapping(), 0);
    QOR_CHECK(nPlayers >= kMinPlayers && nPlayers <= kMaxPlayers,
              "(NumPlayers >= kMinRankedGamePlayers) && (NumPlayers <= kMaxRankedGamePlayers)");
    FeOnlineCache::SetRoundType(static_cast<int32_t>(uRound));
    FeOnlineCache::SetMinSlots(kMinPlayers);
    FeOnlineCache::SetMaxSlots(nPlayers);
    // A scheme is looked up by round type, so a search for any round carries an empty one. The
    // cast to eRoundType is made only for a specific round.
    FeOnlineCache::SetScheme(uRound == kFeRound_Any ? Scheme()
                                                    : SchemeMan::CloneRankedGameScheme(static_cast<eRoundType>(uRound)));
    // This screen has no MaxWins button; writing -1 replaces a limit that a quick or custom search
    // may have left in the cache.
    FeOnlineCache::SetMaxWins(-1);
    CacheSearchingGamer(pEvent);
}

// --- Unranked ---------------------------------------------------------------------

ScreenUnrankedGameHandler::ScreenUnrankedGameHandler(const Gui::Object& parent, Gui::Hash screenId)
    : OnlineSetupScreen(parent, screenId, kNetGame_Unranked)
{
}

FeBaseScreenHandler* ScreenUnrankedGameHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenUnrankedGameHandler(parent, screenId);
}

void ScreenUnrankedGameHandler::OnEnter()
{
    m_pPlayerSetupScreen = nullptr;
    ReleasePickList();
    m_uScheme = -1;
    // Set by hand and not read from the GameMode button until that changes, so this value and the
    // button's starting entry below have to agree.
    m_RoundType = kFeRound_Any;
    RefreshPlayerSlot();
    if (FeMultiStateButton* p = Option(m_Screen, "GameMode"))
        p->SetValueMap(FeGetValueMapView(kMap_SearchRound), 3);
    if (FeMultiStateButton* p = Option(m_Screen, "MaxPlayers"))
        p->SetValueMap(FeGetValueMapView(kMap_TwoToFour), 2);
    if (FeMultiStateButton* p = Option(m_Screen, "XPRange"))
        p->SetValueMap(FeGetValueMapView(kMap_Unlimited), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "MaxWins"))
        p->SetValueMap(WinsView(), 2);
    UpdateSchemeText();
}

bool ScreenUnrankedGameHandler::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_Button)
    {
        if (IsFrom(pEvent, "GameMode"))
        {
            m_RoundType = RoundValue(m_Screen, "GameMode", true);
            // A scheme index counts within the list of one round type. Kept across a change of
            // mode it would name a different scheme, so the choice goes back to any.
            m_uScheme = -1;
            UpdateSchemeText();
            return true;
        }
        if (IsFrom(pEvent, "Scheme"))
        {
            OpenSchemePickList();
            return true;
        }
        if (IsFrom(pEvent, "Search"))
        {
            Commit(pEvent);
            return HandleEvent(pItem, pEvent);
        }
    }
    return OnlineSetupScreen::HandleSetupEvent(pItem, pEvent);
}

void ScreenUnrankedGameHandler::Commit(const Gui::BaseEventImpl* pEvent)
{
    const int32_t nPlayers = Value<uint8_t>(m_Screen, "MaxPlayers", FeGetTwoToFourMapping(), 0);
    QOR_CHECK(nPlayers >= kMinPlayers && nPlayers <= kMaxPlayers,
              "(NumPlayers >= kMinUnrankedGamePlayers) && (NumPlayers <= kMaxUnrankedGamePlayers)");
    const int32_t nWins = Value<uint8_t>(m_Screen, "MaxWins", SchemeValueMapping::GetRoundsToWinMapping(), 0);
    // Either a negative index or an open round type means any scheme, and an empty one is cached.
    // The test comes first because GetScheme() is given both values as casts that would hide those
    // two markers.
    const Scheme scheme = m_uScheme < 0 || m_RoundType == kFeRound_Any
                              ? Scheme()
                              : SchemeMan::GetScheme(static_cast<eRoundType>(m_RoundType), static_cast<uint32_t>(m_uScheme));
    FeOnlineCache::SetRoundType(static_cast<int32_t>(m_RoundType));
    FeOnlineCache::SetMaxSlots(nPlayers);
    FeOnlineCache::SetMaxWins(nWins);
    FeOnlineCache::SetMinSlots(kMinPlayers);
    FeOnlineCache::SetScheme(scheme);
    CacheSearchingGamer(pEvent);
}

void ScreenUnrankedGameHandler::UpdateSchemeText()
{
    if (m_uScheme >= 0 && m_RoundType != kFeRound_Any)
    {
        const eRoundType round = static_cast<eRoundType>(m_RoundType);
        if (QOR_CHECK(static_cast<uint32_t>(m_uScheme) < SchemeMan::GetNumSchemes(round), "m_uScheme < uNumSchemes"))
        {
            const XString name = SchemeMan::GetSchemeName(round, static_cast<uint32_t>(m_uScheme));
            SetText(m_Screen, "Scheme.TextValue", Gui::LookupText(name));
            return;
        }
    }
    // Reached for an open round, for no choice, and for an index past the end of the list.
    // Resetting the index keeps what Commit() will read in step with the text shown.
    m_uScheme = -1;
    SetTextKey(m_Screen, "Scheme.TextValue", "Gui.Common.Any");
}

void ScreenUnrankedGameHandler::OpenSchemePickList()
{
    ReleasePickList();
    m_pSchemePickList = new FePickList(Gui::Hash("ScreenPickListLeft"), static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
    m_pSchemePickList->AddRef();
    // The entry for any scheme carries 0xFFFFFFFF, which OnSchemePicked() casts to int32_t as -1,
    // the same value m_uScheme holds when nothing is chosen.
    m_pSchemePickList->AddEnabledEntry(Gui::Text(Gui::LookupText("Gui.Common.Any")), Gui::Text(), 0xFFFFFFFFu, 0);
    if (m_RoundType != kFeRound_Any)
    {
        const eRoundType round = static_cast<eRoundType>(m_RoundType);
        // The value stored with an entry is the scheme's index in the full list, not its position
        // among the visible ones. If scheme 1 is hidden, the entries carry 0 and 2, and a picked 2
        // still names the right scheme.
        for (uint32_t u = 0; u < SchemeMan::GetNumSchemes(round); ++u)
            if (!SchemeMan::GetListedScheme(round, u).IsHidden())
                m_pSchemePickList->AddEnabledEntry(Gui::Text(Gui::LookupText(SchemeMan::GetSchemeName(round, u))),
                                                   Gui::Text(), u, 0);
    }
    m_pSchemePickList->AddObserver(&ScreenUnrankedGameHandler::OnSchemePicked, this);
    m_pSchemePickList->Open();
}

void ScreenUnrankedGameHandler::OnSchemePicked(uint32_t uValue, uint32_t, int32_t nResult, void* pContext)
{
    auto* pScreen = Context<ScreenUnrankedGameHandler>(pContext);
    if (!pScreen)
        return;
    // Result 1 takes the picked value and 0 leaves the earlier choice alone; another result is
    // reported and changes nothing. The list is released in all these cases.
    if (nResult == 1)
    {
        pScreen->m_uScheme = static_cast<int32_t>(uValue);
        pScreen->UpdateSchemeText();
    }
    else
        QOR_CHECK(nResult == 0, "shouldn't get this response - different bits of code are mismatched in their expectations");
    pScreen->ReleasePickList();
}

// --- Create match -----------------------------------------------------------------

ScreenCreateMatchHandler::ScreenCreateMatchHandler(const Gui::Object& parent, Gui::Hash screenId, int32_t nGameType)
    : OnlineSetupScreen(parent, screenId, nGameType), m_GameType(nGameType)
{
}

FeBaseScreenHandler* ScreenCreateMatchHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                      const FeScreenArgument& argument)
{
    // The game type comes from the argument given with the screen change, which lets two screen
    // names share this handler. ApplySchemeDefaults() reports a value that is neither ranked nor
    // unranked.
    return new ScreenCreateMatchHandler(parent, screenId, argument.nValue);
}

void ScreenCreateMatchHandler::OnEnter()
{
    if (FeMultiStateButton* p = Option(m_Screen, "GameMode"))
        p->SetValueMap(FeGetValueMapView(kMap_Round), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "Players"))
        p->SetValueMap(FeGetValueMapView(kMap_TwoToFour), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "FriendSlots"))
        p->SetValueMap(FeGetValueMapView(kMap_Slots2), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "Turn"))
        p->SetValueMap(TurnView(), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "Wins"))
        p->SetValueMap(WinsView(), 0);
    if (FeMultiStateButton* p = Option(m_Screen, "Teleport"))
        p->SetValueMap(FeGetValueMapView(kMap_OnOff), 0);
    // The order matters. The maps must be on the buttons before the round type is read from
    // GameMode, and ApplySchemeDefaults() needs that round type to pick the scheme whose settings
    // it shows.
    OnGameModeChanged();
    ApplySchemeDefaults();
    m_pPlayerSetupScreen = nullptr;
    ReleasePickList();
    RefreshPlayerSlot();
}

void ScreenCreateMatchHandler::OnGameModeChanged()
{
    m_RoundType = RoundValue(m_Screen, "GameMode", false);
    // A created match needs a definite scheme, so a change of mode selects the first of the new
    // list, where the custom search uses -1 for any.
    m_uScheme = 0;
    if (m_GameType == kNetGame_Ranked)
        SetTextKey(m_Screen, "Scheme.TextValue", "Gui.Common.Ranked");
    else
        UpdateSchemeText();
    if (FeOnlineCache::GetGameType() == kNetGame_Ranked && m_RoundType == kRoundType_Forts)
        ForceTwoPlayers();
}

void ScreenCreateMatchHandler::ApplySchemeDefaults()
{
    QOR_CHECK(m_GameType == kNetGame_Ranked || m_GameType == kNetGame_Unranked,
              "(m_GameType == kNetGame_Ranked) || (m_GameType == kNetGame_Unranked)");
    const eRoundType round = static_cast<eRoundType>(m_RoundType);
    const Scheme scheme =
        m_GameType == kNetGame_Ranked ? SchemeMan::CloneRankedGameScheme(round) : SchemeMan::CloneUnrankedGameScheme(round);
    // A button takes an entry, so the scheme's value is first searched in the map. A turn time the
    // map lacks is reported and shown as entry 0.
    if (FeMultiStateButton* p = Option(m_Screen, "Turn"))
        p->SetEntry(EntryOf(SchemeValueMapping::GetTurnTimeMapping(), scheme.GetTurnTime()));
    // An invalid scheme counts as teleport off.
    if (FeMultiStateButton* p = Option(m_Screen, "Teleport"))
        p->SetEntry(EntryOf(FeGetOnOffMapping(), scheme.IsValid() && scheme.GetTeleportIn()));
}

void ScreenCreateMatchHandler::UpdateFriendSlots()
{
    uint32_t uPlayers = Value<uint8_t>(m_Screen, "Players", FeGetTwoToFourMapping(), 0);
    // The fallback to two also protects the map index below. With a count of 0 it would come to 9
    // + 0 - 2 = 7, which is kMap_Unlimited and not a friend slot map.
    if (!QOR_CHECK(uPlayers >= 2 && uPlayers <= 4, "uMaxSlots >= 2 && uMaxSlots <= 4"))
        uPlayers = 2;
    FeMultiStateButton* pFriends = Option(m_Screen, "FriendSlots");
    const ValueMap<uint8_t>* pMap = FeGetSlotCountMapping(uPlayers);
    if (!pFriends || !pMap)
        return;
    const uint32_t uLast = pMap->GetNumEntries() - 1;
    // The new map may be shorter than the old one, so the current entry is held to its last. If
    // entry 4 was set and the new map has three entries, uLast is 2 and the button moves to entry
    // 2.
    const uint32_t uEntry = pFriends->GetEntry() < uLast ? pFriends->GetEntry() : uLast;
    pFriends->SetValueMap(FeGetValueMapView(kMap_Slots2 + uPlayers - 2), uEntry);
}

void ScreenCreateMatchHandler::ForceTwoPlayers()
{
    // Has to come before UpdateFriendSlots(), which reads the player count back from this button
    // to choose the friend slot map.
    if (FeMultiStateButton* p = Option(m_Screen, "Players"))
        p->SetEntry(0);
    if (m_GameType != kNetGame_Ranked)
        UpdateFriendSlots();
}

void ScreenCreateMatchHandler::UpdateSchemeText()
{
    const eRoundType round = static_cast<eRoundType>(m_RoundType);
    // Unlike the custom search there is no entry for any scheme, so an index past the end is
    // reported and replaced by the first scheme.
    if (!QOR_CHECK(m_uScheme < SchemeMan::GetNumSchemes(round), "m_uScheme < uNumSchemes"))
        m_uScheme = 0;
    const XString name = SchemeMan::GetSchemeName(round, m_uScheme);
    SetText(m_Screen, "Scheme.TextValue", Gui::LookupText(name));
}

void ScreenCreateMatchHandler::OpenSchemePickList()
{
    ReleasePickList();
    m_pSchemePickList = new FePickList(Gui::Hash("ScreenPickListLeft"), static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
    m_pSchemePickList->AddRef();
    const eRoundType round = static_cast<eRoundType>(m_RoundType);
    // An unranked match may be created with the hidden schemes too; for other game types they are
    // left out of the list.
    const bool bEvery = FeOnlineCache::GetGameType() == kNetGame_Unranked;
    for (uint32_t u = 0; u < SchemeMan::GetNumSchemes(round); ++u)
        if (bEvery || !SchemeMan::GetListedScheme(round, u).IsHidden())
            m_pSchemePickList->AddEnabledEntry(Gui::Text(Gui::LookupText(SchemeMan::GetSchemeName(round, u))),
                                               Gui::Text(), u, 0);
    m_pSchemePickList->AddObserver(&ScreenCreateMatchHandler::OnSchemePicked, this);
    m_pSchemePickList->Open();
}

void ScreenCreateMatchHandler::OnSchemePicked(uint32_t uValue, uint32_t, int32_t nResult, void* pContext)
{
    auto* pScreen = Context<ScreenCreateMatchHandler>(pContext);
    if (!pScreen)
        return;
    if (nResult == 1)
    {
        // The value can be taken as it is, since each entry of this list carries a scheme index.
        pScreen->m_uScheme = uValue;
        pScreen->UpdateSchemeText();
    }
    else
        QOR_CHECK(nResult == 0, "shouldn't get this response - different bits of code are mismatched in their expectations");
    pScreen->ReleasePickList();
}

void ScreenCreateMatchHandler::Continue(uint32_t uUser)
{
    const int32_t nPlayers = Value<uint8_t>(m_Screen, "Players", FeGetTwoToFourMapping(), 0);
    QOR_CHECK(nPlayers >= kMinPlayers && nPlayers <= kMaxPlayers,
              "(NumPlayers >= kMinRankedGamePlayers) && (NumPlayers <= kMaxRankedGamePlayers)");
    // The friend slot mapping depends on the player count, just as in UpdateFriendSlots(). A count
    // out of range gives no mapping, and ValueOf() then returns the fallback of no friend slots.
    const ValueMap<uint8_t>* pSlots =
        nPlayers >= kMinPlayers && nPlayers <= kMaxPlayers ? FeGetSlotCountMapping(static_cast<uint32_t>(nPlayers)) : nullptr;
    const int32_t nFriends = Value<uint8_t>(m_Screen, "FriendSlots", pSlots, 0);
    QOR_CHECK(nPlayers >= nFriends, "NumPlayers >= FriendSlots");
    const eRoundType round = static_cast<eRoundType>(m_RoundType);
    Scheme scheme = m_GameType == kNetGame_Ranked ? SchemeMan::CloneRankedGameScheme(round)
                                                  : SchemeMan::GetScheme(round, m_uScheme);
    if (scheme.IsValid())
    {
        // The options on the screen override what the scheme brought along. The last arguments
        // apply when a button is missing or its entry is off the map: one win, no teleport and a
        // turn time of 30.
        scheme.SetRoundsToWin(Value<uint8_t>(m_Screen, "Wins", SchemeValueMapping::GetRoundsToWinMapping(), 1));
        scheme.SetTeleportIn(Value<bool>(m_Screen, "Teleport", FeGetOnOffMapping(), false));
        scheme.SetTurnTime(Value<uint8_t>(m_Screen, "Turn", SchemeValueMapping::GetTurnTimeMapping(), 30));
    }
    FeOnlineCache::SetScheme(scheme);
    // Public and private slots together make up the player count: four players with one friend
    // slot give three public and one private. The check above reports more friend slots than
    // players, which would make this negative.
    FeOnlineCache::SetPublicSlots(nPlayers - nFriends);
    FeOnlineCache::SetRoundType(static_cast<int32_t>(m_RoundType));
    FeOnlineCache::SetPrivateSlots(nFriends);
    FeOnlineCache::SetGamers({GamerOfUser(static_cast<int32_t>(uUser))});
    // Made last, once the set-up above is in the cache. This handler keeps no pointer to the
    // dialog.
    new CreateLobbyDialog(uUser);
}

bool ScreenCreateMatchHandler::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_Button)
    {
        if (IsFrom(pEvent, "Continue"))
        {
            Continue(FeEventUser(pEvent, 0));
            return true;
        }
        if (IsFrom(pEvent, "Players"))
        {
            // A ranked forts game stays at two players, so a change of the Players button is put
            // back at once.
            if (FeOnlineCache::GetGameType() == kNetGame_Ranked &&
                RoundValue(m_Screen, "GameMode", false) == kRoundType_Forts)
                ForceTwoPlayers();
            if (m_GameType != kNetGame_Ranked)
                UpdateFriendSlots();
            return true;
        }
        if (IsFrom(pEvent, "FriendSlots"))
        {
            // Fits the entry again to the map for the current player count. Ranked matches leave
            // their friend slots alone.
            if (m_GameType != kNetGame_Ranked)
                UpdateFriendSlots();
            return true;
        }
        if (IsFrom(pEvent, "Scheme"))
        {
            OpenSchemePickList();
            return true;
        }
        if (IsFrom(pEvent, "GameMode"))
        {
            OnGameModeChanged();
            return true;
        }
    }
    // What is left, PlayerSlot and the events other than buttons among it, belongs to the common
    // frame. The buttons answered above return true and so never reach HandleEvent().
    return OnlineSetupScreen::HandleSetupEvent(pItem, pEvent);
}
