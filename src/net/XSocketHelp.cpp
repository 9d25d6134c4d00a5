/*
 * Wraps the POSIX calls for listening, waiting, sending and closing on plain descriptors, keeping
 * no state between calls. QorSocketSendAll tries to send first and falls back on QorSocketWait
 * only when the socket has no room.
 */
#include "net/XSocketHelp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

void QorLoopbackAddress(uint16_t uPort, sockaddr_in* pAddr)
{
    std::memset(pAddr, 0, sizeof(*pAddr));
    pAddr->sin_family = AF_INET;
    pAddr->sin_port = htons(uPort);
    pAddr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

int QorSocketListen(const sockaddr_in& addr, int nBacklog, bool bNonBlocking)
{
    int nType = SOCK_STREAM | SOCK_CLOEXEC | (bNonBlocking ? SOCK_NONBLOCK : 0);
    int nSocket = socket(AF_INET, nType, 0);
    if (nSocket < 0)
        return -1;
    int nOne = 1;
    // Must come before bind: it lets a restarted service take its port again while old connections
    // linger in TIME_WAIT.
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
    if (bind(nSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(nSocket, nBacklog) != 0)
    {
        // close may overwrite errno, so the reason from bind or listen is kept across it.
        int nError = errno;
        close(nSocket);
        errno = nError;
        return -1;
    }
    return nSocket;
}

uint16_t QorSocketLocalPort(int nSocket)
{
    sockaddr_in addr{};
    socklen_t nLength = sizeof(addr);
    if (getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

int QorSocketWait(int nSocket, short nEvents, int nTimeoutMs)
{
    pollfd fd{nSocket, nEvents, 0};
    for (;;)
    {
        int n = poll(&fd, 1, nTimeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // poll also reports POLLERR, POLLHUP and POLLNVAL unasked, so callers test single bits.
        return n == 0 ? 0 : fd.revents;
    }
}

size_t QorSocketSendAll(int nSocket, const void* pData, size_t n, uint32_t uTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(uTimeoutMs);
    const char* p = static_cast<const char*>(pData);
    size_t nSent = 0;
    while (nSent < n)
    {
        // MSG_DONTWAIT keeps even a blocking socket from holding the thread here, so the deadline
        // stays in charge.
        ssize_t nDone = send(nSocket, p + nSent, n - nSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (nDone > 0)
        {
            nSent += static_cast<size_t>(nDone);
            continue;
        }
        if (nDone < 0 && errno == EINTR)
            continue;
        if (nDone < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // Recomputed for each wait: with a limit of 1000 ms and 300 used, the next wait gets at
        // most 700.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        int nReady = QorSocketWait(nSocket, POLLOUT, static_cast<int>(left));
        if (nReady <= 0 || (nReady & (POLLERR | POLLNVAL)))
            break;
    }
    return nSent;
}

void QorSocketClose(int* pnSocket)
{
    if (*pnSocket >= 0)
        close(*pnSocket);
    *pnSocket = -1;
}
