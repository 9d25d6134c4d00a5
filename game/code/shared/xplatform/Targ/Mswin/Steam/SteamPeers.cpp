#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"

#include <algorithm>
#include <cstring>

#include "platform/online/XDatagramEndpoint.h"

namespace Steam
{
PeerClient::PeerClient(CSteamID self, Lookup lookup, XDatagramEndpoint* pEndpoint, Poster poster)
    : m_Self(self), m_Lookup(std::move(lookup)), m_pEndpoint(pEndpoint), m_Poster(std::move(poster))
{
}

PeerClient::Session* PeerClient::Find(CSteamID remote)
{
    for (Session& session : m_Sessions)
        if (session.remote == remote)
            return &session;
    return nullptr;
}

PeerClient::Session& PeerClient::Open(CSteamID remote)
{
    if (Session* pSession = Find(remote))
        return *pSession;
    m_Sessions.emplace_back();
    m_Sessions.back().remote = remote;
    return m_Sessions.back();
}

void PeerClient::Bump(CSteamID remote, uint8_t uKind, bool bSent)
{
    std::lock_guard<std::mutex> lock(m_CountsLock);
    for (Count& count : m_Counts)
        if (count.remote == remote && count.uKind == uKind && count.bSent == bSent)
        {
            ++count.uCount;
            return;
        }
    // Counts of a few peers and kinds; a flood of strangers never reaches
    // here (only members' packets are counted).
    if (m_Counts.size() < 1024)
        m_Counts.push_back(Count{remote, uKind, bSent, 1});
}

int32_t PeerClient::GetFirstSentKind(CSteamID remote) const
{
    std::lock_guard<std::mutex> lock(m_CountsLock);
    for (const Count& count : m_Counts)
        if (count.remote == remote && count.bSent)
            return count.uKind;
    return -1;
}

uint32_t PeerClient::GetSentCount(CSteamID remote, uint8_t uKind) const
{
    std::lock_guard<std::mutex> lock(m_CountsLock);
    for (const Count& count : m_Counts)
        if (count.remote == remote && count.uKind == uKind && count.bSent)
            return count.uCount;
    return 0;
}

uint32_t PeerClient::GetReceivedCount(CSteamID remote, uint8_t uKind) const
{
    std::lock_guard<std::mutex> lock(m_CountsLock);
    for (const Count& count : m_Counts)
        if (count.remote == remote && count.uKind == uKind && !count.bSent)
            return count.uCount;
    return 0;
}

void PeerClient::Receive(uint64_t uNowMs)
{
    if (!m_pEndpoint || !m_pEndpoint->IsOpen())
        return;
    uint8_t aBuffer[XDatagramEndpoint::kLargestDatagram];
    uint32_t uIp = 0;
    uint16_t uPort = 0;
    while (const uint32_t uSize = m_pEndpoint->ReceiveFrom(aBuffer, &uIp, &uPort))
        Intake(aBuffer, uSize, uIp, uPort, uNowMs);
}

void PeerClient::Intake(const uint8_t* pBytes, uint32_t uSize, uint32_t uIp, uint16_t uPort, uint64_t uNowMs)
{
    if (uSize <= kHeader || uSize > kMaxDatagram)
    {
        ++m_uDropped;
        return;
    }
    uint64_t uFrom = 0;
    for (uint32_t i = 0; i < kHeader; ++i)
        uFrom |= uint64_t(pBytes[i]) << (8 * i);
    const CSteamID from(uFrom);
    uint32_t uListedIp = 0;
    uint16_t uListedPort = 0;
    // Only a member of the lobby may send, and only from the endpoint the
    // service lists for it: a datagram naming another member is dropped.
    if (from.GetKind() != CSteamID::kUser || from == m_Self || !m_Lookup ||
        !m_Lookup(from, &uListedIp, &uListedPort) || uListedIp != uIp || uListedPort != uPort)
    {
        ++m_uDropped;
        return;
    }
    Packet packet;
    packet.from = from;
    packet.uTimeMs = uNowMs;
    packet.bytes.assign(pBytes + kHeader, pBytes + uSize);
    Session& session = Open(from);
    if (session.bAccepted)
    {
        if (m_Readable.size() >= kMaxReadable)
        {
            m_Readable.pop_front();
            ++m_uDropped;
        }
        Bump(from, packet.bytes[0], false);
        m_Readable.push_back(std::move(packet));
        ++m_uTaken;
        return;
    }
    if (session.held.size() >= kMaxHeld)
    {
        ++m_uDropped;
        return;
    }
    session.held.push_back(std::move(packet));
    if (!session.bRequested)
    {
        session.bRequested = true;
        P2PSessionRequest_t request;
        request.m_Remote = from;
        Post(request);
    }
}

void PeerClient::Fail(Session& session)
{
    if (session.bFailTold)
        return;
    session.bFailTold = true;
    P2PSessionConnectFail_t fail;
    fail.m_Remote = session.remote;
    fail.m_Error = 1;
    Post(fail);
}

void PeerClient::MembersChanged()
{
    // A peer gone from the member list (left, kicked, or its liveness
    // expired) ends its session; one that comes back starts a new one.
    for (size_t i = m_Sessions.size(); i-- > 0;)
    {
        uint32_t uIp = 0;
        uint16_t uPort = 0;
        if (m_Lookup && m_Lookup(m_Sessions[i].remote, &uIp, &uPort))
            continue;
        if (m_Sessions[i].bAccepted)
            Fail(m_Sessions[i]);
        m_Sessions.erase(m_Sessions.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_Readable.erase(std::remove_if(m_Readable.begin(), m_Readable.end(),
                                    [&](const Packet& packet) { return !Find(packet.from); }),
                     m_Readable.end());
}

void PeerClient::Pump(uint64_t uNowMs)
{
    for (Session& session : m_Sessions)
    {
        const bool bHeld = !session.held.empty();
        while (!session.held.empty() && uNowMs - session.held.front().uTimeMs > kHoldMs)
        {
            session.held.pop_front();
            ++m_uDropped;
        }
        // A request left unanswered has lapsed: the peer's next packet asks
        // again.
        if (bHeld && session.held.empty() && !session.bAccepted)
            session.bRequested = false;
    }
}

bool PeerClient::Send(CSteamID remote, const void* pData, uint32_t uSize)
{
    if (uSize == 0 || uSize > kMaxPayload || !pData)
        return false;
    uint32_t uIp = 0;
    uint16_t uPort = 0;
    uint8_t aDatagram[kMaxDatagram];
    const uint64_t uSelf = m_Self.ConvertToUint64();
    for (uint32_t i = 0; i < kHeader; ++i)
        aDatagram[i] = static_cast<uint8_t>(uSelf >> (8 * i));
    std::memcpy(aDatagram + kHeader, pData, uSize);
    const bool bKnown = m_Lookup && m_Lookup(remote, &uIp, &uPort);
    if (!bKnown || !m_pEndpoint || !m_pEndpoint->SendTo(uIp, uPort, aDatagram, uSize + kHeader))
    {
        // Refused: no endpoint for the peer, or the system would not send.
        Session& session = Open(remote);
        session.bAccepted = true;
        Fail(session);
        return false;
    }
    Session& session = Open(remote);
    // Sending opens the session: the peer's packets are taken from now on.
    if (!session.bAccepted)
        Accept(remote);
    session.bFailTold = false;
    Bump(remote, static_cast<const uint8_t*>(pData)[0], true);
    return true;
}

bool PeerClient::Accept(CSteamID remote)
{
    Session* pSession = Find(remote);
    if (!pSession)
    {
        uint32_t uIp = 0;
        uint16_t uPort = 0;
        if (!m_Lookup || !m_Lookup(remote, &uIp, &uPort))
            return false;
        pSession = &Open(remote);
    }
    pSession->bAccepted = true;
    while (!pSession->held.empty())
    {
        if (m_Readable.size() >= kMaxReadable)
        {
            m_Readable.pop_front();
            ++m_uDropped;
        }
        Bump(remote, pSession->held.front().bytes[0], false);
        m_Readable.push_back(std::move(pSession->held.front()));
        pSession->held.pop_front();
        ++m_uTaken;
    }
    return true;
}

bool PeerClient::Read(void* pDest, uint32_t uDestSize, uint32_t* puSize, CSteamID* pRemote)
{
    if (puSize)
        *puSize = 0;
    if (m_Readable.empty() || !pDest)
        return false;
    Packet& packet = m_Readable.front();
    const uint32_t uSize = static_cast<uint32_t>(packet.bytes.size());
    // A packet longer than the caller's room is cut, as a datagram read
    // into a short buffer is.
    const uint32_t uCopy = std::min(uSize, uDestSize);
    std::memcpy(pDest, packet.bytes.data(), uCopy);
    if (puSize)
        *puSize = uCopy;
    if (pRemote)
        *pRemote = packet.from;
    m_Readable.pop_front();
    return true;
}
} // namespace Steam
