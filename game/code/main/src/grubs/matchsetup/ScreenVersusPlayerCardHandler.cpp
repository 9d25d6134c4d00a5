/*
 * Shows one slot of the match line-up as a card and lets the player edit it or act on the player
 * in it. OnEnter resets the state, then Setup or SetupOnline picks the slot, sets the permission
 * flags and copies the team into m_TeamData. Edits change that copy, and ApplyTeamOptions writes
 * it back when the card is left by Back. RefreshItems redraws the card from the copy and the
 * flags. The team picker and the grub manager are held by pointer until they call back, and the
 * kick question is waited for by a sub-state that runs on pump events.
 */
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_NotCurrent = 32;
constexpr float kScreenSeconds = 1.5f;
// The front end's value maps the card's buttons read: numbers 1 to 4 (the
// grub count), alliances 0 to 3, alliances 0 to 1 (forts), computer levels.
constexpr uint32_t kMap_GrubCount = 1;
constexpr uint32_t kMap_FourAlliances = 13;
constexpr uint32_t kMap_TwoAlliances = 14;
constexpr uint32_t kMap_CpuLevels = 15;

// The position is the grub's index in the team: ShowTeam fills card u from grub u, and a press on
// card u opens grub u. The order of the names therefore matters.
const char* const c_apszGrubCards[kMaxVersusGameGrubs] = {"PlayerCardGrub01", "PlayerCardGrub02", "PlayerCardGrub03",
                                                          "PlayerCardGrub04"};

// Gives null when the screen is invalid or has no such multi-state button. Callers test the
// result, so a layout may leave a button out.
FeMultiStateButton* OptionButton(const Gui::GridItem& screen, const char* pszName)
{
    return screen.IsValid() ? Gui::Cast<FeMultiStateButton>(screen.FindItem(pszName).Get()) : nullptr;
}

// The entry of the computer-level map whose character is the team's (0,
// reported, for a character the map lacks).
uint32_t CpuLevelEntry(const char* pszCharacter)
{
    const ValueMap<const char*>* pLevels = FeGetCpuCharacterMapping();
    for (uint32_t u = 0; pLevels && u < pLevels->GetNumEntries(); ++u)
        if (std::strcmp(pLevels->GetValue(u), pszCharacter) == 0)
            return u;
    // Also reached when there is no level map at all, since the loop then ends at once.
    QOR_CHECK(false, "a computer character the level map holds");
    return 0;
}

bool IsPeepActive(uint32_t uPeep)
{
    // The range test stands first so that GetPeepFlags is not asked about an index outside the
    // table.
    return uPeep < UserMan::kMaxPeeps && (UserMan::GetPeepFlags(uPeep) & UserMan::kPeep_Active) != 0;
}

// UserMan looks players up by a handle to the implementation, while teams and slots give out
// XPlatform::Gamer. The cast is unchecked, so callers here test IsValid before they convert.
XPlatform::Handle<XPlatform::GamerImpl> HandleOf(const XPlatform::Gamer& gamer)
{
    return XPlatform::Handle<XPlatform::GamerImpl>(static_cast<XPlatform::GamerImpl*>(gamer.Get()));
}

// The stable a team's grubs and loadouts come from: its gamer's, or for a
// guest team its host's.
UserStableData* StableOfTeam(const UserTeamData& team)
{
    const XPlatform::Gamer gamer = team.GetGamer().IsValid() ? team.GetGamer() : team.GetGuestHost();
    // The team has neither a gamer nor a guest host, so there is no stable to look for. The caller
    // has to expect null.
    if (!gamer.IsValid())
        return nullptr;
    return StableScreens::FindStableOfPeep(UserMan::FindPeepByGamer(HandleOf(gamer)));
}
} // namespace

ScreenVersusPlayerCardHandler::ScreenVersusPlayerCardHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenVersusPlayerCardHandler::OnCardEvent);
}

ScreenVersusPlayerCardHandler::~ScreenVersusPlayerCardHandler()
{
    // A kick question still on show goes away together with the card; its answer is not read.
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    m_NavLinks.Clear();
    m_Observers.clear();
}

FeBaseScreenHandler* ScreenVersusPlayerCardHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                           const FeScreenArgument&)
{
    return new ScreenVersusPlayerCardHandler(parent, screenId);
}

// Finds the card through the item's user data, as the handler is registered as a plain function.
// An item that belongs to another kind of handler gives false.
bool ScreenVersusPlayerCardHandler::OnCardEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenVersusPlayerCardHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleCardEvent(pItem, pEvent);
}

void ScreenVersusPlayerCardHandler::OnEnter()
{
    // Has to run before RefreshItems below, which applies the links built here.
    BuildNavLinks();
    // ShowTeam and OfferedOptions compare the slot with kMaxTeamsPerRound to tell whether a team
    // is set, so kNoSlot must not be below that limit.
    m_Slot = kNoSlot;
    m_bComputerTeam = m_bOnline = m_bSettingsLocked = m_bLineUpEditable = m_bCanKick = m_bCampaign = m_bSelectMode =
        false;
    m_bOwnTeamOptions = m_bOwner = true;
    m_pManageGrubsScreen = nullptr;
    m_pTeamSelectScreen = nullptr;
    // Forts are played by two sides; every other game by up to four.
    const bool bForts = UserMatchParameters::GetRoundType() == kRoundType_Forts;
    // The alliance and skill buttons get their maps here; Setup and SetupOnline only choose an
    // entry in them. The round type must therefore be settled before the card is entered and stay
    // the same until set-up, or the entry would be worked out for a different map.
    if (FeMultiStateButton* pAlliance = OptionButton(m_Screen, "TeamAlliance"))
        pAlliance->SetValueMap(FeGetValueMapView(bForts ? kMap_TwoAlliances : kMap_FourAlliances), 0);
    if (FeMultiStateButton* pSkill = OptionButton(m_Screen, "CPUSkill"))
        pSkill->SetValueMap(FeGetValueMapView(kMap_CpuLevels), 0);
    // Until a set-up call the card shows no team and offers nothing.
    RefreshItems();
}

