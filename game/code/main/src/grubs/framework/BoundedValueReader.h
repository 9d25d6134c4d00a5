// Reads the typed values of a stream that a StreamReader has attached (its
// byte-order mark already read) through the shared bounded reader: every
// count and size read from the bytes can be checked against what remains
// before anything is sized by it. Values of 2, 4 and 8 bytes are reversed
// when the mark said so, as the StreamReader would.
//
// While it lives it owns the stream's position; on destruction the stream
// stands where reading stopped. The first failure sticks: later reads fail
// too and leave their outputs as they were, so a record can be read whole
// and checked once.
#pragma once

#include <cstdint>

#include "xbase/StreamReader.h"
#include "xbase/XBoundedReader.h"

class BoundedValueReader
{
public:
    explicit BoundedValueReader(StreamReader& rReader) : m_bSwap(rReader.IsSwapped()) { m_hr = m_In.Begin(rReader.GetStream()); }
    ~BoundedValueReader() { m_In.End(); }
    BoundedValueReader(const BoundedValueReader&) = delete;
    BoundedValueReader& operator=(const BoundedValueReader&) = delete;

    bool Ok() const { return XSUCCEEDED(m_hr); }
    HRESULT Result() const { return m_hr; }
    uint64_t Remaining() const { return Ok() ? m_In.Remaining() : 0; }
    // True when nCount elements of at least nElementSize bytes each could
    // still follow; a failed reader holds nothing.
    bool CanHold(uint64_t nCount, uint64_t nElementSize) const { return Ok() && m_In.CanHold(nCount, nElementSize); }

    bool Bytes(void* pDest, uint64_t nCount)
    {
        if (Ok() && nCount)
            m_hr = m_In.Read(pDest, nCount);
        return Ok();
    }
    // The bytes at hand at the position (see XBoundedStreamReader::Window);
    // none once failed.
    uint64_t Window(const uint8_t** ppBytes) const
    {
        if (Ok())
            return m_In.Window(ppBytes);
        *ppBytes = nullptr;
        return 0;
    }
    bool Skip(uint64_t nCount)
    {
        if (Ok() && nCount)
            m_hr = m_In.Skip(nCount);
        return Ok();
    }
    bool U8(uint8_t& rValue) { return Bytes(&rValue, 1); }
    bool U16(uint16_t& rValue) { return Value(rValue); }
    bool U32(uint32_t& rValue) { return Value(rValue); }
    bool U64(uint64_t& rValue) { return Value(rValue); }
    // Fails the reader from outside (a value read whole but out of range).
    bool Fail()
    {
        if (Ok())
            m_hr = E_FAIL;
        return false;
    }

private:
    template <class T>
    bool Value(T& rValue)
    {
        uint8_t aBytes[sizeof(T)];
        if (!Bytes(aBytes, sizeof(T)))
            return false;
        if (m_bSwap)
            for (uint32_t i = 0; i < sizeof(T) / 2; ++i)
            {
                uint8_t b = aBytes[i];
                aBytes[i] = aBytes[sizeof(T) - 1 - i];
                aBytes[sizeof(T) - 1 - i] = b;
            }
        __builtin_memcpy(&rValue, aBytes, sizeof(T));
        return true;
    }

    XBoundedStreamReader m_In;
    HRESULT m_hr = S_OK;
    bool m_bSwap;
};
