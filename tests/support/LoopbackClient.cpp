#include "support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;
}

LoopbackClient::~LoopbackClient()
{
    Close();
}

bool LoopbackClient::Connect(uint16_t uPort)
{
    // Drops an earlier connection so its descriptor is not leaked; text already received stays
    // until ClearReceived.
    Close();
    m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Small writes go at once: tests send commands a few bytes at a time.
    int nOne = 1;
    setsockopt(m_nSocket, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        Close();
        return false;
    }
    m_bPeerClosed = false;
    return true;
}

void LoopbackClient::Send(const std::string& str)
{
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
    // which would end the process.
    if (m_nSocket >= 0)
        send(m_nSocket, str.data(), str.size(), MSG_NOSIGNAL);
}

void LoopbackClient::Close()
{
    if (m_nSocket >= 0)
        close(m_nSocket);
    m_nSocket = -1;
}

bool LoopbackClient::ReadSome(uint32_t uWaitMilliseconds)
{
    if (m_nSocket < 0 || m_bPeerClosed)
        return false;
    pollfd fd{m_nSocket, POLLIN, 0};
    // A wait that brings nothing still counts as open, so callers go on until their own deadline.
    if (poll(&fd, 1, static_cast<int>(uWaitMilliseconds)) <= 0)
        return true;
    char a[4096];
    ssize_t n = recv(m_nSocket, a, sizeof(a), MSG_DONTWAIT);
    if (n > 0)
        m_strReceived.append(a, static_cast<size_t>(n));
    else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        m_bPeerClosed = true;
    return !m_bPeerClosed;
}

bool LoopbackClient::ReadUntil(const std::string& strNeedle, const Pump& pump, uint32_t uMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(uMilliseconds);
    // The text is searched before the clock is checked, so a needle already received succeeds even
    // with a time of zero.
    while (m_strReceived.find(strNeedle) == std::string::npos)
    {
        if (Clock::now() >= deadline)
            return false;
        if (pump)
            pump();
        if (!ReadSome(1))
            return m_strReceived.find(strNeedle) != std::string::npos;
    }
    return true;
}

bool LoopbackClient::ReadUntilClosed(const Pump& pump, uint32_t uMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(uMilliseconds);
    while (Clock::now() < deadline)
    {
        if (pump)
            pump();
        if (!ReadSome(1))
            return m_bPeerClosed;
    }
    return false;
}

void LoopbackClient::ReadFor(uint32_t uMilliseconds, const Pump& pump)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(uMilliseconds);
    while (Clock::now() < deadline)
    {
        if (pump)
            pump();
        if (!ReadSome(1))
            return;
    }
}
