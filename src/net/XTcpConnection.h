// A stream-shaped TCP connection that never blocks its caller: every socket
// is non-blocking and every poll looks without waiting. Received bytes
// collect in an 8192-byte ring buffer, at most 1024 per pump; writes go
// straight to the socket. A connection belongs to one thread.
//
//   kDisconnected -Connect-> kConnecting -(writable)-> kConnected
//   kDisconnected -Listen-> kListening -Disconnect-> kDisconnected
//   kConnected -(Disconnect, failed write, peer closed)-> kClosing
//   kClosing -(peer closed, error)-> kDisconnected
#pragma once

#include <cstdint>

#include "net/IXConnection.h"
#include "xbase/QorObject.h"

class XIp4Address;
class IXDataBuffer;

inline constexpr GUID CLSID_XTcpConnection = {0x755F096E, 0x8820, 0x425A, {0xB8, 0xD5, 0x61, 0xEB, 0xF3, 0xD8, 0xE4, 0x74}};

class XTcpConnection : public QorObject<IXConnection, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XTcpConnection)
    QOR_BEGIN_INTERFACE_MAP(XTcpConnection)
        QOR_INTERFACE_ENTRY(IXConnection)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kReceiveBufferSize = 8192;
    static constexpr uint32_t kPumpBytes = 1024;
    // Reads of waiting data that destruction makes before it closes.
    static constexpr uint32_t kCloseDrainPasses = 16;

    // A new connection made through the registry (directly when the class
    // is not registered), with one reference for the caller.
    static XTcpConnection* New();
    // A ring buffer for received bytes, made through the registry (directly
    // when the class is not registered), with one reference for the caller.
    static IXDataBuffer* NewReceiveBuffer(uint32_t nCapacity);

    XTcpConnection();
    ~XTcpConnection() override;

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats* pStats) override;

    HRESULT Connect(IXNetAddress* pAddress) override;
    HRESULT Disconnect() override;
    // Binds exactly the address given (127.0.0.1 stays loopback only); a
    // port of 0 takes an ephemeral port, which GetAddress then shows.
    HRESULT Listen(IXNetAddress* pAddress) override;
    HRESULT Accept(IXConnection** ppConnection) override;
    uint32_t GetConnected() override;
    HRESULT PeekSpans(const uint8_t** ppFirst, uint32_t* pnFirst, const uint8_t** ppSecond,
                      uint32_t* pnSecond) override;
    HRESULT Skip(uint32_t nCount, uint32_t* pnSkipped) override;
    uint32_t GetAvailable() override;
    bool HasPacket(uint32_t* pnLength) override;

    // The peer of a connected or connecting connection, the local binding of
    // a listener; null until first use.
    XIp4Address* GetAddress() const { return m_pAddress; }
    uint32_t GetState() const { return m_uState; }

private:
    HRESULT PrepareAddress(IXNetAddress* pAddress);
    void Pump();
    void CloseSocket();

    XIp4Address* m_pAddress = nullptr;
    IXDataBuffer* m_pReceive = nullptr;
    uint32_t m_uState = kDisconnected;
    int m_nSocket = -1;
};
