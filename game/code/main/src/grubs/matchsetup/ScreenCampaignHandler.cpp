/*
 * Runs the mission selection screen for the campaign named by one shared GID and takes the chosen
 * mission into a match and back. Entering the screen locks the player's cached data and adds their
 * team, then loads the mission entry that the display, the player slot and the lock list all read.
 * Each change of mission reloads that entry before anything is drawn from it. Starting points two
 * storage roots at the mission, reads its match spec, claims a player for each further team up to
 * a cap, and requests the in-match state. When the front end comes back, those players are freed
 * and a win advances the selection, sometimes closing the screen through a pump-driven wait.
 */
#include "grubs/matchsetup/ScreenCampaignHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Director/DirectorService.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeStorageRoot.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/StreamReader.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_Current = 31;
constexpr int32_t kEvent_NotCurrent = 32;
constexpr int32_t kEvent_Returned = 40;
constexpr int32_t kEvent_EnterEnded = 43;
constexpr int32_t kEvent_FrontEndBack = 50;
constexpr float kScreenSeconds = 1.5f;
constexpr uint32_t kNumGuiUsers = 5;

// Kept outside the handler, so a GID can be chosen before a screen exists and stays set after one
// is destroyed. The array has one byte more than the longest GID that SetCampaignGid accepts.
char g_CampaignGid[ScreenCampaignHandler::kMaxGidLength + 1] = {};
bool g_bCampaignEnteredDirectly = false;

// The channel of an input event, -1 for other events.
int32_t ChannelOf(const Gui::BaseEventImpl* pEvent)
{
    // The type test has to come before the static_cast, which does no checking of its own.
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return -1;
    return static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
}

// A negative channel, which ChannelOf gives for events that are not input, matches no name,
// whatever FindChannel returns.
bool IsChannel(int32_t nChannel, const char* pszName)
{
    return nChannel >= 0 && nChannel == InputSystem::FindChannel(pszName);
}

// The first argument of ModifyFlags holds the bits to clear and the second the bits to set, so
// exactly one of them is non-zero here. A button must also redraw its highlight after the change.
// An item the screen lacks is skipped, so callers can pass the result of FindItem unchecked.
void SetActive(const Gui::BaseItem& item, bool bActive)
{
    if (!item.IsValid())
        return;
    item->ModifyFlags(bActive ? 0u : Gui::kBaseFlag_Active, bActive ? Gui::kBaseFlag_Active : 0u);
    if (auto* pButton = Gui::Cast<FeButtonItemImpl>(item.Get()))
        pButton->UpdateHighlight();
}

void SetVisible(const Gui::BaseItem& item, bool bVisible)
{
    if (item.IsValid())
        item->ModifyFlags(bVisible ? 0u : Gui::kBaseFlag_Visible, bVisible ? Gui::kBaseFlag_Visible : 0u);
}

bool IsActive(const Gui::BaseItem& item)
{
    return item.IsValid() && (item->GetFlags() & Gui::kBaseFlag_Active) != 0;
}

// The gamer can be invalid, for instance when no one holds the player index, so callers test it
// before reading from it.
XPlatform::Gamer PublicGamer(uint32_t uPeep)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
    return XPlatform::Gamer(gamer.Get());
}
} // namespace

ScreenCampaignHandler* ScreenCampaignHandler::c_pTheInstance = nullptr;

ScreenCampaignHandler::ScreenCampaignHandler(const Gui::Object& parent, Gui::Hash screenId, int32_t nMode)
    : FeBaseScreenHandler(parent, screenId), m_Mode(nMode)
{
    m_CampaignData.Reset();
    // Replaces the screen's event function with this class's own, which passes what it does not
    // consume on to HandleEvent.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenCampaignHandler::OnCampaignEvent);
    // One handler is expected at a time. If the check fails the newer one still takes the pointer,
    // which is why the destructor clears it only when it still points to itself.
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL");
    c_pTheInstance = this;
}

ScreenCampaignHandler::~ScreenCampaignHandler()
{
    // The observer was registered with this object as its context, so it must be gone before the
    // object is.
    if (m_bObserving)
        if (GameState* pState = GameState::GetInstance())
            pState->RemoveObserver(&ScreenCampaignHandler::OnGameStateChanged);
    // Gives back the lock taken in OnEnter. The token is built again from m_PlayerPeep, so that
    // field must not change while the lock is held.
    if (m_bCacheLocked)
        UserDataCache::UnlockUser(UserDataToken(m_PlayerPeep, UserDataToken::kNone));
    m_CampaignLocks.clear();
    g_bCampaignEnteredDirectly = false;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    if (m_CongratDialog.IsActive())
        m_CongratDialog.Close();
    m_NavLinks.Clear();
}

// The screen argument is not used: the campaign comes from the shared GID, which has to be set
// before OnEnter looks it up.
FeBaseScreenHandler* ScreenCampaignHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                   const FeScreenArgument&)
{
    // The mode follows the screen: missions of the story, or puzzles.
    const int32_t nMode = screenId == Gui::Hash("ScreenPuzzles") ? 0 : 1;
    return new ScreenCampaignHandler(parent, screenId, nMode);
}

// A static function, because the screen stores a plain function pointer; the handler is recovered
// from the item's user data. If the data belongs to another kind of handler the cast gives null
// and the event is reported as not consumed.
bool ScreenCampaignHandler::OnCampaignEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenCampaignHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleCampaignEvent(pItem, pEvent);
}

// A refused GID leaves the former one in place. Accepting one does not reload the mission entry
// already held, so an open screen needs UpdateMissionDisplay afterwards, as OnReturnFromGame does.
bool ScreenCampaignHandler::SetCampaignGid(const char* pszGid)
{
    if (!QOR_CHECK(pszGid && pszGid[0] != '\0', "An empty GID will not work"))
        return false;
    // A longer GID would not fit its 32 bytes with the terminator.
    if (!QOR_CHECK(std::strlen(pszGid) <= kMaxGidLength, "GID too big"))
        return false;
    // The terminator is copied along with the text, so no remains of a longer former GID can be
    // read.
    std::memcpy(g_CampaignGid, pszGid, std::strlen(pszGid) + 1);
    return true;
}

