/*
 * Maps names such as "data" to target folders and optional storages, and turns paths like
 * data:/Foo.qor into paths below those targets. ResolvePath finds the root through FindRoot, lets
 * QorJoinContainedPath refuse or join the rest, and then normalises the result. AddRoot and
 * RemoveRoot edit the same list, in which each non-null storage carries one counted reference that
 * Clear gives back.
 */
#include "xbase/XDiscHelp.h"

#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XLafStream.h"

XDiscHelp::~XDiscHelp()
{
    Clear();
}

void XDiscHelp::Clear()
{
    // Each entry leaves the list before its storage is released, so code run by that Release finds
    // no entry with a dead pointer.
    while (!m_Roots.empty())
    {
        IXStorage* pStorage = m_Roots.back().pStorage;
        m_Roots.pop_back();
        if (pStorage)
            pStorage->Release();
    }
    if (m_pLaf)
        m_pLaf->Release();
    m_pLaf = nullptr;
}

// The length is compared first and the name needs no terminator, so ResolvePath can pass the front
// of a longer text: "data:/Foo.qor" with length 4.
int32_t XDiscHelp::FindRoot(const char* pszName, uint32_t nLength) const
{
    for (int32_t i = static_cast<int32_t>(m_Roots.size()) - 1; i >= 0; --i)
    {
        const XString& strName = m_Roots[static_cast<size_t>(i)].strName;
        if (strName.GetLength() == nLength && QorMemcmp(static_cast<const char*>(strName), pszName, nLength) == 0)
            return i;
    }
    return -1;
}

void XDiscHelp::AddRoot(const char* pszName, const char* pszTarget, IXStorage* pStorage)
{
    const char* pszSafeName = pszName ? pszName : "";
    const char* pszSafeTarget = pszTarget ? pszTarget : "";
    // The new reference is taken before the old storage is released below; otherwise adding a root
    // again with the same storage could destroy it in between.
    if (pStorage)
        pStorage->AddRef();
    const int32_t nIndex = FindRoot(pszSafeName, static_cast<uint32_t>(QorStrlen(pszSafeName)));
    if (nIndex >= 0)
    {
        Root& root = m_Roots[static_cast<size_t>(nIndex)];
        root.strTarget = pszSafeTarget;
        if (root.pStorage)
            root.pStorage->Release();
        root.pStorage = pStorage;
        return;
    }
    m_Roots.push_back(Root{XString(pszSafeName), XString(pszSafeTarget), pStorage});
}

void XDiscHelp::RemoveRoot(const char* pszName)
{
    if (!pszName)
        return;
    const int32_t nIndex = FindRoot(pszName, static_cast<uint32_t>(QorStrlen(pszName)));
    if (nIndex < 0)
        return;
    // Fetched now because the move below overwrites this slot. The release waits until the list is
    // consistent again.
    IXStorage* pRemoved = m_Roots[static_cast<size_t>(nIndex)].pStorage;
    if (static_cast<size_t>(nIndex) + 1 != m_Roots.size())
        m_Roots[static_cast<size_t>(nIndex)] = m_Roots.back();
    m_Roots.pop_back();
    if (pRemoved)
        pRemoved->Release();
}

