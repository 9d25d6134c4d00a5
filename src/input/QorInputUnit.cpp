#include "input/QorInputUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_QorInputUnitGuid = {0x6CC0CA99, 0x1406, 0x4986, {0x9A, 0xA2, 0x56, 0xDC, 0x5E, 0x79, 0xFA, 0x87}};
XUnitContext g_QorInputContext;
} // namespace

XUnit g_QorInputUnit = {"QorInput", nullptr, nullptr, &c_QorInputUnitGuid, 0, &g_QorInputContext, false, true};

namespace
{
XUnitRegistration s_QorInputUnitRegistration(&g_QorInputUnit);
} // namespace

void RegisterQorInputClasses()
{
    QorRegisterUnitClasses(&g_QorInputUnit, nullptr);
}
