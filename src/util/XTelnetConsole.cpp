/*
 * Serves a text console on the loopback address to one client at a time: text given to Write goes
 * to the client, and typed lines are read only to notice "exit". Start launches a thread that
 * listens, accepts a client, serves it and then accepts the next. Writers share the client
 * pointer, the pending text and the dropped flag with that thread under m_Lock, which the methods
 * ending in Locked expect to be held. Only the console thread closes sockets; others shut them
 * down to wake it.
 */
#include "util/XTelnetConsole.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/BlockingSocket.h"
#include "util/XUtilUnit.h"

QOR_IMPLEMENT_CLASS(XTelnetConsole, XTelnetConsole, &CLSID_XTelnetConsole, &g_XUtilUnit)

XTelnetConsole::XTelnetConsole() = default;

XTelnetConsole::~XTelnetConsole()
{
    Stop();
}

// S_OK means only that the thread was launched; binding happens there. After a failed bind the
// ended thread is still joinable, so Stop is needed before another Start.
HRESULT XTelnetConsole::Start(uint16_t uPort)
{
    if (m_Thread.joinable())
        return E_FAIL;
    m_uPort = uPort;
    m_bStop = false;
    try
    {
        m_Thread = std::thread(&XTelnetConsole::ConsoleThread, this);
    }
    catch (...)
    {
        return E_FAIL;
    }
    return S_OK;
}

void XTelnetConsole::Stop()
{
    if (!m_Thread.joinable())
        return;
    // Set before the handles are looked at: a thread that publishes its handle too late to be shut
    // down here finds the flag set and does it itself.
    m_bStop = true;
    {
        // Shutting the sockets down wakes the thread from its accept or its
        // read; it closes them itself.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_nListenHandle >= 0)
            shutdown(m_nListenHandle, SHUT_RDWR);
        if (m_pCurrentClient)
            shutdown(m_pCurrentClient->GetHandle(), SHUT_RDWR);
    }
    m_Thread.join();
}

bool XTelnetConsole::HasClient()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_pCurrentClient != nullptr;
}

HRESULT XTelnetConsole::Read(void*, uint32_t, uint32_t* pnRead)
{
    QorStoreCount(pnRead, 0);
    return E_NOTIMPL;
}

// Success means the text was queued, not that the client received it.
HRESULT XTelnetConsole::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pCurrentClient || m_bDropped || !QueueLocked(pBuffer, nCount))
    {
        QorStoreCount(pnWritten, 0);
        return E_FAIL;
    }
    QorStoreCount(pnWritten, nCount);
    return S_OK;
}

bool XTelnetConsole::QueueLocked(const void* pData, uint32_t nCount)
{
    // Restarts the stall clock for an empty queue; otherwise a long quiet time would count against
    // the client.
    if (m_Pending.empty())
        m_LastProgress = std::chrono::steady_clock::now();
    // A full queue drops the client instead of making the writer wait.
    if (m_Pending.size() + nCount > kQueueBytes)
    {
        DropLocked();
        return false;
    }
    m_Pending.append(static_cast<const char*>(pData), nCount);
    return FlushLocked();
}

// True means the client is still there, even if text remains queued. It never blocks, as it runs
// under the lock and often on a writer's thread.
bool XTelnetConsole::FlushLocked()
{
    if (!m_pCurrentClient || m_bDropped)
        return false;
    const auto now = std::chrono::steady_clock::now();
    while (!m_Pending.empty())
    {
        const ssize_t n =
            send(m_pCurrentClient->GetHandle(), m_Pending.data(), m_Pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
        {
            // The socket may take only part: 4 of 10 bytes sent leave 6 for the next pass.
            m_Pending.erase(0, static_cast<size_t>(n));
            m_LastProgress = now;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        DropLocked();
        return false;
    }
    if (m_Pending.empty())
        m_LastProgress = now;
    else if (now - m_LastProgress > std::chrono::seconds(kStallSeconds))
    {
        DropLocked();
        return false;
    }
    return true;
}

// The console thread may still be using the socket, so it is shut down but not closed. Writes then
// fail until the next client is accepted.
void XTelnetConsole::DropLocked()
{
    m_bDropped = true;
    m_Pending.clear();
    if (m_pCurrentClient)
        shutdown(m_pCurrentClient->GetHandle(), SHUT_RDWR);
}

void XTelnetConsole::ConsoleThread()
{
    BlockingSocket listener;
    try
    {
        listener.Create();
        listener.Bind(SocketAddress::Loopback(m_uPort));
        listener.Listen();
        SocketAddress bound;
        listener.GetSockName(&bound);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_nListenHandle = listener.GetHandle();
        m_uBoundPort = bound.GetPort();
    }
    catch (const char*)
    {
        listener.Cleanup();
        return;
    }
    // A stop that came before the handle was known.
    if (m_bStop)
        shutdown(listener.GetHandle(), SHUT_RDWR);

    static const char c_szBanner[] = "QOR Telnet Server V0.0.1\r\n\r\n\r\n";
    while (!m_bStop)
    {
        BlockingSocket* pClient = new BlockingSocket;
        try
        {
            if (!listener.Accept(*pClient, nullptr))
            {
                delete pClient;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_pCurrentClient = pClient;
                m_bDropped = false;
                m_Pending.clear();
                // A Stop that ran between the accept and this lock saw no client to shut down.
                if (m_bStop)
                    shutdown(pClient->GetHandle(), SHUT_RDWR);
                QueueLocked(c_szBanner, sizeof(c_szBanner) - 1);
            }
            char szLine[128];
            for (;;)
            {
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    QueueLocked(">", 1);
                }
                // Waits for typing, sending the queue as the client takes
                // it; a stalled client is dropped here even when nothing
                // more is written.
                for (;;)
                {
                    {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        if (!FlushLocked())
                            break;
                    }
                    pollfd wait = {pClient->GetHandle(), POLLIN, 0};
                    // Returns to flushing every 100 ms while nothing is typed; input, a hang-up or
                    // an error leaves the loop.
                    if (poll(&wait, 1, 100) != 0)
                        break;
                }
                pClient->ReadHeaderLine(szLine);
                // Compares only the first four characters, so "exit now" also ends the session.
                if (std::strncmp(szLine, "exit", 4) == 0)
                    break;
            }
        }
        catch (const char*)
        {
            // The session ends; the console goes back to accepting.
        }
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Cleared under the lock before the delete, so Write and Stop cannot reach a freed
            // client.
            m_pCurrentClient = nullptr;
            m_Pending.clear();
        }
        pClient->Cleanup();
        delete pClient;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Forgotten before the socket closes, so Stop cannot shut down a reused descriptor number.
        m_nListenHandle = -1;
    }
    listener.Cleanup();
    m_uBoundPort = 0;
}
