// Told about the files the multi-root storage fails to open (unless the open
// asked to be quiet), and about the files that opened but whose bytes their
// reader refused (QorReportUnreadableFile). The game implements it and stops
// when a critical file is missing or damaged.
#pragma once

#include "xbase/IXUnknown.h"

class IXFileEventHandler : public IXTypedObject
{
public:
    // The path as the caller passed it to the storage.
    virtual void OnOpenFailed(const char* pszPath) = 0;
    // The file opened but does not read; the reason is its reader's. A
    // damaged file is as good as a missing one unless the handler knows
    // better.
    virtual void OnReadFailed(const char* pszPath, const char* pszReason)
    {
        (void)pszReason;
        OnOpenFailed(pszPath);
    }
};
QOR_DECLARE_IID(IXFileEventHandler, IID_IXFileEventHandler);
