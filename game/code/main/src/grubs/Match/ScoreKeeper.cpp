/*
 * Carries the leaderboard work of a round as a chain of step functions: Begin sets a step pointer,
 * and each Update runs the function it holds until a step clears it. In a ranked match the steps
 * read the weekly and then the monthly score of each rival handled on this machine, write them
 * back, wait for the result and write them again with placing points added. Other match kinds pass
 * through the same steps without reads, and a mission writes a time at the end. All steps share
 * one State object with a single request ticket, so reads run strictly one after another.
 */
#include "grubs/Match/ScoreKeeper.h"

#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "grubs/Input/UserMan.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Platform/Platform.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

XtsVector<XPlatform::Rival> ScoreKeeperServices::GetRivals()
{
    return Platform::GetConfab().GetRivals();
}

int32_t ScoreKeeperServices::GetRivalSlot(const XPlatform::Rival& rival)
{
    // Until the network game keeps its slot table, only this machine's
    // players can be placed: through their local player.
    if (!rival.IsValid() || !rival.IsLocal())
        return -1;
    return UserMan::GetSlotByLogin(XPlatform::Handle<XPlatform::RivalImpl>(rival.Get()));
}

uint64_t ScoreKeeperServices::GetSlotGamerCode(int32_t nSlot)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerBySlot(nSlot);
    return gamer ? gamer->GetGamerCode() : 0;
}

void ScoreKeeperServices::OpenUmpire(XPlatform::Umpire& umpire)
{
    const XPlatform::Confab confab = Platform::GetConfab();
    if (confab.IsBusy())
        umpire.Open(XPlatform::Object(confab));
}

