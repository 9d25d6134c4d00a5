// Brings the engine up once per program, the way the game starts: every
// unit's classes registered, the engine initialised, then every class
// initialised. For benchmarks, which have no test environment to do it.
#pragma once

#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

inline void QorStartEngineOnce()
{
    static const bool s_bStarted = [] {
        QorRegisterAllUnitClasses();
        QorEngineInit();
        QorClassManager::InitialiseAll();
        return true;
    }();
    (void)s_bStarted;
}
