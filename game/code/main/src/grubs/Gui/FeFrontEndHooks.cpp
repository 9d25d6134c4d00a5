/*
 * Holds one global copy of the front end's hooks and forwards screen and toy-cursor requests
 * through it; while a hook is null its request does nothing or answers false, so widgets may call
 * before the hooks are set.
 */
#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
FeFrontEndHooks g_Hooks;
} // namespace

void FeSetFrontEndHooks(const FeFrontEndHooks& hooks)
{
    g_Hooks = hooks;
}

const FeFrontEndHooks& FeGetFrontEndHooks()
{
    return g_Hooks;
}

void FeRequestScreen(Gui::Hash screen, float fSeconds, uint32_t uUser)
{
    if (g_Hooks.pfnGotoScreen)
        g_Hooks.pfnGotoScreen(screen, fSeconds, uUser);
}

bool FeHasToyMan()
{
    return g_Hooks.pfnSetCursorTarget != nullptr;
}

bool FeSetToyCursorTarget(const float afPosition[3])
{
    return g_Hooks.pfnSetCursorTarget && g_Hooks.pfnSetCursorTarget(afPosition);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(FeFrontEndHooks, g_Hooks, pfnGotoScreen, pfnSetCursorTarget)
