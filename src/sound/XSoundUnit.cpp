// The sound unit's record.
#include "sound/XSoundUnit.h"

namespace
{
constexpr GUID c_XSoundUnitGuid = {0x102F0E06, 0xAC35, 0x4F8A, {0xBD, 0xF5, 0xE4, 0x66, 0x4F, 0xFE, 0x0C, 0xC0}};
} // namespace

QOR_DEFINE_UNIT(XSound, c_XSoundUnitGuid)

namespace XSound
{
// The getters are defined in the namespace that declares them and are bound to this unit.
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XSoundUnit)
}
