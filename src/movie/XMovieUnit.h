// The unit "XMovie": the movie manager, the player and its back ends.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XMovieUnit;

void RegisterXMovieClasses();

namespace XMovie
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
