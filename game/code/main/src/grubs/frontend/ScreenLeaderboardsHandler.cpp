/*
 * Shows a leaderboard in ten-slot style pages and lets the player scroll it and switch board,
 * filter, time scale and category. Work that takes time runs as a small state machine: m_UpdateSub
 * holds the step to run at each pump event, and a waiting step asks for the next pump itself. The
 * board list is fetched first, then the current board is read, and the answer is kept in
 * m_ReadResult so that scrolling redraws without another read. Stepping to another board delays
 * its read a little, so quick steps cost one read. Navigation links are applied again whenever
 * items are shown or hidden.
 */
#include "grubs/frontend/ScreenLeaderboardsHandler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/frontend/LeaderboardServices.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/PlatformEnums.h"
#include "xplatform/XPlatformResult.h"

// Static, so the chosen category outlives the screen: OnEnter resets the filter and time scale but
// not this.
ScreenLeaderboardsHandler::eCategory ScreenLeaderboardsHandler::c_Category = ScreenLeaderboardsHandler::kCategory_Campaign;

namespace
{
constexpr int32_t kEvent_Entered = 44;
// This event is what starts the board list request, and so everything that follows from it.
constexpr int32_t kEvent_Help = 43;
constexpr int32_t kEvent_Leaving = 37;
constexpr int32_t kEvent_Back = 30;
// The value maps' indices (FeValueMaps.h).
constexpr uint32_t kMap_Filter = 16;
constexpr uint32_t kMap_Category = 17;
constexpr uint32_t kMap_TimeScale = 18;

// Indexed by m_Filter, and the word itself goes into the read request, so the order must stay that
// of eFilter.
const char* const c_apszFilters[] = {"Friends", "MyScore", "All"};
// A name's place here is cast straight to eCategory, so the order must match the enumeration.
// c_apszHeaders below is indexed by the same values and must keep step with it.
const char* const c_apszCategories[] = {"Campaign", "OnlineDeathmatch", "OnlineForts", "OnlineClassic", "OnlineRating"};
const char* const c_apszTimeScales[] = {"Weekly", "Monthly", "AllTime"};
const char* const c_apszHeaders[] = {"Gui.Local.SinglePlayer", "Gui.Leaderboards.RankedDeathMatch",
                                     "Gui.Leaderboards.RankedForts", "Gui.Leaderboards.RankedClassic",
                                     "Gui.Leaderboards.Rating"};
// UpdateArrows tells the directions apart by the "Up" in these names, and the button handler knows
// scrolling buttons by the "Arrow" prefix. A renamed item must keep both.
const char* const c_apszArrows[] = {"ArrowUp", "ArrowDown", "ArrowPageUp", "ArrowPageDown"};
// One header serves the whole board, while the value item below is looked up inside each slot, as
// in "Slot3.TextCriteriaValue1".
const char* const c_pszColumnHeader = "TextDescriptiveCriteria1";
const char* const c_pszColumnValue = "TextCriteriaValue1";
const char* const c_pszShiftSound = "Fendle/Frontend/FE_HighlightShift";

std::string TextOf(const XPlatform::Docket& page, const char* pszField)
{
    XString text;
    page.GetString(pszField, text);
    return text.IsEmpty() ? std::string() : std::string(static_cast<const char*>(text));
}

// The length is passed along, so the text need not end at a terminator. A null node gives an empty
// string, which lets callers chain GetChild results without a test.
std::string ValueText(const Script::Datum* pNode)
{
    return pNode ? std::string(pNode->GetValue().GetText(), pNode->GetValueLength()) : std::string();
}

// The name's place in the list; the list's size when it is not there (the
// enumerations' invalid value).
template <size_t N>
uint32_t IndexOfName(const std::string& name, const char* const (&apszNames)[N])
{
    // The match is exact, case included. A name that is not found gives N, for example 5 for a
    // category, which is one past the last valid index.
    for (uint32_t i = 0; i < N; ++i)
        if (name == apszNames[i])
            return i;
    return static_cast<uint32_t>(N);
}

bool IsChannel(const Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    const auto* pInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) ? static_cast<const Gui::InputEventImpl*>(pEvent)
                                                                         : nullptr;
    // A negative channel is turned down before the comparison, so an event without a channel
    // cannot match a lookup that also gave a negative number.
    return pInput && pInput->GetChannel() >= 0 && pInput->GetChannel() == InputSystem::FindChannel(pszChannel);
}

// The board's entry of "LeaderboardInfo"."Leaderboards", or null.
const Script::Datum* BoardConfig(const char* pszBoard)
{
    const Script::Datum* pConfig = LeaderboardServices::Get().GetConfig();
    const Script::Datum* pBoards = pConfig ? pConfig->Find("LeaderboardInfo.Leaderboards") : nullptr;
    QOR_CHECK(pBoards, "Child != 0");
    // A null or empty board name gives null without a lookup. Callers treat null as a board that
    // has no description.
    return pBoards && pszBoard && *pszBoard ? pBoards->GetChild(pszBoard) : nullptr;
}
} // namespace

ScreenLeaderboardsHandler::ScreenLeaderboardsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (!m_Screen.IsValid())
        return;
    m_Screen->SetHandler(&ScreenLeaderboardsHandler::OnLeaderboardsEvent);
    // Over a match the panel moves with the camera's view.
    if (LeaderboardServices::Get().IsInMatch())
        Gui::MeshItem(m_Screen.FindItem("BoxBackground")).SetMeshName("FEPanelAnimated");
}

// Undoes what the screen set up outside itself: the involvement added when the screen was entered,
// and the busy dialog, which hangs from the main item and not from this screen.
ScreenLeaderboardsHandler::~ScreenLeaderboardsHandler()
{
    if (m_Gamer.IsValid())
        m_Gamer.RemoveInvolved(XPlatform::kInvolvedType_OnlineMenus);
    KillBusyMessage();
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenLeaderboardsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenLeaderboardsHandler(parent, screenId);
}

