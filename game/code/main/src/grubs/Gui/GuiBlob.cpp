/*
 * Reads and writes the container of GUI data files in either byte order. A file is an optional
 * lead byte, a marker, a length and the blob; the blob opens with an entry count and a table
 * offset, and the table lists pairs of id and offset sorted by id. ReadBlobFile finds the byte
 * order, which ReadBlobTable then needs to be told. The writers build the same structure from the
 * inside out: items, table, header.
 */
#include "grubs/Gui/GuiBlob.h"

#include <algorithm>

#include "grubs/Gui/GuiUnit.h"
#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XString.h"

namespace Gui
{
namespace
{
// Larger GUI files than this are refused unread.
constexpr uint32_t kMaxGuiFile = 64u << 20;
} // namespace

uint32_t SwapU32(uint32_t u)
{
    return __builtin_bswap32(u);
}

uint32_t LoadU32(const uint8_t* p, bool bReversed)
{
    // Put together by shifts, so the result does not depend on the machine's byte order: 01 00 00
    // 00 gives 1, or 0x01000000 when reversed.
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return bReversed ? SwapU32(u) : u;
}

void ReportBadBlob(const char* pszName, const char* pszWhat)
{
    XString strText;
    strText.Format("GUI file \"%s\" not loaded: %s", pszName ? pszName : "", pszWhat);
    if (XEventLogStream* pLog = QorGetUnitLogStream(&g_GuiUnit, XUnitContext::kError))
        pLog->Printf("%s\n", static_cast<const char*>(strText));
    QOR_CHECK_TEXT(false, strText);
    // A GUI file the game names is one of its data files: damaged, it is
    // weighed as a missing one.
    if (pszName && *pszName)
        QorReportUnreadableFile(pszName, pszWhat);
}

bool ReadBlobFile(const uint8_t* pData, uint32_t uSize, bool bLead, const bool* pForcedOrder, const char* pszName,
                  BlobFile* pOut)
{
    // A null pointer becomes an empty range and ends as a cut-off header.
    XBoundedReader reader(pData, pData ? uSize : 0);
    pOut->uLead = bLead ? reader.U8() : 0;
    const uint32_t uMarker = reader.U32();
    uint32_t n = reader.U32();
    if (!reader.Ok())
    {
        ReportBadBlob(pszName, "the header is cut off");
        return false;
    }
    // Writers store the marker as 1, so any other value is taken to mean the opposite byte order,
    // unless the caller forces one.
    pOut->bReversed = pForcedOrder ? *pForcedOrder : uMarker != 1;
    if (pOut->bReversed)
        n = SwapU32(n);
    // Tested after the swap, as a length in the wrong order would be meaningless. Bytes beyond the
    // blob are ignored.
    if (!reader.Has(n))
    {
        ReportBadBlob(pszName, "the blob is larger than the file");
        return false;
    }
    pOut->blob.assign(reader.Here(), reader.Here() + n);
    return true;
}

bool ReadBlobTable(const std::vector<uint8_t>& blob, bool bReversed, const char* pszName, std::vector<BlobEntry>* pOut)
{
    const uint32_t n = static_cast<uint32_t>(blob.size());
    XBoundedReader reader(blob.data(), n);
    uint32_t c = reader.U32();
    uint32_t t = reader.U32();
    if (!reader.Ok())
    {
        ReportBadBlob(pszName, "the blob has no table header");
        return false;
    }
    if (bReversed)
    {
        c = SwapU32(c);
        t = SwapU32(t);
    }
    // t + 8c <= n, without overflow.
    if (!reader.SeekTo(t) || c > reader.Remaining() / 8)
    {
        ReportBadBlob(pszName, "the table lies outside the blob");
        return false;
    }
    pOut->clear();
    pOut->reserve(c);
    for (uint32_t i = 0; i < c; ++i)
    {
        uint32_t uId = reader.U32();
        uint32_t uOffset = reader.U32();
        if (bReversed)
        {
            uId = SwapU32(uId);
            uOffset = SwapU32(uOffset);
        }
        // Equal ids pass and both entries are kept; a smaller id after a larger one fails. After a
        // failure the output may hold the entries read so far.
        if (!pOut->empty() && uId < pOut->back().uId)
        {
            ReportBadBlob(pszName, "the table is not sorted by id");
            return false;
        }
        pOut->push_back({uId, uOffset});
    }
    return reader.Ok();
}

bool ReadGuiFile(const char* pszPath, std::vector<uint8_t>* pData)
{
    return pszPath && QorReadWholeFile(pszPath, kMaxGuiFile, pData);
}

void PutU32(std::vector<uint8_t>& out, uint32_t u, bool bReversed)
{
    if (bReversed)
        u = SwapU32(u);
    // The low byte goes first: 0x01020304 is written as 04 03 02 01, or as 01 02 03 04 when
    // reversed.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

std::vector<uint8_t> WriteBlob(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items, bool bReversed)
{
    // ReadBlobTable refuses an unsorted table. The stable sort keeps items of equal id in the
    // order given.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(items.size()), bReversed);
    PutU32(out, 8, bReversed);
    // The data starts behind the 8 header bytes and 8 bytes per entry. Two items of 3 and 5 bytes
    // get the offsets 24 and 27, and the blob ends at 32. The second loop must write them in the
    // same order.
    uint32_t uOffset = 8 + 8 * static_cast<uint32_t>(items.size());
    for (const auto& item : items)
    {
        PutU32(out, item.first, bReversed);
        PutU32(out, uOffset, bReversed);
        uOffset += static_cast<uint32_t>(item.second.size());
    }
    for (const auto& item : items)
        out.insert(out.end(), item.second.begin(), item.second.end());
    return out;
}

std::vector<uint8_t> WriteBlobFile(bool bLead, uint8_t uLead, bool bReversed, const std::vector<uint8_t>& blob)
{
    std::vector<uint8_t> out;
    if (bLead)
        out.push_back(uLead);
    // Passed through the same swap as the other words, this 1 is what tells ReadBlobFile the
    // order.
    PutU32(out, 1, bReversed);
    PutU32(out, static_cast<uint32_t>(blob.size()), bReversed);
    out.insert(out.end(), blob.begin(), blob.end());
    return out;
}

std::vector<uint8_t> WriteLanguageTable(const std::vector<std::pair<uint32_t, std::string>>& texts, bool bReversed)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items;
    items.reserve(texts.size());
    for (const auto& text : texts)
    {
        std::vector<uint8_t> bytes(text.second.begin(), text.second.end());
        // The table stores offsets but no lengths, so the closing zero marks where a text ends:
        // "Hi" takes 3 bytes.
        bytes.push_back(0);
        items.emplace_back(text.first, std::move(bytes));
    }
    // Texts are bytes: nothing in them is reversed.
    const std::vector<uint8_t> blob = WriteBlob(std::move(items), bReversed);
    return WriteBlobFile(false, 0, bReversed, blob);
}
} // namespace Gui
