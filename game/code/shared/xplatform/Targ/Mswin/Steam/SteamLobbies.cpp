/*
 * Turns the answers of the lobby scripts into checked values and keeps the client's view of one
 * current lobby and of the last search. Calls that need the service send a script and return at
 * once; the callbacks later update the cache, post the notices and finish the call handles. Pump,
 * which has to be called regularly, is what starts polls and searches. Create, Join and Clear
 * raise m_uGeneration, and an entry or poll answer that comes back under an older number does not
 * touch the cached lobby. The read functions work on untrusted text, so sizes, kinds and ranges
 * are checked before anything reaches the cache.
 */
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/online/XDatagramEndpoint.h"
#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyScripts.h"

namespace Steam
{
namespace
{
// Refuses an identity of the wrong kind, so a lobby's number cannot pass for a user's. On failure
// *pId keeps its value; ReadEvents relies on that and finds a bad member still unset.
bool ReadId(const XServiceReply& value, CSteamID* pId, uint8_t uKind)
{
    uint64_t uId = 0;
    if (!value.Is(XServiceReply::kString) || !Client::ParseId(value.Text(), &uId) || CSteamID(uId).GetKind() != uKind)
        return false;
    *pId = CSteamID(uId);
    return true;
}

// The range is tested at 64 bits before narrowing, so 4294967296 is refused rather than becoming
// 0.
bool ReadSmall(const XServiceReply& value, uint32_t uMax, uint32_t* puValue)
{
    int64_t n = 0;
    if (!value.ToInteger(&n) || n < 0 || n > uMax)
        return false;
    *puValue = static_cast<uint32_t>(n);
    return true;
}

// {key, value...} within the caps.
bool ReadData(const XServiceReply& value, LobbyData* pData)
{
    if (!value.Is(XServiceReply::kArray) || value.uCount % 2 != 0 || value.uCount / 2 > LobbyClient::kMaxKeys)
        return false;
    // Filled apart from *pData, so a bad pair halfway through leaves the caller's data as it was.
    LobbyData data;
    for (uint32_t i = 0; i + 1 < value.uCount; i += 2)
    {
        const XServiceReply& k = value.At(i);
        const XServiceReply& v = value.At(i + 1);
        // GetData hands the values out as C strings, so an embedded zero byte would cut one short.
        // A key may not be empty but a value may, and its length is tested first so that memchr is
        // not called on an empty value's pointer.
        if (!k.Is(XServiceReply::kString) || !v.Is(XServiceReply::kString) || k.uCount == 0 ||
            k.uCount > LobbyClient::kMaxKey || v.uCount > LobbyClient::kMaxValue ||
            std::memchr(k.pText, '\0', k.uCount) || (v.uCount && std::memchr(v.pText, '\0', v.uCount)))
            return false;
        data.emplace_back(std::string(k.Text()), std::string(v.Text()));
    }
    *pData = std::move(data);
    return true;
}

// Checks the shape of a stream position: one to twenty digits on both sides of a single dash.
// "1700-0" passes; "-5", "17-" and "1-2-3" do not, the last because its second dash is not a
// digit.
bool IsStreamId(std::string_view text)
{
    const size_t uDash = text.find('-');
    if (uDash == std::string_view::npos || uDash == 0 || uDash > 20 || text.size() - uDash - 1 == 0 ||
        text.size() - uDash - 1 > 20)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != uDash && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

// Appends as it goes, so a refusal can leave part of the events behind; ReadLobbySnapshot passes
// its own local poll and drops it then. *pLast moves on before an event is judged, so one that is
// passed over is not asked for again. With no entries it stays untouched, which TakeSnapshot takes
// as "keep the old position".
bool ReadEvents(const XServiceReply& value, std::vector<LobbyEvent>* pEvents, std::string* pLast)
{
    if (!value.Is(XServiceReply::kArray) || value.uCount > LobbyClient::kMaxEvents)
        return false;
    for (uint32_t i = 0; i < value.uCount; ++i)
    {
        const XServiceReply& entry = value.At(i);
        const XServiceReply& fields = entry.At(1);
        if (!IsStreamId(entry.At(0).Text()) || !fields.Is(XServiceReply::kArray) || fields.uCount % 2 != 0 ||
            fields.uCount > 16)
            return false;
        *pLast = std::string(entry.At(0).Text());
        LobbyEvent event;
        // Fields are matched by name, in whatever order they come. A name not listed here, or a
        // value that does not parse, leaves the event's default in place instead of refusing the
        // whole answer.
        for (uint32_t f = 0; f + 1 < fields.uCount; f += 2)
        {
            const std::string_view name = fields.At(f).Text();
            const XServiceReply& field = fields.At(f + 1);
            if (name == "kind")
                event.kind = std::string(field.Text().substr(0, 16));
            else if (name == "member")
                ReadId(field, &event.member, CSteamID::kUser);
            else if (name == "maker")
                ReadId(field, &event.maker, CSteamID::kUser);
            else if (name == "state")
                ReadSmall(field, 0xFF, &event.uState);
        }
        // An event the client does not know is passed over; one naming no
        // member where it must is too.
        if ((event.kind == "member" || event.kind == "owner") && !event.member.IsValid())
            continue;
        pEvents->push_back(std::move(event));
    }
    return true;
}
} // namespace

bool ParseEndpoint(std::string_view text, uint32_t* puIp, uint16_t* puPort)
{
    if (text.size() < 4 || text.size() > 32 || text.substr(0, 4) != "udp:")
        return false;
    const std::string_view rest = text.substr(4);
    const size_t uColon = rest.rfind(':');
    if (uColon == std::string_view::npos || uColon == 0 || uColon + 1 >= rest.size())
        return false;
    // The text is at most 32 bytes, so at most 28 follow the prefix and the colon sits at index 26
    // or lower. The copy therefore fits, and the zeroed array ends the string.
    char aIp[32] = {};
    std::memcpy(aIp, rest.data(), uColon);
    uint32_t uIp = 0;
    // Zero is refused for the address here and for the port below, because ReadLobbySnapshot
    // stores 0 and 0 for a member without a usable endpoint.
    if (!XDatagramEndpoint::ParseIp(aIp, &uIp) || uIp == 0)
        return false;
    const std::string_view port = rest.substr(uColon + 1);
    uint32_t uPort = 0;
    // The parse must end exactly at the end of the text; "3074x" would otherwise count as 3074.
    const auto result = std::from_chars(port.data(), port.data() + port.size(), uPort);
    if (result.ec != std::errc() || result.ptr != port.data() + port.size() || uPort == 0 || uPort > 65535)
        return false;
    *puIp = uIp;
    *puPort = static_cast<uint16_t>(uPort);
    return true;
}

// Reads a hexadecimal or a signed decimal number into 32 bits, accepting -2147483648 to
// 4294967295. "-1" and "0xFFFFFFFF" both give 0xFFFFFFFF, the same bits AddFilter makes of a
// negative value. A bare "0x" is too short for the first branch and fails in the decimal one,
// where the parse stops at the x.
bool ParseLobbyNumber(std::string_view text, uint32_t* puValue)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        const std::string_view digits = text.substr(2);
        if (digits.size() > 8)
            return false;
        uint32_t uValue = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), uValue, 16);
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
            return false;
        *puValue = uValue;
        return true;
    }
    const bool bNegative = !text.empty() && text[0] == '-';
    const std::string_view digits = bNegative ? text.substr(1) : text;
    // Ten digits cannot overflow the 64-bit value, so the range test further down sees the true
    // number. A second minus sign, as in "--5", is refused by from_chars, which takes no sign for
    // an unsigned type.
    if (digits.empty() || digits.size() > 10 || digits[0] == '+')
        return false;
    uint64_t uValue = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), uValue);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
        uValue > (bNegative ? 0x80000000ull : 0xFFFFFFFFull))
        return false;
    *puValue = bNegative ? static_cast<uint32_t>(0x100000000ull - uValue) : static_cast<uint32_t>(uValue);
    return true;
}

