#include "grubs/Gadgets/GadgetMan.h"

#include "script/ScriptNumber.h"
#include "xbase/XDebug.h"

namespace
{
struct GadgetName
{
    int32_t Value;
    const char* pszName;
};

const GadgetName kGadgetNames[kGadget_Max] = {
    {kGadget_Null, "kGadget_Null"},
    {kGadget_ClimbingRope, "kGadget_ClimbingRope"},
    {kGadget_Girder, "kGadget_Girder"},
    {kGadget_JetPack, "kGadget_JetPack"},
    {kGadget_Teleport, "kGadget_Teleport"},
    {kGadget_PassTurn, "kGadget_PassTurn"},
    {kGadget_Surrender, "kGadget_Surrender"},
    {kGadget_Drill, "kGadget_Drill"},
    {kGadget_Parachute, "kGadget_Parachute"},
    {kGadget_LightningStrike, "kGadget_LightningStrike"},
    {kGadget_Projectile, "kGadget_Projectile"},
    {kGadget_BombDrop, "kGadget_BombDrop"},
    {kGadget_Toss, "kGadget_Toss"},
    {kGadget_Shotgun, "kGadget_Shotgun"},
    {kGadget_AutomaticFire, "kGadget_AutomaticFire"},
    {kGadget_Kamikaze, "kGadget_Kamikaze"},
    {kGadget_Homing, "kGadget_Homing"},
    {kGadget_RandomStrike, "kGadget_RandomStrike"},
    {kGadget_BaseballBat, "kGadget_BaseballBat"},
    {kGadget_Prod, "kGadget_Prod"},
    {kGadget_FlameFist, "kGadget_FlameFist"},
    {kGadget_UnpoweredProjectile, "kGadget_UnpoweredProjectile"},
    {kGadget_BlowTorch, "kGadget_BlowTorch"},
    {kGadget_GrubSelect, "kGadget_GrubSelect"},
    {kGadget_Hammer, "kGadget_Hammer"},
    {kGadget_BomberBird, "kGadget_BomberBird"},
    {kGadget_TeleSwap, "kGadget_TeleSwap"},
    {kGadget_TeleShield, "kGadget_TeleShield"},
    {kGadget_WaterPistol, "kGadget_WaterPistol"},
    {kGadget_CrateStrike, "kGadget_CrateStrike"},
    {kGadget_SecondaryDropGadget, "kGadget_SecondaryDropGadget"},
    {kGadget_Knockout, "kGadget_Knockout"},
    {kGadget_Telekinesis, "kGadget_Telekinesis"},
    {kGadget_ExplosionTool, "kGadget_ExplosionTool"},
    {kGadget_UFO, "kGadget_UFO"},
    {kGadget_Wrench, "kGadget_Wrench"},
    {kGadget_StickUp, "kGadget_StickUp"},
    {kGadget_MagnetToss, "kGadget_MagnetToss"},
    {kGadget_MoleToss, "kGadget_MoleToss"},
    {kGadget_PlugHoleToss, "kGadget_PlugHoleToss"},
    {kGadget_PoisonGun, "kGadget_PoisonGun"},
};
} // namespace

const char* GadgetMan::GetGadgetName(int32_t eGadget)
{
    for (const GadgetName& row : kGadgetNames)
        if (row.Value == eGadget)
            return row.pszName;
    return "[unknown gadget]";
}

int32_t GadgetMan::GetGadgetFromName(const char* pszName)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != nullptr"))
        return kGadget_Max;
    for (const GadgetName& row : kGadgetNames)
        if (Script::Number::CompareNoCase(pszName, row.pszName) == 0)
            return row.Value;
    return kGadget_Max;
}
