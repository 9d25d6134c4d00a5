/*
 * Streams event-log records to one viewer at a time over a local stream socket. Open creates the
 * socket and registers the object as the log's callback; OnLogEvent then accepts a viewer when
 * there is none, adds names the viewer lacks and appends the event. Records gather in one packet
 * buffer behind a reserved header, which Flush fills in just before sending. A failed send drops
 * the viewer and the pending packet, but the listening socket stays open for the next one.
 */
#include "util/XEventLogPipeConnection.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "net/XSocketHelp.h"
#include "util/XUtilUnit.h"
#include "xbase/Win32Timer.h"
#include "xbase/XConfigDb.h"

QOR_IMPLEMENT_CLASS(XEventLogPipeConnection, XEventLogPipeConnection, &CLSID_XEventLogPipeConnection, &g_XUtilUnit)

namespace
{
// A packet within a header's reach of the buffer's end is sent.
constexpr uint32_t kFlushReserve = 512;
// The first four bytes hold the length of what follows them, the next four the number of records.
constexpr uint32_t kHeaderSize = 8;

void PutLE(uint8_t* p, uint32_t v, uint32_t nBytes)
{
    // Low byte first, whatever the machine's own order: 0x1234 in two bytes becomes 34 12.
    for (uint32_t i = 0; i < nBytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The user's runtime folder; a private folder under /tmp when the system
// names none. Null when no safe folder can be had.
const char* RuntimeFolder(char (&szFolder)[64])
{
    if (const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR"))
    {
        struct stat st{};
        // The variable counts only if it is an absolute path that fits the buffer with its
        // terminator and names a directory owned by this user. Otherwise the /tmp folder is tried.
        if (*pszRuntime == '/' && std::strlen(pszRuntime) < sizeof(szFolder) && stat(pszRuntime, &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == getuid())
        {
            std::snprintf(szFolder, sizeof(szFolder), "%s", pszRuntime);
            return szFolder;
        }
    }
    std::snprintf(szFolder, sizeof(szFolder), "/tmp/qor-%u", static_cast<unsigned>(getuid()));
    // The result is not needed, as the folder may exist from an earlier run. The test below
    // decides in both cases: lstat does not follow a symbolic link, so a link is refused, and so
    // is a folder with any group or other permission.
    mkdir(szFolder, 0700);
    struct stat st{};
    if (lstat(szFolder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return nullptr;
    return szFolder;
}
} // namespace

XEventLogPipeConnection::XEventLogPipeConnection()
{
    int32_t n = 0;
    // A missing or negative setting leaves the member as it was. This one limits the number of
    // records in a packet, not its bytes; 0 makes each Flush send what is pending.
    if (XSUCCEEDED(XConfigDb::GetInt("QOR.EventLog.Pipe.MaxPacketSize", &n)) && n >= 0)
        m_uMaxPacketSize = static_cast<uint32_t>(n);
    if (XSUCCEEDED(XConfigDb::GetInt("QOR.EventLog.Pipe.MaxSendInterval", &n)) && n >= 0)
        m_uMaxSendInterval = static_cast<uint32_t>(n);
    // The buffer holds at least a header and a few records.
    if (XSUCCEEDED(XConfigDb::GetInt("QOR.EventLog.Pipe.BufferSize", &n)) && n >= 64)
        m_uBufferSize = static_cast<uint32_t>(n);
}

XEventLogPipeConnection::~XEventLogPipeConnection()
{
    // Close may still flush, so the packet buffer must outlive it.
    Close();
    delete[] m_pPacket;
}

bool XEventLogPipeConnection::MakeSocketPath(const char* pszName, char (&szPath)[108])
{
    // The name must be a single path component, so that the socket lands inside the runtime
    // folder.
    if (!pszName || !*pszName || std::strlen(pszName) > kNameLength || std::strchr(pszName, '/') ||
        std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0)
        return false;
    char szFolder[64];
    if (!RuntimeFolder(szFolder))
        return false;
    // snprintf returns the length it needed, so a path that would be cut short is reported as a
    // failure.
    return std::snprintf(szPath, sizeof(szPath), "%s/%s", szFolder, pszName) < static_cast<int>(sizeof(szPath));
}

// Returns E_FAIL for a bad name or when already open, and 1 when the system refuses the socket.
// Compare with S_OK, since 1 is not a negative HRESULT.
HRESULT XEventLogPipeConnection::Open(const char* pszName, bool bWaitForClient)
{
    if (m_nListenSocket >= 0)
        return E_FAIL;
    m_bWaitForClient = bWaitForClient;
    if (!MakeSocketPath(pszName, m_szPath))
        return E_FAIL;
    m_nListenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nListenSocket < 0)
        return 1;
    // A socket left by an earlier run goes; anything else of that name stays.
    struct stat st{};
    // bind fails on a path that exists, so an old socket has to go first; a file of another kind
    // makes bind fail.
    if (lstat(m_szPath, &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(m_szPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", m_szPath);
    // The mode is set before listen, because nobody can connect until the socket listens.
    if (bind(m_nListenSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(m_szPath, 0600) != 0 || listen(m_nListenSocket, 1) != 0)
    {
        QorSocketClose(&m_nListenSocket);
        m_szPath[0] = '\0';
        return 1;
    }
    m_uLastSend = QorGetMilliseconds();
    delete[] m_pPacket;
    m_pPacket = new uint8_t[m_uBufferSize];
    m_uPacketLength = kHeaderSize;
    m_uRecordCount = 0;
    m_uNamesSent = 0;
    m_bConnected = false;
    // Comes last, since events may arrive from here on and need the buffer and counters ready.
    XEventLog::SetCallback(this);
    return S_OK;
}

bool XEventLogPipeConnection::IsConnected()
{
    // Viewers are accepted here, when an event arrives, not in Open. With m_bWaitForClient set,
    // each event that finds no viewer can hold up its caller for kConnectWaitMilliseconds.
    if (!m_bConnected && m_nListenSocket >= 0)
    {
        int nWait = m_bWaitForClient ? static_cast<int>(kConnectWaitMilliseconds) : 0;
        if (QorSocketWait(m_nListenSocket, POLLIN, nWait) & POLLIN)
        {
            m_nClientSocket = accept4(m_nListenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            m_bConnected = m_nClientSocket >= 0;
        }
    }
    return m_bConnected;
}

void XEventLogPipeConnection::DropViewer()
{
    QorSocketClose(&m_nClientSocket);
    m_bConnected = false;
    // A later viewer starts from scratch: every name again.
    m_uNamesSent = 0;
    // Pending records are discarded too, as they may rely on names that only the lost viewer
    // received.
    m_uPacketLength = kHeaderSize;
    m_uRecordCount = 0;
}

void XEventLogPipeConnection::Flush(bool bForce)
{
    if (!m_pPacket)
        return;
    uint32_t uNow = QorGetMilliseconds();
    // An unforced call sends when the interval has passed, the record limit is reached or the
    // buffer is nearly full. The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0
    // to 0x10 is 32 ms. With a buffer of 520 bytes or less the last condition is met every time.
    if (!bForce && uNow - m_uLastSend <= m_uMaxSendInterval && m_uRecordCount < m_uMaxPacketSize &&
        m_uPacketLength + kFlushReserve < m_uBufferSize)
        return;
    m_uLastSend = uNow;
    if (m_uRecordCount == 0)
        return;
    // The length leaves out its own four bytes: one event with 4 bytes of payload makes a 16-byte
    // packet and stores 12.
    PutLE(m_pPacket, m_uPacketLength - 4, 4);
    PutLE(m_pPacket + 4, m_uRecordCount, 4);
    if (!m_bConnected)
        return;
    size_t nSent = QorSocketSendAll(m_nClientSocket, m_pPacket, m_uPacketLength, kSendMilliseconds);
    if (nSent != m_uPacketLength)
    {
        // Part of a packet would leave the viewer unable to read on.
        DropViewer();
        return;
    }
    m_uRecordCount = 0;
    m_uPacketLength = kHeaderSize;
}

bool XEventLogPipeConnection::AppendName(const char* pszName)
{
    size_t nName = pszName ? std::strlen(pszName) : 0;
    // The length has a single byte in the record, so longer names are cut.
    if (nName > 255)
        nName = 255;
    uint32_t nRecord = 3 + static_cast<uint32_t>(nName);
    if (!Fits(nRecord))
        Flush(true);
    if (!Fits(nRecord))
        return false;
    // A name record is the mark FF FF, the length and the text without a terminator: "Tick" takes
    // 7 bytes, FF FF 04 and four letters.
    uint8_t* p = m_pPacket + m_uPacketLength;
    p[0] = 0xFF;
    p[1] = 0xFF;
    p[2] = static_cast<uint8_t>(nName);
    if (nName)
        std::memcpy(p + 3, pszName, nName);
    m_uPacketLength += nRecord;
    ++m_uRecordCount;
    Flush(false);
    return true;
}

void XEventLogPipeConnection::OnLogEvent(uint32_t uToken, const void* pPayload, uint32_t uSize)
{
    if (!IsConnected())
        return;
    // The end of the log only sends what is pending; it names no event.
    if (uToken == kEventLogEndSignal)
    {
        Flush(true);
        return;
    }
    // An event too large for the room left is dropped; what is pending goes.
    if (uSize > 0xFFFF || static_cast<uint64_t>(m_uPacketLength) + uSize + 8 >= m_uBufferSize)
    {
        // Sending empties the buffer for later events. With 4096 bytes and 4000 in use, an event
        // of 100 is dropped, yet the next one of that size fits.
        if (m_uRecordCount)
            Flush(true);
        return;
    }
    // Name records carry no token, so they go out in token order without gaps: with 2 names sent,
    // token 4 first adds names 2, 3 and 4. Adding a name can flush and lose the viewer, hence the
    // second condition.
    for (uint32_t uEventToken = m_uNamesSent; uEventToken <= uToken && m_bConnected; ++uEventToken)
    {
        if (!QOR_CHECK(uEventToken < XEventLog::GetEventCount(), "uEventToken < s_LogData.m_uRegisteredEventCount") ||
            !AppendName(XEventLog::GetEventName(uEventToken)))
            return;
        ++m_uNamesSent;
    }
    if (!m_bConnected)
        return;
    uint32_t nRecord = 4 + uSize;
    // The names just added may have used the room that the earlier test found.
    if (!Fits(nRecord))
        Flush(true);
    if (!Fits(nRecord))
        return;
    uint8_t* p = m_pPacket + m_uPacketLength;
    // An event record is token, size and payload: token 3 with the bytes AA BB becomes 03 00 02 00
    // AA BB.
    PutLE(p, uToken, 2);
    PutLE(p + 2, uSize, 2);
    // A size without data is filled with zeros, so the record still matches its stated size and no
    // old buffer content is sent.
    if (uSize && pPayload)
        std::memcpy(p + 4, pPayload, uSize);
    else if (uSize)
        std::memset(p + 4, 0, uSize);
    m_uPacketLength += nRecord;
    ++m_uRecordCount;
    Flush(false);
}

HRESULT XEventLogPipeConnection::Close()
{
    if (m_nListenSocket < 0)
        return 1;
    // What is pending must go before the sockets close.
    if (m_uRecordCount)
    {
        m_uMaxPacketSize = 0;
        Flush(true);
    }
    // Another callback may have been registered since Open; that one is left alone.
    if (XEventLog::GetCallback() == this)
        XEventLog::SetCallback(nullptr);
    QorSocketClose(&m_nClientSocket);
    QorSocketClose(&m_nListenSocket);
    m_bConnected = false;
    if (m_szPath[0])
        unlink(m_szPath);
    m_szPath[0] = '\0';
    return S_OK;
}
