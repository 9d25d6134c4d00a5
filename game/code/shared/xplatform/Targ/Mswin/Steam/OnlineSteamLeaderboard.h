// The leaderboard part of the online platform target's online service: the
// board list, writes of a player's score and reads of a page of entries,
// with the score cache that keeps what could not be sent.
//
// Boards come from "LeaderboardInfo" of the target file: "LeaderboardIds"
// (per board its id, sort, display type, reset type and "always"),
// "ColumnsIds" (a column name to -1 for the score or 0 to 4 for a detail)
// and "Leaderboards" (per board the columns a read gives). A weekly or
// monthly board is kept under its period's name ("<board>_Weekly_<week>",
// "<board>_Monthly_<month>", counted by the service's clock).
//
// A write or read takes one of three operation slots and moves through
// its states one step a tick, on the service's call results: 0 new, 1
// finding the board, 2 found for a write, 3 uploading, 4 found for a read,
// 5 downloading, 6 failed. Each slot holds its own answer, so two writes in
// flight are each answered. A failed write is answered with failure and
// its score kept; a failed read is answered with failure and raises the
// read-failure dialog (its in-game form while a match is played).
//
// The score cache holds one record of 100 bytes per board ("special.dat",
// stored with the main save): a write that cannot be sent is kept there
// (lower, higher or later by the board's sort), an "XPlatformSaveReq" asks
// the game to save it, and one kept score is uploaded whenever the player is
// signed in and no operation runs. Nothing is kept while the player is in a
// lobby.
//
// Everything runs on the platform switch's worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/XPlatformResult.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class CommonImpl;
class SwitchImpl;

class OnlineSteamLeaderboard
{
public:
    static constexpr int32_t kSlots = 3;
    static constexpr int32_t kDetails = 5;
    static constexpr uint32_t kRecordBytes = 100;
    // The first Sunday the weekly boards count from (25 March 2012, UTC).
    static constexpr uint32_t kWeekZero = 1332633600u;
    static constexpr uint32_t kWeekSeconds = 604800u;
    static constexpr uint32_t kNoDialog = 0xFFFFFFFFu;
    // The involvement bit of a match being played.
    static constexpr uint32_t kInvolved_InGame = 8;

    enum State : int32_t
    {
        kState_New = 0,
        kState_Finding = 1,
        kState_FoundForWrite = 2,
        kState_Uploading = 3,
        kState_FoundForRead = 4,
        kState_Downloading = 5,
        kState_Failed = 6,
    };

    // One record of the cache, as "special.dat" holds it.
    struct Record
    {
        uint8_t uPending = 0;
        uint8_t uForceUpdate = 0;
        std::string name = "EMPTY";
        std::string displayType;
        std::string resetType;
        uint32_t uBoardId = 0;
        int32_t nScore = 666;
        int32_t aDetails[kDetails] = {};
        int32_t nSort = 0;
    };

    OnlineSteamLeaderboard();
    ~OnlineSteamLeaderboard();
    OnlineSteamLeaderboard(const OnlineSteamLeaderboard&) = delete;
    OnlineSteamLeaderboard& operator=(const OnlineSteamLeaderboard&) = delete;

    // The owner's forms, the target's configuration and the switch through
    // which answers go.
    void Init(const CommonImpl* pOwner, Script::Datum* pConfig, SwitchImpl* pSwitch);
    // The dispatch's answer: true when the page was the leaderboards' own.
    // "TargetUpdateInvolved" is recorded and answered false, so that the
    // system service records it too; a "DialogAck" of no leaderboard
    // dialog is answered false.
    bool Despatch(const Handle<DataPageImpl>& page);
    // One score card of a match: a multi-board write, or one board's write.
    void WriteCard(const DataPageImpl& card);
    // Whether scores may be kept: the player is in no lobby.
    void SetNoLobby(bool bNoLobby) { m_bNoLobby = bNoLobby; }
    void Tick();

    // The involvement mask last told for the signed-in user (0 for any
    // other gamer).
    uint32_t GetInvolved(uint64_t uGamerCode) const;
    bool IsNoLobby() const { return m_bNoLobby; }
    // An operation is in a slot.
    bool IsBusy() const;
    // The state of the slot's operation, kState_New for a free slot or one
    // out of range: the moves between two service calls can be watched.
    int32_t GetSlotState(int32_t nSlot) const;

    // ---- the score cache
    // Builds the records, once: one new record per board.
    void CreateCache();
    // The records as "special.dat" holds them (created first if need be).
    void GetCache(std::vector<uint8_t>& bytes);
    // Takes the bytes of "special.dat" over the records. A record whose
    // pending byte is not 0 or 1, whose sort is not -1, 0 or 1, or which
    // is pending for another board than its place names is ignored (the
    // record stays as it was); the texts end at their fields' last byte
    // whatever the bytes hold; a short file covers the leading records and
    // bytes past the last board are ignored. The next idle tick scans them.
    void RestoreCache(const uint8_t* pBytes, size_t uSize);
    bool HasPendingScores() const { return m_bHasPendingScores; }
    int32_t GetNumberOfBoards() const { return static_cast<int32_t>(m_Records.size()); }
    const Record* GetRecord(int32_t nBoard) const;
    static void WriteRecord(const Record& record, uint8_t* pBytes);
    // False when the bytes are no record (a pending byte or sort outside
    // their values); the texts are read up to their fields' ends only.
    static bool ReadRecord(const uint8_t* pBytes, Record& record);

