#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackClient.h"
#include "support/TempDir.h"
#include "util/XHttpServer.h"
#include "xbase/Rezur.h"
#include "xbase/XCallbackPublisher.h"
#include "xbase/XMemStorage.h"
#include "xbase/XRootPublisher.h"
#include "xbase/XTextStream.h"

namespace
{
// The singletons these tests make come from the registry by class.
class RegistryClasses : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (QorClass* p : {static_cast<QorClass*>(&XHttpServer::c_class), static_cast<QorClass*>(&XRootPublisher::c_class),
                            static_cast<QorClass*>(&XBrowseManager::c_class)})
            QorGetRezur()->RegisterClass(p);
    }
};
::testing::Environment* const s_pRegistryClasses = ::testing::AddGlobalTestEnvironment(new RegistryClasses);

// A loopback port that was free a moment ago.
uint16_t FreePort()
{
    int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t n = sizeof(addr);
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &n);
    close(nSocket);
    return ntohs(addr.sin_port);
}

std::string Request(uint16_t uPort, const std::string& strRequest)
{
    LoopbackClient client;
    if (!client.Connect(uPort))
        return "<no connection>";
    client.Send(strRequest);
    client.ReadUntilClosed();
    return client.Received();
}

std::string ErrorReply(const std::string& strStatus)
{
    std::string strBody = "<body><h1>" + strStatus + "</h1></body>";
    return "HTTP/1.0 " + strStatus + "\r\nContent-Type: text/html\r\nContent-length:" + std::to_string(strBody.size()) +
           "\r\n\r\n" + strBody;
}

std::string NotFound()
{
    return ErrorReply("404 Not Found");
}

std::string FileReply(const std::string& strBody)
{
    return "HTTP/1.0 200 OK\r\nExpires: Sun, 06 Nov 1994 08:49:37 GMT\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html\r\nContent-length:" +
           std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

class XHttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root.Write("index.html", "<p>index</p>");
        m_Root.Write("home.html", "home");
        std::filesystem::create_directories(m_Root.Path() / "sub");
        m_Root.Write("sub/page.html", "sub page");
        m_Outside.Write("secret.txt", "secret");
        std::filesystem::create_symlink(m_Outside.Path() / "secret.txt", m_Root.Path() / "link.html");
        std::filesystem::create_directory_symlink(m_Outside.Path(), m_Root.Path() / "out");

        XHttpServer::Disable();
        IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XHttpServer);
        ASSERT_NE(pUnk, nullptr);
        m_pServer = XHttpServer::c_pTheInstance;
        ASSERT_NE(m_pServer, nullptr);
        m_pServer->AddRef();
        EXPECT_FALSE(m_pServer->IsRunning()); // off unless configured
        m_uPort = FreePort();
        ASSERT_EQ(m_pServer->Start(m_uPort, m_Root.Path().string().c_str()), S_OK);
    }
    void TearDown() override
    {
        m_pServer->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XHttpServer);
        EXPECT_EQ(XHttpServer::c_pTheInstance, nullptr);
    }

    TempDir m_Root, m_Outside;
    XHttpServer* m_pServer = nullptr;
    uint16_t m_uPort = 0;
};
} // namespace

TEST(XHttpParseTest, RequestLines)
{
    struct Case
    {
        std::string strRequest;
        uint32_t uCode;
        uint32_t uKind;
        const char* pszPath;
    };
    const Case aCases[] = {
        {"GET / HTTP/1.0\r\n\r\n", XHttpServer::kNoError, XHttpServer::kGet, "/index.html"},
        {"get /a.html HTTP/1.0\r\n", XHttpServer::kNoError, XHttpServer::kGet, "/a.html"},
        {"POST /x\n", XHttpServer::kNoError, XHttpServer::kPost, "/x"},
        {"GET\r\n", XHttpServer::kNoError, XHttpServer::kGet, "/index.html"},
        {"HEAD / HTTP/1.0\r\n", XHttpServer::kStatusNotImplemented, 0, ""},
        {"GETS / HTTP/1.0\r\n", XHttpServer::kStatusNotImplemented, 0, ""},
        {"GET /a/../b HTTP/1.0\r\n", XHttpServer::kStatusBadRequest, 0, ""},
        {"GET /a HTTP/1.0\r\nX: ..\r\n", XHttpServer::kStatusBadRequest, 0, ""},
        {"GET /" + std::string(258, 'p') + " HTTP/1.0\r\n", XHttpServer::kNoError, XHttpServer::kGet, nullptr},
        {"GET /" + std::string(259, 'p') + " HTTP/1.0\r\n", XHttpServer::kStatusBadRequest, 0, ""},
        {std::string("GET /a\0b", 8), XHttpServer::kNoError, XHttpServer::kGet, "/a"},
    };
    for (const Case& c : aCases)
    {
        uint32_t uKind = 99;
        char szPath[XHttpServer::kMaxPath + 1];
        uint32_t uCode =
            XHttpServer::ParseRequest(c.strRequest.data(), static_cast<uint32_t>(c.strRequest.size()), &uKind, szPath);
        EXPECT_EQ(uCode, c.uCode) << c.strRequest;
        if (uCode == XHttpServer::kNoError)
        {
            EXPECT_EQ(uKind, c.uKind) << c.strRequest;
            if (c.pszPath)
            {
                EXPECT_STREQ(szPath, c.pszPath);
            }
            else
            {
                EXPECT_EQ(std::strlen(szPath), XHttpServer::kMaxPath);
            }
        }
    }
}

