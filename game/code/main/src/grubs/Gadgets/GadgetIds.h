// Class ids of the gadgets' run-time classes: the manager, the base gadget,
// the four helpers and one per gadget class.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

inline constexpr GUID CLSID_GadgetMan = {0x7C41D2E0, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_BaseGadget = {0x7C41D2E1, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_TargetHelper = {0x7C41D2E2, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_FuseTimeHelper = {0x7C41D2E3, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_AimAngleHelper = {0x7C41D2E4, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_GrubSelectHelper = {0x7C41D2E5, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};

// The class id that serves a gadget kind: the kind in the low byte of the
// first field. The manager creates each kind's gadget by this id; a kind
// whose class is not registered yet has no gadget.
inline constexpr GUID GadgetClassId(uint32_t Kind)
{
    return {0x7C41D300u + Kind, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x91}};
}
inline constexpr GUID CLSID_NullGadget = GadgetClassId(0);
inline constexpr GUID CLSID_PassTurnGadget = GadgetClassId(5);
inline constexpr GUID CLSID_SurrenderGadget = GadgetClassId(6);
inline constexpr GUID CLSID_GrubSelectGadget = GadgetClassId(23);
// The melee family's base (never equipped itself) and the close-range kinds.
inline constexpr GUID CLSID_MeleeGadget = {0x7C41D2F0, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x90}};
inline constexpr GUID CLSID_DrillGadget = GadgetClassId(7);
inline constexpr GUID CLSID_KamikazeGadget = GadgetClassId(15);
inline constexpr GUID CLSID_BaseballBatGadget = GadgetClassId(18);
inline constexpr GUID CLSID_ProdGadget = GadgetClassId(19);
inline constexpr GUID CLSID_FlameFistGadget = GadgetClassId(20);
inline constexpr GUID CLSID_BlowTorchGadget = GadgetClassId(22);
inline constexpr GUID CLSID_HammerGadget = GadgetClassId(24);
inline constexpr GUID CLSID_KnockoutGadget = GadgetClassId(31);
inline constexpr GUID CLSID_WrenchGadget = GadgetClassId(35);
inline constexpr GUID CLSID_StickUpGadget = GadgetClassId(36);
// The aimed, thrown and dropped gadgets.
inline constexpr GUID CLSID_ProjectileGadget = GadgetClassId(10);
inline constexpr GUID CLSID_TossGadget = GadgetClassId(12);
inline constexpr GUID CLSID_ShotgunGadget = GadgetClassId(13);
inline constexpr GUID CLSID_AutomaticFireGadget = GadgetClassId(14);
inline constexpr GUID CLSID_HomingGadget = GadgetClassId(16);
inline constexpr GUID CLSID_UnpoweredProjectileGadget = GadgetClassId(21);
inline constexpr GUID CLSID_WaterPistolGadget = GadgetClassId(28);
inline constexpr GUID CLSID_SecondaryDropGadget = GadgetClassId(30);
inline constexpr GUID CLSID_ExplosionToolGadget = GadgetClassId(33);
inline constexpr GUID CLSID_MagnetTossGadget = GadgetClassId(37);
inline constexpr GUID CLSID_MoleTossGadget = GadgetClassId(38);
inline constexpr GUID CLSID_PlugHoleTossGadget = GadgetClassId(39);
inline constexpr GUID CLSID_PoisonGunGadget = GadgetClassId(40);
inline constexpr GUID CLSID_TeleportGadget = GadgetClassId(4);
inline constexpr GUID CLSID_BombDropGadget = GadgetClassId(11);
inline constexpr GUID CLSID_CrateStrikeGadget = GadgetClassId(29);
inline constexpr GUID CLSID_RandomStrikeGadget = GadgetClassId(17);
inline constexpr GUID CLSID_LightningStrikeGadget = GadgetClassId(9);
inline constexpr GUID CLSID_BomberBirdGadget = GadgetClassId(25);
inline constexpr GUID CLSID_ClimbingRopeGadget = GadgetClassId(1);
inline constexpr GUID CLSID_JetpackGadget = GadgetClassId(3);
inline constexpr GUID CLSID_ParachuteGadget = GadgetClassId(8);
// The team and object utilities.
inline constexpr GUID CLSID_GirderGadget = GadgetClassId(2);
inline constexpr GUID CLSID_TeleSwapGadget = GadgetClassId(26);
inline constexpr GUID CLSID_TeleShieldGadget = GadgetClassId(27);
// The object movers.
inline constexpr GUID CLSID_TelekinesisGadget = GadgetClassId(32);
inline constexpr GUID CLSID_UFOGadget = GadgetClassId(34);