const char* ScreenCampaignHandler::GetCampaignGid()
{
    return g_CampaignGid;
}

void ScreenCampaignHandler::SetEnteredDirectly(bool bDirect)
{
    g_bCampaignEnteredDirectly = bDirect;
}

// Gives the bit of the screen's own user, for example 8 for user 3. Without a user, or with an
// index of 8 or more, the mask is 0xFF and admits all eight.
uint32_t ScreenCampaignHandler::UserMask() const
{
    if (m_GuiUser < 0 || !QOR_CHECK(m_GuiUser < 8, "UserMask < 256"))
        return 0xFFu;
    return 1u << static_cast<uint32_t>(m_GuiUser);
}

// Only fills the table; ApplyNavLinks puts it on the form. Each row names an item and then four
// lists of neighbours by name, an empty list offering none on that side. The names must match the
// screen's item names, so renaming an item means changing it in every row.
void ScreenCampaignHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    using Row = GuiNavLinks::Row;
    static const Row c_aRows[] = {
        {"Back", {"ArrowDown", "ArrowUp", "ArrowLeft", "PlayerSlot", "Introduction"}, {}, {"ArrowLeft"},
         {"Start", "Introduction", "ArrowRight"}},
        {"Start", {"Introduction", "ArrowRight", "ArrowDown", "ArrowUp", "PlayerSlot"}, {},
         {"Back", "ArrowDown", "ArrowUp", "ArrowLeft", "PlayerSlot"}, {"ArrowRight"}},
        {"ArrowDown", {"ArrowUp", "ArrowLeft", "PlayerSlot", "Introduction"}, {"Back", "Start"}, {"Back"},
         {"Start", "Introduction", "ArrowRight"}},
        {"ArrowUp", {"ArrowLeft", "PlayerSlot"}, {"ArrowDown", "Back", "Start"}, {"ArrowLeft"},
         {"Introduction", "ArrowRight", "Start"}},
        {"ArrowLeft", {"PlayerSlot"}, {"ArrowUp", "ArrowDown", "Back", "Introduction", "Start"}, {},
         {"ArrowRight", "ArrowUp", "Introduction"}},
        {"ArrowRight", {"PlayerSlot"}, {"Introduction", "Start", "ArrowUp", "ArrowDown", "Back"},
         {"ArrowLeft", "PlayerSlot", "ArrowUp"}, {}},
        {"PlayerSlot", {}, {"ArrowLeft", "ArrowUp", "Introduction", "ArrowDown", "Back", "Start"}, {},
         {"ArrowRight", "Introduction", "Start"}},
        {"Introduction", {"ArrowRight", "ArrowUp", "ArrowLeft", "PlayerSlot"}, {"Start", "ArrowDown", "Back"},
         {"ArrowUp", "ArrowLeft", "PlayerSlot", "ArrowDown", "Back"}, {"ArrowRight"}},
    };
    m_NavLinks.AddRows(c_aRows);
}

// UpdateMissionDisplay and UpdatePlayerSlot call this as their last step, after they have changed
// which items are visible or active. A screen that is not a form is left alone.
void ScreenCampaignHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenCampaignHandler::ReloadIfInvalid()
{
    // A group index of 0xFFFFFFFF marks an entry that has not been loaded. A loaded entry is kept
    // even if the GID or the mission index has changed since, so those changes need
    // UpdateMissionDisplay, which looks it up unconditionally.
    if (m_CampaignData.GroupIndex == 0xFFFFFFFFu)
        ResourceGroupCampaigns::GetCampaignByGid(g_CampaignGid, &m_CampaignData,
                                                 static_cast<uint32_t>(m_MissionIndex < 0 ? 0 : m_MissionIndex));
}

// The reference is to the handler's own entry, whose contents change with the next mission shown.
// Copy what has to outlast that.
const CampaignInfo& ScreenCampaignHandler::GetCampaignData()
{
    ReloadIfInvalid();
    return m_CampaignData;
}

uint32_t ScreenCampaignHandler::GetNumMissions()
{
    ReloadIfInvalid();
    return m_CampaignData.MissionCount;
}

// A player without a valid gamer gets code 0, which then serves as the key for progress and best
// times.
uint64_t ScreenCampaignHandler::PlayerGamerCode() const
{
    const XPlatform::Gamer gamer = PublicGamer(m_PlayerPeep);
    return gamer.IsValid() ? gamer.GetCode() : 0;
}

// The caller decides what an absent criterion means. Missions and sets in the lock list pass true,
// so naming none leaves them open; the stage milestones and the step to the next set pass false.
bool ScreenCampaignHandler::IsCriterionUnlocked(const char* pszCriterion, bool bMissingIsUnlocked) const
{
    if (!pszCriterion || pszCriterion[0] == '\0')
        return bMissingIsUnlocked;
    uint32_t uIndex = 0;
    ProgressTracking::CriteriaIndexOf(pszCriterion, &uIndex);
    return ProgressTracking::IsUnlocked(PlayerGamerCode(), uIndex);
}

