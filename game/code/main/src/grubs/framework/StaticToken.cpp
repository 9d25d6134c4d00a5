/*
 * Gives each distinct text a small id, looked up by address first and by text second. g_Slots maps
 * addresses to ids, while g_Strings maps an id back to the text that created it. Both keep the
 * caller's pointers without copying, so interned strings have to stay in place, unchanged, as long
 * as the tables are used.
 */
#include "grubs/framework/StaticToken.h"

#include <cstring>

#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kSlotMask = StaticToken::kCacheSize - 1;
// Odd, so with a power-of-two table the probe visits every slot once.
constexpr uint32_t kProbeStep = 25;

struct Slot
{
    const char* m_pszAddress; // null: free
    uint32_t m_uToken;
    uint32_t m_uHash;
};

Slot g_Slots[StaticToken::kCacheSize] = {};
const char* g_Strings[StaticToken::kCacheSize] = {};
uint32_t g_Count = 0;
uint32_t g_WriteState = StaticToken::kSTWS_Empty;
} // namespace

uint32_t StaticToken::Hash(const char* pszValue)
{
    uint32_t h = 5381;
    // The cast through signed char extends the sign: a byte of 0xE9 enters as 0xFFFFFFE9 and flips
    // the upper bits too.
    for (const char* p = pszValue; *p; ++p)
        h = (h * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h;
}

uint32_t StaticToken::Intern(const char* pszValue)
{
    if (!QOR_CHECK(pszValue, "pszValue"))
        return kInvalidToken;

    // Address probe: the literal seen before answers at once.
    uint32_t k = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pszValue) >> 2);
    uint32_t uFree = kCacheSize;
    // An address of 0x1000 starts at slot 1024, then tries 1049 and 1074. A free slot ends the
    // probe, which holds because slots are never freed singly, only by ClearAll.
    for (uint32_t n = 0; n < kCacheSize; ++n, k += kProbeStep)
    {
        const Slot& rSlot = g_Slots[k & kSlotMask];
        if (!rSlot.m_pszAddress)
        {
            uFree = k & kSlotMask;
            break;
        }
        if (rSlot.m_pszAddress == pszValue)
            return rSlot.m_uToken;
    }

    // Text search: the same hash and the same characters.
    const uint32_t h = Hash(pszValue);
    uint32_t uToken = kInvalidToken;
    for (uint32_t i = 0; i < kCacheSize; ++i)
    {
        const Slot& rSlot = g_Slots[i];
        if (rSlot.m_pszAddress && rSlot.m_uHash == h && std::strcmp(rSlot.m_pszAddress, pszValue) == 0)
        {
            uToken = rSlot.m_uToken;
            break;
        }
    }

    if (uToken == kInvalidToken)
    {
        if (!QOR_CHECK(g_Count != kCacheSize, "g_Count != kCacheSize"))
            return kInvalidToken;
        QOR_CHECK(g_WriteState == kSTWS_Writing || (pszValue[0] == '\0'),
                  "g_WriteState == kSTWS_Writing || (Value[0] == '\\0')");
        // Ids run from 0 in the order texts are first interned, so a changed order changes the
        // ids.
        uToken = g_Count++;
        g_Strings[uToken] = pszValue;
        QOR_CHECK(g_Count != kCacheSize, "g_Count != kCacheSize");
    }

    // Every slot holds an address: the answer is not cached, and the probe
    // never runs for ever.
    if (!QOR_CHECK(uFree != kCacheSize, "StaticToken: the address table is full"))
        return uToken;
    // A copy of a known text at a new address takes a slot of its own with the same id, so slots
    // can fill faster than ids.
    g_Slots[uFree] = {pszValue, uToken, h};
    return uToken;
}

void StaticToken::BeginWriting()
{
    QOR_CHECK(g_WriteState == kSTWS_Empty, "(g_WriteState == kSTWS_Empty)");
    g_WriteState = kSTWS_Writing;
}

void StaticToken::EndWriting()
{
    QOR_CHECK(g_WriteState == kSTWS_Writing, "(g_WriteState == kSTWS_Writing)");
    g_WriteState = kSTWS_Closed;
}

uint32_t StaticToken::GetCount()
{
    return g_Count;
}

bool StaticToken::IsTableEmpty()
{
    return g_WriteState == kSTWS_Empty;
}

const char* StaticToken::GetString(uint32_t uToken)
{
    if (!QOR_CHECK(uToken < g_Count, "uToken < g_Count"))
        return nullptr;
    return g_Strings[uToken];
}

// StaticToken objects made earlier keep their old ids, which may stand for other texts once the
// tables are filled again.
void StaticToken::ClearAll()
{
    for (Slot& rSlot : g_Slots)
        rSlot = {};
    for (const char*& rpsz : g_Strings)
        rpsz = nullptr;
    g_Count = 0;
    g_WriteState = kSTWS_Empty;
}
