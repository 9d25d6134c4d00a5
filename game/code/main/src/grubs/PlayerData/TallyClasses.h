// The tallies' small pure helpers: a grub class's number, the relation of
// two grubs, a team's class signature for the analytics, which tally items
// are animals, and the two fixed tables of the single-player puzzles' and
// campaign missions' progress criteria.
#pragma once

#include <cstdint>

#include "xbase/XString.h"

// "Soldier" 1, "Heavy" 2, "Scout" 3, "Scientist" 4 (exact case), else 0.
uint32_t GetClassNumber(const char* pszClass);
// 0 same team, 1 allied teams, 2 enemies; 2 also when there is no team
// logic (nobody can be told apart) or a grub has no team.
int32_t GetGrubRelation(int32_t nGrubA, int32_t nGrubB);
// The class number of a grub of the round (its round index); 0 without a
// team logic.
uint32_t GetGrubClassNumber(int32_t nGrub);
// The first three letters of each of the match team's grub classes, sorted,
// joined by "_": a Heavy, two Soldiers and a Scout give "Hea_Sco_Sol_Sol".
XString GetTeamClassSignature(uint32_t uTeam);
// The tally items fired as animals (the round-end tally counts them).
bool IsAnimalItem(uint32_t uItem);

uint32_t GetSinglePlayerPuzzle(uint32_t i);
uint32_t GetNumSinglePlayerPuzzles();
uint32_t GetSinglePlayerCampaign(uint32_t i);
uint32_t GetNumSinglePlayerCampaigns();