// Shared by the answers to a join and to a poll. *pPoll is written at the very end, so a refused
// answer changes nothing for the caller.
bool ReadLobbySnapshot(const XServiceReply& reply, LobbyPoll* pPoll)
{
    // {'in', owner, {member, endpoint...}, version, fresh, data, events,
    // type, limit, joinable}
    LobbyPoll poll;
    const XServiceReply& members = reply.At(2);
    uint32_t uFresh = 0, uJoinable = 0;
    if (!reply.Is(XServiceReply::kArray) || reply.At(0).Text() != "in" ||
        !ReadId(reply.At(1), &poll.owner, CSteamID::kUser) || !members.Is(XServiceReply::kArray) ||
        members.uCount % 2 != 0 || members.uCount / 2 > LobbyClient::kMaxMembers ||
        !ReadSmall(reply.At(3), 0x7FFFFFFF, &poll.uVersion) || !ReadSmall(reply.At(4), 1, &uFresh) ||
        !ReadSmall(reply.At(7), 3, &poll.uType) || !ReadSmall(reply.At(8), LobbyClient::kMaxMembers, &poll.uLimit) ||
        !ReadSmall(reply.At(9), 1, &uJoinable))
        return false;
    for (uint32_t i = 0; i + 1 < members.uCount; i += 2)
    {
        LobbyMember member;
        if (!ReadId(members.At(i), &member.id, CSteamID::kUser))
            return false;
        // A member without a usable endpoint stays a member; no datagram
        // is taken from it or sent to it.
        if (!ParseEndpoint(members.At(i + 1).Text(), &member.uIp, &member.uPort))
            member.uIp = 0, member.uPort = 0;
        poll.members.push_back(member);
    }
    // The data is read just when the answer is marked fresh. Otherwise poll.data stays empty and
    // must not be copied to the cache, which is why TakeSnapshot tests bFresh as well.
    poll.bFresh = uFresh != 0;
    if (poll.bFresh && !ReadData(reply.At(5), &poll.data))
        return false;
    if (!ReadEvents(reply.At(6), &poll.events, &poll.lastEvent))
        return false;
    poll.bJoinable = uJoinable != 0;
    poll.bIn = true;
    *pPoll = std::move(poll);
    return true;
}

