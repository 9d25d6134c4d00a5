/*
 * Keeps a two-way table between datums and numbers in a pair of maps that must change together.
 * Register writes both, Unregister clears both, and each of the two lookups reads one. Reset
 * builds the table anew for a round, and Release drops it.
 */
#include "grubs/framework/TweakCache.h"

#include "grubs/framework/EquipData.h"
#include "grubs/framework/PayloadData.h"
#include "script/ScriptDatum.h"
#include "xbase/QorPtr.h"
#include "xbase/XBptree.h"
#include "xbase/XDebug.h"

namespace
{
typedef QorPtr<const Script::Datum> DatumRef;
typedef XBptree<uint32_t, DatumRef, 8> H2dMap;
typedef XBptree<DatumRef, uint32_t, 8> D2hMap;

// Made at the first registration, so a cache that was never used holds
// nothing at exit.
H2dMap* g_pH2d = nullptr;
D2hMap* g_pD2h = nullptr;
uint32_t g_nCounter = 0;
} // namespace

namespace TweakCache
{
uint32_t Register(const Script::Datum* pDatum)
{
    if (!g_pH2d)
        g_pH2d = new H2dMap;
    if (!g_pD2h)
        g_pD2h = new D2hMap;
    // Incremented before use, which leaves 0 for the null pair that Reset enters.
    ++g_nCounter;
    g_pD2h->Insert(DatumRef(pDatum), g_nCounter);
    g_pH2d->Insert(g_nCounter, DatumRef(pDatum));
    return g_nCounter;
}

int32_t Unregister(const Script::Datum* pDatum)
{
    if (!g_pD2h || !g_pH2d)
        return D2hMap::kResult_KeyNotFound;
    uint32_t nHandle = 0;
    // The datum side goes first because it yields the number the other map needs.
    int32_t Result = g_pD2h->Remove(DatumRef(pDatum), &nHandle);
    if (Result == D2hMap::kResult_Success)
        Result = g_pH2d->Remove(nHandle, nullptr);
    return Result;
}

const Script::Datum* GetDatum(uint32_t nHandle)
{
    DatumRef datum;
    int32_t Result = g_pH2d ? g_pH2d->Search(nHandle, &datum) : H2dMap::kResult_KeyNotFound;
    QOR_CHECK(Result == H2dMap::kResult_Success, "Result == H2dMap::kResult_Success");
    // The local reference ends here; the one held by the map keeps the pointer valid.
    return datum.Get();
}

uint32_t GetHandle(const Script::Datum* pDatum)
{
    uint32_t nHandle = 0;
    int32_t Result = g_pD2h ? g_pD2h->Search(DatumRef(pDatum), &nHandle) : D2hMap::kResult_KeyNotFound;
    QOR_CHECK(Result == D2hMap::kResult_Success, "Result == D2hMap::kResult_Success");
    return nHandle;
}

void Reset()
{
    Release();
    g_nCounter = 0;
    g_pH2d = new H2dMap;
    g_pD2h = new D2hMap;
    g_pH2d->Insert(0, DatumRef());
    g_pD2h->Insert(DatumRef(), 0);
    EquipData::RegisterLoaded();
    PayloadData::RegisterLoaded();
}

void Release()
{
    // The counter is left alone: if it stood at 7, a Register after this answers 8.
    delete g_pH2d;
    g_pH2d = nullptr;
    delete g_pD2h;
    g_pD2h = nullptr;
}
} // namespace TweakCache