void ScreenVersusPlayerCardHandler::Setup(uint32_t uSlot, bool bComputer, bool bCampaign, bool bOwner)
{
    // Both tests come before the first assignment, so a bad slot leaves the card as it was. After
    // a fresh OnEnter that means an empty card.
    if (!QOR_CHECK(uSlot < kMaxTeamsPerRound, "Slot < kMaxTeamsPerRound"))
        return;
    if (!QOR_CHECK(uSlot < g_MatchTeamData.NumTeams, "Slot < g_MatchTeamData.NumTeams"))
        return;
    m_bCampaign = bCampaign;
    m_bLineUpEditable = !bCampaign;
    m_bOnline = false;
    m_bOwnTeamOptions = true;
    m_bSettingsLocked = false;
    // Has no effect on this card: OfferedOptions reads it only when m_bOwnTeamOptions is false.
    m_bCanKick = true;
    m_bSelectMode = true;
    m_bComputerTeam = bComputer;
    m_bOwner = bOwner;
    m_Slot = static_cast<uint8_t>(uSlot);
    // The card works on a copy. The line-up does not see an edit until ApplyTeamOptions hands the
    // copy to SetTeamData, so leaving by another way drops the edits.
    m_TeamData = g_MatchTeamData.Teams[uSlot];
    if (FeMultiStateButton* pAlliance = OptionButton(m_Screen, "TeamAlliance"))
    {
        // An alliance the map lacks (a forts card of a third colour) shows
        // the last side.
        const uint32_t uEntries = UserMatchParameters::GetRoundType() == kRoundType_Forts ? 2u : 4u;
        // In a forts game a team with colour index 3 fails 3 < 2 and shows entry 1. Unless the
        // player changes it, ApplyTeamOptions later stores that 1 as the team's colour.
        const uint32_t uAlliance = m_TeamData.GetColourIndex();
        pAlliance->SetEntry(uAlliance < uEntries ? uAlliance : uEntries - 1);
    }
    // Both the caller's flag and the team itself must say computer before the character is read
    // for the level.
    if (m_bComputerTeam && QOR_CHECK(m_TeamData.IsAI(), "m_IsAI"))
        if (FeMultiStateButton* pSkill = OptionButton(m_Screen, "CPUSkill"))
            pSkill->SetEntry(CpuLevelEntry(m_TeamData.GetAICharacter()));
    // Entry 0 stands for one grub, so the entry is the count less one: four grubs select entry 3.
    // A team without grubs takes entry 0, because 0 - 1u would wrap.
    if (FeMultiStateButton* pGrubs = OptionButton(m_Screen, "SetGrubs"))
        pGrubs->SetValueMap(FeGetValueMapView(kMap_GrubCount),
                            m_TeamData.GetNumGrubs() > 0 ? m_TeamData.GetNumGrubs() - 1u : 0u);
    // Set before the refresh, since OfferedOptions and ShowTeam both depend on it.
    m_bClassicGame = UserMatchParameters::GetRoundType() == kRoundType_Classic;
    RefreshItems();
}

// Sets up a card for an online slot. The computer, campaign and owner flags are not arguments here
// and keep what OnEnter gave them, so a freshly entered online card does not offer CPUSkill.
void ScreenVersusPlayerCardHandler::SetupOnline(uint32_t uSlot, bool bOwnTeamOptions, bool bCanKick,
                                                bool bLineUpEditable, bool bSettingsLocked)
{
    if (!QOR_CHECK(uSlot < kMaxTeamsPerRound, "Slot < kMaxTeamsPerRound"))
        return;
    m_bOwnTeamOptions = bOwnTeamOptions;
    m_bCanKick = bCanKick;
    m_bLineUpEditable = bLineUpEditable;
    m_bSettingsLocked = bSettingsLocked;
    m_bOnline = true;
    m_bSelectMode = true;
    m_Slot = static_cast<uint8_t>(uSlot);
    if (QOR_CHECK(uSlot < g_MatchTeamData.NumTeams, "Slot < g_MatchTeamData.NumTeams"))
        m_TeamData = g_MatchTeamData.Teams[uSlot];
    // Kept apart from the slot number, because FindRivalSlot uses it to find the same player again
    // when he sits in another slot.
    m_Rival = m_TeamData.GetRival();
    if (FeMultiStateButton* pAlliance = OptionButton(m_Screen, "TeamAlliance"))
    {
        const uint32_t uEntries = UserMatchParameters::GetRoundType() == kRoundType_Forts ? 2u : 4u;
        const uint32_t uAlliance = m_TeamData.GetColourIndex();
        pAlliance->SetEntry(uAlliance < uEntries ? uAlliance : uEntries - 1);
    }
    if (FeMultiStateButton* pGrubs = OptionButton(m_Screen, "SetGrubs"))
        pGrubs->SetValueMap(FeGetValueMapView(kMap_GrubCount),
                            m_TeamData.GetNumGrubs() > 0 ? m_TeamData.GetNumGrubs() - 1u : 0u);
    // The hint is hidden on the card of someone whose team this player may not change.
    if (!m_bOwnTeamOptions)
        StableScreens::ShowChild(m_Screen, "PlayerCardHint", false);
    // Online the classic flag comes from the cached game type, whereas Setup takes it from the
    // round type.
    m_bClassicGame = FeOnlineCache::GetGameType() == 3;
    RefreshItems();
}

