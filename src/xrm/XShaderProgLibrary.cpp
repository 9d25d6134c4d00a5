// The graphical resource manager's shader program library: the programs
// the draw code finds by name, loaded from library files and merged with
// later ones so that programs already in use take the new text in place.
#include <cctype>
#include <cstring>
#include <string>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XDebug.h"
#include "xbase/XMultiStorage.h"
#include "xctr/XMFImpl.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xs/XS_PsShaders.h"

namespace
{
// Program sources are read whole; a source file bigger than any program
// is refused rather than read into memory.
constexpr uint32_t kMaxSourceBytes = 1u << 20;

// Passed to QorLoadObjectFile as a plain function, so it looks the manager up on each call and
// does nothing while there is none.
void LibraryProgress()
{
    if (IXGraphicalResourceManager* p = GrmGetManager())
        p->PulseProgress();
}

// A new container of the class (one reference), or null.
template <class T>
T* NewOfClass(QorClass* pClass)
{
    IXUnknown* pUnk = pClass ? pClass->CreateInstance() : nullptr;
    T* p = pUnk ? QorDynamicCast<T>(static_cast<IXSerializable*>(pUnk)) : nullptr;
    if (p)
        p->AddRef();
    else if (pUnk)
    {
        // A new object is treated as having no reference yet, so one of the wrong class is given
        // one and released to destroy it.
        pUnk->AddRef();
        pUnk->Release();
    }
    return p;
}

// Null for no library, an index past the end or an element of another class, so callers test the
// result. The pointer is borrowed from the library.
XShaderProgLibraryReference* EntryAt(XShaderProgLibraryFolder* pLibrary, uint32_t i)
{
    if (!pLibrary || i >= pLibrary->m_ProgLibrary.GetCount())
        return nullptr;
    return QorDynamicCast<XShaderProgLibraryReference>(
        static_cast<XContainer*>(pLibrary->m_ProgLibrary.Elements<IXSerializable*>()[i]));
}

bool NameIs(const XShaderProgLibraryReference* pEntry, const char* pszName)
{
    return pEntry && std::strcmp(pEntry->m_strName, pszName) == 0;
}

// The drawing side's cached program state: shapes re-read their parameter
// handles, batches their uniforms' handles.
void ForgetShapeHandles()
{
    // The static_cast checks nothing, so a class added to this list must derive from XPsShape.
    for (QorClass* pClass : {&XPsShape::c_class, &XPsSkinShape::c_class, &XPsMultiShape::c_class})
        for (Qor_IdObjectRootBase* p = pClass->GetFirstInstance(); p; p = p->m_pNextInstance)
            static_cast<XPsShape*>(static_cast<XContainer*>(p))->InvalidateParameterHandles();
}

void ForgetBatchHandles()
{
    for (Qor_IdObjectRootBase* p = XPsGeoBatch::c_class.GetFirstInstance(); p; p = p->m_pNextInstance)
    {
        XPsGeoBatch* pBatch = static_cast<XPsGeoBatch*>(static_cast<XContainer*>(p));
        for (uint32_t i = 0; i < pBatch->m_Uniforms.GetCount(); ++i)
            if (auto* pUniform = QorDynamicCast<XUniformInstance>(
                    static_cast<XContainer*>(pBatch->m_Uniforms.Elements<IXSerializable*>()[i])))
                pUniform->m_uParameterHandle = 0;
    }
}

// The text of a program's source file, or false when it cannot be read.
bool ReadSource(const char* pszFile, std::string& strText)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return false;
    // A path that begins with a drive letter ("c:/...") is made readable by
    // a root of that letter, only for this read and only when no root of
    // that name exists: an existing root is neither replaced nor removed.
    const bool bDrive = std::isalpha(static_cast<unsigned char>(pszFile[0])) && pszFile[1] == ':';
    std::string strRoot(pszFile, bDrive ? 1 : 0);
    bool bAdded = false;
    if (bDrive)
    {
        XString strResolved;
        // For "c:/fx/a.fp" the name "c:x" tests whether a root "c" exists. bAdded is true only
        // when AddRoot succeeded, and it alone permits the RemoveRoot below.
        if (XFAILED(pStorage->ResolvePath((strRoot + ":x").c_str(), &strResolved, nullptr)))
            bAdded = XSUCCEEDED(pStorage->AddRoot(strRoot.c_str(), (strRoot + ":").c_str(), nullptr));
    }
    IXStream* pStream = nullptr;
    bool bRead = false;
    if (XSUCCEEDED(pStorage->OpenStream(pszFile, kStreamOpenRead, &pStream)) && pStream)
    {
        XStreamStats stats{};
        // Up to 1,048,576 bytes are accepted. An empty file counts as read; otherwise a single
        // Read must deliver the full size.
        if (XSUCCEEDED(pStream->Stat(&stats)) && stats.nSize <= kMaxSourceBytes)
        {
            strText.assign(stats.nSize, '\0');
            uint32_t nRead = 0;
            bRead = stats.nSize == 0 ||
                    (XSUCCEEDED(pStream->Read(strText.data(), stats.nSize, &nRead)) && nRead == stats.nSize);
            // The text ends at its first zero byte, as a C string would.
            strText.resize(std::strlen(strText.c_str()));
        }
        pStream->Release();
    }
    if (bAdded)
        pStorage->RemoveRoot(strRoot.c_str());
    return bRead;
}
} // namespace

