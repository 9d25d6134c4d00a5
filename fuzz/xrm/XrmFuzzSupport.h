// What the resource fuzz targets share: LeakSanitizer cannot see containers
// left alive (the class instance lists keep them reachable), so the targets
// count the live containers around every input instead.
#pragma once

#include <cstdint>

#include "xbase/QorClassManager.h"
#include "xctr/XContainer.h"

// Live instances of every registered container class.
inline uint32_t XrmLiveContainers()
{
    uint32_t n = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pClass->IsKindOf(&XContainer::c_class))
            n += p->pClass->GetInstanceCount();
    return n;
}
