/*
 * Answers HTTP/1.0 requests on the loopback address, one request per connection. Start opens the
 * listening socket and an eventfd and launches the accept thread, which hands each admitted
 * connection to a client thread that reads, parses and answers it from the publisher or from a
 * file. The eventfd is the shared stop signal: Stop writes it once and nobody reads it back, so it
 * stays readable for each thread that polls it. One mutex guards the client list, another the swap
 * of the publisher, and the traffic counters are atomic. Configure has to run before the singleton
 * is created, because the constructor reads the settings.
 */
#include "util/XHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/XSocketHelp.h"
#include "util/XUtilUnit.h"
#include "xbase/Rezur.h"
#include "xbase/XLogStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XRootPublisher.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XHttpServer, XHttpServer, &CLSID_XHttpServer, &g_XUtilUnit)

namespace
{
// Indexed by the Status values, so the order must match the enum: entry 10 is "404 Not Found" for
// kStatusNotFound, entry 14 the 503 text for kStatusUnavailable.
const char* const c_apszStatus[XHttpServer::kStatusCount] = {
    "200 OK",           "201 Created",        "202 Accepted",           "204 No Content",
    "301 Moved Permanently", "302 Moved Temporarily", "304 Not Modified", "400 Bad Request",
    "401 Unauthorized", "403 Forbidden",      "404 Not Found",          "500 Internal Server Error",
    "501 Not Implemented", "502 Bad Gateway", "503 Service Unavailable"};

// The Expires date lies in the past, so a browser's cache treats the file as stale. The length is
// printed with %d, which is why SendFile turns away files above INT_MAX.
const char c_szFileHeader[] = "HTTP/1.0 200 OK\r\nExpires: Sun, 06 Nov 1994 08:49:37 GMT\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: %s\r\nContent-length:%d\r\n\r\n";
// Carries no length: the client learns the end of the page from the half-close in ClientThread.
const char c_szStreamHeader[] = "HTTP/1.0 200 OK\r\nPragma: no-cache\r\n\r\n";
// How long a closing connection takes what the client still sends, so the
// close does not reset the reply.
constexpr int kDrainMilliseconds = 200;

// What Configure leaves for the next constructor. bHasWebRoot is needed because szWebRoot is empty
// both for a null root and for an empty string.
struct ServerSettings
{
    bool bEnabled = false;
    uint16_t uPort = 0;
    char szWebRoot[XHttpServer::kMaxPath + 1] = {};
    bool bHasWebRoot = false;
};
ServerSettings s_Settings;
// Kept apart from the settings that Disable clears: it applies to every
// start.
uint32_t s_uMaxConnections = XHttpServer::kDefaultMaxConnections;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait forever". A deadline 3 ms in the
// past gives 0, a poll that returns at once.
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Looks without waiting and without reading the eventfd; a read would reset it and hide the stop
// from the other threads.
bool IsSignalled(int nEvent)
{
    return nEvent >= 0 && (QorSocketWait(nEvent, POLLIN, 0) & POLLIN);
}
} // namespace

// Made by the root thread, then worked on by its client thread, and deleted by JoinFinishedClients
// after that thread has been joined.
struct XHttpServer::Client
{
    int nSocket = -1;
    uint32_t uKind = kGet;
    uint64_t uAcceptTime = 0;
    uint32_t uBytesReceived = 0;
    uint32_t uBytesSent = 0;
    char szPath[kMaxPath + 1] = {};
    std::thread Thread;
    std::atomic<bool> bDone{false};
};

void XHttpServer::Configure(uint16_t uPort, const char* pszWebRoot)
{
    s_Settings.bEnabled = true;
    s_Settings.uPort = uPort;
    s_Settings.bHasWebRoot = pszWebRoot != nullptr;
    std::snprintf(s_Settings.szWebRoot, sizeof(s_Settings.szWebRoot), "%s", pszWebRoot ? pszWebRoot : "");
}

// Affects only later constructions; a server that is already running goes on.
void XHttpServer::Disable()
{
    s_Settings = ServerSettings();
}

bool XHttpServer::IsConfigured()
{
    return s_Settings.bEnabled;
}

