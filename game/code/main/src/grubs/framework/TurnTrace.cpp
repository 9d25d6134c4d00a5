/*
 * Collects what happens in the current turn and forwards it to the installed sink. BeginTurn
 * empties the record, NoteItem and NoteDamage fill it, and EndTurn turns it into one entry, hands
 * that on through Append and empties the record again. The other Note functions go straight to the
 * sink and leave the record alone. HashState and HashOf stand apart from this and reduce a
 * snapshot to 32 bits.
 */
#include "grubs/framework/TurnTrace.h"

#include <cstdint>

#include "grubs/framework/DataSnapshot.h"
#include "xbase/StandardWrappers.h"

namespace
{
TurnTraceSink g_NoSink;
// Starts at the do-nothing sink and returns there on null, so it is called without a null check.
TurnTraceSink* g_pSink = &g_NoSink;
XString g_TurnItem;
int64_t g_nTurnDamage = 0;

void ClearRecord()
{
    g_TurnItem = "";
    g_nTurnDamage = 0;
}
} // namespace

void TurnTraceLog::Write() const
{
    for (const TurnTraceEntry& rEntry : m_Entries)
        QorPrintf("TurnTrace turn %u team %d grub %d item %s damage %d\n", rEntry.uTurn, rEntry.nTeam, rEntry.nGrub,
                  rEntry.Item.IsEmpty() ? "-" : static_cast<const char*>(rEntry.Item), rEntry.nDamage);
}

namespace TurnTrace
{
void SetSink(TurnTraceSink* pSink)
{
    g_pSink = pSink ? pSink : &g_NoSink;
}

TurnTraceSink* GetSink()
{
    return g_pSink;
}

void Append(uint32_t uTurn, int32_t nTeam, int32_t nGrub, const char* pszItem, int32_t nDamage)
{
    TurnTraceEntry Entry;
    Entry.uTurn = uTurn;
    Entry.nTeam = nTeam;
    Entry.nGrub = nGrub;
    Entry.Item = pszItem ? pszItem : "";
    Entry.nDamage = nDamage;
    g_pSink->Append(Entry);
}

void BeginTurn()
{
    ClearRecord();
    g_pSink->OnTurnBegin();
}

void NoteItem(const char* pszItem)
{
    if (g_TurnItem.IsEmpty() && pszItem)
        g_TurnItem = pszItem;
}

void NoteEvent(const char* pszEvent)
{
    if (pszEvent)
        g_pSink->OnTurnEvent(pszEvent);
}

void NoteLine(const char* pszLine)
{
    if (pszLine)
        g_pSink->OnLine(pszLine);
}

void NoteRoundBegin()
{
    g_pSink->OnRoundBegin();
}

void NoteRoundOver()
{
    g_pSink->OnRoundOver();
}

void NoteDamage(int32_t nDamage)
{
    g_nTurnDamage += nDamage;
}

void EndTurn(uint32_t uTurn, int32_t nTeam, int32_t nGrub)
{
    // The sum is kept in 64 bits and only the final figure is clamped, so a total of 3000000000 is
    // logged as 2147483647.
    const int32_t nDamage = g_nTurnDamage > INT32_MAX   ? INT32_MAX
                            : g_nTurnDamage < INT32_MIN ? INT32_MIN
                                                        : static_cast<int32_t>(g_nTurnDamage);
    Append(uTurn, nTeam, nGrub, g_TurnItem, nDamage);
    ClearRecord();
}

bool HashState(uint32_t* puHash)
{
    *puHash = 0;
    DataSnapshot Snapshot;
    if (XFAILED(Snapshot.Save(DataSnapshot::kFlag_Simulation | DataSnapshot::kFlag_Crc)))
        return false;
    *puHash = HashOf(Snapshot);
    return true;
}

uint32_t HashOf(const DataSnapshot& rSnapshot)
{
    // The landscape's CRC is mixed in rotated, so that swapping the two
    // buffers' contents would not give the same hash.
    const uint32_t uLand = rSnapshot.GetLandCrc();
    // Rotates left by 13 bits: 0x80000001 becomes 0x00003000, so no bit of the CRC is lost.
    return rSnapshot.GetDataCrc() ^ ((uLand << 13) | (uLand >> 19));
}

void WriteHashOf(const DataSnapshot& rSnapshot)
{
    if (rSnapshot.GetSnapSize() != 0)
        QorPrintf("FinalStateHash %08X\n", HashOf(rSnapshot));
    else
        QorPrintf("FinalStateHash failed\n");
}
} // namespace TurnTrace
