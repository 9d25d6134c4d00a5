/*
 * Passes each open or create call to a list of other storages, each held by a counted reference.
 * OpenStream goes through up to three stages: the look-ahead file, the storage of a named root,
 * then the list by way of OpenThroughList. The create calls and OpenStorage skip the first two and
 * run through ListSearch. The preferred storage is also an entry of the list: SetPreferredStorage
 * demands it and RemoveStorage keeps it so, though its pointer holds a second reference of its
 * own.
 */
#include "xbase/XMultiStorage.h"

#include "xbase/IXFileEventHandler.h"
#include "xbase/Logging.h"
#include "xbase/XLogStream.h"
#include "xbase/QorPointerList.h"
#include "xbase/Win32Storage.h"
#include "xbase/XLafStream.h"
#include "xbase/XUnit.h"

QOR_IMPLEMENT_CLASS(XMultiStorage, XMultiStorage, &CLSID_XMultiStorage, &g_XBaseUnit)

namespace
{
bool Writes(uint32_t nMode)
{
    // Either bit is enough, so an append counts as writing and also goes to the preferred storage
    // first.
    return (nMode & (kStreamOpenWrite | kStreamOpenAppend)) != 0;
}
} // namespace

XMultiStorage* XMultiStorage::CreateInstance()
{
    return static_cast<XMultiStorage*>(static_cast<IXMultiStorage*>(c_class.CreateInstance()));
}

XMultiStorage::~XMultiStorage()
{
    while (!m_StorageArray.empty())
    {
        // The entry leaves the list before its reference is dropped, so the list never holds a
        // pointer it no longer owns.
        IXStorage* pStorage = m_StorageArray[m_StorageArray.size() - 1];
        m_StorageArray.pop_back();
        pStorage->Release();
    }
    SetFileEventHandler(nullptr);
    m_DiscHelp.Clear();
    if (m_pPreferred)
        m_pPreferred->Release();
    m_pPreferred = nullptr;
}

// Runs op on one storage after another until one succeeds. For a write with the list A, P and P
// preferred, the order is P, A, P: a preferred storage that failed is tried again in its place in
// the list. op must store its result through the same ppOut that is cleared here.
template <class Out, class Op>
HRESULT XMultiStorage::ListSearch(uint32_t nMode, Out** ppOut, Op op)
{
    if (!ppOut)
        return E_POINTER;
    *ppOut = nullptr;
    // This is the answer when the list is empty and op never runs.
    HRESULT hr = E_FAIL;
    if (m_pPreferred && Writes(nMode))
    {
        hr = op(m_pPreferred);
        if (XSUCCEEDED(hr))
            return hr;
    }
    for (IXStorage* pStorage : m_StorageArray)
    {
        hr = op(pStorage);
        if (XSUCCEEDED(hr))
            return hr;
    }
    // The error is that of the last storage tried; earlier ones are overwritten.
    return hr;
}

HRESULT XMultiStorage::CreateStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    return ListSearch(nMode, ppStream,
                      [&](IXStorage* pStorage) { return pStorage->CreateStream(pszPath, nMode, ppStream); });
}

HRESULT XMultiStorage::CreateStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage)
{
    return ListSearch(nMode, ppStorage,
                      [&](IXStorage* pStorage) { return pStorage->CreateStorage(pszPath, nMode, ppStorage); });
}

HRESULT XMultiStorage::OpenStorage(const char* pszPath, uint32_t nMode, IXStorage** ppStorage)
{
    return ListSearch(nMode, ppStorage,
                      [&](IXStorage* pStorage) { return pStorage->OpenStorage(pszPath, nMode, ppStorage); });
}

// Every attempt but the last runs quietly, so only the failure of the last
// counts as a missing file.
HRESULT XMultiStorage::OpenThroughList(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    QorQuietMissingFiles(true);
    if (m_pPreferred && Writes(nMode))
    {
        // The list still follows, so a miss here is not final and stays quiet.
        if (XSUCCEEDED(m_pPreferred->OpenStream(pszPath, nMode, ppStream)))
        {
            // Quiet mode outlasts this call unless it is switched off, so each way out has to do
            // that.
            QorQuietMissingFiles(false);
            return S_OK;
        }
    }
    const uint32_t nCount = m_StorageArray.size();
    // Without entries there is no last attempt to end quiet mode in the loop, so it ends here.
    if (nCount == 0)
    {
        QorQuietMissingFiles(false);
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        // With three storages, the attempts at 0 and 1 are quiet and quiet mode ends just before
        // the one at 2.
        const bool bLast = i + 1 == nCount;
        if (bLast)
            QorQuietMissingFiles(false);
        hr = m_StorageArray[i]->OpenStream(pszPath, nMode, ppStream);
        if (XSUCCEEDED(hr))
        {
            // A success before the last entry leaves the loop with quiet mode still on.
            if (!bLast)
                QorQuietMissingFiles(false);
            return hr;
        }
    }
    return hr;
}

