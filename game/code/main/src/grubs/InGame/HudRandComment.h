// The commentary's lines in several wordings: one of a line's variants
// picked at random, so that the commentary does not repeat itself. The
// pick comes from the logic random stream, so that every machine of an
// online match and every replay shows the same wording; a pick is only
// made inside a logical step, where that stream may be drawn from.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/XString.h"

namespace HudRandComment
{
inline constexpr uint32_t kCount = 23;
// The stick-up's line: its wordings name the robber and the robbed grub.
inline constexpr uint32_t kRobbery = 22;

struct Row
{
    const char* pszBase;
    uint32_t uVariants;
};
// The line's base key and its number of variants; an id of kCount or more
// gives the row of no text (no key, no variants).
const Row& GetRow(uint32_t uId);
// The id of the line of the base key; kCount when there is none.
uint32_t FindId(const char* pszBase);
// The key of a variant drawn for the line ("Com.TeamWin.5"); empty, and
// reported, for an id outside the table or outside a logical step, where
// no draw is made.
std::string PickKey(uint32_t uId);
// The translated text of a drawn variant; the empty text where PickKey
// gives no key or the key has no text.
XString GetText(uint32_t uId);
// A drawn wording of the stick-up's line with the robber's name for
// "#StealingPlayer#" and the robbed grub's for "#StolenFromPlayer#".
XString GetRobberyText(const char* pszRobber, const char* pszRobbed);
} // namespace HudRandComment