// An observer is the pair of function and context. The same function may be added again with
// another context, but an identical pair is reported and refused with false, so nobody is told
// twice.
bool ScreenVersusPlayerCardHandler::AddObserver(Observer pfnCallback, void* pContext)
{
    for (const ObserverRecord& record : m_Observers)
        if (!QOR_CHECK(record.pfnCallback != pfnCallback || record.pContext != pContext,
                       "Same observer function added to ScreenVersusPlayerCardHandler twice"))
            return false;
    m_Observers.push_back({pfnCallback, pContext});
    return true;
}

// Brings the card back in line with the line-up. True means the card can stay; false means the
// player was not found and the way to the lobby has been taken, so the caller should not go on
// using the card.
bool ScreenVersusPlayerCardHandler::FindRivalSlot()
{
    QOR_CHECK(m_bOnline, "m_bOnline");
    if (!QOR_CHECK(m_Rival.IsValid(), "m_Rival.IsValid()"))
    {
        GoToLobby();
        return false;
    }
    // A local player's slot is taken as it stands, without a search or a refresh.
    if (m_Rival.IsLocal())
        return true;
    for (uint32_t s = 0; s < g_MatchTeamData.NumTeams; ++s)
        if (UserMatchParameters::GetSlotRival(s).GetCode() == m_Rival.GetCode())
        {
            // Slot and team copy move together, or Back would write one player's team into
            // another's slot. Edits held in the old copy are replaced.
            m_Slot = static_cast<uint8_t>(s);
            m_TeamData = g_MatchTeamData.Teams[s];
            RefreshItems();
            return true;
        }
    GoToLobby();
    return false;
}

