// The tally screen's life, panes, pages, tallies and events.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/InGame/RoundEndItems.h"
#include "grubs/InGame/RoundEndScreen.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

// Runs the end-of-round screen as a task: LogicalUpdate drives it by signal, Show creates the GUI
// item and fills it, and the item's events come back through HandleEvent to OnEvent. Closing is
// asked for with QueueClose, and the Killed event that follows signals the task dead. BuildTallies
// fills one list of overall lines and one list per team once the tally data is ready, which may be
// before or after Show. SetPane chooses which items are visible and ShowPage writes the current
// slice of a list into the rows. On-screen slots and team numbers differ, and m_TeamOrder turns a
// slot into a team.
QOR_IMPLEMENT_TASK_CLASS(RoundEndScreenWithTally, BaseBriefLogic, XEntityClass, &CLSID_RoundEndScreenWithTally,
                         &g_GameUnit)

using namespace RoundEndItems;

namespace
{
constexpr const char* kShiftSound = "Fendle/Frontend/FE_HighlightShift";
constexpr const char* kRejectSound = "Fendle/Frontend/FE_Reject";
// Thirty seconds, added to the current time in Show for network matches only; a local match keeps
// kNoDeadline and waits for the player.
constexpr uint32_t kCloseAfterMs = 30000;

// Indexed by the same uKind that is passed to ExtractGrubCategory, so the order here has to follow
// the category numbers of the tally hooks. A label moved on its own would caption another
// category's value.
const char* const c_apszGrubLabels[] = {
    "Gui.EndOfRound.TeamGrub.MostKills",       "Gui.EndOfRound.TeamGrub.MostDamage",
    "Gui.EndOfRound.TeamGrub.MostTurnKills",   "Gui.EndOfRound.TeamGrub.MostCrates",
    "Gui.EndOfRound.TeamGrub.MostDamageTaken", "Gui.EndOfRound.TeamGrub.MostTurnDamage",
    "Gui.EndOfRound.TeamGrub.MostTurnsUnderWater",
};
// Indexed by the uKind given to ExtractTeamCategory, under the same ordering rule as the grub
// labels.
const char* const c_apszOverallLabels[] = {
    "Gui.EndOfRound.Overall.MostKills",
    "Gui.EndOfRound.Overall.MostTeamKills",
    "Gui.EndOfRound.Overall.MostDamage",
    "Gui.EndOfRound.Overall.MostFriendlyFire",
    "Gui.EndOfRound.Overall.MostGrubsDrowned",
    "Gui.EndOfRound.Overall.DamageTaken",
    "Gui.EndOfRound.Overall.WaterDamageTaken",
    "Gui.EndOfRound.Overall.PoisonDamageTaken",
    "Gui.EndOfRound.Overall.FireDamageTaken",
    "Gui.EndOfRound.Overall.AnimalsUsed",
    "Gui.EndOfRound.Overall.MostTurnDamage",
    "Gui.EndOfRound.Overall.MostTurnKills",
    "Gui.EndOfRound.Overall.HighestAverageTurnDamage",
    "Gui.EndOfRound.Overall.MostCrates",
    "Gui.EndOfRound.Overall.MostCratesDestroyed",
};
// Both counts come from the arrays, so a label added above also widens the loops in BuildTallies
// and the range checks in the label getters.
constexpr uint32_t kNumGrubKinds = sizeof(c_apszGrubLabels) / sizeof(c_apszGrubLabels[0]);
constexpr uint32_t kNumOverallKinds = sizeof(c_apszOverallLabels) / sizeof(c_apszOverallLabels[0]);

const Gui::Colour kHeaderGrey = {255, 192, 192, 192};
const Gui::Colour kHeaderLit = {255, 255, 34, 89};

// Team colours arrive as red, green, blue, alpha, while Gui::Colour takes alpha first. The bytes
// {255, 34, 89, 255} become {255, 255, 34, 89}, the same value as kHeaderLit.
Gui::Colour ColourOf(const uint8_t aRgba[4])
{
    return Gui::Colour{aRgba[3], aRgba[0], aRgba[1], aRgba[2]};
}

// The kind test has to come before the cast, since OnEvent passes in whatever event it received.
bool IsChannel(Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    const int32_t nWanted = FindInputChannel(pszChannel);
    // A negative index means the channel name was not found. Without this test an event that
    // itself carried a negative channel could match an unknown name.
    return nWanted >= 0 && static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() == nWanted;
}

// Gives null for an event that carries no item; OnEvent then works with a default Hash as its
// target name.
Gui::BaseItemImpl* EventItem(Gui::BaseEventImpl* pEvent)
{
    return pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId) ? static_cast<Gui::ItemEventImpl*>(pEvent)->GetItem()
                                                           : nullptr;
}

// Falls back to 0 for an event without a user, so the caller cannot tell that case from GUI user
// 0.
uint32_t EventUser(Gui::BaseEventImpl* pEvent)
{
    return pEvent->IsKindOf(Gui::UserEventImpl::g_TypeId) ? static_cast<Gui::UserEventImpl*>(pEvent)->GetUser() : 0;
}

XString Number(int64_t n)
{
    // The longest result is -9223372036854775808, 20 characters plus the terminator, so 24 bytes
    // hold every int64_t.
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%lld", static_cast<long long>(n));
    return XString(sz);
}
} // namespace

// The word is a number that stands for the screen in GUI callbacks. Show takes one and hands it to
// CreateChild, and HandleEvent uses RoundEndFindWord to get from an item back to its screen.
uint32_t RoundEndTakeWord(BaseBriefLogic* pScreen);
void RoundEndDropWord(uint32_t uWord);
BaseBriefLogic* RoundEndFindWord(const Gui::BaseItemImpl* pItem);

RoundEndScreenWithTally::RoundEndScreenWithTally() = default;

RoundEndScreenWithTally::~RoundEndScreenWithTally()
{
    // The word goes before the item is killed: HandleEvent finds this object through it, and must
    // not be led to one that is being destroyed.
    RoundEndDropWord(m_uWord);
    m_ScreenItem.Kill();
}

