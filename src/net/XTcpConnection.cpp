/*
 * Runs a TCP connection as a state machine that moves on only when its owner calls in. Connect,
 * Listen and Accept set the starting state, and GetConnected polls the socket without waiting and
 * makes the later moves. Reading calls go through GetConnected first and then Pump, which carries
 * bytes from the socket through the thread's scratch buffer into m_pReceive. Writes skip that
 * buffer and go straight to the socket. An owner that waits for a connect or a close to finish
 * must therefore keep calling GetConnected.
 */
#include "net/XTcpConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/XIp4Address.h"
#include "net/XNetUnit.h"
#include "net/XSocketHelp.h"
#include "xbase/Rezur.h"
#include "xbase/XMemStorage.h"

QOR_IMPLEMENT_CLASS(XTcpConnection, XTcpConnection, &CLSID_XTcpConnection, &g_XNetUnit)

namespace
{
// Socket data passes through here on its way to a connection's buffer; one
// per thread, since connections of different threads may pump at once.
thread_local uint8_t t_aScratch[XTcpConnection::kPumpBytes];

// poll() bits of one socket with no wait: readable, writable, error.
struct Readiness
{
    bool bRead = false, bWrite = false, bError = false;
};

Readiness Look(int nSocket, short nEvents)
{
    Readiness r;
    int n = QorSocketWait(nSocket, nEvents, 0);
    if (n < 0)
    {
        r.bError = true;
        return r;
    }
    // A hang-up counts as readable, so the caller goes on to recv, which hands out any remaining
    // data and then reports the end.
    r.bRead = (n & (POLLIN | POLLHUP)) != 0;
    r.bWrite = (n & POLLOUT) != 0;
    r.bError = (n & (POLLERR | POLLNVAL)) != 0;
    return r;
}
} // namespace

XTcpConnection* XTcpConnection::New()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XTcpConnection);
    if (!pUnk)
        pUnk = QorCreate();
    XTcpConnection* pConnection = static_cast<XTcpConnection*>(static_cast<IXConnection*>(pUnk));
    pConnection->AddRef();
    return pConnection;
}

IXDataBuffer* XTcpConnection::NewReceiveBuffer(uint32_t nCapacity)
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XCircularBuffer);
    if (!pUnk)
        pUnk = XCircularBuffer::QorCreate();
    IXDataBuffer* pBuffer = static_cast<IXDataBuffer*>(pUnk);
    pBuffer->AddRef();
    // Relies on a new ring buffer already having kReceiveBufferSize as its capacity; only other
    // sizes are set.
    if (nCapacity != kReceiveBufferSize)
        pBuffer->SetCapacity(nCapacity, nullptr);
    return pBuffer;
}

XTcpConnection::XTcpConnection()
{
    m_pReceive = NewReceiveBuffer(kReceiveBufferSize);
}

XTcpConnection::~XTcpConnection()
{
    // The sending side is shut first, so what was written still reaches the
    // peer; what the peer has already sent is drained, so the close does not
    // reset the connection. Nothing here waits for the peer: the owner is
    // usually the main loop.
    Disconnect();
    // Disconnect has moved an open connection to kClosing, where each GetConnected discards up to
    // 1024 bytes. Sixteen passes thus drain at most 16384 bytes, and the loop ends sooner when
    // nothing is waiting.
    for (uint32_t i = 0; i < kCloseDrainPasses && m_nSocket >= 0; ++i)
        if (GetConnected() == kDisconnected || !(QorSocketWait(m_nSocket, POLLIN, 0) & POLLIN))
            break;
    CloseSocket();
    m_uState = kDisconnected;
    if (m_pReceive)
        m_pReceive->Release();
    if (m_pAddress)
        m_pAddress->Release();
}

void XTcpConnection::CloseSocket()
{
    QorSocketClose(&m_nSocket);
}

HRESULT XTcpConnection::PrepareAddress(IXNetAddress* pAddress)
{
    // ToSockAddr and FromSockAddr exist only on XIp4Address, so other implementations of the
    // interface are turned away here.
    bool bIp4 = pAddress && pAddress->GetClass() && pAddress->GetClass()->IsKindOf(&XIp4Address::c_class);
    if (!QOR_CHECK(bIp4, "false"))
        return E_POINTER;
    XIp4Address* pCopy = XIp4Address::New();
    // The address is copied through its text, so the connection owns its own object and later
    // changes to the caller's do not reach it. Kind 2 always starts with a digit, so no name
    // lookup happens.
    pCopy->SetFromString(pAddress->GetString(2));
    if (m_pAddress)
        m_pAddress->Release();
    m_pAddress = pCopy;
    return S_OK;
}

