/*
 * Turns leaderboard pages into calls of the Steam user statistics and their results into answer
 * pages. A request fills a free operation slot and returns; Tick then carries one slot at a time
 * through finding the board and uploading or downloading, and the call results move that slot's
 * state on. The slot named by m_nCurrentSlot ties a result to its operation, so it must not change
 * while a call is out. Scores that can't be sent go into a cache with one record a board, which is
 * saved as fixed-size bytes and uploaded again when no slot has work. Init has to come before any
 * request, as it supplies the page factory, the configuration and the switch.
 */
#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "script/ScriptDatum.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
// The record's fields: offsets and text rooms (each text's last byte is
// its terminator).
constexpr uint32_t kAtPending = 0;
constexpr uint32_t kAtForce = 2;
constexpr uint32_t kAtName = 3;
constexpr uint32_t kNameRoom = 32;
constexpr uint32_t kAtDisplay = 35;
constexpr uint32_t kAtReset = 51;
constexpr uint32_t kTypeRoom = 16;
// The reset type ends at byte 66, so byte 67 is a gap, as is byte 1 between the two flags. These
// offsets are the saved format: moving one makes records already saved unreadable.
constexpr uint32_t kAtBoardId = 68;
constexpr uint32_t kAtScore = 72;
// From here to the sort at 96 there are 20 bytes, room for five 32-bit details. A larger kDetails
// would run into the sort.
constexpr uint32_t kAtDetails = 76;
constexpr uint32_t kAtSort = 96;

// The request types of a download and the sort and display methods of a
// board, as the flat interface numbers them.
constexpr int32_t kRequest_Global = 0;
constexpr int32_t kRequest_AroundUser = 1;
constexpr int32_t kRequest_Friends = 2;
constexpr int32_t kSort_Ascending = 1;
constexpr int32_t kSort_Descending = 2;
constexpr int32_t kUpload_KeepBest = 1;
constexpr int32_t kUpload_Force = 2;

// Writes the low byte first whatever the machine's own order: 0x01020304 is kept as 04 03 02 01.
void Put32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Cuts the text to one byte less than its room and fills the rest with zeros, so a terminator is
// always there: a room of 32 keeps at most 31 characters.
void PutText(uint8_t* p, uint32_t uRoom, const std::string& text)
{
    const size_t uCount = std::min<size_t>(text.size(), uRoom - 1);
    std::memcpy(p, text.data(), uCount);
    std::memset(p + uCount, 0, uRoom - uCount);
}

// The text of a field, up to its first 0 or its last byte, whichever
// comes first: a field without its terminator never reads past itself.
std::string GetText(const uint8_t* p, uint32_t uRoom)
{
    size_t uCount = 0;
    while (uCount < uRoom - 1 && p[uCount] != 0)
        ++uCount;
    return std::string(reinterpret_cast<const char*>(p), uCount);
}

std::string ValueOf(const Script::Datum* pNode)
{
    return pNode ? std::string(pNode->GetValue().GetText(), pNode->GetValueLength()) : std::string();
}

// True only if the whole text is one decimal number that fits. "-1" passes; an empty text, "+5", "
// 5" and "12a" don't. If the text doesn't start with a number, the caller's value is left as it
// was.
bool NumberOf(const Script::Datum* pNode, int64_t* pnValue)
{
    const std::string text = ValueOf(pNode);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *pnValue);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string TextField(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}
} // namespace

OnlineSteamLeaderboard::OnlineSteamLeaderboard() = default;

// The call results lead back to methods of this object, so those still pending are cancelled
// before it goes.
OnlineSteamLeaderboard::~OnlineSteamLeaderboard()
{
    m_FindResult.Cancel();
    m_UploadResult.Cancel();
    m_DownloadResult.Cancel();
}

// The pointers are borrowed, not owned, and have to stay valid as long as this object is used.
// Until an owner is set, Despatch takes no page and WriteCard does nothing.
void OnlineSteamLeaderboard::Init(const CommonImpl* pOwner, Script::Datum* pConfig, SwitchImpl* pSwitch)
{
    m_pOwner = pOwner;
    m_pConfig = pConfig;
    m_pSwitch = pSwitch;
}

// ---------------------------------------------------------------- helpers

Handle<DataPageImpl> OnlineSteamLeaderboard::CreatePage(const char* pszForm) const
{
    Handle<DataPageImpl> page = m_pOwner ? m_pOwner->CreatePage(pszForm) : Handle<DataPageImpl>();
    QOR_CHECK(page, "DataForm != 0");
    return page;
}

// The caller's handle is empty afterwards, whether or not the page could be posted, so anything
// still needed from the page must be read first. An empty handle is allowed and posts nothing.
void OnlineSteamLeaderboard::Post(Handle<DataPageImpl>& page)
{
    if (m_pSwitch && page)
        m_pSwitch->PostToMethods(page);
    page.Reset();
}

// The request's "Gophid" is copied into the answer, which ties the two together. Callers that
// can't decide yet pass kResult_Pending and overwrite "Result" before they post.
Handle<DataPageImpl> OnlineSteamLeaderboard::Answer(const DataPageImpl& request, Result uResult) const
{
    Handle<DataPageImpl> answer = CreatePage("TargetAnswer");
    if (answer)
    {
        uint32_t uGophid = 0;
        request.GetUint32("Gophid", uGophid);
        answer->MustSetUint32("Gophid", uGophid);
        answer->MustSetUint32("Result", uResult);
    }
    return answer;
}

