#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sys/random.h>

#include "platform/online/XServiceLog.h"
#include "xplatform/Targ/Mswin/Steam/SteamClientScripts.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"
#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"
#include "xplatform/Targ/Mswin/Steam/SteamVoice.h"

namespace Steam
{
namespace
{
// Stream ids "<ms>-<seq>" in their order.
bool IsStreamAfter(std::string_view a, std::string_view b)
{
    auto split = [](std::string_view id, uint64_t* puMs, uint64_t* puSeq) {
        const size_t uDash = id.find('-');
        *puMs = *puSeq = 0;
        if (uDash == std::string_view::npos)
            return;
        std::from_chars(id.data(), id.data() + uDash, *puMs);
        std::from_chars(id.data() + uDash + 1, id.data() + id.size(), *puSeq);
    };
    uint64_t uMsA = 0, uSeqA = 0, uMsB = 0, uSeqB = 0;
    split(a, &uMsA, &uSeqA);
    split(b, &uMsB, &uSeqB);
    return uMsA > uMsB || (uMsA == uMsB && uSeqA > uSeqB);
}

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

// Seconds and microseconds of the service's TIME, as text.
bool ReadTime(const XServiceReply& seconds, const XServiceReply& micros, int64_t* pnMicros)
{
    int64_t nSeconds = 0, nMicros = 0;
    if (!seconds.ToInteger(&nSeconds) || !micros.ToInteger(&nMicros) || nSeconds < 0 || nSeconds > (int64_t(1) << 40) ||
        nMicros < 0 || nMicros >= 1000000)
        return false;
    *pnMicros = nSeconds * 1000000 + nMicros;
    return true;
}

std::string MakeNonce()
{
    uint8_t aBytes[16] = {};
    size_t uGot = 0;
    while (uGot < sizeof(aBytes))
    {
        const ssize_t n = getrandom(aBytes + uGot, sizeof(aBytes) - uGot, 0);
        if (n <= 0)
            break;
        uGot += static_cast<size_t>(n);
    }
    static const char c_aHex[] = "0123456789abcdef";
    std::string nonce;
    for (const uint8_t b : aBytes)
    {
        nonce += c_aHex[b >> 4];
        nonce += c_aHex[b & 15];
    }
    std::memset(aBytes, 0, sizeof(aBytes));
    return nonce;
}
} // namespace

std::string_view InboxEntry::Field(std::string_view name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

bool ReadInboxEntries(const XServiceReply& entries, uint32_t uMax, std::vector<InboxEntry>* pEntries)
{
    if (!entries.Is(XServiceReply::kArray))
        return false;
    for (uint32_t i = 0; i < entries.uCount && i < uMax; ++i)
    {
        // {id, {field, value, ...}}; anything else is skipped whole.
        const XServiceReply& entry = entries.At(i);
        const XServiceReply& fields = entry.At(1);
        if (!IsStreamId(entry.At(0).Text()) || !fields.Is(XServiceReply::kArray) || fields.uCount % 2 != 0 ||
            fields.uCount > 32)
            continue;
        InboxEntry kept;
        kept.id = std::string(entry.At(0).Text());
        for (uint32_t f = 0; f + 1 < fields.uCount; f += 2)
            kept.fields.emplace_back(fields.At(f).Text().substr(0, 256), fields.At(f + 1).Text().substr(0, 256));
        pEntries->push_back(std::move(kept));
    }
    return true;
}

Client::Client(const ClientSettings& settings) : m_Settings(settings)
{
    m_uLoginScript = m_Connection.AddScript(ClientScripts::kLogin);
    m_uHeartbeatScript = m_Connection.AddScript(ClientScripts::kHeartbeat);
    m_Connection.SetLiveness(m_Settings.uLivenessMs);
    m_Connection.SetListener([this](XServiceConnection::Event eEvent) { OnConnectionEvent(eEvent); });
    // The parts add their scripts before the first connection loads them.
    AddDataScripts();
    m_Lobbies = std::make_unique<LobbyClient>(*this);
    m_Voice = std::make_unique<VoiceClient>(m_Settings.voiceFile);
    MakePeers();
}

void Client::MakePeers()
{
    m_Peers = std::make_unique<PeerClient>(
        m_Id,
        [this](CSteamID member, uint32_t* puIp, uint16_t* puPort) {
            return m_Lobbies->FindEndpoint(member, puIp, puPort);
        },
        &m_Endpoint,
        [this](int32_t iCallback, const void* pData, size_t uSize) {
            PostedCallback posted;
            posted.iCallback = iCallback;
            posted.data.assign(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + uSize);
            m_Posted.push_back(std::move(posted));
        });
    m_Lobbies->SetMembersListener([this] { m_Peers->MembersChanged(); });
}

bool Client::GetEndpointOf(uint32_t* puIp, uint16_t* puPort) const
{
    if (!m_Endpoint.IsOpen())
        return false;
    *puIp = m_Endpoint.GetIp();
    *puPort = m_Endpoint.GetPort();
    return true;
}

void Client::TakeInboxEntries(const std::vector<InboxEntry>& entries)
{
    for (const InboxEntry& entry : entries)
    {
        // The heartbeat and the lobby poll both read the inbox: an entry
        // one of them has taken already is not taken twice.
        if (!IsStreamAfter(entry.id, m_LastInbox))
            continue;
        m_LastInbox = entry.id;
        // Any player may append to another's inbox (an invite is how one
        // reaches a friend), so a shutdown there is nobody's to give: only
        // the administrator's notices shut the client down.
        if (entry.Field("kind") == "shutdown")
            XServiceLog("a shutdown notice in the inbox was ignored: only the administrator's notices are honoured");
        else
        {
            if (m_Inbox.size() == kMaxKeptInbox)
                m_Inbox.pop_front();
            m_Inbox.push_back(entry);
        }
    }
}

void Client::TakeAdminNotices(const std::vector<InboxEntry>& entries)
{
    for (const InboxEntry& entry : entries)
    {
        if (!IsStreamAfter(entry.id, m_LastAdmin))
            continue;
        m_LastAdmin = entry.id;
        if (entry.Field("kind") == "shutdown")
            Post(SteamShutdown_t());
    }
}

Client::~Client()
{
    Shutdown();
}

bool Client::ParseId(std::string_view text, uint64_t* puId)
{
    if (text.size() != 16)
        return false;
    uint64_t uValue = 0;
    for (const char c : text)
    {
        uint32_t uDigit = 0;
        if (c >= '0' && c <= '9')
            uDigit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            uDigit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        uValue = uValue << 4 | uDigit;
    }
    if ((uValue & 0x00FFFFFFFFFFFFFFull) == 0)
        return false;
    *puId = uValue;
    return true;
}

std::string Client::FormatId(uint64_t uId)
{
    static const char c_aHex[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, uId >>= 4)
        text[static_cast<size_t>(i)] = c_aHex[uId & 15];
    return text;
}

bool Client::IsAccountName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxAccount)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

bool Client::IsPersonaName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxPersona)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::vector<std::string> Client::LoginArgs() const
{
    std::vector<std::string> args = {m_Settings.space, m_Settings.account, m_Settings.persona, m_EndpointAddress,
                                     m_Nonce, std::to_string(m_Settings.uLivenessMs)};
    args.insert(args.end(), m_Settings.friends.begin(), m_Settings.friends.end());
    return args;
}

