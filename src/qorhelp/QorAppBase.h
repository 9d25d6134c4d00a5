// The root of the application classes and the single application object of
// the process: its name, the search path through which every path of the
// program resolves, mounting of folders and zip archives, and the start and
// stop that bracket the main loop.
#pragma once

#include <cstdint>

#include "qorhelp/IXApplication.h"
#include "xbase/QorObject.h"
#include "xbase/XString.h"

class IXMultiStorage;

namespace QorHelp
{
class QorAppBase : public QorObject<IXApplication, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_CLASS(QorAppBase)
    QOR_BEGIN_INTERFACE_MAP(QorAppBase)
        QOR_INTERFACE_ENTRY(IXApplication)
    QOR_END_INTERFACE_MAP()

public:
    // A second application is reported and replaces the first in s_pTheApp.
    QorAppBase();
    ~QorAppBase() override;

    static QorAppBase* GetApp() { return s_pTheApp; }

    // Names the application, installs the search path (the file-system
    // storage first and preferred for writing) as the default storage, then
    // Initialise(1).
    HRESULT Start(const char* pszTitle);
    // Shutdown, then the registry's application name is cleared.
    HRESULT Stop();

    HRESULT MountArchive(const char* pszPath) override;
    HRESULT AddSearchStorage(IXStorage* pStorage, bool bAtEnd) override;
    uint32_t WindowEvent(Message* pMsg) override { return 0; }
    float SetTimeScale(float fFactor) override { return 1.0f; }
    HRESULT SetTime(uint32_t uMilliseconds) override { return E_NOTIMPL; }
    HRESULT Pause() override { return E_NOTIMPL; }
    HRESULT Resume() override { return E_NOTIMPL; }
    HRESULT Quit() override { return E_NOTIMPL; }

    virtual HRESULT Run() { return S_OK; }
    virtual HRESULT Initialise(uint32_t uFlag) { return S_OK; }
    virtual HRESULT Shutdown() { return S_OK; }

    const XString& GetName() const { return m_strName; }
    IXMultiStorage* GetSearchPath() const { return m_pSearchPath; }
    bool IsRunFromCD() const { return m_bRunFromCD != 0; }

protected:
    XString m_strName;
    IXMultiStorage* m_pSearchPath = nullptr;
    IXStorage* m_pDefaultStorage = nullptr;
    uint8_t m_bRunFromCD = 0;

    static QorAppBase* s_pTheApp;
};
} // namespace QorHelp
