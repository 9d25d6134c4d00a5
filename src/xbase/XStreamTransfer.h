// One routine that both saves and loads a value: a direction flag says
// whether the value is written to the stream or read from it, so a record's
// save and load code is one list of transfers and cannot drift apart.
//
// Values are moved as their raw bytes (no byte-order mark, no swapping).
#pragma once

#include <cstdint>
#include <type_traits>

#include "xbase/IXStream.h"
#include "xbase/XDebug.h"

namespace QorTransferDetail
{
template <class T>
HRESULT Transfer(IXSequentialStream* pStream, bool bWrite, T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "values move as raw bytes");
    QOR_ASSERT(pStream != 0);
    if (!pStream)
        return E_POINTER;
    if (bWrite)
        return pStream->Write(&value, sizeof(T), nullptr);
    // Read into a temporary: the value changes only when all of it arrived,
    // so a failed or short read never leaves it half-filled or undefined.
    T temp{};
    uint32_t nRead = 0;
    HRESULT hr = pStream->Read(&temp, sizeof(T), &nRead);
    if (XFAILED(hr))
        return hr;
    if (nRead != sizeof(T))
        return E_FAIL;
    value = temp;
    return hr;
}
} // namespace QorTransferDetail

// With bWrite set, writes the value to the stream; otherwise reads it. The
// stream's result is returned; a read that delivers fewer bytes than the
// value has gives E_FAIL and leaves the value as it was.
inline HRESULT QorTransfer(IXSequentialStream* pStream, bool bWrite, uint32_t& value)
{
    return QorTransferDetail::Transfer(pStream, bWrite, value);
}
inline HRESULT QorTransfer(IXSequentialStream* pStream, bool bWrite, uint16_t& value)
{
    return QorTransferDetail::Transfer(pStream, bWrite, value);
}
inline HRESULT QorTransfer(IXSequentialStream* pStream, bool bWrite, float& value)
{
    return QorTransferDetail::Transfer(pStream, bWrite, value);
}
