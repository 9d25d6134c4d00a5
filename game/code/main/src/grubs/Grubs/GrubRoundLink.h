// The round logic's grub rows: the placer's placement and teleport-in, the
// grub statistics' match set-up, a live grub of the winning team for the
// winner camera and the winners' victory speech. Installed while the grubs'
// unit runs; every other row of the round's hooks keeps its default.
#pragma once

#include <cstdint>

class TaskObject;

namespace GrubRoundLink
{
// The rows themselves, for hooks of the round's that answer the rest
// otherwise (tests that record the round's other calls).
int32_t GetPlacementState(TaskObject* pPlacer);
void StartPlacement(TaskObject* pPlacer);
void StartTeleportIn(TaskObject* pPlacer);
int32_t GetTeleportStep(TaskObject* pPlacer);
void SetUpGrubStats(TaskObject* pStats);
bool FindLiveGrub(uint32_t uTeam, float afPosition[3]);
void SpeakVictory(uint32_t uAlliance);

// Installs the link (false: the previous hooks again, when the link is in).
void Install(bool bInstall);
} // namespace GrubRoundLink
