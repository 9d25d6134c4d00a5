/*
 * Runs the versus set-up screen: up to four teams and the scheme options are edited in the shared
 * UserMatchParameters and g_MatchTeamData, then turned into a match. Gui events enter through
 * HandleSetupEvent, which opens a pick list, a player card or the scheme editor; their callbacks
 * change the line-up or scheme and redraw it with RefreshSlots or ShowScheme. Work that must wait,
 * such as a loading save or an open dialog, is a member function in m_UpdateSub, run on pump
 * events until it clears itself. StartMatch requests the match state; MatchOver takes the computer
 * players out again once the front end is back.
 */
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/matchsetup/GuestLook.h"
#include "grubs/matchsetup/SchemeMapView.h"
#include "grubs/matchsetup/ScreenSchemeHandler.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformServices.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kBackSeconds = 1.5f;
// A versus team name holds at most this many characters.
constexpr size_t kMaxTeamName = 15;

// The four scheme options and their maps; the views are made when a screen
// shows them (the maps live as long as the scheme manager).
struct Option
{
    const char* pszButton;
    // A function rather than a pointer, so the map is fetched when a screen needs it and not
    // during static initialisation. It may return null; ShowScheme and ReadOptions then skip the
    // option.
    const ValueMap<uint8_t>* (*pfnMap)();
};
// The order is a contract: ShowScheme pairs index 0, 1 and 2 with rounds to win, round time and
// turn time, and ReadOptions picks the setter by the same index. Teleport is a yes/no value with a
// map of another type, so both methods handle it apart from this table.
const Option c_aByteOptions[] = {{"Wins", &SchemeValueMapping::GetRoundsToWinMapping},
                                 {"Round", &SchemeValueMapping::GetRoundTimeMapping},
                                 {"Turn", &SchemeValueMapping::GetTurnTimeMapping}};

// Yields null when the screen has no such multi-state button; callers test for it, so a layout may
// leave an option out.
FeMultiStateButton* OptionButton(const Gui::GridItem& screen, const char* pszName)
{
    return Gui::Cast<FeMultiStateButton>(screen.FindItem(pszName).Get());
}

// The entry of the value in the map; a value no entry holds is reported and
// shows entry 0, which the start then writes into the scheme.
template <class T>
uint32_t EntryOf(const ValueMap<T>* pMap, T value)
{
    // The first entry with an equal value wins. With entries 1, 2, 3 and the value 3 the result is
    // 2; a null map skips the loop and ends in the report below.
    for (uint32_t u = 0; pMap && u < pMap->GetNumEntries(); ++u)
        if (pMap->GetValue(u) == value)
            return u;
    QOR_CHECK(false, "a scheme value the option's map holds");
    return 0;
}

// A user without a gamer, or a negative user number from a screen nobody owns, is expected to end
// as an invalid Gamer; callers test IsValid before they rely on it.
XPlatform::Gamer GamerOfUser(int32_t nUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    return gamer ? XPlatform::Gamer(gamer.Get()) : XPlatform::Gamer();
}

// The portal and the match parameters deal in Gamer, while UserMan looks players up by handle;
// this bridges the two for the same underlying object.
XPlatform::Handle<XPlatform::GamerImpl> HandleOf(const XPlatform::Gamer& gamer)
{
    return XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(gamer.Get()));
}

// The range test has to come first: callers pass entries that may still hold kInvalidPeep, and the
// flags must not be read for a number past the last peep.
bool IsPeepActive(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps && (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0;
}

// The team fill rule: the gamer's stable (the cache's, else his save's);
// classic rounds play four soldiers.
bool FillFromGamer(const XPlatform::Gamer& gamer, UserTeamData& team)
{
    // Declared outside the condition because pStable may point at it until the end of the
    // function.
    UserStableData stable;
    const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromGamer(gamer));
    // The save is read only when the cache has nothing for this gamer, and only for a valid gamer.
    if (!pStable && gamer.IsValid() && SaveGameHelper::ReadStable(gamer.GetCode(), stable))
        pStable = &stable;
    // The team is still untouched here, so a caller that ignores the result, as AddGuest does,
    // goes on with a default team.
    if (!pStable)
        return false;
    if (UserMatchParameters::GetRoundType() == kRoundType_Classic)
        pStable->SetTeamFromSoldiers(team);
    else
        pStable->SetTeamFromStable(team);
    team.SetName(pStable->GetName());
    return true;
}

// A fort other than the excluded one, drawn from the graphical stream: the
// pick happens in a GUI event, outside the logic's steps, and the result is
// kept in the team.
void GiveRandomFort(UserTeamData& team, const char* pszExclude)
{
    XString fort;
    // When no fort can be drawn the team keeps the one it has. A null pszExclude leaves no fort
    // out, as for computer teams; a guest passes his host's fort so that the two differ.
    if (XFAILED(ResourceGroupMan::PickRandomFort(&fort, pszExclude, &QorGraphicRandAny)))
        return;
    UserTeamAppearance looks = team.GetAppearance();
    looks.m_FortGID = fort;
    team.SetAppearance(looks);
}

// Turns the untyped pointer given to AddObserver back into the handler. A null pointer is reported
// and handed on as null, so the callbacks test the result before they use it.
ScreenVsGameSetupHandler* Context(void* pContext)
{
    QOR_CHECK(pContext != nullptr, "Context");
    return static_cast<ScreenVsGameSetupHandler*>(pContext);
}
} // namespace

ScreenVsGameSetupHandler::ScreenVsGameSetupHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    for (uint32_t& rPeep : m_CpuPeeps)
        rPeep = UserMan::kInvalidPeep;
    // An entry counts as a guest when its peep is active, so an unused one must hold the invalid
    // mark. A leftover number could be another player's peep, and the destructor would remove him.
    for (uint32_t& rPeep : m_GuestPeeps)
        rPeep = UserMan::kInvalidPeep;
    // From here on the screen's events reach OnSetupEvent, which is why the peep tables are filled
    // in first.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenVsGameSetupHandler::OnSetupEvent);
}

// Undoes what the screen did to shared state: the owner stays signed in but gives up his match
// slot, the line-up and scheme are cleared, and the players added here leave. Whatever could still
// call back or be left open, the match observer, the dialog and the pick list, is dropped as well.
ScreenVsGameSetupHandler::~ScreenVsGameSetupHandler()
{
    // Looked up before anything is removed, because the loop over the peeps below must recognise
    // the owner and leave him signed in.
    const uint32_t uOwnerPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    if (IsPeepActive(uOwnerPeep))
        UserMan::SetPeepSlot(uOwnerPeep, -1);
    PublishPresence(GamerOfUser(m_GuiUser), 1, "FrontEndGeneral");
    UserMatchParameters::ClearScheme();
    UserMatchParameters::ClearTeams();
    // Every guest and every other local player this screen signed in goes.
    for (uint32_t& rPeep : m_GuestPeeps)
    {
        if (IsPeepActive(rPeep))
            UserMan::RemovePeep(rPeep);
        rPeep = UserMan::kInvalidPeep;
    }
    for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
    {
        if (u == uOwnerPeep || !IsPeepActive(u))
            continue;
        // Guests were removed just above, so this loop is about players with a gamer of their own;
        // a peep without one has no cached stable, save or presence to clean up and is passed
        // over.
        const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(u);
        if (!gamer)
            continue;
        const XPlatform::Gamer other(gamer.Get());
        // The cache entry, the save registration and the presence go while the gamer is still
        // attached to his peep; the peep itself goes last.
        UserDataCache::RemoveUser(UserDataToken::FromGamer(other));
        if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
            pSaves->UnregisterGamer(other);
        PublishPresence(other, 0, nullptr);
        UserMan::RemovePeep(u);
    }
    // The game state holds this handler's address as the callback context. If the observer stayed
    // registered, a later state change would call into a deleted object.
    if (m_bObserving)
        if (GameState* pState = GameState::GetInstance())
            pState->RemoveObserver(&ScreenVsGameSetupHandler::OnMatchOver);
    m_NavLinks.Clear();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = nullptr;
}