// Takes two shapes: {"gone", state, inbox}, and the ten snapshot fields with the inbox after them
// at index 10. For "gone" bIn is never set, and TakePoll tells the two apart by it. Both outputs
// are written together or not at all.
bool ReadLobbyPoll(const XServiceReply& reply, uint32_t uMaxInbox, LobbyPoll* pPoll, std::vector<InboxEntry>* pInbox)
{
    if (!reply.Is(XServiceReply::kArray))
        return false;
    LobbyPoll poll;
    uint32_t uInbox = 0;
    if (reply.At(0).Text() == "gone")
    {
        if (!ReadSmall(reply.At(1), 0xFF, &poll.uGoneState))
            return false;
        uInbox = 2;
    }
    else
    {
        if (!ReadLobbySnapshot(reply, &poll))
            return false;
        uInbox = 10;
    }
    std::vector<InboxEntry> inbox;
    if (!ReadInboxEntries(reply.At(uInbox), uMaxInbox, &inbox))
        return false;
    *pPoll = std::move(poll);
    *pInbox = std::move(inbox);
    return true;
}

// A single bad entry refuses the whole list, and *pLobbies then keeps what it held.
bool ReadLobbyList(const XServiceReply& reply, std::vector<ListedLobby>* pLobbies)
{
    if (!reply.Is(XServiceReply::kArray) || reply.uCount > LobbyClient::kMaxListed)
        return false;
    std::vector<ListedLobby> lobbies;
    for (uint32_t i = 0; i < reply.uCount; ++i)
    {
        const XServiceReply& entry = reply.At(i);
        ListedLobby lobby;
        if (!entry.Is(XServiceReply::kArray) || !ReadId(entry.At(0), &lobby.id, CSteamID::kLobby) ||
            !ReadData(entry.At(1), &lobby.data))
            return false;
        lobbies.push_back(std::move(lobby));
    }
    *pLobbies = std::move(lobbies);
    return true;
}

// Every script is registered with the common part in front of it; the number returned is what
// RunScript is given later. The callbacks of Create, Join, Poll and RunList capture a bare this,
// so the object must still exist when such an answer is delivered.
LobbyClient::LobbyClient(Client& client) : m_Client(client)
{
    XServiceConnection& connection = client.GetConnection();
    const std::string common = LobbyScripts::kCommon;
    m_uCreate = connection.AddScript(common + LobbyScripts::kCreate);
    m_uJoin = connection.AddScript(common + LobbyScripts::kJoin);
    m_uLeave = connection.AddScript(common + LobbyScripts::kLeave);
    m_uSetData = connection.AddScript(common + LobbyScripts::kSetData);
    m_uJoinable = connection.AddScript(common + LobbyScripts::kSetJoinable);
    m_uPoll = connection.AddScript(common + LobbyScripts::kPoll);
    m_uList = connection.AddScript(common + LobbyScripts::kList);
    m_uInvite = connection.AddScript(common + LobbyScripts::kInvite);
}

