// The movie unit's record.
#include "movie/XMovieUnit.h"

namespace
{
constexpr GUID c_XMovieUnitGuid = {0x1FB19B7C, 0x6666, 0x4CE2, {0xAD, 0x06, 0x59, 0x63, 0x56, 0xBB, 0x19, 0x61}};
} // namespace

// The class records in the movie sources refer to this unit through g_XMovieUnit.
QOR_DEFINE_UNIT(XMovie, c_XMovieUnitGuid)

namespace XMovie
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XMovieUnit)
}