FeBaseScreenHandler* ScreenVsGameSetupHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                      const FeScreenArgument&)
{
    return new ScreenVsGameSetupHandler(parent, screenId);
}

// Opens the card over this screen and shuts the screen off from input meanwhile. The mask of 0 set
// here is lifted again in one of two places: below when no card comes back, or in
// PlayerCardClosed.
void ScreenVsGameSetupHandler::OpenPlayerCard(uint32_t uSlot)
{
    if (!QOR_CHECK(m_pPlayerSetupScreen == nullptr, "m_pPlayerSetupScreen == 0"))
        return;
    // The card belongs to the slot's own player when he sits at this
    // machine; guests' and computer teams are the owner's to change.
    int32_t nUser = m_GuiUser;
    const XPlatform::Gamer gamer = UserMatchParameters::GetSlotGamer(uSlot);
    if (gamer.IsValid())
    {
        // Falls back to the owner when the slot's gamer has no user number at this machine. If
        // user 2 owns slot 1, the card opens for user 2 and its input mask becomes 1 << 2 = 4, so
        // the screen's owner cannot steer it.
        const int32_t nGamerUser = UserMan::FindGuiUserByGamer(HandleOf(gamer));
        if (nGamerUser >= 0)
            nUser = nGamerUser;
    }
    if (m_Screen.IsValid())
        m_Screen->SetUserMask(0);
    // Nothing comes back when the card is already on top: leave that card
    // alone rather than set it up a second time.
    auto* pCard = dynamic_cast<ScreenVersusPlayerCardHandler*>(
        FeGotoScreen(Gui::Hash("ScreenVersusPlayerCard"), kBackSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : 0u));
    if (!pCard)
    {
        if (m_Screen.IsValid())
            m_Screen->SetUserMask(OwnerMask());
        return;
    }
    // Remembered until the card closes; while it is set, OpenPlayerCard refuses to open another
    // one.
    m_pPlayerSetupScreen = pCard;
    pCard->Setup(uSlot, UserMatchParameters::IsSlotAI(uSlot), false, nUser == m_GuiUser);
    if (pCard->GetScreen().IsValid())
        pCard->GetScreen()->SetUserMask(nUser >= 0 && nUser < 32 ? 1u << static_cast<uint32_t>(nUser) : OwnerMask());
    // Registered last, once the card has been set up and given its input mask. The callback brings
    // PlayerCardClosed, which hands input back to the owner.
    pCard->AddObserver(&ScreenVsGameSetupHandler::OnPlayerCardClosed, this);
}

void ScreenVsGameSetupHandler::OnPlayerCardClosed(void* pContext)
{
    if (QOR_CHECK(pContext != nullptr, "Context"))
        static_cast<ScreenVsGameSetupHandler*>(pContext)->PlayerCardClosed();
}

void ScreenVsGameSetupHandler::PlayerCardClosed()
{
    // Cleared first: the card is going away, and the next OpenPlayerCard requires this to be null.
    m_pPlayerSetupScreen = nullptr;
    // A guest whose team left with its host's (or on its own card) gives
    // his player back.
    for (uint32_t& rPeep : m_GuestPeeps)
    {
        if (!IsPeepActive(rPeep))
            continue;
        // A guest peep is in use while some guest slot still names it. The whole line-up is
        // searched because removing a team may have moved the others to different slots.
        bool bInUse = false;
        for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
            if (UserMatchParameters::IsSlotGuest(s) && UserMatchParameters::GetSlotGuestPeep(s) == rPeep)
                bInUse = true;
        if (bInUse)
            continue;
        UserMan::RemovePeep(rPeep);
        // Frees the entry, so the next guest may take this number again.
        rPeep = UserMan::kInvalidPeep;
    }
    RefreshSlots();
    if (m_Screen.IsValid())
        m_Screen->SetUserMask(OwnerMask());
}

// The screen stores its handler as user data. An item without one, or with a handler of another
// class, makes the event count as not handled.
bool ScreenVsGameSetupHandler::OnSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenVsGameSetupHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleSetupEvent(pItem, pEvent);
}

// One bit per user: user 2 gives 1 << 2 = 4. A screen without an owner (a negative number), or a
// number above 7, accepts input from the first eight users.
uint32_t ScreenVsGameSetupHandler::OwnerMask() const
{
    return m_GuiUser >= 0 && m_GuiUser < 8 ? 1u << m_GuiUser : 0xFFu;
}

void ScreenVsGameSetupHandler::PublishPresence(const XPlatform::Gamer& gamer, int32_t nMode, const char* pszArea) const
{
    if (!gamer.IsValid())
        return;
    // The mode and area are set as shared values first and then published for the one gamer, so
    // the order matters. A null pszArea leaves the area as it was set last.
    PresenceHelper::SetMode(nMode);
    if (pszArea)
        Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(gamer);
}