void ScreenCampaignHandler::OnEnter()
{
    if (m_Screen.IsValid())
        m_Screen->SetUserMask(UserMask());
    // The table must exist before the two update calls below, since both end by applying it.
    BuildNavLinks();
    // A screen entered without a user (the stack's base screen) is the
    // first user's, as the other set-up screens take it.
    m_PlayerPeep = UserMan::FindPeepByGuiUser(m_GuiUser < 0 ? 0 : m_GuiUser);
    m_MissionIndex = 0;
    const UserDataToken token(m_PlayerPeep, UserDataToken::kNone);
    // The lock comes before the lookup, and the flag lets the destructor release it exactly when
    // it was taken.
    UserDataCache::LockUser(token);
    m_bCacheLocked = true;
    // Slot 0 is the player's from here on, so teams left by an earlier screen have to go first.
    UserMatchParameters::ClearTeams();
    const XPlatform::Gamer gamer = PublicGamer(m_PlayerPeep);
    UserTeamData team;
    // Without stable data the team keeps its default values and is still added, because the
    // mission display needs slot 0 to exist.
    if (const UserStableData* pStable = UserDataCache::FindByToken(token))
    {
        pStable->SetTeamFromStable(team);
        team.SetName(pStable->GetName());
    }
    UserMatchParameters::AddGamerTeam(gamer, team);
    // These three calls depend on their order: the first loads the mission entry, the second reads
    // its grub classes, and the third gives up unless the entry is valid.
    UpdateMissionDisplay();
    UpdatePlayerSlot();
    RefreshCampaignLocks();
    QorPrintf("Mission screen: entered on \"%s\", %u mission(s), user %d, player %u\n", g_CampaignGid,
              static_cast<unsigned>(m_CampaignData.MissionCount), m_GuiUser, static_cast<unsigned>(m_PlayerPeep));
}

// Brings the whole screen in line with m_MissionIndex. It also sets the grub count of team slot 0
// and the active state of the Start button, so it does more than draw: StartMission relies on that
// state to refuse a locked mission.
void ScreenCampaignHandler::UpdateMissionDisplay()
{
    ResourceGroupCampaigns::GetCampaignByGid(g_CampaignGid, &m_CampaignData,
                                             static_cast<uint32_t>(m_MissionIndex < 0 ? 0 : m_MissionIndex));
    const bool bSeveral = m_CampaignData.MissionCount > 1;
    SetVisible(m_Screen.FindItem("LB"), bSeveral);
    SetVisible(m_Screen.FindItem("RB"), bSeveral);
    if (QOR_CHECK(0 < g_MatchTeamData.NumTeams, "Slot < g_MatchTeamData.NumTeams"))
    {
        const uint32_t uFromUser = m_CampaignData.GrubsFromUserTeam;
        // 0xFFFFFFFF means that the mission sets no number of its own, and the full
        // kMaxVersusGameGrubs is used. A mission that names 2 gives the slot 2 grubs; a number
        // above the maximum fails the next check and leaves the slot as it was.
        const uint32_t uCount = uFromUser == 0xFFFFFFFFu ? kMaxVersusGameGrubs : uFromUser;
        if (QOR_CHECK(uCount <= kMaxVersusGameGrubs, "GrubsFromUserTeam <= kMaxVersusGameGrubs"))
            UserMatchParameters::SetSlotNumGrubs(0, uCount);
    }
    if (m_CampaignData.Valid && m_CampaignData.OverrideCamera)
    {
        const float afPos[3] = {m_CampaignData.CameraPosition.x, m_CampaignData.CameraPosition.y,
                                m_CampaignData.CameraPosition.z};
        const float afRot[3] = {m_CampaignData.CameraRotation.x, m_CampaignData.CameraRotation.y,
                                m_CampaignData.CameraRotation.z};
        FeBackgroundMoveCamera(afPos, afRot, m_CameraMoveTime);
    }
    // The photo is a sprite set of the front end's own, which the group
    // names: an icon item draws it (a mesh item would look for a mesh of
    // that name and draw nothing).
    const bool bPhoto = m_CampaignData.PhotoName && m_CampaignData.PhotoName[0] != '\0';
    const Gui::BaseItem photo = m_Screen.FindItem("ImagePhoto");
    SetVisible(photo, bPhoto);
    if (bPhoto)
        if (const Gui::IconItem icon(Gui::Cast<Gui::IconItemImpl>(photo.Get())); icon.IsValid())
            icon.SetImageName(m_CampaignData.PhotoName);

    char szPage[32];
    // The index counts from 0 and the page shown from 1, so index 0 of 5 missions reads "1/5".
    std::snprintf(szPage, sizeof(szPage), "%d/%u", m_MissionIndex + 1, static_cast<unsigned>(m_CampaignData.MissionCount));
    Gui::TextItem(m_Screen.FindItem("PageNumber")).SetText(szPage);
    if (m_CampaignData.GuiControl && m_CampaignData.Title)
        Gui::TextItem(m_Screen.FindItem(m_CampaignData.GuiControl)).SetTextId(Gui::Hash(m_CampaignData.Title));

    // A mission that names no criterion is open.
    const bool bLocked = !IsCriterionUnlocked(m_CampaignData.MissionProgressRequired, true);
    const Gui::BaseItem info = m_Screen.FindItem("MissionInfo");
    if (bLocked)
    {
        SetVisible(info, false);
        SetVisible(m_Screen.FindItem("BoxPadlock"), true);
        SetActive(m_Screen.FindItem("Start"), false);
    }
    else
    {
        // An open mission takes away the padlock's active and focusable flags as well as its
        // visibility, so the hidden box cannot hold the selection.
        if (Gui::BaseItem padlock = m_Screen.FindItem("BoxPadlock"); padlock.IsValid())
            padlock->ModifyFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable, 0);
        SetVisible(info, true);
        if (const Gui::FlowItem flow(Gui::Cast<Gui::FlowItemImpl>(info.Get())); flow.IsValid())
        {
            flow.SetTextId(m_CampaignData.Briefing ? Gui::Hash(m_CampaignData.Briefing) : Gui::Hash());
            // Back to the first page, since the page reached in the former briefing may not exist
            // in this one.
            flow.SetPage(0);
        }
        SetActive(m_Screen.FindItem("Start"), true);
    }
    // Comes after the new text is set, because the arrows depend on its page count.
    UpdatePageArrows();
    if (m_Screen.IsValid())
    {
        const Gui::ListItem list(m_Screen.Get());
        for (uint32_t u = 0; u < kNumGuiUsers; ++u)
        {
            // Each GUI user has a selection of their own. One that rests on an item hidden by now
            // is moved to Start; an index below 0 means nothing is selected and is left so.
            const int32_t nSelected = m_Screen->GetSelectedIndex(u);
            const Gui::BaseItemImpl* pCurrent = nSelected >= 0 ? m_Screen->GetChild(nSelected) : nullptr;
            if (pCurrent && !(pCurrent->GetFlags() & Gui::kBaseFlag_Visible))
                list.SetSelectedItem(u, m_Screen.FindItem("Start").Get());
        }
    }

    // An entry without a mission name counts as 0, which both the time and the medal below treat
    // as no time set.
    const uint32_t uBest =
        m_CampaignData.MissionName ? SaveGameHelper::FindCampaignEntry(PlayerGamerCode(), m_CampaignData.MissionName) : 0;
    char szTime[32];
    FormatBestTime(uBest, szTime, sizeof(szTime));
    Gui::TextItem(m_Screen.FindItem("BestTime")).SetTextIdReplacing(Gui::Hash("Gui.SinglePlayer.Time"), "time", szTime);
    if (const Gui::MeshItem medal(Gui::Cast<Gui::MeshItemImpl>(m_Screen.FindItem("MedalEmpty").Get())); medal.IsValid())
        medal.SetMeshName(MedalFor(uBest, m_CampaignData));

    const bool bIntro = m_CampaignData.Valid && m_CampaignData.PreStartHelpGIDs && m_CampaignData.PreStartHelpGIDs[0];
    SetVisible(m_Screen.FindItem("Introduction"), bIntro);
    ApplyNavLinks();
}

