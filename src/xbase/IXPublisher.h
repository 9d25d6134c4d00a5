// Publisher interfaces: something that events can be published to.
#pragma once

#include "xbase/IXUnknown.h"

// A publisher callback: two pointer-sized arguments (publishers are handed
// addresses, such as a page path and the stream that receives the page), a
// 32-bit result.
typedef HRESULT (*XPublisherCallback)(uintptr_t uArg1, uintptr_t uArg2);

class IXPublisher : public IXUnknown
{
public:
    virtual HRESULT Publish(uintptr_t uArg1, uintptr_t uArg2) = 0;
    virtual const void* GetPublisherInfo() = 0;
};
QOR_DECLARE_IID(IXPublisher, IID_IXPublisher);

class IXCallbackPublisher : public IXPublisher
{
public:
    virtual HRESULT SetCallback(XPublisherCallback pfnCallback) = 0;
};
QOR_DECLARE_IID(IXCallbackPublisher, IID_IXCallbackPublisher);