// Each row names an item and then the items to go to for up, down, left and right. Several names
// stand in one list because targets come and go: later slots may be hidden, RandomMap is hidden
// for forts and Start can be inactive. PlayerSlot01 is visible with or without a team, which makes
// it the last resort on the right side.
void ScreenVsGameSetupHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    using Row = GuiNavLinks::Row;
    static const Row c_aRows[] = {
        {"Scheme", {}, {"Round"}, {}, {"PlayerSlot01"}},
        {"Round", {"Scheme"}, {"Turn"}, {}, {"PlayerSlot02", "PlayerSlot01"}},
        {"Turn", {"Round"}, {"Wins"}, {}, {"PlayerSlot02", "PlayerSlot01"}},
        {"Wins", {"Turn"}, {"Teleport"}, {}, {"PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}},
        {"Teleport",
         {"Wins"},
         {"RandomMap", "Back", "PlayerSlot04", "Start"},
         {},
         {"PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}},
        {"RandomMap", {"Teleport"}, {"Back", "Start"}, {}, {"PlayerSlot04", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}},
        {"Back",
         {"RandomMap", "Teleport"},
         {},
         {},
         {"Start", "PlayerSlot04", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}},
        {"PlayerSlot01", {}, {"PlayerSlot02", "Start", "Round", "Back"}, {"Scheme"}, {}},
        {"PlayerSlot02", {"PlayerSlot01"}, {"PlayerSlot03", "Start", "Wins", "Back"}, {"Round"}, {}},
        {"PlayerSlot03", {"PlayerSlot02"}, {"PlayerSlot04", "Start", "RandomMap", "Back"}, {"Teleport"}, {}},
        {"PlayerSlot04", {"PlayerSlot03"}, {"Start", "Back"}, {"RandomMap", "Back", "Teleport"}, {}},
        {"Start", {"PlayerSlot04", "PlayerSlot03", "PlayerSlot02", "PlayerSlot01"}, {}, {"Back", "RandomMap", "Teleport"}, {}},
    };
    m_NavLinks.AddRows(c_aRows);
}

void ScreenVsGameSetupHandler::ApplyNavLinks() const
{
    // Must run again whenever items appear, vanish or change their active flag, since the links
    // depend on which targets can be used; RefreshSlots therefore ends with it.
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

// Puts the screen into its first state for the scheme chosen beforehand. The round type is settled
// first, because the header, the forts layout and, later, the scheme list depend on it; the
// owner's team is then added to an empty line-up before the slots are drawn.
void ScreenVsGameSetupHandler::OnEnter()
{
    BuildNavLinks();
    if (m_Screen.IsValid())
        m_Screen->SetUserMask(OwnerMask());
    m_GameType = UserMatchParameters::GetScheme().GetGameType();
    // m_GameType indexes the four headers below, so a value past classic must not get through; it
    // is reported and shown as deathmatch.
    if (m_GameType > kRoundType_Classic)
    {
        QOR_CHECK(false, "an unhandled scheme type");
        m_GameType = kRoundType_DeathMatch;
    }
    const bool bForts = m_GameType == kRoundType_Forts;
    if (FeMultiStateButton* pRandom = OptionButton(m_Screen, "RandomMap"))
        pRandom->SetValueMap(FeGetValueMapView(12), bForts ? 0u : 1u);
    UserMatchParameters::SetRandomMap(true);
    static const char* const c_apszHeaders[] = {"Gui.DeathMatch.Header", "Gui.Reduz.Header", "Gui.Racing.Header",
                                                "Gui.Classic.Header"};
    Gui::TextItem(m_Screen.FindItem("TextHeader")).SetTextId(Gui::Hash(c_apszHeaders[m_GameType]));
    if (bForts)
        for (const char* pszItem : {"TextSubHeader03", "RandomMap"})
            if (Gui::BaseItem item = m_Screen.FindItem(pszItem); item.IsValid())
                item->ModifyFlags(Gui::kBaseFlag_Visible, 0);

    // The line-up starts empty, so no guest entry may survive from earlier; AddGuest would
    // otherwise take an active one for occupied.
    for (uint32_t& rPeep : m_GuestPeeps)
        rPeep = UserMan::kInvalidPeep;
    UserMatchParameters::ClearTeams();
    const XPlatform::Gamer owner = GamerOfUser(m_GuiUser);
    UserTeamData team;
    // Without a stable for the owner the line-up stays empty: slot 1 then offers to add a player
    // and Start is inactive.
    if (owner.IsValid() && FillFromGamer(owner, team))
        UserMatchParameters::AddGamerTeam(owner, team);
    ShowScheme();
    RefreshSlots();
    QorPrintf("Versus set-up: entered, round type %u, %u team(s)\n", static_cast<unsigned>(m_GameType),
              static_cast<unsigned>(g_MatchTeamData.NumTeams));
    PublishPresence(owner, 1, "FrontEndVersusMenu");
    ApplyNavLinks();
}

// Copies the match's scheme onto the option buttons and the scheme title. It runs on entry and
// after every change of scheme here, and it overwrites whatever the player had set on the buttons
// but not yet started with.
void ScreenVsGameSetupHandler::ShowScheme()
{
    const Scheme& scheme = UserMatchParameters::GetScheme();
    // The views live as long as the program: the buttons keep a pointer.
    static SchemeMapView s_aViews[] = {SchemeMapView(nullptr), SchemeMapView(nullptr), SchemeMapView(nullptr)};
    // Same order as c_aByteOptions; index i must mean the same option in both.
    const uint8_t auValues[] = {scheme.GetRoundsToWin(), scheme.GetRoundTime(), scheme.GetTurnTime()};
    for (uint32_t i = 0; i < 3; ++i)
    {
        FeMultiStateButton* pButton = OptionButton(m_Screen, c_aByteOptions[i].pszButton);
        const ValueMap<uint8_t>* pMap = c_aByteOptions[i].pfnMap();
        if (!pButton || !pMap)
            continue;
        // The view is replaced in place, so a button that kept its address from an earlier call
        // sees the current map. A local view would leave the button with a dangling pointer.
        s_aViews[i] = SchemeMapView(pMap);
        pButton->SetValueMap(&s_aViews[i], EntryOf(pMap, auValues[i]));
    }
    if (FeMultiStateButton* pTeleport = OptionButton(m_Screen, "Teleport"))
    {
        const bool bOn = scheme.IsValid() && scheme.GetTeleportIn();
        // Entry 0 stands for on and entry 1 for off; an invalid scheme shows off.
        pTeleport->SetValueMap(FeGetValueMapView(0), bOn ? 0u : 1u);
    }
    const XString name = scheme.GetName();
    Gui::TextItem(m_Screen.FindItem("Scheme.TextDescriptive")).SetTextId(Gui::Hash(static_cast<const char*>(name)));
}

// The reverse of ShowScheme, called when the match is about to start: until then changes on the
// buttons live only in the buttons. It edits a copy and hands it back at the end, and an option
// whose button or map is absent keeps the scheme's value.
void ScreenVsGameSetupHandler::ReadOptions()
{
    Scheme scheme = UserMatchParameters::GetScheme();
    if (!scheme.IsValid())
        return;
    // Tells three cases apart: no button gives found = false, a good entry is returned as it is,
    // and an entry outside the map is reported and returned as uEntries, which callers recognise
    // as out of range.
    const auto entry = [&](const char* pszButton, uint32_t uEntries, bool* pbFound) {
        const FeMultiStateButton* pButton = OptionButton(m_Screen, pszButton);
        *pbFound = pButton != nullptr;
        if (!pButton)
            return 0u;
        const uint32_t uEntry = pButton->GetEntry();
        return QOR_CHECK(uEntry < uEntries, "Entry < m_Entries") ? uEntry : uEntries;
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        const ValueMap<uint8_t>* pMap = c_aByteOptions[i].pfnMap();
        bool bFound = false;
        const uint32_t uEntry = pMap ? entry(c_aByteOptions[i].pszButton, pMap->GetNumEntries(), &bFound) : 0;
        // Also covers a null map: the lookup was not made then, bFound is still false, and pMap is
        // not touched below.
        if (!bFound)
            continue;
        // With a map of 5 entries and a button at 7, the lookup returns 5, the test 5 < 5 fails
        // and 0 is written to the scheme.
        const uint8_t uValue = uEntry < pMap->GetNumEntries() ? pMap->GetValue(uEntry) : 0;
        if (i == 0)
            scheme.SetRoundsToWin(uValue);
        else if (i == 1)
            scheme.SetRoundTime(uValue);
        else
            scheme.SetTurnTime(uValue);
    }
    const ValueMap<bool>* pOnOff = FeGetOnOffMapping();
    bool bFound = false;
    const uint32_t uTeleport = pOnOff ? entry("Teleport", pOnOff->GetNumEntries(), &bFound) : 0;
    if (bFound)
        scheme.SetTeleportIn(uTeleport < pOnOff->GetNumEntries() && pOnOff->GetValue(uTeleport));
    UserMatchParameters::SetScheme(scheme);
}

// Collects what a slot button shows about a team. The view is reset first, so an empty slot yields
// a blank view and nothing of an earlier team shines through.
void ScreenVsGameSetupHandler::MakeRecordView(uint32_t uSlot, FeTeamRecordView& rView)
{
    rView = FeTeamRecordView();
    const UserTeamData* pTeam = UserMatchParameters::GetTeamData(uSlot);
    if (!pTeam)
        return;
    rView.uAlliance = pTeam->GetColourIndex();
    rView.bIsAI = pTeam->IsAI();
    // Computer levels are found by comparing character names; when none matches, nAILevel keeps
    // the default of a fresh view.
    if (rView.bIsAI)
        if (const ValueMap<const char*>* pLevels = FeGetCpuCharacterMapping())
            for (uint32_t u = 0; u < pLevels->GetNumEntries(); ++u)
                if (std::strcmp(pLevels->GetValue(u), pTeam->GetAICharacter()) == 0)
                    rView.nAILevel = static_cast<int32_t>(u);
    rView.name = static_cast<const char*>(pTeam->GetName());
    rView.loadoutName = static_cast<const char*>(pTeam->GetLoadoutName());
    // Capped at 4, the number of grubs the view is filled for, as the count also bounds the writes
    // into grubPictures. A missing grub leaves its picture empty.
    rView.nGrubs = pTeam->GetNumGrubs() < 4 ? pTeam->GetNumGrubs() : 4;
    for (int32_t i = 0; i < rView.nGrubs; ++i)
        if (const UserMatchGrub* pGrub = pTeam->GetGrub(static_cast<uint32_t>(i)))
            rView.grubPictures[i] = static_cast<const char*>(pGrub->GetClassSlotAsset());
}

// Redraws the slots from g_MatchTeamData and has to follow each change of the line-up. Teams fill
// the first slots, the next one invites a player and the rest are hidden: with two teams, slots 1
// and 2 show them, slot 3 offers the invitation and slot 4 disappears. With four teams no
// invitation is left.
void ScreenVsGameSetupHandler::RefreshSlots()
{
    bool bFirstFree = true;
    for (uint32_t s = 0; s < kMaxTeamsPerRound; ++s)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "PlayerSlot0%u", s + 1);
        auto* pButton = Gui::Cast<FeTeamButton>(m_Screen.FindItem(szName).Get());
        if (!pButton)
            continue;
        if (s < g_MatchTeamData.NumTeams)
        {
            // The first argument of ModifyFlags holds the flags to clear, the second those to set.
            pButton->ModifyFlags(0, Gui::kBaseFlag_Visible);
            FeTeamRecordView view;
            MakeRecordView(s, view);
            FeTeamButton::SetTeam(pButton, view, true, view.bIsAI, -1, false);
        }
        else if (bFirstFree)
        {
            bFirstFree = false;
            pButton->ModifyFlags(0, Gui::kBaseFlag_Visible);
            FeTeamButton::SetEmpty(pButton, Gui::Hash("Gui.Versus.AddPlayer"));
        }
        else
            pButton->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    }
    // Start is settled before the links are applied, because it is itself a target of the
    // navigation.
    RefreshStart();
    ApplyNavLinks();
}

void ScreenVsGameSetupHandler::RefreshStart()
{
    // Alliances are brought up to date first, since the test below compares the colours they give
    // the teams.
    UserMatchParameters::UpdateAlliances();
    bool bTwo = false;
    // Comparing with team 0 is enough: if every team shares its colour there is one side,
    // otherwise at least two. Colours 0, 0, 1 enable Start; 0, 0, 0 do not, and neither does a
    // line-up of one team or none.
    for (uint32_t s = 1; s < g_MatchTeamData.NumTeams; ++s)
        bTwo |= g_MatchTeamData.Teams[s].GetColourIndex() != g_MatchTeamData.Teams[0].GetColourIndex();
    if (Gui::BaseItem start = m_Screen.FindItem("Start"); start.IsValid())
        start->ModifyFlags(bTwo ? 0u : Gui::kBaseFlag_Active, bTwo ? Gui::kBaseFlag_Active : 0u);
}

std::string ScreenVsGameSetupHandler::GuestTeamName(const char* pszGuestWord, uint32_t uNumber)
{
    char szName[64];
    std::snprintf(szName, sizeof(szName), "%s %u", pszGuestWord ? pszGuestWord : "", uNumber);
    std::string name = szName;
    // The cut may take the number with it: a word of 14 letters with " 2" makes 16 characters and
    // loses the digit. The name is therefore no source for the guest's number.
    return name.size() > kMaxTeamName ? name.substr(0, kMaxTeamName) : name;
}

// Builds the list behind an empty slot in three groups: profiles, guests and computer stables.
// Each entry carries two 32-bit values that SlotPicked decodes, so a change to the encoding here
// has to be made there too.
void ScreenVsGameSetupHandler::OpenAddList()
{
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = new FePickList(Gui::Hash("ScreenPickListLeft"), static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
    // This handler holds its own reference until the pick is handled, a new list replaces this one
    // or the screen goes away.
    m_pPickList->AddRef();
    FePickList& list = *m_pPickList;

    // Signed-in profiles that play no slot yet.
    bool bHeading = false;
    for (const XPlatform::Gamer& gamer : Platform::GetPortal().GetGamers())
    {
        if (!gamer.IsValid())
            continue;
        bool bPlaying = false;
        for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
        {
            const XPlatform::Gamer slotGamer = UserMatchParameters::GetSlotGamer(s);
            // Gamers are compared by code, because the portal and the slot may hold different
            // Gamer objects for the same person.
            bPlaying |= slotGamer.IsValid() && slotGamer.GetCode() == gamer.GetCode();
        }
        if (bPlaying)
            continue;
        if (!bHeading)
            list.AddHeading(Gui::Text(Gui::LookupText("Gui.Versus.Profiles")));
        bHeading = true;
        const uint64_t uCode = gamer.GetCode();
        const XString name = gamer.GetName();
        // The 64-bit code is split into its low and high halves. A code of 0x0000000500000007
        // travels as 7 and 5, and SlotPicked puts it together as (5 << 32) | 7.
        list.AddEnabledEntry(Gui::Text(static_cast<const char*>(name)), Gui::Text(), static_cast<uint32_t>(uCode),
                             static_cast<uint32_t>(uCode >> 32));
    }
    // Guests play on a profile's pad: offered for the slots with a gamer.
    bHeading = false;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        const XPlatform::Gamer host = UserMatchParameters::GetSlotGamer(s);
        if (!host.IsValid())
            continue;
        if (!bHeading)
            list.AddHeading(Gui::Text(Gui::LookupText("Gui.Versus.GuestProfile")));
        bHeading = true;
        Gui::Text label;
        const XString hostName = host.GetName();
        label.SetFromTextIdReplacing(Gui::Hash("Gui.Versus.GuestOf"), "host", hostName);
        // The slot number sits in the low byte below the kGuestOfSlot bit, and kNotAGamer as
        // second value keeps the entry apart from a profile's code.
        list.AddEnabledEntry(label, Gui::Text(), kGuestOfSlot + s, kNotAGamer);
    }
    // The computer stables usable in the round type.
    list.AddHeading(Gui::Text(Gui::LookupText("Gui.Versus.AiProfiles")));
    // The computer stables are loaded the first time they are needed; once the cache has some,
    // later lists reuse them.
    if (UserDataCache::CountAIStables() == 0)
        UserDataCache::LoadAIStables();
    const uint32_t uStables = UserDataCache::CountAIStables();
    const bool bClassic = UserMatchParameters::GetRoundType() == kRoundType_Classic;
    for (uint32_t i = 0; i < uStables; ++i)
    {
        const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(i));
        // Stables that do not fit the round type are left out, but i remains the cache index, so
        // the value still finds the right stable when some are skipped.
        if (!pStable || !(bClassic ? pStable->IsAvailableInClassic() : pStable->IsAvailableInNormal()))
            continue;
        list.AddEnabledEntry(Gui::Text(static_cast<const char*>(pStable->GetName())), Gui::Text(), kCpuStable + i,
                             kNotAGamer);
    }
    list.AddObserver(&ScreenVsGameSetupHandler::OnSlotPicked, this);
    list.Open();
}

void ScreenVsGameSetupHandler::OnSlotPicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext)
{
    if (ScreenVsGameSetupHandler* pSetup = Context(pContext))
        pSetup->SlotPicked(uValue1, uValue2, nResult);
}