XHttpServer::XHttpServer()
{
    // The root publisher, made by its class when the registry does not know
    // it yet: without a publisher every page would be an empty one.
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XRootPublisher);
    if (!pUnk)
        pUnk = XRootPublisher::c_class.GetCreateFunction()();
    if (pUnk)
        QorQueryInterface(pUnk, &m_pPublisher);
    // Registered ahead of the enabled check, so the statistics callback is set even when this
    // instance does not listen.
    c_class.SetCallback(&WriteStatistics);
    if (!s_Settings.bEnabled)
        return;
    char szRoot[kMaxPath + 1] = {};
    const char* pszRoot = nullptr;
    if (s_Settings.bHasWebRoot)
        pszRoot = s_Settings.szWebRoot;
    else if (const char* pszQor = std::getenv("QOR"))
    {
        // With QOR set to "/opt/qor" the root becomes "/opt/qor/www/".
        std::snprintf(szRoot, sizeof(szRoot), "%s/www/", pszQor);
        pszRoot = szRoot;
    }
    if (XFAILED(Start(s_Settings.uPort, pszRoot)))
        XUtil::QorGetWarningStream()->Printf("Debug HTTP server did not start\n");
}

XHttpServer::~XHttpServer()
{
    // Has to come first: once it returns, the root thread and the client threads are joined, so
    // the publisher can be released without its lock.
    Stop();
    if (m_pPublisher)
        m_pPublisher->Release();
    m_pPublisher = nullptr;
}

uint16_t XHttpServer::ResolvePort(uint16_t uPort)
{
    if (uPort)
        return uPort;
    // The service entry holds the port in network byte order, hence ntohs.
    if (const servent* pService = getservbyname("http", "tcp"))
        return ntohs(static_cast<uint16_t>(pService->s_port));
    return 80;
}

// Acquires the event, the socket and the thread in that order, since the thread polls both
// descriptors from its first step. A failure closes what was opened before it, so Start can be
// tried again.
HRESULT XHttpServer::Start(uint16_t uPort, const char* pszWebRoot)
{
    if (IsRunning())
        return E_FAIL;
    m_szWebRoot[0] = '\0';
    m_szRealRoot[0] = '\0';
    if (pszWebRoot)
    {
        if (std::strlen(pszWebRoot) > kMaxPath)
            return E_FAIL;
        std::snprintf(m_szWebRoot, sizeof(m_szWebRoot), "%s", pszWebRoot);
        // Files are served only from inside the resolved root; a root that
        // does not exist serves none.
        char szReal[PATH_MAX];
        // Resolving also strips a trailing slash: "/srv/www/" becomes "/srv/www". SendFile depends
        // on that when it looks for a '/' right after the root.
        if (realpath(m_szWebRoot, szReal))
            std::snprintf(m_szRealRoot, sizeof(m_szRealRoot), "%s", szReal);
    }
    m_uMaxConnections = s_uMaxConnections;
    m_nShutdownEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nShutdownEvent < 0)
        return E_FAIL;
    uint16_t uChosen = ResolvePort(uPort);
    sockaddr_in addr;
    QorLoopbackAddress(uChosen, &addr);
    m_nListenSocket = QorSocketListen(addr, SOMAXCONN, false);
    if (m_nListenSocket < 0)
    {
        XUtil::QorGetWarningStream()->Printf("%s : #%d\n", "Could not create listen socket", errno);
        QorSocketClose(&m_nShutdownEvent);
        return E_FAIL;
    }
    // Asked from the socket, so GetInfo reports the port really bound.
    m_uPort = QorSocketLocalPort(m_nListenSocket);
    try
    {
        m_RootThread = std::thread(&XHttpServer::RootThread, this);
    }
    catch (...)
    {
        QorSocketClose(&m_nListenSocket);
        QorSocketClose(&m_nShutdownEvent);
        return E_FAIL;
    }
    char szHost[257] = {};
    // One byte less than the buffer, which starts zeroed, so a name that gets cut is still
    // terminated.
    gethostname(szHost, sizeof(szHost) - 1);
    QorGetRezur()->SetHostName(XString(szHost));
    return S_OK;
}

// Gives the root as it was passed to Start, not the resolved one. The port is stored even when the
// buffer is too small and the result is E_FAIL.
HRESULT XHttpServer::GetInfo(uint16_t* puPort, char* pszBuffer, uint32_t uSize)
{
    if (puPort)
        *puPort = m_uPort;
    size_t n = std::strlen(m_szWebRoot);
    // The zero test must precede uSize - 1, which would wrap to a huge value. A root of 8
    // characters needs a buffer of 9.
    if (!pszBuffer || uSize == 0 || n > uSize - 1)
        return E_FAIL;
    std::memcpy(pszBuffer, m_szWebRoot, n + 1);
    return S_OK;
}

