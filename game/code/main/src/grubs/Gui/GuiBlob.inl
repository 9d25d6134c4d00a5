// The generic blob writer of GuiBlob.h.
#pragma once

#include <algorithm>

namespace Gui
{
namespace BlobDetail
{
inline void PutU32(std::vector<uint8_t>& out, uint32_t u, bool bReversed)
{
    if (bReversed)
        u = SwapU32(u);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
} // namespace BlobDetail

template <class Reverse>
std::vector<uint8_t> WriteBlob(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items, bool bReversed,
                               Reverse reverse)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> out;
    BlobDetail::PutU32(out, static_cast<uint32_t>(items.size()), bReversed);
    BlobDetail::PutU32(out, 8, bReversed);
    uint32_t uOffset = 8 + 8 * static_cast<uint32_t>(items.size());
    for (const auto& item : items)
    {
        BlobDetail::PutU32(out, item.first, bReversed);
        BlobDetail::PutU32(out, uOffset, bReversed);
        uOffset += static_cast<uint32_t>(item.second.size());
    }
    for (auto& item : items)
    {
        if (bReversed)
            reverse(item.second);
        out.insert(out.end(), item.second.begin(), item.second.end());
    }
    return out;
}
} // namespace Gui
