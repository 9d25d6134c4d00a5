#include "grubs/Grubs/GrubDamageHooks.h"

#include "grubs/Grubs/GrubMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
GrubDamageHooks g_DefaultHooks;
GrubDamageHooks* g_pHooks = nullptr;
// The splash kind of a grub entering the water (2 is the large one).
constexpr uint32_t kSmallSplash = 1;
} // namespace

Grub* GrubDamageHooks::FindGrub(int32_t nGrubIndex)
{
    GrubMan* pMan = GrubMan::GetInstance();
    return pMan ? pMan->FindGrub(nGrubIndex) : nullptr;
}

void GrubDamageHooks::PlayEffect(const char* pszEffect, float x, float y)
{
    ExplosionMan::GetHooks().PlayEffect(pszEffect, x, y, 0.0f);
}

void GrubDamageHooks::PlaySplash(float x, float y, float fHeight)
{
    ExplosionMan::GetHooks().PlaySplash(kSmallSplash, x, y, fHeight);
}

void GrubDamageHooks::PlaySplashSound(float x, float y, float fSpeed)
{
    SoundMan::PlayWaterSplash(XVector3f{x, y, 0.0f}, fSpeed);
}

void GrubDamageHooks::Set(GrubDamageHooks* pHooks)
{
    g_pHooks = pHooks;
}

GrubDamageHooks& GrubDamageHooks::Get()
{
    return g_pHooks ? *g_pHooks : g_DefaultHooks;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubDamageHooks", g_pHooks != nullptr)