// With the pointer cleared, the next LoadShaderLibrary adopts its file whole instead of merging,
// and lookups answer null or 0 until then.
void XGraphicalResourceManager::ReleaseShaderLibrary()
{
    if (m_pShaderLibrary)
        m_pShaderLibrary->Release();
    m_pShaderLibrary = nullptr;
}

// The first library is adopted as it is and later ones are merged by name. With A and B in use, a
// file holding B and C updates B in place and appends C, so existing indices stay valid.
HRESULT XGraphicalResourceManager::LoadShaderLibrary(const char* pszPath)
{
    IXSerializable* pRoot = nullptr;
    const HRESULT hr = QorLoadObjectFile(pszPath, &pRoot, &LibraryProgress);
    QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(hRes)");
    if (!pRoot)
        return hr;
    XShaderProgLibraryFolder* pLoaded = QorCast<XShaderProgLibraryFolder>(static_cast<XContainer*>(pRoot));
    if (!pLoaded)
    {
        pRoot->Release();
        QorReportUnreadableFile(pszPath, "its archive holds no shader program library");
        return E_FAIL;
    }
    if (!m_pShaderLibrary)
    {
        m_pShaderLibrary = pLoaded; // takes the load's reference
        return hr;
    }
    for (uint32_t i = 0; i < pLoaded->m_ProgLibrary.GetCount(); ++i)
    {
        XShaderProgLibraryReference* pNew = EntryAt(pLoaded, i);
        if (!pNew)
            continue;
        XShaderProgLibraryReference* pOld = nullptr;
        // The count is read afresh because the append below grows the list; a name that occurs
        // twice in the loaded file meets its own first entry.
        for (uint32_t k = 0; k < m_pShaderLibrary->m_ProgLibrary.GetCount() && !pOld; ++k)
            if (NameIs(EntryAt(m_pShaderLibrary, k), pNew->m_strName))
                pOld = EntryAt(m_pShaderLibrary, k);
        if (!pOld)
        {
            // The append gives the library its own reference, so pNew outlives the release of
            // pLoaded after the loop.
            QorMFAppendRef(m_pShaderLibrary, &XShaderProgLibraryFolder::m_ProgLibrary, pNew);
            continue;
        }
        // The program already in use keeps its identity: every shape that
        // holds it sees the new text.
        XPsProg* pProg = pOld->GetProg();
        if (!pProg)
            continue;
        // The source file named by the old program takes precedence over the new archive's text,
        // which serves only when no file is named. If the file cannot be read, that is reported
        // and the old text stays.
        const char* pszFile = pProg->m_strSrcFileName;
        if (pszFile && *pszFile)
        {
            std::string strText;
            if (ReadSource(pszFile, strText))
                pProg->SetShaderProg(strText.c_str());
            else
            {
                const std::string strReport = std::string("Failed to load Fragment Shader ") + pszFile;
                QOR_CHECK_TEXT(false, strReport.c_str());
            }
        }
        else if (XPsProg* pNewProg = pNew->GetProg())
            pProg->SetShaderProg(pNewProg->m_strShaderProg);
        // Cleared on each path above, even when no new text was found.
        pProg->m_bCompiled = false;
    }
    pLoaded->Release();
    // Handles are dropped once, after the last program has changed, so none taken from an earlier
    // text stays cached.
    ForgetShapeHandles();
    ForgetBatchHandles();
    return hr;
}

