#include "grubs/Grubs/GrubDamageHooks.h"

#include "grubs/World/ExplosionMan.h"

namespace
{
GrubDamageHooks g_DefaultHooks;
GrubDamageHooks* g_pHooks = nullptr;
// The splash kind of a grub entering the water (2 is the large one).
constexpr uint32_t kSmallSplash = 1;
} // namespace

void GrubDamageHooks::PlayEffect(const char* pszEffect, float x, float y)
{
    ExplosionMan::GetHooks().PlayEffect(pszEffect, x, y, 0.0f);
}

void GrubDamageHooks::PlaySplash(float x, float y, float fHeight)
{
    ExplosionMan::GetHooks().PlaySplash(kSmallSplash, x, y, fHeight);
}

void GrubDamageHooks::Set(GrubDamageHooks* pHooks)
{
    g_pHooks = pHooks;
}

GrubDamageHooks& GrubDamageHooks::Get()
{
    return g_pHooks ? *g_pHooks : g_DefaultHooks;
}
