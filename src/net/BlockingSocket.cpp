/*
 * Wraps an IPv4 stream socket in calls that block and throw a constant text on failure. A server
 * goes through Create, Bind, Listen and Accept, a client through Create and Connect; sends and
 * receives then poll for readiness before they touch the socket. ReadHeaderLine may read past the
 * line it returns and keeps the surplus in the read buffer, counted by m_uHeld. ReadResponse takes
 * that surplus first, while a direct Receive passes it by.
 */
#include "net/BlockingSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "xbase/XDebug.h"

SocketAddress::SocketAddress() : SocketAddress(0) {}

SocketAddress::SocketAddress(uint16_t uPort) : sockaddr_in()
{
    sin_family = AF_INET;
    sin_port = htons(uPort);
    sin_addr.s_addr = htonl(INADDR_ANY);
}

SocketAddress SocketAddress::Loopback(uint16_t uPort)
{
    SocketAddress addr(uPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

BlockingSocket::BlockingSocket() : m_pReadBuf(new char[kReadBufferSize]) {}

BlockingSocket::~BlockingSocket()
{
    delete[] m_pReadBuf;
    delete[] m_pszText;
}

// A signal restarts the poll with the full time-out, so interrupted waits can last longer than
// nSeconds. Error and hang-up events also count as ready; the send or receive that follows then
// reports them.
bool BlockingSocket::Wait(short nEvents, int nSeconds)
{
    pollfd fd{m_hSocket, nEvents, 0};
    for (;;)
    {
        int n = poll(&fd, 1, nSeconds * 1000);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

void BlockingSocket::Create()
{
    QOR_CHECK(m_hSocket == -1, "m_hSocket == 0");
    m_hSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_hSocket < 0)
        throw "Create";
    // Lets a restarted server bind its port again while old connections linger in TIME_WAIT. The
    // result is not checked, so a refusal does not stop Create.
    int nOne = 1;
    setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
}

void BlockingSocket::Bind(const SocketAddress& addr)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (bind(m_hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(sockaddr_in)) != 0)
        throw "Bind";
}

void BlockingSocket::Listen()
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (listen(m_hSocket, 5) != 0)
        throw "Listen";
}

// Blocks without a time-out until a client arrives. The new handle goes into sConnect, which must
// later close it, and pPeer may be null.
bool BlockingSocket::Accept(BlockingSocket& sConnect, SocketAddress* pPeer)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    QOR_CHECK(sConnect.m_hSocket == -1, "sConnect.m_hSocket == 0");
    SocketAddress peer;
    socklen_t nLength = sizeof(sockaddr_in);
    int h = accept4(m_hSocket, reinterpret_cast<sockaddr*>(&peer), &nLength, SOCK_CLOEXEC);
    if (h < 0)
    {
        if (errno == EINTR)
            return false;
        throw "Accept";
    }
    sConnect.m_hSocket = h;
    if (pPeer)
        *pPeer = peer;
    return true;
}

void BlockingSocket::Close()
{
    if (m_hSocket >= 0 && close(m_hSocket) != 0)
    {
        // The handle is forgotten before the throw, so a later Close or Cleanup cannot close a
        // number the system may have reused.
        m_hSocket = -1;
        throw "Close";
    }
    m_hSocket = -1;
}

// Like Close but it ignores errors and never throws, which suits paths that are already handling a
// failure.
void BlockingSocket::Cleanup()
{
    if (m_hSocket >= 0)
        close(m_hSocket);
    m_hSocket = -1;
}

// Takes no time-out; the system decides how long an attempt may last.
void BlockingSocket::Connect(const SocketAddress& addr)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (connect(m_hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(sockaddr_in)) != 0)
        throw "Connect";
}

// May send fewer bytes than asked and returns the number taken; WriteAll is the one that repeats
// until done.
int BlockingSocket::Send(const void* pData, int nLength, int nSeconds)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (!Wait(POLLOUT, nSeconds))
        throw "Send timeout";
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE, which
    // would by default end the process.
    ssize_t n = send(m_hSocket, pData, static_cast<size_t>(nLength), MSG_NOSIGNAL);
    if (n < 0)
        throw "Send";
    return static_cast<int>(n);
}