// The list is given up first, whatever was picked. The second value then tells a profile from the
// other kinds, and the flag bits in the first tell a computer team from a guest, with the low byte
// as the index: kGuestOfSlot + 2 becomes AddGuest(2).
void ScreenVsGameSetupHandler::SlotPicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult)
{
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = nullptr;
    if (nResult == FePickList::kButtonCancel)
        return;
    QOR_CHECK(nResult == FePickList::kButtonLeft, "Result == FePickList::kButtonLeft");
    // The match parameters refuse a fifth team; the list then just closes.
    if (!QOR_CHECK(g_MatchTeamData.NumTeams < kMaxTeamsPerRound, "g_MatchTeamData.NumTeams < kMaxTeamsPerRound"))
        return;
    if (uValue2 == kNotAGamer && (uValue1 & kCpuStable) != 0)
        AddCpuTeam(uValue1 & 255u);
    else if (uValue2 == kNotAGamer && (uValue1 & kGuestOfSlot) != 0)
        AddGuest(uValue1 & 255u);
    else
        AddGamer((static_cast<uint64_t>(uValue2) << 32) | uValue1);
    QorPrintf("Versus set-up: %u team(s)\n", static_cast<unsigned>(g_MatchTeamData.NumTeams));
    // A profile whose save must be loaded first has no team yet at this point; LoadGamers redraws
    // again once he has.
    RefreshSlots();
}

