// The network unit's interfaces: an address with a port, and a stream-shaped
// connection that never blocks its caller.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"

inline constexpr GUID IID_IXNetAddress = {0xD67BC4B7, 0xD5F1, 0x4C42, {0xB4, 0xFB, 0x0A, 0xE2, 0x92, 0xA2, 0x21, 0x36}};
inline constexpr GUID IID_IXConnection = {0xE625DF73, 0x4D58, 0x470B, {0xAF, 0xF9, 0xC3, 0xEF, 0xD3, 0x82, 0x6C, 0xDF}};

class IXNetAddress : public IXTypedObject
{
public:
    // "host" or "host:port"; a host starting with a digit is a dotted
    // address, anything else a name to resolve. Without ':' the port stays.
    virtual HRESULT SetFromString(const char* pszText) = 0;
    // Kind 0 the dotted address, 1 the port, 2 both as "a.b.c.d:port". The
    // text lives in one buffer per thread, overwritten by the next call.
    virtual const char* GetString(uint32_t uKind) = 0;
    // -1, 0 or 1: the address first (as a little-endian 32-bit value), then
    // the port.
    virtual int32_t Compare(IXNetAddress* pOther) = 0;
};
QOR_DECLARE_IID(IXNetAddress, IID_IXNetAddress);

class IXConnection : public IXStream
{
public:
    enum State : uint32_t
    {
        kConnected = 0,
        kListening = 1,
        kDisconnected = 2,
        kConnecting = 3,
        kClosing = 4
    };

    virtual HRESULT Connect(IXNetAddress* pAddress) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT Listen(IXNetAddress* pAddress) = 0;
    // A waiting connection (with a reference for the caller), or E_FAIL and
    // null when none waits.
    virtual HRESULT Accept(IXConnection** ppConnection) = 0;
    // Advances the state machine and answers the state.
    virtual uint32_t GetConnected() = 0;
    // The received bytes as at most two spans, left in place.
    virtual HRESULT PeekSpans(const uint8_t** ppFirst, uint32_t* pnFirst, const uint8_t** ppSecond,
                              uint32_t* pnSecond) = 0;
    virtual HRESULT Skip(uint32_t nCount, uint32_t* pnSkipped) = 0;
    virtual uint32_t GetAvailable() = 0;
    // True when a whole length-prefixed packet (32-bit little-endian length,
    // then that many bytes) is buffered; the length goes through pnLength.
    virtual bool HasPacket(uint32_t* pnLength) = 0;
};
QOR_DECLARE_IID(IXConnection, IID_IXConnection);