uint32_t OnlineSteamLeaderboard::RaiseDialog(const char* pszName)
{
    Handle<DataPageImpl> dialog = m_pSwitch ? m_pSwitch->CreateDialog(pszName) : Handle<DataPageImpl>();
    uint32_t uCode = kNoDialog;
    // The code is read before Post empties the handle. kNoDialog comes back when no dialog could
    // be made.
    if (dialog)
        dialog->GetUint32("DialogCode", uCode);
    Post(dialog);
    return uCode;
}

uint64_t OnlineSteamLeaderboard::SignedInUser() const
{
    Steam::ISteamUser* pUser = Steam::SteamUser();
    return pUser ? pUser->GetSteamID().ConvertToUint64() : 0;
}

bool OnlineSteamLeaderboard::IsSignedIn() const
{
    Steam::ISteamUser* pUser = Steam::SteamUser();
    return pUser && pUser->BLoggedOn();
}

void OnlineSteamLeaderboard::PostSaveRequest()
{
    Handle<DataPageImpl> save = CreatePage("XPlatformSaveReq");
    if (!save)
        return;
    save->MustSetUint64("GamerCode", SignedInUser());
    Post(save);
}

uint32_t OnlineSteamLeaderboard::GetInvolved(uint64_t uGamerCode) const
{
    // The flags are held for the signed-in user alone, and anyone else gets 0. The test against 0
    // matters because SignedInUser also gives 0 when there is no user interface, and the two would
    // match.
    return uGamerCode != 0 && uGamerCode == SignedInUser() ? m_uInvolved : 0;
}

bool OnlineSteamLeaderboard::IsBusy() const
{
    return std::any_of(std::begin(m_LeaderBoardOps), std::end(m_LeaderBoardOps),
                       [](const Operation& op) { return op.bInUse; });
}

int32_t OnlineSteamLeaderboard::GetSlotState(int32_t nSlot) const
{
    // A slot out of range and a free slot both read as kState_New, so this result alone doesn't
    // tell that an operation is waiting.
    if (nSlot < 0 || nSlot >= kSlots || !m_LeaderBoardOps[nSlot].bInUse)
        return kState_New;
    return m_LeaderBoardOps[nSlot].nState;
}

// Names are compared without regard to case. The index returned is also the board's place in
// m_Records, so the cache relies on the order of "LeaderboardIds". On a miss *pnIndex is left
// untouched.
const Script::Datum* OnlineSteamLeaderboard::FindBoard(const std::string& name, int32_t* pnIndex) const
{
    const Script::Datum* pIds = m_pConfig ? m_pConfig->Find("LeaderboardInfo.LeaderboardIds") : nullptr;
    if (!QOR_CHECK(pIds, "LeaderboardInfo.LeaderboardIds"))
        return nullptr;
    for (int32_t i = 0; i < pIds->GetCount(); ++i)
        if (strcasecmp(pIds->GetChild(i)->GetName().GetText(), name.c_str()) == 0)
        {
            *pnIndex = i;
            return pIds->GetChild(i);
        }
    return nullptr;
}

// Gives periodic boards a new name for each period, so that a new week or month starts on an empty
// board. A time two whole weeks after kWeekZero gives "Kills_Weekly_2" for a board "Kills". Any
// other reset type uses the plain name.
std::string OnlineSteamLeaderboard::SearchedName(const std::string& board, const std::string& resetType,
                                                 uint32_t uServerTime)
{
    char aName[256];
    int n = 0;
    if (resetType == "Weekly")
    {
        const int64_t nWeek = (static_cast<int64_t>(uServerTime) - kWeekZero) / kWeekSeconds;
        n = QorSnprintf(aName, sizeof(aName), "%s_Weekly_%lld", board.c_str(), static_cast<long long>(nWeek));
    }
    else if (resetType == "Monthly")
    {
        const time_t t = static_cast<time_t>(uServerTime);
        struct tm utc = {};
        gmtime_r(&t, &utc);
        // Months count from January 2012 as 1. March 2013 has tm_year 113 and tm_mon 2, which
        // gives 1 * 12 + 2 + 1 = 15. The time is split as UTC, so the month changes at the same
        // moment for all players.
        const int nMonth = (utc.tm_year + 1900 - 2012) * 12 + utc.tm_mon + 1;
        n = QorSnprintf(aName, sizeof(aName), "%s_Monthly_%d", board.c_str(), nMonth);
    }
    else
        n = QorSnprintf(aName, sizeof(aName), "%s", board.c_str());
    // A name that was cut would denote another board, so it becomes an empty one, for which Tick
    // starts no search.
    return n > 0 && static_cast<size_t>(n) < sizeof(aName) ? std::string(aName) : std::string();
}

// ---------------------------------------------------------------- dispatch

bool OnlineSteamLeaderboard::Despatch(const Handle<DataPageImpl>& page)
{
    if (!m_pOwner || !page)
        return false;
    const DataPageImpl& p = *page;
    if (m_pOwner->IsForm(p, kForm_TargetUpdateInvolved))
    {
        // Awards and the connection's notices belong to the signed-in user.
        if (p.MustGetUint64("GamerCode") == SignedInUser())
            m_uInvolved = p.MustGetUint32("Involved");
        // Reported as not taken although it was read, so that the caller can still offer the page
        // to others.
        return false;
    }
    // Acknowledgements of dialogs raised elsewhere come through here too, so only the handler can
    // tell whether this one is taken.
    if (m_pOwner->IsForm(p, kForm_DialogAck))
        return Despatch_DialogAck(p);
    if (m_pOwner->IsForm(p, kForm_PortalLeaderboardsAccessReq))
        Despatch_PortalLeaderboardsAccessReq(p);
    else if (m_pOwner->IsForm(p, kForm_LeaderboardsEnumReq))
        Despatch_PortalLeaderboardsEnumReq(p);
    else if (m_pOwner->IsForm(p, kForm_PortalWriteMultiLeaderboard))
        Despatch_PortalWriteMultiLeaderboard(p);
    else if (m_pOwner->IsForm(p, kForm_PortalWriteLeaderboard))
        Despatch_PortalWriteLeaderboard(p);
    else if (m_pOwner->IsForm(p, kForm_PortalReadLeaderboard))
        Despatch_PortalReadLeaderboard(p);
    else if (m_pOwner->IsForm(p, kForm_PortalReadLeaderboardRst))
        Despatch_PortalReadLeaderboardRst(p);
    else
        return false;
    return true;
}

