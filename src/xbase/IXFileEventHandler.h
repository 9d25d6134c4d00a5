// Told about the files the multi-root storage fails to open (unless the open
// asked to be quiet). The game implements it and stops when a critical file
// is missing.
#pragma once

#include "xbase/IXUnknown.h"

class IXFileEventHandler : public IXTypedObject
{
public:
    // The path as the caller passed it to the storage.
    virtual void OnOpenFailed(const char* pszPath) = 0;
};
QOR_DECLARE_IID(IXFileEventHandler, IID_IXFileEventHandler);