// Cuts to hundredths without rounding: 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 8345 %
// 100 = 45 hundredths, so "01:23.45". A time of 0 means none was set and shows dashes.
void ScreenCampaignHandler::FormatBestTime(uint32_t uMs, char* pszOut, size_t uSize)
{
    if (uMs == 0)
        std::snprintf(pszOut, uSize, "--:--.--");
    else
        std::snprintf(pszOut, uSize, "%02u:%02u.%02u", uMs / 60000u, (uMs / 1000u) % 60u, (uMs / 10u) % 100u);
}

// Tests the strictest time first, so the best medal earned wins, and a time equal to a limit still
// earns it. No time at all and a time slower than bronze give the same dark medal; 0 must be
// caught first, as it would otherwise pass as gold.
const char* ScreenCampaignHandler::MedalFor(uint32_t uMs, const CampaignInfo& info)
{
    if (uMs == 0)
        return "FeCampaignMedalDark";
    if (uMs <= info.Medals[CampaignInfo::kMedal_Gold].Time)
        return "FeCampaignMedalGold";
    if (uMs <= info.Medals[CampaignInfo::kMedal_Silver].Time)
        return "FeCampaignMedalSilver";
    if (uMs <= info.Medals[CampaignInfo::kMedal_Bronze].Time)
        return "FeCampaignMedalBronze";
    return "FeCampaignMedalDark";
}

void ScreenCampaignHandler::UpdatePlayerSlot()
{
    auto* pSlot = Gui::Cast<FeTeamButton>(m_Screen.FindItem("PlayerSlot").Get());
    const UserTeamData* pTeam = UserMatchParameters::GetTeamData(0);
    if (pSlot && pTeam)
    {
        // Works on a copy, so the mission's grubs are shown without changing the team stored for
        // the match.
        UserTeamData shown = *pTeam;
        const uint32_t uClasses = m_CampaignData.GrubClassCount;
        if (uClasses > 0)
        {
            // The mission decides the grubs: its classes, as many as it names.
            shown.SetNumGrubs(uClasses);
            for (uint32_t i = 0; i < uClasses; ++i)
            {
                UserMatchGrub grub;
                grub.SetClass(m_CampaignData.GrubClasses[i]);
                if (UserMatchGrub* pGrub = shown.GetGrub(i))
                    *pGrub = grub;
            }
        }
        FeTeamRecordView view;
        view.uAlliance = shown.GetColourIndex();
        view.name = static_cast<const char*>(shown.GetName());
        view.loadoutName = static_cast<const char*>(shown.GetLoadoutName());
        // The button gets at most four pictures: a mission with 6 classes makes a team of 6 in the
        // copy but shows 4.
        view.nGrubs = static_cast<int32_t>(shown.GetNumGrubs() < 4 ? shown.GetNumGrubs() : 4);
        for (int32_t i = 0; i < view.nGrubs; ++i)
            if (const UserMatchGrub* pGrub = shown.GetGrub(static_cast<uint32_t>(i)))
                view.grubPictures[i] = static_cast<const char*>(pGrub->GetClassSlotAsset());
        // -1 passes no particular number. A number is given only when the grubs come from the
        // player's own team and the mission limits them.
        int32_t nPictures = -1;
        if (uClasses == 0 && m_CampaignData.GrubsFromUserTeam != 0xFFFFFFFFu)
            nPictures = static_cast<int32_t>(m_CampaignData.GrubsFromUserTeam);
        FeTeamButton::SetTeam(pSlot, view, true, false, nPictures, false);
        // When the mission names the grub classes the slot cannot be activated.
        SetActive(Gui::BaseItem(pSlot), uClasses == 0);
    }
    ApplyNavLinks();
}

// The arrows stay active on the first and last page too; a press that leads nowhere is answered by
// the reject sound in the paging methods.
void ScreenCampaignHandler::UpdatePageArrows()
{
    const Gui::FlowItem flow(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("MissionInfo").Get()));
    const int32_t nPages = flow.IsValid() ? flow.GetPageCount() : 0;
    SetActive(m_Screen.FindItem("ArrowUp"), nPages > 1);
    SetActive(m_Screen.FindItem("ArrowDown"), nPages > 1);
    SetVisible(m_Screen.FindItem("BoxXBOXRS"), nPages > 1);
}

void ScreenCampaignHandler::NextInfoPage()
{
    const Gui::FlowItem flow(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("MissionInfo").Get()));
    // Pages count from 0, so with 3 pages the last is 2, and a step is allowed only while the page
    // is below 2. A missing text item also ends in the reject sound.
    if (flow.IsValid() && flow.GetPage() < flow.GetPageCount() - 1)
        flow.SetPage(flow.GetPage() + 1);
    else
        FePlaySound("Fendle/Frontend/FE_Reject");
    UpdatePageArrows();
}

