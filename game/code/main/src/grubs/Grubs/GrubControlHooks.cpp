#include "grubs/Grubs/GrubControlHooks.h"

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubGadgetHooks.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
GrubControlHooks g_DefaultGrubControlHooks;
GrubControlHooks* g_pGrubControlHooks = nullptr;
// The items of the hot keys, from the first; the tenth key has none.
const int32_t c_HotKeyItems[] = {kEquip_Shotgun,     kEquip_MachinePistol, kEquip_Prod,
                                 kEquip_BaseballBat, kEquip_Teleport,      kEquip_JetPack,
                                 kEquip_PassTurn,    kEquip_Surrender,     kEquip_Bazooka};
} // namespace

void GrubControlHooks::SelectHotKey(uint32_t uKey)
{
    if (uKey >= sizeof(c_HotKeyItems) / sizeof(c_HotKeyItems[0]))
        return;
    GrubMan* pMan = GrubMan::GetInstance();
    Grub* pGrub = pMan ? pMan->GetCurrentGrub() : nullptr;
    // The gadget manager gives up its gadget so the requested item is taken up.
    if (pGrub && pGrub->RequestEquipment(c_HotKeyItems[uKey]))
        GrubGadgetHooks::Get().Deselect();
}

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
