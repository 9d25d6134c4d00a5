// What the application framework asks of the input service, which is built
// in a library above this one: the task application and the window-event
// callback release and re-create its devices when the window goes away,
// comes back or is activated again.
#pragma once

#include "xbase/XTypes.h"

class IXInputService
{
public:
    virtual ~IXInputService() = default;
    virtual HRESULT CreateDeviceManager() = 0;
    virtual HRESULT ReleaseDeviceManager() = 0;

    // The current input service; null while none exists.
    static IXInputService* GetCurrent() { return c_pCurrent; }

protected:
    inline static IXInputService* c_pCurrent = nullptr;
};
