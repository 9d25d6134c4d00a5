/*
 * Sends and receives UDP datagrams over one non-blocking socket, with optional batching in both
 * directions and optional simulated network trouble on the way out. SendTo either passes a
 * datagram straight to SendNow or, under an impairment, may drop it, double it or put it in the
 * held list, which Flush empties as times fall due. SendNow writes to the socket or gathers into
 * the outgoing batch that SendBatch sends. ReceiveFrom flushes first, then hands out datagrams one
 * at a time from the batch FillBatch read. Addresses and ports are in host order everywhere except
 * inside the socket structures. Nothing here takes a lock, so calls on one endpoint must not
 * overlap.
 */
#include "platform/online/XDatagramEndpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
sockaddr_in AddressOf(uint32_t uIp, uint16_t uPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    addr.sin_addr.s_addr = htonl(uIp);
    return addr;
}
} // namespace

XDatagramEndpoint::~XDatagramEndpoint()
{
    Close();
}

uint64_t XDatagramEndpoint::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345. Setting the wall clock
    // does not move this one, so due times stay meaningful.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool XDatagramEndpoint::ParseIp(const char* pszText, uint32_t* puIp)
{
    in_addr addr{};
    if (!pszText || inet_pton(AF_INET, pszText, &addr) != 1)
        return false;
    *puIp = ntohl(addr.s_addr);
    return true;
}

void XDatagramEndpoint::FormatIp(uint32_t uIp, char (&aText)[16])
{
    const in_addr addr{htonl(uIp)};
    if (!inet_ntop(AF_INET, &addr, aText, sizeof(aText)))
        aText[0] = '\0';
}

bool XDatagramEndpoint::Open(uint16_t uPort)
{
    return OpenAt(kLoopbackIp, uPort, kMaxDatagram);
}

bool XDatagramEndpoint::OpenAt(uint32_t uIp, uint16_t uPort, uint32_t uMaxDatagram)
{
    // Comes before the size check, so a refused size also leaves the endpoint closed.
    Close();
    if (uMaxDatagram < kMaxDatagram || uMaxDatagram > kLargestDatagram)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Room for a burst of datagrams between two reads: a full buffer loses
    // them. The system caps the sizes at its own limits.
    const int nBufferBytes = kSocketBufferBytes;
    // The results are ignored because the socket still works with smaller buffers.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBufferBytes, sizeof(nBufferBytes));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &nBufferBytes, sizeof(nBufferBytes));
    sockaddr_in addr = AddressOf(uIp, uPort);
    socklen_t len = sizeof(addr);
    // Reading the address back gives the port the system chose when uPort is 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        close(fd);
        return false;
    }
    // The members are set only once everything has succeeded, so IsOpen stays false after a failed
    // open.
    m_Fd = fd;
    m_Port = ntohs(addr.sin_port);
    m_Ip = uIp;
    m_MaxDatagram = uMaxDatagram;
    return true;
}

void XDatagramEndpoint::Close()
{
    if (m_Fd >= 0)
    {
        // Gathered datagrams need the descriptor, so they go before it is closed. Those held by
        // the impairment are discarded below. The impairment, the batching switch and the sent
        // counts carry over to the next open.
        SendBatch();
        close(m_Fd);
    }
    m_Fd = -1;
    m_Port = 0;
    m_Ip = kLoopbackIp;
    m_MaxDatagram = kMaxDatagram;
    m_Held.clear();
    m_InNext = m_InCount = 0;
    m_OutCount = 0;
}

void XDatagramEndpoint::SetSendBatching(bool bOn)
{
    // What was gathered goes out first, so that later direct sends cannot overtake it.
    if (!bOn)
        SendBatch();
    m_bBatchSends = bOn;
    if (bOn && m_Out.empty())
        m_Out.resize(kBatch);
}

void XDatagramEndpoint::SetImpairment(const XDatagramImpairment& impairment)
{
    m_Impairment = impairment;
    // A generator state of 0 would stay 0 and make every draw 0, which would trigger any
    // percentage above 0. A seed of 0 therefore acts as 1.
    m_Random = impairment.uSeed ? impairment.uSeed : 1;
}

// Callers test the draw with "less than", so 0 percent never happens and 100 percent always does;
// at 10 percent, a draw of 9 counts and a draw of 10 does not.
uint32_t XDatagramEndpoint::Percent()
{
    // xorshift64*: small, fast, and the same sequence for the same seed.
    m_Random ^= m_Random >> 12;
    m_Random ^= m_Random << 25;
    m_Random ^= m_Random >> 27;
    return static_cast<uint32_t>((m_Random * 0x2545F4914F6CDD1DULL) >> 32) % 100u;
}