TEST_F(XHttpServerTest, ServesFilesUnderTheWebRootOnly)
{
    struct Case
    {
        const char* pszRequest;
        std::string strReply;
    };
    const Case aCases[] = {
        {"GET / HTTP/1.0\r\n\r\n", FileReply("<p>index</p>")},
        {"get /sub/page.html HTTP/1.0\r\n\r\n", FileReply("sub page")},
        {"GET /missing.html HTTP/1.0\r\n\r\n", NotFound()},
        {"GET /link.html HTTP/1.0\r\n\r\n", NotFound()},     // a link leading out
        {"GET /out/secret.txt HTTP/1.0\r\n\r\n", NotFound()}, // a folder link leading out
        {"GET /sub HTTP/1.0\r\n\r\n", NotFound()},            // a folder is no page
        {"POST /anything HTTP/1.0\r\nContent-length:2\r\n\r\nab", FileReply("home")},
        {"GET /../secret.txt HTTP/1.0\r\n\r\n", ErrorReply("400 Bad Request")},
        {"HEAD / HTTP/1.0\r\n\r\n", ErrorReply("501 Not Implemented")},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Request(m_uPort, c.pszRequest), c.strReply) << c.pszRequest;
    EXPECT_EQ(m_pServer->GetRequestCount(), 9u);
    EXPECT_GT(m_pServer->GetBytesReceived(), 0u);
}

TEST_F(XHttpServerTest, PublishersWritePagesAndTheNullPublisherAnEmptyOne)
{
    XCallbackPublisher* pPublisher = new XCallbackPublisher();
    pPublisher->SetCallback(&XHttpServer::WriteStatistics);
    m_pServer->SetPublisher(pPublisher);
    Request(m_uPort, "GET /index.html HTTP/1.0\r\n\r\n");
    std::string strPage = Request(m_uPort, "GET /index.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(strPage.substr(0, 37), "HTTP/1.0 200 OK\r\nPragma: no-cache\r\n\r\n");
    EXPECT_NE(strPage.find("<H1>HTTP Server Statistics</H1><table><tr><td># requests<td>2<tr><td>Bytes sent<td>"),
              std::string::npos)
        << strPage;
    // Another path: the publisher declines and the file is sent.
    EXPECT_EQ(Request(m_uPort, "GET /home.html HTTP/1.0\r\n\r\n"), FileReply("home"));

    m_pServer->SetPublisher(nullptr);
    EXPECT_EQ(Request(m_uPort, "GET /whatever HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\nPragma: no-cache\r\n\r\n");
}

TEST_F(XHttpServerTest, InfoStopAndLoopbackOnly)
{
    uint16_t uPort = 0;
    char szSmall[4];
    EXPECT_EQ(m_pServer->GetInfo(&uPort, szSmall, sizeof(szSmall)), E_FAIL);
    EXPECT_EQ(uPort, m_uPort);
    char szRoot[300];
    EXPECT_EQ(m_pServer->GetInfo(nullptr, szRoot, sizeof(szRoot)), S_OK);
    EXPECT_EQ(std::string(szRoot), m_Root.Path().string());

    // Not reachable through another address of this machine.
    int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_uPort);
    inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
    EXPECT_NE(connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(nSocket);

    // A client that connects and says nothing does not hold Stop up.
    LoopbackClient idle;
    ASSERT_TRUE(idle.Connect(m_uPort));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_pServer->Stop(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(m_pServer->IsRunning());
    EXPECT_TRUE(idle.ReadUntilClosed());
    EXPECT_EQ(idle.Received(), "");
}

TEST_F(XHttpServerTest, WithoutAWebRootNoFileIsServed)
{
    m_pServer->Stop();
    uint16_t uPort = FreePort();
    ASSERT_EQ(m_pServer->Start(uPort, nullptr), S_OK);
    EXPECT_EQ(Request(uPort, "GET / HTTP/1.0\r\n\r\n"), NotFound());
    EXPECT_EQ(Request(uPort, "GET /etc/passwd HTTP/1.0\r\n\r\n"), NotFound());
}

TEST(XHttpPageTest, StatisticsPageAndHeading)
{
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    EXPECT_EQ(XHttpServer::WriteStatistics(reinterpret_cast<uintptr_t>("/other.html"),
                                           reinterpret_cast<uintptr_t>(static_cast<IXSequentialStream*>(pStream))),
              E_FAIL);
    ASSERT_EQ(XHttpServer::c_pTheInstance, nullptr);
    EXPECT_EQ(XHttpServer::WriteStatistics(reinterpret_cast<uintptr_t>("/index.html"),
                                           reinterpret_cast<uintptr_t>(static_cast<IXSequentialStream*>(pStream))),
              S_OK);
    XStreamBuffer buffer{};
    pStream->GetBuffer(&buffer);
    uint32_t uSize = 0;
    pStream->Seek(0, kSeekCurrent, &uSize);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.pBuffer), uSize),
              "<H1>HTTP Server Statistics</H1>No statistics available\r\n");

    XTextStream text(pStream);
    XHttpServer::MakePageStream(text);
    EXPECT_EQ(text.GetOptions() & 1, 1);
    pStream->SetSize(0);
    pStream->Seek(0, kSeekSet, nullptr);
    XHtmlHeading heading{"a<b", 3};
    text << heading;
    pStream->GetBuffer(&buffer);
    pStream->Seek(0, kSeekCurrent, &uSize);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.pBuffer), uSize), "<H3>a<b</H3>");
    pStream->Release();
}