HRESULT XHttpServer::Stop()
{
    if (!IsRunning())
        return S_OK;
    uint64_t uOne = 1;
    if (write(m_nShutdownEvent, &uOne, sizeof(uOne)) < 0)
    {
    }
    // The root thread sees the event, stops accepting and joins the
    // clients, whose waits the event cuts short too.
    m_RootThread.join();
    // Closed only after the join: a thread still polling these numbers could otherwise meet an
    // unrelated descriptor that reuses them.
    QorSocketClose(&m_nListenSocket);
    QorSocketClose(&m_nShutdownEvent);
    QorGetRezur()->SetHostName(XString(""));
    return S_OK;
}

// The new publisher gains its reference before the old one loses its own, so passing the current
// publisher again cannot destroy it. The old one is released outside the lock, which keeps any
// destructor from running while requests wait for the mutex.
HRESULT XHttpServer::SetPublisher(IXPublisher* pPublisher)
{
    if (pPublisher)
        pPublisher->AddRef();
    IXPublisher* pOld = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_PublisherLock);
        pOld = m_pPublisher;
        m_pPublisher = pPublisher;
    }
    if (pOld)
        pOld->Release();
    return S_OK;
}

const char* XHttpServer::GetStatusText(uint32_t uCode)
{
    // Codes outside the table, kNoError among them, get the 500 text.
    return uCode < kStatusCount ? c_apszStatus[uCode] : c_apszStatus[kStatusInternalError];
}

void XHttpServer::NameRootThread()
{
    pthread_setname_np(pthread_self(), "QOR HTTP root");
}

// Skips clients that are done but not yet joined, so a finished connection frees its place under
// the cap at once.
uint32_t XHttpServer::GetConnectionCount()
{
    std::lock_guard<std::mutex> lock(m_ClientLock);
    uint32_t n = 0;
    for (const Client* pClient : m_Clients)
        n += pClient->bDone.load() ? 0u : 1u;
    return n;
}

void XHttpServer::SetMaxConnections(uint32_t uMax)
{
    s_uMaxConnections = uMax ? uMax : kDefaultMaxConnections;
}

// Runs on the root thread only. With bAll it also waits for clients still working. The lock is
// held across the join, so code running on a client thread must not take m_ClientLock, or both
// would wait for each other.
void XHttpServer::JoinFinishedClients(bool bAll)
{
    std::lock_guard<std::mutex> lock(m_ClientLock);
    for (size_t i = 0; i < m_Clients.size();)
    {
        Client* pClient = m_Clients[i];
        if (bAll || pClient->bDone.load())
        {
            if (pClient->Thread.joinable())
                pClient->Thread.join();
            delete pClient;
            // The last entry fills the gap and i stays put, so the moved entry is examined next:
            // removing A from A, B, C leaves C, B with i still at C.
            m_Clients[i] = m_Clients.back();
            m_Clients.pop_back();
        }
        else
            ++i;
    }
}

