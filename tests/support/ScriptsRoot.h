// While it lives, "scripts:" names a folder of the file system, as the
// game's data root names its own: tests and test programs load their
// configuration datums through the default storage this way.
#pragma once

#include <string>

#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

class ScriptsRoot
{
public:
    explicit ScriptsRoot(const std::string& folder)
        : m_pFiles(XFileSystemStorage::CreateInstance()), m_pMulti(XMultiStorage::CreateInstance())
    {
        m_pFiles->AddRef();
        m_pFiles->SetRoot(folder.c_str());
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./", nullptr);
        QorSetDefaultStorage(m_pMulti);
    }
    ~ScriptsRoot()
    {
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
    }
    ScriptsRoot(const ScriptsRoot&) = delete;
    ScriptsRoot& operator=(const ScriptsRoot&) = delete;

private:
    XFileSystemStorage* m_pFiles;
    XMultiStorage* m_pMulti;
};
