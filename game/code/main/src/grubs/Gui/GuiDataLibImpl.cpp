/*
 * Holds the one loaded layout as a blob with its id table and finds records in it by id. Loading
 * builds a new layout on the side and installs it only when header, table and each record have
 * passed, so a lookup needs no bounds checks. Pointers from a lookup, and readers opened on them,
 * last only until the next load or free.
 */
#include "grubs/Gui/GuiDataLibImpl.h"

#include <algorithm>
#include <memory>

#include "grubs/Gui/GuiBlob.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
struct Layout
{
    BlobFile file;
    std::vector<BlobEntry> entries; // offsets checked against the blob
};
std::unique_ptr<Layout> g_pLayout;
} // namespace

bool DataLibImplLoadFrom(const uint8_t* pData, uint32_t uSize, const char* pszName)
{
    g_pLayout.reset();
    auto pLayout = std::make_unique<Layout>();
    if (!ReadBlobFile(pData, uSize, true, nullptr, pszName, &pLayout->file) ||
        !ReadBlobTable(pLayout->file.blob, pLayout->file.bReversed, pszName, &pLayout->entries))
        return false;
    const std::vector<uint8_t>& blob = pLayout->file.blob;
    // In 64 bits the sums cannot wrap: an offset of 0xFFFFFFFE plus 4 would be 2 in 32 bits and
    // pass. The first test also keeps LoadU32 inside the blob. With n = 20, a record at 12 may
    // have a length of at most 4.
    const uint64_t n = blob.size();
    for (const BlobEntry& e : pLayout->entries)
    {
        // The length word and the L bytes after it lie inside the blob.
        if (e.uOffset + uint64_t(4) > n ||
            e.uOffset + uint64_t(4) + LoadU32(blob.data() + e.uOffset, pLayout->file.bReversed) > n)
        {
            ReportBadBlob(pszName, "a record that does not end inside the layout");
            return false;
        }
    }
    g_pLayout = std::move(pLayout);
    return true;
}

void DataLibImplLoad(const char* pszPath)
{
    g_pLayout.reset();
    std::vector<uint8_t> data;
    if (!QOR_CHECK(ReadGuiFile(pszPath, &data), "XSUCCEEDED(Result)"))
        return;
    DataLibImplLoadFrom(data.data(), static_cast<uint32_t>(data.size()), pszPath);
}

const uint8_t* DataLibImplFindRecord(uint32_t uItemId)
{
    if (!g_pLayout)
        return nullptr;
    const auto& entries = g_pLayout->entries;
    // The binary search relies on the order by id that ReadBlobTable demands.
    auto it = std::lower_bound(entries.begin(), entries.end(), uItemId,
                               [](const BlobEntry& e, uint32_t uId) { return e.uId < uId; });
    return it != entries.end() && it->uId == uItemId ? g_pLayout->file.blob.data() + it->uOffset : nullptr;
}

bool DataLibImplIsLoaded()
{
    return g_pLayout != nullptr;
}

bool DataLibImplIsByteReversed()
{
    return g_pLayout && g_pLayout->file.bReversed;
}

uint8_t DataLibImplGetLeadByte()
{
    return g_pLayout ? g_pLayout->file.uLead : 0;
}

std::vector<uint32_t> DataLibImplGetIds()
{
    std::vector<uint32_t> ids;
    if (g_pLayout)
        for (const BlobEntry& e : g_pLayout->entries)
            ids.push_back(e.uId);
    return ids;
}

void DataLibImplFree()
{
    g_pLayout.reset();
}
} // namespace Gui
