// An output stream that a telnet client can watch: a thread of its own
// listens on a loopback port, serves one client at a time with a prompt,
// echoes what the client types and ends the session when a line begins with
// "exit". Whatever is written to the stream while a client is connected is
// sent to that client.
//
// Writing never waits for the client: the bytes go to a bounded queue that
// is sent as the client takes them. A client that takes nothing for
// kStallSeconds while bytes wait, or lets the queue fill, is dropped and
// the session freed for the next one. A client that reads but types
// nothing keeps its session.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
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
    // How long bytes may wait for a client that takes none before it is
    // dropped, and the most bytes that wait.
    static constexpr int kStallSeconds = 3;
    static constexpr uint32_t kQueueBytes = 64 * 1024;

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
    // Queues the bytes for the current client and sends what it takes;
    // false (the client dropped) when the queue is full or stalled. Called
    // with m_Lock held.
    bool QueueLocked(const void* pData, uint32_t nCount);
    // Sends what the client takes of the queue; false when the client was
    // dropped for a failed send or a stall. Called with m_Lock held.
    bool FlushLocked();
    // Ends the current session: its socket is shut down, which wakes the
    // console thread. Called with m_Lock held.
    void DropLocked();

    uint16_t m_uPort = 0;
    std::atomic<uint16_t> m_uBoundPort{0};
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    // Guards the current client and the listener's handle: Write sends under
    // it, and the console thread takes it before a client socket goes.
    std::mutex m_Lock;
    BlockingSocket* m_pCurrentClient = nullptr;
    int m_nListenHandle = -1;
    // The bytes waiting for the current client, whether it was dropped, and
    // when it last took bytes (or the queue was last empty).
    std::string m_Pending;
    bool m_bDropped = false;
    std::chrono::steady_clock::time_point m_LastProgress;
};