// Adds a team from a computer stable, filled by the same classic or normal rule as a player's
// team. The stable's token goes along with the team, so its origin stays known.
void ScreenVsGameSetupHandler::AddCpuTeam(uint32_t uCacheIndex)
{
    const UserDataToken token = UserDataToken::FromAIIndex(uCacheIndex);
    const UserStableData* pStable = UserDataCache::FindByToken(token);
    if (!QOR_CHECK(pStable != nullptr, "a computer stable of the cache"))
        return;
    UserTeamData team;
    if (UserMatchParameters::GetRoundType() == kRoundType_Classic)
        pStable->SetTeamFromSoldiers(team);
    else
        pStable->SetTeamFromStable(team);
    team.SetName(pStable->GetName());
    GiveRandomFort(team, nullptr);
    UserMatchParameters::AddAITeam(team, kDefaultCharacter, token.m_First, token.m_Second);
}

// Adds a guest who plays with his host's stable under a name and fort of his own. A peep is
// obtained before anything is recorded, so a refusal leaves the line-up and the guest table as
// they were.
void ScreenVsGameSetupHandler::AddGuest(uint32_t uSlot)
{
    const XPlatform::Gamer host = UserMatchParameters::GetSlotGamer(uSlot);
    if (!QOR_CHECK(host.IsValid(), "a guest's host has a gamer"))
        return;
    uint32_t uGuest = 0;
    // Takes the lowest free entry, and this entry gives the guest his number. If guest 1 has left
    // while guest 2 stays, the next guest becomes number 1 again and no two share a number.
    while (uGuest < kMaxGuests && IsPeepActive(m_GuestPeeps[uGuest]))
        ++uGuest;
    if (!QOR_CHECK(uGuest < kMaxGuests, "Guest < kMaxGuests"))
        return;
    // With every local player taken there is no peep for the guest: a team
    // without one would start the match on peep 100.
    const uint32_t uPeep = UserMan::AddGuestPeep(HandleOf(host));
    if (uPeep == UserMan::kInvalidPeep)
        return;
    m_GuestPeeps[uGuest] = uPeep;
    // The entry may have belonged to an earlier guest; clearing the mark lets NameGuestGrubs draw
    // a new look for this one.
    m_abGuestLookChosen[uGuest] = false;
    UserTeamData team;
    FillFromGamer(host, team);
    team.SetName(GuestTeamName(Gui::LookupText("Gui.Common.Guest"), uGuest + 1).c_str());
    const UserTeamData* pHostTeam = UserMatchParameters::GetTeamData(uSlot);
    GiveRandomFort(team, pHostTeam ? static_cast<const char*>(pHostTeam->GetAppearance().m_FortGID) : nullptr);
    UserMatchParameters::AddGuestTeam(team, uPeep, host);
    if (UserMan::IsAnyGamePadFree())
    {
        QOR_CHECK(!m_Dialog.IsActive(), "!m_Dialog.IsActive()");
        Gui::Text body;
        const XString hostName = host.GetName();
        body.SetFromTextIdReplacing(Gui::Hash("Gui.Versus.GuestProfile.Body"), "Player", hostName);
        m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Versus.GuestProfile"), body,
                      Gui::Text("Gui.Common.Okay"), Gui::Text(), Gui::Text(), true, 0, nullptr, nullptr);
    }
    // Set even when no dialog was shown; WaitForDialog then finds none active and clears itself on
    // the first pump. Until it does, slot and Start buttons do nothing.
    m_UpdateSub = &ScreenVsGameSetupHandler::WaitForDialog;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

// Works from the code, not a kept object, so a gamer who has signed out while the list was open is
// simply not found and nothing happens.
void ScreenVsGameSetupHandler::AddGamer(uint64_t uCode)
{
    for (const XPlatform::Gamer& gamer : Platform::GetPortal().GetGamers())
    {
        if (!gamer.IsValid() || gamer.GetCode() != uCode)
            continue;
        // A gamer without a local player first gets one and his save
        // loaded; his team follows once the save manager is idle.
        if (!IsPeepActive(UserMan::FindPeepByGamer(HandleOf(gamer))))
        {
            // An empty list means no load is running, so this gamer's starts at once. Otherwise he
            // only queues, and LoadGamers starts his load when those before him are done.
            const bool bFirst = m_LoadGamerList.empty();
            if (bFirst && !LoadGamer(gamer))
                return;
            m_LoadGamerList.push_back(gamer);
            m_UpdateSub = &ScreenVsGameSetupHandler::LoadGamers;
            if (m_Screen.IsValid())
                m_Screen->RequestPump();
            return;
        }
        UserTeamData team;
        if (FillFromGamer(gamer, team))
            UserMatchParameters::AddGamerTeam(gamer, team);
        return;
    }
}

