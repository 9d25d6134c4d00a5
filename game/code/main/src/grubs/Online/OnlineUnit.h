// The online play unit "Online": the lobby protocol and, beside it, the
// lockstep network match.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Online)
