// Drives the remote profiling stream through whole sessions: each input is
// the command bytes a client sends (32-bit recording commands), over
// loopback, while the main loop runs passes with profiled frames. Every
// packet sent must be whole and as long as it says, and the stream must
// let go of the client when it leaves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/LoopbackSocket.h"
#include "net/XIp4Address.h"
#include "net/XTcpConnection.h"
#include "xapp/XProfileStream.h"
#include "xbase/XFrameProfiler.h"

namespace
{
uint32_t ReadLe32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// Checks the packets at the front of the text and takes them off.
void TakePackets(std::string* pText)
{
    while (pText->size() >= XProfileStream::kHeaderSize)
    {
        const uint32_t uLength = ReadLe32(*pText, 0);
        if (uLength < XProfileStream::kHeaderSize || uLength > XProfileStream::kPacketBufferSize)
            __builtin_trap();
        if (pText->size() < uLength)
            return;
        pText->erase(0, uLength);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static XFrameProfiler* s_pProfiler = nullptr;
    static XProfileStream* s_pStream = nullptr;
    static uint16_t s_uPort = 0;
    if (!s_pStream)
    {
        s_pProfiler = new XFrameProfiler();
        s_pProfiler->EnableProfiling(false);
        s_pStream = new XProfileStream();
        XTcpConnection* pListener = XTcpConnection::New();
        XIp4Address* pAddress = XIp4Address::New();
        if (XFAILED(pAddress->SetFromString("127.0.0.1:0")) || XFAILED(pListener->Listen(pAddress)))
            std::abort();
        s_uPort = pListener->GetAddress()->GetPort();
        s_pStream->SetListener(pListener);
        pListener->Release();
        pAddress->Release();
    }
    if (nSize > 1024)
        return 0;
    const int fd = LoopbackSocket::Connect(s_uPort);
    if (fd < 0)
    {
        std::perror("profile stream fuzz: connect");
        std::abort();
    }
    std::string received;
    // One command a pass, and a few passes more.
    for (size_t nPass = 0, nAt = 0; nPass < nSize / 4 + 4; ++nPass)
    {
        if (nAt < nSize)
        {
            const size_t n = nSize - nAt < 4 ? nSize - nAt : 4;
            nAt += LoopbackSocket::SendNow(fd, pData + nAt, n);
        }
        s_pProfiler->StartFrame();
        s_pProfiler->StartBracket("Update");
        s_pProfiler->AddEvent("Mark");
        s_pProfiler->EndBracket("Update");
        s_pProfiler->EndFrame();
        s_pStream->Serve(s_pProfiler);
        LoopbackSocket::Drain(fd, 0, &received);
        TakePackets(&received);
    }
    LoopbackSocket::AbortClose(fd);
    for (int i = 0; i < 4 && s_pStream->GetConnection(); ++i)
        s_pStream->Serve(s_pProfiler);
    if (s_pStream->GetFramesToSend() != 0)
        __builtin_trap();
    return 0;
}
