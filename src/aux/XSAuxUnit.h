// The auxiliary action unit "XSAux": the further scene actions and geometry
// tools (conversions, optimisers, loaders, ray tracing, visibility) kept
// apart from the scene-graph unit so that the game's run-time needs only
// the core. Its classes register themselves against g_XSAuxUnit.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XSAux)

namespace XSAux
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