HRESULT XMultiStorage::OpenStream(const char* pszPath, uint32_t nMode, IXStream** ppStream)
{
    if (!ppStream)
        return E_POINTER;
    *ppStream = nullptr;

    // The mode is compared whole, not by bit, so a read that also carries kStreamOpenQuiet
    // bypasses the look-ahead file.
    if (nMode == kStreamOpenRead && m_DiscHelp.m_nLookAheadDisable == 0 && m_DiscHelp.m_pLaf)
    {
        // pszPath plays no part here: the next record is served whatever path was asked for, so
        // files must be opened in the recorded order.
        if (XSUCCEEDED(m_DiscHelp.m_pLaf->NextRecord()))
        {
            // This reference is the caller's; m_pLaf keeps its own. Successive opens hand out the
            // same object, and the next one calls NextRecord on it again.
            m_DiscHelp.m_pLaf->AddRef();
            *ppStream = m_DiscHelp.m_pLaf;
            return S_OK;
        }
        // A look-ahead file that ended or is corrupt serves nothing more;
        // files are opened one by one from here on.
        m_DiscHelp.m_pLaf->Release();
        m_DiscHelp.m_pLaf = nullptr;
    }

    XString strResolved;
    IXStorage* pRootStorage = nullptr;
    HRESULT hr = m_DiscHelp.ResolvePath(pszPath, &strResolved, &pRootStorage);
    // The quiet bit is this storage's own: an archive storage opens only
    // plain reads, and would refuse every quiet one.
    const uint32_t nInnerMode = nMode & ~kStreamOpenQuiet;
    if (XSUCCEEDED(hr) && pRootStorage)
    {
        hr = pRootStorage->OpenStream(strResolved, nInnerMode, ppStream);
        if (XSUCCEEDED(hr))
            return hr;
        // The root's storage did not deliver. The path is resolved anew without asking for a
        // storage, and that result, not the earlier one, goes to the list.
        hr = m_DiscHelp.ResolvePath(pszPath, &strResolved, nullptr);
    }
    if (XSUCCEEDED(hr))
    {
        hr = OpenThroughList(strResolved, nInnerMode, ppStream);
        if (XSUCCEEDED(hr))
            return hr;
    }
    // The test uses nMode because nInnerMode has lost the quiet bit. The handler gets the path as
    // the caller wrote it, and also hears of paths that did not resolve.
    if (m_pHandler && !(nMode & kStreamOpenQuiet))
        m_pHandler->OnOpenFailed(pszPath);
    return hr;
}

HRESULT XMultiStorage::EnumElements(IXStorageEnum** ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT XMultiStorage::Reserved9(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT XMultiStorage::EnableLookAhead(bool bEnable)
{
    // OpenStream uses the look-ahead file only at a count of exactly 0, so calls must pair up: two
    // disables need two enables.
    m_DiscHelp.m_nLookAheadDisable += bEnable ? -1 : 1;
    return S_OK;
}

HRESULT XMultiStorage::SetLookAheadFile(const char* pszPath)
{
    if (!pszPath)
    {
        if (m_DiscHelp.m_pLaf)
            m_DiscHelp.m_pLaf->Release();
        m_DiscHelp.m_pLaf = nullptr;
        return S_OK;
    }
    IXStream* pStream = nullptr;
    // A file that does not open leaves the current look-ahead file in place. The open is not
    // quiet, so the file-event handler hears of the failure.
    if (XFAILED(OpenStream(pszPath, kStreamOpenRead, &pStream)) || !pStream)
        return S_OK;
    XLafStream* pLaf = new (std::nothrow) XLafStream(pStream);
    QOR_ASSERT(pLaf != 0 && "m_pLaf != 0");
    if (pLaf)
    {
        // m_pLaf takes its reference to the new stream before the old one is let go.
        pLaf->AddRef();
        if (m_DiscHelp.m_pLaf)
            m_DiscHelp.m_pLaf->Release();
        m_DiscHelp.m_pLaf = pLaf;
    }
    // Drops the reference OpenStream gave, whether or not the look-ahead object could be made.
    pStream->Release();
    return S_OK;
}

bool XMultiStorage::Reserved12()
{
    return false;
}

HRESULT XMultiStorage::AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage)
{
    m_DiscHelp.AddRoot(pszName, pszTarget, pStorage);
    return S_OK;
}

HRESULT XMultiStorage::RemoveRoot(const char* pszName)
{
    m_DiscHelp.RemoveRoot(pszName);
    return S_OK;
}

HRESULT XMultiStorage::ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage)
{
    return m_DiscHelp.ResolvePath(pszPath, pstrResolved, ppStorage);
}

