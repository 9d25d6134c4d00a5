// Fixtures shared by the platform layer's tests: a "scripts:" root over a
// folder, and a switch that only queues.
#pragma once

#include <string>

#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/SwitchImpl.h"

namespace PlatformTest
{
// While it lives, "scripts:" names the folder, as the game's data root names
// its own.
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

// A switch without a worker: what methods send stays on its work pipe, and
// the names it was asked to select are kept.
class RecordingSwitch : public XPlatform::SwitchImpl
{
public:
    RecordingSwitch(XPlatform::DataDictImpl* pDict, Script::Datum* pConfig) : SwitchImpl(pDict, pConfig) {}
    bool Stop() override { return true; }
    bool PollStopped() override { return true; }
    void SelectTarget(const char* pszName, Script::Datum*) override { m_Selected += pszName ? pszName : ""; }
    XPlatform::Result Signal() override
    {
        ++m_Signals;
        return XPlatform::kResult_Success;
    }
    unsigned m_Signals = 0;
    std::string m_Selected;
};
} // namespace PlatformTest