HRESULT XTcpConnection::Connect(IXNetAddress* pAddress)
{
    if (m_uState != kDisconnected)
        return E_FAIL;
    HRESULT hr = PrepareAddress(pAddress);
    if (XFAILED(hr))
        return hr;
    m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!QOR_CHECK(m_nSocket >= 0, "m_socket != (SOCKET)(~0)"))
        return E_FAIL;
    // Has to precede connect: only a non-blocking socket answers EINPROGRESS at once instead of
    // waiting for the handshake.
    int iError = fcntl(m_nSocket, F_SETFL, fcntl(m_nSocket, F_GETFL) | O_NONBLOCK) == -1 ? errno : 0;
    QOR_CHECK(iError == 0, "iError == 0");
    sockaddr_in addr;
    m_pAddress->ToSockAddr(&addr);
    if (connect(m_nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 || errno == EINPROGRESS)
    {
        // Even a connect that succeeds immediately starts as kConnecting; the next GetConnected
        // finds the socket writable and promotes it.
        m_uState = kConnecting;
        return S_OK;
    }
    CloseSocket();
    return E_FAIL;
}

HRESULT XTcpConnection::Listen(IXNetAddress* pAddress)
{
    if (m_uState != kDisconnected)
        return E_FAIL;
    HRESULT hr = PrepareAddress(pAddress);
    if (XFAILED(hr))
        return hr;
    sockaddr_in addr;
    m_pAddress->ToSockAddr(&addr);
    m_nSocket = QorSocketListen(addr, 5, true);
    if (m_nSocket < 0)
        return E_FAIL;
    // Reads the port back because a request for port 0 is given its real number only by bind.
    m_pAddress->SetPort(QorSocketLocalPort(m_nSocket));
    m_uState = kListening;
    return S_OK;
}

HRESULT XTcpConnection::Accept(IXConnection** ppConnection)
{
    if (!ppConnection)
        return E_POINTER;
    *ppConnection = nullptr;
    if (m_uState != kListening)
        return E_FAIL;
    if (!Look(m_nSocket, POLLIN).bRead)
        return E_FAIL;
    sockaddr_in peer{};
    socklen_t nLength = sizeof(peer);
    // The listener itself is non-blocking, so a client that vanished after the poll gives an error
    // here rather than a wait. The flags are passed because Linux does not hand the listener's own
    // to the accepted socket.
    int nClient = accept4(m_nSocket, reinterpret_cast<sockaddr*>(&peer), &nLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (nClient < 0)
        return E_FAIL;
    XTcpConnection* pClient = New();
    pClient->m_nSocket = nClient;
    if (!pClient->m_pAddress)
        pClient->m_pAddress = XIp4Address::New();
    pClient->m_pAddress->FromSockAddr(peer);
    pClient->m_uState = kConnected;
    *ppConnection = pClient;
    return S_OK;
}

HRESULT XTcpConnection::Disconnect()
{
    switch (m_uState)
    {
    case kConnected:
    case kConnecting:
        // Shuts only the sending half. The descriptor stays open in kClosing until GetConnected
        // sees the peer's end or an error, and a second Disconnect meanwhile returns E_FAIL.
        shutdown(m_nSocket, SHUT_WR);
        m_uState = kClosing;
        return S_OK;
    case kListening:
        shutdown(m_nSocket, SHUT_RDWR);
        CloseSocket();
        m_uState = kDisconnected;
        return S_OK;
    default:
        return E_FAIL;
    }
}

void XTcpConnection::Pump()
{
    // Never takes more than the ring can hold: with 292 bytes free, at most 292 are read. When it
    // is full nothing is read, and the data waits in the kernel, where TCP flow control slows the
    // peer.
    uint32_t n = m_pReceive->GetFree();
    if (n > kPumpBytes)
        n = kPumpBytes;
    if (n == 0 || m_nSocket < 0)
        return;
    if (!Look(m_nSocket, POLLIN).bRead)
        return;
    ssize_t nGot = recv(m_nSocket, t_aScratch, n, MSG_DONTWAIT);
    if (nGot < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Zero means that the peer ended its side; a negative count here is a real error, since the
    // passing ones returned above.
    if (nGot <= 0)
    {
        shutdown(m_nSocket, SHUT_WR);
        m_uState = kClosing;
        return;
    }
    m_pReceive->Write(t_aScratch, static_cast<uint32_t>(nGot), nullptr);
}

uint32_t XTcpConnection::GetConnected()
{
    switch (m_uState)
    {
    case kConnected:
    {
        Readiness r = Look(m_nSocket, POLLIN | POLLOUT);
        if (!r.bWrite || r.bError)
        {
            CloseSocket();
            m_uState = kDisconnected;
        }
        else if (r.bRead)
            Pump();
        // The member is read again because Pump may just have changed it to kClosing.
        return m_uState;
    }
    case kConnecting:
    {
        Readiness r = Look(m_nSocket, POLLIN | POLLOUT);
        // Tested before writability, because a refused connect can report the socket as both
        // writable and in error.
        if (r.bError)
        {
            CloseSocket();
            m_uState = kDisconnected;
        }
        else if (r.bWrite)
            m_uState = kConnected;
        return m_uState;
    }
    case kClosing:
    {
        Readiness r = Look(m_nSocket, POLLIN);
        if (r.bRead)
        {
            ssize_t nGot = recv(m_nSocket, t_aScratch, kPumpBytes, MSG_DONTWAIT);
            // Bytes that arrive while closing are thrown away and only show that the peer is still
            // sending. A count of 0 or a lasting error ends the connection.
            if (nGot > 0 || (nGot < 0 && (errno == EAGAIN || errno == EINTR)))
                return m_uState;
            CloseSocket();
            m_uState = kDisconnected;
        }
        else if (r.bError)
        {
            CloseSocket();
            m_uState = kDisconnected;
        }
        return m_uState;
    }
    case kListening:
    case kDisconnected:
        return m_uState;
    default:
        QOR_CHECK(false, "false");
        return m_uState;
    }
}

HRESULT XTcpConnection::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    if (GetConnected() != kConnected)
    {
        QorStoreCount(pnRead, 0);
        return E_FAIL;
    }
    // GetConnected may already have pumped once, so a single Read can take in up to 2048 bytes
    // from the socket.
    Pump();
    return m_pReceive->Read(pBuffer, nCount, pnRead, true);
}

HRESULT XTcpConnection::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    if (GetConnected() != kConnected)
    {
        QorStoreCount(pnWritten, 0);
        return E_FAIL;
    }
    ssize_t nSent = send(m_nSocket, pBuffer, nCount, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (nSent < 0)
    {
        QorStoreCount(pnWritten, 0);
        Disconnect();
        return E_FAIL;
    }
    // The kernel may take only part of the data and the result is still S_OK, so the caller must
    // compare the count and send the rest itself.
    QorStoreCount(pnWritten, static_cast<uint32_t>(nSent));
    return S_OK;
}

HRESULT XTcpConnection::Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, 0);
    return E_NOTIMPL;
}

