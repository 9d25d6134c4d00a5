// The checkers of the 36 achievements. Each answers one question for a
// gamer from three sources: the gamer's lifetime counters in the save data
// (which the tallies add each round's counts to when it ends), the round
// being played as the tallies count it (0 outside a match), and the gamer's
// progress criteria.
#pragma once

#include "grubs/PlayerData/Achievements.h"

namespace Achievements
{
// The checker of an id (the null checker for 0 and unknown ids).
QorPtr<AchvChecker> CreateChecker(uint32_t uId);

// The sources, each 0 (or false) when it does not exist.
uint32_t SavedCounter(uint64_t uGamer, const char* pszName);
bool IsCriterionComplete(uint64_t uGamer, const char* pszCriterion);
} // namespace Achievements