// Lets a score card be written without going through Despatch. The single and the list form are
// accepted, and any other is reported and ignored.
void OnlineSteamLeaderboard::WriteCard(const DataPageImpl& card)
{
    if (!m_pOwner)
        return;
    if (m_pOwner->IsForm(card, kForm_PortalWriteMultiLeaderboard))
        Despatch_PortalWriteMultiLeaderboard(card);
    else if (m_pOwner->IsForm(card, kForm_PortalWriteLeaderboard))
        Despatch_PortalWriteLeaderboard(card);
    else
        QOR_CHECK(false, "a score card is a leaderboard write");
}

void OnlineSteamLeaderboard::Despatch_PortalLeaderboardsAccessReq(const DataPageImpl& page)
{
    const bool bSignedIn = IsSignedIn();
    if (!bSignedIn)
        RaiseDialog("FailedToAnnounceMatch");
    Handle<DataPageImpl> answer = Answer(page, bSignedIn ? kResult_Success : kResult_Failure);
    Post(answer);
}

void OnlineSteamLeaderboard::Despatch_PortalLeaderboardsEnumReq(const DataPageImpl& page)
{
    CreateCache();
    HandleVector<ObjectImpl> boards;
    if (const Script::Datum* pIds = m_pConfig ? m_pConfig->Find("LeaderboardInfo.LeaderboardIds") : nullptr)
        for (int32_t i = 0; i < pIds->GetCount(); ++i)
        {
            Handle<DataPageImpl> board = CreatePage("LeaderboardsEnumData");
            if (!board)
                continue;
            board->MustSetText("Name", pIds->GetChild(i)->GetName().GetText());
            boards.PushBack(Handle<ObjectImpl>(std::move(board)));
        }
    Handle<DataPageImpl> answer = Answer(page, kResult_Success);
    if (answer)
        answer->MustSetVector("Answer", boards);
    Post(answer);
}

// Each write in the list is handled as if it had come alone, with its own slot and its own answer.
// If the slots run out part way, the remaining writes take the failure path of
// Despatch_PortalWriteLeaderboard.
void OnlineSteamLeaderboard::Despatch_PortalWriteMultiLeaderboard(const DataPageImpl& page)
{
    const HandleVector<ObjectImpl> writes = page.MustGetVector("PortalWriteLeaderboardList");
    for (uint32_t i = 0; i < writes.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = writes[i].Get();
        if (QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
            Despatch_PortalWriteLeaderboard(*static_cast<const DataPageImpl*>(pObject));
    }
}

// Puts every field but the finished flag back to its default. Whoever fills the slot clears that
// flag, since Tick starts only slots that are in use and not finished.
void OnlineSteamLeaderboard::ClearOperation(Operation& op)
{
    const bool bFinished = op.bOpFinished;
    op = Operation();
    op.bOpFinished = bFinished;
}

// The slot is cleared but not marked as used: the caller must set bInUse before the next call, or
// the same slot is handed out again. A caller that gives up before then has nothing to release.
// The result is -1 when every slot is busy.
int32_t OnlineSteamLeaderboard::TakeSlot()
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (!m_LeaderBoardOps[i].bInUse)
        {
            ClearOperation(m_LeaderBoardOps[i]);
            return i;
        }
    return -1;
}