// Back to being in no lobby. Raising the generation makes the answers still under way stale, and
// m_bKnowVersion at false makes the next poll send an empty version. The search, its filters and
// its results are not touched. The listener runs last, so it sees the emptied member list.
void LobbyClient::Clear()
{
    m_Lobby = CSteamID();
    m_bEntering = false;
    m_Owner = CSteamID();
    m_Members.clear();
    m_Data.clear();
    m_uVersion = 0;
    m_bKnowVersion = false;
    m_LastEvent = "0-0";
    m_uType = 0;
    m_bJoinable = true;
    ++m_uGeneration;
    if (m_MembersListener)
        m_MembersListener();
}

// Clear leaves the two in-flight flags for the callbacks to lower. Here they are lowered by hand:
// with a flag left up and no callback to come, Pump would not poll or search again.
void LobbyClient::Forget()
{
    Clear();
    m_bPollInFlight = false;
    m_bListInFlight = false;
}

// The service's script writes a lobby's data and flag for its owner only:
// a plain no means another member owns the lobby now (the hand-over was
// not yet seen here). A refusal of the access control the connection has
// told already.
void LobbyClient::TellOwnerRefused(const XServiceReply* pReply)
{
    if (pReply && pReply->Is(XServiceReply::kInteger) && pReply->nInteger == 0)
        XServiceLog("the service refused a change of the lobby: this account does not own it");
}

// Join sets m_Lobby before the service has answered, while m_Owner may still come from an earlier
// lobby; hence the test of m_bEntering. This is the cached view, and the service decides again for
// each write.
bool LobbyClient::IsOwner() const
{
    return m_Lobby.IsValid() && !m_bEntering && m_Owner == m_Client.GetId();
}

SteamAPICall_t LobbyClient::Create(int32_t iType, int32_t nMaxMembers)
{
    const SteamAPICall_t hCall = NewCallHandle();
    // Supersedes any Create, Join or poll still waiting for its answer. The callback compares its
    // copy with the member to learn whether it is still the latest.
    const uint32_t uGeneration = ++m_uGeneration;
    m_bEntering = true;
    m_Client.GetConnection().RunScript(
        m_uCreate, {},
        {m_Client.GetSettings().space, Client::FormatId(m_Client.GetId().ConvertToUint64()), std::to_string(iType),
         std::to_string(nMaxMembers)},
        [this, hCall, uGeneration, iType](const XServiceReply* pReply) {
            LobbyCreated_t created;
            CSteamID lobby;
            const bool bMade = pReply && pReply->Is(XServiceReply::kArray) && pReply->At(0).nInteger == 1 &&
                               ReadId(pReply->At(1), &lobby, CSteamID::kLobby) && IsStreamId(pReply->At(2).Text());
            if (bMade && uGeneration == m_uGeneration)
            {
                m_Lobby = lobby;
                m_bEntering = false;
                m_Owner = m_Client.GetId();
                m_Members.assign(1, LobbyMember{m_Client.GetId(), 0, 0});
                m_Client.GetEndpointOf(&m_Members[0].uIp, &m_Members[0].uPort);
                m_Data.clear();
                // A new lobby has no data, so the empty cache counts as known at version 0.
                // TakeSnapshot then leaves the owner's cache alone, and a value set before the
                // first poll is not overwritten.
                m_uVersion = 0;
                m_bKnowVersion = true;
                m_LastEvent = std::string(pReply->At(2).Text());
                m_uType = static_cast<uint32_t>(iType);
                m_bJoinable = true;
                m_uNextPoll = XServiceConnection::NowMs() + kPollMs;
                if (m_MembersListener)
                    m_MembersListener();
            }
            else if (uGeneration == m_uGeneration)
                m_bEntering = false;
            // A lobby made for a superseded call is reported as failed, with no lobby number,
            // since the client does not keep it.
            created.m_eResult = bMade && uGeneration == m_uGeneration ? k_EResultOK : k_EResultFail;
            created.m_Lobby = created.m_eResult == k_EResultOK ? lobby.ConvertToUint64() : 0;
            m_Client.Post(created);
            FinishCall(hCall, created, pReply == nullptr);
            if (created.m_eResult == k_EResultOK)
            {
                LobbyEnter_t enter;
                enter.m_Lobby = created.m_Lobby;
                enter.m_Response = 1;
                m_Client.Post(enter);
            }
            else if (bMade)
                // Created for a lobby given up meanwhile: it is left again.
                Leave(lobby);
        });
    return hCall;
}

