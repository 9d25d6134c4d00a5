// A root of the default storage pointed at a folder for a match to come (a
// mission's or the playable intro's "level" and "mission_scripts"),
// remembering what the root named before, so that a start that fails
// later puts it back.
#pragma once

#include <string>

#include "xbase/IXStream.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

class FeStorageRoot
{
public:
    FeStorageRoot(IXStorage* pStorage, const char* pszRoot) : m_pStorage(pStorage), m_pszRoot(pszRoot)
    {
        XString strOld;
        const std::string strName = std::string(pszRoot) + ":";
        m_bHadRoot = XSUCCEEDED(pStorage->ResolvePath(strName.c_str(), &strOld, nullptr));
        m_Old = static_cast<const char*>(strOld);
    }
    // False (reported) when the folder does not resolve or the root cannot
    // be set.
    bool Set(const char* pszFolder)
    {
        XString strPath;
        const bool bDone = XSUCCEEDED(m_pStorage->ResolvePath(pszFolder, &strPath, nullptr)) &&
                           XSUCCEEDED(m_pStorage->AddRoot(m_pszRoot, strPath, nullptr));
        m_bChanged |= bDone;
        return QOR_CHECK(bDone, "XSUCCEEDED(Result)");
    }
    void RollBack()
    {
        if (!m_bChanged)
            return;
        if (m_bHadRoot)
            m_pStorage->AddRoot(m_pszRoot, m_Old.c_str(), nullptr);
        else
            m_pStorage->RemoveRoot(m_pszRoot);
        m_bChanged = false;
    }

private:
    IXStorage* m_pStorage;
    const char* m_pszRoot;
    std::string m_Old;
    bool m_bHadRoot = false;
    bool m_bChanged = false;
};
