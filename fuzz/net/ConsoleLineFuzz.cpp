// Feeds arbitrary bytes, over loopback, to the line reader of the threaded
// telnet log console (the blocking socket's header-line reader): lines are
// taken one by one until the client's bytes end. Each line must fit its
// destination, and the reader must stop at the end of the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/LoopbackSocket.h"
#include "net/BlockingSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static BlockingSocket* s_pListener = nullptr;
    static uint16_t s_uPort = 0;
    if (!s_pListener)
    {
        s_pListener = new BlockingSocket;
        try
        {
            s_pListener->Create();
            s_pListener->Bind(SocketAddress::Loopback(0));
            s_pListener->Listen();
            SocketAddress bound;
            s_pListener->GetSockName(&bound);
            s_uPort = bound.GetPort();
        }
        catch (const char*)
        {
            std::abort();
        }
    }
    if (nSize > 4 * BlockingSocket::kReadBufferSize)
        return 0;
    const int fd = LoopbackSocket::Connect(s_uPort);
    if (fd < 0)
        std::abort();
    // The fuzzer's timer signal may cut a wait short: the accept is tried
    // again.
    BlockingSocket server;
    bool bAccepted = false;
    for (int nTry = 0; nTry < 10 && !bAccepted; ++nTry)
    {
        try
        {
            bAccepted = s_pListener->Accept(server, nullptr);
        }
        catch (const char*)
        {
        }
    }
    if (!bAccepted)
        std::abort();
    if (LoopbackSocket::SendNow(fd, pData, nSize) != nSize)
        std::abort();
    shutdown(fd, SHUT_WR);
    // Guard bytes after the destination catch a line written past it.
    char aLine[BlockingSocket::kHeaderLineSize + 16];
    std::memset(aLine, 0x5A, sizeof(aLine));
    size_t nTaken = 0;
    try
    {
        for (;;)
        {
            const int n = server.ReadHeaderLine(aLine);
            if (n <= 0 || std::strlen(aLine) > BlockingSocket::kHeaderLineSize - 2)
                __builtin_trap();
            nTaken += static_cast<size_t>(n);
            if (nTaken > nSize)
                __builtin_trap();
            LoopbackSocket::Drain(fd, 0); // the echo
        }
    }
    catch (const char*)
    {
        // The bytes ended, or a line would not fit the read buffer.
    }
    for (size_t i = BlockingSocket::kHeaderLineSize; i < sizeof(aLine); ++i)
        if (aLine[i] != 0x5A)
            __builtin_trap();
    LoopbackSocket::AbortClose(fd);
    server.Cleanup();
    return 0;
}
