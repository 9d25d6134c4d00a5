#include "grubs/Grubs/GrubGadgetHooks.h"

#include "grubs/Grubs/GrubControlHooks.h"

namespace
{
GrubGadgetHooks g_DefaultGrubGadgetHooks;
GrubGadgetHooks* g_pGrubGadgetHooks = nullptr;
} // namespace

GrubGadgetHooks* GrubGadgetHooks::Set(GrubGadgetHooks* pHooks)
{
    GrubGadgetHooks* pOld = g_pGrubGadgetHooks;
    g_pGrubGadgetHooks = pHooks;
    return pOld;
}

GrubGadgetHooks& GrubGadgetHooks::Get() { return g_pGrubGadgetHooks ? *g_pGrubGadgetHooks : g_DefaultGrubGadgetHooks; }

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
