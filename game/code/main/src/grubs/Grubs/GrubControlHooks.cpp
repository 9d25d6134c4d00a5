#include "grubs/Grubs/GrubControlHooks.h"

#include "grubs/framework/SeamAudit.h"

namespace
{
GrubControlHooks g_DefaultGrubControlHooks;
GrubControlHooks* g_pGrubControlHooks = nullptr;
} // namespace

GrubControlHooks* GrubControlHooks::Set(GrubControlHooks* pHooks)
{
    GrubControlHooks* pOld = g_pGrubControlHooks;
    g_pGrubControlHooks = pHooks;
    return pOld;
}

GrubControlHooks& GrubControlHooks::Get()
{
    return g_pGrubControlHooks ? *g_pGrubControlHooks : g_DefaultGrubControlHooks;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubControlHooks", g_pGrubControlHooks != nullptr)
