#include "grubs/World/WorldUnit.h"

namespace
{
constexpr GUID c_WorldUnitGuid = {0x47734CED, 0xA98F, 0x471F, {0x81, 0x70, 0x39, 0x10, 0x59, 0xBC, 0xD4, 0x6A}};
} // namespace

QOR_DEFINE_UNIT(World, c_WorldUnitGuid, "ActivityMan", "SoundResourceMan", "FadeMan", "BaseSound", "RandomSound", "SoundMan", "FileEventHandler")
