// Publisher interfaces: something that events can be published to.
#pragma once

#include "xbase/IXUnknown.h"

// A publisher callback: two 32-bit arguments, a 32-bit result.
typedef HRESULT (*XPublisherCallback)(uint32_t uArg1, uint32_t uArg2);

class IXPublisher : public IXUnknown
{
public:
    virtual HRESULT Publish(uint32_t uArg1, uint32_t uArg2) = 0;
    virtual const void* GetPublisherInfo() = 0;
};
QOR_DECLARE_IID(IXPublisher, IID_IXPublisher);

class IXCallbackPublisher : public IXPublisher
{
public:
    virtual HRESULT SetCallback(XPublisherCallback pfnCallback) = 0;
};
QOR_DECLARE_IID(IXCallbackPublisher, IID_IXCallbackPublisher);
