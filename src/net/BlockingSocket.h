// A TCP socket whose operations wait, with a time-out in whole seconds,
// instead of answering "would block", and a 1024-byte read buffer from which
// CR LF terminated lines are taken. Every failure throws a constant text
// naming the operation ("Create", "Bind", "Receive timeout", ...). One
// thread uses a socket at a time; the wrapper has no locks.
#pragma once

#include <cstdint>
#include <netinet/in.h>

// An IPv4 address record: family, port and address, both in network order.
struct SocketAddress : sockaddr_in
{
    // Port 0 on every interface.
    SocketAddress();
    // The port (host order) on every interface.
    explicit SocketAddress(uint16_t uPort);
    // The port (host order) on 127.0.0.1 only.
    static SocketAddress Loopback(uint16_t uPort);
    uint16_t GetPort() const { return ntohs(sin_port); }
};

class BlockingSocket
{
public:
    static constexpr uint32_t kReadBufferSize = 1024;
    // Destinations of ReadHeaderLine hold at least this many bytes.
    static constexpr uint32_t kHeaderLineSize = 99;
    static constexpr uint32_t kPrintfSize = 1024;

    BlockingSocket();
    // Frees the buffers; the socket stays open (Close or Cleanup closes it).
    ~BlockingSocket();
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;

    void Create();
    void Bind(const SocketAddress& addr);
    void Listen();
    // False when the wait was interrupted; the client must have no socket.
    bool Accept(BlockingSocket& sConnect, SocketAddress* pPeer);
    void Close();
    void Cleanup();
    void Connect(const SocketAddress& addr);
    int Send(const void* pData, int nLength, int nSeconds);
    int WriteAll(const void* pData, int nLength, int nSeconds);
    // 0 when the peer closed.
    int Receive(void* pBuffer, int nSize, int nSeconds);
    int ReceiveDatagram(void* pBuffer, int nSize, SocketAddress* pFrom, int nSeconds);
    int SendDatagram(const void* pData, int nLength, const SocketAddress& to, int nSeconds);
    void GetPeerName(SocketAddress* pAddr);
    void GetSockName(SocketAddress* pAddr);
    static SocketAddress GetHostByName(const char* pszHost, uint16_t uPort);
    // The host name into the buffer (at least 256 bytes).
    static void GetHostByAddr(const SocketAddress& addr, char* pszName, uint32_t uSize);
    // Takes one line ending in LF from the socket, echoing what arrives; the
    // destination gets at most kHeaderLineSize bytes and the line without
    // its line end. Returns the line's length with the line end.
    int ReadHeaderLine(char* pszDestination);
    int ReadResponse(char* pDestination, int nSize, int nSeconds);
    int PrintLine(const char* pszText);
    int Printf(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    bool StoreText(const char* pszText);

    int GetHandle() const { return m_hSocket; }
    const char* GetText() const { return m_pszText; }
    uint32_t GetHeld() const { return m_uHeld; }

private:
    // Waits for the events within the time-out; false on time-out.
    bool Wait(short nEvents, int nSeconds);

    // -1: no socket.
    int m_hSocket = -1;
    char* m_pszText = nullptr;
    char* m_pReadBuf = nullptr;
    uint32_t m_uHeld = 0;
};