// The static entry point given to the screen item. It finds the handler object through the item's
// user data, and an item that carries no handler of this type leaves the event unhandled.
bool ScreenLeaderboardsHandler::OnLeaderboardsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenLeaderboardsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleLeaderboardsEvent(pItem, pEvent);
}

// ---------------------------------------------------------------- texts

std::string ScreenLeaderboardsHandler::FormatRank(uint32_t uRank)
{
    char szText[16];
    // Pads to four digits: 7 becomes "0007". A larger rank is not cut, and the buffer holds the
    // ten digits of the largest 32-bit number.
    std::snprintf(szText, sizeof(szText), "%04u", uRank);
    return szText;
}

std::string ScreenLeaderboardsHandler::FormatEntries(uint32_t uEntries)
{
    char szText[16];
    // Pads to seven digits: 1234 becomes "0001234".
    std::snprintf(szText, sizeof(szText), "%07u", uEntries);
    return szText;
}

std::string ScreenLeaderboardsHandler::FormatValue(const std::string& format, int64_t nValue)
{
    char szText[48];
    // Pads to six characters with the sign counted: 1234 gives "001234" and -42 gives "-00042". A
    // format that is neither of the two names, the empty one included, falls through to the plain
    // number.
    if (format == "NumberFormat")
        std::snprintf(szText, sizeof(szText), "%06" PRId64, nValue);
    else if (format == "TimeFormat")
    {
        // Milliseconds as minutes, seconds and hundredths; a negative time
        // shows as its size with a sign.
        const uint64_t u = nValue < 0 ? 0 - static_cast<uint64_t>(nValue) : static_cast<uint64_t>(nValue);
        // For 83450 the parts are 83450 / 60000 = 1, 83 % 60 = 23 and 8345 % 100 = 45, so the text
        // is "01:23.45". Minutes are not wrapped into hours. The size is taken in unsigned
        // arithmetic because negating the lowest int64_t would overflow.
        std::snprintf(szText, sizeof(szText), "%s%02" PRIu64 ":%02" PRIu64 ".%02" PRIu64, nValue < 0 ? "-" : "",
                      u / 60000, u / 1000 % 60, u / 10 % 100);
    }
    else
        std::snprintf(szText, sizeof(szText), "%" PRId64, nValue);
    return szText;
}

// Multiplies by 33 and mixes in each byte, wrapping at 32 bits. "A" gives 5381 * 33 = 177573, then
// 177573 ^ 65 = 177636. The cast to uint8_t keeps bytes above 127 from being sign-extended where
// char is signed. Null and an empty text both give 5381.
uint32_t ScreenLeaderboardsHandler::HashText(const char* pszText)
{
    uint32_t h = 5381;
    for (const char* p = pszText ? pszText : ""; *p; ++p)
        h = (h * 33) ^ static_cast<uint8_t>(*p);
    return h;
}

// An unknown name trips the check and still returns a value, one past the last category. Such a
// board matches no valid category when boards are chosen.
ScreenLeaderboardsHandler::eCategory ScreenLeaderboardsHandler::CategoryOf(const std::string& name)
{
    const uint32_t u = IndexOfName(name, c_apszCategories);
    QOR_CHECK(u < std::size(c_apszCategories), "0 && \"Invalid leaderboard category name\"");
    return static_cast<eCategory>(u);
}

ScreenLeaderboardsHandler::eTimeScale ScreenLeaderboardsHandler::TimeScaleOf(const std::string& name)
{
    const uint32_t u = IndexOfName(name, c_apszTimeScales);
    QOR_CHECK(u < std::size(c_apszTimeScales), "0 && \"Invalid leaderboard timescale name\"");
    return static_cast<eTimeScale>(u);
}

// Reads the digits that follow the first eight characters of the mission's name and stops at the
// first character that is not a digit. A name of eight characters or fewer gives -1, and a longer
// one without a digit at that place gives 0.
int32_t ScreenLeaderboardsHandler::MissionNumberOf(const char* pszMission)
{
    if (!pszMission || std::strlen(pszMission) <= 8)
        return -1;
    int32_t n = 0;
    // The bound is tested before each multiplication, so the result can reach 999999 at most and
    // never overflows.
    for (const char* p = pszMission + 8; *p >= '0' && *p <= '9' && n < 100000; ++p)
        n = n * 10 + (*p - '0');
    return n;
}

// Picks the first row to show so that the wanted one lands in the fifth slot, unless an end of the
// list is too near. With ten slots and 50 rows the last first row is 40: index 20 gives 16, index
// 2 gives 0 and index 48 gives 40.
int32_t ScreenLeaderboardsHandler::PlaceAround(int32_t nIndex, uint32_t uRows)
{
    const int32_t nLast = std::max<int32_t>(0, static_cast<int32_t>(std::min<uint32_t>(uRows, INT32_MAX)) - kShownRows);
    return std::clamp(nIndex - 4, 0, nLast);
}

// ---------------------------------------------------------------- items

FeMultiStateButton* ScreenLeaderboardsHandler::FindButton(const char* pszName) const
{
    return Gui::Cast<FeMultiStateButton>(m_Screen.FindItem(pszName).Get());
}

void ScreenLeaderboardsHandler::Show(const char* pszItem, bool bShown) const
{
    Gui::BaseItem item = m_Screen.FindItem(pszItem);
    // ModifyFlags takes the flags to clear first and the flags to set second. An item the screen
    // does not have is passed over, so callers need not test for it.
    if (item.IsValid())
        item->ModifyFlags(bShown ? 0u : Gui::kBaseFlag_Visible, bShown ? Gui::kBaseFlag_Visible : 0u);
}

