#include "sound/XSoundUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XSoundUnitGuid = {0x102F0E06, 0xAC35, 0x4F8A, {0xBD, 0xF5, 0xE4, 0x66, 0x4F, 0xFE, 0x0C, 0xC0}};
XUnitContext g_XSoundContext;
} // namespace

XUnit g_XSoundUnit = {"XSound", nullptr, nullptr, &c_XSoundUnitGuid, 0, &g_XSoundContext, false, true};

namespace
{
XUnitRegistration s_XSoundUnitRegistration(&g_XSoundUnit);
} // namespace

void RegisterXSoundClasses()
{
    QorRegisterUnitClasses(&g_XSoundUnit, nullptr);
}

namespace XSound
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XSoundUnit)
}
