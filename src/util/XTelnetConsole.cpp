#include "util/XTelnetConsole.h"

#include <sys/socket.h>
#include <unistd.h>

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

HRESULT XTelnetConsole::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pCurrentClient)
        return E_FAIL;
    try
    {
        m_pCurrentClient->WriteAll(pBuffer, static_cast<int>(nCount), kWriteSeconds);
    }
    catch (const char*)
    {
        QorStoreCount(pnWritten, 0);
        return E_FAIL;
    }
    QorStoreCount(pnWritten, nCount);
    return S_OK;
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
                if (m_bStop)
                    shutdown(pClient->GetHandle(), SHUT_RDWR);
            }
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                pClient->Printf("QOR Telnet Server V0.0.1\r\n\r\n\r\n");
            }
            char szLine[128];
            for (;;)
            {
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    pClient->WriteAll(">", 1, kPromptSeconds);
                }
                pClient->ReadHeaderLine(szLine);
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
            m_pCurrentClient = nullptr;
        }
        pClient->Cleanup();
        delete pClient;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_nListenHandle = -1;
    }
    listener.Cleanup();
    m_uBoundPort = 0;
}
