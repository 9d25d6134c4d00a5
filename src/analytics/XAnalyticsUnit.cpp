// The analytics unit's record and class registration.
#include "analytics/XAnalyticsUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XAnalyticsUnitGuid = {0xD2BB9998, 0xFB58, 0x4E4D, {0xB5, 0x6A, 0x72, 0x61, 0x3A, 0x44, 0x23, 0xF1}};
XUnitContext g_XAnalyticsContext;
} // namespace

XUnit g_XAnalyticsUnit = {"XAnalytics", nullptr, nullptr, &c_XAnalyticsUnitGuid, 0, &g_XAnalyticsContext, false, true};

namespace
{
XUnitRegistration s_XAnalyticsUnitRegistration(&g_XAnalyticsUnit);
} // namespace

void RegisterXAnalyticsClasses()
{
    QorRegisterUnitClasses(&g_XAnalyticsUnit, nullptr);
}

namespace XAnalytics
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XAnalyticsUnit)
}
