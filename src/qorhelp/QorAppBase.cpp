/*
 * Builds the storage search path when the application starts and releases it with the application
 * object. Start creates the path, adds the file-system storage and makes the path the default
 * storage before it calls Initialise. MountArchive and AddSearchStorage extend that same path and
 * answer E_POINTER while there is none. Stop runs Shutdown but leaves the storages in place for
 * the destructor to release.
 */
#include "qorhelp/QorAppBase.h"

#include <cstring>

#include "qorhelp/QorHelpUnit.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XConfigDb.h"
#include "xbase/XMultiStorage.h"
#include "xzip/XZip.h"

using QorHelp::QorAppBase;

QOR_IMPLEMENT_CLASS(QorAppBase, QorAppBase, nullptr, &g_QorHelpUnit)

QorAppBase* QorAppBase::s_pTheApp = nullptr;

QorAppBase::QorAppBase()
{
    QOR_ASSERT(s_pTheApp == 0);
    s_pTheApp = this;
    int32_t nRunFromCd = 0;
    XConfigDb::GetInt("PS2.RunFromCdRom", &nRunFromCd);
    m_bRunFromCD = nRunFromCd != 0;
}

QorAppBase::~QorAppBase()
{
    // Comes before the releases below, so that the process default is not left on a path this
    // object has given up; a default set by other code since Start is left alone.
    if (m_pSearchPath && QorGetDefaultStorage() == static_cast<IXStorage*>(m_pSearchPath))
        QorResetDefaultStorage();
    if (m_pDefaultStorage)
        m_pDefaultStorage->Release();
    if (m_pSearchPath)
        m_pSearchPath->Release();
    m_pDefaultStorage = nullptr;
    m_pSearchPath = nullptr;
    // A later application may have taken the pointer over, and then it must stay.
    if (s_pTheApp == this)
        s_pTheApp = nullptr;
}

HRESULT QorAppBase::Start(const char* pszTitle)
{
    m_strName = pszTitle ? pszTitle : "";
    QorGetRezur()->SetApplicationName(m_strName);

    QOR_ASSERT(m_pSearchPath == 0);
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XMultiStorage);
    if (!pUnk)
        pUnk = static_cast<IXMultiStorage*>(XMultiStorage::CreateInstance());
    if (pUnk)
        QorQueryInterface(pUnk, &m_pSearchPath);
    QOR_ASSERT(m_pSearchPath);
    if (!m_pSearchPath)
        return E_FAIL;

    XDefaultFileSystemStorage* pDefault = XDefaultFileSystemStorage::GetInstance();
    if (!pDefault)
        pDefault = XDefaultFileSystemStorage::CreateInstance();
    m_pDefaultStorage = pDefault;
    if (m_pDefaultStorage)
    {
        m_pDefaultStorage->AddRef();
        m_pSearchPath->AddStorage(m_pDefaultStorage);
        m_pSearchPath->SetPreferredStorage(m_pDefaultStorage);
    }
    // Must precede Initialise, so that a derived class can already open its files through the
    // search path.
    QorSetDefaultStorage(m_pSearchPath);
    return Initialise(1);
}

HRESULT QorAppBase::Stop()
{
    HRESULT hr = Shutdown();
    QorGetRezur()->SetApplicationName(XString());
    return hr;
}

HRESULT QorAppBase::MountArchive(const char* pszPath)
{
    if (!pszPath || !m_pSearchPath)
        return E_POINTER;
    IXStorage* pStorage = nullptr;
    // Remains the answer when there is no zip manager or no file-system storage to ask.
    HRESULT hr = E_FAIL;
    size_t uLength = std::strlen(pszPath);
    // The length test keeps the suffix pointer inside the string. Case counts: "a.zip" goes to the
    // zip manager, "a.ZIP" to the file-system storage.
    if (uLength >= 4 && std::strcmp(pszPath + uLength - 4, ".zip") == 0)
    {
        // The zip manager is the registry's singleton of its class.
        if (XZipManager* pZip = XZipManager::GetInstance())
            hr = pZip->OpenArchive(pszPath, &pStorage);
    }
    else if (m_pDefaultStorage)
        hr = m_pDefaultStorage->OpenStorage(pszPath, kStreamOpenRead, &pStorage);
    if (XFAILED(hr) || !pStorage)
        return XFAILED(hr) ? hr : E_FAIL;
    hr = m_pSearchPath->InsertStorage(pStorage);
    QOR_ASSERT(((HRESULT)(hr) >= 0));
    pStorage->Release();
    return S_OK;
}

HRESULT QorAppBase::AddSearchStorage(IXStorage* pStorage, bool bAtEnd)
{
    if (!pStorage || !m_pSearchPath)
        return E_POINTER;
    if (bAtEnd)
        m_pSearchPath->AddStorage(pStorage);
    else
        m_pSearchPath->InsertStorage(pStorage);
    return S_OK;
}