// Gives the gamer a peep and starts loading his save; it does not wait for the result. False means
// no peep was free, and nothing has been started or cached for him then.
bool ScreenVsGameSetupHandler::LoadGamer(const XPlatform::Gamer& gamer)
{
    const uint32_t uPeep = UserMan::AddPeepWithGamer(HandleOf(gamer));
    if (uPeep == UserMan::kInvalidPeep)
    {
        QorPrintf("Versus set-up: no player slot is free for \"%s\"\n", static_cast<const char*>(gamer.GetName()));
        return false;
    }
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
    {
        // The gamer's save data is set up before the load is triggered, as the load fills it.
        pSaves->InitialiseGamerData(gamer);
        pSaves->TriggerLoadGame(gamer, true);
    }
    UserDataCache::ReloadPeep(uPeep);
    PublishPresence(gamer, 1, "FrontEndVersusMenu");
    return true;
}

// The pump step behind AddGamer. The front of m_LoadGamerList is the gamer whose save is being
// loaded; once the save manager is idle his team is added and the next load begins. The step asks
// for another pump as long as there is something to wait for.
void ScreenVsGameSetupHandler::LoadGamers()
{
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    if (pSaves && !pSaves->IsIdle())
    {
        m_Screen->RequestPump();
        return;
    }
    if (!QOR_CHECK(!m_LoadGamerList.empty(), "m_LoadGamerList.GetTailSize()"))
    {
        m_UpdateSub = nullptr;
        return;
    }
    // A copy, because the erase on the next line destroys the element.
    const XPlatform::Gamer gamer = m_LoadGamerList.front();
    m_LoadGamerList.erase(m_LoadGamerList.begin());
    // The stable loaded with the save is cached again for the team.
    UserDataCache::ReloadPeep(UserMan::FindPeepByGamer(HandleOf(gamer)));
    UserTeamData team;
    if (FillFromGamer(gamer, team))
        UserMatchParameters::AddGamerTeam(gamer, team);
    RefreshSlots();
    QorPrintf("Versus set-up: %u team(s)\n", static_cast<unsigned>(g_MatchTeamData.NumTeams));
    // The next waiting gamer (one without a free slot is dropped).
    while (!m_LoadGamerList.empty() && !LoadGamer(m_LoadGamerList.front()))
        m_LoadGamerList.erase(m_LoadGamerList.begin());
    // At this point either nobody waits, or the load of the new front gamer has just been started
    // and needs further pumps.
    if (m_LoadGamerList.empty())
        m_UpdateSub = nullptr;
    else
        m_Screen->RequestPump();
}

void ScreenVsGameSetupHandler::WaitForDialog()
{
    if (m_Dialog.IsActive())
        m_Screen->RequestPump();
    else
        m_UpdateSub = nullptr;
}

// Lists the built-in schemes, then the entry for creating one, then the player's own, which also
// offer editing on the right button. The first value is the scheme's index within the round type,
// or kNotAGamer for the create entry; OnSchemePicked relies on both.
void ScreenVsGameSetupHandler::OpenSchemeList()
{
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = new FePickList(Gui::Hash("ScreenPickListLeft"), static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
    m_pPickList->AddRef();
    FePickList& list = *m_pPickList;
    const uint32_t uSchemes = SchemeMan::GetNumSchemes(m_GameType);
    const XString current = UserMatchParameters::GetScheme().GetName();
    // Holds the scheme's index, the first value its entry was added with, and not a row: the order
    // on screen differs from the index order. It stays -1 when the current scheme is not listed,
    // and nothing is preselected.
    int32_t nPreselect = -1;
    for (uint32_t i = 0; i < uSchemes; ++i)
    {
        if (!SchemeMan::IsBuiltInScheme(m_GameType, i))
            continue;
        const XString name = SchemeMan::GetSchemeName(m_GameType, i);
        list.AddEnabledEntry(Gui::Text(Gui::LookupText(name)), Gui::Text(), i, 0);
        if (std::strcmp(name, current) == 0)
            nPreselect = static_cast<int32_t>(i);
    }
    // A player owns at most kMaxUserSchemes schemes of all types together:
    // past that the entry stays, disabled, and explains itself.
    const uint32_t uOwnerPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    // The outcome travels as the create entry's second value: 0 opens the editor, 1 brings the
    // message that there is no room.
    const bool bRoom = SchemeMan::CanAddUserScheme(uOwnerPeep);
    list.AddEntry(Gui::Text(Gui::LookupText("Gui.Scheme.CreateScheme")), Gui::Text(), kNotAGamer, bRoom ? 0u : 1u,
                  bRoom);
    for (uint32_t i = 0; i < uSchemes; ++i)
    {
        if (SchemeMan::IsBuiltInScheme(m_GameType, i))
            continue;
        const XString name = SchemeMan::GetSchemeName(m_GameType, i);
        list.AddEntry(Gui::Text(static_cast<const char*>(name)), Gui::Text(Gui::LookupText("Gui.Scheme.Edit")), i, 0,
                      true);
        if (std::strcmp(name, current) == 0)
            nPreselect = static_cast<int32_t>(i);
    }
    list.AddObserver(&ScreenVsGameSetupHandler::OnSchemePicked, this);
    list.Open();
    if (nPreselect >= 0)
        list.Select(static_cast<uint32_t>(nPreselect), 0);
}

void ScreenVsGameSetupHandler::OnSchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext)
{
    ScreenVsGameSetupHandler* pSetup = Context(pContext);
    if (!pSetup)
        return;
    // Released before the pick is acted on, since the scheme editor can be entered only after the
    // list has gone.
    if (pSetup->m_pPickList)
        pSetup->m_pPickList->Release();
    pSetup->m_pPickList = nullptr;
    // The order of the branches matters: real schemes are sorted out first, so the two left-button
    // branches that follow deal with the create entry, first without room and then with it. A
    // result that is neither left nor right changes nothing.
    if (nResult == FePickList::kButtonLeft && uValue1 != kNotAGamer)
    {
        UserMatchParameters::SetScheme(SchemeMan::GetScheme(pSetup->m_GameType, uValue1));
        pSetup->ShowScheme();
    }
    else if (nResult == FePickList::kButtonLeft && uValue2 == 1)
        pSetup->m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Common.Warning"),
                              Gui::Text("Gui.CreateScheme.Error"), Gui::Text("Gui.Common.Okay"), Gui::Text(),
                              Gui::Text(), true, 0, nullptr, nullptr);
    else if (nResult == FePickList::kButtonLeft)
        pSetup->OpenSchemeEditor(true, 0);
    else if (nResult == FePickList::kButtonRight)
        pSetup->OpenSchemeEditor(false, uValue1);
}

// Prepares the editor's scheme and callback but does not switch screens yet, as the pick list may
// still be closing; GoToSchemeEditor does that from the pump. With bNew set, uScheme is ignored.
void ScreenVsGameSetupHandler::OpenSchemeEditor(bool bNew, uint32_t uScheme)
{
    if (bNew)
        ScreenSchemeHandler::CreateNewScheme(m_GameType);
    else
        ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(m_GameType, uScheme), false);
    ScreenSchemeHandler::AddObserver(&ScreenVsGameSetupHandler::SchemeEditScreenClosed, this);
    m_UpdateSub = &ScreenVsGameSetupHandler::GoToSchemeEditor;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenVsGameSetupHandler::GoToSchemeEditor()
{
    // Stays in m_UpdateSub and is tried again on later pumps until the switch has been made.
    if (ScreenSchemeHandler::GoOnceListHasGone(m_Screen, m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser)))
        m_UpdateSub = nullptr;
}

