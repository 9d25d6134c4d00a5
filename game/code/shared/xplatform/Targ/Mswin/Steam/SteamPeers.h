// The peer-to-peer part of our client: one UDP endpoint per process (its
// address published in "<ns>:user:<id>" at sign-in), over which a
// datagram is the sender's identity (8 bytes, little-endian) and a payload
// of at most kMaxPayload bytes.
//
// Datagrams are outside input. One is taken only when its source endpoint
// is the one the service lists for the identity it names (the endpoints of
// the current lobby's members, cached by the lobby poll); any other is
// dropped and counted. The first packet from an identity not yet accepted
// raises P2PSessionRequest_t; at most kMaxHeld packets are held per
// identity, for at most kHoldMs, until AcceptP2PSessionWithUser releases
// them. Sending to an identity accepts it too. P2PSessionConnectFail_t
// tells of a peer whose liveness key is gone (it left the member list) or
// to whom a send was refused.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "xplatform/Targ/Mswin/Steam/SteamApi.h"

class XDatagramEndpoint;

namespace Steam
{
class PeerClient
{
public:
    static constexpr uint32_t kHeader = 8;
    static constexpr uint32_t kMaxPayload = 1200;
    static constexpr uint32_t kMaxDatagram = kHeader + kMaxPayload;
    static constexpr uint32_t kMaxHeld = 64;
    static constexpr uint32_t kHoldMs = 10000;
    // Accepted packets waiting for ReadP2PPacket; past it the oldest go.
    static constexpr uint32_t kMaxReadable = 4096;

    // Where a callback goes (the client's queue; a fuzz target's nothing).
    using Poster = std::function<void(int32_t iCallback, const void* pData, size_t uSize)>;
    // The endpoint the service lists for a member of the current lobby;
    // false for anyone else.
    using Lookup = std::function<bool(CSteamID member, uint32_t* puIp, uint16_t* puPort)>;

    // The endpoint may be null (nothing is then sent or read).
    PeerClient(CSteamID self, Lookup lookup, XDatagramEndpoint* pEndpoint, Poster poster);
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    // Reads every waiting datagram of the endpoint.
    void Receive(uint64_t uNowMs);
    // One datagram as it came from the address and port: taken, held or
    // dropped.
    void Intake(const uint8_t* pBytes, uint32_t uSize, uint32_t uIp, uint16_t uPort, uint64_t uNowMs);
    // Held packets past their time go; sessions with peers that left the
    // member list end (P2PSessionConnectFail_t).
    void Pump(uint64_t uNowMs);
    // The lobby's members changed.
    void MembersChanged();

    bool Send(CSteamID remote, const void* pData, uint32_t uSize);
    bool Read(void* pDest, uint32_t uDestSize, uint32_t* puSize, CSteamID* pRemote);
    bool Accept(CSteamID remote);

    // Datagrams dropped: malformed, naming a stranger or from another
    // endpoint than the named identity's, or over the holding bounds.
    uint32_t GetDroppedCount() const { return m_uDropped; }
    uint32_t GetTakenCount() const { return m_uTaken; }
    // Datagrams sent to the peer whose payload began with the byte (any
    // thread may ask).
    uint32_t GetSentCount(CSteamID remote, uint8_t uKind) const;
    // The first byte of the first datagram sent to the peer; -1 before one.
    int32_t GetFirstSentKind(CSteamID remote) const;
    // Accepted packets received from the peer whose payload began with the
    // byte.
    uint32_t GetReceivedCount(CSteamID remote, uint8_t uKind) const;

private:
    struct Packet
    {
        CSteamID from;
        uint64_t uTimeMs = 0;
        std::vector<uint8_t> bytes;
    };
    struct Session
    {
        CSteamID remote;
        bool bAccepted = false;
        bool bRequested = false;
        bool bFailTold = false;
        std::deque<Packet> held;
    };
    struct Count
    {
        CSteamID remote;
        uint8_t uKind;
        bool bSent;
        uint32_t uCount;
    };

    Session* Find(CSteamID remote);
    Session& Open(CSteamID remote);
    void Fail(Session& session);
    void Bump(CSteamID remote, uint8_t uKind, bool bSent);
    template <class T>
    void Post(const T& callback)
    {
        if (m_Poster)
            m_Poster(T::k_iCallback, &callback, sizeof(T));
    }

    CSteamID m_Self;
    Lookup m_Lookup;
    XDatagramEndpoint* m_pEndpoint;
    Poster m_Poster;
    std::vector<Session> m_Sessions;
    std::deque<Packet> m_Readable;
    std::vector<Count> m_Counts;
    mutable std::mutex m_CountsLock;
    uint32_t m_uDropped = 0;
    uint32_t m_uTaken = 0;
};
} // namespace Steam
