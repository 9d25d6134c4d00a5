// Drives the debug HTTP server's request gathering through whole sessions:
// each input is sent over loopback as a sequence of lines (one send each),
// then the client stops sending. The server must answer with one reply that
// starts with a status line, or with nothing when no whole request line
// came, and close the connection; a file is served only from its web root.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/LoopbackSocket.h"
#include "support/EngineStart.h"
#include "util/XHttpServer.h"
#include "xbase/Rezur.h"
#include "xbase/XRootPublisher.h"

namespace
{
XHttpServer* g_pServer = nullptr;
uint16_t g_uPort = 0;

void StartServer()
{
    QorStartEngineOnce();
    for (QorClass* p : {static_cast<QorClass*>(&XHttpServer::c_class), static_cast<QorClass*>(&XRootPublisher::c_class),
                        static_cast<QorClass*>(&XBrowseManager::c_class)})
        QorGetRezur()->RegisterClass(p);
    char szRoot[] = "/tmp/qor-http-fuzz-XXXXXX";
    if (!mkdtemp(szRoot))
        std::abort();
    const std::string index = std::string(szRoot) + "/index.html";
    if (FILE* pFile = std::fopen(index.c_str(), "wb"))
    {
        std::fputs("<p>index</p>", pFile);
        std::fclose(pFile);
    }
    XHttpServer::Disable();
    if (!QorGetRezur()->GetSingleton(CLSID_XHttpServer) || !XHttpServer::c_pTheInstance)
        std::abort();
    g_pServer = XHttpServer::c_pTheInstance;
    // An ephemeral port: bound once, then handed to the server.
    for (uint16_t uPort = 20000 + static_cast<uint16_t>(getpid() % 20000); !g_uPort; ++uPort)
        if (XSUCCEEDED(g_pServer->Start(uPort, szRoot)))
            g_uPort = uPort;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!g_pServer)
        StartServer();
    const int fd = LoopbackSocket::Connect(g_uPort);
    if (fd < 0)
        std::abort();
    std::string reply;
    bool bClosed = false;
    for (const std::string& line : LoopbackSocket::Lines(pData, nSize))
    {
        if (LoopbackSocket::SendNow(fd, line.data(), line.size()) < line.size())
            break;
        LoopbackSocket::Drain(fd, 0, &reply, &bClosed);
        if (bClosed)
            break;
    }
    shutdown(fd, SHUT_WR);
    for (int i = 0; i < 400 && !bClosed; ++i)
        LoopbackSocket::Drain(fd, 5, &reply, &bClosed);
    LoopbackSocket::AbortClose(fd);
    if (!bClosed)
        __builtin_trap(); // the server kept the connection open
    if (!reply.empty() && reply.compare(0, 9, "HTTP/1.0 ") != 0)
        __builtin_trap();
    return 0;
}
