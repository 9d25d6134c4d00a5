// An IPv4 address with a port: four address bytes in network order and a
// port in host order; 0.0.0.0:0 after construction.
#pragma once

#include <cstdint>

#include "net/IXConnection.h"
#include "xbase/QorObject.h"

struct sockaddr_in;

inline constexpr GUID CLSID_XIp4Address = {0xEE581DEE, 0xF10B, 0x4489, {0xB0, 0xCE, 0xC1, 0x9B, 0xA6, 0x38, 0x73, 0xE9}};

class XIp4Address : public QorObject<IXNetAddress, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XIp4Address)
    QOR_BEGIN_INTERFACE_MAP(XIp4Address)
        QOR_INTERFACE_ENTRY(IXNetAddress)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // The listening address of a debug service from a setting: a bare port,
    // "host" or "host:port"; the host defaults to 127.0.0.1 and the port to
    // uDefaultPort (also for an empty or null value). False when the host
    // does not fit the output.
    static bool FormatListenAddress(const char* pszValue, uint16_t uDefaultPort, char (&szOut)[64]);

    // A new address made through the registry (directly when the class is
    // not registered), with one reference for the caller.
    static XIp4Address* New();

    HRESULT SetFromString(const char* pszText) override;
    const char* GetString(uint32_t uKind) override;
    int32_t Compare(IXNetAddress* pOther) override;

    void Set(const uint8_t (&aBytes)[4], uint16_t uPort);
    const uint8_t* GetBytes() const { return m_aBytes; }
    uint16_t GetPort() const { return m_uPort; }
    void SetPort(uint16_t uPort) { m_uPort = uPort; }
    void ToSockAddr(sockaddr_in* pAddr) const;
    void FromSockAddr(const sockaddr_in& addr);

private:
    uint8_t m_aBytes[4] = {};
    uint16_t m_uPort = 0;
};
