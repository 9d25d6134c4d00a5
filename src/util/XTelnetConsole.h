// An output stream that a telnet client can watch: a thread of its own
// listens on a loopback port, serves one client at a time with a prompt,
// echoes what the client types and ends the session when a line begins with
// "exit". Whatever is written to the stream while a client is connected is
// sent to that client.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"

class BlockingSocket;

inline constexpr GUID CLSID_XTelnetConsole = {0x0AF231AB, 0x9346, 0x422D, {0xB9, 0x91, 0x11, 0x52, 0xBF, 0x56, 0x7C, 0x04}};

class XTelnetConsole : public QorObject<IXSequentialStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XTelnetConsole)
    QOR_BEGIN_INTERFACE_MAP(XTelnetConsole)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr int kWriteSeconds = 2;
    static constexpr int kPromptSeconds = 10;

    XTelnetConsole();
    // Stops the thread: the listener and a session in progress are cut.
    ~XTelnetConsole() override;

    // Listens on 127.0.0.1 at the port (0: an ephemeral port, which
    // GetPort tells once the listener is up) and serves clients.
    HRESULT Start(uint16_t uPort);
    void Stop();
    // The bound port; 0 until the thread has bound it.
    uint16_t GetPort() const { return m_uBoundPort.load(); }
    bool HasClient();

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;

private:
    void ConsoleThread();

    uint16_t m_uPort = 0;
    std::atomic<uint16_t> m_uBoundPort{0};
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    // Guards the current client and the listener's handle: Write sends under
    // it, and the console thread takes it before a client socket goes.
    std::mutex m_Lock;
    BlockingSocket* m_pCurrentClient = nullptr;
    int m_nListenHandle = -1;
};