bool Client::TakeLogin(const XServiceReply& reply)
{
    // {identity, last inbox entry, seconds, microseconds, {friend, name}...,
    // last notice of the administrator}
    uint64_t uId = 0;
    int64_t nMicros = 0;
    const XServiceReply& friends = reply.At(4);
    if (!reply.Is(XServiceReply::kArray) || !ParseId(reply.At(0).Text(), &uId) ||
        CSteamID(uId).GetKind() != CSteamID::kUser || !IsStreamId(reply.At(1).Text()) ||
        !ReadTime(reply.At(2), reply.At(3), &nMicros) || !friends.Is(XServiceReply::kArray) ||
        friends.uCount % 2 != 0 || friends.uCount / 2 > kMaxFriends || !IsStreamId(reply.At(5).Text()))
        return false;
    std::vector<std::pair<CSteamID, std::string>> list;
    for (uint32_t i = 0; i + 1 < friends.uCount; i += 2)
    {
        uint64_t uFriend = 0;
        std::string name(friends.At(i + 1).Text());
        if (!ParseId(friends.At(i).Text(), &uFriend) || (!name.empty() && !IsPersonaName(name)))
            return false;
        list.emplace_back(CSteamID(uFriend), std::move(name));
    }
    m_Id = CSteamID(uId);
    m_Friends = std::move(list);
    // Entries from before this sign-in are old news (a shutdown notice of
    // an earlier session among them).
    m_LastInbox = std::string(reply.At(1).Text());
    m_LastAdmin = std::string(reply.At(5).Text());
    m_nServerMicros = nMicros;
    m_uLastAnswerMs = XServiceConnection::NowMs();
    m_uNextHeartbeatMs = m_uLastAnswerMs + m_Settings.uHeartbeatMs;
    m_bSignedIn = true;
    return true;
}