// Builds the table of where the focus may go from each button. In each row the first list leads
// upwards and the second downwards, as the slot rows show. A list names several targets, nearest
// first, because slots and arrows are hidden at times: from Slot3 down it is Slot4, then the
// arrows, then Back.
void ScreenLeaderboardsHandler::FillNavLinks()
{
    static const GuiNavLinks::Row c_aRows[] = {
        {"Back",
         {"ArrowDown", "Slot9", "Slot8", "Slot7", "Slot6", "Slot5", "Slot4", "Slot3", "Slot2", "Slot1", "Slot0",
          "ArrowUp", "Criteria1", "ArrowRight", "ArrowLeft", "Criteria2"},
         {},
         {},
         {}},
        {"ArrowDown",
         {"Slot9", "Slot8", "Slot7", "Slot6", "Slot5", "Slot4", "Slot3", "Slot2", "Slot1", "Slot0", "ArrowUp",
          "Criteria1", "ArrowRight", "ArrowLeft", "Criteria2"},
         {"Back"},
         {"ArrowRight"},
         {"ArrowPageDown", "ArrowPageUp", "Criteria1", "ArrowLeft"}},
        {"ArrowPageDown",
         {"Slot9", "Slot8", "Slot7", "Slot6", "Slot5", "Slot4", "Slot3", "Slot2", "Slot1", "Slot0", "ArrowPageUp",
          "ArrowUp", "Criteria2", "Criteria1", "ArrowRight", "ArrowLeft"},
         {"Back"},
         {"ArrowDown", "ArrowUp", "Criteria1", "ArrowRight", "ArrowLeft"},
         {}},
        {"Slot0",
         {"ArrowUp", "ArrowPageUp", "Criteria1", "ArrowRight", "ArrowLeft", "Criteria2"},
         {"Slot1", "ArrowDown", "ArrowPageDown", "Back"},
         {},
         {}},
        {"Slot1", {"Slot0"}, {"Slot2", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot2", {"Slot1"}, {"Slot3", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot3", {"Slot2"}, {"Slot4", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot4", {"Slot3"}, {"Slot5", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot5", {"Slot4"}, {"Slot6", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot6", {"Slot5"}, {"Slot7", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot7", {"Slot6"}, {"Slot8", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot8", {"Slot7"}, {"Slot9", "ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"Slot9", {"Slot8"}, {"ArrowDown", "ArrowPageDown", "Back"}, {}, {}},
        {"ArrowUp",
         {"Criteria1", "ArrowRight", "ArrowLeft", "Criteria2"},
         {"Slot0", "ArrowDown", "ArrowPageDown", "Back"},
         {"ArrowRight", "ArrowLeft"},
         {"ArrowPageUp", "Criteria2"}},
        {"ArrowPageUp",
         {"Criteria2", "Criteria1", "ArrowRight", "ArrowLeft"},
         {"Slot0", "ArrowPageDown", "ArrowDown", "Back"},
         {"ArrowUp", "Criteria1", "ArrowRight", "ArrowLeft"},
         {}},
        {"ArrowLeft",
         {},
         {"ArrowUp", "Slot0", "ArrowPageUp", "ArrowDown", "ArrowPageDown", "Back"},
         {},
         {"ArrowRight", "Criteria1", "Criteria2", "ArrowUp", "ArrowPageUp"}},
        {"ArrowRight",
         {},
         {"ArrowUp", "Slot0", "ArrowPageUp", "ArrowDown", "ArrowPageDown", "Back"},
         {"ArrowLeft"},
         {"Criteria1", "Criteria2", "ArrowUp", "ArrowPageUp"}},
        {"Criteria1",
         {},
         {"ArrowUp", "Slot0", "ArrowPageUp", "ArrowDown", "ArrowPageDown", "Back"},
         {"ArrowRight", "ArrowLeft"},
         {"Criteria2", "ArrowPageUp"}},
        {"Criteria2", {}, {"ArrowPageUp", "ArrowUp", "Slot0"}, {"Criteria1", "ArrowRight", "ArrowLeft", "ArrowUp"}, {}},
    };
    // OnEnter can run more than once for a handler, so the old rows go first and the table is not
    // added twice.
    m_NavLinks.Clear();
    m_NavLinks.AddRows(c_aRows);
}

// Has to be called after buttons are shown or hidden, which is why the methods that change
// visibility end with it. A screen that is not a form is left alone.
void ScreenLeaderboardsHandler::ApplyNavLinks()
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenLeaderboardsHandler::ShowCategoryHeader()
{
    // The category indexes the header table, so it is clamped to the last entry first.
    const uint32_t uCategory = std::min<uint32_t>(c_Category, kCategory_OnlineRating);
    Gui::TextItem(m_Screen.FindItem("TextGameMode")).SetTextId(Gui::Hash(c_apszHeaders[uCategory]));
    if (c_Category == kCategory_Campaign)
        return;
    // Only the campaign has more than one board of a kind to step through.
    for (const char* pszItem : {"LeaderboardType", "ArrowLeft", "ArrowRight", "LB", "RB"})
        Show(pszItem, false);
    ApplyNavLinks();
}

void ScreenLeaderboardsHandler::ShowBoardName(const XString& board)
{
    const std::string id = "Gui.Leaderboards.Name." + std::string(static_cast<const char*>(board));
    Gui::TextItem(m_Screen.FindItem("LeaderboardType.LeaderboardName")).SetTextId(Gui::Hash(id.c_str()));
}

// ---------------------------------------------------------------- entry and events

void ScreenLeaderboardsHandler::OnEnter()
{
    // The table must be filled before anything here applies the links, and both ClearBoard and the
    // last line do so.
    FillNavLinks();
    m_CurrentBoardIndex = 0;
    m_TimeScale = kTimeScale_Weekly;
    m_Filter = kFilter_Friends;
    m_FirstRow = 0;
    m_NumRows = 0;
    m_BusyUntil = 0;
    m_ReadAt = 0;
    Show("BoxPadLT", false);
    Show("BoxPadRT", false);
    ShowCategoryHeader();
    Show("Criteria2", false);
    // Hides all slots and the scroll arrows, so nothing is shown until the first read is answered.
    ClearBoard();
    LeaderboardServices& services = LeaderboardServices::Get();
    if (services.IsInFrontEnd() && m_Gamer.IsValid())
        services.SetFrontEndArea(m_Gamer, "FrontEndLeaderboards");
    ApplyNavLinks();
}

// Returning true ends the event here, while a break passes it on to the base handler at the
// bottom. The busy state is taken once at the top, so it is the state from before the event's own
// action.
bool ScreenLeaderboardsHandler::HandleLeaderboardsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    LeaderboardServices& services = LeaderboardServices::Get();
    const bool bBusy = IsBusy();
    switch (pEvent->GetType())
    {
    case kEvent_Entered:
        // The gamer is the one belonging to the user who entered the screen. The involvement added
        // here is taken back in the destructor.
        m_Gamer = services.GetGamer(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        if (m_Gamer.IsValid())
            m_Gamer.InsertInvolved(XPlatform::kInvolvedType_OnlineMenus);
        break;
    // Runs the current step of the state machine, if there is one. A step may replace or clear
    // m_UpdateSub while it runs.
    case Gui::kGuiEvent_Pump:
        if (m_UpdateSub)
            (this->*m_UpdateSub)();
        return true;
    case kEvent_Help:
        RequestBoardList();
        return true;
    case kEvent_Leaving:
        // While a read is outstanding the dialog has to be removed by hand, since it is not a
        // child of this screen.
        if (bBusy)
        {
            // The player left a read outstanding: the platform may stop it.
            services.Send(services.CreatePage("PortalReadLeaderboardRst"));
            KillBusyMessage();
        }
        return true;
    // Paging and board changes by input wait until the read is over. While busy, the click goes to
    // the base handler instead.
    case Gui::kGuiEvent_InputClick:
        if (bBusy)
            break;
        if (IsChannel(pEvent, "NavigatePageUp"))
            PageUp();
        else if (IsChannel(pEvent, "NavigatePageDown"))
            PageDown();
        else if (IsChannel(pEvent, "Prior"))
            PreviousBoard();
        else if (IsChannel(pEvent, "Next"))
            NextBoard(false);
        else
            break;
        return true;
    // Scrolling by one row is let through while busy, because SetFirstRow does not redraw while an
    // answer is pending.
    case Gui::kGuiEvent_InputPress:
        if (IsChannel(pEvent, "NavigateScrollUp"))
            ScrollUp();
        else if (IsChannel(pEvent, "NavigateScrollDown"))
            ScrollDown();
        else
            break;
        return true;
    case Gui::kGuiEvent_ButtonActivated:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (!pFrom)
            break;
        const Gui::Hash name = pFrom->GetName();
        for (uint32_t k = 0; k < static_cast<uint32_t>(kShownRows); ++k)
            if (name == Gui::Hash(("Slot" + std::to_string(k)).c_str()))
            {
                OnPlayerDetails(k);
                return true;
            }
        // Handled apart from the table below because it must run while busy too: the button has
        // changed its own entry by then, and OnTimeScaleChange puts it back.
        if (name == Gui::Hash("Criteria2"))
        {
            OnTimeScaleChange();
            return true;
        }
        struct Button
        {
            const char* pszName;
            void (ScreenLeaderboardsHandler::*pfnAction)();
        };
        static const Button c_aButtons[] = {
            {"GameMode", &ScreenLeaderboardsHandler::OnCategoryChange},
            {"Criteria1", &ScreenLeaderboardsHandler::OnFilterChange},
            {"ArrowUp", &ScreenLeaderboardsHandler::ScrollUp},
            {"ArrowDown", &ScreenLeaderboardsHandler::ScrollDown},
            {"ArrowPageUp", &ScreenLeaderboardsHandler::PageUp},
            {"ArrowPageDown", &ScreenLeaderboardsHandler::PageDown},
        };
        for (const Button& button : c_aButtons)
            if (name == Gui::Hash(button.pszName))
            {
                // Scrolling acts while busy; the others wait for the read.
                const bool bScroll = std::strncmp(button.pszName, "Arrow", 5) == 0;
                if (bScroll || !bBusy)
                    (this->*button.pfnAction)();
                // The event counts as handled even when the busy state kept the action from
                // running.
                return true;
            }
        // These two are not in the table because NextBoard and PreviousBoard return bool, and
        // NextBoard takes an argument, so neither fits its member pointer type.
        if (name == Gui::Hash("ArrowLeft") || name == Gui::Hash("ArrowRight"))
        {
            if (!bBusy)
            {
                if (name == Gui::Hash("ArrowLeft"))
                    PreviousBoard();
                else
                    NextBoard(false);
            }
            return true;
        }
        break;
    }
    // Sets the area back to the general one, undoing OnEnter, then lets the base handler do the
    // actual going back.
    case kEvent_Back:
        if (services.IsInFrontEnd() && m_Gamer.IsValid())
            services.SetFrontEndArea(m_Gamer, "FrontEndGeneral");
        break;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

// ---------------------------------------------------------------- the board list

void ScreenLeaderboardsHandler::RequestBoardList()
{
    LeaderboardServices& services = LeaderboardServices::Get();
    // With the list empty IsValidBoard refuses every index, so stepping and filter changes start
    // no read until the answer is in.
    m_AvailableBoards.clear();
    m_BoardListGopher = services.Send(services.CreatePage("LeaderboardsEnumReq"));
    m_UpdateSub = &ScreenLeaderboardsHandler::WaitForBoardList;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenLeaderboardsHandler::WaitForBoardList()
{
    // Asked for before the result is looked at, so the early return for a pending answer still
    // gets another pump.
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    const XPlatform::Result uResult = m_BoardListGopher.GetResult();
    if (uResult == XPlatform::kResult_Pending)
        return;
    if (uResult == XPlatform::kResult_Success)
    {
        LeaderboardServices& services = LeaderboardServices::Get();
        // -1 stands for no board chosen yet. It stays so when no board fits, and ReadCurrentBoard
        // then does nothing.
        m_CurrentBoardIndex = -1;
        // In a mission, the mission's own board is the one to show first.
        std::string preferred;
        if (c_Category == kCategory_Campaign && services.IsInMatch())
        {
            const XString mission = services.GetMissionName();
            const int32_t n = MissionNumberOf(static_cast<const char*>(mission));
            // Only missions 9 to 32 are given a preferred board. The number is written without
            // padding, so a mission whose digits are "09" looks for "CampaignMission9".
            if (n >= 9 && n <= 32)
                preferred = "CampaignMission" + std::to_string(n);
        }
        for (uint32_t i = 0; i < m_BoardListGopher.GetLength(); ++i)
        {
            XPlatform::Docket answer;
            answer = m_BoardListGopher.GetAnswer(i);
            const std::string name = TextOf(answer, "Name");
            const Script::Datum* pBoard = BoardConfig(name.c_str());
            // A board the configuration does not describe is not offered.
            if (!pBoard)
                continue;
            BoardInfo info;
            info.m_Name = XString(name.c_str());
            info.m_Category = CategoryOf(ValueText(pBoard->GetChild("Category")));
            info.m_TimeScale = TimeScaleOf(ValueText(pBoard->GetChild("TimeScale")));
            // Groups are only compared for equality, so the hash is enough. Boards without a group
            // all get the hash of the empty text and so count as one group.
            info.m_Group = HashText(ValueText(pBoard->GetChild("Group")).c_str());
            // Takes the first board of the category, or only the preferred one when a mission
            // named it. Once an index is set, later matches are ignored.
            if (m_CurrentBoardIndex == -1 && info.m_Category == c_Category && (preferred.empty() || preferred == name))
            {
                // The size before the push is the index the board is about to get.
                m_CurrentBoardIndex = static_cast<int32_t>(m_AvailableBoards.size());
                // The time scale follows the board, so the button set up below and later stepping
                // agree with what is shown.
                m_TimeScale = info.m_TimeScale;
            }
            m_AvailableBoards.push_back(info);
        }
    }
    m_BoardListGopher = XPlatform::Gopher();
    // Cleared before ReadCurrentBoard is called, which sets the next step. Clearing it afterwards
    // would lose the wait for the read.
    m_UpdateSub = nullptr;
    SetButtons();
    if (!m_AvailableBoards.empty())
    {
        // The size is cast to signed because the index may be -1, which an unsigned comparison
        // would turn into a huge number.
        QOR_CHECK(m_CurrentBoardIndex < static_cast<int32_t>(m_AvailableBoards.size()),
                  "m_CurrentBoardIndex < (int32)m_AvailableBoards.GetTailSize()");
        ReadCurrentBoard();
    }
}

void ScreenLeaderboardsHandler::SetButtons()
{
    FeMultiStateButton* pMode = FindButton("GameMode");
    FeMultiStateButton* pFilter = FindButton("Criteria1");
    FeMultiStateButton* pTimeScale = FindButton("Criteria2");
    QOR_CHECK(pFilter != nullptr, "FilterButton != 0");
    QOR_CHECK(pTimeScale != nullptr, "TimeScaleButton != 0");
    if (pMode)
        pMode->SetValueMap(FeGetValueMapView(kMap_Category), std::min<uint32_t>(c_Category, kCategory_OnlineRating));
    if (pFilter)
        pFilter->SetValueMap(FeGetValueMapView(kMap_Filter), m_Filter);
    if (pTimeScale)
        pTimeScale->SetValueMap(FeGetValueMapView(kMap_TimeScale), std::min<uint32_t>(m_TimeScale, kTimeScale_AllTime));
    // OnEnter hid the time scale button, and it comes back only for the online categories.
    if (c_Category != kCategory_Campaign)
        Show("Criteria2", true);
    ApplyNavLinks();
}

// ---------------------------------------------------------------- reading

bool ScreenLeaderboardsHandler::IsValidBoard(int32_t nIndex) const
{
    // Covers both -1 and an empty list, so callers need only this test before they index the
    // boards.
    return nIndex >= 0 && nIndex < static_cast<int32_t>(m_AvailableBoards.size());
}

// Sends the request for the current board and filter and starts the busy period. Nothing happens
// without a valid board or while an earlier read is still busy, so there is one read at a time.
void ScreenLeaderboardsHandler::ReadCurrentBoard()
{
    if (!QOR_CHECK(m_Filter <= kFilter_All, "0 && \"Invalid filter/category/timescale\""))
        return;
    if (!IsValidBoard(m_CurrentBoardIndex) || IsBusy())
        return;
    LeaderboardServices& services = LeaderboardServices::Get();
    ClearBoard();
    ShowBusyMessage();
    // 0 means no read in progress: a clock at 0 waits one millisecond more.
    m_BusyUntil = services.GetMilliseconds() + kBusyMs;
    if (m_BusyUntil == 0)
        m_BusyUntil = 1;
    XPlatform::Docket read = services.CreatePage("PortalReadLeaderboard");
    // A code of 0 is sent when there is no gamer.
    read.SetUint64("GamerCode", m_Gamer.IsValid() ? m_Gamer.GetCode() : 0);
    read.SetString("Leaderboard", m_AvailableBoards[static_cast<size_t>(m_CurrentBoardIndex)].m_Name);
    read.SetString("Filter", c_apszFilters[m_Filter]);
    read.SetUint32("StartRank", 1);
    m_ReadGopher = services.Send(std::move(read));
    // Takes the place of a delayed read that may still be waiting, so that one does not go out as
    // well.
    m_UpdateSub = &ScreenLeaderboardsHandler::WaitForRead;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

// Works in two phases. While m_ReadGopher is valid it polls for the answer and fills the board;
// after that it keeps pumping until m_BusyUntil has passed, and only then removes the dialog. A
// fast answer therefore still leaves the message up for kBusyMs, and a slow one ends it at the
// next pump.
void ScreenLeaderboardsHandler::WaitForRead()
{
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    if (!m_ReadGopher.IsValid())
    {
        const uint32_t uNow = LeaderboardServices::Get().GetMilliseconds();
        // The signed difference stays right when the 32-bit clock wraps: with the end at
        // 0xFFFFFFF0 and the clock at 5 it is 21, so the time is over.
        if (static_cast<int32_t>(uNow - m_BusyUntil) < 0)
            return;
        m_BusyUntil = 0;
        m_UpdateSub = nullptr;
        KillBusyMessage();
        return;
    }
    const XPlatform::Result uResult = m_ReadGopher.GetResult();
    if (uResult == XPlatform::kResult_Pending)
        return;
    if (uResult == XPlatform::kResult_Success && m_ReadGopher.GetLength() > 0)
    {
        // Kept after the read, because scrolling, placing the list and the player details all take
        // their rows from it.
        m_ReadResult = m_ReadGopher.GetAnswer(0);
        // Set to 0 first, so an answer without the field counts as having no rows.
        m_NumRows = 0;
        m_ReadResult.GetUint32("NumRows", m_NumRows);
        // The full list opens at its top, while the other filters open around the player's own
        // row.
        if (m_Filter == kFilter_All)
            m_FirstRow = 0;
        else
            PlaceAroundUser();
        FillBoard();
    }
    // A failed read leaves the cleared board.
    m_ReadGopher = XPlatform::Gopher();
}

// Waits until no step has been made for a while. Each step in StepToBoard moves m_ReadAt further
// on, so running through five boards reads only the last.
void ScreenLeaderboardsHandler::DelayedRead()
{
    if (static_cast<int32_t>(LeaderboardServices::Get().GetMilliseconds() - m_ReadAt) < 0)
    {
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    m_ReadAt = 0;
    // Must come before the read below, which sets WaitForRead as the next step.
    m_UpdateSub = nullptr;
    // When the player has stepped round to the board whose answer is still held, no new read is
    // needed.
    if (IsValidBoard(m_CurrentBoardIndex) &&
        (!m_ReadResult.IsValid() ||
         TextOf(m_ReadResult, "Leaderboard") !=
             static_cast<const char*>(m_AvailableBoards[static_cast<size_t>(m_CurrentBoardIndex)].m_Name)))
        ReadCurrentBoard();
}

// Unpacks the rows from the held answer at each call, so callers keep the result in a local
// instead of calling it in a loop. Without an answer the list is empty.
XtsVector<XPlatform::Docket> ScreenLeaderboardsHandler::Rows() const
{
    XtsVector<XPlatform::Docket> rows;
    if (m_ReadResult.IsValid())
        m_ReadResult.GetDockets("Rows", rows);
    return rows;
}

int32_t ScreenLeaderboardsHandler::LastFirstRow() const
{
    // The rows a read claims may be more than it carries: the list's own
    // size bounds what can be shown.
    const uint32_t uRows = std::min<uint32_t>(m_NumRows, Rows().GetTailSize());
    // With ten slots, 25 rows give 15 and 6 rows give 0, so a list that fits cannot be scrolled.
    return std::max<int32_t>(0, static_cast<int32_t>(std::min<uint32_t>(uRows, INT32_MAX)) - kShownRows);
}

void ScreenLeaderboardsHandler::PlaceAroundUser()
{
    const XString name = m_Gamer.IsValid() ? m_Gamer.GetName() : XString();
    const uint32_t uHash = HashText(static_cast<const char*>(name));
    const XtsVector<XPlatform::Docket> rows = Rows();
    // Counts down from the last row. The test compares before it decrements, so the unsigned index
    // ends cleanly at 0 and an empty list runs no pass. Should two rows match, the later one is
    // taken.
    for (uint32_t i = rows.GetTailSize(); i-- > 0;)
        if (HashText(TextOf(rows[i], "GamerName").c_str()) == uHash)
        {
            m_FirstRow = PlaceAround(static_cast<int32_t>(i), std::min<uint32_t>(m_NumRows, rows.GetTailSize()));
            return;
        }
}

// Draws the window of rows that starts at m_FirstRow from the held answer. It serves both a new
// answer and scrolling, so it sets each slot anew, hiding those that have no row.
void ScreenLeaderboardsHandler::FillBoard()
{
    const std::string board = TextOf(m_ReadResult, "Leaderboard");
    uint32_t uTotal = 0;
    m_ReadResult.GetUint32("TotalRows", uTotal);
    const std::string message = TextOf(m_ReadResult, "MessageIdent");
    const XtsVector<XPlatform::Docket> rows = Rows();
    QOR_CHECK(rows.GetTailSize() == m_NumRows, "RowsList.GetTailSize() == m_NumRows");
    // The claimed count and the rows carried may differ. The smaller one is used, so no index
    // below runs past the list.
    const uint32_t uRows = std::min<uint32_t>(m_NumRows, rows.GetTailSize());
    ShowBoardName(XString(board.c_str()));
    Gui::TextItem(m_Screen.FindItem("NumEntries")).SetText(FormatEntries(uTotal).c_str());
    // With no rows, the slots and arrows stay as ClearBoard left them, and the message is shown
    // only if the answer names one.
    if (uRows == 0)
    {
        if (!message.empty())
        {
            Gui::TextItem(m_Screen.FindItem("NoResultsMessage")).SetTextId(Gui::Hash(message.c_str()));
            Show("NoResultsMessage", true);
        }
        return;
    }
    const Script::Datum* pBoard = BoardConfig(board.c_str());
    const Script::Datum* pFormats = pBoard ? pBoard->GetChild("DisplayFormat") : nullptr;
    QOR_CHECK(pFormats, "Child != 0");
    for (int32_t k = 0; k < kShownRows; ++k)
    {
        const std::string slot = "Slot" + std::to_string(k);
        // Added in 64 bits, so the sum cannot overflow before the range test.
        const int64_t r = static_cast<int64_t>(m_FirstRow) + k;
        if (r < 0 || r >= static_cast<int64_t>(uRows))
        {
            Show(slot.c_str(), false);
            continue;
        }
        Show(slot.c_str(), true);
        const XPlatform::Docket& row = rows[static_cast<uint32_t>(r)];
        uint32_t uRank = 0;
        row.GetUint32("Rank", uRank);
        Gui::TextItem(m_Screen.FindItem((slot + ".TextRank").c_str())).SetText(FormatRank(uRank).c_str());
        Gui::TextItem(m_Screen.FindItem((slot + ".TextPlayerName").c_str())).SetText(TextOf(row, "GamerName").c_str());
        XtsVector<XPlatform::Docket> columns;
        row.GetDockets("Columns", columns);
        const std::string value = slot + "." + c_pszColumnValue;
        // A row without columns keeps its rank and name but shows no value.
        if (columns.GetTailSize() == 0)
        {
            Show(c_pszColumnHeader, false);
            Show(value.c_str(), false);
            continue;
        }
        // Only the first column of a row is shown. Its name also selects the display format from
        // the board's configuration.
        const std::string column = TextOf(columns[0], "ColumnName");
        int64_t nValue = 0;
        columns[0].GetSint64("Value", nValue);
        Show(c_pszColumnHeader, true);
        Show(value.c_str(), true);
        // The header names the first shown row's column, so a board read
        // around the player (its first row not the board's) has it too.
        if (k == 0)
            Gui::TextItem(m_Screen.FindItem(c_pszColumnHeader))
                .SetTextId(Gui::Hash(("Gui.Leaderboards.ColumnName." + column).c_str()));
        // A column without a format gives an empty one, which FormatValue prints as a plain
        // number.
        const std::string format = pFormats ? ValueText(pFormats->GetChild(column.c_str())) : std::string();
        Gui::TextItem(m_Screen.FindItem(value.c_str())).SetText(FormatValue(format, nValue).c_str());
    }
    // The arrows appear only when the rows do not all fit. UpdateArrows then makes those active
    // that can still move the list.
    ShowArrows(uRows > static_cast<uint32_t>(kShownRows));
    UpdateArrows();
    ApplyNavLinks();
}

// Empties what is on the screen only. The held answer and the scroll position are not touched.
void ScreenLeaderboardsHandler::ClearBoard()
{
    for (int32_t k = 0; k < kShownRows; ++k)
        Show(("Slot" + std::to_string(k)).c_str(), false);
    Gui::TextItem boardName(m_Screen.FindItem("LeaderboardType.LeaderboardName"));
    Gui::TextItem entries(m_Screen.FindItem("NumEntries"));
    Gui::TextItem message(m_Screen.FindItem("NoResultsMessage"));
    QOR_CHECK(boardName.IsValid(), "BoardNameItem.IsValid()");
    QOR_CHECK(entries.IsValid(), "NumEntriesItem.IsValid()");
    QOR_CHECK(message.IsValid(), "MessageItem.IsValid()");
    boardName.SetText("");
    Gui::TextItem(m_Screen.FindItem(c_pszColumnHeader)).SetText("");
    entries.SetText("");
    message.SetText("");
    Show("NoResultsMessage", false);
    ShowArrows(false);
    ApplyNavLinks();
}

void ScreenLeaderboardsHandler::ShowArrows(bool bShown)
{
    for (const char* pszArrow : c_apszArrows)
        Show(pszArrow, bShown);
}

// At the top only the down arrows are active, at the last position only the up arrows, and in
// between all four.
void ScreenLeaderboardsHandler::UpdateArrows()
{
    const bool bUp = m_FirstRow > 0;
    const bool bDown = m_FirstRow < LastFirstRow();
    for (const char* pszArrow : c_apszArrows)
    {
        // "Up" is found in both "ArrowUp" and "ArrowPageUp"; the two others are taken as down.
        const bool bEnabled = std::strstr(pszArrow, "Up") ? bUp : bDown;
        if (auto* pArrow = Gui::Cast<FeButtonItemImpl>(m_Screen.FindItem(pszArrow).Get()))
        {
            pArrow->ModifyFlags(bEnabled ? 0u : Gui::kBaseFlag_Active, bEnabled ? Gui::kBaseFlag_Active : 0u);
            pArrow->SetVisualState(pArrow->GetVisualState());
        }
    }
}

void ScreenLeaderboardsHandler::ShowBusyMessage()
{
    QOR_CHECK(!m_BusyMessage.IsValid(), "m_BusyMessage.IsValid() == false");
    // Removes a dialog that is still there, so a second one never covers a first whose handle
    // would be lost.
    KillBusyMessage();
    // Created under the main item and not under this screen, so it does not go away with the
    // screen. Each way out has to call KillBusyMessage.
    m_BusyMessage = Gui::ListItem(Gui::GetMainItem().Get()).CreateChild(Gui::Hash("PleaseWaitDialog"));
    if (!m_BusyMessage.IsValid())
        return;
    Gui::GridItem box(m_BusyMessage.Get());
    Gui::BaseItem title = box.FindItem("Title");
    Gui::TextItem body(box.FindItem("Body"));
    QOR_CHECK(title.IsValid(), "Title.IsValid()");
    QOR_CHECK(body.IsValid(), "Body.IsValid()");
    body.SetTextId(Gui::Hash("XPlatform.Leaderboards.ReadingLeaderboards"));
}

// Can be called at any time, also twice in a row: the handle is emptied after the kill is queued,
// and an empty handle is skipped.
void ScreenLeaderboardsHandler::KillBusyMessage()
{
    if (m_BusyMessage.IsValid())
        m_BusyMessage->QueueKill();
    m_BusyMessage = Gui::BaseItem();
}

// ---------------------------------------------------------------- scrolling

void ScreenLeaderboardsHandler::SetFirstRow(int32_t nRow)
{
    if (nRow == m_FirstRow)
        return;
    m_FirstRow = nRow;
    // While a read is pending m_ReadResult still holds the previous board, so redrawing would
    // bring old rows back onto the cleared screen. Only the position is noted then.
    if (m_ReadResult.IsValid() && !m_ReadGopher.IsValid())
        FillBoard();
}

void ScreenLeaderboardsHandler::ScrollUp()
{
    if (m_FirstRow >= 1)
        SetFirstRow(m_FirstRow - 1);
}

void ScreenLeaderboardsHandler::ScrollDown()
{
    if (m_FirstRow < LastFirstRow())
        SetFirstRow(m_FirstRow + 1);
}

void ScreenLeaderboardsHandler::PageUp()
{
    // Stops at the top: with ten slots, a page up from row 7 goes to 0 and not to -3.
    if (m_FirstRow >= 1)
        SetFirstRow(std::max(0, m_FirstRow - kShownRows));
}

void ScreenLeaderboardsHandler::PageDown()
{
    // Stops at the last full window: with 25 rows and ten slots, a page down from row 10 goes to
    // 15.
    if (m_FirstRow < LastFirstRow())
        SetFirstRow(std::min(LastFirstRow(), m_FirstRow + kShownRows));
}

// ---------------------------------------------------------------- boards

void ScreenLeaderboardsHandler::StepToBoard()
{
    ShowBoardName(m_AvailableBoards[static_cast<size_t>(m_CurrentBoardIndex)].m_Name);
    m_ReadAt = LeaderboardServices::Get().GetMilliseconds() + kStepReadMs;
    // This replaces whatever step is set, so it must not be reached while a read is busy:
    // WaitForRead would be dropped and the dialog would stay. The callers test for that.
    m_UpdateSub = &ScreenLeaderboardsHandler::DelayedRead;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

bool ScreenLeaderboardsHandler::NextBoard(bool bSameGroup)
{
    return StepBoard(1, bSameGroup);
}

bool ScreenLeaderboardsHandler::PreviousBoard()
{
    return StepBoard(-1, false);
}

// Returns true when another board was found and made current. False means that the list offers no
// other match, and the current board stays.
bool ScreenLeaderboardsHandler::StepBoard(int32_t nStep, bool bSameGroup)
{
    if (!IsValidBoard(m_CurrentBoardIndex))
        return false;
    // Played before the search, so a press that finds no other board is heard as well.
    LeaderboardServices::Get().PlaySound(c_pszShiftSound);
    const int32_t nStart = m_CurrentBoardIndex;
    const int32_t nCount = static_cast<int32_t>(m_AvailableBoards.size());
    const uint32_t uGroup = m_AvailableBoards[static_cast<size_t>(nStart)].m_Group;
    // Round the list from the board shown, wrapping at its ends, to the
    // next board of the category and time scale (and group, when asked).
    int32_t n = nStart;
    for (;;)
    {
        // Adding the count first keeps the dividend from going negative: from 0 with step -1 and
        // five boards, (0 + 5 - 1) % 5 = 4.
        n = (n + nCount + nStep) % nCount;
        // Back at the start, every other board has been tried. This also ends the loop at once
        // when the list holds a single board, and it means the current board never counts as a
        // match.
        if (n == nStart)
            break;
        const BoardInfo& board = m_AvailableBoards[static_cast<size_t>(n)];
        if (board.m_Category == c_Category && board.m_TimeScale == m_TimeScale && (!bSameGroup || board.m_Group == uGroup))
            break;
    }
    if (n == nStart)
        return false;
    m_CurrentBoardIndex = n;
    StepToBoard();
    return true;
}

void ScreenLeaderboardsHandler::OnFilterChange()
{
    const FeMultiStateButton* pFilter = FindButton("Criteria1");
    if (!pFilter)
        return;
    m_Filter = static_cast<eFilter>(std::min<uint32_t>(pFilter->GetEntry(), kFilter_All));
    if (IsValidBoard(m_CurrentBoardIndex))
    {
        const BoardInfo& board = m_AvailableBoards[static_cast<size_t>(m_CurrentBoardIndex)];
        // After a change to a category without boards the index still points at a board of the old
        // one, and that must not be read under the new category.
        if (board.m_Category == c_Category && board.m_TimeScale == m_TimeScale)
            ReadCurrentBoard();
    }
}

void ScreenLeaderboardsHandler::OnTimeScaleChange()
{
    FeMultiStateButton* pTimeScale = FindButton("Criteria2");
    if (!pTimeScale)
        return;
    if (IsBusy())
    {
        // The button has moved on already: it springs back.
        pTimeScale->SetEntry(std::min<uint32_t>(m_TimeScale, kTimeScale_AllTime));
        return;
    }
    // Kept so the loop below can tell when it has gone round all the scales.
    const eTimeScale eOld = m_TimeScale;
    m_TimeScale = static_cast<eTimeScale>(std::min<uint32_t>(pTimeScale->GetEntry(), kTimeScale_AllTime));
    if (m_TimeScale == eOld)
        return;
    // A time scale the board's group has no board of is skipped.
    while (!NextBoard(true))
    {
        // If the player goes from weekly to monthly and the group has no monthly board, (1 + 1) %
        // 3 = 2 tries all-time. If that fails too, (2 + 1) % 3 = 0 is the old scale again, and the
        // loop ends with the button and board as they were.
        m_TimeScale = static_cast<eTimeScale>((m_TimeScale + 1) % 3);
        pTimeScale->SetEntry(m_TimeScale);
        if (m_TimeScale == eOld)
            break;
    }
}

void ScreenLeaderboardsHandler::OnCategoryChange()
{
    const FeMultiStateButton* pMode = FindButton("GameMode");
    if (!pMode)
        return;
    c_Category = static_cast<eCategory>(std::min<uint32_t>(pMode->GetEntry(), kCategory_OnlineRating));
    // Without a board in the new category the rows of the old one must not stay on the screen.
    if (!NextBoard(false))
        ClearBoard();
}

// Turns the slot into a row by adding the scroll position: slot 3 with first row 16 is row 19. A
// slot without a row is ignored.
void ScreenLeaderboardsHandler::OnPlayerDetails(uint32_t uSlot)
{
    const XtsVector<XPlatform::Docket> rows = Rows();
    const int64_t r = static_cast<int64_t>(m_FirstRow) + uSlot;
    if (r < 0 || r >= static_cast<int64_t>(std::min<uint32_t>(m_NumRows, rows.GetTailSize())))
        return;
    // Starts at 0, which is what goes out if the row carries no gamer code.
    uint64_t uTarget = 0;
    rows[static_cast<uint32_t>(r)].GetUint64("GamerCode", uTarget);
    LeaderboardServices& services = LeaderboardServices::Get();
    XPlatform::Docket details = services.CreatePage("GamerDetailsReq");
    details.SetUint64("RequesterGamerCode", m_Gamer.IsValid() ? m_Gamer.GetCode() : 0);
    details.SetUint64("GamerCode", uTarget);
    details.SetBool("ForLeaderBoard", true);
    // Nothing waits for the overlay's answer.
    services.Send(std::move(details));
}
