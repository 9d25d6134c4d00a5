// Plain loopback client sockets for the tests and fuzz programs that drive
// a debug server byte by byte (LoopbackClient is the line-reading client of
// the tests). A client that closes with a reset leaves no socket waiting out
// its close on either side, so the millions of short sessions of a long fuzz
// run do not use up the ports.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LoopbackSocket
{
// A connected client socket to 127.0.0.1 at the port, with a receive
// buffer of the size when one is given; -1 when it fails.
inline int Connect(uint16_t uPort, int nReceiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (nReceiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof(nReceiveBuffer));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        // Interrupted by a signal (a fuzzer's timer): the connection goes on
        // and is waited for.
        int nError = errno;
        if (nError == EINTR)
        {
            pollfd wait = {fd, POLLOUT, 0};
            int nReady = 0;
            do
                nReady = ::poll(&wait, 1, 2000);
            while (nReady < 0 && errno == EINTR);
            socklen_t nLength = sizeof(nError);
            if (nReady <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLength) != 0)
                nError = ETIMEDOUT;
        }
        if (nError != 0 && nError != EINTR)
        {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Sends what the socket takes now; the number of bytes sent.
inline size_t SendNow(int fd, const void* p, size_t n)
{
    const ssize_t nSent = n ? ::send(fd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL) : 0;
    return nSent > 0 ? static_cast<size_t>(nSent) : 0;
}

// Takes what has arrived, waiting up to the milliseconds for the first
// bytes; the bytes taken (appended to *pText when given). Sets *pbClosed
// when the peer closed.
inline size_t Drain(int fd, int nWaitMs, std::string* pText = nullptr, bool* pbClosed = nullptr)
{
    size_t nTotal = 0;
    char a[4096];
    for (;;)
    {
        pollfd wait = {fd, POLLIN, 0};
        if (::poll(&wait, 1, nTotal ? 0 : nWaitMs) <= 0)
            return nTotal;
        const ssize_t n = ::recv(fd, a, sizeof(a), MSG_DONTWAIT);
        if (n <= 0)
        {
            if (pbClosed && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)))
                *pbClosed = true;
            return nTotal;
        }
        nTotal += static_cast<size_t>(n);
        if (pText)
            pText->append(a, static_cast<size_t>(n));
    }
}

// Closes with a reset.
inline void AbortClose(int fd)
{
    linger hard = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd);
}

// The input cut into lines, each with its line end; the last one may have
// none.
inline std::vector<std::string> Lines(const uint8_t* pData, size_t nSize)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t i = 0; i < nSize; ++i)
        if (pData[i] == '\n')
        {
            lines.emplace_back(reinterpret_cast<const char*>(pData) + nStart, i + 1 - nStart);
            nStart = i + 1;
        }
    if (nStart < nSize)
        lines.emplace_back(reinterpret_cast<const char*>(pData) + nStart, nSize - nStart);
    return lines;
}
} // namespace LoopbackSocket