// The time-out applies to each piece, not to the whole. If 1000 of 3000 bytes go out first, the
// next Send starts at offset 1000 with 2000 left.
int BlockingSocket::WriteAll(const void* pData, int nLength, int nSeconds)
{
    const char* p = static_cast<const char*>(pData);
    int nSent = 0;
    while (nSent < nLength)
        nSent += Send(p + nSent, nLength - nSent, nSeconds);
    return nLength;
}

// Returns as soon as some data is there, so a result below nSize is normal and not the end of the
// stream.
int BlockingSocket::Receive(void* pBuffer, int nSize, int nSeconds)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (!Wait(POLLIN, nSeconds))
        throw "Receive timeout";
    ssize_t n = recv(m_hSocket, pBuffer, static_cast<size_t>(nSize), 0);
    if (n < 0)
        throw "Receive";
    return static_cast<int>(n);
}

int BlockingSocket::ReceiveDatagram(void* pBuffer, int nSize, SocketAddress* pFrom, int nSeconds)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (!Wait(POLLIN, nSeconds))
        throw "Receive timeout";
    SocketAddress from;
    socklen_t nLength = sizeof(sockaddr_in);
    ssize_t n = recvfrom(m_hSocket, pBuffer, static_cast<size_t>(nSize), 0, reinterpret_cast<sockaddr*>(&from), &nLength);
    if (n < 0)
        throw "ReceiveDatagram";
    // The sender is copied out only after success, so a throw leaves pFrom untouched.
    if (pFrom)
        *pFrom = from;
    return static_cast<int>(n);
}

int BlockingSocket::SendDatagram(const void* pData, int nLength, const SocketAddress& to, int nSeconds)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    if (!Wait(POLLOUT, nSeconds))
        throw "Send timeout";
    ssize_t n = sendto(m_hSocket, pData, static_cast<size_t>(nLength), MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&to), sizeof(sockaddr_in));
    if (n < 0)
        throw "SendDatagram";
    return static_cast<int>(n);
}

void BlockingSocket::GetPeerName(SocketAddress* pAddr)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    socklen_t nLength = sizeof(sockaddr_in);
    if (getpeername(m_hSocket, reinterpret_cast<sockaddr*>(pAddr), &nLength) != 0)
        throw "GetPeerName";
}

// After a Bind to port 0 this tells which port the system picked.
void BlockingSocket::GetSockName(SocketAddress* pAddr)
{
    QOR_CHECK(m_hSocket != -1, "m_hSocket != 0");
    socklen_t nLength = sizeof(sockaddr_in);
    if (getsockname(m_hSocket, reinterpret_cast<sockaddr*>(pAddr), &nLength) != 0)
        throw "GetSockName";
}

SocketAddress BlockingSocket::GetHostByName(const char* pszHost, uint16_t uPort)
{
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* pResult = nullptr;
    if (!pszHost || getaddrinfo(pszHost, nullptr, &hints, &pResult) != 0 || !pResult)
        throw "GetHostByName";
    SocketAddress addr(uPort);
    // Only the first address found is used, and it is copied before the result list is freed.
    addr.sin_addr = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr)->sin_addr;
    freeaddrinfo(pResult);
    return addr;
}

void BlockingSocket::GetHostByAddr(const SocketAddress& addr, char* pszName, uint32_t uSize)
{
    // NI_NAMEREQD makes an address without a host name fail instead of yielding its numeric form.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof(sockaddr_in), pszName, uSize, nullptr, 0,
                    NI_NAMEREQD) != 0)
        throw "GetHostByAddr";
}