namespace ScoreKeeper
{
namespace
{
using Step = void (*)();

// Outlives the round. Begin and Reset clear the round's part, while uMatchKind and pServices keep
// their values until their setters are called.
struct State
{
    Step pStep = nullptr;
    // ~0u is neither ranked nor mission, so until SetMatchKind is called the steps run through
    // without touching a board.
    uint32_t uMatchKind = ~0u;
    bool bResultReady = false;
    std::vector<RivalInfo> rivals;
    // The pending read, the rival it is for and which of its boards, and
    // how long it has waited.
    XPlatform::Gopher gopher;
    // An index into rivals, so the list must not be reordered or shortened while a read is
    // pending. The sort in ScoreRankedMatch runs only after the last read has been taken.
    uint32_t uReadRival = 0;
    bool bReadMonthly = false;
    uint32_t uWaitedMs = 0;
    XPlatform::Umpire umpire;
    bool bUmpireInPlay = false;
    ScoreKeeperServices* pServices = nullptr;
};

State& S()
{
    static State s_State;
    return s_State;
}

void CollectRivals();
void ReadScores();
void Finish();
void AbortToFrontEnd();
void RequestFrontEnd();

// Serves GetStepName only. A new step needs its entry here, or the keeper would report "" as if
// idle while that step runs.
const struct
{
    Step pStep;
    const char* pszName;
} c_aStepNames[] = {{&CollectRivals, "CollectRivals"},     {&ReadScores, "ReadScores"},
                    {&Finish, "Finish"},                   {&AbortToFrontEnd, "AbortToFrontEnd"},
                    {&RequestFrontEnd, "RequestFrontEnd"}};

bool IsRanked()
{
    return S().uMatchKind == kMatchKind_Ranked;
}

// The umpire let go: told to end unless it has, and no longer held.
void ReleaseUmpire()
{
    // Begin, Finish, Reset and FailRead let the umpire go through here. Close has to come before
    // Reset, because after Reset the keeper no longer holds the umpire it should end.
    State& s = S();
    // Close leaves an umpire that is ending or has ended alone.
    s.umpire.Close();
    s.umpire.Reset();
    s.bUmpireInPlay = false;
}

XPlatform::Docket CreatePage(const char* pszForm)
{
    return Platform::GetMatron().CreateDocket(pszForm);
}

// Starts the read of one of the rival's boards.
void StartRead(uint32_t uRival, bool bMonthly)
{
    // The new ticket goes into the one gopher slot, which the caller must have emptied; a ticket
    // still there is reported and dropped. The wait restarts at 0, so each read has the full
    // timeout to itself.
    State& s = S();
    if (!QOR_CHECK(!s.gopher.IsValid(), "!g_Gopher.IsValid()"))
        s.gopher.Reset();
    s.uReadRival = uRival;
    s.bReadMonthly = bMonthly;
    s.uWaitedMs = 0;
    XPlatform::Docket page = CreatePage("PortalReadLeaderboard");
    page.SetUint64("GamerCode", s.rivals[uRival].uGamerCode);
    page.SetString("Leaderboard", GetRankedBoardName(bMonthly));
    page.SetString("Filter", "Single");
    page.SetUint32("StartRank", 1);
    s.gopher = Platform::GetPortal().Send(page);
}

// The next rival whose scores are read here and still unread, from uFrom;
// the count of rivals when none is left.
uint32_t NextToRead(uint32_t uFrom)
{
    // A weekly score of -1 marks a rival as unread. ReadScore never yields a negative score, so a
    // rival already read is not found again. The monthly score needs no test, because ReadScores
    // starts that read straight after the weekly one.
    const std::vector<RivalInfo>& rivals = S().rivals;
    for (uint32_t i = uFrom; i < rivals.size(); ++i)
        if (rivals[i].bOwn && rivals[i].nWeekly == -1)
            return i;
    return static_cast<uint32_t>(rivals.size());
}

void WriteBoard(uint64_t uGamerCode, const char* pszBoard, const char* pszColumn, int64_t nValue)
{
    XPlatform::Docket column = CreatePage("LeaderboardColumn");
    column.SetString("ColumnName", pszColumn);
    column.SetSint64("Value", nValue);
    XtsVector<XPlatform::Docket> columns;
    columns.PushBack(column);
    XPlatform::Docket page = CreatePage("PortalWriteLeaderboard");
    page.SetUint64("GamerCode", uGamerCode);
    page.SetString("Leaderboard", pszBoard);
    page.SetDockets("Columns", columns);
    // Nothing waits for a write: its ticket is not kept.
    Platform::GetPortal().Send(page);
}

void WriteRankedScores()
{
    const XString weekly = GetRankedBoardName(false);
    const XString monthly = GetRankedBoardName(true);
    for (const RivalInfo& info : S().rivals)
    {
        if (!info.bOwn)
            continue;
        WriteBoard(info.uGamerCode, weekly, "Points", info.nWeekly);
        WriteBoard(info.uGamerCode, monthly, "Points", info.nMonthly);
    }
}

void ScoreRankedMatch()
{
    // nPlace receives the turn in which the team was eliminated, not a finishing rank, and -1 for
    // a team still in. The points a player gains are the number of rivals whose teams went out
    // strictly earlier.
    std::vector<RivalInfo>& rivals = S().rivals;
    const BaseRoundStats* pStats = BaseRoundStats::GetInstance();
    uint32_t uTeamsEliminated = 0;
    for (RivalInfo& info : rivals)
    {
        info.nPlace = pStats ? static_cast<int32_t>(pStats->GetTeamEliminatedTurn(info.nSlot)) : -1;
        if (info.nPlace != -1)
            ++uTeamsEliminated;
    }
    const bool bDraw = !pStats || pStats->GetWinningAlliance() == ~0u;
    // A win leaves exactly one team in: with four rivals, three eliminated means a winner and two
    // eliminated a draw. A mismatch is reported and scoring goes on. Without round stats every
    // place is -1, so all rivals form one group and gain 0.
    QOR_CHECK(bDraw == (uTeamsEliminated != rivals.size() - 1),
              "bDraw == (uTeamsEliminated != g_RivalInfo.GetTailSize()-1)");
    // Neighbour swaps until a pass swaps nothing; places compare unsigned,
    // so the teams still in (-1) come last.
    for (bool bSwapped = true; bSwapped;)
    {
        bSwapped = false;
        // The comparison must stay strict: swapping equal places would set bSwapped in every pass
        // and the loop would not end.
        for (size_t i = 1; i < rivals.size(); ++i)
            if (static_cast<uint32_t>(rivals[i].nPlace) < static_cast<uint32_t>(rivals[i - 1].nPlace))
            {
                std::swap(rivals[i], rivals[i - 1]);
                bSwapped = true;
            }
    }
    // Rivals of one place share the position of the first of them.
    size_t uGroupStart = 0;
    // Places 3, 5, 5 and -1 give group starts 0, 1, 1 and 3, so the last rival's weekly score of
    // 12 becomes 15. Rivals that are not own still take a position, but their scores are left
    // alone.
    for (size_t i = 0; i < rivals.size(); ++i)
    {
        if (rivals[i].nPlace != rivals[uGroupStart].nPlace)
            uGroupStart = i;
        if (!rivals[i].bOwn)
            continue;
        rivals[i].nWeekly += static_cast<int64_t>(uGroupStart);
        rivals[i].nMonthly += static_cast<int64_t>(uGroupStart);
    }
    WriteRankedScores();
}

void WriteMissionTime()
{
    const uint32_t uAlliance = GetTallyMan().GetWinningAlliance();
    if (uAlliance >= MatchSpec::GetNumAlliances() || !MatchSpec::AllianceHasHumanTeam(uAlliance))
        return;
    const XString mission = MatchSpec::GetMissionName();
    const XString board = GetMissionBoardName(mission);
    if (board.IsEmpty())
        return;
    // Only the first human team of the alliance counts: the return at the end of the body leaves
    // after it, whether or not a time was written. The team index is also used as the match slot.
    for (uint32_t i = 0; i < MatchSpec::GetAllianceNumTeams(uAlliance); ++i)
    {
        const uint32_t uTeam = MatchSpec::GetAllianceTeam(uAlliance, i);
        if (MatchSpec::IsTeamCpu(uTeam))
            continue;
        const uint64_t uGamer = GetServices().GetSlotGamerCode(static_cast<int32_t>(uTeam));
        const BaseRoundStats* pStats = BaseRoundStats::GetInstance();
        if (uGamer != 0 && pStats)
            WriteBoard(uGamer, board, "Time", pStats->GetRoundTimeElapsed());
        return;
    }
}

void CollectRivals()
{
    // Only a ranked match lists rivals; otherwise the list stays empty and ReadScores finds no
    // ticket to wait for. The list is complete before the first read starts, since that read
    // refers to its rival by index.
    State& s = S();
    s.rivals.clear();
    if (IsRanked())
    {
        const XtsVector<XPlatform::Rival> rivals = GetServices().GetRivals();
        for (uint32_t i = 0; i < rivals.GetTailSize(); ++i)
        {
            RivalInfo info;
            info.rival = rivals[i];
            info.nSlot = GetServices().GetRivalSlot(info.rival);
            // A rival the session cannot place has no team to score by.
            if (!QOR_CHECK(info.nSlot >= 0, "the rival has a match slot"))
                continue;
            info.bOwn = !info.rival.IsValid() || info.rival.IsLocal();
            info.uGamerCode = info.rival.IsValid() && info.rival.IsLocal() ? info.rival.GetGamer().GetCode()
                                                                           : GetServices().GetSlotGamerCode(info.nSlot);
            s.rivals.push_back(info);
        }
        const uint32_t uFirst = NextToRead(0);
        if (uFirst < s.rivals.size())
            StartRead(uFirst, false);
    }
    s.pStep = &ReadScores;
}

// The failure path of a read: the session and finder let go, the umpire
// released, then the turn ended and the front end asked for.
void FailRead()
{
    // No score has been written when this runs, as the boards are written only after the last
    // read. Callers must return at once: the ticket is gone and the next step is already set.
    State& s = S();
    s.gopher.Reset();
    Platform::SetStateFlags();
    ReleaseUmpire();
    s.pStep = &AbortToFrontEnd;
}

void ReadScores()
{
    // Takes at most one answer per call. The ticket is reset before StartRead, which expects an
    // empty slot. An empty slot on entry means that no read is left, so a call made while the
    // umpire is still opening goes straight to the umpire test.
    State& s = S();
    if (s.gopher.IsValid())
    {
        const XPlatform::Result uResult = s.gopher.GetResult();
        if (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running)
        {
            // At 33 ms a step, the 910th unanswered call brings the total to 30030 ms and fails
            // the read.
            s.uWaitedMs += TaskMan::kStepMs;
            if (s.uWaitedMs >= kRequestTimeoutMs)
                FailRead();
            return;
        }
        int64_t nScore = 0;
        if (uResult != XPlatform::kResult_Success || !ReadScore(s.gopher, nScore))
        {
            FailRead();
            return;
        }
        s.gopher.Reset();
        RivalInfo& info = s.rivals[s.uReadRival];
        if (!s.bReadMonthly)
        {
            info.nWeekly = nScore;
            StartRead(s.uReadRival, true);
            return;
        }
        info.nMonthly = nScore;
        const uint32_t uNext = NextToRead(s.uReadRival + 1);
        if (uNext < s.rivals.size())
        {
            StartRead(uNext, false);
            return;
        }
    }
    // Every read done: the umpire's open must have settled first.
    if (s.umpire.GetResult() == XPlatform::kResult_Pending)
        return;
    // The scores go back exactly as read, before the result is known, and a player without a row
    // is written as 0. ScoreRankedMatch writes them again with the points added.
    if (IsRanked())
        WriteRankedScores();
    if (s.umpire.GetResult() == XPlatform::kResult_Running)
    {
        s.umpire.EnterPlay();
        s.bUmpireInPlay = true;
    }
    s.pStep = &Finish;
}

void Finish()
{
    State& s = S();
    // SetResultReady may come before this step is reached: the flag stays set until the next Begin
    // or Reset, so an early result is not missed.
    if (!s.bResultReady)
        return;
    if (s.uMatchKind == kMatchKind_Mission)
        WriteMissionTime();
    else if (IsRanked())
        ScoreRankedMatch();
    // LeavePlay must come before ReleaseUmpire, which closes the umpire and clears bUmpireInPlay.
    if (s.bUmpireInPlay && s.umpire.GetResult() == XPlatform::kResult_Running)
        s.umpire.LeavePlay();
    ReleaseUmpire();
    s.pStep = nullptr;
}

void AbortToFrontEnd()
{
    if (BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance())
        pEnder->Signal(BaseFlowEnder::kSignal_Done);
    S().pStep = &RequestFrontEnd;
}

void RequestFrontEnd()
{
    // Tries once: when a state change is pending, or the goal is already the front end or the
    // exit, no request is made, and the chain ends either way.
    GameState* pState = GameState::GetInstance();
    if (pState && !pState->IsPending() && pState->GetGoal() != kGameState_FrontEnd &&
        pState->GetGoal() != kGameState_Exit)
        pState->Request(kGameState_FrontEnd);
    S().pStep = nullptr;
}
} // namespace

ScoreKeeperServices* SetServices(ScoreKeeperServices* pServices)
{
    ScoreKeeperServices* pPrevious = S().pServices;
    S().pServices = pServices;
    return pPrevious;
}

ScoreKeeperServices& GetServices()
{
    static ScoreKeeperServices s_Defaults;
    return S().pServices ? *S().pServices : s_Defaults;
}

void Begin()
{
    // The old umpire is released before OpenUmpire, because the same member receives the new one.
    // Clearing bResultReady means that a SetResultReady call made before Begin does not count.
    State& s = S();
    s.bResultReady = false;
    s.rivals.clear();
    s.gopher.Reset();
    ReleaseUmpire();
    GetServices().OpenUmpire(s.umpire);
    s.pStep = &CollectRivals;
}

void Reset()
{
    State& s = S();
    s.pStep = nullptr;
    s.bResultReady = false;
    s.rivals.clear();
    s.gopher.Reset();
    ReleaseUmpire();
}

void SetResultReady()
{
    S().bResultReady = true;
}

void Update()
{
    // The step replaces the pointer while it runs. One call runs one step, so a step named here
    // first runs in the next Update.
    if (Step pStep = S().pStep)
        pStep();
}

void SetMatchKind(uint32_t uKind)
{
    S().uMatchKind = uKind;
}

uint32_t FindInList(const std::vector<uint32_t>& list, uint32_t uValue)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == uValue)
            return static_cast<uint32_t>(i);
    return 0;
}

