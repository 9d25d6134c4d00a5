/*
 * Answers interface queries by walking a class's entry table, and lets a dying object header
 * notify an installable hook. A chain entry re-enters the same walk with another table and a
 * shifted object pointer. The hook sits in one atomic that its setter and the destructor share.
 */
#include "xbase/QorObject.h"

#include <atomic>

namespace
{
std::atomic<QorDxReleaseHook> g_pfnDxRelease{nullptr};
}

HRESULT QorInternalQueryInterface(const _QOR_INTMAP_ENTRY* pEntries, void* pThis, REFGUID riid, void** ppv)
{
    QOR_ASSERT(pThis != 0);
    if (!pEntries || !pThis)
    {
        if (ppv)
            *ppv = nullptr;
        return ppv ? E_NOINTERFACE : E_POINTER;
    }
    QOR_CHECK(pEntries->pFunc == _QOR_SIMPLEMAPENTRY, "pEntries->pFunc == ((_QOR_CREATORARGFUNC*)1)");
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;

    if (riid == IID_IXUnknown)
    {
        // The first entry doubles as the identity answer, so its dw must be a byte offset: 16
        // yields pThis + 16.
        IXUnknown* pUnk = reinterpret_cast<IXUnknown*>(static_cast<char*>(pThis) + pEntries->dw);
        pUnk->AddRef();
        *ppv = pUnk;
        return S_OK;
    }

    for (; pEntries->pFunc != nullptr; ++pEntries)
    {
        const bool bBlind = pEntries->piid == nullptr;
        if (!bBlind && *pEntries->piid != riid)
            continue;
        if (pEntries->pFunc == _QOR_SIMPLEMAPENTRY)
        {
            // A blind plain entry would answer every query: a table error.
            QOR_ASSERT(!bBlind);
            IXUnknown* pUnk = reinterpret_cast<IXUnknown*>(static_cast<char*>(pThis) + pEntries->dw);
            pUnk->AddRef();
            *ppv = pUnk;
            return S_OK;
        }
        HRESULT hr = pEntries->pFunc(pThis, riid, ppv, pEntries->dw);
        if (hr == S_OK)
            return hr;
        // A failure ends the search only when the entry names riid; a blind entry's E_NOINTERFACE
        // lets later entries try.
        if (!bBlind && hr < 0)
            return hr;
    }
    return E_NOINTERFACE;
}

HRESULT QorChainCreator(void* pThis, REFGUID riid, void** ppv, uintptr_t dw)
{
    const _QOR_CHAINDATA* pData = reinterpret_cast<const _QOR_CHAINDATA*>(dw);
    return QorInternalQueryInterface(pData->pfnGetEntries(), static_cast<char*>(pThis) + pData->nOffset, riid, ppv);
}

QorDxReleaseHook QorSetDxReleaseHook(QorDxReleaseHook pfnHook)
{
    // The exchange hands back the previous hook, so a caller can restore it.
    return g_pfnDxRelease.exchange(pfnHook);
}

Qor_IdObjectRootBase::~Qor_IdObjectRootBase()
{
    // Derived parts are already destroyed here, leaving the hook only the header to use.
    if (GetDxIndex() != 0)
        if (QorDxReleaseHook pfn = g_pfnDxRelease.load())
            pfn(this);
}
