/*
 * Holds the running step's mode and a flat table of address ranges that is scanned linearly.
 * Ranges last until the next SetMode, so they have to be registered again after each entry into
 * the simulation mode. The hack count nests independently of both.
 */
#include "grubs/framework/Property.h"

#include "xbase/XDebug.h"

namespace Property
{
uint32_t g_Mode = kMode_Outside;
uint32_t g_HackMode = 0;
uint32_t g_ItemCount = 0;
Item g_ItemArray[g_ItemLimit] = {};

void SetMode(uint32_t Mode)
{
    QOR_CHECK((g_Mode == kMode_Outside) || (Mode == kMode_Outside),
              "(g_Mode == kMode_Outside) || (Mode == kMode_Outside)");
    g_Mode = Mode;
    // Old entries stay in the array but lie past the count, where no scan reaches them.
    g_ItemCount = 0;
}

void Register(const void* Head, const void* Tail)
{
    QOR_CHECK(g_Mode == kMode_Simulation, "g_Mode == kMode_Simulation");
    const uintptr_t uHead = reinterpret_cast<uintptr_t>(Head);
    const uintptr_t uTail = reinterpret_cast<uintptr_t>(Tail);
    for (uint32_t i = 0; i < g_ItemCount; ++i)
    {
        const Item& rItem = g_ItemArray[i];
        if (rItem.m_Head == Head && rItem.m_Tail == Tail)
            return;
        // Ranges that merely touch pass: 0x100 to 0x110 and 0x110 to 0x120 share no byte. An
        // overlapping range is reported, yet still added below.
        if (uHead < reinterpret_cast<uintptr_t>(rItem.m_Tail) && uTail > reinterpret_cast<uintptr_t>(rItem.m_Head))
            QOR_CHECK(false, "Property::Register: range overlaps a registered range");
    }
    // The registry never holds more than its limit: a range beyond it is
    // reported and dropped.
    if (!QOR_CHECK(g_ItemCount != g_ItemLimit, "g_ItemCount != g_ItemLimit"))
        return;
    g_ItemArray[g_ItemCount].m_Head = Head;
    g_ItemArray[g_ItemCount].m_Tail = Tail;
    ++g_ItemCount;
}

bool IsRegistered(const void* Address)
{
    if (g_Mode != kMode_Simulation)
        return false;
    const uintptr_t uAddress = reinterpret_cast<uintptr_t>(Address);
    for (uint32_t i = 0; i < g_ItemCount; ++i)
        if (reinterpret_cast<uintptr_t>(g_ItemArray[i].m_Head) <= uAddress &&
            uAddress < reinterpret_cast<uintptr_t>(g_ItemArray[i].m_Tail))
            return true;
    return false;
}

void BeginHack()
{
    ++g_HackMode;
    // Fails only when the increment wrapped from 4294967295 to 0.
    QOR_CHECK(g_HackMode > 0, "g_HackMode > 0");
}

void EndHack()
{
    QOR_CHECK(g_HackMode > 0, "g_HackMode > 0");
    --g_HackMode;
}
} // namespace Property
