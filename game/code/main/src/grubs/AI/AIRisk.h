// The risks the computer player weighs where a grub may stand: the rising
// water of sudden death, drowning, and the cover overhead; and how much a
// change of risk counts.
#pragma once

namespace AIRisk
{
// 0..1: how soon the rising water reaches a grub fHeight above the water,
// with fClockSeconds on the round clock and the water rising fRiseRate per
// turn. The water reaches it sooner the lower it stands and the less time
// is left; a water that does not rise (rate <= 0) is no risk.
float SuddenDeathRisk(float fClockSeconds, float fHeight, float fRiseRate);
// The same for world height y in the current round.
float GetSuddenDeathRisk(float y);
// 0..1: how well land within 50 above (x, y) covers a grub standing there,
// over 20 columns either side of x, the nearer columns counting most.
float GetOverheadCover(float x, float y);
// How a move from one risk to another counts: the larger of the two,
// squared (sudden death) or cubed (escaping the water), times the change.
float SuddenDeathChange(float fNow, float fNew);
float WaterEscapeChange(float fNow, float fNew);
} // namespace AIRisk
