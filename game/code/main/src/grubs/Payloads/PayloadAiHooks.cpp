/*
 * Keeps one current hook object behind a global pointer that never becomes null, so the getter
 * dereferences it unchecked.
 */
#include "grubs/Payloads/PayloadAiHooks.h"

namespace
{
PayloadAiHooks g_Defaults;
PayloadAiHooks* g_pHooks = &g_Defaults;
} // namespace

PayloadAiHooks* SetPayloadAiHooks(PayloadAiHooks* pHooks)
{
    PayloadAiHooks* pOld = g_pHooks == &g_Defaults ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_Defaults;
    return pOld;
}

PayloadAiHooks& GetPayloadAiHooks()
{
    return *g_pHooks;
}
