// Keeps the datum layer started for the whole fuzz program. Programs that
// start and end it around each run (Script::Datum::Init, Term) free the
// pool's blocks at every run's end, and the next run's first nodes take
// fresh ones: with the fuzz build's allocator that cost more than the
// reading itself. With one start held for the program the blocks stay; each
// run still checks that none of its nodes outlives it.
#pragma once

#include "script/ScriptDatum.h"

inline void KeepDatumPool()
{
    static const bool s_bStarted = [] {
        Script::Datum::Init();
        return true;
    }();
    (void)s_bStarted;
}
