// The audit process's stored-stream file, read from its bytes (the file
// comes from earlier runs and is read as outside input):
// "QORAUDIT" and a 32-bit view size, then one record per view: addr, link,
// size (the view's words) and size - 16 bytes of data.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "xbase/XBoundedReader.h"

namespace AuditStore
{
constexpr char c_aFileMagic[8] = {'Q', 'O', 'R', 'A', 'U', 'D', 'I', 'T'};
constexpr uint32_t kNoAddr = ~0u;
constexpr uint32_t kHeader = 16;

struct StoredView
{
    uint32_t uLink;
    std::vector<uint8_t> data;
};
using Store = std::map<uint32_t, StoredView>;

enum Result
{
    kRead,
    kNotAStore,
    kDamaged
};

// Reads the views of a stored stream of views of nViewBytes into the store.
// A damaged file gives what read before the damage.
inline Result Parse(const uint8_t* pBytes, uint32_t nBytes, uint32_t nViewBytes, Store* pStore)
{
    XBoundedReader in(pBytes, nBytes);
    uint8_t aMagic[8];
    if (!in.Bytes(aMagic, 8) || std::memcmp(aMagic, c_aFileMagic, 8) != 0 || in.U32() != nViewBytes || !in.Ok())
        return kNotAStore;
    while (in.Ok() && in.Remaining())
    {
        uint32_t uAddr = in.U32(), uLink = in.U32(), uSize = in.U32();
        if (!in.Ok() || uSize < kHeader || uSize > nViewBytes || (uLink != kNoAddr && uLink <= uAddr) ||
            !in.Has(uSize - kHeader))
            return kDamaged;
        StoredView& rView = (*pStore)[uAddr];
        rView.uLink = uLink;
        rView.data.assign(in.Here(), in.Here() + (uSize - kHeader));
        in.Skip(uSize - kHeader);
    }
    return kRead;
}
} // namespace AuditStore