HRESULT XTcpConnection::Stat(XStreamStats* pStats)
{
    if (m_uState == kConnected)
    {
        QOR_CHECK(pStats != nullptr, "pStats");
        if (pStats)
            QorFillStreamStats(pStats, m_pReceive->GetUsed(), m_pAddress ? m_pAddress->GetString(2) : nullptr);
    }
    return E_FAIL;
}

HRESULT XTcpConnection::PeekSpans(const uint8_t** ppFirst, uint32_t* pnFirst, const uint8_t** ppSecond,
                                  uint32_t* pnSecond)
{
    // Returns before any output is set, so the spans mean nothing unless the call succeeds.
    if (GetConnected() != kConnected)
        return E_FAIL;
    Pump();
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    uint32_t nFirst = 0, nSecond = 0;
    // Received data that wraps round the end of the ring comes as two spans.
    HRESULT hr = m_pReceive->GetReadRegions(&pFirst, &nFirst, &pSecond, &nSecond);
    if (ppFirst)
        *ppFirst = static_cast<const uint8_t*>(pFirst);
    if (pnFirst)
        *pnFirst = nFirst;
    if (ppSecond)
        *ppSecond = static_cast<const uint8_t*>(pSecond);
    if (pnSecond)
        *pnSecond = nSecond;
    return hr;
}

HRESULT XTcpConnection::Skip(uint32_t nCount, uint32_t* pnSkipped)
{
    // Works on the buffered bytes alone, with no look at the socket or the state.
    return m_pReceive->Skip(nCount, pnSkipped);
}

uint32_t XTcpConnection::GetAvailable()
{
    if (GetConnected() != kConnected)
        return 0;
    Pump();
    return m_pReceive->GetUsed();
}

bool XTcpConnection::HasPacket(uint32_t* pnLength)
{
    if (GetConnected() != kConnected)
        return false;
    Pump();
    uint32_t nUsed = m_pReceive->GetUsed();
    if (nUsed < 4)
    {
        // A missing prefix reports length 0, while a connection that is not up leaves pnLength
        // untouched.
        QorStoreCount(pnLength, 0);
        return false;
    }
    uint8_t a[4];
    uint32_t uReadBytes = 0;
    m_pReceive->Read(a, 4, &uReadBytes, false);
    QOR_CHECK(uReadBytes == sizeof(uint32_t), "uReadBytes == sizeof( uint32 )");
    uint32_t nLength = static_cast<uint32_t>(a[0]) | static_cast<uint32_t>(a[1]) << 8 |
                       static_cast<uint32_t>(a[2]) << 16 | static_cast<uint32_t>(a[3]) << 24;
    // Stored even when the answer is false, so the caller can see how long the awaited packet is.
    // Prefix bytes 05 01 00 00 give 261, and the packet counts as whole from 265 buffered bytes.
    QorStoreCount(pnLength, nLength);
    // The sum is made in 64 bits: a length of 0xFFFFFFFF plus 4 would wrap to 3 in 32 bits and
    // pass as complete.
    return static_cast<uint64_t>(nUsed) >= static_cast<uint64_t>(nLength) + 4;
}