void ScreenCampaignHandler::PrevInfoPage()
{
    const Gui::FlowItem flow(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("MissionInfo").Get()));
    if (flow.IsValid() && flow.GetPage() > 0)
        flow.SetPage(flow.GetPage() - 1);
    else
        FePlaySound("Fendle/Frontend/FE_Reject");
    UpdatePageArrows();
}

// Wraps round: from index 4 of 5 the step gives 5, which becomes 0. The display is updated before
// the player slot because it loads the entry whose classes the slot shows.
void ScreenCampaignHandler::NextMission()
{
    const int32_t nCount = static_cast<int32_t>(GetNumMissions());
    if (++m_MissionIndex >= nCount)
        m_MissionIndex = 0;
    UpdateMissionDisplay();
    UpdatePlayerSlot();
}

void ScreenCampaignHandler::PreviousMission()
{
    const int32_t nCount = static_cast<int32_t>(GetNumMissions());
    // From index 0 the step gives -1, which becomes the last index, 4 of 5 missions. With no
    // missions it stays 0, so the index never remains negative.
    if (--m_MissionIndex < 0)
        m_MissionIndex = nCount > 0 ? nCount - 1 : 0;
    UpdateMissionDisplay();
    UpdatePlayerSlot();
}

// Rebuilds the lock list and takes a snapshot of five milestones. OnReturnFromGame compares that
// snapshot with the current progress to find what the match has just completed, so this must run
// before a match and again only after the comparison.
void ScreenCampaignHandler::RefreshCampaignLocks()
{
    m_CampaignLocks.clear();
    if (!QOR_CHECK(m_CampaignData.Valid, "The Campaign data is invalid"))
        return;
    const uint32_t uSets = ResourceGroupCampaigns::GetCampaignSetCount();
    for (uint32_t g = 0; g < uSets; ++g)
    {
        CampaignInfo info;
        // The first mission's entry stands for its whole set; a set that cannot be read is left
        // out of the list.
        if (XFAILED(ResourceGroupCampaigns::GetCampaign(&info, g, 0)))
            continue;
        if (!QOR_CHECK(info.Type != nullptr, "ERROR - all campaigns should have a type"))
            continue;
        // Only sets of the same type as the current campaign are kept. They are keyed by the hash
        // of their group name, so IsCampaignUnlocked must be given a hash of that name.
        if (m_CampaignData.Type && std::strcmp(info.Type, m_CampaignData.Type) == 0)
            m_CampaignLocks.push_back({Gui::Hash(info.GroupName), IsCriterionUnlocked(info.SetProgressRequired, true)});
    }
    m_bAllTutorialsDone = IsCriterionUnlocked("AllTutorials", false);
    m_bBeachStageDone = IsCriterionUnlocked("BeachStage", false);
    m_bGardenStageDone = IsCriterionUnlocked("GardenStage", false);
    m_bAllCampaignDone = IsCriterionUnlocked("AllCampaign", false);
    m_bAllPuzzlesDone = IsCriterionUnlocked("AllPuzzles", false);
}

// A set that is not in the list, such as one of another type, counts as locked.
bool ScreenCampaignHandler::IsCampaignUnlocked(uint32_t uGidHash) const
{
    for (const CampaignLock& lock : m_CampaignLocks)
        if (lock.uGidHash == uGidHash)
            return lock.bUnlocked;
    return false;
}

bool ScreenCampaignHandler::IsNextMission()
{
    ReloadIfInvalid();
    // At index 4 of 5 missions this compares 5 with 5 and says no, even though NextMission would
    // wrap to the first.
    return static_cast<uint32_t>(m_MissionIndex + 1) < m_CampaignData.MissionCount;
}

void ScreenCampaignHandler::StartNextMission()
{
    QOR_CHECK(IsNextMission(), "IsNextMission()");
    // The former mission's players must go first: StartMission sets their count back to 0, after
    // which they could no longer be found and freed. If the next mission is locked, its display
    // turns Start off and StartMission returns false.
    RemoveMissionPeeps();
    NextMission();
    StartMission();
}

// Empties the list from the end and leaves the count at 0, so a second call does nothing.
void ScreenCampaignHandler::RemoveMissionPeeps()
{
    while (m_NumMissionPeeps > 0)
    {
        --m_NumMissionPeeps;
        // An entry whose claim failed holds no player to free.
        const uint32_t uPeep = m_MissionPeeps[m_NumMissionPeeps];
        if (uPeep != UserMan::kInvalidPeep)
            UserMan::RemovePeep(uPeep);
        m_MissionPeeps[m_NumMissionPeeps] = UserMan::kInvalidPeep;
    }
}

// Turns a mission's place into one running number, from 8 missions a set in mode 1 and 5 a set in
// mode 0. Sets and missions count from 0, the number from 1. Any other mode returns -1 for both
// kinds, which the caller takes as nothing to set.
ScreenCampaignHandler::Presence ScreenCampaignHandler::PresenceFor(int32_t nMode, uint32_t uSet, uint32_t uMission)
{
    Presence presence = {-1, 0, -1};
    if (nMode == 1)
    {
        presence.uNumber = uMission + uSet * 8 + 1;
        presence.nScoreKind = 0;
        const uint32_t n = presence.uNumber;
        // Tested before the ranges, as 8 would also pass "below 9". Set 1, mission 7 gives 7 + 8 +
        // 1 = 16, so nMode is 5 and the number becomes 16 / 8 = 2. Set 4, mission 0 gives 33 and
        // falls in the range above 32.
        if (n == 8 || n == 16 || n == 24 || n == 32)
        {
            presence.nMode = 5;
            presence.uNumber = n / 8;
        }
        else if (n < 9)
            presence.nMode = 4;
        else if (n > 32)
        {
            presence.nMode = 11;
            presence.nScoreKind = 6;
        }
        else
            presence.nMode = 3;
    }
    else if (nMode == 0)
    {
        // Set 3, mission 4 gives 15 + 4 + 1 = 20, the last number below the change; the next set
        // begins at 21 and takes the other branch.
        presence.uNumber = uSet * 5 + uMission + 1;
        if (presence.uNumber > 20)
        {
            presence.nMode = 11;
            presence.nScoreKind = 1;
        }
        else
        {
            presence.nMode = 2;
            presence.nScoreKind = 6;
        }
    }
    return presence;
}

