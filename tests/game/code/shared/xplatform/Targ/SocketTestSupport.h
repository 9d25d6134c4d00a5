// Fixtures of the socket tests: the cipher classes registered once, shared
// key pairs, settings as datum text, a socket whose packets go into an
// in-memory pipe, and a forger that builds a peer's packets with known keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptDatum.h"
#include "support/CipherStart.h"
#include "support/FakeTicks.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Timer.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xcrypt/XSha256.h"
#include "xplatform/Targ/SocketTarg.h"

namespace SocketTest
{
inline void StartCiphers()
{
    QorStartCiphersOnce();
}

template <class I>
QorPtr<I> Create(REFGUID rclsid)
{
    StartCiphers();
    return XCryptCreate<I>(rclsid);
}

// Key pairs made once per program: generation is the slow part.
inline IXCryptPriKey* KeyPair(int nWhich = 0, uint32_t uBits = 544)
{
    static QorPtr<IXCryptPriKey> s_Keys[4];
    QorPtr<IXCryptPriKey>& key = s_Keys[nWhich];
    if (!key)
    {
        key = Create<IXCryptPriKey>(CLSID_XCryptPriKey);
        EXPECT_TRUE(XSUCCEEDED(key->Generate(uBits)));
    }
    return key.Get();
}

// The settings of the tests: short delays on the hand-driven clock. An
// override "key = value;" replaces the key's entry; "key;" leaves it out.
inline std::string SettingsText(const std::string& overrides = "")
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {"ib_send_window_size", "16"}, {"ib_recv_window_size", "16"},  {"socket_packet_size", "600"},
        {"sb_send_window_size", "1"},  {"sb_recv_window_size", "1"},   {"socket_recv_death", "5000"},
        {"socket_send_delay", "20"},   {"socket_send_retry", "100"},   {"socket_lock_death", "3000"},
        {"socket_send_preempt", "true"}, {"socket_send_unack_max", "4"}, {"socket_send_sb_at_size", "0"},
        {"socket_sync_delay", "50"},   {"socket_lock_delay", "60"}};
    size_t uAt = 0;
    while (uAt < overrides.size())
    {
        const size_t uEnd = overrides.find(';', uAt);
        if (uEnd == std::string::npos)
            break;
        std::string entry = overrides.substr(uAt, uEnd - uAt);
        uAt = uEnd + 1;
        const size_t uEq = entry.find('=');
        auto Trim = [](std::string t) {
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(' ') + 1);
            return t;
        };
        const std::string key = Trim(entry.substr(0, uEq));
        for (auto& [name, value] : entries)
            if (name == key)
                value = uEq == std::string::npos ? "" : Trim(entry.substr(uEq + 1));
    }
    std::string text = "settings = {\n";
    for (const auto& [name, value] : entries)
        if (!value.empty())
            text += name + " = " + value + ";\n";
    return text + "}\n";
}

struct Settings
{
    explicit Settings(const std::string& overrides = "")
    {
        const std::string text = SettingsText(overrides);
        pDatum = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "settings");
    }
    ~Settings()
    {
        if (pDatum)
            pDatum->Release();
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    Script::Datum* pDatum = nullptr;
};

// The engine clock moved by hand, in milliseconds.
struct Clock
{
    Clock()
    {
        g_nFakeTicks = 1000;
        QorSetTickSource(&FakeTicks, 1000);
        QorGetMilliseconds();
        g_nFakeTicks += 100000;
    }
    ~Clock() { QorSetTickSource(nullptr, 0); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    void Advance(uint32_t uMs) { g_nFakeTicks += uMs; }
    uint32_t Now() const { return QorGetMilliseconds(); }
};

struct Datagram
{
    std::vector<uint8_t> part1;
    std::vector<uint8_t> part2;
};

// A socket whose packets are kept: the test moves them to the peer.
class PipeSocket final : public XPlatform::SocketTarg
{
public:
    void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2) override
    {
        Datagram d;
        d.part1.assign(pPart1, pPart1 + uSize1);
        if (pPart2)
            d.part2.assign(pPart2, pPart2 + uSize2);
        m_Out.push_back(d);
        m_All.push_back(std::move(d));
    }
    void Receive(const Datagram& d)
    {
        OnDataRecv(d.part1.data(), static_cast<uint32_t>(d.part1.size()), d.part2.empty() ? nullptr : d.part2.data(),
                   static_cast<uint32_t>(d.part2.size()));
    }
    using SocketTarg::SetSendCounterForTest;
    using SocketTarg::SetSendKeyForTest;
    using SocketTarg::SetStreamPositionsForTest;

    std::deque<Datagram> m_Out;
    std::vector<Datagram> m_All;
};

inline uint32_t Load32(const uint8_t* p)
{
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Little-endian bytes.
struct Bytes
{
    std::vector<uint8_t> v;
    Bytes& U8(uint32_t x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Bytes& U16(uint32_t x) { return U8(x).U8(x >> 8); }
    Bytes& U32(uint32_t x) { return U16(x).U16(x >> 16); }
    Bytes& U64(uint64_t x) { return U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(x >> 32)); }
    Bytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        v.insert(v.end(), b, b + n);
        return *this;
    }
    Bytes& Number(const XCryptNumber& n)
    {
        U32(n.GetLength());
        for (uint32_t i = 0; i < n.GetLength(); ++i)
            U32(n.GetData()[i]);
        return *this;
    }
    // Appends the check over everything so far.
    Bytes& Check()
    {
        uint8_t digest[32];
        XSha256 sha;
        sha.Hash(v.data(), static_cast<uint32_t>(v.size()), digest);
        return Raw(digest, 4);
    }
};

