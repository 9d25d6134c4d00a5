/*
 * Holds the texts of the current language and finds them by id. Loading a main table drops all the
 * tables held before and fixes the byte order that additional tables are then read with, so the
 * main table has to be loaded first. Lookups hand out pointers straight into the loaded bytes,
 * which stay valid until the next main load or free.
 */
#include "grubs/Gui/GuiTextLibImpl.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
// The entries point into the blob, so its bytes must not be resized or replaced once the entries
// exist.
struct Table
{
    std::vector<uint8_t> blob;
    std::vector<TextEntry> entries; // sorted by id
};

uint32_t g_Lang = 0;
std::unique_ptr<Table> g_pMain;
bool g_bReversed = false;
std::vector<std::unique_ptr<Table>> g_Additional;

// The search lands on the first id not below the wanted one, so equality must be checked: among
// 10, 20 and 30, looking for 25 stops at 30 and gives null.
const TextEntry* FindIn(const Table& table, uint32_t uTextId)
{
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), uTextId,
                               [](const TextEntry& e, uint32_t uId) { return e.uId < uId; });
    return it != table.entries.end() && it->uId == uTextId ? &*it : nullptr;
}

// The table from a file's bytes, or null (reported) when it is not one.
// bMain: the marker decides the byte order; otherwise the main table's.
std::unique_ptr<Table> Parse(const uint8_t* pData, uint32_t uSize, const char* pszName, bool bMain)
{
    BlobFile file;
    if (!ReadBlobFile(pData, uSize, false, bMain ? nullptr : &g_bReversed, pszName, &file))
        return nullptr;
    auto pTable = std::make_unique<Table>();
    pTable->blob = std::move(file.blob);
    std::vector<BlobEntry> entries;
    if (!ReadBlobTable(pTable->blob, file.bReversed, pszName, &entries))
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(pTable->blob.size());
    const char* pBase = reinterpret_cast<const char*>(pTable->blob.data());
    pTable->entries.reserve(entries.size());
    // A single bad text rejects the whole table. The offset is compared first so that n - uOffset
    // cannot wrap: with 100 bytes, offset 100 is refused and offset 96 has 4 bytes searched for
    // the terminator.
    for (const BlobEntry& e : entries)
    {
        // Every text lies inside the blob and ends there.
        if (e.uOffset >= n || !std::memchr(pBase + e.uOffset, 0, n - e.uOffset))
        {
            ReportBadBlob(pszName, "a text that does not end inside the table");
            return nullptr;
        }
        pTable->entries.push_back({e.uId, pBase + e.uOffset});
    }
    // Set only after every check has passed, so a main table that fails leaves the byte order as
    // it was.
    if (bMain)
        g_bReversed = file.bReversed;
    return pTable;
}

// Both ends are excluded: in a blob of 100 bytes, offsets 1 to 98 count as inside.
bool Inside(const Table& table, const char* p)
{
    const char* pFirst = reinterpret_cast<const char*>(table.blob.data());
    const char* pLast = pFirst + table.blob.size() - 1;
    return !table.blob.empty() && p > pFirst && p < pLast;
}
} // namespace

// The old tables go before the new bytes are parsed, so a failed load leaves no texts at all,
// though the language is already the new one. Additional tables must be loaded again after each
// call.
bool TextLibImplLoadFrom(uint32_t uLanguage, const uint8_t* pData, uint32_t uSize, const char* pszName)
{
    g_Lang = uLanguage;
    TextLibImplFree();
    g_pMain = Parse(pData, uSize, pszName, true);
    return g_pMain != nullptr;
}

bool TextLibImplLoadAdditionalFrom(uint32_t uLanguage, const uint8_t* pData, uint32_t uSize, const char* pszName)
{
    // A different language is reported but does not stop the load.
    QOR_CHECK(g_Lang == uLanguage, "g_Lang==Language");
    std::unique_ptr<Table> pTable = Parse(pData, uSize, pszName, false);
    if (!pTable)
        return false;
    g_Additional.push_back(std::move(pTable));
    return true;
}

void TextLibImplLoad(uint32_t uLanguage, const char* pszPath)
{
    std::vector<uint8_t> data;
    // An unreadable file ends in the same state as one that does not parse: new language, no
    // tables.
    if (!QOR_CHECK(ReadGuiFile(pszPath, &data), "XSUCCEEDED(Result)"))
    {
        g_Lang = uLanguage;
        TextLibImplFree();
        return;
    }
    TextLibImplLoadFrom(uLanguage, data.data(), static_cast<uint32_t>(data.size()), pszPath);
}

void TextLibImplLoadAdditional(uint32_t uLanguage, const char* pszPath)
{
    std::vector<uint8_t> data;
    if (!QOR_CHECK(ReadGuiFile(pszPath, &data), "XSUCCEEDED(result)"))
        return;
    TextLibImplLoadAdditionalFrom(uLanguage, data.data(), static_cast<uint32_t>(data.size()), pszPath);
}

// The main table wins over the additional ones, and among those the one loaded earlier wins, so a
// later table can add ids but not replace them.
const TextEntry* TextLibImplFind(uint32_t uTextId)
{
    if (g_pMain)
        if (const TextEntry* p = FindIn(*g_pMain, uTextId))
            return p;
    for (const auto& pTable : g_Additional)
        if (const TextEntry* p = FindIn(*pTable, uTextId))
            return p;
    return nullptr;
}

const char* TextLibImplLookup(uint32_t uTextId)
{
    // Without a main table nothing is found here, even if an additional table has the id.
    if (!g_pMain)
        return nullptr;
    const TextEntry* p = TextLibImplFind(uTextId);
    return p ? p->pszText : nullptr;
}

// A missing text shows up as its own key. The pointer returned is then the caller's, and lives
// only as long as that string does.
const char* LookupText(const char* pszKey)
{
    const char* pszText = TextLibImplLookup(Hash::Of(pszKey));
    return pszText ? pszText : pszKey;
}

bool IsPooledText(const char* p)
{
    if (g_pMain && Inside(*g_pMain, p))
        return true;
    for (const auto& pTable : g_Additional)
        if (Inside(*pTable, p))
            return true;
    return false;
}

uint32_t TextLibImplGetLanguage()
{
    return g_Lang;
}

bool TextLibImplIsLoaded()
{
    return g_pMain != nullptr;
}

bool TextLibImplIsByteReversed()
{
    return g_bReversed;
}

// Pointers from earlier lookups dangle after this. The language and the byte order are kept.
void TextLibImplFree()
{
    g_pMain.reset();
    g_Additional.clear();
}
} // namespace Gui