TEST(XHttpConfigTest, EnabledServerStartsOnCreationAndPortZeroTakesTheServicePort)
{
    EXPECT_NE(XHttpServer::ResolvePort(0), 0);
    EXPECT_EQ(XHttpServer::ResolvePort(8080), 8080);
    uint16_t uPort = FreePort();
    XHttpServer::Configure(uPort, nullptr);
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XHttpServer);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_TRUE(XHttpServer::c_pTheInstance->IsRunning());
    EXPECT_EQ(Request(uPort, "GET /x HTTP/1.0\r\n\r\n"), NotFound());
    QorGetRezur()->ReleaseSingleton(CLSID_XHttpServer);
    XHttpServer::Disable();
}

namespace
{
// Threads of this process now.
uint32_t ThreadCount()
{
    uint32_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

bool WaitForConnections(XHttpServer* pServer, uint32_t n)
{
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         pServer->GetConnectionCount() != n && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pServer->GetConnectionCount() == n;
}
} // namespace

// Idle connections up to the cap hold a thread each; every one past it is
// answered "503" and closed at once, with no thread of its own. Once the
// idle ones go, requests are served again.
TEST_F(XHttpServerTest, ConnectionsPastTheCapAreRefusedAtOnce)
{
    m_pServer->Stop();
    XHttpServer::SetMaxConnections(3);
    ASSERT_EQ(m_pServer->Start(m_uPort, m_Root.Path().string().c_str()), S_OK);
    XHttpServer::SetMaxConnections(0);
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int i = 0; i < 3; ++i)
    {
        idle.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(idle.back()->Connect(m_uPort));
    }
    ASSERT_TRUE(WaitForConnections(m_pServer, 3));
    const uint32_t nThreads = ThreadCount();

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<LoopbackClient>> refused;
    for (int i = 0; i < 50; ++i)
    {
        refused.push_back(std::make_unique<LoopbackClient>());
        ASSERT_TRUE(refused.back()->Connect(m_uPort));
    }
    for (auto& pClient : refused)
    {
        EXPECT_TRUE(pClient->ReadUntilClosed());
        EXPECT_EQ(pClient->Received(), ErrorReply("503 Service Unavailable"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(XHttpServer::kReceiveMilliseconds));
    EXPECT_LE(ThreadCount(), nThreads);
    EXPECT_EQ(m_pServer->GetConnectionCount(), 3u);

    idle.clear();
    ASSERT_TRUE(WaitForConnections(m_pServer, 0));
    EXPECT_EQ(Request(m_uPort, "GET /index.html HTTP/1.0\r\n\r\n"), FileReply("<p>index</p>"));
}

// With no web root configured, the files come from "$QOR/www/" when QOR
// is set, and there are none when it is not.
TEST(XHttpConfigTest, WithoutAWebRootFilesComeFromTheQorFolderOrNowhere)
{
    TempDir qor;
    std::filesystem::create_directories(qor.Path() / "www");
    qor.Write("www/page.html", "from qor");
    const char* pszSaved = std::getenv("QOR");
    const bool bHadQor = pszSaved != nullptr;
    const std::string strSaved = bHadQor ? pszSaved : "";
    for (bool bSet : {true, false})
    {
        if (bSet)
            setenv("QOR", qor.Path().string().c_str(), 1);
        else
            unsetenv("QOR");
        uint16_t uPort = FreePort();
        XHttpServer::Configure(uPort, nullptr);
        ASSERT_NE(QorGetRezur()->GetSingleton(CLSID_XHttpServer), nullptr);
        EXPECT_EQ(Request(uPort, "GET /page.html HTTP/1.0\r\n\r\n"), bSet ? FileReply("from qor") : NotFound()) << bSet;
        QorGetRezur()->ReleaseSingleton(CLSID_XHttpServer);
        XHttpServer::Disable();
    }
    if (bHadQor)
        setenv("QOR", strSaved.c_str(), 1);
}