// Receives the editor's outcome. Accept puts the saved scheme into the match, cancel leaves the
// match's scheme alone, and delete checks whether that scheme still exists.
void ScreenVsGameSetupHandler::SchemeEditScreenClosed(const Scheme& rScheme, int32_t nAction, void* pContext)
{
    ScreenVsGameSetupHandler* pSetup = Context(pContext);
    if (!pSetup)
        return;
    switch (nAction)
    {
    case kAction_Accept:
    {
        if (!QOR_CHECK(rScheme.IsValid(), "TheScheme.IsValid()"))
            return;
        // The match plays an editable copy of what was saved.
        Script::Datum* pCopy = rScheme.CloneDatum();
        UserMatchParameters::SetScheme(
            Scheme(rScheme.GetUserOwner(), pCopy, Scheme::kAccess_Copy, rScheme.GetNameHash(), rScheme.GetID()));
        // Gives up the reference CloneDatum returned, now that the scheme has been handed to the
        // match.
        if (pCopy)
            pCopy->Release();
        pSetup->ShowScheme();
        break;
    }
    case kAction_Cancel:
        break;
    case kAction_Delete:
    {
        // The scheme in use may be the one just deleted: the type's beginner
        // scheme takes its place.
        const XString name = UserMatchParameters::GetScheme().GetName();
        // Asks by name whether the match's scheme is still known, so deleting some other scheme
        // leaves the selection as it is.
        if (!SchemeMan::FindSchemeByName(name).IsValid())
        {
            UserMatchParameters::SetScheme(SchemeMan::CloneUnrankedGameScheme(pSetup->m_GameType));
            pSetup->ShowScheme();
        }
        break;
    }
    default:
        QOR_CHECK(false, "an unhandled ScreenSchemeHandler::eAction");
        break;
    }
}

// Tests the goal and not the current state: it turns true as soon as StartMatch makes its request,
// before the match has loaded, and stays so until another state is requested.
bool ScreenVsGameSetupHandler::IsWaitingForMatch() const
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetGoal() == kGameState_InMatch;
}

// Writes the buttons into the scheme, checks the line-up, builds the match specification, requests
// the match and then ties each slot to a peep. Returns false, with a message, when no human plays;
// the options have been stored by then, but no match has been requested.
bool ScreenVsGameSetupHandler::StartMatch()
{
    ReadOptions();
    bool bHuman = false;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
        bHuman |= !UserMatchParameters::IsSlotAI(s);
    // An empty line-up counts as having no human as well.
    if (!bHuman)
    {
        m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Versus.NoHumans.Title"),
                      Gui::Text("Gui.Versus.NoHumans.Body"), Gui::Text("Gui.Common.Okay"), Gui::Text(), Gui::Text(),
                      true, 0, nullptr, nullptr);
        return false;
    }
    bool bRandom = true;
    if (const FeMultiStateButton* pRandom = OptionButton(m_Screen, "RandomMap"))
    {
        const ValueMap<bool>* pMap = FeGetOnOffMapping2();
        const uint32_t uEntries = pMap ? pMap->GetNumEntries() : 0;
        const uint32_t uEntry = pRandom->GetEntry();
        // An entry outside the map is reported and means no random map; without the button the
        // choice stays random.
        bRandom = QOR_CHECK(uEntry < uEntries, "Entry < m_Entries") && pMap->GetValue(uEntry);
    }
    UserMatchParameters::SetRandomMap(bRandom);
    ScoreKeeper::SetMatchKind(2);
    // Must come before BuildMatchSpec, so that the specification is built from the numbered names
    // and the guests' looks.
    NameGuestGrubs();
    UserMatchParameters::BuildMatchSpec(false);

    GameState* pState = GameState::GetInstance();
    QorPrintf("Versus set-up: the match starts with %u team(s)\n", static_cast<unsigned>(g_MatchTeamData.NumTeams));
    LogLineUp("into the match");
    // After this IsWaitingForMatch is true, and HandleSetupEvent swallows further events, so the
    // line-up stays fixed while the match is on its way.
    pState->Request(kGameState_InMatch);
    // m_bObserving is set only if the registration worked; the destructor and MatchOver use it to
    // decide whether there is anything to remove.
    if (pState->AddObserver(&ScreenVsGameSetupHandler::OnMatchOver, this) >= 0)
        m_bObserving = true;

    m_NumCpuPeeps = 0;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        uint32_t uPeep = UserMan::kInvalidPeep;
        if (UserMatchParameters::IsSlotAI(s))
        {
            uPeep = UserMan::AddPeep();
            // Computer players get a peep just for the match; the table lets MatchOver find and
            // remove them. A failed AddPeep is stored too, and MatchOver skips it.
            if (m_NumCpuPeeps < kMaxCpuPeeps)
                m_CpuPeeps[m_NumCpuPeeps++] = uPeep;
        }
        else if (UserMatchParameters::IsSlotGuest(s))
        {
            uPeep = UserMatchParameters::GetSlotGuestPeep(s);
            const XPlatform::Gamer host = UserMatchParameters::GetGuestHost(s);
            const uint32_t uHost = UserMan::FindPeepByGamer(HandleOf(host));
            // The guest plays with his host's controls, which takes two active peeps. MatchOver
            // undoes it with PopBinder.
            if (IsPeepActive(uHost) && IsPeepActive(uPeep))
                UserMan::ShareBinderWithGuest(uHost, uPeep);
        }
        else
        {
            const XPlatform::Gamer gamer = UserMatchParameters::GetSlotGamer(s);
            uPeep = UserMan::FindPeepByGamer(HandleOf(gamer));
            const uint32_t uType = UserMatchParameters::GetRoundType();
            if (uType == kRoundType_Forts || uType == kRoundType_DeathMatch || uType == kRoundType_Classic)
            {
                Platform::SetNamedValue("MultiplayerStatus", "StatusDrawing");
                PublishPresence(gamer, uType == kRoundType_Forts ? 7 : 6, nullptr);
            }
            else
                QOR_CHECK(false, "an unhandled round type");
        }
        // A slot without a peep is skipped quietly; any other number out of range is reported and
        // not assigned.
        if (uPeep != UserMan::kInvalidPeep && QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps"))
            UserMan::SetPeepSlot(uPeep, static_cast<int32_t>(s));
    }
    return true;
}

