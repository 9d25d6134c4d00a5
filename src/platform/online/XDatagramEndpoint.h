// A datagram endpoint: a non-blocking UDP socket bound to one IPv4 address
// of this machine (127.0.0.1 unless the caller names another) that sends
// and receives whole datagrams, at most as long as the largest set at open
// (kMaxDatagram unless the caller sets more, up to kLargestDatagram). It
// carries a platform's peer-to-peer packets between processes, on one
// machine or between machines.
//
// An optional impairment, applied on send, makes the loopback lossy the
// way a real network is: datagrams are dropped, sent twice, held back
// behind later ones, or delayed, each by a percentage drawn from a seeded
// generator, so a run can be repeated.
#pragma once

#include <cstdint>
#include <vector>

struct XDatagramImpairment
{
    uint32_t uLossPercent = 0;
    uint32_t uReorderPercent = 0;
    uint32_t uDuplicatePercent = 0;
    uint32_t uDelayPercent = 0;
    // How long a delayed datagram is held, in milliseconds.
    uint32_t uDelayMs = 20;
    uint64_t uSeed = 1;

    bool IsActive() const { return uLossPercent || uReorderPercent || uDuplicatePercent || uDelayPercent; }
};

class XDatagramEndpoint
{
public:
    // The largest datagram by default (the local target's), and the most
    // any endpoint may be opened for: a datagram that fits one Ethernet
    // frame with its IPv4 and UDP headers.
    static constexpr uint32_t kMaxDatagram = 1200;
    static constexpr uint32_t kLargestDatagram = 1472;
    static constexpr uint32_t kLoopbackIp = 0x7F000001u;
    // The socket's send and receive buffer sizes asked for.
    static constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

    XDatagramEndpoint() = default;
    ~XDatagramEndpoint();
    XDatagramEndpoint(const XDatagramEndpoint&) = delete;
    XDatagramEndpoint& operator=(const XDatagramEndpoint&) = delete;

    // Binds to 127.0.0.1 at the port; port 0 takes a free one (GetPort
    // reads it back). False when the socket cannot be made or bound.
    bool Open(uint16_t uPort = 0);
    // Binds to the IPv4 address (host order) at the port, for datagrams of
    // at most uMaxDatagram bytes (kMaxDatagram to kLargestDatagram; other
    // sizes are refused). False when the size is refused or the socket
    // cannot be made or bound.
    bool OpenAt(uint32_t uIp, uint16_t uPort, uint32_t uMaxDatagram);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }
    uint16_t GetPort() const { return m_Port; }
    uint32_t GetIp() const { return m_Ip; }
    uint32_t GetMaxDatagram() const { return m_MaxDatagram; }

    // Dotted IPv4 text ("127.0.0.1") and back; false for anything else.
    static bool ParseIp(const char* pszText, uint32_t* puIp);
    static void FormatIp(uint32_t uIp, char (&aText)[16]);

    void SetImpairment(const XDatagramImpairment& impairment);

    // One datagram to 127.0.0.1 at the port. False when it is longer than
    // kMaxDatagram or the system refused it; a datagram the impairment
    // drops counts as sent, as a lost one would.
    bool Send(uint16_t uPort, const void* pBytes, uint32_t uCount);
    // One datagram to the address and port; as Send, against the largest
    // datagram set at open.
    bool SendTo(uint32_t uIp, uint16_t uPort, const void* pBytes, uint32_t uCount);
    // The next datagram into the buffer (at least kMaxDatagram bytes, and
    // at least GetMaxDatagram for an endpoint opened for more): its length,
    // or 0 when none is waiting. A datagram longer than the largest is
    // dropped. *puFrom receives the sender's port.
    uint32_t Receive(void* pBuffer, uint16_t* puFrom);
    // As Receive, with the sender's address too (either pointer may be
    // null).
    uint32_t ReceiveFrom(void* pBuffer, uint32_t* puIp, uint16_t* puPort);
    // Sends the held datagrams whose time has come; Send and Receive do it
    // too.
    void Flush();

    // Datagrams held back by the impairment.
    uint32_t GetHeldCount() const { return static_cast<uint32_t>(m_Held.size()); }
    // Datagrams and their bytes handed to the system since the endpoint
    // was made (those the impairment drops or holds are not counted until
    // they go).
    uint64_t GetSentCount() const { return m_uSentCount; }
    uint64_t GetSentBytes() const { return m_uSentBytes; }

    // Gathered sends (off by default): Send keeps datagrams and they go out
    // together, up to kBatch in one system call, when the batch is full and
    // at every Flush, Receive and Close, in the order they were sent. A
    // datagram the system refuses then is lost, as a busy network loses it.
    // For a caller that reads or flushes the endpoint in the loop that
    // sends through it.
    void SetSendBatching(bool bOn);
    static constexpr uint32_t kBatch = 32;

    // Milliseconds of the monotonic clock.
    static uint64_t NowMs();

private:
    struct Held
    {
        uint64_t uDue;
        // Reordered: goes once a later datagram has gone (or at uDue).
        bool bWaitNext;
        uint32_t uIp;
        uint16_t uPort;
        uint16_t uLength;
        uint8_t aBytes[kLargestDatagram];
    };

    // One datagram of a batch, in or out.
    struct Slot
    {
        uint32_t uIp;
        uint16_t uPort;
        uint32_t uLength;
        uint8_t aBytes[kLargestDatagram + 1];
    };

    bool SendNow(uint32_t uIp, uint16_t uPort, const void* pBytes, uint32_t uCount);
    // Sends the gathered datagrams.
    void SendBatch();
    // Reads up to kBatch waiting datagrams in one system call; false when
    // none is waiting.
    bool FillBatch();
    // A draw in [0, 100).
    uint32_t Percent();

    int m_Fd = -1;
    uint16_t m_Port = 0;
    uint32_t m_Ip = kLoopbackIp;
    uint32_t m_MaxDatagram = kMaxDatagram;
    XDatagramImpairment m_Impairment;
    uint64_t m_Random = 1;
    std::vector<Held> m_Held;
    // Received and not yet handed out: m_In[m_InNext, m_InCount).
    std::vector<Slot> m_In;
    uint32_t m_InNext = 0;
    uint32_t m_InCount = 0;
    // Gathered sends.
    std::vector<Slot> m_Out;
    uint32_t m_OutCount = 0;
    bool m_bBatchSends = false;
    uint64_t m_uSentCount = 0;
    uint64_t m_uSentBytes = 0;
};