// ---------------------------------------------------------------------------
// Life

void RoundEndScreenWithTally::Initialise()
{
    BaseBriefLogic::Initialise();
    m_Links.Clear();
    // Registers the item, then adds its leftward targets in the order given. The same item may be
    // named again by the lambda for the other direction, so one item's links can be spread over
    // two calls.
    auto left = [this](const char* pszItem, std::initializer_list<const char*> targets) {
        m_Links.Add(Gui::Hash(pszItem));
        for (const char* psz : targets)
            m_Links.AddLeft(Gui::Hash(pszItem), Gui::Hash(psz));
    };
    auto right = [this](const char* pszItem, std::initializer_list<const char*> targets) {
        m_Links.Add(Gui::Hash(pszItem));
        for (const char* psz : targets)
            m_Links.AddRight(Gui::Hash(pszItem), Gui::Hash(psz));
    };
    // The links are stored by name and cover the items of all panes together, including ones that
    // are hidden at a given moment. Nothing reaches the GUI here, as no screen item exists yet;
    // ApplyLinks does that after the screen is up and again after each pane change.
    left("Continue", {"Retry", "PlayerName2", "PlayerName1", "PlayerArrowRight", "TabArrowLeft", "PlayerName4",
                      "PlayerName3", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp", "TabArrowRight"});
    right("Retry", {"Continue", "PlayerName3", "PlayerName4", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp",
                    "TabArrowRight", "PlayerName1", "PlayerName2", "PlayerSelect", "TabArrowLeft"});
    right("PlayerName1", {"Retry", "Continue", "TabArrowLeft", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp",
                          "TabArrowRight", "PlayerName2", "Continue"});
    left("PlayerName2", {"PlayerName1"});
    right("PlayerName2", {"Retry", "Continue", "TabArrowLeft", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp",
                          "TabArrowRight", "PlayerName3", "Continue"});
    left("PlayerName3", {"PlayerName2"});
    right("PlayerName3", {"Continue", "Retry", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp", "TabArrowRight",
                          "TabArrowLeft", "PlayerName4", "Continue"});
    left("PlayerName4", {"PlayerName3"});
    right("PlayerName4",
          {"Continue", "Retry", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp", "TabArrowRight", "TabArrowLeft"});
    left("PlayerArrowLeft",
         {"Retry", "Continue", "TabArrowLeft", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp", "TabArrowRight"});
    right("PlayerArrowLeft", {"PlayerSelect"});
    left("PlayerArrowRight", {"PlayerSelect"});
    right("PlayerArrowRight", {"Retry", "Continue", "TabArrowLeft", "ScrollDownPlayer", "ScrollDownOverall",
                               "ScrollUp", "TabArrowRight", "ScrollDownPlayer", "Continue"});
    left("PlayerSelect", {"PlayerArrowLeft"});
    right("PlayerSelect", {"Retry", "Continue", "TabArrowLeft", "ScrollDownPlayer", "ScrollDownOverall", "ScrollUp",
                           "TabArrowRight", "PlayerArrowRight"});
    left("ScrollDownPlayer", {"PlayerArrowRight"});
    right("ScrollDownPlayer", {"Continue", "Retry", "ScrollUp", "TabArrowRight"});
    left("ScrollDownOverall", {"PlayerName4", "PlayerName3", "Continue", "Retry", "ScrollUp", "TabArrowRight",
                               "PlayerName3", "PlayerName2", "PlayerName1", "Retry", "TabArrowLeft"});
    left("ScrollUp", {"ScrollDownOverall", "ScrollDownPlayer", "PlayerName4", "PlayerName3", "Continue", "Retry",
                      "TabArrowRight", "TabArrowLeft"});
    left("TabArrowLeft", {"PlayerSelect", "PlayerName1", "PlayerName2", "Retry", "Continue"});
    right("TabArrowLeft", {"TabArrowRight"});
    left("TabArrowRight", {"TabArrowLeft"});
    right("TabArrowRight", {"ScrollUp", "PlayerName4", "PlayerName3", "Continue", "Retry"});
    // Both names must be set; a campaign name without a mission name does not count. Show uses the
    // flag to select team 0 instead of the winning team.
    m_bCampaignMission = !MatchSpec::GetCampaignName().IsEmpty() && !MatchSpec::GetMissionName().IsEmpty();
    // The tallies may be asked for before the screen shows: only of teams
    // that play.
    m_TeamsShown = std::min<uint32_t>(MatchSpec::GetNumTeams(), kMaxTeams);
}

// One signal is handled per update. Start moves on to Init, Active shows the screen, and in any
// other state the tallies are tried again on each update until BuildTallies succeeds. Show ends by
// signalling Over, which takes the task out of Active so that the screen is not created again on
// the next update.
int32_t RoundEndScreenWithTally::LogicalUpdate(uint32_t uClock)
{
    BaseFlowLogic::LogicalUpdate(uClock);
    const int32_t nSignal = GetSignal();
    if (nSignal == kSignal_Start)
        Signal(kSignal_Init);
    else if (nSignal == kSignal_Active)
        Show();
    else if (!m_bTalliesBuilt && BuildTallies())
    {
        // Set only after success, so a tally source that is not ready just means another try at
        // the next update. The page is then redrawn because Show may already have drawn it from
        // empty lists.
        m_bTalliesBuilt = true;
        ShowPage(0);
        ApplyLinks();
    }
    // The closing conditions matter only while there is an item to close. QueueClose may be
    // reached on several updates in a row, until the Killed event clears the handle.
    if (m_ScreenItem.Get())
    {
        if (m_CloseDeadline != kNoDeadline && QorGetMilliseconds() > m_CloseDeadline)
        {
            // Clearing the deadline first makes the timeout fire once instead of on every later
            // update.
            m_CloseDeadline = kNoDeadline;
            QueueClose();
        }
        // A network match whose portal has stopped cannot go on; a local
        // one has no portal to lose.
        if (IsNetworkMatch() && !RoundEndServices::Get().IsPortalRunning())
            QueueClose();
        // Nor is a game asked to end (a close request, the program told to
        // stop) read any more: the round waits for this screen to go before
        // the match and the program can end.
        const GameState* pState = GameState::GetInstance();
        if (pState && pState->GetGoal() == kGameState_Exit)
            QueueClose();
    }
    return 33;
}

// Kills the item at once, where QueueClose only queues it. The word is left in place here; the
// destructor or the next Show drops it.
void RoundEndScreenWithTally::Shutdown()
{
    m_ScreenItem.Kill();
    BaseBriefLogic::Shutdown();
}

bool RoundEndScreenWithTally::IsNetworkMatch() const
{
    return MatchSpec::GetIsNetworkGame();
}

// The common way out for Continue, Retry, Back, the timeout and the forced closes. It does not
// signal Dead itself: that waits for the Killed event in OnEvent, so the task does not end ahead
// of its item.
void RoundEndScreenWithTally::QueueClose()
{
    if (m_ScreenItem.Get())
        m_ScreenItem->QueueKill();
}

// Gives null when there is no screen, when the screen is not a list item or when it has no such
// child. Callers pass the result straight on to helpers such as SetShown and SetItemText, which
// therefore have to accept null.
Gui::BaseItemImpl* RoundEndScreenWithTally::FindItem(Gui::Hash name) const
{
    auto* pScreen = m_ScreenItem.Get() && m_ScreenItem->IsKindOf(Gui::ListItemImpl::g_TypeId)
                        ? static_cast<Gui::ListItemImpl*>(m_ScreenItem.Get())
                        : nullptr;
    return pScreen ? pScreen->FindChild(name) : nullptr;
}

// A slot is a position on the screen, not a team number; the team standing there is
// m_TeamOrder[uSlot]. Slots past kMaxTeams give null instead of reading beyond the name table.
Gui::BaseItemImpl* RoundEndScreenWithTally::PlinthOfSlot(uint32_t uSlot) const
{
    return uSlot < kMaxTeams ? FindItem(kPlinths[uSlot]) : nullptr;
}

Gui::BaseItemImpl* RoundEndScreenWithTally::NameOfSlot(uint32_t uSlot) const
{
    return uSlot < kMaxTeams ? FindItem(kPlayerNames[uSlot]) : nullptr;
}

// Moves the focus of every GUI user, not just the one in m_GuiUser. A missing item leaves all
// focus where it was.
void RoundEndScreenWithTally::FocusItem(Gui::Hash name)
{
    Gui::BaseItemImpl* pItem = FindItem(name);
    if (!pItem)
        return;
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        Gui::SetUserFocus(u, pItem);
}

// Needs the screen to be a form item; otherwise, or before Show, it does nothing, so callers need
// no check of their own.
void RoundEndScreenWithTally::ApplyLinks()
{
    if (m_ScreenItem.Get() && m_ScreenItem->IsKindOf(Gui::FormItemImpl::g_TypeId))
        m_Links.Apply(Gui::FormItem(static_cast<Gui::FormItemImpl*>(m_ScreenItem.Get())));
}

void RoundEndScreenWithTally::PlayShift()
{
    RoundEndServices::Get().PlaySound(kShiftSound);
}

void RoundEndScreenWithTally::PlayReject()
{
    RoundEndServices::Get().PlaySound(kRejectSound);
}

// Builds the visible screen from the match state. The order matters: the team count and the sorted
// order come before the slots are filled, the pane lists before the SetPane that shows them, and
// focus is set only once Continue can be found.
void RoundEndScreenWithTally::Show()
{
    RoundEndServices& rServices = RoundEndServices::Get();
    m_GuiUser = rServices.GetGuiUser();
    // A word left from an earlier showing is given back before a new one is taken, so the screen
    // holds one word at a time.
    RoundEndDropWord(m_uWord);
    m_uWord = RoundEndTakeWord(this);
    Gui::ListItem main(Gui::GetMainItem().Get());
    if (main.Get())
        m_ScreenItem = main.CreateChild(kScreen, &RoundEndScreenWithTally::HandleEvent, m_uWord);
    QorPrintf("RoundEndScreen shown %d\n", m_ScreenItem.Get() ? 1 : 0);

    const Gui::Hash aHeaders[3] = {kTextHeaderLeft, kTextHeaderCentre, kTextHeaderRight};
    for (uint32_t i = 0; i < 3; ++i)
        m_Headers[i] = Gui::BaseItem(FindItem(aHeaders[i]));
    if (m_Headers[0].Get() && m_Headers[1].Get() && m_Headers[2].Get())
    {
        // The texts are saved in the order centre, right, left, and SetPane relies on it. They are
        // read before any pane is set because SetPane overwrites the header items.
        m_SavedHeaders[0] = ItemText(m_Headers[1].Get());
        m_SavedHeaders[1] = ItemText(m_Headers[2].Get());
        m_SavedHeaders[2] = ItemText(m_Headers[0].Get());
    }
    ShowRetry(false);
    m_bResultPaneEnabled = false;
    SetShown(m_Headers[1].Get(), false);
    // With the result pane just disabled, a current pane left on it would be one that cannot be
    // reached, so it is moved off first.
    if (m_CurrentPane == kPane_Result)
        SetPane(kPane_Overall);

    const BaseMatchStats* pMatch = BaseMatchStats::GetInstance();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    m_bMatchOver = false;
    // The match is over as soon as any alliance has the required number of round wins. With 3
    // rounds to win, counts of 2 and 3 end it, while 2 and 2 leave it open.
    for (uint32_t a = 0; a < MatchSpec::GetNumAlliances(); ++a)
        if (pMatch && pMatch->GetAllianceRoundWins(a) >= MatchSpec::GetRoundsToWin())
            m_bMatchOver = true;
    // m_bMatchOver can only be true if pMatch was not null, so the call below needs no test.
    // Before the match is decided the winner is that of the round, or ~0u when there are no round
    // stats.
    if (m_bMatchOver)
        m_WinnerAlliance = pMatch->GetWinningAlliance();
    else
        m_WinnerAlliance = pRound ? pRound->GetWinningAlliance() : ~0u;

    m_TeamsShown = std::min<uint32_t>(MatchSpec::GetNumTeams(), kMaxTeams);
    // Slots without a team are hidden here and are also left out of the pane lists, so a later
    // pane change does not bring them back.
    for (uint32_t n = m_TeamsShown; n < kMaxTeams; ++n)
    {
        SetShown(PlinthOfSlot(n), false);
        SetShown(NameOfSlot(n), false);
    }
    SortTeams();
    // Here n is the slot and t the team in it: if m_TeamOrder[0] is 2, the first plinth shows team
    // 2. When the winning alliance has several teams, the last one in this order ends up selected
    // and on the player plinth.
    for (uint32_t n = 0; n < m_TeamsShown; ++n)
    {
        const uint32_t t = m_TeamOrder[n];
        SetUpPlinth(PlinthOfSlot(n), static_cast<int32_t>(t), false);
        SetPlayerNameItem(static_cast<int32_t>(t), NameOfSlot(n));
        if (static_cast<uint32_t>(MatchSpec::GetTeamAlliance(t)) == m_WinnerAlliance)
        {
            m_SelectedTeam = m_bCampaignMission ? 0 : t;
            SetUpPlinth(FindItem(kPlinthPlayer), static_cast<int32_t>(t), true);
            SetPlayerNameItem(static_cast<int32_t>(t), FindItem(kPlayerSelect));
        }
    }
    BuildPaneItems();
    m_CloseDeadline = IsNetworkMatch() ? QorGetMilliseconds() + kCloseAfterMs : kNoDeadline;
    SetPane(kPane_Overall);
    SetTitles();
    if (m_ScreenItem.Get())
    {
        // One bit per GUI user: user 2 gives mask 4. A user number of 8 or more gives 256, which
        // fails the check, and the item then keeps its own mask.
        const uint32_t uMask = m_GuiUser < 8 ? 1u << m_GuiUser : 256u;
        if (QOR_CHECK(uMask < 256, "UserMask < 256"))
            m_ScreenItem->SetUserMask(uMask);
    }
    FocusItem(kContinue);
    ShowResult();
    // Dead is final: if the screen was already killed while it was being set up, Over must not
    // replace that signal.
    if (GetSignal() != kSignal_Dead)
        Signal(kSignal_Over);
    for (Gui::Hash plinth : {kPlinths[0], kPlinths[1], kPlinths[2], kPlinths[3], kPlinthPlayer})
    {
        Gui::BaseItemImpl* pPlinth = FindItem(plinth);
        for (Gui::Hash win : kWins)
            if (Gui::MeshItemImpl* pWin = ChildAs<Gui::MeshItemImpl>(pPlinth, win))
            {
                pWin->SetDepth(11.0f);
                pWin->SetScaleDepth();
            }
        if (Gui::MeshItemImpl* pBase = ChildAs<Gui::MeshItemImpl>(pPlinth, kPlinth))
            pBase->SetScaleDepth();
    }
}

// Fills the lists that ShowPaneItems walks. It needs m_TeamsShown to be set, and must run before
// the first pane is shown, since an empty list would show nothing.
void RoundEndScreenWithTally::BuildPaneItems()
{
    for (Gui::Hash name : {kButtonLB, kButtonRB, kOverallBoxRS, kPlayerBoxRS})
        SetShown(FindItem(name), false);
    for (const Caption& caption : kCaptions)
        SetShown(Child(FindItem(caption.button), kTextDescriptive), false);

    m_PaneItems[kPane_Overall] = {kTitle, kVictoryHeader, kOverallList};
    for (uint32_t n = 0; n < m_TeamsShown; ++n)
    {
        m_PaneItems[kPane_Overall].push_back(kPlinths[n]);
        m_PaneItems[kPane_Overall].push_back(kPlayerNames[n]);
    }
    m_PaneItems[kPane_Overall].push_back(kScrollUp);
    m_PaneItems[kPane_Overall].push_back(kScrollDownOverall);
    // The lists overlap: kTitle is in all three, and kScrollUp, kPlinthPlayer and kPlayerSelect
    // are each in two. SetPane therefore hides the old pane before it shows the new one.
    m_PaneItems[kPane_Player] = {kTitle,           kPlinthPlayer,     kPlayerList, kPlayerSelect,
                                 kPlayerArrowLeft, kPlayerArrowRight, kScrollUp,   kScrollDownPlayer};
    m_PaneItems[kPane_Result] = {kVictoryHeader, kTitle,    kPlinthPlayer,           kPlayerSelect, kTextMedal,
                                 kMedalEmpty,    kBestTime, kTextDescriptivePoints, kTextValueXP};

    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    const uint32_t uCredits = pRound ? pRound->GetCreditsEarned() : 0;
    // Without credits both texts are overwritten with a space, so no text from the layout remains.
    if (uCredits != 0)
    {
        SetItemText(FindItem(kTextDescriptivePoints), KeyText("Gui.MyGrubs.Currency"));
        SetItemText(FindItem(kTextValueXP), Gui::Text(Number(uCredits)));
    }
    else
    {
        SetItemText(FindItem(kTextDescriptivePoints), Gui::Text(" "));
        SetItemText(FindItem(kTextValueXP), Gui::Text(" "));
    }
}

void RoundEndScreenWithTally::ShowPaneItems(uint32_t uPane, bool bShow)
{
    // Pane values from 3 up have no list, so they are ignored instead of indexing past
    // m_PaneItems.
    if (uPane >= 3)
        return;
    for (Gui::Hash name : m_PaneItems[uPane])
        SetShown(FindItem(name), bShow);
}

// The flag is kept beside the visibility because OnEvent reads it to decide whether moving left
// from Continue may land on Retry.
void RoundEndScreenWithTally::ShowRetry(bool bOffered)
{
    m_bRetryOffered = bOffered;
    SetShown(FindItem(kRetry), bOffered);
}

// The flag is stored before SetPane runs, as SetPane reads it to choose between the two-header and
// three-header layouts. Switching the pane off while it is open falls back to the overall pane.
void RoundEndScreenWithTally::EnableResultPane(bool bEnabled)
{
    m_bResultPaneEnabled = bEnabled;
    SetShown(m_Headers[1].Get(), bEnabled);
    if (!bEnabled && m_CurrentPane == kPane_Result)
        SetPane(kPane_Overall);
}

// ---------------------------------------------------------------------------
// Tallies

const char* RoundEndScreenWithTally::GetGrubTallyLabel(uint32_t uKind)
{
    if (!QOR_CHECK(uKind < kNumGrubKinds, "!\"Missing case for player tally label\""))
        return "";
    return c_apszGrubLabels[uKind];
}

const char* RoundEndScreenWithTally::GetOverallTallyLabel(uint32_t uKind)
{
    if (!QOR_CHECK(uKind < kNumOverallKinds, "!\"Missing case for overall tally label\""))
        return "";
    return c_apszOverallLabels[uKind];
}

// Returns false, with the old lists untouched, while the tally data is not ready. On success it
// rebuilds everything, and the filler lines guarantee at least one entry in the overall list and
// in the list of each shown team, so each has at least one page.
bool RoundEndScreenWithTally::BuildTallies()
{
    TallyManHooks& rTally = GetTallyMan();
    if (!rTally.ReadyForExtract())
        return false;
    m_OverallList.clear();
    for (std::vector<PlayerEntry>& list : m_GrubLists)
        list.clear();

    RoundEndServices& rServices = RoundEndServices::Get();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (IsNetworkMatch() && rServices.IsRankedGame())
        for (uint32_t s = 0; s < MatchSpec::GetNumTeams() && s < kMaxTeams; ++s)
        {
            uint32_t uStatus = 0;
            uint64_t uCode = 0;
            bool bGamer = false;
            if (!rServices.GetSlotLogin(s, &uStatus, &uCode) || uStatus != 0)
                bGamer = rServices.GetSlotGamer(s, &uCode);
            if (!bGamer || !pRound)
                continue;
            // The 64-bit code is passed as its low and then its high half: 0x0000000500000007 goes
            // in as 7 and 5.
            const uint32_t uCredits =
                pRound->GetCredits(static_cast<uint32_t>(uCode), static_cast<uint32_t>(uCode >> 32));
            if (uCredits == 0)
                continue;
            // The amount is put into the text itself and entry.value stays empty, which makes
            // ShowPage use the single-text form of the row.
            OverallEntry entry;
            entry.text.SetFromTextIdReplacing(Gui::Hash::Of("Gui.MyGrubs.CreditsRecvd"), "credits",
                                              Number(uCredits));
            entry.bValid = true;
            MatchSpec::GetTeamColourLight(s, entry.aLight);
            MatchSpec::GetTeamColourDark(s, entry.aDark);
            m_OverallList.push_back(entry);
        }
    for (uint32_t uKind = 0; uKind < kNumOverallKinds; ++uKind)
        AddOverallTally(uKind);
    if (m_OverallList.empty())
    {
        OverallEntry entry;
        entry.text = KeyText("Gui.EndOfRound.Overall.Nothing");
        entry.bValid = true;
        m_OverallList.push_back(entry);
    }
    // Counts down without letting the unsigned index wrap: with 3 teams e is 2, 1, 0, and with
    // none the body never runs. The lists are indexed by team number, not by slot.
    for (uint32_t e = m_TeamsShown; e-- > 0;)
    {
        for (uint32_t uKind = 0; uKind < kNumGrubKinds; ++uKind)
            AddGrubTally(e, uKind);
        if (m_GrubLists[e].empty())
        {
            PlayerEntry entry;
            entry.text.SetFromTextIdReplacing(Gui::Hash::Of("Gui.EndOfRound.TeamGrub.Nothing"), "TALLY_TEAM",
                                              MatchSpec::GetTeamDisplayName(e));
            entry.bValid = true;
            m_GrubLists[e].push_back(entry);
        }
    }
    return true;
}

// Adds a line for each team that shares the highest sum. Sums of {3, 7, 7, 0} give two lines with
// value 7, one in the colours of team 1 and one in those of team 2. If the best sum is zero or
// less, nobody earned the category and no line is added.
bool RoundEndScreenWithTally::AddOverallTally(uint32_t uKind)
{
    int32_t aSums[kMaxTeams] = {};
    if (!GetTallyMan().ExtractTeamCategory(uKind, aSums))
        return false;
    const int32_t nValue = *std::max_element(aSums, aSums + kMaxTeams);
    if (nValue <= 0)
        return false;
    const Gui::Text label = KeyText(GetOverallTallyLabel(uKind));
    // A label that resolves to no text drops the line quietly; the category still counts as
    // handled.
    if (label.IsEmpty())
        return true;
    for (uint32_t i = 0; i < m_TeamsShown; ++i)
        if (aSums[i] == nValue)
        {
            OverallEntry entry;
            entry.text = label;
            entry.bValid = true;
            entry.value = Number(nValue);
            MatchSpec::GetTeamColourLight(i, entry.aLight);
            MatchSpec::GetTeamColourDark(i, entry.aDark);
            m_OverallList.push_back(entry);
        }
    return true;
}

// Adds at most one line, naming one grub, to the team's own list. The name and value are put into
// the label's TALLY_GRUB and TALLY_VALUE tags, so PlayerEntry needs no separate value.
bool RoundEndScreenWithTally::AddGrubTally(uint32_t uTeam, uint32_t uKind)
{
    TallyManHooks::GrubCategory category;
    if (!GetTallyMan().ExtractGrubCategory(uTeam, uKind, &category))
        return false;
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // The live team data gives the grub count when it exists; otherwise the count from the match
    // setup stands in.
    const uint32_t uGrubs = pTeams ? pTeams->GetTeam(static_cast<int32_t>(uTeam)).m_NumGrubs
                                   : MatchSpec::GetTeamNumGrubs(uTeam);
    // A position past the team's grubs names nobody: no line for it.
    if (!QOR_CHECK(category.uPosition < uGrubs, "GrubIndex < m_Ld.m_NumGrubs"))
        return false;
    Gui::Text text = KeyText(GetGrubTallyLabel(uKind));
    if (text.IsEmpty())
        return true;
    text.ReplaceTag("TALLY_GRUB", MatchSpec::GetTeamGrubDisplayName(uTeam, category.uPosition));
    text.ReplaceTag("TALLY_VALUE", Number(category.nValue));
    PlayerEntry entry;
    entry.text = text;
    entry.bValid = true;
    m_GrubLists[uTeam].push_back(entry);
    return true;
}

// ---------------------------------------------------------------------------
// Panes and pages

void RoundEndScreenWithTally::SetPane(uint32_t uPane)
{
    // The order is refreshed even if the pane does not change, because events translate slots
    // through m_TeamOrder.
    SortTeams();
    if (uPane == m_CurrentPane)
    {
        ApplyLinks();
        return;
    }
    // This only reports a request for the disabled result pane; the switch goes on regardless, so
    // callers have to test the flag themselves, as PreviousPane and NextPane do.
    QOR_CHECK(m_bResultPaneEnabled || uPane != kPane_Result, "m_bResultPaneEnabled || ePane != kPane_Result");
    // On the first call no pane has been hidden yet and the items of all three may be visible, so
    // all are cleared. Later only the current pane needs hiding.
    if (m_CurrentPane == kPane_None)
        for (uint32_t p = 0; p < 3; ++p)
            ShowPaneItems(p, false);
    else
        ShowPaneItems(m_CurrentPane, false);
    switch (uPane)
    {
    case kPane_Overall:
        for (uint32_t n = 0; n < m_TeamsShown; ++n)
            SetUpPlinth(PlinthOfSlot(n), static_cast<int32_t>(m_TeamOrder[n]), false);
        break;
    case kPane_Player:
        SetUpPlinth(FindItem(kPlinthPlayer), static_cast<int32_t>(m_SelectedTeam), true);
        SetPlayerNameItem(static_cast<int32_t>(m_SelectedTeam), FindItem(kPlayerSelect));
        break;
    // The result pane shows team 0 whatever team is selected, and leaves m_SelectedTeam alone for
    // the player pane.
    case kPane_Result:
        SetUpPlinth(FindItem(kPlinthPlayer), 0, true);
        SetPlayerNameItem(0, FindItem(kPlayerSelect));
        break;
    default:
        break;
    }
    ShowPaneItems(uPane, true);
    // After the pane's items: without a mission the medal items stay hidden.
    if (uPane == kPane_Result)
        ShowCampaignMedal();
    if (m_Headers[0].Get() && m_Headers[1].Get() && m_Headers[2].Get())
    {
        Gui::BaseItemImpl* pLeft = m_Headers[0].Get();
        Gui::BaseItemImpl* pCentre = m_Headers[1].Get();
        Gui::BaseItemImpl* pRight = m_Headers[2].Get();
        SetItemColour(pLeft, kHeaderGrey);
        SetItemColour(pRight, kHeaderGrey);
        const Gui::Text& c = m_SavedHeaders[0];
        const Gui::Text& r = m_SavedHeaders[1];
        const Gui::Text& l = m_SavedHeaders[2];
        if (m_bResultPaneEnabled)
        {
            // Each row is left, centre, right for one pane, picked by the pane's number. The text
            // of the pane itself stands in the centre, with the pane that PreviousPane would reach
            // on its left and the one NextPane would reach on its right.
            const Gui::Text* aRotation[3][3] = {{&c, &r, &l}, {&r, &l, &c}, {&l, &c, &r}};
            const uint32_t p = uPane < 3 ? uPane : 0;
            SetItemText(pLeft, *aRotation[p][0]);
            SetItemText(pCentre, *aRotation[p][1]);
            SetItemText(pRight, *aRotation[p][2]);
        }
        else
        {
            // With two panes the centre header is hidden and the outer two keep fixed texts; the
            // lit colour alone tells which pane is open. The saved right text goes to the left
            // header, as it is the caption of the overall pane.
            SetShown(pCentre, false);
            SetItemText(pLeft, r);
            SetItemText(pRight, l);
            SetItemColour(uPane == kPane_Overall ? pLeft : pRight, kHeaderLit);
        }
    }
    // Must be set before ShowPage, which branches on the current pane and counts its pages through
    // GetPageCount.
    m_CurrentPane = uPane;
    ShowPage(0);
    ApplyLinks();
}

// Steps backwards through overall, player, result in a ring, leaving out the result pane while it
// is disabled. With it disabled, both directions just swap the other two panes.
void RoundEndScreenWithTally::PreviousPane()
{
    PlayShift();
    switch (m_CurrentPane)
    {
    case kPane_Overall: SetPane(m_bResultPaneEnabled ? kPane_Result : kPane_Player); break;
    case kPane_Player: SetPane(kPane_Overall); break;
    case kPane_Result: SetPane(kPane_Player); break;
    default: break;
    }
}

void RoundEndScreenWithTally::NextPane()
{
    PlayShift();
    switch (m_CurrentPane)
    {
    case kPane_Overall: SetPane(kPane_Player); break;
    case kPane_Player: SetPane(m_bResultPaneEnabled ? kPane_Result : kPane_Overall); break;
    case kPane_Result: SetPane(kPane_Overall); break;
    default: break;
    }
}

// Rounds up, so a partly filled last page counts. If a page had 5 rows, 7 entries would give (7 +
// 4) / 5 = 2 pages, and an empty list gives 0.
uint32_t RoundEndScreenWithTally::GetPageCount() const
{
    switch (m_CurrentPane)
    {
    case kPane_Overall: return (static_cast<uint32_t>(m_OverallList.size()) + kOverallRows - 1) / kOverallRows;
    case kPane_Player:
        return m_SelectedTeam < kMaxTeams
                   ? (static_cast<uint32_t>(m_GrubLists[m_SelectedTeam].size()) + kPlayerRows - 1) / kPlayerRows
                   : 0;
    default: return 1;
    }
}

// Writes one page of the current list into the fixed rows. uPage is not clamped: PageUp and
// PageDown check the range before calling, and other callers pass 0. On a pane without a list only
// the page number is stored.
void RoundEndScreenWithTally::ShowPage(uint32_t uPage)
{
    m_CurrentPage = uPage;
    const uint32_t uCount = GetPageCount();
    if (m_CurrentPane == kPane_Overall)
    {
        Gui::BaseItemImpl* pList = FindItem(kOverallList);
        EnableButton(FindItem(kScrollUp), uPage > 0);
        // Written as uPage + 1 < uCount, not uPage < uCount - 1, so that a count of 0 does not
        // wrap round and enable the button.
        EnableButton(FindItem(kScrollDownOverall), uPage + 1 < uCount);
        for (uint32_t i = 0; i < kOverallRows; ++i)
        {
            Gui::BaseItemImpl* pRow = Child(pList, kEntries[i]);
            Gui::BaseItemImpl* pDescription = Child(pRow, kDescription);
            Gui::BaseItemImpl* pDescription2 = Child(pRow, kDescription2);
            Gui::BaseItemImpl* pValue = Child(pRow, kValue);
            // If a page had 5 rows, row 2 of page 1 would be entry 7. Rows past the end of the
            // list are hidden, which clears what an earlier page left there.
            const size_t uIndex = size_t(kOverallRows) * uPage + i;
            if (uIndex >= m_OverallList.size())
            {
                SetShown(pDescription, false);
                SetShown(pDescription2, false);
                SetShown(pValue, false);
                continue;
            }
            const OverallEntry& entry = m_OverallList[uIndex];
            // A row has two forms: description and value in team colours, or kDescription2 alone
            // for an entry without a value. Each branch also hides the items of the other form,
            // since the row may have held that form on the last page.
            if (!entry.value.IsEmpty())
            {
                SetShown(pDescription, true);
                SetItemText(pDescription, entry.text);
                SetItemColours(pDescription, ColourOf(entry.aLight), ColourOf(entry.aDark));
                SetShown(pDescription2, false);
                SetShown(pValue, true);
                SetItemText(pValue, Gui::Text(entry.value));
                SetItemColours(pValue, ColourOf(entry.aLight), ColourOf(entry.aDark));
            }
            else
            {
                SetShown(pDescription, false);
                SetShown(pDescription2, true);
                SetItemText(pDescription2, entry.text);
                SetShown(pValue, false);
            }
        }
    }
    else if (m_CurrentPane == kPane_Player)
    {
        Gui::BaseItemImpl* pList = FindItem(kPlayerList);
        EnableButton(FindItem(kScrollUp), uPage > 0);
        EnableButton(FindItem(kScrollDownPlayer), uPage + 1 < uCount);
        // White is used when the selected team is not one of the match's teams.
        uint8_t aColour[4] = {255, 255, 255, 255};
        if (m_SelectedTeam < MatchSpec::GetNumTeams())
            MatchSpec::GetTeamColour(m_SelectedTeam, aColour);
        const std::vector<PlayerEntry>* pEntries = m_SelectedTeam < kMaxTeams ? &m_GrubLists[m_SelectedTeam] : nullptr;
        for (uint32_t i = 0; i < kPlayerRows; ++i)
        {
            Gui::BaseItemImpl* pDescription = Child(Child(pList, kEntries[i]), kDescription);
            const size_t uIndex = size_t(kPlayerRows) * uPage + i;
            // Unused rows get an empty text instead of being hidden, so here, unlike in the
            // overall list, visibility never has to be restored.
            SetItemText(pDescription, pEntries && uIndex < pEntries->size() ? (*pEntries)[uIndex].text : Gui::Text());
            SetItemColour(pDescription, ColourOf(aColour));
        }
        // Repeated on each page draw because a change of team only calls ShowPage(0), and the
        // plinth and name have to follow the new selection.
        SetUpPlinth(FindItem(kPlinthPlayer), static_cast<int32_t>(m_SelectedTeam), true);
        SetPlayerNameItem(static_cast<int32_t>(m_SelectedTeam), FindItem(kPlayerSelect));
    }
}

void RoundEndScreenWithTally::PageUp()
{
    if ((m_CurrentPane == kPane_Overall || m_CurrentPane == kPane_Player) && m_CurrentPage > 0)
    {
        PlayShift();
        ShowPage(m_CurrentPage - 1);
    }
    else
        PlayReject();
}

void RoundEndScreenWithTally::PageDown()
{
    // Before the tallies are built the page count can be 0, and then this test fails and the
    // reject sound plays.
    if ((m_CurrentPane == kPane_Overall || m_CurrentPane == kPane_Player) && m_CurrentPage + 1 < GetPageCount())
    {
        PlayShift();
        ShowPage(m_CurrentPage + 1);
    }
    else
        PlayReject();
}

// Steps by team number, not by the sorted slot order. With 3 teams shown, 0 wraps to 2, 2 goes to
// 1, and a selection out of range such as 5 also lands on 2. Outside the player pane only the
// selection changes, and that pane draws it when it is next opened.
void RoundEndScreenWithTally::PreviousTeam()
{
    PlayShift();
    if (m_TeamsShown <= 1)
        return;
    m_SelectedTeam = m_SelectedTeam == 0 || m_SelectedTeam >= m_TeamsShown ? m_TeamsShown - 1 : m_SelectedTeam - 1;
    if (m_CurrentPane == kPane_Player)
        ShowPage(0);
}

void RoundEndScreenWithTally::NextTeam()
{
    PlayShift();
    // Guards the modulo below against division by zero. With 3 teams, team 2 is followed by (2 +
    // 1) % 3 = 0; with a single team the next one is itself and nothing is redrawn.
    if (m_TeamsShown == 0)
        return;
    const uint32_t uNext = (m_SelectedTeam + 1) % m_TeamsShown;
    if (uNext == m_SelectedTeam)
        return;
    m_SelectedTeam = uNext;
    if (m_CurrentPane == kPane_Player)
        ShowPage(0);
}

// Silent, unlike the arrow handlers, as it follows focus. The equality test also avoids jumping
// back to page 0 when the selected team gets focus again.
void RoundEndScreenWithTally::SelectTeam(uint32_t uTeam)
{
    if (uTeam == m_SelectedTeam)
        return;
    m_SelectedTeam = uTeam;
    if (m_CurrentPane == kPane_Player)
        ShowPage(0);
}

// uTeam is a team number, so callers turn a slot into a team first. Nothing is sent unless both
// the asking user and the target can be identified; the target comes from the slot's login or,
// failing that, from its gamer.
void RoundEndScreenWithTally::RequestGamerDetails(uint32_t uTeam, uint32_t uGuiUser)
{
    RoundEndServices& rServices = RoundEndServices::Get();
    uint64_t uRequester = 0, uTarget = 0;
    uint32_t uStatus = 0;
    if (!rServices.GetGuiUserGamer(uGuiUser, &uRequester))
        return;
    if (!rServices.GetSlotLogin(uTeam, &uStatus, &uTarget) && !rServices.GetSlotGamer(uTeam, &uTarget))
        return;
    rServices.SendGamerDetails(uRequester, uTarget);
}

// ---------------------------------------------------------------------------
// Events

bool RoundEndScreenWithTally::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Finding no screen gives null here and the event is left alone. The second test turns away
    // events of an item that is not this screen's current one, such as one from an earlier
    // showing.
    auto* pScreen = dynamic_cast<RoundEndScreenWithTally*>(RoundEndFindWord(pItem));
    if (!pScreen || pItem != pScreen->m_ScreenItem.Get())
        return false;
    return pScreen->OnEvent(pEvent);
}

void RoundEndScreenWithTally::OnPump()
{
    for (uint32_t t = 0; t < kMaxTeams; ++t)
    {
        // The handle is copied first, so the item stays the same during the call even if
        // ApplyTeamColour changes m_PendingColour[t]. While a slot holds an item, the colour is
        // applied again on every pump.
        const Gui::BaseItem pending = m_PendingColour[t];
        if (pending.Get())
            ApplyTeamColour(pending.Get(), t);
    }
}

// Returns true for events it has dealt with. FocusGained and Pump return false even though they do
// work here, so they are not claimed.
bool RoundEndScreenWithTally::OnEvent(Gui::BaseEventImpl* pEvent)
{
    Gui::BaseItemImpl* pTarget = EventItem(pEvent);
    const Gui::Hash target = pTarget ? pTarget->GetName() : Gui::Hash();
    // Turns a name item into its slot, or -1. Only slots with a team are searched, so the result
    // can index m_TeamOrder directly.
    auto slotOfName = [this](Gui::Hash name) -> int32_t {
        for (uint32_t n = 0; n < m_TeamsShown; ++n)
            if (name == kPlayerNames[n])
                return static_cast<int32_t>(n);
        return -1;
    };
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Killed:
        // A Killed event that names another item is not the end of the screen; one without an item
        // is taken as the screen's own.
        if (pTarget && pTarget != m_ScreenItem.Get())
            return false;
        // The item is gone: only the handle is let go.
        m_ScreenItem = Gui::BaseItem();
        QorPrintf("RoundEndScreen closed\n");
        // This is where every queued close ends: the task is signalled dead only now, and only
        // once.
        if (GetSignal() != kSignal_Dead)
            Signal(kSignal_Dead);
        return true;
    case kFeEvent_Back:
        QueueClose();
        return true;
    case Gui::kGuiEvent_ButtonActivated:
    {
        if (target == kContinue)
            QueueClose();
        else if (target == kRetry)
        {
            // The retry is recorded before the close is queued. Without match stats the button
            // just closes the screen.
            if (BaseMatchStats* pMatch = BaseMatchStats::GetInstance())
                pMatch->SetRetry();
            QueueClose();
        }
        else if (target == kTabArrowLeft)
            PreviousPane();
        else if (target == kTabArrowRight)
            NextPane();
        else if (target == kPlayerArrowRight)
            NextTeam();
        else if (target == kPlayerArrowLeft)
            PreviousTeam();
        else if (target == kScrollUp)
            PageUp();
        else if (target == kScrollDownOverall || target == kScrollDownPlayer)
            PageDown();
        else if (target == kPlayerSelect)
            RequestGamerDetails(m_SelectedTeam, EventUser(pEvent));
        else if (const int32_t n = slotOfName(target); n >= 0)
            RequestGamerDetails(m_TeamOrder[n], EventUser(pEvent));
        else
            return false;
        return true;
    }
    case Gui::kGuiEvent_FocusGained:
        // Focusing a name selects its team, so opening the player pane afterwards shows the team
        // that was last focused.
        if (const int32_t n = slotOfName(target); n >= 0)
            SelectTeam(m_TeamOrder[n]);
        return false;
    case Gui::kGuiEvent_InputClick:
        if (IsChannel(pEvent, "Next"))
            NextPane();
        else if (IsChannel(pEvent, "Prior"))
            PreviousPane();
        else if (IsChannel(pEvent, "NavigatePageUp"))
            PageUp();
        else if (IsChannel(pEvent, "NavigatePageDown"))
            PageDown();
        else if (target == kContinue && IsChannel(pEvent, "NavigateUp"))
        {
            // Going up from Continue returns to the name of the selected team. If m_SelectedTeam
            // is 1 and m_TeamOrder is {2, 1, 0}, focus goes to slot 1; if the team is in no slot,
            // it goes to slot 0. The other panes have one name item, so focus goes there.
            if (m_CurrentPane == kPane_Overall)
            {
                uint32_t uSlot = 0;
                for (uint32_t n = 0; n < m_TeamsShown; ++n)
                    if (m_TeamOrder[n] == m_SelectedTeam)
                        uSlot = n;
                FocusItem(kPlayerNames[uSlot]);
            }
            else
                FocusItem(kPlayerSelect);
        }
        else if (target == kContinue && m_bRetryOffered && IsChannel(pEvent, "NavigateLeft"))
            FocusItem(kRetry);
        else if (target == kPlayerSelect && IsChannel(pEvent, "NavigateLeft"))
            PreviousTeam();
        else if (target == kPlayerSelect && IsChannel(pEvent, "NavigateRight"))
            NextTeam();
        else
            return false;
        return true;
    case Gui::kGuiEvent_Pump:
        OnPump();
        return false;
    default:
        return false;
    }
}