SteamAPICall_t LobbyClient::Join(CSteamID lobby)
{
    const SteamAPICall_t hCall = NewCallHandle();
    const uint32_t uGeneration = ++m_uGeneration;
    m_bEntering = true;
    // Set early so that Leave can recognise the lobby while the entry is still under way. Until
    // the answer comes, m_bEntering keeps GetOwner, IsOwner and SetData from treating it as
    // entered.
    m_Lobby = lobby;
    m_Client.GetConnection().RunScript(
        m_uJoin, {},
        {m_Client.GetSettings().space, Client::FormatId(m_Client.GetId().ConvertToUint64()),
         Client::FormatId(lobby.ConvertToUint64())},
        [this, hCall, uGeneration, lobby](const XServiceReply* pReply) {
            LobbyEnter_t enter;
            enter.m_Lobby = lobby.ConvertToUint64();
            // 2 is the response when no usable answer comes. The service's own refusals 2 to 4 are
            // passed on as they are, and 1 is given when the stream position and the snapshot were
            // readable too.
            enter.m_Response = 2;
            LobbyPoll poll;
            if (pReply && pReply->Is(XServiceReply::kArray))
            {
                const int64_t nResponse = pReply->At(0).nInteger;
                if (nResponse == 1 && IsStreamId(pReply->At(1).Text()) && ReadLobbySnapshot(pReply->At(2), &poll))
                    enter.m_Response = 1;
                else if (nResponse >= 2 && nResponse <= 4)
                    enter.m_Response = static_cast<uint32_t>(nResponse);
                else
                    XServiceLog("a lobby's entry answer was not usable");
            }
            const bool bCurrent = uGeneration == m_uGeneration;
            if (enter.m_Response == 1 && bCurrent)
            {
                // Lowered before TakeSnapshot, which asks IsOwner and may call the listener. The
                // position is also set first, because the snapshot replaces it just when it brings
                // events of its own.
                m_bEntering = false;
                m_LastEvent = std::string(pReply->At(1).Text());
                TakeSnapshot(poll);
                m_uNextPoll = XServiceConnection::NowMs() + kPollMs;
            }
            else if (bCurrent)
                Clear();
            else if (enter.m_Response == 1)
            {
                // Entered a lobby given up meanwhile: left again, unseen.
                Leave(lobby);
                return;
            }
            m_Client.Post(enter);
            FinishCall(hCall, enter, pReply == nullptr);
        });
    return hCall;
}

// Tells the service and does not wait for it; the answer is ignored. The lobby need not be the
// current one, which the callbacks of Create and Join use to give back a lobby nobody wants any
// more.
void LobbyClient::Leave(CSteamID lobby)
{
    if (!lobby.IsValid())
        return;
    m_Client.GetConnection().RunScript(m_uLeave, {},
                                       {m_Client.GetSettings().space,
                                        Client::FormatId(m_Client.GetId().ConvertToUint64()),
                                        Client::FormatId(lobby.ConvertToUint64())},
                                       [](const XServiceReply*) {});
    // This also holds for a lobby still being joined: Clear raises the generation, so an entry
    // that is granted later is seen as stale and left again.
    if (lobby == m_Lobby)
        Clear();
}

