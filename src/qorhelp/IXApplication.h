// The application interface: the one application object of the process.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class IXStorage;
class Message;

class IXApplication : public IXUnknown
{
public:
    // Makes a folder or a ".zip" archive searchable, in front of all others.
    virtual HRESULT MountArchive(const char* pszPath) = 0;
    // Adds an opened storage to the search path, last when bAtEnd is set.
    virtual HRESULT AddSearchStorage(IXStorage* pStorage, bool bAtEnd) = 0;
    // A window-system message; non-zero when handled.
    virtual uint32_t WindowEvent(Message* pMsg) = 0;
    // Returns the previous factor.
    virtual float SetTimeScale(float fFactor) = 0;
    virtual HRESULT SetTime(uint32_t uMilliseconds) = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Resume() = 0;
    virtual HRESULT Quit() = 0;
};
QOR_DECLARE_IID(IXApplication, IID_IXApplication);