// Fills an operation from the page and the board's configuration, and works alike on a real slot
// and on m_Spare. It returns false for an unlisted board or a page without a usable score; bInUse
// is already set by then, so the caller has to clear it.
bool OnlineSteamLeaderboard::PrepareWrite(Operation& op, const DataPageImpl& page)
{
    op.bInUse = true;
    op.bRead = false;
    op.bWrite = true;
    op.bOpFinished = false;
    op.board = TextField(page, "Leaderboard");
    const Script::Datum* pBoard = FindBoard(op.board, &op.nBoardIndex);
    if (!QOR_CHECK(pBoard, "the leaderboard is listed in LeaderboardIds"))
        return false;
    int64_t nId = 0, nSort = 0, nAlways = 0;
    NumberOf(pBoard->Find("id"), &nId);
    const bool bSort = NumberOf(pBoard->Find("sort"), &nSort);
    const bool bAlways = NumberOf(pBoard->Find("always"), &nAlways);
    QOR_CHECK(bSort, "sort");
    QOR_CHECK(bAlways, "always");
    op.uBoardId = static_cast<uint32_t>(nId);
    // Held to -1, 0 or 1 because ReadRecord refuses a record with any other sort: a configured 5
    // is kept as 1, while an unclamped 5 would lose the saved score at the next restore.
    op.nSort = static_cast<int32_t>(std::clamp<int64_t>(nSort, -1, 1));
    op.bForceUpdate = nAlways > 0;
    op.displayType = ValueOf(pBoard->Find("displayType"));
    op.resetType = ValueOf(pBoard->Find("resetType"));
    // m_pConfig can't be null at this point, since FindBoard has just found the board in it.
    const Script::Datum* pColumnIds = m_pConfig->Find("LeaderboardInfo.ColumnsIds");
    const HandleVector<ObjectImpl> columns = page.MustGetVector("Columns");
    QOR_CHECK(columns.GetTailSize() != 0, "Columns.GetTailSize() > 0");
    bool bScore = false;
    for (uint32_t i = 0; i < columns.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = columns[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
            continue;
        const auto& column = *static_cast<const DataPageImpl*>(pObject);
        const std::string name = TextField(column, "ColumnName");
        int64_t nValue = 0, nColumnId = 0;
        column.GetSint64("Value", nValue);
        // A column the game does not map is not kept with the service.
        if (!pColumnIds || !NumberOf(pColumnIds->GetChild(name.c_str()), &nColumnId))
            continue;
        // The service keeps 32 bits a value: a wider one would be kept cut.
        if (!QOR_CHECK(nValue >= INT32_MIN && nValue <= INT32_MAX, "a leaderboard value fits 32 bits"))
            continue;
        // Column id -1 marks the score itself, and ids from 0 index the details: a column mapped
        // to id 2 with value 150 sets aDetails[2] to 150. If several columns map to -1, the last
        // one counts.
        if (nColumnId == -1)
        {
            op.nScore = static_cast<int32_t>(nValue);
            bScore = true;
        }
        else if (QOR_CHECK(nColumnId >= 0 && nColumnId < kDetails, "columnID<kMAX_EXTRA_COLUMNS_USING"))
            op.aDetails[nColumnId] = static_cast<int32_t>(nValue);
    }
    op.nState = kState_New;
    return bScore;
}

void OnlineSteamLeaderboard::Despatch_PortalWriteLeaderboard(const DataPageImpl& page)
{
    CreateCache();
    // The request goes back in the answer's list.
    Handle<DataPageImpl> answer = Answer(page, kResult_Pending);
    if (answer)
    {
        HandleVector<ObjectImpl> list;
        list.PushBack(Handle<ObjectImpl>(const_cast<DataPageImpl*>(&page)));
        answer->MustSetVector("Answer", list);
    }
    // A signed-out player gets no slot even if one is free. The write is then prepared in m_Spare,
    // which Tick never looks at, just so that KeepScore has an operation to copy from.
    const int32_t nSlot = IsSignedIn() ? TakeSlot() : -1;
    Operation& op = nSlot >= 0 ? m_LeaderBoardOps[nSlot] : m_Spare;
    if (nSlot < 0)
        ClearOperation(m_Spare);
    if (!PrepareWrite(op, page))
    {
        // Nothing usable to send or keep: refused at once.
        op.bInUse = false;
        if (answer)
            answer->MustSetUint32("Result", kResult_Failure);
        Post(answer);
        return;
    }
    if (nSlot >= 0)
    {
        // The answer waits in the slot with its pending result. FinishWithSuccess or FailSlot sets
        // the final result and posts it.
        op.answer = answer;
        return;
    }
    // Signed out, or every slot busy: answered with failure and the score
    // kept for a later upload.
    QOR_CHECK(!IsSignedIn(), "nextLeaderBoardSlot>=0");
    if (answer)
        answer->MustSetUint32("Result", kResult_Failure);
    Post(answer);
    op.bInUse = false;
    KeepScore(op);
}

void OnlineSteamLeaderboard::Despatch_PortalReadLeaderboard(const DataPageImpl& page)
{
    CreateCache();
    const std::string board = TextField(page, "Leaderboard");
    Handle<DataPageImpl> answer = Answer(page, kResult_Pending);
    Handle<DataPageImpl> results = CreatePage("LeaderboardRows");
    if (!answer || !results)
        return;
    results->MustSetText("Leaderboard", board.c_str());
    results->MustSetUint32("NumRows", 0);
    results->MustSetUint32("TotalRows", 0);
    HandleVector<ObjectImpl> list;
    // The answer's list and the slot's results refer to the same page, so the rows that
    // FillResults writes later are in the answer without touching its list again.
    list.PushBack(Handle<ObjectImpl>(results));
    answer->MustSetVector("Answer", list);

    const std::string filter = TextField(page, "Filter");
    int32_t nIndex = -1;
    const Script::Datum* pBoard = FindBoard(board, &nIndex);
    struct FilterRow
    {
        const char* pszName;
        int32_t nType;
    };
    static const FilterRow c_aFilters[] = {
        {"MyScore", kRequest_AroundUser}, {"Friends", kRequest_Friends}, {"All", kRequest_Global},
        {"Single", kRequest_AroundUser}};
    const FilterRow* pFilter = nullptr;
    for (const FilterRow& row : c_aFilters)
        if (filter == row.pszName)
            pFilter = &row;
    // Leaving below with a slot in hand loses nothing, as it isn't in use until bInUse is set.
    const int32_t nSlot = TakeSlot();
    // An unknown filter or board reads nothing: failed at once, like a read
    // with no free slot.
    if (nSlot < 0 || !QOR_CHECK(pFilter, "0 && \"Filter not implemented!\"") ||
        !QOR_CHECK(pBoard, "the leaderboard is listed in LeaderboardIds"))
    {
        answer->MustSetUint32("Result", kResult_Failure);
        Post(answer);
        RaiseDialog("LeaderboardReadFailed");
        return;
    }
    Operation& op = m_LeaderBoardOps[nSlot];
    op.bInUse = true;
    op.bRead = true;
    op.bWrite = false;
    op.bOpFinished = false;
    op.board = board;
    op.nBoardIndex = nIndex;
    op.resetType = ValueOf(pBoard->Find("resetType"));
    op.displayType = ValueOf(pBoard->Find("displayType"));
    int64_t nSort = 0;
    QOR_CHECK(NumberOf(pBoard->Find("sort"), &nSort), "sort");
    op.nSort = static_cast<int32_t>(std::clamp<int64_t>(nSort, -1, 1));
    op.nRequestType = pFilter->nType;
    const uint32_t uStart = page.MustGetUint32("StartRank");
    if (filter == "MyScore")
    {
        // Relative to the player's own rank: up to 50 rows above, the player, and up to 50 below,
        // 101 in all. "Single" has the same request type but keeps the range of a cleared
        // operation, as does "Friends".
        op.nRangeStart = -50;
        op.nRangeEnd = 50;
    }
    else if (filter == "All")
    {
        // A page of 100 ranks: StartRank 1 reads 1 to 100. The start is limited to INT32_MAX - 99
        // so that adding 99 can't overflow.
        op.nRangeStart = static_cast<int32_t>(std::min<uint32_t>(uStart, INT32_MAX - 99));
        op.nRangeEnd = op.nRangeStart + 99;
    }
    op.answer = answer;
    op.results = results;
    op.nState = kState_New;
}

void OnlineSteamLeaderboard::Despatch_PortalReadLeaderboardRst(const DataPageImpl& page)
{
    Handle<DataPageImpl> answer = Answer(page, kResult_Success);
    Post(answer);
}

bool OnlineSteamLeaderboard::Despatch_DialogAck(const DataPageImpl& page)
{
    const uint32_t uCode = page.MustGetUint32("DialogCode");
    const char* pszRequest = nullptr;
    // The comparison with kNoDialog keeps an acknowledgement carrying that code from matching when
    // no dialog of ours is open. A match forgets the code, so one dialog leads to one menu
    // request.
    if (uCode != kNoDialog && uCode == m_uReadFailedDialog)
    {
        m_uReadFailedDialog = kNoDialog;
        pszRequest = "MainMenuReq";
    }
    else if (uCode != kNoDialog && uCode == m_uReadFailedInGameDialog)
    {
        m_uReadFailedInGameDialog = kNoDialog;
        pszRequest = "InGameMenuReq";
    }
    if (!pszRequest)
        return false;
    Handle<DataPageImpl> request = CreatePage(pszRequest);
    Post(request);
    return true;
}

// ---------------------------------------------------------------- the tick

void OnlineSteamLeaderboard::FinishSlot(Operation& op)
{
    // Releases the current slot and drops its pages. Setting m_nCurrentSlot to -1 lets the next
    // Tick pick other work, so this must be called for the current slot only, or the running call
    // would lose its operation.
    QOR_CHECK(op.bInUse, "currOp.m_bInUse");
    QOR_CHECK(!op.bOpFinished, "!currOp.m_bOpFinished");
    op.bOpFinished = true;
    op.bInUse = false;
    op.answer.Reset();
    op.results.Reset();
    m_nCurrentSlot = -1;
}

bool OnlineSteamLeaderboard::FinishWithSuccess(Operation& op)
{
    // The answer is taken out first because FinishSlot drops the slot's pages. False means that
    // nobody was waiting, which is how OnScoreUploaded recognises a kept score.
    Handle<DataPageImpl> answer = op.answer;
    op.answer.Reset();
    FinishSlot(op);
    if (!answer)
        return false;
    answer->MustSetUint32("Result", kResult_Success);
    Post(answer);
    return true;
}

// A failed write is answered and its score offered to the cache; a failed read is answered and
// raises a dialog. The upload of a kept score has no answer, so Post does nothing, and KeepScore
// can put the score back into its record.
void OnlineSteamLeaderboard::FailSlot(Operation& op)
{
    if (op.bWrite)
    {
        if (op.answer)
            op.answer->MustSetUint32("Result", kResult_Failure);
        Post(op.answer);
        KeepScore(op);
    }
    else
    {
        if (op.answer)
            op.answer->MustSetUint32("Result", kResult_Failure);
        Post(op.answer);
        // The code goes into a separate field for play and for the menus, because
        // Despatch_DialogAck chooses the menu to return to by the field that matches.
        if (m_uInvolved & kInvolved_InGame)
            m_uReadFailedInGameDialog = RaiseDialog("LeaderboardReadInGameFailed");
        else
            m_uReadFailedDialog = RaiseDialog("LeaderboardReadFailed");
    }
    FinishSlot(op);
}

// Advances the current operation by one step. A write goes from kState_New through finding,
// kState_FoundForWrite and uploading; a read through finding, kState_FoundForRead and downloading.
// Operations don't overlap, because they share the three call result members and the callbacks
// find theirs through m_nCurrentSlot.
void OnlineSteamLeaderboard::Tick()
{
    if (m_nCurrentSlot < 0)
    {
        // The lowest waiting slot goes first, whatever the order in which the requests came.
        for (int32_t i = 0; i < kSlots && m_nCurrentSlot < 0; ++i)
            if (m_LeaderBoardOps[i].bInUse && !m_LeaderBoardOps[i].bOpFinished)
                m_nCurrentSlot = i;
        if (m_nCurrentSlot < 0)
        {
            // Kept scores wait until no request needs a slot. One is moved into a slot here, and
            // the next tick starts it.
            if (m_bHasPendingScores && IsSignedIn())
                UploadOneKeptScore();
            return;
        }
    }
    Operation& op = m_LeaderBoardOps[m_nCurrentSlot];
    if (!QOR_CHECK(op.bInUse, "currOp.m_bInUse"))
    {
        m_nCurrentSlot = -1;
        return;
    }
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    switch (op.nState)
    {
    case kState_New:
    {
        Steam::ISteamUtils* pUtils = Steam::SteamUtils();
        // The period is taken when the search starts, not when the request came: a write that
        // waits past the end of a week goes to the new week's board. The name is stored so that
        // OnFindResult can compare it.
        op.searchedFor = SearchedName(op.board, op.resetType, pUtils ? pUtils->GetServerRealTime() : 0);
        // Any text other than "Numeric" or "Seconds", an empty one included, gives 3, which Steam
        // shows as milliseconds. In the call below a sort of 0 counts as descending, like 1.
        const int32_t nDisplay = op.displayType == "Numeric" ? 1 : op.displayType == "Seconds" ? 2 : 3;
        Arm(op,
            pStats && !op.searchedFor.empty()
                ? pStats->FindOrCreateLeaderboard(op.searchedFor.c_str(),
                                                  op.nSort < 0 ? kSort_Ascending : kSort_Descending, nDisplay)
                : Steam::k_uAPICallInvalid,
            m_FindResult, &OnlineSteamLeaderboard::OnFindResult, kState_Finding);
        break;
    }
    case kState_FoundForWrite:
        // Steam keeps the better of the old and new score unless the board's "always" is above 0,
        // which makes the new score replace the old one even if it is worse.
        Arm(op,
            pStats ? pStats->UploadLeaderboardScore(op.hBoard, op.bForceUpdate ? kUpload_Force : kUpload_KeepBest,
                                                    op.nScore, op.aDetails, kDetails)
                   : Steam::k_uAPICallInvalid,
            m_UploadResult, &OnlineSteamLeaderboard::OnScoreUploaded, kState_Uploading);
        break;
    case kState_FoundForRead:
        Arm(op,
            pStats ? pStats->DownloadLeaderboardEntries(op.hBoard, op.nRequestType, op.nRangeStart, op.nRangeEnd)
                   : Steam::k_uAPICallInvalid,
            m_DownloadResult, &OnlineSteamLeaderboard::OnScoresDownloaded, kState_Downloading);
        break;
    case kState_Failed:
        FailSlot(op);
        break;
    default:
        // Waiting for a call result.
        break;
    }
}

void OnlineSteamLeaderboard::OnFindResult(Steam::LeaderboardFindResult_t* pResult, bool bIOFailure)
{
    if (m_nCurrentSlot < 0)
        return;
    Operation& op = m_LeaderBoardOps[m_nCurrentSlot];
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    if (bIOFailure || !pResult || !pResult->m_bFound || pResult->m_Leaderboard == 0 || !pStats)
    {
        // Only the state is set here; the next Tick sees kState_Failed and runs FailSlot, so the
        // answer and the dialog come from there.
        op.nState = kState_Failed;
        return;
    }
    // A board of another name would take the score of this one.
    const char* pszName = pStats->GetLeaderboardName(pResult->m_Leaderboard);
    if (!QOR_CHECK(pszName && op.searchedFor == pszName, "currOp.m_BoardSearchedFor==checkName"))
    {
        op.nState = kState_Failed;
        return;
    }
    op.hBoard = pResult->m_Leaderboard;
    op.nState = op.bWrite ? kState_FoundForWrite : kState_FoundForRead;
}

void OnlineSteamLeaderboard::OnScoreUploaded(Steam::LeaderboardScoreUploaded_t* pResult, bool bIOFailure)
{
    if (m_nCurrentSlot < 0)
        return;
    Operation& op = m_LeaderBoardOps[m_nCurrentSlot];
    if (bIOFailure || !pResult || !pResult->m_bSuccess)
    {
        op.nState = kState_Failed;
        return;
    }
    // A kept score has no answer waiting: the cache without it is saved.
    if (!FinishWithSuccess(op))
        PostSaveRequest();
}

void OnlineSteamLeaderboard::FillResults(Operation& op, const Steam::LeaderboardScoresDownloaded_t& result)
{
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    Steam::ISteamFriends* pFriends = Steam::SteamFriends();
    DataPageImpl& results = *op.results;
    // A negative count is treated as an empty board.
    const int32_t nCount = std::max(result.m_EntryCount, 0);
    results.MustSetUint32("NumRows", static_cast<uint32_t>(nCount));
    results.MustSetUint32("TotalRows",
                          static_cast<uint32_t>(std::max(pStats ? pStats->GetLeaderboardEntryCount(op.hBoard) : 0, 0)));
    if (nCount == 0)
    {
        const char* pszMessage = "";
        if (op.nRequestType == kRequest_Global)
            pszMessage = "XPlatform.EmptyLeaderboard.NoScores";
        else if (op.nRequestType == kRequest_AroundUser)
            pszMessage = "XPlatform.EmptyLeaderboard.PlayerNotPosted";
        else if (op.nRequestType == kRequest_Friends)
            pszMessage = pFriends && pFriends->GetFriendCount(0xFFFF) == 1 ? "XPlatform.EmptyLeaderboard.PlayerNotPosted"
                                                                           : "XPlatform.EmptyLeaderboard.FriendsNotPosted";
        // An empty result still succeeds; the message text tells the player why there are no rows,
        // according to the kind of request.
        results.MustSetText("MessageIdent", pszMessage);
        return;
    }
    // The columns a read gives, in the board's order, those with an id.
    std::vector<std::pair<std::string, int64_t>> columns;
    const Script::Datum* pColumnIds = m_pConfig->Find("LeaderboardInfo.ColumnsIds");
    const Script::Datum* pBoards = m_pConfig->Find("LeaderboardInfo.Leaderboards");
    const Script::Datum* pBoard = pBoards ? pBoards->GetChild(op.board.c_str()) : nullptr;
    if (const Script::Datum* pList = pBoard ? pBoard->Find("Columns") : nullptr)
        for (int32_t i = 0; i < pList->GetCount(); ++i)
        {
            const std::string name = ValueOf(pList->GetChild(i));
            int64_t nId = 0;
            // The range check protects aDetails[nId] below, where an id of kDetails or more would
            // read past the array. A column without a usable id is left out of every row.
            if (pColumnIds && NumberOf(pColumnIds->GetChild(name.c_str()), &nId) && nId >= -1 && nId < kDetails)
                columns.emplace_back(name, nId);
        }
    HandleVector<ObjectImpl> rows;
    for (int32_t i = 0; i < nCount; ++i)
    {
        Steam::CSteamID user;
        int32_t nRank = 0, nScore = 0;
        int32_t aDetails[kDetails] = {};
        // The first entry that can't be read ends the list, so there may be fewer rows than
        // nCount; the count is therefore set again after the loop.
        if (!pStats ||
            !pStats->GetDownloadedLeaderboardEntry(result.m_Entries, i, &user, &nRank, &nScore, aDetails, kDetails))
            break;
        Handle<DataPageImpl> row = CreatePage("LeaderboardRow");
        if (!row)
            break;
        row->MustSetUint64("GamerCode", user.ConvertToUint64());
        row->MustSetText("GamerName", pFriends ? pFriends->GetFriendPersonaName(user) : "");
        row->MustSetUint32("Rank", static_cast<uint32_t>(std::max(nRank, 0)));
        HandleVector<ObjectImpl> values;
        for (const auto& [name, nId] : columns)
        {
            Handle<DataPageImpl> column = CreatePage("LeaderboardColumn");
            if (!column)
                continue;
            column->MustSetText("ColumnName", name.c_str());
            // Id -1 takes the score and any other id its detail, the reverse of the mapping in
            // PrepareWrite.
            column->MustSetSint64("Value", nId == -1 ? nScore : aDetails[nId]);
            values.PushBack(Handle<ObjectImpl>(std::move(column)));
        }
        row->MustSetVector("Columns", values);
        rows.PushBack(Handle<ObjectImpl>(std::move(row)));
    }
    // The rows as read: "NumRows" always tells the list's own size.
    results.MustSetUint32("NumRows", rows.GetTailSize());
    results.MustSetVector("Rows", rows);
}

void OnlineSteamLeaderboard::OnScoresDownloaded(Steam::LeaderboardScoresDownloaded_t* pResult, bool bIOFailure)
{
    if (m_nCurrentSlot < 0)
        return;
    Operation& op = m_LeaderBoardOps[m_nCurrentSlot];
    // FillResults uses the results page without a test, so an operation without one has to fail
    // here.
    if (bIOFailure || !pResult || !op.results)
    {
        op.nState = kState_Failed;
        return;
    }
    FillResults(op, *pResult);
    FinishWithSuccess(op);
}

// ---------------------------------------------------------------- the score cache

void OnlineSteamLeaderboard::CreateCache()
{
    if (m_bCacheCreated)
        return;
    // The cache is sized once, by the boards listed at the first call. If no configuration is set
    // by then it stays empty, since later calls return at once.
    m_bCacheCreated = true;
    const Script::Datum* pIds = m_pConfig ? m_pConfig->Find("LeaderboardInfo.LeaderboardIds") : nullptr;
    m_Records.assign(pIds ? static_cast<size_t>(pIds->GetCount()) : 0, Record());
}

const OnlineSteamLeaderboard::Record* OnlineSteamLeaderboard::GetRecord(int32_t nBoard) const
{
    return nBoard >= 0 && static_cast<size_t>(nBoard) < m_Records.size() ? &m_Records[static_cast<size_t>(nBoard)]
                                                                         : nullptr;
}

void OnlineSteamLeaderboard::WriteRecord(const Record& record, uint8_t* pBytes)
{
    // Zeroing the whole record first also clears the gaps between fields, so equal records give
    // equal bytes.
    std::memset(pBytes, 0, kRecordBytes);
    pBytes[kAtPending] = record.uPending;
    pBytes[kAtForce] = record.uForceUpdate;
    PutText(pBytes + kAtName, kNameRoom, record.name);
    PutText(pBytes + kAtDisplay, kTypeRoom, record.displayType);
    PutText(pBytes + kAtReset, kTypeRoom, record.resetType);
    Put32(pBytes + kAtBoardId, record.uBoardId);
    Put32(pBytes + kAtScore, static_cast<uint32_t>(record.nScore));
    for (int32_t i = 0; i < kDetails; ++i)
        Put32(pBytes + kAtDetails + 4 * i, static_cast<uint32_t>(record.aDetails[i]));
    Put32(pBytes + kAtSort, static_cast<uint32_t>(record.nSort));
}

// Both checks come before the first assignment, so a refused record leaves the caller's unchanged.
// Any non-zero force byte is read as 1.
bool OnlineSteamLeaderboard::ReadRecord(const uint8_t* pBytes, Record& record)
{
    const uint8_t uPending = pBytes[kAtPending];
    const int32_t nSort = static_cast<int32_t>(Get32(pBytes + kAtSort));
    if (uPending > 1 || nSort < -1 || nSort > 1)
        return false;
    record.uPending = uPending;
    record.uForceUpdate = pBytes[kAtForce] ? 1 : 0;
    record.name = GetText(pBytes + kAtName, kNameRoom);
    record.displayType = GetText(pBytes + kAtDisplay, kTypeRoom);
    record.resetType = GetText(pBytes + kAtReset, kTypeRoom);
    record.uBoardId = Get32(pBytes + kAtBoardId);
    record.nScore = static_cast<int32_t>(Get32(pBytes + kAtScore));
    for (int32_t i = 0; i < kDetails; ++i)
        record.aDetails[i] = static_cast<int32_t>(Get32(pBytes + kAtDetails + 4 * i));
    record.nSort = nSort;
    return true;
}

void OnlineSteamLeaderboard::GetCache(std::vector<uint8_t>& bytes)
{
    CreateCache();
    // Record i starts at i * kRecordBytes, empty ones included, because a record's place is what
    // names its board when the cache is restored.
    bytes.assign(m_Records.size() * kRecordBytes, 0);
    for (size_t i = 0; i < m_Records.size(); ++i)
        WriteRecord(m_Records[i], bytes.data() + i * kRecordBytes);
}

void OnlineSteamLeaderboard::RestoreCache(const uint8_t* pBytes, size_t uSize)
{
    CreateCache();
    const Script::Datum* pIds = m_pConfig ? m_pConfig->Find("LeaderboardInfo.LeaderboardIds") : nullptr;
    // Whole records only, and no more than there are boards.
    const size_t uRecords = pBytes ? std::min(uSize / kRecordBytes, m_Records.size()) : 0;
    QOR_CHECK(uSize % kRecordBytes == 0 && uSize / kRecordBytes <= m_Records.size(),
              "special.dat holds one record a board");
    for (size_t i = 0; i < uRecords; ++i)
    {
        Record record;
        if (!QOR_CHECK(ReadRecord(pBytes + i * kRecordBytes, record), "a kept score's record is whole"))
            continue;
        // A pending score kept for another board than this place's (a file
        // written while the list differed) would reach the wrong board.
        const char* pszBoard = pIds && static_cast<int32_t>(i) < pIds->GetCount()
                                   ? pIds->GetChild(static_cast<int32_t>(i))->GetName().GetText()
                                   : "";
        if (record.uPending && !QOR_CHECK(strcasecmp(record.name.c_str(), pszBoard) == 0,
                                          "a kept score's record names its own board"))
            continue;
        // A record without a pending score is accepted without the name test, since an unused one
        // has no board name to compare.
        m_Records[i] = record;
    }
    // Set even if nothing pending was read: the next idle tick of a signed-in player searches the
    // records, and UploadOneKeptScore clears the flag when it finds none.
    m_bHasPendingScores = true;
}

// Holds at most one score a board. Nothing is kept while m_bNoLobby is false, and a pending score
// that beats the new one stays as it is.
void OnlineSteamLeaderboard::KeepScore(const Operation& op)
{
    if (!m_bNoLobby)
        return;
    CreateCache();
    if (!QOR_CHECK(op.nBoardIndex >= 0 && static_cast<size_t>(op.nBoardIndex) < m_Records.size(),
                   "leaderBoard<m_NumberOfBoards"))
        return;
    Record& record = m_Records[static_cast<size_t>(op.nBoardIndex)];
    if (record.uPending && ScoreLosesToKept(op.nSort, op.nScore, record.nScore))
        return;
    record.uPending = 1;
    record.uForceUpdate = op.bForceUpdate ? 1 : 0;
    record.uBoardId = op.uBoardId;
    // The texts are cut as PutText would cut them, so the record in memory equals the one read
    // back from a save.
    record.name = op.board.substr(0, kNameRoom - 1);
    record.displayType = op.displayType.substr(0, kTypeRoom - 1);
    record.resetType = op.resetType.substr(0, kTypeRoom - 1);
    record.nScore = op.nScore;
    std::copy(std::begin(op.aDetails), std::end(op.aDetails), record.aDetails);
    record.nSort = op.nSort;
    PostSaveRequest();
    m_bHasPendingScores = true;
}

void OnlineSteamLeaderboard::UploadOneKeptScore()
{
    // Takes the first pending record in board order. Finding none clears the flag, which spares
    // later ticks the search until KeepScore or RestoreCache sets it again.
    auto it = std::find_if(m_Records.begin(), m_Records.end(), [](const Record& r) { return r.uPending == 1; });
    if (it == m_Records.end())
    {
        m_bHasPendingScores = false;
        return;
    }
    const int32_t nSlot = TakeSlot();
    if (nSlot < 0)
        return;
    // Cleared only once a slot is certain, as the score now lives in the operation. If the upload
    // fails, FailSlot hands it back to KeepScore, which by then may find a newer score in the
    // record and compares the two.
    it->uPending = 0;
    Operation& op = m_LeaderBoardOps[nSlot];
    op.bInUse = true;
    op.bRead = false;
    op.bWrite = true;
    op.bOpFinished = false;
    // KeepScore needs this index to find the record again if the upload fails.
    op.nBoardIndex = static_cast<int32_t>(it - m_Records.begin());
    op.uBoardId = it->uBoardId;
    op.board = it->name;
    op.nSort = it->nSort;
    op.nScore = it->nScore;
    op.displayType = it->displayType;
    op.resetType = it->resetType;
    op.bForceUpdate = it->uForceUpdate != 0;
    std::copy(std::begin(it->aDetails), std::end(it->aDetails), op.aDetails);
    // No answer waits for a kept score: its upload asks for a save instead.
    op.answer.Reset();
    op.nState = kState_New;
}
} // namespace XPlatform
