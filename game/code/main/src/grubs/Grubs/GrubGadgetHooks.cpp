#include "grubs/Grubs/GrubGadgetHooks.h"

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
