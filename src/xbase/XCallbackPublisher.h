// A stand-alone publisher that forwards every published event to one
// callback.
#pragma once

#include "xbase/IXPublisher.h"
#include "xbase/QorObject.h"

inline constexpr GUID CLSID_XCallbackPublisher = {0x557ABA73, 0x27A7, 0x44A3, {0x9E, 0xC5, 0x83, 0xAF, 0x89, 0x07, 0x55, 0xEA}};

class XCallbackPublisher : public QorObject<IXCallbackPublisher, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCallbackPublisher)
    QOR_BEGIN_INTERFACE_MAP(XCallbackPublisher)
        QOR_INTERFACE_ENTRY(IXCallbackPublisher)
        QOR_INTERFACE_ENTRY(IXPublisher)
    QOR_END_INTERFACE_MAP()

public:
    // The callback's result; E_FAIL without a callback.
    HRESULT Publish(uintptr_t uArg1, uintptr_t uArg2) override
    {
        // Both arguments are passed on unchanged, and the callback runs before Publish returns.
        return m_pfnCallback ? m_pfnCallback(uArg1, uArg2) : E_FAIL;
    }
    const void* GetPublisherInfo() override
    {
        // Static, so the returned address stays valid after the call and is the same for every
        // instance.
        static const uint32_t s_uInfo = 1;
        return &s_uInfo;
    }
    HRESULT SetCallback(XPublisherCallback pfnCallback) override
    {
        // Replaces any earlier callback. Null is accepted and makes later Publish calls fail.
        m_pfnCallback = pfnCallback;
        return S_OK;
    }

private:
    XPublisherCallback m_pfnCallback = nullptr;
};