// The result is borrowed. Without a library the answer is null and no report; an index out of
// range is reported as well.
XContainer* XGraphicalResourceManager::GetShaderProgram(uint32_t uIndex)
{
    if (!m_pShaderLibrary)
        return nullptr;
    if (!QOR_CHECK(uIndex < m_pShaderLibrary->m_ProgLibrary.GetCount(), "uProgIndex < uNumShaderProgs"))
        return nullptr;
    XShaderProgLibraryReference* pEntry = EntryAt(m_pShaderLibrary, uIndex);
    return pEntry ? pEntry->GetProg() : nullptr;
}

uint32_t XGraphicalResourceManager::GetShaderProgramCount()
{
    return m_pShaderLibrary ? m_pShaderLibrary->m_ProgLibrary.GetCount() : 0;
}

// A lookup can grow the library: a missing skinned member is built and appended, and the exact
// match finds it next time. The result is borrowed.
XContainer* XGraphicalResourceManager::FindShaderProgram(const char* pszName)
{
    if (!m_pShaderLibrary || !pszName)
        return nullptr;
    const uint32_t nCount = m_pShaderLibrary->m_ProgLibrary.GetCount();
    for (uint32_t i = 0; i < nCount; ++i)
        if (XShaderProgLibraryReference* pEntry = EntryAt(m_pShaderLibrary, i); NameIs(pEntry, pszName))
            return pEntry->GetProg();
    // A skinned member ("...Skinned.NN") is made from the first member of
    // its family, with NN bones.
    const size_t nLength = std::strlen(pszName);
    // Two final digits are required: "Hair.Skinned.04" passes, "Hair.Skinned.4" does not.
    if (!std::strstr(pszName, ".Skinned.") || nLength < 2 ||
        !std::isdigit(static_cast<unsigned char>(pszName[nLength - 2])) ||
        !std::isdigit(static_cast<unsigned char>(pszName[nLength - 1])))
        return nullptr;
    // "Hair.Skinned.04" has 15 characters and the first 13, "Hair.Skinned.", are kept. The first
    // entry with that prefix becomes the model, whatever its own number.
    const std::string strFamily(pszName, nLength - 2);
    XShaderProgLibraryReference* pFirst = nullptr;
    for (uint32_t i = 0; i < nCount && !pFirst; ++i)
    {
        XShaderProgLibraryReference* pEntry = EntryAt(m_pShaderLibrary, i);
        if (pEntry && std::strncmp(pEntry->m_strName, strFamily.c_str(), strFamily.size()) == 0)
            pFirst = pEntry;
    }
    if (!pFirst || !pFirst->GetProg())
        return nullptr;
    // Both objects take their model's class. If the program is not an XPsSkinnedVertProg, whatever
    // was created is released and the name stays unfound.
    XShaderProgLibraryReference* pEntry = NewOfClass<XShaderProgLibraryReference>(pFirst->GetClass());
    XPsProg* pCopy = NewOfClass<XPsProg>(pFirst->GetProg()->GetClass());
    XPsSkinnedVertProg* pSkinned = pCopy ? QorCast<XPsSkinnedVertProg>(static_cast<XContainer*>(pCopy)) : nullptr;
    if (!pEntry || !pSkinned)
    {
        if (pEntry)
            pEntry->Release();
        if (pCopy)
            pCopy->Release();
        return nullptr;
    }
    pEntry->CopyFrom(pFirst);
    // Name and bone count are set after CopyFrom, so the model's values do not replace them.
    pEntry->m_strName = pszName;
    pSkinned->CopyFrom(pFirst->GetProg());
    // The digits '2' and '4' give 2 * 10 + 4 = 24; the range 0 to 99 fits 16 bits.
    pSkinned->m_uBoneCount = static_cast<uint16_t>((pszName[nLength - 2] - '0') * 10 + (pszName[nLength - 1] - '0'));
    pSkinned->SetChanged();
    pEntry->m_pProg.Set(pSkinned);
    // The entry now holds the program, and the library will hold the entry, so the creation
    // references can go and the returned pointer stays valid.
    pSkinned->Release();
    QorMFAppendRef(m_pShaderLibrary, &XShaderProgLibraryFolder::m_ProgLibrary, pEntry);
    pEntry->Release();
    return pSkinned;
}

