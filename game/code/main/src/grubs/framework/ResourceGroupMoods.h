// Mood groups: a moody toy plays moods, groups of the mood row whose block
// "Moods" holds a "StartAction" and weighted "Action" blocks of script-like
// steps. The readers choose actions (with the logic random stream) and hand
// out their steps one at a time.
//
// The mood cursor (the action being played and the position in it) is one
// for the whole program: a toy takes all the steps it needs before another
// toy starts or picks an action. The "NumActions" and "MaxChance" entries
// a mood lacks are computed on first use and added to its datum for the run.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

namespace Script
{
class Datum;
}

namespace ResourceGroupMoods
{
uint32_t GetMoodCount();
// The entries named exactly "Action" (case counting) of the mood's block.
uint32_t GetNumActions(uint32_t uIndex);
// E_FAIL's value when no mood has the name.
uint32_t GetNumActionsByName(const char* pszName);
// Each gives the hash of the step's command word and the text after its
// first space (null without one).
HRESULT StartMood(const char* pszName, uint32_t* pCommand, const char** ppArguments);
HRESULT PickRandomAction(const char* pszName, uint32_t* pCommand, const char** ppArguments);
HRESULT NextStep(uint32_t* pCommand, const char** ppArguments, const char* pszKey);
// No action is played: the groups are going away.
void ClearCursor();
// The action being played (null when none) and the position in it.
const Script::Datum* GetCurrentAction();
uint32_t GetCursorPosition();
} // namespace ResourceGroupMoods