HRESULT XDiscHelp::ResolvePath(const char* pszPath, XString* pstrResolved, IXStorage** ppStorage) const
{
    // Cleared before any check, so every failure leaves the caller a null storage.
    if (ppStorage)
        *ppStorage = nullptr;
    if (!pszPath || !pstrResolved)
        return E_POINTER;
    const char* pszColon = QorStrchr(pszPath, ':');
    if (!pszColon)
        return E_FAIL;
    const int32_t nIndex = FindRoot(pszPath, static_cast<uint32_t>(pszColon - pszPath));
    if (nIndex < 0)
        return E_FAIL;
    const char* pszRest = pszColon + 1;

    const Root& root = m_Roots[static_cast<size_t>(nIndex)];
    const char* pszTarget = root.strTarget;
    if (root.pStorage && ppStorage)
    {
        // Inside the root's own storage the target's folder part counts:
        // "./commondata" names "commondata" there.
        if (const char* pszTargetColon = QorStrchr(pszTarget, ':'))
            pszTarget = pszTargetColon + 1;
        // A target "app:./commondata" becomes "./commondata" after the colon step and "commondata"
        // here.
        if (const char* pszDotSlash = QorStrstr(pszTarget, "./"))
            pszTarget = pszDotSlash + 2;
    }
    // Built in a local string, so a refused path leaves *pstrResolved as it was.
    XString strResolved;
    if (!QorJoinContainedPath(pszTarget, pszRest, &strResolved))
        return E_INVALIDARG;
    if (root.pStorage && ppStorage)
        *ppStorage = root.pStorage;
    // Normalising drops the separators in front of the joined path, so the
    // rest can never make it absolute; a root whose own target is an
    // absolute folder (the user-data folder) stays absolute.
    const bool bAbsolute = static_cast<const char*>(root.strTarget)[0] == '/';
    // With target "/home/u" and rest "/a.qor" the join gives "/home/u/a.qor", this call makes it
    // "home/u/a.qor", and bAbsolute puts the slash back.
    QorNormalisePath(&strResolved);
    *pstrResolved = bAbsolute ? XString("/") + strResolved : strResolved;
    return S_OK;
}

void QorNormalisePath(XString* pstrPath)
{
    const char* pszIn = *pstrPath;
    const uint32_t nLength = pstrPath->GetLength();
    // The input is read through a pointer into *pstrPath, so the output grows in a separate string
    // and replaces it only after the loop.
    XString strOut;
    uint32_t i = 0;
    while (i < nLength && (pszIn[i] == '/' || pszIn[i] == '\\'))
        ++i;
    bool bAfterSeparator = false;
    for (; i < nLength; ++i)
    {
        const char c = pszIn[i];
        if (c == '/' || c == '\\')
        {
            // Only the first separator of a run is written: "//a\\b//" becomes "a/b/", keeping one
            // at the end.
            if (!bAfterSeparator)
                strOut += '/';
            bAfterSeparator = true;
            continue;
        }
        strOut += c;
        bAfterSeparator = false;
    }
    *pstrPath = strOut;
}

bool QorIsContainedPath(const char* pszPath)
{
    if (!pszPath)
        return false;
    if (QorStrchr(pszPath, ':'))
        return false;
    const char* p = pszPath;
    while (*p)
    {
        while (*p == '/' || *p == '\\')
            ++p;
        const char* pStart = p;
        while (*p && *p != '/' && *p != '\\')
            ++p;
        // Only a component of exactly two dots is refused; "..." and "..a" are ordinary names. An
        // empty text passes.
        if (p - pStart == 2 && pStart[0] == '.' && pStart[1] == '.')
            return false;
    }
    return true;
}

bool QorJoinContainedPath(const char* pszBase, const char* pszRest, XString* pstrOut)
{
    // A null rest is refused here too, since QorIsContainedPath returns false for it.
    if (!pszBase || !QorIsContainedPath(pszRest))
        return false;
    uint32_t nBase = static_cast<uint32_t>(QorStrlen(pszBase));
    // A base of only separators is the file system's root: keep one.
    while (nBase > 1 && (pszBase[nBase - 1] == '/' || pszBase[nBase - 1] == '\\'))
        --nBase;
    while (*pszRest == '/' || *pszRest == '\\')
        ++pszRest;
    XString strOut;
    strOut.Append(pszBase, nBase);
    // True only for a base such as "/", which the trimming leaves at one character; "/" and "x"
    // then give "/x" rather than "//x".
    const bool bBaseEndsInSeparator = nBase && (pszBase[nBase - 1] == '/' || pszBase[nBase - 1] == '\\');
    if (nBase && *pszRest && !bBaseEndsInSeparator)
        strOut += '/';
    strOut += pszRest;
    *pstrOut = strOut;
    return true;
}