// Changes the cache first and then sends the write, so GetData shows the new value at once. True
// means the change was accepted here, not that the service has made it. A null value is stored as
// an empty one; it does not remove the key.
bool LobbyClient::SetData(CSteamID lobby, const char* pszKey, const char* pszValue)
{
    if (lobby != m_Lobby || !IsOwner() || !pszKey || !*pszKey)
        return false;
    const std::string key(pszKey);
    const std::string value(pszValue ? pszValue : "");
    if (key.size() > kMaxKey || value.size() > kMaxValue)
        return false;
    auto it = std::find_if(m_Data.begin(), m_Data.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == m_Data.end())
    {
        // The cap applies to new keys alone; a full lobby can still change the values it has.
        if (m_Data.size() >= kMaxKeys)
            return false;
        m_Data.emplace_back(key, value);
    }
    else
        it->second = value;
    m_Client.GetConnection().RunScript(m_uSetData, {},
                                       {m_Client.GetSettings().space,
                                        Client::FormatId(m_Client.GetId().ConvertToUint64()),
                                        Client::FormatId(lobby.ConvertToUint64()), key, value},
                                       &TellOwnerRefused);
    return true;
}

// Uses the script of SetData with a further "del" argument, which sets a removal apart from
// storing an empty value. A key that is not in the cache is sent all the same and gives true.
bool LobbyClient::DeleteData(CSteamID lobby, const char* pszKey)
{
    if (lobby != m_Lobby || !IsOwner() || !pszKey || !*pszKey || std::strlen(pszKey) > kMaxKey)
        return false;
    const std::string key(pszKey);
    m_Data.erase(std::remove_if(m_Data.begin(), m_Data.end(), [&](const auto& entry) { return entry.first == key; }),
                 m_Data.end());
    m_Client.GetConnection().RunScript(m_uSetData, {},
                                       {m_Client.GetSettings().space,
                                        Client::FormatId(m_Client.GetId().ConvertToUint64()),
                                        Client::FormatId(lobby.ConvertToUint64()), key, "", "del"},
                                       &TellOwnerRefused);
    return true;
}

bool LobbyClient::SetJoinable(CSteamID lobby, bool bJoinable)
{
    if (lobby != m_Lobby || !IsOwner())
        return false;
    // Takes effect here at once, but later snapshots overwrite it with the service's value, so a
    // change the service refused does not last.
    m_bJoinable = bJoinable;
    m_Client.GetConnection().RunScript(m_uJoinable, {},
                                       {m_Client.GetSettings().space,
                                        Client::FormatId(m_Client.GetId().ConvertToUint64()),
                                        Client::FormatId(lobby.ConvertToUint64()), bJoinable ? "1" : "0"},
                                       &TellOwnerRefused);
    return true;
}

// True says that the request was handed to the connection. The script's answer is ignored, so a
// name the service does not accept is not reported here.
bool LobbyClient::Invite(const std::string& name)
{
    if (!m_Lobby.IsValid() || m_bEntering)
        return false;
    m_Client.GetConnection().RunScript(m_uInvite, {},
                                       {m_Client.GetSettings().space,
                                        Client::FormatId(m_Client.GetId().ConvertToUint64()),
                                        Client::FormatId(m_Lobby.ConvertToUint64()), name},
                                       [](const XServiceReply*) {});
    return true;
}

// The current lobby is read from the live cache even if the last search lists it too; other
// lobbies come from the search's copy. The pointer goes into these containers, so it must not be
// kept across a write, a snapshot, a Clear or a new list.
const LobbyData* LobbyClient::DataOf(CSteamID lobby) const
{
    if (lobby.IsValid() && lobby == m_Lobby && !m_bEntering)
        return &m_Data;
    for (const ListedLobby& listed : m_Listed)
        if (listed.id == lobby)
            return &listed.data;
    return nullptr;
}

// A missing key and an empty value both give "". The returned text belongs to the cache and lasts
// until that data is changed or replaced.
const char* LobbyClient::GetData(CSteamID lobby, const char* pszKey) const
{
    const LobbyData* pData = DataOf(lobby);
    if (pData && pszKey)
        for (const auto& [key, value] : *pData)
            if (key == pszKey)
                return value.c_str();
    return "";
}

int32_t LobbyClient::GetDataCount(CSteamID lobby) const
{
    const LobbyData* pData = DataOf(lobby);
    return pData ? static_cast<int32_t>(pData->size()) : 0;
}

