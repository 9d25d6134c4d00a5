// Drives the telnet service console through whole sessions: each input is a
// sequence of lines a client types, sent one line at a time over loopback,
// first at the menu and then at a service that reads lines and keys. Every
// pass of the console must read a bounded amount and answer with bounded
// output (at most one menu, the echo of what it read and one error text),
// and the session must end cleanly when the client goes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/LoopbackSocket.h"
#include "xapp/TelnetObject.h"

namespace
{
// One pass of the console and of the service on slot 0, as the main loop
// and the service's task run them; what the client got meanwhile.
size_t Pass(int fd)
{
    TelnetObject::Update();
    if (TelnetObject::IsClientConnected(0))
    {
        TelnetObject::HasClientJustConnected(0);
        if (TelnetObject::HasCommand(0))
            if (const char* pszCommand = TelnetObject::GetCommand(0))
                TelnetObject::PrintLine(pszCommand, 0);
        TelnetObject::GetKey(0);
    }
    return LoopbackSocket::Drain(fd, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        TelnetObject::Configure("127.0.0.1:0");
        TelnetObject::Init();
        if (!TelnetObject::IsInitialised() || TelnetObject::GetListenPort() == 0 ||
            TelnetObject::RegisterService("fuzz service") != 0)
            std::abort();
        s_bStarted = true;
    }
    const int fd = LoopbackSocket::Connect(TelnetObject::GetListenPort());
    if (fd < 0)
        std::abort();
    // The menu, before any typing.
    Pass(fd);
    // A pass answers with one menu at most (about 3 KB), the echo of at
    // most a receive-buffer's worth of a line, and one error text.
    const size_t nMostPerPass = 4096 + 2 * TelnetObject::kReceiveBufferSize + 1024;
    // At most kMostLines lines one by one; whatever follows goes at once.
    constexpr size_t kMostLines = 32;
    std::vector<std::string> lines = LoopbackSocket::Lines(pData, nSize);
    for (size_t k = kMostLines; k < lines.size(); ++k)
        lines[kMostLines - 1] += lines[k];
    if (lines.size() > kMostLines)
        lines.resize(kMostLines);
    for (const std::string& line : lines)
    {
        LoopbackSocket::SendNow(fd, line.data(), line.size());
        for (int i = 0; i < 2; ++i)
            if (Pass(fd) > nMostPerPass)
                __builtin_trap();
    }
    LoopbackSocket::AbortClose(fd);
    // The console notices the client is gone and frees its place.
    for (int i = 0; i < 4; ++i)
    {
        TelnetObject::Update();
        TelnetObject::HasCommand(0);
    }
    if (TelnetObject::IsClientConnected(0))
        __builtin_trap();
    return 0;
}
