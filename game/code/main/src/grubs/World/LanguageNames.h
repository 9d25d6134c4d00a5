// The names under which the platform reports each of the game's ten
// interface languages; the framework compares them, ignoring case, with the
// platform's current language.
#pragma once

#include <cstdint>

// The constant lower-case name of a language index, or null for index 1
// (which no platform name selects) and for any index outside 0..9.
const char* GetLanguageName(int32_t nIndex);