// Numbers the grubs of guest teams, which would otherwise have the same names as their host's. The
// names are saved per slot for RestoreGuestNames, so a second match starts from "Bob" again and
// does not make "Bob 2 2".
void ScreenVsGameSetupHandler::NameGuestGrubs()
{
    for (uint32_t s = 0; s < kMaxTeamsPerRound; ++s)
        m_SavedNames[s] = SavedNames();
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        if (!UserMatchParameters::IsSlotGuest(s))
            continue;
        // A copy: changes count only once SetTeamData writes the team back at the end of the loop
        // body.
        UserTeamData team = *UserMatchParameters::GetTeamData(s);
        // The guest's number is the entry the guest peep holds, not a
        // character of a name that may have been cut.
        uint32_t uNumber = 0;
        for (uint32_t g = 0; g < kMaxGuests; ++g)
            if (m_GuestPeeps[g] == team.GetGuestPeep())
                uNumber = g + 1;
        // A guest's look is drawn once, before his first match, from what
        // his host has unlocked; he keeps it for the matches after.
        if (uNumber > 0 && !m_abGuestLookChosen[uNumber - 1])
        {
            UserTeamAppearance look = team.GetAppearance();
            GuestLook::Choose(look, team.GetGuestHost(), &QorGraphicRandAny);
            team.SetAppearance(look);
            m_abGuestLookChosen[uNumber - 1] = true;
        }
        m_SavedNames[s].bSaved = true;
        for (uint32_t g = 0; g < team.GetNumGrubs() && g < 4; ++g)
        {
            UserMatchGrub* pGrub = team.GetGrub(g);
            if (!pGrub)
                continue;
            m_SavedNames[s].names[g] = pGrub->GetName();
            char szName[64];
            // For the guest in entry 1 the number is 2, so "Bob" becomes "Bob 2"; anything past 63
            // characters is cut.
            std::snprintf(szName, sizeof(szName), "%s %u", static_cast<const char*>(pGrub->GetName()), uNumber);
            pGrub->SetName(szName);
        }
        UserMatchParameters::SetTeamData(s, team);
        m_bRestoreGuestNames = true;
    }
}

// Runs on the first focus after the match, once HandleSetupEvent no longer sees a match pending.
// The flag is cleared first, so later focus events do not come back here.
void ScreenVsGameSetupHandler::RestoreGuestNames()
{
    m_bRestoreGuestNames = false;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        // Both tests are needed: names must have been saved for this slot, and it must still hold
        // a guest, or a player's own grubs would be renamed.
        if (!m_SavedNames[s].bSaved || !UserMatchParameters::IsSlotGuest(s))
            continue;
        UserTeamData team = *UserMatchParameters::GetTeamData(s);
        for (uint32_t g = 0; g < team.GetNumGrubs() && g < 4; ++g)
            if (UserMatchGrub* pGrub = team.GetGrub(g))
                pGrub->SetName(m_SavedNames[s].names[g]);
        UserMatchParameters::SetTeamData(s, team);
        // Emptied after use, so the saved names cannot be applied a second time.
        m_SavedNames[s] = SavedNames();
    }
}

void ScreenVsGameSetupHandler::OnMatchOver(void* pContext)
{
    ScreenVsGameSetupHandler* pSetup = Context(pContext);
    const GameState* pState = GameState::GetInstance();
    // The way back has intermediate steps: while the front end is already the goal but the match
    // is still the current state, the call is ignored. MatchOver may run only when both agree.
    if (!pSetup || !pState || pState->GetCurrent() != kGameState_FrontEnd || pState->GetGoal() != kGameState_FrontEnd)
        return;
    pSetup->MatchOver();
}

// Takes back what StartMatch set up for the match: computer peeps, the guests' shared controls,
// the presence and the observer. The teams stay, so the same line-up can play again; the names of
// guests' grubs are restored separately when the screen gains focus.
void ScreenVsGameSetupHandler::MatchOver()
{
    // Counts down to 0, so the table is empty for the next match and each peep is removed once.
    while (m_NumCpuPeeps > 0)
    {
        --m_NumCpuPeeps;
        if (m_CpuPeeps[m_NumCpuPeeps] != UserMan::kInvalidPeep)
            UserMan::RemovePeep(m_CpuPeeps[m_NumCpuPeeps]);
        m_CpuPeeps[m_NumCpuPeeps] = UserMan::kInvalidPeep;
    }
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        if (UserMatchParameters::IsSlotGuest(s))
        {
            const uint32_t uPeep = UserMatchParameters::GetSlotGuestPeep(s);
            if (IsPeepActive(uPeep))
                UserMan::PopBinder(uPeep);
        }
        else if (const XPlatform::Gamer gamer = UserMatchParameters::GetSlotGamer(s); gamer.IsValid())
            PublishPresence(gamer, 1, "FrontEndVersusMenu");
    }
    if (m_bObserving)
        GameState::GetInstance()->RemoveObserver(&ScreenVsGameSetupHandler::OnMatchOver);
    // Cleared so that the destructor does not try to remove the observer again.
    m_bObserving = false;
    RefreshSlots();
    QorPrintf("Versus set-up: back from the match with %u team(s)\n", static_cast<unsigned>(g_MatchTeamData.NumTeams));
    LogLineUp("after the match");
}

void ScreenVsGameSetupHandler::LogLineUp(const char* pszWhen)
{
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
    {
        const UserTeamData& team = g_MatchTeamData.Teams[s];
        const char* pszKind = UserMatchParameters::IsSlotAI(s)      ? "computer"
                              : UserMatchParameters::IsSlotGuest(s) ? "guest"
                                                                    : "player";
        QorPrintf("Versus set-up: %s, slot %u: \"%s\", alliance %u, %s\n", pszWhen, static_cast<unsigned>(s),
                  static_cast<const char*>(team.GetName()), static_cast<unsigned>(team.GetColourIndex()), pszKind);
    }
}

// The order of the tests decides what is possible when: a pending match blocks everything but the
// item's death, a waiting step in m_UpdateSub blocks Start and the slots, and whatever is left
// goes to the base handler. True means the event was dealt with here.
bool ScreenVsGameSetupHandler::HandleSetupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The match is on its way: nothing here may change the line-up (the
    // item's death still frees the handler).
    if (IsWaitingForMatch() && nType != Gui::kGuiEvent_Killed)
        return true;
    if (m_bRestoreGuestNames && nType == Gui::kGuiEvent_FocusGained)
        RestoreGuestNames();
    // Stays null for events other than a button press, which keeps the button tests below from
    // matching them.
    const Gui::BaseItemImpl* pFrom = nType == kEvent_ButtonActivated ? FeEventItem(pEvent) : nullptr;
    const Gui::Hash from = pFrom ? pFrom->GetName() : Gui::Hash();
    if (pFrom && from == Gui::Hash("Scheme"))
    {
        OpenSchemeList();
        return true;
    }
    if (m_UpdateSub)
    {
        // Back is swallowed while a step waits; leaving now would destroy the handler in the
        // middle of a load or a screen change.
        if (nType == kEvent_Back)
            return true;
        // A pump runs one round of the waiting step. The step itself either asks for the next pump
        // or clears m_UpdateSub, after which the buttons work again.
        if (nType == Gui::kGuiEvent_Pump)
        {
            (this->*m_UpdateSub)();
            return true;
        }
        return HandleEvent(pItem, pEvent);
    }
    if (pFrom && from == Gui::Hash("Start"))
    {
        StartMatch();
        return true;
    }
    for (uint32_t s = 0; pFrom && s < kMaxTeamsPerRound; ++s)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "PlayerSlot0%u", s + 1);
        if (from != Gui::Hash(szName))
            continue;
        // Slots are filled from the front, so an index below NumTeams has a team and opens its
        // card; the one visible slot after them offers the list of players to add.
        if (s < g_MatchTeamData.NumTeams)
            OpenPlayerCard(s);
        else
            OpenAddList();
        return true;
    }
    return HandleEvent(pItem, pEvent);
}