// Goes to the lobby without telling the observers, unlike NotifyObserversAndClose. A negative GUI
// user is passed on as user 0.
void ScreenVersusPlayerCardHandler::GoToLobby()
{
    FeGotoScreen(Gui::Hash("ScreenNetworkGameLobby"), 0.0f, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
}

void ScreenVersusPlayerCardHandler::ToggleMute()
{
    // The muted state lives in VoiceChatState and not in the card; the refresh reads it back to
    // switch the button between mute and unmute.
    VoiceChatState::SetRivalMuted(m_Rival, !VoiceChatState::IsRivalMuted(m_Rival));
    RefreshItems();
}

// The requester is the user who pressed the button, who need not be the card's own user; the
// subject is m_Rival. The request is sent and not followed up here, and without a valid portal or
// docket nothing happens.
void ScreenVersusPlayerCardHandler::ShowGamerCard(uint32_t uUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(static_cast<int32_t>(uUser));
    if (!QOR_CHECK(gamer, "Gamer.IsValid()"))
        return;
    XPlatform::Docket page = Platform::GetMatron().CreateDocket("GamerDetailsReq");
    page.SetUint64("RequesterGamerCode", XPlatform::Gamer(gamer.Get()).GetCode());
    page.SetUint64("GamerCode", m_Rival.GetCode());
    page.SetBool("ForLeaderBoard", false);
    const XPlatform::Portal portal = Platform::GetPortal();
    if (portal.IsValid() && page.IsValid())
        portal.Send(page);
}

void ScreenVersusPlayerCardHandler::AskKick()
{
    // Yes is button A, the result WaitForKickDialog takes as consent.
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.PlayerCard.KickPlayer"),
                  Gui::Text("Gui.PlayerCard.KickPlayerYES"), Gui::Text("Gui.Common.Yes"), Gui::Text("Gui.Common.No"),
                  Gui::Text(), true, FeStandardDialog::kHighlight_ButtonA, nullptr, nullptr);
    // The dialog does not call back: m_UpdateSub polls it on pump events. The pump has to be
    // requested here and again on each waiting pass, or the answer might not be noticed.
    m_UpdateSub = &ScreenVersusPlayerCardHandler::WaitForKickDialog;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenVersusPlayerCardHandler::WaitForKickDialog()
{
    if (m_Dialog.IsActive())
    {
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    // Cleared before the answer is looked at, so whatever follows, the next pump does not handle
    // the same answer again.
    m_UpdateSub = nullptr;
    // Anything but button A, including a dialog closed without a choice, leaves the player in the
    // session and the card open.
    if (m_Dialog.GetResult() != FeStandardDialog::kResult_ButtonA)
        return;
    // The kick goes out through each of this machine's players in the
    // session; the card closes once one went.
    const XtsVector<XPlatform::Rival> rivals = Platform::GetConfab().GetRivals();
    // The player is searched for again by code, as he may have left while the question was open.
    // Then target stays invalid, the second loop sends nothing and the card does not close.
    XPlatform::Rival target;
    for (const XPlatform::Rival& rival : rivals)
        if (rival.GetCode() == m_Rival.GetCode())
            target = rival;
    bool bSent = false;
    // A rival with a valid gamer is one of this machine's players. With two of them in the session
    // the kick is sent twice, once in the name of each.
    for (const XPlatform::Rival& rival : rivals)
        if (target.IsValid() && rival.GetGamer().IsValid())
        {
            target.Kick(rival);
            bSent = true;
        }
    if (bSent)
        NotifyObserversAndClose();
}

// Tells whether the layout has the item, not whether it is shown at the moment.
bool ScreenVersusPlayerCardHandler::HasItem(const char* pszName) const
{
    return m_Screen.IsValid() && m_Screen->FindItem(pszName) != nullptr;
}

void ScreenVersusPlayerCardHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    using Row = GuiNavLinks::Row;
    const char* const g1 = c_apszGrubCards[0];
    const char* const g2 = c_apszGrubCards[1];
    const char* const g3 = c_apszGrubCards[2];
    const char* const g4 = c_apszGrubCards[3];
    // A right link to the second card only when the alliance column is
    // there to line up with it.
    std::vector<const char*> replaceRight;
    if (HasItem("TeamAlliance"))
        replaceRight.push_back(g2);
    // Stands last as the fallback. With the alliance column present the list is second card, then
    // first, so a team of one grub, whose second card is hidden, still leads to the first.
    replaceRight.push_back(g1);
    // Shared by RemovePlayer and KickPlayer, which take the same lowest place: OfferedOptions puts
    // the first on an own team's card and the second on another player's.
    const std::vector<const char*> lowerUp = {"MutePlayer", "CPUSkill",      "ReplaceTeam",  "SetGrubs",
                                              "ViewProfile", "TeamAlliance", g1};
    // The middle place belongs to ReplaceTeam, CPUSkill or MutePlayer. OfferedOptions returns at
    // most one of them, so they can share their ways up and down.
    const std::vector<const char*> middleUp = {"SetGrubs", "ViewProfile", "TeamAlliance"};
    const std::vector<const char*> middleDown = {"RemovePlayer", "KickPlayer", "Back"};
    // From the third and fourth card the way left tries the lowest buttons first, while the upper
    // two cards start with buttons higher in the column.
    const std::vector<const char*> lowerLeft = {"KickPlayer", "RemovePlayer", "ReplaceTeam",   "MutePlayer",
                                                "CPUSkill",   "SetGrubs",     "ViewProfile", "TeamAlliance"};
    // A row gives the item, then its targets up, down, left and right, each list in order of
    // preference. The lists are long because many targets may be hidden: left from the first card
    // leads to TeamAlliance when that is offered, but on another player's card the first one shown
    // is ViewProfile. A new option button needs its own row and a place in its neighbours' lists.
    const Row rows[] = {
        {"Back",
         {g4, g3, g2, "KickPlayer", "RemovePlayer", "MutePlayer", "CPUSkill", "ReplaceTeam", "SetGrubs", "ViewProfile",
          g1, "TeamAlliance"},
         {},
         {},
         {}},
        {g1,
         {},
         {g2, "Back"},
         {"TeamAlliance", "SetGrubs", "ViewProfile", "MutePlayer", "CPUSkill", "ReplaceTeam", "RemovePlayer",
          "KickPlayer"},
         {}},
        {g2,
         {g1},
         {g3, "Back"},
         {"MutePlayer", "CPUSkill", "ReplaceTeam", "RemovePlayer", "KickPlayer", "TeamAlliance", "SetGrubs",
          "ViewProfile"},
         {}},
        {g3, {g2}, {g4, "Back"}, lowerLeft, {}},
        {g4, {g3}, {"Back"}, lowerLeft, {}},
        {"TeamAlliance",
         {},
         {"SetGrubs", "ViewProfile", "MutePlayer", "CPUSkill", "ReplaceTeam", "RemovePlayer", "KickPlayer", "Back"},
         {},
         {g1}},
        {"ViewProfile",
         {"TeamAlliance"},
         {"MutePlayer", "CPUSkill", "ReplaceTeam", "RemovePlayer", "KickPlayer", "Back"},
         {},
         {g1}},
        {"SetGrubs",
         {"TeamAlliance"},
         {"MutePlayer", "CPUSkill", "ReplaceTeam", "RemovePlayer", "KickPlayer", "Back"},
         {},
         {g1}},
        {"ReplaceTeam", middleUp, middleDown, {}, replaceRight},
        {"CPUSkill", middleUp, middleDown, {}, {g2, g1}},
        {"MutePlayer", middleUp, middleDown, {}, {g2, g1}},
        {"RemovePlayer", lowerUp, {"Back"}, {}, {g2, g1}},
        {"KickPlayer", lowerUp, {"Back"}, {}, {g2, g1}},
    };
    m_NavLinks.AddRows(rows);
}

// Both ShowTeam and RefreshItems end with this, because showing or hiding an item changes which
// neighbour a link should lead to.
void ScreenVersusPlayerCardHandler::ApplyNavLinks() const
{
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

void ScreenVersusPlayerCardHandler::ShowGrubMesh()
{
    Gui::BaseItemImpl* pMesh = m_Screen.IsValid() ? m_Screen->FindItem("GrubMesh") : nullptr;
    // The kind is tested here because the static_cast further down does not check it.
    if (!pMesh || !pMesh->IsKindOf(FeGrubItemImpl::g_TypeId))
        return;
    const UserTeamAppearance& look = m_TeamData.GetAppearance();
    FeTeamLook team;
    team.attachments[0] = static_cast<const char*>(look.m_HeadAttachmentGID);
    team.attachments[1] = static_cast<const char*>(look.m_EyesAttachmentGID);
    team.attachments[2] = static_cast<const char*>(look.m_MouthAttachmentGID);
    // A team that has chosen no victory dance gets Victory1.
    team.victoryDance = look.m_VictoryDanceAnimGID.IsEmpty() ? "Victory1" : static_cast<const char*>(look.m_VictoryDanceAnimGID);
    FeGrubRecordView grub;
    // The mesh shows the team's first grub wearing the team's attachments. Without grubs the
    // record keeps its default name and class.
    if (m_TeamData.GetNumGrubs() > 0)
    {
        grub.name = static_cast<const char*>(m_TeamData.GetGrub(0)->GetName());
        grub.className = static_cast<const char*>(m_TeamData.GetGrub(0)->GetClass());
    }
    auto* pGrub = static_cast<FeGrubItemImpl*>(pMesh);
    pGrub->SetGrubFromTeam(team, grub);
    pGrub->SetMood(FeGrubItemImpl::kMood_Content);
    pGrub->ChooseAnimation();
}

void ScreenVersusPlayerCardHandler::ShowTeam()
{
    if (m_Slot >= kMaxTeamsPerRound)
        return;
    ShowGrubMesh();
    // Names of remote players are hidden only on online cards, which show
    // nothing yet.
    StableScreens::SetChildText(m_Screen, "TextDescriptiveTeam",
                                Gui::LookupText(static_cast<const char*>(m_TeamData.GetLoadoutName())));
    // Grub cards stay visible on other players' cards and in classic games, but cannot be
    // activated there.
    const bool bCardsEnabled = m_bOwnTeamOptions && !m_bClassicGame;
    for (uint32_t u = 0; u < kMaxVersusGameGrubs; ++u)
    {
        Gui::BaseItemImpl* pCard = m_Screen.IsValid() ? m_Screen->FindItem(c_apszGrubCards[u]) : nullptr;
        if (!pCard)
            continue;
        // A team of two grubs shows cards 0 and 1 and hides 2 and 3. A hidden card keeps its old
        // text and icon, which are replaced before it is next used.
        if (u >= m_TeamData.GetNumGrubs())
        {
            pCard->ModifyFlags(Gui::kBaseFlag_Visible, 0);
            continue;
        }
        // ModifyFlags takes the flags to clear first and the flags to set second, so this shows
        // the card and the call above hides it.
        pCard->ModifyFlags(0, Gui::kBaseFlag_Visible);
        const UserMatchGrub* pGrub = m_TeamData.GetGrub(u);
        const std::string card(c_apszGrubCards[u]);
        StableScreens::SetChildText(m_Screen, (card + ".TextDescriptive").c_str(),
                                    static_cast<const char*>(pGrub->GetName()));
        Gui::MeshItem icon(m_Screen.FindItem((card + ".BoxImage01").c_str()));
        if (icon.IsValid())
            icon.SetMeshName(static_cast<const char*>(pGrub->GetClassSlotAsset()));
        StableScreens::SetChildActive(m_Screen, c_apszGrubCards[u], bCardsEnabled);
    }
    ApplyNavLinks();
}

// Works out from the flags alone which buttons the card offers. A computer team in an ordinary
// local game gets TeamAlliance, SetGrubs, CPUSkill and RemovePlayer. A human team in a campaign
// that is not a classic game gets only ReplaceTeam, and so does an own online team with locked
// settings.
std::vector<const char*> ScreenVersusPlayerCardHandler::OfferedOptions() const
{
    std::vector<const char*> options;
    if (m_Slot >= kMaxTeamsPerRound)
        return options;
    if (m_bOwnTeamOptions)
    {
        if (!m_bCampaign && m_bLineUpEditable && !m_bSettingsLocked)
            options.push_back("TeamAlliance");
        if (!m_bCampaign && !m_bSettingsLocked)
            options.push_back("SetGrubs");
        if (m_bComputerTeam)
            options.push_back("CPUSkill");
        else if (!m_bClassicGame)
            options.push_back("ReplaceTeam");
        // A player cannot take his own team off the line-up from an online card.
        if (!m_bCampaign && m_bLineUpEditable && !m_bOnline)
            options.push_back("RemovePlayer");
    }
    else
    {
        options.push_back("ViewProfile");
        options.push_back("MutePlayer");
        if (m_bCanKick)
            options.push_back("KickPlayer");
    }
    return options;
}

void ScreenVersusPlayerCardHandler::RefreshItems()
{
    ShowTeam();
    if (m_Slot < kMaxTeamsPerRound)
        StableScreens::SetChildText(m_Screen, "TextHeader",
                                    Gui::LookupText(static_cast<const char*>(m_TeamData.GetName())));
    const std::vector<const char*> options = OfferedOptions();
    // Everything is hidden first and the offered buttons shown afterwards, so a changed flag
    // leaves no old button behind. For that, c_apszOptions has to hold each name OfferedOptions
    // can return.
    for (const char* pszOption : c_apszOptions)
        StableScreens::ShowChild(m_Screen, pszOption, false);
    if (HasItem("MutePlayer"))
        Gui::TextItem(m_Screen.FindItem("MutePlayer.TextDescriptive"))
            .SetTextId(Gui::Hash(VoiceChatState::IsRivalMuted(m_Rival) ? "Gui.PlayerCard.UnmutePlayer"
                                                                      : "Gui.PlayerCard.MutePlayer"));
    for (const char* pszOption : options)
    {
        StableScreens::ShowChild(m_Screen, pszOption, true);
        if (std::strcmp(pszOption, "TeamAlliance") == 0)
            if (FeMultiStateButton* pAlliance = OptionButton(m_Screen, "TeamAlliance"))
                pAlliance->ShowEntry();
    }
    // Nothing to offer and no Back to reach: the team's line takes the focus
    // so the card is never left without one.
    if (options.empty() && m_bClassicGame && !StableScreens::IsChildActive(m_Screen, "Back"))
        if (Gui::BaseItemImpl* pTeam = m_Screen.IsValid() ? m_Screen->FindItem("TextDescriptiveTeam") : nullptr)
            pTeam->ModifyFlags(0, Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
    ApplyNavLinks();
}

void ScreenVersusPlayerCardHandler::ApplyGrubCount()
{
    const FeMultiStateButton* pGrubs = OptionButton(m_Screen, "SetGrubs");
    const ValueMap<uint8_t>* pMap = FeGetOneToFourMapping();
    // The entry is checked against the map before it is used as an index; a missing button or map
    // leaves the team unchanged.
    if (!pGrubs || !pMap || pGrubs->GetEntry() >= pMap->GetNumEntries())
        return;
    // The button holds an index, not a count: entry 2 means three grubs. The new count goes into
    // the card's copy only.
    const uint32_t uCount = pMap->GetValue(pGrubs->GetEntry());
    if (QOR_CHECK(uCount <= kMaxVersusGameGrubs, "NumGrubs <= kMaxVersusGameGrubs"))
        m_TeamData.SetNumGrubs(uCount);
    // Redrawing the team is enough here, as the offered options do not depend on the number of
    // grubs.
    ShowTeam();
}

// Collects what the buttons hold at the moment of leaving. Alliance and computer level are not
// taken over when pressed, unlike the grub count, so without this call those two choices would be
// lost.
void ScreenVersusPlayerCardHandler::ApplyTeamOptions()
{
    if (const FeMultiStateButton* pAlliance = OptionButton(m_Screen, "TeamAlliance"))
        m_TeamData.SetColourIndex(static_cast<uint8_t>(pAlliance->GetEntry()));
    if (m_bComputerTeam && QOR_CHECK(m_TeamData.IsAI(), "m_IsAI"))
        if (const FeMultiStateButton* pSkill = OptionButton(m_Screen, "CPUSkill"))
        {
            const ValueMap<const char*>* pLevels = FeGetCpuCharacterMapping();
            if (pLevels && QOR_CHECK(pSkill->GetEntry() < pLevels->GetNumEntries(), "Entry < m_Entries"))
                m_TeamData.SetAICharacter(pLevels->GetValue(pSkill->GetEntry()));
        }
    // A card that was never set up, or whose slot is now beyond the line-up, writes nothing.
    if (m_Slot < g_MatchTeamData.NumTeams)
    {
        UserMatchParameters::SetTeamData(m_Slot, m_TeamData);
        // The alliance may have changed: the line-up's alliance count
        // decides whether the match may start.
        UserMatchParameters::UpdateAlliances();
    }
}

void ScreenVersusPlayerCardHandler::OpenTeamSelect()
{
    // A pointer that is still set means the picker has not reported back yet, so a second opening
    // is refused.
    if (!QOR_CHECK(m_pTeamSelectScreen == nullptr, "m_pTeamSelectScreen == 0"))
        return;
    // Nothing comes back when the picker is already on top: set nothing up
    // on a screen that is not ours to set up.
    auto* pSelect = dynamic_cast<ScreenOrganiseTeamHandler*>(
        FeGotoScreen(Gui::Hash("ScreenOrganiseTeam"), kScreenSeconds, static_cast<uint32_t>(m_GuiUser)));
    if (!pSelect)
        return;
    m_pTeamSelectScreen = pSelect;
    // A team with a gamer picks from that gamer's stable. A guest team has none, so the picker is
    // set up for the host, with its last argument telling the two cases apart.
    if (m_TeamData.GetGamer().IsValid())
        pSelect->Setup(m_TeamData.GetGamer(), m_bSelectMode, m_bCampaign, m_bCampaign, false);
    else
        pSelect->Setup(m_TeamData.GetGuestHost(), m_bSelectMode, false, false, true);
    // The callback is what clears m_pTeamSelectScreen. Without it the check at the top would
    // refuse to open the picker again.
    pSelect->AddObserver(&ScreenVersusPlayerCardHandler::TeamSelectClosedCallback, this);
}

void ScreenVersusPlayerCardHandler::TakeLoadout(const UserStableData& stable, int32_t nLoadout)
{
    if (!QOR_CHECK(nLoadout >= 0 && nLoadout < stable.GetNumLoadouts(), "Slot < m_NumLoadouts"))
        return;
    // The slot keeps its team's name: a guest team is known by its guest
    // name, a gamer's team by his stable's.
    const XString name = m_TeamData.GetName();
    // Fills the team from the loadout, its name included, which is why the name is copied before
    // and put back after.
    stable.SetTeamFromLoadoutSlot(m_TeamData, static_cast<uint32_t>(nLoadout));
    m_TeamData.SetName(name);
}

void ScreenVersusPlayerCardHandler::TeamSelectScreenClosed()
{
    if (!QOR_CHECK(m_pTeamSelectScreen != nullptr, "m_pTeamSelectScreen != 0"))
        return;
    // The choice is read before the pointer is dropped, and the pointer is dropped before the
    // stable is looked for, so a missing stable does not block the next opening.
    const int32_t nLoadout = m_pTeamSelectScreen->GetSelectedLoadout();
    m_pTeamSelectScreen = nullptr;
    UserStableData* pStable = StableOfTeam(m_TeamData);
    if (!QOR_CHECK(pStable != nullptr, "pStable"))
        return;
    // -1 means nothing was picked, and the team stays as it is.
    if (nLoadout != -1)
    {
        TakeLoadout(*pStable, nLoadout);
        // A gamer's pick also becomes the current loadout of his stable. A guest's pick does not,
        // since the stable belongs to the host.
        if (m_TeamData.GetGamer().IsValid() && nLoadout >= 0)
            pStable->SetCurrentLoadout(static_cast<uint32_t>(nLoadout));
    }
    // The new loadout may have another number of grubs, so the button follows: three grubs select
    // entry 2.
    if (FeMultiStateButton* pGrubs = OptionButton(m_Screen, "SetGrubs"))
        pGrubs->SetEntry(m_TeamData.GetNumGrubs() > 0 ? m_TeamData.GetNumGrubs() - 1u : 0u);
    RefreshItems();
}

void ScreenVersusPlayerCardHandler::OpenManageGrubs(uint32_t uGrub)
{
    // Another player's grubs cannot be opened from an online card.
    if (m_bOnline && !m_bOwnTeamOptions)
        return;
    if (!QOR_CHECK(m_pManageGrubsScreen == nullptr, "m_pManageGrubsScreen == 0") || uGrub >= m_TeamData.GetNumGrubs())
        return;
    // Remembered for ManageGrubsScreenClosed, which has to know which grub of the team the chosen
    // one replaces.
    m_GrubSlot = static_cast<uint8_t>(uGrub);
    auto* pManage = dynamic_cast<ScreenManageGrubsHandler*>(
        FeGotoScreen(Gui::Hash("ScreenManageGrubs"), kScreenSeconds, static_cast<uint32_t>(m_GuiUser)));
    if (!pManage)
        return;
    m_pManageGrubsScreen = pManage;
    // The screen is told the grub's place in the stable, which can differ from its index in the
    // team: the team's grub 1 may sit in stable slot 5.
    pManage->Setup(m_TeamData, static_cast<uint8_t>(m_TeamData.GetGrub(uGrub)->GetStableSlot()), true, m_bCampaign,
                   m_bCampaign);
    pManage->AddObserver(&ScreenVersusPlayerCardHandler::ManageGrubsClosedCallback, this);
}

void ScreenVersusPlayerCardHandler::ManageGrubsScreenClosed()
{
    if (!QOR_CHECK(m_pManageGrubsScreen != nullptr, "m_pManageGrubsScreen != 0"))
        return;
    // Both results are copied while the pointer is still held, as nothing is read from the screen
    // once it is cleared.
    const int32_t nLoadout = m_pManageGrubsScreen->GetSelectedLoadout();
    const UserLoadoutGrub chosen = m_pManageGrubsScreen->GetChosenGrub();
    m_pManageGrubsScreen = nullptr;
    UserStableData* pStable = nullptr;
    // The stable is found through the slot in the line-up: a computer team's by its stable token,
    // a guest's through the host and any other through the slot's own gamer. A slot no longer in
    // use leaves pStable null, and the team is not changed.
    if (QOR_CHECK(UserMatchParameters::IsSlotInUse(m_Slot), "IsSlotInUse(Slot)"))
    {
        const UserTeamData* pSlotTeam = UserMatchParameters::GetTeamData(m_Slot);
        if (pSlotTeam && pSlotTeam->IsAI())
        {
            const UserDataTokenWords token = pSlotTeam->GetStableToken();
            pStable = UserDataCache::FindByToken(UserDataToken(token.uFirst, token.uSecond));
        }
        else
        {
            const XPlatform::Gamer gamer = UserMatchParameters::IsSlotGuest(m_Slot)
                                               ? UserMatchParameters::GetGuestHost(m_Slot)
                                               : UserMatchParameters::GetSlotGamer(m_Slot);
            if (gamer.IsValid())
                pStable = StableScreens::FindStableOfPeep(UserMan::FindPeepByGamer(HandleOf(gamer)));
        }
    }
    if (!QOR_CHECK(pStable != nullptr, "pStable"))
        return;
    // A whole loadout takes precedence over a single grub. With -1 the chosen grub counts,
    // provided its stable slot is in range; a screen left without a choice changes nothing.
    if (nLoadout != -1)
        TakeLoadout(*pStable, nLoadout);
    else if (chosen.GetStableSlot() < kMaxGrubsPerStable && m_GrubSlot < m_TeamData.GetNumGrubs())
    {
        UserMatchGrub grub;
        // The old grub stays in place when no match grub can be built from the chosen one.
        if (pStable->BuildMatchGrub(chosen, grub))
            m_TeamData.SetGrub(m_GrubSlot, grub);
    }
    RefreshItems();
}

// The context is the card that was given to AddObserver along with this function.
void ScreenVersusPlayerCardHandler::TeamSelectClosedCallback(void* pContext)
{
    if (QOR_CHECK(pContext != nullptr, "Context"))
        static_cast<ScreenVersusPlayerCardHandler*>(pContext)->TeamSelectScreenClosed();
}

void ScreenVersusPlayerCardHandler::ManageGrubsClosedCallback(void* pContext)
{
    if (QOR_CHECK(pContext != nullptr, "Context"))
        static_cast<ScreenVersusPlayerCardHandler*>(pContext)->ManageGrubsScreenClosed();
}

void ScreenVersusPlayerCardHandler::RemovePlayer()
{
    if (m_Slot < kMaxTeamsPerRound && UserMatchParameters::IsSlotInUse(m_Slot))
    {
        // Computer and guest slots have no signed-in player of their own, so for them just the
        // slot is freed.
        if (!UserMatchParameters::IsSlotAI(m_Slot) && !UserMatchParameters::IsSlotGuest(m_Slot))
        {
            const XPlatform::Gamer gamer = UserMatchParameters::GetSlotGamer(m_Slot);
            // Another signed-in player taken off the line-up leaves this
            // machine's session altogether; the owner only loses his team.
            if (QOR_CHECK(gamer.IsValid(), "Gamer.IsValid()") && !m_bOwner)
            {
                // The steps that need the player run while he is still known: presence is
                // published and his peep looked up before his data, his save registration and the
                // peep itself are removed.
                PresenceHelper::SetMode(0);
                PresenceHelper::Publish(gamer);
                const uint32_t uPeep = UserMan::FindPeepByGamer(HandleOf(gamer));
                UserDataCache::RemoveUser(UserDataToken::FromGamer(gamer));
                if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
                    pSaves->UnregisterGamer(gamer);
                // The lookup may have found no active peep, and then there is none to remove.
                if (IsPeepActive(uPeep))
                    UserMan::RemovePeep(uPeep);
            }
        }
        // Comes last because the kind of slot and its gamer are read from the slot above.
        UserMatchParameters::RemoveSlot(m_Slot);
    }
    // The card closes even when the slot was already empty.
    NotifyObserversAndClose();
}

void ScreenVersusPlayerCardHandler::NotifyObserversAndClose()
{
    // A copy: an observer may add or drop observers while it is told.
    const std::vector<ObserverRecord> observers = m_Observers;
    // The observers hear of it before the screen is popped, so they are called while the card
    // still exists.
    for (const ObserverRecord& record : observers)
        record.pfnCallback(record.pContext);
    FePopScreen(kScreenSeconds, static_cast<uint32_t>(m_GuiUser));
}

bool ScreenVersusPlayerCardHandler::HandleCardEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_ButtonActivated)
    {
        // The button that was pressed comes from the event; pItem is the item whose handler was
        // called. Without a source the empty name should match no button, and the event goes to
        // the base.
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        const Gui::Hash from = pFrom ? pFrom->GetName() : Gui::Hash();
        if (from == Gui::Hash("RemovePlayer"))
        {
            RemovePlayer();
            return true;
        }
        if (from == Gui::Hash("ReplaceTeam"))
        {
            OpenTeamSelect();
            return true;
        }
        if (from == Gui::Hash("SetGrubs"))
        {
            ApplyGrubCount();
            return true;
        }
        if (from == Gui::Hash("MutePlayer"))
        {
            ToggleMute();
            return true;
        }
        // While the question is on show a further press is not handled here and goes on to the
        // base handler.
        if (from == Gui::Hash("KickPlayer") && !m_Dialog.IsActive())
        {
            AskKick();
            return true;
        }
        if (from == Gui::Hash("ViewProfile"))
        {
            // The user who pressed is taken from the event, with the card's own user as fallback.
            // The event is then passed on to the base, unlike with the buttons above.
            ShowGamerCard(FeEventUser(pEvent, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser)));
            return HandleEvent(pItem, pEvent);
        }
        for (uint32_t u = 0; u < kMaxVersusGameGrubs; ++u)
            if (from == Gui::Hash(c_apszGrubCards[u]))
            {
                OpenManageGrubs(u);
                return true;
            }
        return HandleEvent(pItem, pEvent);
    }
    if (nType == kEvent_Back)
    {
        // Local cards and a player's own online card are written back. Another player's online
        // card is not, as his team is not this player's to change.
        if (!m_bOnline || m_bOwnTeamOptions)
            ApplyTeamOptions();
        NotifyObserversAndClose();
        return true;
    }
    // When the card stops being the current screen, the question is closed and its sub-state
    // dropped, so a late answer cannot kick anyone.
    if (nType == kEvent_NotCurrent)
    {
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        m_UpdateSub = nullptr;
        return true;
    }
    // Runs the waiting step, if there is one; the pump then goes on to the base handler as well.
    if (nType == Gui::kGuiEvent_Pump && m_UpdateSub)
        (this->*m_UpdateSub)();
    return HandleEvent(pItem, pEvent);
}