HRESULT XMultiStorage::SetFileEventHandler(IXFileEventHandler* pHandler)
{
    // Adding before releasing matters when the same handler is set again: a count of 1 goes to 2
    // and back to 1, where the reverse order would reach 0 and destroy it.
    if (pHandler)
        pHandler->AddRef();
    if (m_pHandler)
        m_pHandler->Release();
    m_pHandler = pHandler;
    return S_OK;
}

void XMultiStorage::OnReadFailed(const char* pszPath, const char* pszReason)
{
    if (m_pHandler)
        m_pHandler->OnReadFailed(pszPath, pszReason);
}

void QorReportUnreadableFile(const char* pszPath, const char* pszReason)
{
    const char* psz = pszPath ? pszPath : "";
    // A null or empty reason gets a stock text in the log only; the handler below receives an
    // empty string instead.
    QorGetUnitLogStream(&g_XBaseUnit, XUnitContext::kError)
        ->Printf("the file \"%s\" does not read: %s\n", psz, pszReason && *pszReason ? pszReason : "its bytes are damaged");
    IXStorage* pStorage = QorGetDefaultStorage();
    IXMultiStorage* pMulti = nullptr;
    // The default storage may be absent or of another kind; then the log entry is the whole
    // report. A successful query adds a reference, released after the call.
    if (pStorage && XSUCCEEDED(pStorage->QueryInterface(IID_IXMultiStorage, reinterpret_cast<void**>(&pMulti))) && pMulti)
    {
        pMulti->OnReadFailed(psz, pszReason ? pszReason : "");
        pMulti->Release();
    }
}

HRESULT XMultiStorage::AddStorage(IXStorage* pStorage)
{
    // QorPointerListFind answers the list's size for a pointer it does not find, so any other
    // value means a duplicate.
    if (!pStorage || QorPointerListFind(m_StorageArray, pStorage) != m_StorageArray.size())
        return E_FAIL;
    pStorage->AddRef();
    m_StorageArray.push_back(pStorage);
    return S_OK;
}

HRESULT XMultiStorage::InsertStorage(IXStorage* pStorage)
{
    if (!pStorage || QorPointerListFind(m_StorageArray, pStorage) != m_StorageArray.size())
        return E_FAIL;
    pStorage->AddRef();
    QorPointerListInsertFront(m_StorageArray, pStorage);
    return S_OK;
}

HRESULT XMultiStorage::SetPreferredStorage(IXStorage* pStorage)
{
    if (pStorage)
    {
        if (QorPointerListFind(m_StorageArray, pStorage) == m_StorageArray.size())
            return E_FAIL;
        // Taken before the old reference is dropped, so choosing the current preferred storage
        // again is harmless.
        pStorage->AddRef();
    }
    if (m_pPreferred)
        m_pPreferred->Release();
    m_pPreferred = pStorage;
    return S_OK;
}

uint32_t XMultiStorage::GetStorageCount()
{
    return m_StorageArray.size();
}

IXStorage* XMultiStorage::GetStorage(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_StorageArray.size(), "nIndex < m_StorageArray.size()"))
        return nullptr;
    return m_StorageArray[nIndex];
}

HRESULT XMultiStorage::RemoveStorage(IXStorage* pStorage)
{
    const uint32_t nIndex = QorPointerListFind(m_StorageArray, pStorage);
    if (!pStorage || nIndex == m_StorageArray.size())
        return E_FAIL;
    QorPointerListErase(m_StorageArray, nIndex);
    // This drops the list's reference only. If the storage is preferred, m_pPreferred still keeps
    // it alive for the second release below; if not, it may be gone by now, and just its address
    // is compared.
    pStorage->Release();
    if (pStorage == m_pPreferred)
    {
        m_pPreferred->Release();
        m_pPreferred = nullptr;
    }
    return S_OK;
}