// A known name gets the new text in place and pProgram is not kept; for a new name pProgram itself
// is stored.
HRESULT XGraphicalResourceManager::AddShaderProgram(const char* pszName, XContainer* pProgram)
{
    XPsProg* pGiven = QorDynamicCast<XPsProg>(pProgram);
    if (!QOR_CHECK(pszName && pGiven, "pszName && pProg"))
        return E_INVALIDARG;
    if (!m_pShaderLibrary)
    {
        // Programs can be added before any file is loaded; a later LoadShaderLibrary then merges
        // into this library.
        m_pShaderLibrary = NewOfClass<XShaderProgLibraryFolder>(&XShaderProgLibraryFolder::c_class);
        if (!m_pShaderLibrary)
            return E_FAIL;
    }
    bool bMatched = false;
    for (uint32_t i = 0; i < m_pShaderLibrary->m_ProgLibrary.GetCount(); ++i)
    {
        XShaderProgLibraryReference* pEntry = EntryAt(m_pShaderLibrary, i);
        if (!NameIs(pEntry, pszName))
            continue;
        // There is no break, so each entry of this name gets the text. An entry without a program
        // also counts as matched, and nothing is appended.
        bMatched = true;
        if (XPsProg* pProg = pEntry->GetProg())
            pProg->SetShaderProg(pGiven->m_strShaderProg);
    }
    if (bMatched)
    {
        // The same rule as for shapes: each class listed here must derive from XPsShaderInstance
        // for the cast to hold.
        for (QorClass* pClass : {&XPsShaderInstance::c_class, &XPsTexFont::c_class, &XPsMultiTexFontPage::c_class})
            for (Qor_IdObjectRootBase* p = pClass->GetFirstInstance(); p; p = p->m_pNextInstance)
                static_cast<XPsShaderInstance*>(static_cast<XContainer*>(p))->InvalidateParameterHandles();
        ForgetShapeHandles();
        return S_OK;
    }
    XShaderProgLibraryReference* pEntry = NewOfClass<XShaderProgLibraryReference>(&XShaderProgLibraryReference::c_class);
    if (!pEntry)
        return E_FAIL;
    pEntry->m_strName = pszName;
    pEntry->m_pProg.Set(pGiven);
    QorMFAppendRef(m_pShaderLibrary, &XShaderProgLibraryFolder::m_ProgLibrary, pEntry);
    pEntry->Release();
    return S_OK;
}