bool Client::Init()
{
    Shutdown();
    if (!IsAccountName(m_Settings.account) || !IsPersonaName(m_Settings.persona) ||
        m_Settings.friends.size() > kMaxFriends ||
        !std::all_of(m_Settings.friends.begin(), m_Settings.friends.end(), &Client::IsAccountName))
    {
        XServiceLog("sign-in refused: the account, persona or friends' names are not usable");
        return false;
    }
    if (!m_Connection.SetAddress(m_Settings.address))
    {
        XServiceLog("sign-in refused: no usable service address");
        return false;
    }
    // The account is a user of the service with a password of its own, in
    // the key file the host gave this player alone.
    std::string password;
    if (m_Settings.passwordFile.empty())
    {
        XServiceLog("sign-in refused: no key file for the account '" + m_Settings.account + "'");
        return false;
    }
    if (!XServiceConnection::ReadSecretFile(m_Settings.passwordFile, password))
    {
        XServiceLog("sign-in refused: the key file '" + m_Settings.passwordFile + "' of the account '" +
                    m_Settings.account + "' cannot be read");
        return false;
    }
    m_Connection.SetUser(m_Settings.account);
    m_Connection.SetPassword(password);
    std::fill(password.begin(), password.end(), '\0');
    m_bToldKeyRefused = false;
    if (!m_Connection.Connect(XServiceConnection::kCallMs))
    {
        if (m_Connection.IsKeyRefused())
            TellKeyRefused();
        m_Connection.Close();
        return false;
    }
    uint32_t uPeerIp = 0;
    if (!XDatagramEndpoint::ParseIp(m_Settings.peerAddress.c_str(), &uPeerIp) || uPeerIp == 0)
    {
        XServiceLog("sign-in refused: the peer address is not an IPv4 address of this machine");
        m_Connection.Close();
        return false;
    }
    if (!m_Endpoint.IsOpen() && !m_Endpoint.OpenAt(uPeerIp, 0, PeerClient::kMaxDatagram))
    {
        XServiceLog("sign-in refused: no peer endpoint");
        m_Connection.Close();
        return false;
    }
    m_Endpoint.SetImpairment(m_Settings.impairment);
    m_EndpointAddress = "udp:" + m_Settings.peerAddress + ":" + std::to_string(m_Endpoint.GetPort());
    m_Nonce = MakeNonce();
    m_bReplaced = false;
    m_bToldLoggedOn = false;
    XServiceReplyPtr reply = m_Connection.CallScript(m_uLoginScript, {}, LoginArgs());
    if (!reply || !TakeLogin(*reply))
    {
        XServiceLog(reply && reply->Is(XServiceReply::kError)
                        ? "sign-in of the account '" + m_Settings.account + "' refused by the service: " +
                              XServiceConnection::Printable(reply->Text())
                        : std::string("sign-in failed: no usable answer"));
        m_Connection.Close();
        m_bSignedIn = false;
        return false;
    }
    m_bStarted = true;
    MakePeers();
    XServiceLog("signed in as '" + m_Settings.persona + "' (account '" + m_Settings.account + "')");
    return true;
}

void Client::Shutdown()
{
    if (m_bStarted && m_Connection.IsConnected() && !m_bReplaced)
    {
        // The session ends at once rather than at its expiry; a nonce that
        // is no longer ours is left alone.
        m_Connection.Call({"EVAL", ClientScripts::kEnd, "1", m_Settings.space + ":alive:" + FormatId(m_Id.ConvertToUint64()),
                           m_Nonce},
                          500);
    }
    m_Connection.Close();
    m_Endpoint.Close();
    m_Lobbies->Forget();
    m_Voice->Stop();
    std::fill(m_Nonce.begin(), m_Nonce.end(), '\0');
    m_Nonce.clear();
    m_bStarted = false;
    m_bSignedIn = false;
    m_bLoginInFlight = false;
    m_bHeartbeatInFlight = false;
}

bool Client::IsLoggedOn() const
{
    return m_bStarted && m_bSignedIn && !m_bReplaced && m_Connection.IsConnected() &&
           XServiceConnection::NowMs() - m_uLastAnswerMs <= m_Settings.uLivenessMs;
}

uint32_t Client::GetServerRealTime() const
{
    if (!m_nServerMicros)
        return 0;
    const int64_t nSince = static_cast<int64_t>(XServiceConnection::NowMs() - m_uLastAnswerMs);
    const int64_t nSeconds = (m_nServerMicros + nSince * 1000) / 1000000 + m_Settings.nTimeOffset;
    return nSeconds < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(nSeconds, 0xFFFFFFFFll));
}

