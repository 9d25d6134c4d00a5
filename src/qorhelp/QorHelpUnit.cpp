#include "qorhelp/QorHelpUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_QorHelpUnitGuid = {0xF0AB50A7, 0x9163, 0x4025, {0xB5, 0xB6, 0x84, 0xFF, 0x8B, 0x81, 0x5A, 0x89}};
XUnitContext g_QorHelpContext;
} // namespace

XUnit g_QorHelpUnit = {"QorHelp", nullptr, nullptr, &c_QorHelpUnitGuid, 0, &g_QorHelpContext, false, true};

namespace
{
XUnitRegistration s_QorHelpUnitRegistration(&g_QorHelpUnit);
const char* const c_apszOrder[] = {"QorAppBase", "Qor3dAppBase", "QorTaskAppBase", nullptr};
} // namespace

void RegisterQorHelpClasses()
{
    QorRegisterUnitClasses(&g_QorHelpUnit, c_apszOrder);
}
