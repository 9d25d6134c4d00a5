// Moves a value part of the way toward a target: the target's share grows
// with the step weight d against the current weight b, and one call moves
// the value by at most the rate c times d. The grubs' posing drives its clip
// times and blend weights with it.
#pragma once

void SmoothTowardsWeighted(float& rValue, float fTarget, float fCurrentWeight, float fRate, float fStepWeight);
