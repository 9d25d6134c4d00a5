// Moves a value part of the way toward a target: the target's share grows
// with the step weight d against the current weight b, and one call moves
// the value by at most the rate c times d. The grubs' posing drives its clip
// times and blend weights with it.
#pragma once

void SmoothTowardsWeighted(float& rValue, float fTarget, float fCurrentWeight, float fRate, float fStepWeight);

// The same with a step weight of 1: new = (old x b + a) / (b + 1), moving by
// at most c.
inline void SmoothTowards(float& rValue, float a, float b, float c)
{
    SmoothTowardsWeighted(rValue, a, b, c, 1.0f);
}
