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
sockaddr_in Loopback(uint16_t uPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool XDatagramEndpoint::Open(uint16_t uPort)
{
    Close();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr = Loopback(uPort);
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        close(fd);
        return false;
    }
    m_Fd = fd;
    m_Port = ntohs(addr.sin_port);
    return true;
}

void XDatagramEndpoint::Close()
{
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
    m_Port = 0;
    m_Held.clear();
}

void XDatagramEndpoint::SetImpairment(const XDatagramImpairment& impairment)
{
    m_Impairment = impairment;
    m_Random = impairment.uSeed ? impairment.uSeed : 1;
}

uint32_t XDatagramEndpoint::Percent()
{
    // xorshift64*: small, fast, and the same sequence for the same seed.
    m_Random ^= m_Random >> 12;
    m_Random ^= m_Random << 25;
    m_Random ^= m_Random >> 27;
    return static_cast<uint32_t>((m_Random * 0x2545F4914F6CDD1DULL) >> 32) % 100u;
}

bool XDatagramEndpoint::SendNow(uint16_t uPort, const void* pBytes, uint32_t uCount)
{
    const sockaddr_in addr = Loopback(uPort);
    const ssize_t n = sendto(m_Fd, pBytes, uCount, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    // A full socket buffer loses the datagram, as a busy network would.
    return n == static_cast<ssize_t>(uCount) || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool XDatagramEndpoint::Send(uint16_t uPort, const void* pBytes, uint32_t uCount)
{
    if (m_Fd < 0 || uCount > kMaxDatagram || (uCount && !pBytes))
        return false;
    if (!m_Impairment.IsActive())
        return SendNow(uPort, pBytes, uCount);
    const uint64_t uNow = NowMs();
    if (Percent() < m_Impairment.uLossPercent)
    {
        Flush();
        return true;
    }
    const uint32_t uCopies = Percent() < m_Impairment.uDuplicatePercent ? 2 : 1;
    for (uint32_t i = 0; i < uCopies; ++i)
    {
        const bool bReorder = Percent() < m_Impairment.uReorderPercent;
        const bool bDelay = Percent() < m_Impairment.uDelayPercent;
        if (!bReorder && !bDelay)
        {
            // What was held back for reordering goes after this one.
            if (!SendNow(uPort, pBytes, uCount))
                return false;
            for (Held& held : m_Held)
                if (held.bWaitNext)
                {
                    held.bWaitNext = false;
                    held.uDue = uNow;
                }
            continue;
        }
        Held& held = m_Held.emplace_back();
        // Reordered: held until a later datagram has gone (or the delay
        // has passed, when nothing follows).
        held.uDue = uNow + m_Impairment.uDelayMs;
        held.bWaitNext = !bDelay;
        held.uPort = uPort;
        held.uLength = static_cast<uint16_t>(uCount);
        if (uCount)
            std::memcpy(held.aBytes, pBytes, uCount);
    }
    Flush();
    return true;
}

void XDatagramEndpoint::Flush()
{
    if (m_Held.empty())
        return;
    const uint64_t uNow = NowMs();
    // A reordered datagram with nothing after it goes at the delay at the
    // latest; the held list is kept in the order datagrams were held.
    for (size_t i = 0; i < m_Held.size();)
    {
        Held& held = m_Held[i];
        if (held.uDue <= uNow)
        {
            SendNow(held.uPort, held.aBytes, held.uLength);
            m_Held.erase(m_Held.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

uint32_t XDatagramEndpoint::Receive(void* pBuffer, uint16_t* puFrom)
{
    if (m_Fd < 0)
        return 0;
    Flush();
    for (;;)
    {
        sockaddr_in addr{};
        socklen_t len = sizeof(addr);
        // One byte more than the largest datagram tells a longer one apart.
        uint8_t aBytes[kMaxDatagram + 1];
        const ssize_t n =
            recvfrom(m_Fd, aBytes, sizeof(aBytes), MSG_TRUNC, reinterpret_cast<sockaddr*>(&addr), &len);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0 || static_cast<size_t>(n) > kMaxDatagram)
            continue;
        std::memcpy(pBuffer, aBytes, static_cast<size_t>(n));
        if (puFrom)
            *puFrom = ntohs(addr.sin_port);
        return static_cast<uint32_t>(n);
    }
}