// Returns true once the match has been requested. Until the match spec has been read each failing
// step leaves through rollBack, so nothing that it cannot undo should be moved above that point.
bool ScreenCampaignHandler::StartMission()
{
    // An inactive Start button stands for a locked mission, also when the call comes from
    // StartNextMission and not from a press. A screen without such an item is not held back.
    const Gui::BaseItem start = m_Screen.FindItem("Start");
    if (start.IsValid() && !IsActive(start))
        return false;
    // Records the milestones as they stand before the match, for OnReturnFromGame to compare with.
    RefreshCampaignLocks();
    IXStorage* pStorage = QorGetDefaultStorage();
    ReloadIfInvalid();
    if (!pStorage || !m_CampaignData.Valid || !m_CampaignData.MappedPath || !m_CampaignData.MappedScriptPath ||
        !m_CampaignData.MissionName)
        return false;

    // Everything the start changes outside the match spec is put back when
    // a later step fails: the two roots and the span file.
    FeStorageRoot level(pStorage, "level");
    FeStorageRoot scripts(pStorage, "mission_scripts");
    RandomLandscape* pLand = RandomLandscape::GetInstance();
    // A copy of the name, because the setter further down replaces the one the landscape holds.
    const std::string oldSpan = pLand ? pLand->GetSpanFileName() : std::string();
    // Returns false so that a failing step can end with "return rollBack()".
    auto rollBack = [&]() {
        level.RollBack();
        scripts.RollBack();
        if (pLand)
        {
            // The name is kept with the file's own name after its folder,
            // which the setter adds again.
            const std::string strFile = "/SpanArray.sam";
            // The size test must come first, as the subtraction would wrap on a shorter name.
            // "a/b/SpanArray.sam" has 17 characters, 14 of them the suffix, so "a/b" goes back to
            // the setter. A name without the suffix, such as an empty one, is cleared instead.
            const bool bFolder = oldSpan.size() >= strFile.size() &&
                                 oldSpan.compare(oldSpan.size() - strFile.size(), strFile.size(), strFile) == 0;
            if (!bFolder)
                pLand->ClearSpanFileName();
            else
                pLand->SetSpanFileName(oldSpan.substr(0, oldSpan.size() - strFile.size()).c_str());
        }
        QorPrintf("Mission screen: mission \"%s\" of \"%s\" does not start\n", m_CampaignData.MissionName,
                  g_CampaignGid);
        return false;
    };

    char szPath[256];
    std::snprintf(szPath, sizeof(szPath), "%s/%s", m_CampaignData.MappedPath, m_CampaignData.MissionName);
    // The root has to be set before the "level:/" stream is opened. With path "P" and mission "M"
    // the root is "P/M", and the file opened is the one called "M" inside it.
    if (!level.Set(szPath))
        return rollBack();
    if (!scripts.Set(m_CampaignData.MappedScriptPath))
        return rollBack();
    // A missing director or a mission without a scene library is no failure; only a library that
    // does not load stops the start.
    if (DirectorService* pDirector = DirectorService::GetInstance())
        if (m_CampaignData.MappedSceneLibraryPath && !pDirector->LoadSceneLibrary(m_CampaignData.MappedSceneLibraryPath))
            return rollBack();
    char szFile[256];
    std::snprintf(szFile, sizeof(szFile), "level:/%s", m_CampaignData.MissionName);
    IXStream* pStream = nullptr;
    if (!QOR_CHECK(XSUCCEEDED(pStorage->OpenStream(szFile, kStreamOpenRead | kStreamOpenQuiet, &pStream)),
                   "XSUCCEEDED(Result)"))
        return rollBack();
    if (pLand)
    {
        // The setter names the folder's "SpanArray.sam".
        char szSpan[256];
        std::snprintf(szSpan, sizeof(szSpan), "%s/%s", m_CampaignData.MappedPathCopy, m_CampaignData.MissionName);
        pLand->SetSpanFileName(szSpan);
    }
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    // Drops this function's reference whether or not Attach succeeded. The reader is used after
    // this, so it relies on Attach holding a reference of its own.
    pStream->Release();
    if (XSUCCEEDED(hr))
        hr = MatchSpec::ReadBinary(reader);
    if (XFAILED(hr))
        return rollBack();

    QOR_CHECK(g_MatchTeamData.NumTeams == 1, "UserMatchParameters::GetNumTeams() == 1");
    // The player's part is written after the mission file has been read into the spec and before
    // the match is locked. When the script sets the team only the grub names are written,
    // otherwise the whole team.
    if (m_CampaignData.TeamSetByScript)
        UserMatchParameters::WriteSinglePlayerGrubNames(m_PlayerPeep);
    else
        UserMatchParameters::WriteSinglePlayerTeam();
    const MatchSpec::eState state = MatchSpec::GetState();
    QOR_CHECK(state == MatchSpec::kState_Match_Open || state == MatchSpec::kState_Match_Sync,
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    MatchSpec::LockMatch();

    // The player holds slot 0. With 3 teams the loop below claims two more players, for slots 1
    // and 2, and stops early at kMaxMissionPeeps.
    UserMan::SetPeepSlot(m_PlayerPeep, 0);
    m_NumMissionPeeps = 0;
    const uint32_t uTeams = g_Ms.m_Match.Teams.GetCount();
    for (uint32_t t = 1; t < uTeams && m_NumMissionPeeps < kMaxMissionPeeps; ++t)
    {
        const uint32_t uPeep = UserMan::AddPeep();
        if (uPeep != UserMan::kInvalidPeep && QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps"))
            UserMan::SetPeepSlot(uPeep, static_cast<int32_t>(t));
        // A failed claim is stored too, so each entry still stands for one team;
        // RemoveMissionPeeps skips it.
        m_MissionPeeps[m_NumMissionPeeps++] = uPeep;
    }
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(m_PlayerPeep);
    if (gamer)
        gamer->InsertInvolved(3);

    const Presence presence =
        PresenceFor(m_Mode, m_CampaignData.GlobalCampaignSetNumber, static_cast<uint32_t>(m_MissionIndex));
    if (presence.nMode >= 0)
        PresenceHelper::SetMode(presence.nMode);
    if (presence.nScoreKind >= 0)
        ScoreKeeper::SetMatchKind(static_cast<uint32_t>(presence.nScoreKind));
    char szNumber[16];
    std::snprintf(szNumber, sizeof(szNumber), "%u", static_cast<unsigned>(presence.uNumber));
    Platform::SetNamedValue("SinglePlayerLevelNumber", szNumber);
    Platform::SetNamedValue("SinglePlayerCategory", m_CampaignData.Category ? m_CampaignData.Category : "");
    if (gamer)
        PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));

    // Cleared before the match, so that OnReturnFromGame sees only this match's result.
    GameFlow::SetMissionWon(false);
    GameState* pState = GameState::GetInstance();
    if (pState)
    {
        pState->Request(kGameState_InMatch);
        // The flag prevents a second registration when another mission starts before the first
        // one's observer is removed. A negative result means that none was added, so there is none
        // to remove later.
        if (!m_bObserving && pState->AddObserver(&ScreenCampaignHandler::OnGameStateChanged, this) >= 0)
            m_bObserving = true;
    }
    QorPrintf("Mission screen: mission \"%s\" of \"%s\" starts with %u team(s)\n", m_CampaignData.MissionName,
              g_CampaignGid, static_cast<unsigned>(uTeams));
    return true;
}

