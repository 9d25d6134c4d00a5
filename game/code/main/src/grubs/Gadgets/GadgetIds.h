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
inline constexpr GUID CLSID_ClimbingRopeGadget = GadgetClassId(1);
inline constexpr GUID CLSID_JetpackGadget = GadgetClassId(3);
inline constexpr GUID CLSID_ParachuteGadget = GadgetClassId(8);
