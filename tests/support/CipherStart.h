// Registers the base and cipher classes once per program, for tests,
// benchmarks and fuzz targets that make cipher objects by class GUID.
#pragma once

#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xcrypt/XCryptUnit.h"

inline void QorStartCiphersOnce()
{
    static const bool s_bStarted = [] {
        RegisterXBaseClasses();
        RegisterXCryptClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bStarted;
}