void ScreenCampaignHandler::OnGameStateChanged(void* pContext)
{
    auto* pSelf = static_cast<ScreenCampaignHandler*>(pContext);
    const GameState* pState = GameState::GetInstance();
    // Acts only once the front end is both the current state and the goal. Changes on the way into
    // the match, or between two matches, are let pass.
    if (!pSelf || !pState || pState->GetCurrent() != kGameState_FrontEnd || pState->GetGoal() != kGameState_FrontEnd)
        return;
    GameState::GetInstance()->RemoveObserver(&ScreenCampaignHandler::OnGameStateChanged);
    // Cleared together with the removal, so the destructor does not remove the observer again and
    // the next start can add it.
    pSelf->m_bObserving = false;
}

// Runs when the front end is back after a match, whether it was won or not; only a win moves the
// selection or opens a page. The order matters: m_CampaignData still describes the mission just
// played until the updates at the end.
void ScreenCampaignHandler::OnReturnFromGame()
{
    RemoveMissionPeeps();
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    if (GameFlow::IsMissionWon())
    {
        // After index 2 of 5 the selection moves to 3. After the last mission it moves to the next
        // set, if one is named, and does not wrap.
        if (static_cast<uint32_t>(m_MissionIndex + 1) < GetNumMissions())
            ++m_MissionIndex;
        else if (m_CampaignData.NextCampaignSet && m_CampaignData.NextCampaignSet[0])
        {
            // The next set waits for its criterion; a set that names none
            // stays closed here.
            CampaignInfo next;
            const std::string strNext = m_CampaignData.NextCampaignSet;
            // The tests run from left to right, so the shared GID changes only when the next set
            // exists and its criterion is met. Otherwise the screen stays on the last mission.
            if (XSUCCEEDED(ResourceGroupCampaigns::GetCampaignByGid(strNext.c_str(), &next, 0)) &&
                IsCriterionUnlocked(next.SetProgressRequired, false) && SetCampaignGid(strNext.c_str()))
                m_MissionIndex = 0;
        }
        if (QOR_CHECK(!m_CongratDialog.IsActive(), "!m_CongratDialog.IsActive()"))
        {
            const char* pszPage = nullptr;
            bool bGoBack = false;
            // A milestone is new when the snapshot says no and the progress now says yes. Only the
            // first match in the chain is acted on: the tutorials show a page and leave the
            // screen, a finished stage leaves without a page, and the last two show a page and
            // stay.
            if (!m_bAllTutorialsDone && IsCriterionUnlocked("AllTutorials", false))
            {
                pszPage = "ScreenTrainingComplete";
                bGoBack = true;
            }
            else if ((!m_bBeachStageDone && IsCriterionUnlocked("BeachStage", false)) ||
                     (!m_bGardenStageDone && IsCriterionUnlocked("GardenStage", false)))
                bGoBack = true;
            else if (!m_bAllCampaignDone && IsCriterionUnlocked("AllCampaign", false))
                pszPage = "ScreenCampaignComplete";
            else if (!m_bAllPuzzlesDone && IsCriterionUnlocked("AllPuzzles", false))
                pszPage = "ScreenPuzzlesComplete";
            if (pszPage)
                m_CongratDialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 0xFFu,
                                     static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser),
                                     static_cast<uint32_t>(Gui::Hash(pszPage)), false);
            if (bGoBack && m_Screen.IsValid())
            {
                // The screen is hidden and its user mask emptied, but it is not popped yet, as the
                // page may still be open. The pump then calls WaitForCongratDialog until it can
                // go.
                m_Screen->ModifyFlags(Gui::kBaseFlag_Visible, 0);
                m_Screen->SetUserMask(0);
                m_UpdateSub = &ScreenCampaignHandler::WaitForCongratDialog;
                m_Screen->RequestPump();
            }
        }
    }
    UpdateMissionDisplay();
    UpdatePlayerSlot();
    // Last, because it overwrites the snapshot the milestone tests above compare with, and because
    // it needs the entry just loaded.
    RefreshCampaignLocks();
}