uint32_t GetPageCount(uint32_t uView, uint32_t uListEntries)
{
    // Both divisions round up: 5 rivals give (5 + 3) / 4 = 2 pages and 21 list entries give 30 /
    // 10 = 3. An empty list has 0 pages.
    if (uView == 0)
        return (static_cast<uint32_t>(S().rivals.size()) + 3) / 4;
    if (uView == 1)
        return (uListEntries + 9) / 10;
    return 1;
}

XString GetRankedBoardName(bool bMonthly)
{
    QOR_CHECK(MatchSpec::GetIsNetworkGame() &&
                  GetServices().GetNetGameType() == ScoreKeeperServices::kNetGame_Ranked,
              "MatchSpec::GetIsNetworkGame() && FeOnlineCache::GetGameType() == kNetGame_Ranked");
    const char* pszBase = nullptr;
    switch (MatchSpec::GetCurrentRoundGameType())
    {
    case kRoundType_DeathMatch:
        pszBase = "OnlineRankedDeathmatch";
        break;
    case kRoundType_Forts:
        pszBase = "OnlineRankedForts";
        break;
    case kRoundType_Classic:
        pszBase = "OnlineRankedClassic";
        break;
    default:
        QOR_CHECK(false, "0 && \"kRoundType_? not handled\"");
        return XString();
    }
    XString name;
    name.Format("%s%s", pszBase, bMonthly ? "_Monthly" : "_Weekly");
    return name;
}

