// Feeds a socket the datagrams a peer can shape. The socket runs with a
// fixed key pair (made once) and, once the harness has completed its
// handshake as the peer, deciphers with a fixed key; the input is a list of
// records, each a selector byte, a 16-bit length and that many bytes:
//   0: a sync body (the harness adds the kind byte and the check),
//   1: a lock body (likewise),
//   2: a data body and a side-band part (the harness adds the check and
//      enciphers at a fresh position; the first byte splits the two parts),
//   3: a raw datagram, sent as it is.
// Between records the socket is pumped on a hand-driven clock. Afterwards the
// fragment lists lie within the windows, the received ranges are sorted and
// apart, and every side-band message drains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SocketFuzzSupport.h"
#include "xcrypt/XSha256.h"
#include "xplatform/Targ/SocketTarg.h"

using namespace XPlatform;

namespace
{
constexpr uint64_t kConfab = 0x1234;
const uint8_t c_PeerKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

class QuietSocket final : public SocketTarg
{
public:
    void OnDataSend(const uint8_t*, uint32_t uSize1, const uint8_t*, uint32_t uSize2) override
    {
        if (uSize1 + uSize2 > GetPacketSize())
            std::abort();
    }
    void Receive(const std::vector<uint8_t>& part1, const std::vector<uint8_t>& part2)
    {
        OnDataRecv(part1.data(), static_cast<uint32_t>(part1.size()), part2.data(), static_cast<uint32_t>(part2.size()));
    }
};

struct Fixture
{
    Fixture() : own(SocketFuzz::MakeRememberingKeys()), peer(SocketFuzz::MakeKeys())
    {
        pSettings = SocketFuzz::LoadSettings("s = { ib_send_window_size = 9; ib_recv_window_size = 9; socket_packet_size = 600;"
                                 " sb_send_window_size = 1; sb_recv_window_size = 1; socket_recv_death = 5000;"
                                 " socket_send_delay = 20; socket_send_retry = 100; socket_lock_death = 3000;"
                                 " socket_send_preempt = true; socket_send_unack_max = 4;"
                                 " socket_send_sb_at_size = 0; socket_sync_delay = 50; socket_lock_delay = 60; }");
    }
    QorPtr<IXCryptPriKey> own, peer;
    Script::Datum* pSettings = nullptr;
};

Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void PutNumber(std::vector<uint8_t>& v, const XCryptNumber& n)
{
    Put32(v, n.GetLength());
    for (uint32_t i = 0; i < n.GetLength(); ++i)
        Put32(v, n.GetData()[i]);
}

void AddCheck(std::vector<uint8_t>& v)
{
    uint8_t digest[32];
    XSha256 sha;
    sha.Hash(v.data(), v.size(), digest);
    v.insert(v.end(), digest, digest + 4);
}

std::vector<uint8_t> Sealed(uint8_t uKind, const uint8_t* pBody, size_t nBody)
{
    std::vector<uint8_t> v = {uKind};
    v.insert(v.end(), pBody, pBody + nBody);
    AddCheck(v);
    return v;
}

// The peer's sync.
std::vector<uint8_t> MakeSync()
{
    Fixture& f = Get();
    XCryptNumber e, n;
    f.peer->GetPublicKey()->GetExponent(&e);
    f.peer->GetPublicKey()->GetModulus(&n);
    std::vector<uint8_t> sync = {0};
    for (uint64_t x : {kConfab, uint64_t{0xBEEF}, uint64_t{0x5151}})
    {
        Put32(sync, static_cast<uint32_t>(x));
        Put32(sync, static_cast<uint32_t>(x >> 32));
    }
    sync.push_back(1);
    PutNumber(sync, e);
    PutNumber(sync, n);
    AddCheck(sync);
    return sync;
}

// The peer's lock, carrying c_PeerKey.
std::vector<uint8_t> MakeLock()
{
    Fixture& f = Get();
    XCryptNumber ownModulus, block, enciphered;
    f.own->GetModulus(&ownModulus);
    uint32_t* pWords = nullptr;
    XCryptNumber::Allocate(ownModulus.GetLength(), &pWords, &block);
    std::memset(pWords, 0, ownModulus.GetLength() * 4);
    uint8_t bytes[64];
    std::memcpy(bytes, c_PeerKey, 32);
    XSha256 sha;
    sha.Hash(c_PeerKey, 32, bytes + 32);
    for (uint32_t i = 0; i < 64; ++i)
        pWords[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    pWords[ownModulus.GetLength() - 1] |= uint32_t{SocketTarg::kKeyBlockMarker} << 24;
    f.own->GetPublicKey()->Encrypt(block, &enciphered);
    std::vector<uint8_t> lock = {1};
    PutNumber(lock, enciphered);
    lock.push_back(1);
    AddCheck(lock);
    return lock;
}

// The peer's sync and lock, made once: they are the same every run.
void Handshake(QuietSocket& socket)
{
    static const std::vector<uint8_t> s_Sync = MakeSync();
    static const std::vector<uint8_t> s_Lock = MakeLock();
    socket.Receive(s_Sync, {});
    socket.Receive(s_Lock, {});
    socket.Pump();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    Fixture& f = Get();
    Handle<QuietSocket> socket(new QuietSocket);
    socket->SkipKeyDrawForTest();
    socket->Init(f.own.Get(), f.pSettings, 0xA11CE, kConfab);
    // Half the inputs start from a running socket, half from a fresh one.
    const bool bRunning = nSize > 0 && (pData[0] & 1);
    if (bRunning)
    {
        Handshake(*socket);
        if (socket->GetResult() != kResult_Running)
            std::abort();
    }
    QorPtr<IXCryptSymKey> key = XCryptCreate<IXCryptSymKey>(CLSID_XCryptSymKey);
    key->SetKey(c_PeerKey);
    uint32_t uCounter = 0;
    size_t uAt = nSize > 0 ? 1 : 0;
    while (uAt + 3 <= nSize)
    {
        const uint8_t uSelector = pData[uAt] % 4;
        const size_t nLength = std::min<size_t>(pData[uAt + 1] | size_t{pData[uAt + 2]} << 8, nSize - uAt - 3);
        const uint8_t* pBody = pData + uAt + 3;
        uAt += 3 + nLength;
        switch (uSelector)
        {
        case 0:
        case 1:
            socket->Receive(Sealed(uSelector, pBody, nLength), {});
            break;
        case 2:
        {
            const size_t nSplit = nLength ? std::min<size_t>(pBody[0], nLength - 1) : 0;
            std::vector<uint8_t> part1 = Sealed(2, pBody + (nLength ? 1 : 0), nSplit);
            key->Encrypt(uCounter, 0, part1.data() + 1, part1.data() + 1, static_cast<uint32_t>(part1.size() - 1));
            Put32(part1, uCounter);
            uCounter += static_cast<uint32_t>(part1.size());
            const std::vector<uint8_t> part2(pBody + (nLength ? 1 : 0) + nSplit, pBody + nLength);
            socket->Receive(part1, part2);
            break;
        }
        default:
            socket->Receive(std::vector<uint8_t>(pBody, pBody + nLength), {});
            break;
        }
        g_nFakeTicks += (uSelector + 1) * 7;
        socket->Pump();
    }
    uint32_t uUsed = 0, uCapacity = 0;
    socket->GetRecvFill(&uUsed, &uCapacity);
    if (socket->GetRecvFrags().size() > uCapacity)
        std::abort();
    for (size_t i = 0; i < socket->GetRecvFrags().size(); ++i)
    {
        const SocketTarg::RecvFrag& range = socket->GetRecvFrags()[i];
        if (range.m_Base >= range.m_Stop || range.m_Base < socket->GetRecvStop() ||
            range.m_Stop > socket->GetRecvStop() + uCapacity)
            std::abort();
        if (i > 0 && socket->GetRecvFrags()[i - 1].m_Stop >= range.m_Base)
            std::abort();
    }
    socket->GetSendFill(&uUsed, &uCapacity);
    if (socket->GetSendFrags().size() > uCapacity)
        std::abort();
    uint8_t aMessage[600];
    for (int i = 0; i < 1024 && socket->RecvSb(aMessage); ++i)
    {
    }
    return 0;
}