    // The service's name of a board at a time: "<board>_Weekly_<week>",
    // "<board>_Monthly_<(year - 2012) * 12 + month>" or the board's own
    // name; empty when it would not fit 256 bytes.
    static std::string SearchedName(const std::string& board, const std::string& resetType, uint32_t uServerTime);

private:
    struct Operation
    {
        bool bInUse = false;
        bool bOpFinished = false;
        bool bRead = false;
        bool bWrite = false;
        int32_t nState = kState_New;
        Steam::SteamLeaderboard_t hBoard = 0;
        std::string board;
        std::string searchedFor;
        std::string displayType;
        std::string resetType;
        uint32_t uBoardId = 0;
        bool bForceUpdate = false;
        int32_t nRequestType = 0;
        int32_t nRangeStart = 0;
        int32_t nRangeEnd = 0;
        int32_t aDetails[kDetails] = {};
        int32_t nScore = 0;
        int32_t nSort = 0;
        int32_t nBoardIndex = -1;
        // The slot's own answers: the write's, or the read's and its
        // results page.
        Handle<DataPageImpl> answer;
        Handle<DataPageImpl> results;
    };

    void Despatch_PortalLeaderboardsAccessReq(const DataPageImpl& page);
    void Despatch_PortalLeaderboardsEnumReq(const DataPageImpl& page);
    void Despatch_PortalWriteMultiLeaderboard(const DataPageImpl& page);
    void Despatch_PortalWriteLeaderboard(const DataPageImpl& page);
    void Despatch_PortalReadLeaderboard(const DataPageImpl& page);
    void Despatch_PortalReadLeaderboardRst(const DataPageImpl& page);
    bool Despatch_DialogAck(const DataPageImpl& page);

    // A free slot, cleared for a new operation; -1 when none.
    int32_t TakeSlot();
    static void ClearOperation(Operation& op);
    // Fills the slot (or the spare record) as a write of the page; false
    // when the page names no listed board or has no usable column.
    bool PrepareWrite(Operation& op, const DataPageImpl& page);
    const Script::Datum* FindBoard(const std::string& name, int32_t* pnIndex) const;
    void FinishSlot(Operation& op);
    // Finishes the slot and posts its answer with success; false when it
    // had none.
    bool FinishWithSuccess(Operation& op);
    void FailSlot(Operation& op);
    // The slot waits for the call's result in the state; a call that could
    // not be made fails the slot.
    template <class T>
    void Arm(Operation& op, Steam::SteamAPICall_t hCall, Steam::CCallResult<OnlineSteamLeaderboard, T>& result,
             void (OnlineSteamLeaderboard::*pfnDone)(T*, bool), int32_t nState)
    {
        if (hCall == Steam::k_uAPICallInvalid)
        {
            op.nState = kState_Failed;
            return;
        }
        result.Set(hCall, this, pfnDone);
        op.nState = nState;
    }
    // Offers the write's score to the cache.
    void KeepScore(const Operation& op);
    void UploadOneKeptScore();
    void OnFindResult(Steam::LeaderboardFindResult_t* pResult, bool bIOFailure);
    void OnScoreUploaded(Steam::LeaderboardScoreUploaded_t* pResult, bool bIOFailure);
    void OnScoresDownloaded(Steam::LeaderboardScoresDownloaded_t* pResult, bool bIOFailure);
    // The read's results from the downloaded entries.
    void FillResults(Operation& op, const Steam::LeaderboardScoresDownloaded_t& result);

    Handle<DataPageImpl> CreatePage(const char* pszForm) const;
    void Post(Handle<DataPageImpl>& page);
    Handle<DataPageImpl> Answer(const DataPageImpl& request, Result uResult) const;
    // Posts the dialog and answers its code.
    uint32_t RaiseDialog(const char* pszName);
    void PostSaveRequest();
    uint64_t SignedInUser() const;
    bool IsSignedIn() const;

    const CommonImpl* m_pOwner = nullptr;
    Script::Datum* m_pConfig = nullptr;
    SwitchImpl* m_pSwitch = nullptr;
    bool m_bNoLobby = true;
    uint32_t m_uInvolved = 0;
    uint32_t m_uReadFailedDialog = kNoDialog;
    uint32_t m_uReadFailedInGameDialog = kNoDialog;

    bool m_bCacheCreated = false;
    bool m_bHasPendingScores = false;
    std::vector<Record> m_Records;

    int32_t m_nCurrentSlot = -1;
    Operation m_LeaderBoardOps[kSlots];
    Operation m_Spare;

    Steam::CCallResult<OnlineSteamLeaderboard, Steam::LeaderboardFindResult_t> m_FindResult;
    Steam::CCallResult<OnlineSteamLeaderboard, Steam::LeaderboardScoreUploaded_t> m_UploadResult;
    Steam::CCallResult<OnlineSteamLeaderboard, Steam::LeaderboardScoresDownloaded_t> m_DownloadResult;
};
} // namespace XPlatform