// Waits for a connection or the stop event. Finished clients are collected only when another
// connection arrives or the loop ends, so a few done ones may linger while the server is idle.
void XHttpServer::RootThread()
{
    NameRootThread();
    for (;;)
    {
        pollfd aFds[2] = {{m_nListenSocket, POLLIN, 0}, {m_nShutdownEvent, POLLIN, 0}};
        int n = poll(aFds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before accepting, so a connection that arrives together with the stop is not
        // taken.
        if (n < 0 || (aFds[1].revents & POLLIN))
            break;
        JoinFinishedClients(false);
        sockaddr_in peer{};
        socklen_t nLength = sizeof(peer);
        int nSocket = accept4(m_nListenSocket, reinterpret_cast<sockaddr*>(&peer), &nLength, SOCK_CLOEXEC);
        if (nSocket < 0)
            continue;
        // Only this thread adds clients, so the count can fall but not rise before the new one is
        // pushed. With the default cap of 8, a ninth simultaneous connection is refused.
        if (GetConnectionCount() >= m_uMaxConnections)
        {
            // Over the cap: refused at once, without a thread and without
            // waiting for the client.
            char szReply[320];
            const uint32_t n = FormatError(kStatusUnavailable, szReply);
            // MSG_DONTWAIT keeps a slow client from holding up accepting; MSG_NOSIGNAL turns a
            // vanished peer into an error instead of a SIGPIPE that would end the process.
            if (send(nSocket, szReply, n, MSG_DONTWAIT | MSG_NOSIGNAL) > 0)
                m_uBytesSent += n;
            shutdown(nSocket, SHUT_WR);
            QorSocketClose(&nSocket);
            continue;
        }
        Client* pClient = new Client;
        pClient->nSocket = nSocket;
        pClient->uAcceptTime = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
        try
        {
            // If starting the thread throws, unwinding releases this guard before the handler
            // locks the same mutex, which is not recursive.
            std::lock_guard<std::mutex> lock(m_ClientLock);
            m_Clients.push_back(pClient);
            pClient->Thread = std::thread(&XHttpServer::ClientThread, this, pClient);
        }
        catch (...)
        {
            // "Couldn't start client thread": the connection is closed.
            std::lock_guard<std::mutex> lock(m_ClientLock);
            m_Clients.pop_back();
            QorSocketClose(&pClient->nSocket);
            delete pClient;
        }
    }
    // Stop joins only the root thread, so the clients must be gone before this function returns.
    JoinFinishedClients(true);
}

// For "GET /a.html HTTP/1.0" the first word ends at 3, the path runs from 4 to 11, and its 7
// characters are copied. The kind is written only when the method is known.
uint32_t XHttpServer::ParseRequest(const char* pRequest, uint32_t n, uint32_t* puKind, char (&szPath)[kMaxPath + 1])
{
    szPath[0] = '\0';
    // Scans the headers as well as the path, so ".." in any header line is refused too. Writing i
    // + 1 < n rather than i < n - 1 keeps n = 0 from wrapping.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (pRequest[i] == '.' && pRequest[i + 1] == '.')
            return kStatusBadRequest;
    auto isEnd = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\0'; };
    uint32_t i = 0;
    while (i < n && !isEnd(pRequest[i]))
        ++i;
    // The length is compared first, so "GETX" does not pass as GET; letter case does not matter.
    if (i == 3 && strncasecmp(pRequest, "GET", 3) == 0)
        *puKind = kGet;
    else if (i == 4 && strncasecmp(pRequest, "POST", 4) == 0)
        *puKind = kPost;
    else
        return kStatusNotImplemented;
    if (i < n && pRequest[i] == ' ')
        ++i;
    uint32_t uStart = i;
    while (i < n && !isEnd(pRequest[i]))
        ++i;
    uint32_t uLength = i - uStart;
    // 259 characters still fit with their terminator; 260 are refused rather than cut.
    if (uLength > kMaxPath)
        return kStatusBadRequest;
    if (uLength <= 1)
        std::snprintf(szPath, sizeof(szPath), "%s", "/index.html");
    else
    {
        std::memcpy(szPath, pRequest + uStart, uLength);
        szPath[uLength] = '\0';
    }
    return kNoError;
}

void XHttpServer::ClientThread(Client* pClient)
{
    Client& client = *pClient;
    char aRequest[kRequestBufferSize];
    uint32_t n = 0;
    bool bHeaderEnd = false;
    bool bCut = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReceiveMilliseconds);
    // The request up to its blank line, within the buffer and the deadline.
    while (!bHeaderEnd && n < sizeof(aRequest) - 1)
    {
        pollfd aFds[2] = {{client.nSocket, POLLIN, 0}, {m_nShutdownEvent, POLLIN, 0}};
        // The time left is worked out anew on each pass, so a client that sends one byte at a time
        // cannot stretch the deadline.
        int nReady = poll(aFds, 2, MillisecondsLeft(deadline));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0 || (aFds[1].revents & POLLIN))
        {
            bCut = true;
            break;
        }
        ssize_t nGot = recv(client.nSocket, aRequest + n, sizeof(aRequest) - 1 - n, 0);
        // A client that closes its sending side ends the loop without bCut, so what it sent is
        // still parsed.
        if (nGot <= 0)
            break;
        n += static_cast<uint32_t>(nGot);
        aRequest[n] = '\0';
        // Searches from the start of the buffer each time, so a blank line split between two
        // receives is found.
        bHeaderEnd = std::strstr(aRequest, "\r\n\r\n") || std::strstr(aRequest, "\n\n");
    }
    client.uBytesReceived = n;
    m_uBytesReceived += n;
    // A request cut off by the deadline is still answered if its first line arrived: "GET /
    // HTTP/1.0" and a line end are enough without the blank line.
    if (n == 0 || (bCut && !std::memchr(aRequest, '\n', n)))
    {
        // Nothing, or no whole request line in time: no reply.
        QorSocketClose(&client.nSocket);
        client.bDone = true;
        return;
    }
    ++m_uRequests;

    uint32_t uCode = ParseRequest(aRequest, n, &client.uKind, client.szPath);
    if (uCode == kNoError && !bHeaderEnd && n >= sizeof(aRequest) - 1)
        uCode = kStatusBadRequest; // headers longer than the buffer
    if (uCode != kNoError)
        SendError(client, uCode);
    else if (client.uKind == kGet)
    {
        ServeGet(client);
        m_uBytesSent += client.uBytesSent;
    }
    else
    {
        std::snprintf(client.szPath, sizeof(client.szPath), "%s", "/home.html");
        if (!SendFile(client))
            SendError(client, kStatusNotFound);
    }

    // Half-close, then take what the client still sends, so the close does
    // not reset the reply.
    shutdown(client.nSocket, SHUT_WR);
    const auto drainEnd = Clock::now() + std::chrono::milliseconds(kDrainMilliseconds);
    char aDrain[512];
    // Ends when the client closes, when the 200 ms are over or when the server stops, whichever
    // comes first.
    while (QorSocketWait(client.nSocket, POLLIN, MillisecondsLeft(drainEnd)) > 0 && !IsSignalled(m_nShutdownEvent))
        if (recv(client.nSocket, aDrain, sizeof(aDrain), MSG_DONTWAIT) <= 0)
            break;
    QorSocketClose(&client.nSocket);
    // Must be the last use of the client: from here on the root thread may join this thread and
    // delete the object.
    client.bDone = true;
}