// The key every forged data packet is enciphered with (the forging peer's
// send key).
inline const uint8_t* ForgeKey()
{
    static const uint8_t s_Key[32] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    return s_Key;
}

// The key of the first socket of a pair, so tests can open its packets.
inline const uint8_t* KeyOfA()
{
    static const uint8_t s_Key[32] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 0xAF};
    return s_Key;
}

// A data packet deciphered: the plain bytes up to the check (kind byte
// included); empty when its check does not hold.
inline std::vector<uint8_t> OpenData(const Datagram& d, const uint8_t* pKey)
{
    std::vector<uint8_t> v = d.part1;
    if (v.size() < 13 || v[0] != 2)
        return {};
    const uint32_t uCounter = Load32(v.data() + v.size() - 4);
    v.resize(v.size() - 4);
    QorPtr<IXCryptSymKey> key = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
    key->SetKey(pKey);
    key->Decrypt(uCounter, 0, v.data() + 1, v.data() + 1, static_cast<uint32_t>(v.size() - 1));
    uint8_t digest[32];
    XSha256 sha;
    sha.Hash(v.data(), v.size() - 4, digest);
    if (std::memcmp(digest, v.data() + v.size() - 4, 4) != 0)
        return {};
    v.resize(v.size() - 4);
    return v;
}

// A data packet: the body after the kind byte, the check, enciphered with
// the key at the position, the position in the clear.
inline Datagram SealData(const std::vector<uint8_t>& body, uint32_t uCounter, const uint8_t* pKey = ForgeKey())
{
    Bytes b;
    b.U8(2).Raw(body.data(), body.size()).Check();
    QorPtr<IXCryptSymKey> key = Create<IXCryptSymKey>(CLSID_XCryptSymKey);
    key->SetKey(pKey);
    key->Encrypt(uCounter, 0, b.v.data() + 1, b.v.data() + 1, static_cast<uint32_t>(b.v.size() - 1));
    b.U32(uCounter);
    return Datagram{b.v, {}};
}

// A data packet body: receive stop, ranges, fragments.
struct DataBody
{
    uint32_t uStop = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges; // first, length
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frags;
    std::vector<uint8_t> Build() const
    {
        Bytes b;
        b.U32(uStop).U8(static_cast<uint32_t>(ranges.size()));
        for (auto [uFirst, uLength] : ranges)
            b.U32(uFirst).U16(uLength);
        for (const auto& [uFirst, bytes] : frags)
            b.U32(uFirst).U16(static_cast<uint32_t>(bytes.size())).Raw(bytes.data(), bytes.size());
        return b.v;
    }
};

// Two sockets of one session on two devices, wired through the pipe; the
// second uses the forging key, so tests can speak for it.
struct Pair
{
    explicit Pair(const std::string& overrides = "", uint64_t uConfab = 0xC0FFEE)
        : settings(overrides)
    {
        StartCiphers();
        a = new PipeSocket;
        b = new PipeSocket;
        a->Init(KeyPair(0), settings.pDatum, 0xA1, uConfab);
        b->Init(KeyPair(1), settings.pDatum, 0xB2, uConfab);
        a->SetSendKeyForTest(KeyOfA());
        b->SetSendKeyForTest(ForgeKey());
    }
    // A data packet from the second socket to the first, at a fresh cipher
    // position.
    void Forge(const DataBody& body, const std::vector<uint8_t>& part2 = {})
    {
        Datagram d = SealData(body.Build(), uForgeCounter);
        uForgeCounter += static_cast<uint32_t>(d.part1.size());
        d.part2 = part2;
        a->Receive(d);
    }
    uint32_t uForgeCounter = 0x40000000;
    // Moves every waiting packet to its peer, both ways, until none is left.
    void Exchange()
    {
        for (int i = 0; i < 64 && (!a->m_Out.empty() || !b->m_Out.empty()); ++i)
        {
            std::deque<Datagram> toB = std::move(a->m_Out), toA = std::move(b->m_Out);
            a->m_Out.clear();
            b->m_Out.clear();
            for (const Datagram& d : toB)
                b->Receive(d);
            for (const Datagram& d : toA)
                a->Receive(d);
        }
    }
    void PumpBoth()
    {
        a->Pump();
        b->Pump();
        Exchange();
    }
    // Pumps and advances the clock until both run (or the steps run out).
    bool Connect()
    {
        for (int i = 0; i < 200; ++i)
        {
            PumpBoth();
            if (a->GetResult() == XPlatform::kResult_Running && b->GetResult() == XPlatform::kResult_Running)
                return true;
            clock.Advance(10);
        }
        return false;
    }

    Clock clock;
    Settings settings;
    XPlatform::Handle<PipeSocket> a;
    XPlatform::Handle<PipeSocket> b;
};
} // namespace SocketTest