// Entries stand in the order they were added, and a removal moves the later ones down: after index
// 1 of three is deleted, the former index 2 is found at 1. A loop that deletes while it counts up
// would skip entries.
const std::pair<std::string, std::string>* LobbyClient::GetDataAt(CSteamID lobby, int32_t iIndex) const
{
    const LobbyData* pData = DataOf(lobby);
    if (!pData || iIndex < 0 || static_cast<size_t>(iIndex) >= pData->size())
        return nullptr;
    return &(*pData)[static_cast<size_t>(iIndex)];
}

CSteamID LobbyClient::GetOwner(CSteamID lobby) const
{
    return lobby.IsValid() && lobby == m_Lobby && !m_bEntering ? m_Owner : CSteamID();
}

// Port 0 marks a member whose endpoint was not usable, and such a member is not found. On false
// the outputs are left as they were.
bool LobbyClient::FindEndpoint(CSteamID member, uint32_t* puIp, uint16_t* puPort) const
{
    for (const LobbyMember& m : m_Members)
        if (m.id == member && m.uPort != 0)
        {
            *puIp = m.uIp;
            *puPort = m.uPort;
            return true;
        }
    return false;
}

void LobbyClient::TakeSnapshot(const LobbyPoll& poll)
{
    // Must come before the data below, where IsOwner compares against the owner this snapshot
    // names.
    m_Owner = poll.owner;
    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has. Order counts: the same members in another order are a
    // change.
    const bool bMembersChanged =
        poll.members.size() != m_Members.size() ||
        !std::equal(poll.members.begin(), poll.members.end(), m_Members.begin(), [](const auto& a, const auto& b) {
            return a.id == b.id && a.uIp == b.uIp && a.uPort == b.uPort;
        });
    m_Members = poll.members;
    if (poll.bFresh)
    {
        // The owner's own writes stay as the cache holds them: a poll may
        // carry data older than a write still on its way.
        if (!IsOwner() || !m_bKnowVersion)
            m_Data = poll.data;
        m_uVersion = poll.uVersion;
        m_bKnowVersion = true;
    }
    if (!poll.lastEvent.empty())
        m_LastEvent = poll.lastEvent;
    m_uType = poll.uType;
    m_bJoinable = poll.bJoinable;
    if (bMembersChanged && m_MembersListener)
        m_MembersListener();
}

// Sends the known version, the last event and the last inbox entry, so one request serves the
// lobby and the inbox. The generation is copied but not raised, as a poll supersedes nothing.
void LobbyClient::Poll()
{
    m_bPollInFlight = true;
    const uint32_t uGeneration = m_uGeneration;
    m_Client.GetConnection().RunScript(
        m_uPoll, {},
        {m_Client.GetSettings().space, Client::FormatId(m_Client.GetId().ConvertToUint64()),
         Client::FormatId(m_Lobby.ConvertToUint64()), m_bKnowVersion ? std::to_string(m_uVersion) : std::string(),
         m_LastEvent, m_Client.GetLastInbox(), std::to_string(Client::kInboxBatch)},
        [this, uGeneration](const XServiceReply* pReply) {
            // Lowered even for a stale answer; otherwise Pump would wait for good and never poll
            // the next lobby.
            m_bPollInFlight = false;
            if (uGeneration == m_uGeneration)
                TakePoll(pReply);
        });
}

// Without an answer the cache stays as it is, and Pump asks again at its next time.
void LobbyClient::TakePoll(const XServiceReply* pReply)
{
    if (!pReply)
        return;
    LobbyPoll poll;
    std::vector<InboxEntry> inbox;
    if (!ReadLobbyPoll(*pReply, Client::kInboxBatch, &poll, &inbox))
    {
        XServiceLog("a lobby poll's answer was not usable");
        return;
    }
    // Done before the branch, because an answer that says the lobby is gone carries inbox entries
    // as well.
    m_Client.TakeInboxEntries(inbox);
    const CSteamID lobby = m_Lobby;
    if (!poll.bIn)
    {
        LobbyKicked_t kicked;
        kicked.m_Lobby = lobby.ConvertToUint64();
        kicked.m_Admin = 0;
        kicked.m_bDueToDisconnect = poll.uGoneState != 0x08;
        // The lobby is dropped before the notice is posted, so its handler does not find it still
        // current.
        Clear();
        m_Client.Post(kicked);
        return;
    }
    // The members and owner are brought up to date before the updates are posted. Owner events
    // need no notice below, as the snapshot has already set the new owner.
    TakeSnapshot(poll);
    for (const LobbyEvent& event : poll.events)
    {
        if (event.kind != "member" || event.member == m_Client.GetId())
            continue;
        LobbyChatUpdate_t update;
        update.m_Lobby = lobby.ConvertToUint64();
        update.m_UserChanged = event.member.ConvertToUint64();
        // With no valid maker in the event, the change counts as the member's own.
        update.m_MakingChange = event.maker.IsValid() ? event.maker.ConvertToUint64() : update.m_UserChanged;
        update.m_StateChange = event.uState;
        m_Client.Post(update);
    }
}

