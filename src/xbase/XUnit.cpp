/*
 * Keeps the units in one linked list and each unit's modules in another, both by descending
 * priority, and walks them to start and stop the program. Starting goes forward through units and
 * modules; stopping recurses to the end of each list first and so runs backward. A unit's hook
 * starts before its modules and stops after them, which keeps the log streams made by XUnitContext
 * available while module functions run.
 */
#include "xbase/XUnit.h"

#include "xbase/XDebug.h"
#include "xbase/XTempString.h"

namespace
{
// Zero before any constructor runs: units register from static initialisers.
XUnit* g_pFirstUnit = nullptr;
const XUnitLogStreamFactory* g_pLogStreamFactory = nullptr;

void StopModules(XUnitModule* pModule, int32_t* pnFirstResult)
{
    if (!pModule)
        return;
    int32_t nIgnored = 0;
    // The rest of the list stops first, whatever it returns. Its results go to nIgnored, so the
    // caller receives only the head module's own negative result, or 0.
    StopModules(pModule->m_pNext, &nIgnored);
    int32_t nResult = pModule->pfnStop ? pModule->pfnStop() : 0;
    *pnFirstResult = nResult < 0 ? nResult : 0;
}
} // namespace

XUnit* QorGetFirstUnit()
{
    return g_pFirstUnit;
}

void QorRegisterUnit(XUnit* pUnit)
{
    if (!pUnit)
        return;
    // ppInsert ends at the link after the last unit of equal or higher priority. With priorities
    // 5, 0, 0 listed, a new 3 goes behind the 5 and a new 0 goes last. The scan covers the whole
    // list so that a duplicate is found wherever it stands.
    XUnit** ppInsert = &g_pFirstUnit;
    bool bListed = false;
    for (XUnit* pIt = g_pFirstUnit; pIt; pIt = pIt->m_pNext)
    {
        QOR_ASSERT(pIt != pUnit);
        QOR_ASSERT(pIt != pIt->m_pNext);
        if (pIt == pUnit)
            bListed = true;
        if (pIt == pIt->m_pNext)
            break;
        if (pIt->nPriority >= pUnit->nPriority)
            ppInsert = &pIt->m_pNext;
    }
    // Linking a listed unit again would make a cycle.
    if (bListed)
        return;
    pUnit->m_pNext = *ppInsert;
    *ppInsert = pUnit;
}

void QorRegisterModule(XUnitModule* pModule)
{
    QOR_ASSERT(pModule);
    if (!pModule)
        return;
    QOR_ASSERT(pModule->m_pUnit);
    if (!pModule->m_pUnit)
        return;
    // The list hangs on the unit record itself, so a module can register before its unit is
    // linked. The scan may end at the first lower priority, because a listed module stands before
    // that point.
    XUnitModule** ppInsert = &pModule->m_pUnit->m_pModules;
    for (XUnitModule* pIt = *ppInsert; pIt; pIt = pIt->m_pNext)
    {
        if (pIt == pModule)
            return; // already listed
        if (pIt->nPriority >= pModule->nPriority)
            ppInsert = &pIt->m_pNext;
        else
            break;
    }
    pModule->m_pNext = *ppInsert;
    *ppInsert = pModule;
}

XUnitModule* QorUnregisterModule(XUnitModule* pModule)
{
    QOR_ASSERT(pModule);
    if (!pModule || !pModule->m_pUnit)
        return nullptr;
    for (XUnitModule** pp = &pModule->m_pUnit->m_pModules; *pp; pp = &(*pp)->m_pNext)
    {
        if (*pp == pModule)
        {
            *pp = pModule->m_pNext;
            // The link now holds the successor, which is returned. Removing the last module
            // therefore also returns null.
            pModule->m_pNext = nullptr;
            return *pp;
        }
    }
    return nullptr;
}

int32_t QorStartUnits()
{
    for (XUnit* pUnit = g_pFirstUnit; pUnit; pUnit = pUnit->m_pNext)
    {
        if (pUnit->m_bInitialised)
            continue;
        if (pUnit->m_pHook)
            pUnit->m_pHook->Start(pUnit);
        for (XUnitModule* pModule = pUnit->m_pModules; pModule; pModule = pModule->m_pNext)
        {
            if (!pModule->pfnStart)
                continue;
            int32_t nResult = pModule->pfnStart();
            // The failing unit stays unmarked, so a later call begins again with its hook and
            // first module, while units marked earlier are skipped.
            if (nResult < 0)
                return nResult;
        }
        pUnit->m_bInitialised = true;
    }
    return 0;
}

int32_t QorStopUnits(XUnit* pUnit)
{
    if (!pUnit)
        pUnit = g_pFirstUnit;
    if (!pUnit)
        return 0;
    // The test is needed because null means the whole list: recursing with it at the last unit
    // would begin again at the head without end.
    if (pUnit->m_pNext)
        QorStopUnits(pUnit->m_pNext);
    int32_t nResult = 0;
    StopModules(pUnit->m_pModules, &nResult);
    if (pUnit->m_pHook)
        pUnit->m_pHook->Stop(pUnit);
    pUnit->m_bInitialised = false;
    return nResult;
}

void QorSetUnitLogStreamFactory(const XUnitLogStreamFactory* pFactory)
{
    // Only the pointer is kept, so the record must outlive its use. Streams are made in Start, so
    // a running unit gains none from a later call.
    g_pLogStreamFactory = pFactory;
}

XUnitContext::~XUnitContext()
{
    // Streams still open at exit belong to a unit that was never stopped;
    // the logging layer may already be gone, so they are left alone.
}

int32_t XUnitContext::Start(XUnit* pUnit)
{
    // The name is padded to ten columns: "XBase" gives five spaces and then " | ". The copy below
    // keeps at most 63 characters and the terminator.
    XTempString<64> strPrefix("%-10s | ", pUnit && pUnit->pszName ? pUnit->pszName : "");
    const char* pszPrefix = strPrefix;
    uint32_t n = 0;
    for (; pszPrefix[n] && n < sizeof(m_szPrefix) - 1; ++n)
        m_szPrefix[n] = pszPrefix[n];
    m_szPrefix[n] = 0;
    if (g_pLogStreamFactory && g_pLogStreamFactory->pfnCreate)
    {
        const bool bApplication = pUnit && pUnit->m_bApplicationChannels;
        for (int i = 0; i < kLevelCount; ++i)
            if (!m_apStreams[i])
                m_apStreams[i] = g_pLogStreamFactory->pfnCreate(static_cast<Level>(i), bApplication, m_szPrefix);
    }
    return 0;
}

int32_t XUnitContext::Stop(XUnit*)
{
    for (int i = 0; i < kLevelCount; ++i)
    {
        // Destroying needs the factory still installed; the pointers are cleared either way, so
        // the factory should stay until the units have stopped.
        if (m_apStreams[i] && g_pLogStreamFactory && g_pLogStreamFactory->pfnDestroy)
            g_pLogStreamFactory->pfnDestroy(m_apStreams[i]);
        m_apStreams[i] = nullptr;
    }
    return 0;
}
