// The analytics unit's record.
#include "analytics/XAnalyticsUnit.h"

namespace
{
constexpr GUID c_XAnalyticsUnitGuid = {0xD2BB9998, 0xFB58, 0x4E4D, {0xB5, 0x6A, 0x72, 0x61, 0x3A, 0x44, 0x23, 0xF1}};
} // namespace

// Kept at global scope because the manager classes register against g_XAnalyticsUnit by its
// unqualified name.
QOR_DEFINE_UNIT(XAnalytics, c_XAnalyticsUnitGuid)

namespace XAnalytics
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XAnalyticsUnit)
}