int BlockingSocket::ReadHeaderLine(char* pszDestination)
{
    // An earlier read may have brought in several lines, so the held bytes are searched before the
    // socket is read.
    char* pch2 = static_cast<char*>(std::memchr(m_pReadBuf, '\n', m_uHeld));
    while (!pch2)
    {
        // A line that fills the whole buffer without an end cannot be taken.
        if (m_uHeld >= kReadBufferSize)
            throw "ReadHeaderLine";
        int n = 0;
        try
        {
            n = Receive(m_pReadBuf + m_uHeld, static_cast<int>(kReadBufferSize - m_uHeld), 1000);
        }
        catch (const char*)
        {
            // A time-out and a receive error both surface under this method's own name.
            throw "ReadHeaderLine";
        }
        // The peer closed before the line was complete; the part already held stays in the buffer.
        if (n < 1)
            throw "ReadHeaderLine";
        try
        {
            WriteAll(m_pReadBuf + m_uHeld, n, 10);
        }
        catch (const char*)
        {
            throw "ReadHeaderLine::write";
        }
        // Only the new bytes are searched, as the older ones are known to hold no LF. m_uHeld must
        // therefore grow after the search, not before.
        pch2 = static_cast<char*>(std::memchr(m_pReadBuf + m_uHeld, '\n', static_cast<size_t>(n)));
        m_uHeld += static_cast<uint32_t>(n);
    }
    QOR_CHECK(pch2 > m_pReadBuf, "(pch2) > m_pReadBuf");
    QOR_CHECK(pch2 > m_pReadBuf && *(pch2 - 1) == '\r', "*(pch2 - 1) == '\\r'");
    // For "Host: a" with CR LF, the LF is at index 8, so n is 9, nEnd is 2 and nText is 7.
    uint32_t n = static_cast<uint32_t>(pch2 - m_pReadBuf) + 1;
    // The line end is CR LF, or a lone LF from clients that send no CR.
    uint32_t nEnd = (pch2 > m_pReadBuf && *(pch2 - 1) == '\r') ? 2 : 1;
    uint32_t nText = n - nEnd;
    // With the size at 99, the text stops at 97 characters and its terminating zero lands at index
    // 97.
    if (nText > kHeaderLineSize - 2)
        nText = kHeaderLineSize - 2; // a long line is cut; the whole of it is taken
    std::memcpy(pszDestination, m_pReadBuf, nText);
    pszDestination[nText] = '\0';
    m_uHeld -= n;
    // The bytes after the line move to the front to begin the next one; source and target can
    // overlap, hence memmove.
    std::memmove(m_pReadBuf, m_pReadBuf + n, m_uHeld);
    return static_cast<int>(n);
}

// Fills the destination with up to nSize bytes and adds no terminating zero. With nSize 500 and
// 120 bytes held from header reading, it copies 120 and then receives up to 380.
int BlockingSocket::ReadResponse(char* pDestination, int nSize, int nSeconds)
{
    int nTotal = 0;
    uint32_t nHeld = m_uHeld;
    if (nHeld > static_cast<uint32_t>(nSize))
        nHeld = static_cast<uint32_t>(nSize);
    std::memcpy(pDestination, m_pReadBuf, nHeld);
    std::memmove(m_pReadBuf, m_pReadBuf + nHeld, m_uHeld - nHeld);
    m_uHeld -= nHeld;
    nTotal = static_cast<int>(nHeld);
    while (nTotal < nSize)
    {
        int nPiece = nSize - nTotal;
        if (nPiece > static_cast<int>(kReadBufferSize))
            nPiece = static_cast<int>(kReadBufferSize);
        int n = Receive(pDestination + nTotal, nPiece, nSeconds);
        // A peer that closes early gives a short count, whereas a time-out throws and the count so
        // far is lost. The time-out starts anew for each piece.
        if (n < 1)
            break;
        nTotal += n;
    }
    return nTotal;
}

// The returned count includes the two bytes of the line end.
int BlockingSocket::PrintLine(const char* pszText)
{
    int n = static_cast<int>(std::strlen(pszText));
    WriteAll(pszText, n, 10);
    WriteAll("\r\n", 2, 10);
    return n + 2;
}

int BlockingSocket::Printf(const char* pszFormat, ...)
{
    char szBuffer[kPrintfSize];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    if (n < 0)
        return 0;
    // vsnprintf returns the length the full text would have had. A text of 1500 characters is cut
    // to 1023, the last byte of the buffer being the terminating zero, which is not sent.
    if (n >= static_cast<int>(sizeof(szBuffer)))
        n = static_cast<int>(sizeof(szBuffer)) - 1;
    return WriteAll(szBuffer, n, 10);
}

bool BlockingSocket::StoreText(const char* pszText)
{
    size_t n = pszText ? std::strlen(pszText) : 0;
    // The copy is made before the old text is freed, so a failed allocation returns false and
    // keeps the old text. A null argument is stored as an empty string.
    char* pCopy = new (std::nothrow) char[n + 1];
    if (!pCopy)
        return false;
    if (n)
        std::memcpy(pCopy, pszText, n);
    pCopy[n] = '\0';
    delete[] m_pszText;
    m_pszText = pCopy;
    return true;
}
