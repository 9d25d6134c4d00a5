#include "movie/XMovieUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XMovieUnitGuid = {0x1FB19B7C, 0x6666, 0x4CE2, {0xAD, 0x06, 0x59, 0x63, 0x56, 0xBB, 0x19, 0x61}};
XUnitContext g_XMovieContext;
} // namespace

XUnit g_XMovieUnit = {"XMovie", nullptr, nullptr, &c_XMovieUnitGuid, 0, &g_XMovieContext, false, true};

namespace
{
XUnitRegistration s_XMovieUnitRegistration(&g_XMovieUnit);
} // namespace

void RegisterXMovieClasses()
{
    QorRegisterUnitClasses(&g_XMovieUnit, nullptr);
}

namespace XMovie
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XMovieUnit)
}