// Asks for another pump each time it has to wait; without that request it would not be called
// again and the hidden screen would stay on the stack.
void ScreenCampaignHandler::WaitForCongratDialog()
{
    if (m_CongratDialog.IsActive() || FeIsBackgroundUpdating())
    {
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    // Cleared before the pop, so a later pump cannot pop a second screen.
    m_UpdateSub = nullptr;
    FePopScreen(kScreenSeconds, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
}

void ScreenCampaignHandler::OpenPlayerCard(uint32_t uUser)
{
    // The pointer marks a card that is open. OnPlayerCardClosed clears it, and until then no
    // second card can be opened.
    if (!QOR_CHECK(m_pPlayerSetupScreen == nullptr, "m_pPlayerSetupScreen == 0"))
        return;
    // Nothing comes back when the card is already on top: that card is
    // left as it is.
    auto* pCard = dynamic_cast<ScreenVersusPlayerCardHandler*>(
        FeGotoScreen(Gui::Hash("ScreenPlayerCampaignCard"), kScreenSeconds, uUser));
    if (!pCard)
        return;
    m_pPlayerSetupScreen = pCard;
    pCard->Setup(0, false, true, true);
    pCard->AddObserver(&ScreenCampaignHandler::OnPlayerCardClosed, this);
}

void ScreenCampaignHandler::OnPlayerCardClosed(void* pContext)
{
    if (!QOR_CHECK(pContext != nullptr, "Context"))
        return;
    auto* pSelf = static_cast<ScreenCampaignHandler*>(pContext);
    pSelf->m_pPlayerSetupScreen = nullptr;
    // The card may have changed the team, so the slot is drawn again.
    pSelf->UpdatePlayerSlot();
}

// Does nothing while a help dialog is already open or when the mission names no help. The
// Introduction button forces the list; entering the screen does not, so the caller there checks
// whether a dialog really opened.
void ScreenCampaignHandler::ShowPreStartHelp(bool bForce)
{
    if (!m_CampaignData.Valid || m_HelpDialog.IsActive() || !m_CampaignData.PreStartHelpGIDs ||
        m_CampaignData.PreStartHelpGIDs[0] == '\0')
        return;
    m_HelpDialog.ShowList(Gui::ListItem(Gui::GetMainItem().Get()), 0xFFu,
                          static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser), m_CampaignData.PreStartHelpGIDs,
                          bForce);
}

// Returning true consumes the event, while leaving the switch by break hands it to HandleEvent as
// well.
bool ScreenCampaignHandler::HandleCampaignEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The match is on its way: nothing here may change it (the item's
    // death still frees the handler).
    if (const GameState* pState = GameState::GetInstance();
        pState && pState->GetGoal() == kGameState_InMatch && nType != Gui::kGuiEvent_Killed)
        return true;
    switch (nType)
    {
    case Gui::kGuiEvent_Pump:
        // m_UpdateSub is the step waiting for the next pump, set only while the screen is about to
        // close.
        if (m_UpdateSub)
            (this->*m_UpdateSub)();
        return true;
    case kEvent_ButtonActivated:
    {
        // Presses are swallowed while the background is still updating, so no mission change or
        // start begins in the middle of it.
        if (FeIsBackgroundUpdating())
            return true;
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        const Gui::Hash from = pFrom ? pFrom->GetName() : Gui::Hash();
        const uint32_t uUser = static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
        if (from == Gui::Hash("ArrowRight"))
            NextMission();
        else if (from == Gui::Hash("Introduction"))
            ShowPreStartHelp(true);
        else if (from == Gui::Hash("ArrowLeft"))
            PreviousMission();
        else if (from == Gui::Hash("ArrowUp"))
            PrevInfoPage();
        else if (from == Gui::Hash("ArrowDown"))
            NextInfoPage();
        else if (from == Gui::Hash("PlayerSlot"))
        {
            // A team set by the script leaves nothing to edit, so the press is consumed without
            // opening a card.
            if (!m_CampaignData.TeamSetByScript)
                OpenPlayerCard(uUser);
        }
        else if (from == Gui::Hash("Start"))
            StartMission();
        else
            break;
        return true;
    }
    case kEvent_Current:
        FeSetForegroundTargetScale(1.2f);
        return true;
    case kEvent_NotCurrent:
        FeSetForegroundTargetScale(1.0f);
        return true;
    case kEvent_Returned:
        // The toys of the groups have nothing to refresh without a toy
        // manager; the camera goes back to the mission's view.
        if (m_CampaignData.Valid && m_CampaignData.OverrideCamera)
            UpdateMissionDisplay();
        return true;
    case kEvent_EnterEnded:
        g_bCampaignEnteredDirectly = false;
        if (!Platform::IsInviteAccepted() && m_CampaignData.Valid && m_CampaignData.PreStartHelpGIDs &&
            m_CampaignData.PreStartHelpGIDs[0] != '\0')
        {
            ShowPreStartHelp(false);
            // An open dialog consumes the event. If the help list decided to show nothing, the
            // event goes on to HandleEvent as it does for a mission without help.
            if (m_HelpDialog.IsActive())
                return true;
        }
        break;
    case kEvent_FrontEndBack:
        OnReturnFromGame();
        return true;
    case Gui::kGuiEvent_InputClick:
    {
        const int32_t nChannel = ChannelOf(pEvent);
        if (IsChannel(nChannel, "Prior"))
        {
            FePlaySound("Fendle/Frontend/FE_HighlightShift");
            PreviousMission();
            return true;
        }
        if (IsChannel(nChannel, "Next"))
        {
            FePlaySound("Fendle/Frontend/FE_HighlightShift");
            NextMission();
            return true;
        }
        const Gui::FlowItem flow(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("MissionInfo").Get()));
        // One page is enough here, so a press on a single-page briefing gives the reject sound,
        // while a missing or empty text stays silent.
        const bool bPages = flow.IsValid() && flow.GetPageCount() >= 1;
        if (bPages && IsChannel(nChannel, "NavigateUp"))
            PrevInfoPage();
        else if (bPages && IsChannel(nChannel, "NavigateDown"))
            NextInfoPage();
        // Unlike Prior and Next, the navigation channels are passed on to HandleEvent after
        // turning the page.
        break;
    }
    default:
        break;
    }
    (void)kEvent_Back;
    return HandleEvent(pItem, pEvent);
}
