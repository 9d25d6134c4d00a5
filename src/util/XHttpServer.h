// The debug HTTP server: a small HTTP/1.0 server for looking into the
// running program from a browser. An accept thread answers each connection
// with one request on a thread of its own: a GET is first offered to a page
// publisher (by default the registry's root publisher), which may write the
// page into a memory stream; when it declines, the file of that path under
// the web root is sent. A POST serves "/home.html".
//
// The server is a registry singleton. Creating it starts it only when it was
// enabled (Configure); it listens on 127.0.0.1 only, serves files only from
// inside its web root (symbolic links resolved) and none without one, caps
// request and path lengths, and gives every wait a deadline that its Stop
// cuts short. At most a few connections are served at once (a setting):
// one past the cap is answered "503 Service Unavailable" and closed at once,
// so idle connections cannot pile up threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "xbase/IXPublisher.h"
#include "xbase/QorSingletonClass.h"

class IXStream;
class XTextStream;

inline constexpr GUID CLSID_XHttpServer = {0xEE4396E3, 0xA8DB, 0x4276, {0xAF, 0x6E, 0x64, 0x65, 0x5E, 0x9A, 0x23, 0xC7}};
inline constexpr GUID IID_IXHttpServer = {0x287B488C, 0x9B6C, 0x467B, {0x9E, 0xD2, 0x94, 0x0A, 0x4E, 0x99, 0x6C, 0xCA}};

class IXHttpServer : public IXTypedObject
{
public:
    // Listens on the port (0: the "http" service's port, else 80) and serves
    // files under the web root (null: no files).
    virtual HRESULT Start(uint16_t uPort, const char* pszWebRoot) = 0;
    // The port, and the web root copied into the buffer when it fits.
    virtual HRESULT GetInfo(uint16_t* puPort, char* pszBuffer, uint32_t uSize) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT SetPublisher(IXPublisher* pPublisher) = 0;
    virtual IXPublisher* GetPublisher() = 0;
};
QOR_DECLARE_IID(IXHttpServer, IID_IXHttpServer);

// An HTML heading: text (not owned) and level.
struct XHtmlHeading
{
    const char* pszText = nullptr;
    int32_t nLevel = 1;
};
// "<H", the level, ">", the text, "</H", the level, ">".
XTextStream& operator<<(XTextStream& s, const XHtmlHeading& heading);

class XHttpServer : public QorObject<IXHttpServer, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XHttpServer)
    QOR_BEGIN_INTERFACE_MAP(XHttpServer)
        QOR_INTERFACE_ENTRY(IXHttpServer)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kRequestBufferSize = 4096;
    static constexpr uint32_t kMaxPath = 259;
    static constexpr uint32_t kSendPiece = 1024;
    // Deadlines of one request: for the request to arrive, and for the whole
    // reply to be taken by the client.
    static constexpr uint32_t kReceiveMilliseconds = 2000;
    static constexpr uint32_t kSendMilliseconds = 5000;
    // Connections served at once unless SetMaxConnections says otherwise.
    static constexpr uint32_t kDefaultMaxConnections = 8;

    // Status texts by error code.
    enum Status : uint32_t
    {
        kStatusOk = 0,
        kStatusBadRequest = 7,
        kStatusNotFound = 10,
        kStatusInternalError = 11,
        kStatusNotImplemented = 12,
        kStatusUnavailable = 14,
        kStatusCount = 15,
        kNoError = 0xFFFFFFFFu
    };
    enum RequestKind : uint32_t
    {
        kGet = 0,
        kPost = 2
    };

    // Enables the server for its next creation, on the port (0: the "http"
    // service's port, else 80) with the web root (null: the folder "www"
    // under the environment variable QOR when that is set, else no files).
    static void Configure(uint16_t uPort, const char* pszWebRoot);
    static void Disable();
    static bool IsConfigured();
    // The most connections served at once from the next Start (0: the
    // default); further ones are refused.
    static void SetMaxConnections(uint32_t uMax);

    XHttpServer();
    ~XHttpServer() override;

    HRESULT Start(uint16_t uPort, const char* pszWebRoot) override;
    HRESULT GetInfo(uint16_t* puPort, char* pszBuffer, uint32_t uSize) override;
    HRESULT Stop() override;
    HRESULT SetPublisher(IXPublisher* pPublisher) override;
    // Borrowed; the main thread's view.
    IXPublisher* GetPublisher() override { return m_pPublisher; }

    bool IsRunning() const { return m_RootThread.joinable(); }
    uint32_t GetRequestCount() const { return m_uRequests.load(); }
    uint32_t GetBytesSent() const { return m_uBytesSent.load(); }
    uint32_t GetBytesReceived() const { return m_uBytesReceived.load(); }
    // Connections being served now.
    uint32_t GetConnectionCount();

    static const GUID& GetGuid() { return CLSID_XHttpServer; }
    static const char* GetStatusText(uint32_t uCode);
    // Names the calling thread for debuggers (the system keeps 15
    // characters of it).
    static void NameRootThread();
    // Sets up a text stream over a page's memory stream: decimal, precision
    // 6, no escaping, option bit 0 set.
    static XTextStream& MakePageStream(XTextStream& text);
    static XHtmlHeading& MakeStatisticsTitle(XHtmlHeading& heading);
    // The statistics page: writes it for "/index.html" (a const char* path
    // and an IXSequentialStream*), E_FAIL for any other path.
    static HRESULT WriteStatistics(uintptr_t uPath, uintptr_t uStream);
    // The port Start takes for the port argument.
    static uint16_t ResolvePort(uint16_t uPort);

    // Reads the request line of n bytes of request text: the kind and the
    // path (at most kMaxPath characters; "/index.html" for an empty or
    // one-character path). Returns kNoError, kStatusBadRequest (".."
    // anywhere, a path too long, no path end) or kStatusNotImplemented.
    static uint32_t ParseRequest(const char* pRequest, uint32_t n, uint32_t* puKind, char (&szPath)[kMaxPath + 1]);

private:
    struct Client;
    void RootThread();
    void ClientThread(Client* pClient);
    void ServeGet(Client& client);
    // False when the web root does not hold the path as a regular file.
    bool SendFile(Client& client);
    void SendStream(Client& client, IXStream* pStream);
    void SendError(Client& client, uint32_t uCode);
    // The whole reply of an error status into the buffer; its length.
    static uint32_t FormatError(uint32_t uCode, char (&szReply)[320]);
    bool SendBytes(Client& client, const void* pData, uint32_t n);
    void JoinFinishedClients(bool bAll);

    std::mutex m_PublisherLock;
    IXPublisher* m_pPublisher = nullptr;
    char m_szWebRoot[kMaxPath + 1] = {};
    // The web root with every link resolved; empty when there is none.
    char m_szRealRoot[4096] = {};
    uint16_t m_uPort = 0;
    uint32_t m_uMaxConnections = kDefaultMaxConnections;
    int m_nListenSocket = -1;
    int m_nShutdownEvent = -1;
    std::thread m_RootThread;
    std::mutex m_ClientLock;
    std::vector<Client*> m_Clients;
    std::atomic<uint32_t> m_uRequests{0};
    std::atomic<uint32_t> m_uBytesSent{0};
    std::atomic<uint32_t> m_uBytesReceived{0};
};
