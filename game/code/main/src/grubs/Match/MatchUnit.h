// The match flow's unit "Match": its record, through which the match
// specification's refusals reach the log, and the module that gives the
// scripts their four match-specification natives.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Match)
