/*
 * Numbers watchers and keeps two maps, number to watcher and watcher to number, which Register and
 * Unregister change together. Reset starts the numbering afresh, so a number taken before it must
 * not be looked up afterwards.
 */
#include "grubs/framework/PayloadWatcher.h"

#include "xbase/XBptree.h"
#include "xbase/XDebug.h"

namespace
{
typedef XBptree<uint32_t, PayloadWatcher*, 8> H2wMap;
typedef XBptree<PayloadWatcher*, uint32_t, 8> W2hMap;

H2wMap* g_pH2w = nullptr;
W2hMap* g_pW2h = nullptr;
uint32_t g_nCounter = 0;
} // namespace

namespace PayloadWatcherCache
{
uint32_t Register(PayloadWatcher* pWatcher)
{
    if (!g_pH2w)
        g_pH2w = new H2wMap;
    if (!g_pW2h)
        g_pW2h = new W2hMap;
    // Raised before use, so the first number after a reset is 1 and 0 stays with the null pair.
    ++g_nCounter;
    g_pH2w->Insert(g_nCounter, pWatcher);
    g_pW2h->Insert(pWatcher, g_nCounter);
    return g_nCounter;
}

int32_t Unregister(PayloadWatcher* pWatcher)
{
    if (!g_pW2h || !g_pH2w)
        return W2hMap::kResult_KeyNotFound;
    uint32_t nHandle = 0;
    // Removing by watcher yields the number, which is the key needed for the other map.
    int32_t Result = g_pW2h->Remove(pWatcher, &nHandle);
    if (Result == W2hMap::kResult_Success)
        Result = g_pH2w->Remove(nHandle, nullptr);
    return Result;
}

PayloadWatcher* GetWatcher(uint32_t nHandle)
{
    PayloadWatcher* pWatcher = nullptr;
    const int32_t Result = g_pH2w ? g_pH2w->Search(nHandle, &pWatcher) : H2wMap::kResult_KeyNotFound;
    QOR_CHECK(Result == H2wMap::kResult_Success, "Result == H2wMap::kResult_Success");
    return pWatcher;
}

uint32_t GetHandle(PayloadWatcher* pWatcher)
{
    uint32_t nHandle = 0;
    const int32_t Result = g_pW2h ? g_pW2h->Search(pWatcher, &nHandle) : W2hMap::kResult_KeyNotFound;
    QOR_CHECK(Result == W2hMap::kResult_Success, "Result == W2hMap::kResult_Success");
    return nHandle;
}

void Reset()
{
    Release();
    g_nCounter = 0;
    g_pH2w = new H2wMap;
    g_pW2h = new W2hMap;
    // With this pair, looking up 0 or null succeeds and raises no report.
    g_pH2w->Insert(0, nullptr);
    g_pW2h->Insert(nullptr, 0);
}

// Leaves the counter alone: a Register without a Reset in between makes new maps and counts on.
void Release()
{
    delete g_pH2w;
    g_pH2w = nullptr;
    delete g_pW2h;
    g_pW2h = nullptr;
}
} // namespace PayloadWatcherCache