bool XDatagramEndpoint::SendNow(uint32_t uIp, uint16_t uPort, const void* pBytes, uint32_t uCount)
{
    // Counted before the attempt, so datagrams the system then refuses are included.
    ++m_uSentCount;
    m_uSentBytes += uCount;
    if (m_bBatchSends)
    {
        // There is always a free slot here: SetSendBatching made kBatch of them, and a full batch
        // is sent at once below. The bytes are copied, so the caller may reuse its buffer. True
        // means only that the datagram was gathered; a later refusal is not reported.
        Slot& slot = m_Out[m_OutCount++];
        slot.uIp = uIp;
        slot.uPort = uPort;
        slot.uLength = uCount;
        if (uCount)
            std::memcpy(slot.aBytes, pBytes, uCount);
        if (m_OutCount == kBatch)
            SendBatch();
        return true;
    }
    const sockaddr_in addr = AddressOf(uIp, uPort);
    const ssize_t n = sendto(m_Fd, pBytes, uCount, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    // A full socket buffer loses the datagram, as a busy network would.
    return n == static_cast<ssize_t>(uCount) || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool XDatagramEndpoint::Send(uint16_t uPort, const void* pBytes, uint32_t uCount)
{
    return SendTo(kLoopbackIp, uPort, pBytes, uCount);
}

bool XDatagramEndpoint::SendTo(uint32_t uIp, uint16_t uPort, const void* pBytes, uint32_t uCount)
{
    if (m_Fd < 0 || uCount > m_MaxDatagram || (uCount && !pBytes))
        return false;
    // Without an impairment no number is drawn and the held list is not looked at; datagrams still
    // held from before wait for the next Flush or ReceiveFrom.
    if (!m_Impairment.IsActive())
        return SendNow(uIp, uPort, pBytes, uCount);
    const uint64_t uNow = NowMs();
    if (Percent() < m_Impairment.uLossPercent)
    {
        // A lost datagram still gives the held ones their chance to go.
        Flush();
        return true;
    }
    const uint32_t uCopies = Percent() < m_Impairment.uDuplicatePercent ? 2 : 1;
    for (uint32_t i = 0; i < uCopies; ++i)
    {
        // Each copy draws for itself, so one of a pair may be held while the other goes at once.
        // Both draws are made every time, which keeps the sequence independent of the first
        // result.
        const bool bReorder = Percent() < m_Impairment.uReorderPercent;
        const bool bDelay = Percent() < m_Impairment.uDelayPercent;
        if (!bReorder && !bDelay)
        {
            // What was held back for reordering goes after this one.
            if (!SendNow(uIp, uPort, pBytes, uCount))
                return false;
            for (Held& held : m_Held)
                if (held.bWaitNext)
                {
                    held.bWaitNext = false;
                    // Due now, so the Flush at the end of this call sends it right behind the
                    // datagram that just went. Delayed ones have bWaitNext false and keep their
                    // own time.
                    held.uDue = uNow;
                }
            continue;
        }
        Held& held = m_Held.emplace_back();
        // Reordered: held until a later datagram has gone (or the delay
        // has passed, when nothing follows).
        held.uDue = uNow + m_Impairment.uDelayMs;
        held.bWaitNext = !bDelay;
        held.uIp = uIp;
        held.uPort = uPort;
        held.uLength = static_cast<uint16_t>(uCount);
        if (uCount)
            std::memcpy(held.aBytes, pBytes, uCount);
    }
    Flush();
    return true;
}

void XDatagramEndpoint::SendBatch()
{
    if (m_Fd < 0 || m_OutCount == 0)
    {
        m_OutCount = 0;
        return;
    }
    sockaddr_in aAddr[kBatch];
    iovec aIov[kBatch];
    mmsghdr aMsgs[kBatch];
    for (uint32_t i = 0; i < m_OutCount; ++i)
    {
        aAddr[i] = AddressOf(m_Out[i].uIp, m_Out[i].uPort);
        // The headers point into m_Out and the local arrays, which must stay unchanged until the
        // sending loop ends.
        aIov[i] = {m_Out[i].aBytes, m_Out[i].uLength};
        aMsgs[i] = {};
        aMsgs[i].msg_hdr.msg_name = &aAddr[i];
        aMsgs[i].msg_hdr.msg_namelen = sizeof(aAddr[i]);
        aMsgs[i].msg_hdr.msg_iov = &aIov[i];
        aMsgs[i].msg_hdr.msg_iovlen = 1;
    }
    // One call may send only part of the batch, and an error concerns the first datagram not yet
    // sent. With five gathered, a call that sends two moves uDone to 2; if the third is refused,
    // uDone becomes 3 and the next call starts at the fourth.
    for (uint32_t uDone = 0; uDone < m_OutCount;)
    {
        const int n = sendmmsg(m_Fd, aMsgs + uDone, m_OutCount - uDone, 0);
        if (n > 0)
            uDone += static_cast<uint32_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            ++uDone; // refused: this one is lost, the rest still go
        else
            break; // a full socket buffer loses the rest
    }
    m_OutCount = 0;
}

bool XDatagramEndpoint::FillBatch()
{
    if (m_In.empty())
        m_In.resize(kBatch);
    sockaddr_in aAddr[kBatch];
    iovec aIov[kBatch];
    mmsghdr aMsgs[kBatch];
    for (uint32_t i = 0; i < kBatch; ++i)
    {
        aIov[i] = {m_In[i].aBytes, sizeof(m_In[i].aBytes)};
        aMsgs[i] = {};
        aMsgs[i].msg_hdr.msg_name = &aAddr[i];
        aMsgs[i].msg_hdr.msg_namelen = sizeof(aAddr[i]);
        aMsgs[i].msg_hdr.msg_iov = &aIov[i];
        aMsgs[i].msg_hdr.msg_iovlen = 1;
    }
    // ReceiveFrom calls this only when everything read earlier has been handed out, so nothing
    // waiting is overwritten. If the read fails, the batch stays empty.
    m_InNext = m_InCount = 0;
    for (;;)
    {
        // MSG_TRUNC: each length is the datagram's own, so a longer one
        // than the buffer is told apart.
        const int n = recvmmsg(m_Fd, aMsgs, kBatch, MSG_TRUNC | MSG_DONTWAIT, nullptr);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing waiting and a socket error look the same to the caller.
        if (n <= 0)
            return false;
        for (int i = 0; i < n; ++i)
        {
            m_In[i].uLength = aMsgs[i].msg_len;
            m_In[i].uIp = ntohl(aAddr[i].sin_addr.s_addr);
            m_In[i].uPort = ntohs(aAddr[i].sin_port);
        }
        m_InCount = static_cast<uint32_t>(n);
        return true;
    }
}

void XDatagramEndpoint::Flush()
{
    if (m_Held.empty())
    {
        SendBatch();
        return;
    }
    const uint64_t uNow = NowMs();
    // A reordered datagram with nothing after it goes at the delay at the
    // latest; the held list is kept in the order datagrams were held.
    for (size_t i = 0; i < m_Held.size();)
    {
        Held& held = m_Held[i];
        if (held.uDue <= uNow)
        {
            // Sent before the erase, which invalidates the reference. The erase moves the next
            // entry to index i, so i does not advance. With entries due at 120 and 100 and a clock
            // of 110, the first stays and the second goes.
            SendNow(held.uIp, held.uPort, held.aBytes, held.uLength);
            m_Held.erase(m_Held.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    // With batching on, the datagrams released above were only gathered, so this sends them
    // together with any gathered earlier.
    SendBatch();
}

uint32_t XDatagramEndpoint::Receive(void* pBuffer, uint16_t* puFrom)
{
    return ReceiveFrom(pBuffer, nullptr, puFrom);
}

uint32_t XDatagramEndpoint::ReceiveFrom(void* pBuffer, uint32_t* puIp, uint16_t* puFrom)
{
    if (m_Fd < 0)
        return 0;
    // Lets a caller that only receives still send its held and gathered datagrams.
    Flush();
    for (;;)
    {
        if (m_InNext == m_InCount && !FillBatch())
            return 0;
        const Slot& slot = m_In[m_InNext++];
        // Empty datagrams and those longer than the largest are dropped.
        if (slot.uLength == 0 || slot.uLength > m_MaxDatagram)
            continue;
        // The length check above bounds this copy: uLength is the datagram's full length, which
        // can exceed what the slot stored.
        std::memcpy(pBuffer, slot.aBytes, slot.uLength);
        if (puIp)
            *puIp = slot.uIp;
        if (puFrom)
            *puFrom = slot.uPort;
        return slot.uLength;
    }
}
