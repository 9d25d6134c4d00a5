// The client's stored files, achievements and leaderboards. Keys, under the
// namespace, with identities as 16 hexadecimal digits:
//   <ns>:file:<id>:<name>   a stored file's bytes
//   <ns>:files:<id>         set of the user's file names
//   <ns>:ach:<id>           set of the achievements the user holds
//   <ns>:lb:names           hash: board name -> handle (a decimal number)
//   <ns>:lb:next            counter of handles
//   <ns>:lb:<h>             sorted set: user -> score
//   <ns>:lb:<h>:meta        hash: "name", "sort" (1 ascending, 2
//                           descending), "display"
//   <ns>:lb:<h>:details     hash: user -> the five details, 20 bytes
//                           little-endian
// Ranks count from 1: ZRANK on ascending boards, ZREVRANK on descending
// ones, so equal scores rank by identity text (reversed on descending
// boards).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamClientScripts.h"

namespace Steam
{
namespace
{
constexpr size_t kMaxBoardName = 128;
constexpr size_t kMaxAchievementName = 64;
constexpr size_t kKeptDownloads = 16;
constexpr size_t kMaxPersonas = 4096;
constexpr int32_t kDetails = 5;

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsName(const std::string& name, size_t uMax)
{
    return !name.empty() && name.size() <= uMax && std::all_of(name.begin(), name.end(), &IsNameChar);
}

bool ToInt32(const XServiceReply& value, int32_t* pnValue)
{
    int64_t n = 0;
    if (!value.ToInteger(&n) || n < INT32_MIN || n > INT32_MAX)
        return false;
    *pnValue = static_cast<int32_t>(n);
    return true;
}

std::string PackDetails(const int32_t* pDetails, int32_t nDetails)
{
    std::string bytes(kDetails * 4, '\0');
    for (int32_t i = 0; i < kDetails; ++i)
    {
        const uint32_t u = pDetails && i < nDetails ? static_cast<uint32_t>(pDetails[i]) : 0u;
        for (int32_t b = 0; b < 4; ++b)
            bytes[static_cast<size_t>(i * 4 + b)] = static_cast<char>((u >> (8 * b)) & 0xFF);
    }
    return bytes;
}
} // namespace

void Client::AddDataScripts()
{
    m_uFileWriteScript = m_Connection.AddScript(ClientScripts::kFileWrite);
    m_uFileDeleteScript = m_Connection.AddScript(ClientScripts::kFileDelete);
    m_uFindBoardScript = m_Connection.AddScript(ClientScripts::kFindBoard);
    m_uUploadScript = m_Connection.AddScript(ClientScripts::kUpload);
    m_uDownloadScript = m_Connection.AddScript(ClientScripts::kDownload);
}

const char* Client::GetDownloadScriptSource()
{
    return ClientScripts::kDownload;
}

bool Client::IsFileName(const std::string& name)
{
    return IsName(name, kMaxFileName);
}

bool Client::IsBoardName(const std::string& name)
{
    return IsName(name, kMaxBoardName);
}

std::string Client::FileKey(const std::string& name) const
{
    return m_Settings.space + ":file:" + FormatId(m_Id.ConvertToUint64()) + ":" + name;
}

// ---------------------------------------------------------------- stored files

bool Client::FileWrite(const std::string& name, const void* pData, int32_t nSize)
{
    if (!IsLoggedOn() || !IsFileName(name) || nSize < 0 || static_cast<size_t>(nSize) > kMaxFileBytes ||
        (nSize > 0 && !pData))
        return false;
    const std::string bytes(static_cast<const char*>(pData), static_cast<size_t>(nSize));
    const XServiceReplyPtr reply = m_Connection.CallScript(
        m_uFileWriteScript, {},
        {m_Settings.space, FormatId(m_Id.ConvertToUint64()), name, bytes, std::to_string(kMaxFileName),
         std::to_string(kMaxFileBytes), std::to_string(kMaxFiles)});
    // A refusal of the service's access control is logged by the connection.
    if (reply && reply->Is(XServiceReply::kError) && !XServiceConnection::IsAccessRefusal(reply->Text()))
        XServiceLog("a file was not stored: " + XServiceConnection::Printable(reply->Text()));
    return reply && reply->Is(XServiceReply::kInteger) && reply->nInteger == 1;
}

int32_t Client::FileRead(const std::string& name, void* pData, int32_t nSize)
{
    if (!IsLoggedOn() || !IsFileName(name) || nSize <= 0 || !pData)
        return 0;
    const XServiceReplyPtr reply = m_Connection.Call({"GET", FileKey(name)});
    if (!reply || !reply->Is(XServiceReply::kString))
        return 0;
    const size_t uCount = std::min<size_t>(reply->uCount, static_cast<size_t>(nSize));
    if (uCount)
        std::memcpy(pData, reply->pText, uCount);
    return static_cast<int32_t>(uCount);
}

bool Client::FileExists(const std::string& name)
{
    if (!IsLoggedOn() || !IsFileName(name))
        return false;
    const XServiceReplyPtr reply = m_Connection.Call({"EXISTS", FileKey(name)});
    return reply && reply->Is(XServiceReply::kInteger) && reply->nInteger == 1;
}

bool Client::FileDelete(const std::string& name)
{
    if (!IsLoggedOn() || !IsFileName(name))
        return false;
    const XServiceReplyPtr reply =
        m_Connection.CallScript(m_uFileDeleteScript, {}, {m_Settings.space, FormatId(m_Id.ConvertToUint64()), name});
    return reply && reply->Is(XServiceReply::kInteger) && reply->nInteger == 1;
}

int32_t Client::GetFileSize(const std::string& name)
{
    if (!IsLoggedOn() || !IsFileName(name))
        return -1;
    const XServiceReplyPtr exists = m_Connection.Call({"EXISTS", FileKey(name)});
    if (!exists || !exists->Is(XServiceReply::kInteger) || exists->nInteger != 1)
        return -1;
    const XServiceReplyPtr reply = m_Connection.Call({"STRLEN", FileKey(name)});
    if (!reply || !reply->Is(XServiceReply::kInteger) || reply->nInteger < 0 ||
        reply->nInteger > static_cast<int64_t>(kMaxFileBytes))
        return -1;
    return static_cast<int32_t>(reply->nInteger);
}

// ---------------------------------------------------------------- achievements

bool Client::SetAchievement(const std::string& name)
{
    if (!IsLoggedOn() || !IsName(name, kMaxAchievementName))
        return false;
    if (std::find(m_SetAchievements.begin(), m_SetAchievements.end(), name) == m_SetAchievements.end())
        m_SetAchievements.push_back(name);
    return true;
}

bool Client::StoreStats()
{
    if (!IsLoggedOn())
        return false;
    if (m_SetAchievements.empty())
        return true;
    std::vector<std::string> args = {"SADD", m_Settings.space + ":ach:" + FormatId(m_Id.ConvertToUint64())};
    args.insert(args.end(), m_SetAchievements.begin(), m_SetAchievements.end());
    const XServiceReplyPtr reply = m_Connection.Call(args);
    if (!reply || !reply->Is(XServiceReply::kInteger))
        return false;
    m_SetAchievements.clear();
    return true;
}

std::vector<std::string> Client::GetStoredAchievements()
{
    std::vector<std::string> names;
    const XServiceReplyPtr reply =
        m_Connection.Call({"SMEMBERS", m_Settings.space + ":ach:" + FormatId(m_Id.ConvertToUint64())});
    if (reply && reply->Is(XServiceReply::kArray))
        for (uint32_t i = 0; i < reply->uCount; ++i)
            names.emplace_back(reply->At(i).Text());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- leaderboards

SteamAPICall_t Client::FindOrCreateLeaderboard(const std::string& name, int32_t iSortMethod, int32_t iDisplayType)
{
    if (!IsLoggedOn() || !IsBoardName(name) || (iSortMethod != 1 && iSortMethod != 2) || iDisplayType < 1 ||
        iDisplayType > 3)
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    m_Connection.RunScript(m_uFindBoardScript, {},
                           {m_Settings.space, name, std::to_string(iSortMethod), std::to_string(iDisplayType)},
                           [this, hCall, name](const XServiceReply* pReply) {
                               LeaderboardFindResult_t result;
                               int32_t nHandle = 0, nEntries = 0;
                               if (pReply && pReply->Is(XServiceReply::kArray) && ToInt32(pReply->At(0), &nHandle) &&
                                   nHandle > 0 && ToInt32(pReply->At(1), &nEntries) && nEntries >= 0)
                               {
                                   result.m_Leaderboard = static_cast<SteamLeaderboard_t>(nHandle);
                                   result.m_bFound = true;
                                   auto it = std::find_if(m_Boards.begin(), m_Boards.end(), [&](const KnownBoard& b) {
                                       return b.hBoard == result.m_Leaderboard;
                                   });
                                   // The name the board keeps, not the one searched
                                   // for: the caller compares the two.
                                   const std::string_view kept = pReply->At(2).Text();
                                   if (it == m_Boards.end())
                                       it = m_Boards.insert(m_Boards.end(), KnownBoard{result.m_Leaderboard, "", 0});
                                   it->name.assign(kept.data(), kept.size());
                                   it->nEntries = nEntries;
                               }
                               FinishCall(hCall, result, pReply == nullptr);
                           });
    return hCall;
}

const char* Client::GetLeaderboardName(SteamLeaderboard_t hBoard) const
{
    for (const KnownBoard& board : m_Boards)
        if (board.hBoard == hBoard)
            return board.name.c_str();
    return "";
}

int32_t Client::GetLeaderboardEntryCount(SteamLeaderboard_t hBoard) const
{
    for (const KnownBoard& board : m_Boards)
        if (board.hBoard == hBoard)
            return board.nEntries;
    return 0;
}

SteamAPICall_t Client::UploadLeaderboardScore(SteamLeaderboard_t hBoard, int32_t iMethod, int32_t nScore,
                                              const int32_t* pDetails, int32_t nDetails)
{
    if (!IsLoggedOn() || hBoard == 0 || (iMethod != 1 && iMethod != 2) || nDetails < 0 || nDetails > kDetails)
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    m_Connection.RunScript(m_uUploadScript, {},
                           {m_Settings.space, std::to_string(hBoard), FormatId(m_Id.ConvertToUint64()),
                            std::to_string(iMethod), std::to_string(nScore), PackDetails(pDetails, nDetails)},
                           [this, hCall, hBoard, nScore](const XServiceReply* pReply) {
                               LeaderboardScoreUploaded_t result;
                               result.m_Leaderboard = hBoard;
                               result.m_Score = nScore;
                               int32_t nChanged = 0, nEntries = 0;
                               if (pReply && pReply->Is(XServiceReply::kArray) && pReply->At(0).nInteger == 1 &&
                                   ToInt32(pReply->At(1), &nChanged) &&
                                   ToInt32(pReply->At(2), &result.m_GlobalRankNew) &&
                                   ToInt32(pReply->At(3), &result.m_GlobalRankPrevious) &&
                                   ToInt32(pReply->At(4), &nEntries))
                               {
                                   result.m_bSuccess = true;
                                   result.m_bScoreChanged = nChanged != 0;
                                   for (KnownBoard& board : m_Boards)
                                       if (board.hBoard == hBoard)
                                           board.nEntries = nEntries;
                               }
                               FinishCall(hCall, result, pReply == nullptr);
                           });
    return hCall;
}

bool Client::ReadDownloadedEntries(const XServiceReply& reply, int32_t* pnTotal, std::vector<LeaderboardEntry>& entries)
{
    entries.clear();
    int32_t nTotal = 0;
    if (!reply.Is(XServiceReply::kArray) || reply.uCount < 1 || (reply.uCount - 1) % 5 != 0 ||
        (reply.uCount - 1) / 5 > static_cast<uint32_t>(kMaxDownloadedEntries) || !ToInt32(reply.At(0), &nTotal) ||
        nTotal < 0)
        return false;
    *pnTotal = nTotal;
    for (uint32_t i = 1; i + 4 < reply.uCount; i += 5)
    {
        LeaderboardEntry entry;
        uint64_t uId = 0;
        const XServiceReply& details = reply.At(i + 3);
        const XServiceReply& name = reply.At(i + 4);
        if (!ParseId(reply.At(i).Text(), &uId) || !ToInt32(reply.At(i + 1), &entry.nRank) || entry.nRank < 1 ||
            !ToInt32(reply.At(i + 2), &entry.nScore) || !details.Is(XServiceReply::kString) ||
            (details.uCount != 0 && details.uCount != kDetails * 4) || !name.Is(XServiceReply::kString))
            return false;
        entry.user = CSteamID(uId);
        entry.name = std::string(name.Text());
        if (!entry.name.empty() && !IsPersonaName(entry.name))
            return false;
        const std::string_view bytes = details.Text();
        for (int32_t d = 0; d < kDetails && !bytes.empty(); ++d)
        {
            uint32_t u = 0;
            for (int32_t b = 3; b >= 0; --b)
                u = u << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(d * 4 + b)]);
            entry.aDetails[d] = static_cast<int32_t>(u);
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

SteamAPICall_t Client::DownloadLeaderboardEntries(SteamLeaderboard_t hBoard, int32_t iRequest, int32_t nStart,
                                                  int32_t nEnd)
{
    if (!IsLoggedOn() || hBoard == 0 || iRequest < 0 || iRequest > 2)
        return k_uAPICallInvalid;
    const SteamAPICall_t hCall = NewCallHandle();
    m_Connection.RunScript(
        m_uDownloadScript, {},
        {m_Settings.space, std::to_string(hBoard), FormatId(m_Id.ConvertToUint64()), std::to_string(iRequest),
         std::to_string(nStart), std::to_string(nEnd)},
        [this, hCall, hBoard](const XServiceReply* pReply) {
            LeaderboardScoresDownloaded_t result;
            result.m_Leaderboard = hBoard;
            Downloaded downloaded;
            int32_t nTotal = 0;
            if (pReply && !ReadDownloadedEntries(*pReply, &nTotal, downloaded.entries))
            {
                XServiceLog("a leaderboard download's answer was not usable");
                FinishCall(hCall, result, true);
                return;
            }
            if (!pReply)
            {
                FinishCall(hCall, result, true);
                return;
            }
            for (KnownBoard& board : m_Boards)
                if (board.hBoard == hBoard)
                    board.nEntries = nTotal;
            for (const LeaderboardEntry& entry : downloaded.entries)
            {
                if (entry.name.empty())
                    continue;
                auto it = std::find_if(m_Personas.begin(), m_Personas.end(),
                                       [&](const auto& known) { return known.first == entry.user; });
                if (it != m_Personas.end())
                    it->second = entry.name;
                else if (m_Personas.size() < kMaxPersonas)
                    m_Personas.emplace_back(entry.user, entry.name);
            }
            downloaded.hEntries = ++m_hLastEntries;
            result.m_Entries = downloaded.hEntries;
            result.m_EntryCount = static_cast<int32_t>(downloaded.entries.size());
            if (m_Downloads.size() == kKeptDownloads)
                m_Downloads.pop_front();
            m_Downloads.push_back(std::move(downloaded));
            FinishCall(hCall, result, false);
        });
    return hCall;
}

bool Client::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t hEntries, int32_t iIndex, CSteamID* pUser,
                                           int32_t* pnRank, int32_t* pnScore, int32_t* pDetails,
                                           int32_t nDetailsMax) const
{
    for (const Downloaded& downloaded : m_Downloads)
    {
        if (downloaded.hEntries != hEntries)
            continue;
        if (iIndex < 0 || static_cast<size_t>(iIndex) >= downloaded.entries.size())
            return false;
        const LeaderboardEntry& entry = downloaded.entries[static_cast<size_t>(iIndex)];
        if (pUser)
            *pUser = entry.user;
        if (pnRank)
            *pnRank = entry.nRank;
        if (pnScore)
            *pnScore = entry.nScore;
        for (int32_t d = 0; pDetails && d < nDetailsMax && d < kDetails; ++d)
            pDetails[d] = entry.aDetails[d];
        return true;
    }
    return false;
}

const char* Client::FindPersonaName(CSteamID id) const
{
    if (id == m_Id)
        return m_Settings.persona.c_str();
    for (const auto& [friendId, name] : m_Friends)
        if (friendId == id && !name.empty())
            return name.c_str();
    for (const auto& [known, name] : m_Personas)
        if (known == id)
            return name.c_str();
    return nullptr;
}
} // namespace Steam