void LobbyClient::AddFilter(const char* pszKey, int32_t nValue, int32_t iComparison)
{
    if (!pszKey || !*pszKey || std::strlen(pszKey) > kMaxKey || m_Filters.size() >= kMaxFilters)
        return;
    // A negative value keeps its bits: -1 is stored as 4294967295, and RunList sends it in that
    // unsigned form.
    m_Filters.push_back(LobbyFilter{pszKey, static_cast<uint32_t>(nValue), iComparison});
}

SteamAPICall_t LobbyClient::RequestList()
{
    // A request still waiting for its time is replaced: its answer never
    // comes.
    m_hList = NewCallHandle();
    // Moved away so that filters added from now on belong to the next request. A moved-from vector
    // has no specified content, hence the clear. Nothing is sent here; Pump does that when the
    // time comes.
    m_ListFilters = std::move(m_Filters);
    m_Filters.clear();
    return m_hList;
}

void LobbyClient::RunList()
{
    m_bListInFlight = true;
    const SteamAPICall_t hCall = m_hList;
    // Emptied before sending, so a RequestList made while this search runs waits under a handle of
    // its own, and this one still finishes under hCall.
    m_hList = k_uAPICallInvalid;
    std::vector<std::string> args = {m_Client.GetSettings().space, std::to_string(kMaxListed),
                                     std::to_string(kListBudget)};
    // Three arguments per filter follow the three fixed ones, so two filters make nine in all.
    for (const LobbyFilter& filter : m_ListFilters)
    {
        args.push_back(filter.key);
        args.push_back(std::to_string(filter.uValue));
        args.push_back(std::to_string(filter.nComparison));
    }
    m_Client.GetConnection().RunScript(m_uList, {}, args, [this, hCall](const XServiceReply* pReply) {
        m_bListInFlight = false;
        m_uLastListAnswer = XServiceConnection::NowMs();
        m_bListAnswered = true;
        std::vector<ListedLobby> lobbies;
        if (pReply && !ReadLobbyList(*pReply, &lobbies))
            XServiceLog("a lobby list's answer was not usable");
        // A missing or unusable answer empties the results as well, and the count posted is then
        // 0. They are replaced before the notice goes out, so GetListed already matches the count.
        m_Listed = std::move(lobbies);
        LobbyMatchList_t list;
        list.m_LobbiesMatching = static_cast<uint32_t>(m_Listed.size());
        m_Client.Post(list);
        FinishCall(hCall, list, pReply == nullptr);
    });
}

CSteamID LobbyClient::GetListed(int32_t iIndex) const
{
    if (iIndex < 0 || static_cast<size_t>(iIndex) >= m_Listed.size())
        return CSteamID();
    return m_Listed[static_cast<size_t>(iIndex)].id;
}

// Sends nothing while disconnected; a waiting search keeps its handle and goes out later. At most
// one poll and one search are under way at a time.
void LobbyClient::Pump()
{
    if (!m_Client.GetConnection().IsConnected())
        return;
    const uint64_t uNow = XServiceConnection::NowMs();
    if (m_Lobby.IsValid() && !m_bEntering && !m_bPollInFlight && uNow >= m_uNextPoll)
    {
        // Counted from now rather than from the time that was due, so a long stall is followed by
        // one poll and not by a burst.
        m_uNextPoll = uNow + kPollMs;
        Poll();
    }
    // The first search goes out without delay. Later ones wait kListIntervalMs from the previous
    // answer, not from the previous request, so a slow service is asked less often.
    if (m_hList != k_uAPICallInvalid && !m_bListInFlight &&
        (!m_bListAnswered || uNow >= m_uLastListAnswer + kListIntervalMs))
        RunList();
}
} // namespace Steam
