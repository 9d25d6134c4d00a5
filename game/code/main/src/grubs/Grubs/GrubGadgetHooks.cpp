#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/framework/SeamAudit.h"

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

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubGadgetHooks", g_pGrubGadgetHooks != nullptr)