XString GetMissionBoardName(const char* pszMissionName)
{
    const std::string name = pszMissionName && *pszMissionName ? pszMissionName : "CampaignMission9";
    const size_t uAt = name.find("Campaign");
    if (uAt == std::string::npos)
        return XString(name.c_str());
    const char* pNumber = name.c_str() + uAt + std::strlen("Campaign");
    int32_t nMission = 0;
    const auto result = std::from_chars(pNumber, name.c_str() + name.size(), nMission);
    // A name without a number after "Campaign" is the board's name itself.
    if (result.ec != std::errc())
        return XString(name.c_str());
    // "Campaign12" becomes "CampaignMission12", while "Campaign8" gives an empty name, on which
    // WriteMissionTime writes nothing.
    if (nMission < 9 || nMission > 32)
        return XString();
    XString board;
    board.Format("CampaignMission%d", nMission);
    return board;
}

bool ReadScore(const XPlatform::Gopher& ticket, int64_t& nScore)
{
    // Set first, so that the caller has 0 on each exit without a usable score. Returning false
    // makes ReadScores abort to the front end, whereas true with 0 is the normal answer for a
    // player who has no row yet.
    nScore = 0;
    if (ticket.GetLength() == 0)
        return false;
    XPlatform::Docket answer;
    answer = ticket.GetAnswer(0);
    uint32_t uRows = 0;
    XtsVector<XPlatform::Docket> rows;
    if (!answer.GetUint32("NumRows", uRows) || !answer.GetDockets("Rows", rows))
        return false;
    if (uRows == 0)
        return true;
    if (!QOR_CHECK(uRows == 1, "NumRows == 0"))
        return true;
    XtsVector<XPlatform::Docket> columns;
    int64_t nValue = 0;
    // "NumRows" and "Rows" are separate fields, so the array's own size is tested before its first
    // element is read; the order of the tests matters.
    if (rows.GetTailSize() == 0 || !rows[0].GetDockets("Columns", columns) || columns.GetTailSize() == 0 ||
        !columns[0].GetSint64("Value", nValue))
        return false;
    // A negative score is damaged data: reported, and read as none so that
    // it is not written back.
    if (QOR_CHECK(nValue >= 0, "Score >= 0"))
        nScore = nValue;
    return true;
}

bool IsRunning()
{
    return S().pStep != nullptr;
}

const char* GetStepName()
{
    for (const auto& entry : c_aStepNames)
        if (entry.pStep == S().pStep)
            return entry.pszName;
    return "";
}

bool IsAwaitingAnswer()
{
    const XPlatform::Gopher& gopher = S().gopher;
    return gopher.IsValid() &&
           (gopher.GetResult() == XPlatform::kResult_Pending || gopher.GetResult() == XPlatform::kResult_Running);
}

const std::vector<RivalInfo>& GetRivalInfo()
{
    return S().rivals;
}

const XPlatform::Umpire& GetUmpire()
{
    return S().umpire;
}
} // namespace ScoreKeeper