void Client::OnConnectionEvent(XServiceConnection::Event eEvent)
{
    if (!m_bStarted)
        return;
    switch (eEvent)
    {
    case XServiceConnection::kEvent_Connected:
        // Back after a loss: signed in again with the same session, unless
        // another sign-in has taken the account over meanwhile. The key
        // opened the account again: a later refusal is told anew.
        m_bToldKeyRefused = false;
        if (m_bReplaced || m_bLoginInFlight)
            break;
        m_bLoginInFlight = true;
        m_Connection.RunScript(m_uLoginScript, {}, LoginArgs(), [this](const XServiceReply* pReply) {
            m_bLoginInFlight = false;
            if (!pReply || !TakeLogin(*pReply))
                XServiceLog("signing in again failed");
        });
        break;
    case XServiceConnection::kEvent_Dropped:
        m_bSignedIn = false;
        m_bHeartbeatInFlight = false;
        break;
    case XServiceConnection::kEvent_ConnectFailed:
        // The key stopped opening the account (the host made it anew, or
        // took it away): said once, tried again all the same, since the
        // host may mend it.
        if (m_Connection.IsKeyRefused())
            TellKeyRefused();
        Post(SteamServerConnectFailure_t());
        break;
    }
}

void Client::Heartbeat()
{
    m_bHeartbeatInFlight = true;
    m_Connection.RunScript(
        m_uHeartbeatScript, {},
        {m_Settings.space, FormatId(m_Id.ConvertToUint64()), m_Nonce, std::to_string(m_Settings.uLivenessMs),
         m_LastInbox, std::to_string(kInboxBatch), m_LastAdmin},
        [this](const XServiceReply* pReply) { TakeHeartbeat(pReply); });
}

void Client::TakeHeartbeat(const XServiceReply* pReply)
{
    m_bHeartbeatInFlight = false;
    if (!pReply || !m_bStarted)
        return;
    int64_t nMicros = 0;
    if (!pReply->Is(XServiceReply::kArray) || !ReadTime(pReply->At(1), pReply->At(2), &nMicros))
    {
        XServiceLog("a heartbeat answer was not usable");
        return;
    }
    if (pReply->At(0).Text() == "replaced")
    {
        if (!m_bReplaced)
            XServiceLog("the account signed in elsewhere; this session has ended");
        m_bReplaced = true;
        return;
    }
    if (pReply->At(0).Text() != "ok")
        return;
    m_nServerMicros = nMicros;
    m_uLastAnswerMs = XServiceConnection::NowMs();
    std::vector<InboxEntry> entries;
    ReadInboxEntries(pReply->At(3), kInboxBatch, &entries);
    TakeInboxEntries(entries);
    std::vector<InboxEntry> notices;
    ReadInboxEntries(pReply->At(4), kInboxBatch, &notices);
    TakeAdminNotices(notices);
}

void Client::TellKeyRefused()
{
    if (m_bToldKeyRefused)
        return;
    m_bToldKeyRefused = true;
    XServiceLog("sign-in refused: the key file '" + m_Settings.passwordFile + "' does not open the account '" +
                m_Settings.account + "'");
}

void Client::PostLogonChange()
{
    const bool bLoggedOn = IsLoggedOn();
    if (bLoggedOn == m_bToldLoggedOn)
        return;
    m_bToldLoggedOn = bLoggedOn;
    if (bLoggedOn)
        Post(SteamServersConnected_t());
    else
    {
        SteamServersDisconnected_t lost;
        lost.m_eResult = m_bReplaced ? k_EResultLoggedInElsewhere : k_EResultNoConnection;
        Post(lost);
    }
}

void Client::Pump()
{
    if (!m_bStarted)
        return;
    m_Connection.Pump();
    const uint64_t uNow = XServiceConnection::NowMs();
    // Every waiting datagram is read (and dropped unless a member's), so
    // the socket's buffer never fills with old ones.
    m_Peers->Receive(uNow);
    m_Peers->Pump(uNow);
    m_Lobbies->Pump();
    if (m_bSignedIn && !m_bReplaced && !m_bHeartbeatInFlight && m_Connection.IsConnected() &&
        uNow >= m_uNextHeartbeatMs)
    {
        m_uNextHeartbeatMs = uNow + m_Settings.uHeartbeatMs;
        Heartbeat();
    }
    PostLogonChange();
}

std::vector<PostedCallback> Client::TakePosted()
{
    std::vector<PostedCallback> posted;
    posted.swap(m_Posted);
    return posted;
}

std::vector<InboxEntry> Client::TakeInbox(std::string_view kind)
{
    std::vector<InboxEntry> taken;
    for (auto it = m_Inbox.begin(); it != m_Inbox.end();)
        if (it->Field("kind") == kind)
        {
            taken.push_back(std::move(*it));
            it = m_Inbox.erase(it);
        }
        else
            ++it;
    return taken;
}

std::vector<InboxEntry> Client::TakeInbox()
{
    std::vector<InboxEntry> inbox(m_Inbox.begin(), m_Inbox.end());
    m_Inbox.clear();
    return inbox;
}
} // namespace Steam