// The page is built completely in memory before a byte is sent, so a publisher that fails halfway
// can still be followed by a file or a 404.
void XHttpServer::ServeGet(Client& client)
{
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    HRESULT hr = S_OK;
    // The request holds its own reference: the main thread may replace the
    // publisher meanwhile.
    IXPublisher* pPublisher = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_PublisherLock);
        pPublisher = m_pPublisher;
        if (pPublisher)
            pPublisher->AddRef();
    }
    if (pPublisher)
    {
        try
        {
            // The stream is converted to its IXStream pointer before it becomes an integer,
            // because the receiver gets a bare address and casts it back without adjustment, as
            // WriteStatistics does.
            hr = pPublisher->Publish(reinterpret_cast<uintptr_t>(client.szPath),
                                     reinterpret_cast<uintptr_t>(static_cast<IXStream*>(pStream)));
        }
        catch (...)
        {
            // An exception leaving the thread function would end the program; here it counts as
            // the publisher declining.
            hr = E_FAIL;
        }
        pPublisher->Release();
    }
    if (XFAILED(hr))
    {
        if (!SendFile(client))
            SendError(client, kStatusNotFound);
    }
    else
    {
        // The publisher's writing leaves the position at the end, where a read would find nothing.
        pStream->Seek(0, kSeekSet, nullptr);
        SendStream(client, pStream);
    }
    pStream->Release();
}

// Checks for a stop before each piece. A partial send is counted but returns false, telling the
// caller to give up.
bool XHttpServer::SendBytes(Client& client, const void* pData, uint32_t n)
{
    if (IsSignalled(m_nShutdownEvent))
        return false;
    size_t nSent = QorSocketSendAll(client.nSocket, pData, n, kSendMilliseconds);
    client.uBytesSent += static_cast<uint32_t>(nSent);
    return nSent == n;
}

