// The turn logic's shared helpers across its source files: the neighbours
// it reads every step and the game options it reads at the moment of use.
#pragma once

#include <cstdint>

class BaseRoundStats;
class BaseTurnStats;
class TeamLogic;

namespace TurnLogicDetail
{
BaseTurnStats* Turn();
BaseRoundStats* Round();
TeamLogic* Teams();
// The game time (the computer player's clock while it simulates).
uint32_t Now();
// A game option by path: a failed read is reported by the reader and
// answers the default.
uint32_t ReadOptionUint(const char* pszPath, uint32_t uDefault);
float ReadOptionFloat(const char* pszPath, float fDefault);
// The text option equals the word without regard to case.
bool IsOptionText(const char* pszPath, const char* pszWord);
} // namespace TurnLogicDetail