uint32_t XHttpServer::FormatError(uint32_t uCode, char (&szReply)[320])
{
    // The status goes in a status line too: without one a client takes the
    // body for a successful reply.
    char szBody[128];
    // The body is formatted first because the header states its length: for a 404 it is 35 bytes.
    int nBody = std::snprintf(szBody, sizeof(szBody), "<body><h1>%s</h1></body>", GetStatusText(uCode));
    int n = std::snprintf(szReply, sizeof(szReply),
                          "HTTP/1.0 %s\r\nContent-Type: text/html\r\nContent-length:%d\r\n\r\n%s",
                          GetStatusText(uCode), nBody, szBody);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

void XHttpServer::SendError(Client& client, uint32_t uCode)
{
    char szReply[320];
    SendBytes(client, szReply, FormatError(uCode, szReply));
}

// Returns false only while nothing has been sent, so the caller may still answer 404. Once the
// header is attempted the result is true, even if the client goes away.
bool XHttpServer::SendFile(Client& client)
{
    if (m_szRealRoot[0] == '\0')
        return false;
    // The web root followed directly by the request path, every link
    // resolved; it must still lie inside the root.
    char szName[PATH_MAX];
    if (std::snprintf(szName, sizeof(szName), "%s%s%s", m_szRealRoot, client.szPath[0] == '/' ? "" : "/",
                      client.szPath) >= static_cast<int>(sizeof(szName)))
        return false;
    char szReal[PATH_MAX];
    if (!realpath(szName, szReal))
        return false;
    size_t nRoot = std::strlen(m_szRealRoot);
    bool bRootIsSlash = nRoot == 1;
    // The prefix alone is not enough: "/srv/www2/x" begins with "/srv/www" but has '2' where a '/'
    // is required. For the root "/" that next character is already part of a name, so the test is
    // skipped.
    if (std::strncmp(szReal, m_szRealRoot, nRoot) != 0 || (!bRootIsSlash && szReal[nRoot] != '/'))
        return false;
    int nFile = open(szReal, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (nFile < 0)
        return false;
    struct stat st{};
    // Examines the opened descriptor rather than the path, so the checks apply to the very file
    // that is read; directories and devices are refused.
    if (fstat(nFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX)
    {
        close(nFile);
        return false;
    }
    char szHeader[256];
    int nHeader = std::snprintf(szHeader, sizeof(szHeader), c_szFileHeader, "text/html", static_cast<int>(st.st_size));
    if (SendBytes(client, szHeader, static_cast<uint32_t>(nHeader)))
    {
        char aPiece[kSendPiece];
        for (;;)
        {
            ssize_t nRead = read(nFile, aPiece, sizeof(aPiece));
            if (nRead < 0)
            {
                SendError(client, kStatusInternalError);
                break;
            }
            if (nRead == 0 || !SendBytes(client, aPiece, static_cast<uint32_t>(nRead)))
                break;
        }
    }
    close(nFile);
    return true;
}

void XHttpServer::SendStream(Client& client, IXStream* pStream)
{
    if (!SendBytes(client, c_szStreamHeader, sizeof(c_szStreamHeader) - 1))
        return;
    char aPiece[kSendPiece];
    for (;;)
    {
        uint32_t nRead = 0;
        HRESULT hr = pStream->Read(aPiece, sizeof(aPiece), &nRead);
        // The end-of-stream code is not an error, and bytes delivered along with it are still
        // sent.
        if (XFAILED(hr) && hr != XE_STREAM_END)
        {
            SendError(client, kStatusInternalError);
            return;
        }
        if (nRead == 0 || !SendBytes(client, aPiece, nRead))
            return;
    }
}

XTextStream& XHttpServer::MakePageStream(XTextStream& text)
{
    text.Dec();
    text.SetPrecision(6);
    text.SetEscaping(false);
    text.SetOptions(static_cast<uint8_t>(text.GetOptions() | 1u));
    return text;
}

XHtmlHeading& XHttpServer::MakeStatisticsTitle(XHtmlHeading& heading)
{
    heading.nLevel = 1;
    heading.pszText = "HTTP Server Statistics";
    return heading;
}

// ParseRequest turns "/" into "/index.html", so a browser opening the bare address asks for this
// page.
HRESULT XHttpServer::WriteStatistics(uintptr_t uPath, uintptr_t uStream)
{
    const char* pszPath = reinterpret_cast<const char*>(uPath);
    IXSequentialStream* pStream = reinterpret_cast<IXSequentialStream*>(uStream);
    if (!pszPath || !pStream || std::strcmp(pszPath, "/index.html") != 0)
        return E_FAIL;
    XTextStream text(pStream);
    MakePageStream(text);
    XHtmlHeading heading;
    text << MakeStatisticsTitle(heading);
    XHttpServer* pServer = c_pTheInstance;
    if (!pServer)
    {
        text << "No statistics available" << "\r\n";
        return S_OK;
    }
    text << "<table>";
    // The request for this page is already counted here, but its own bytes are added to the sent
    // total only after ServeGet returns.
    text << "<tr><td># requests<td>" << pServer->GetRequestCount();
    text << "<tr><td>Bytes sent<td>" << pServer->GetBytesSent();
    text << "<tr><td>Bytes recvd<td>" << pServer->GetBytesReceived();
    text << "</table>";
    return S_OK;
}

XTextStream& operator<<(XTextStream& s, const XHtmlHeading& heading)
{
    s << "<H" << static_cast<int>(heading.nLevel) << ">" << heading.pszText << "</H" << static_cast<int>(heading.nLevel)
      << ">";
    return s;
}
